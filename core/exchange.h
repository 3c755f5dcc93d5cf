#pragma once

#include "core/requestrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What kind of request an exchange was, as the list marks it and the HAR's "_resourceType" names it.
enum class ExchangeKind : quint8 { Document, Frame, FetchXhr, Beacon, EventSource, WebSocket, Other };

// The HAR "_resourceType" of a kind ("document", "fetch", "xhr", "ping", "eventsource",
// "websocket", "other"); a frame's document is a "document" too.
QByteArray exchangeKindResourceType(ExchangeKind kind, bool xhr = false);
// The kind a HAR "_resourceType" names; Other for anything else.
ExchangeKind exchangeKindFromResourceType(const QByteArray &resourceType);
// The short mark the list shows, and screen readers read, for a kind: "document", "frame",
// "fetch/XHR", "beacon", "EventSource", "WebSocket", "other".
QString exchangeKindName(ExchangeKind kind);

// One header as it went over the wire; names keep their case, repeated headers stay apart.
struct HttpHeader
{
    QByteArray name;
    QByteArray value;
    friend bool operator==(const HttpHeader &, const HttpHeader &) = default;
};

// Whether a header's name is this one (lower case), whatever its letter case and surrounding spaces.
bool headerIs(const QByteArray &name, QLatin1String wanted);
// The value of the first header of this name (lower case), or empty.
QByteArray headerValue(const QList<HttpHeader> &headers, QLatin1String name);

// The times of an exchange in milliseconds, as HAR "timings" has them; -1 where not known.
struct ExchangeTimings
{
    double blocked = -1, dns = -1, connect = -1, ssl = -1, send = -1, wait = -1, receive = -1;
    friend bool operator==(const ExchangeTimings &, const ExchangeTimings &) = default;
};

// One message of a WebSocket, in either direction.
struct WebSocketMessage
{
    bool sent = false;  // from the page to the server; else received
    double time = 0;    // seconds since the epoch, as the browsers' HAR files give it
    int opcode = 1;     // 1 text, 2 binary
    QByteArray data;    // a text message's UTF-8, a binary message's bytes (at most the body limit)
    qint64 size = 0;    // the message's whole length: more than data's when it was cut
    friend bool operator==(const WebSocketMessage &, const WebSocketMessage &) = default;
};

// The response to an exchange's request, as the engine saw it arrive.
struct ExchangeResponse
{
    bool received = false;      // false until the response's head arrived
    int status = 0;
    QByteArray statusText;
    QByteArray httpVersion;     // "HTTP/1.1", "h2", ...
    QList<HttpHeader> headers;  // as received (Set-Cookie included) where the engine gives them
    QByteArray mimeType;        // the Content-Type's type, with its charset where given
    QByteArray body;            // the body as delivered to the page (decoded), at most the limit
    bool bodyKnown = false;     // body holds what arrived, or its first part when cut
    qint64 bodySize = -1;       // the whole decoded body's length, -1 when not known
    qint64 encodedSize = -1;    // the bytes that came over the network (head and body), -1 unknown
    QString bodyNote;           // why the body is not whole or not the wire's bytes; empty when it is
    QByteArray redirectUrl;     // the Location of a redirect
    QByteArray remoteAddress;   // the server's address ("127.0.0.1:8080") where known
    friend bool operator==(const ExchangeResponse &, const ExchangeResponse &) = default;
};

// One request and what came back: a navigation's (then tied to its row by rowId), a page script's
// (fetch, XMLHttpRequest, a beacon, an EventSource), or a WebSocket's handshake and messages. A
// redirect ends an exchange; the request it leads to is an exchange of its own.
struct Exchange
{
    quint64 id = 0;             // given by the session, never twice
    quint64 rowId = 0;          // the list row of the navigation it was; 0 for a script's request
    ExchangeKind kind = ExchangeKind::Other;
    bool xhr = false;           // an XMLHttpRequest rather than a fetch
    RequestWindow window = RequestWindow::Unknown;
    QDateTime started;          // when the request was sent, in UTC
    QByteArray url;
    QByteArray method;
    QByteArray httpVersion;
    QList<HttpHeader> requestHeaders; // as sent (Cookie included) where the engine gives them
    QByteArray requestBody;     // exact bytes; see requestBodyDoubt
    QString requestBodyDoubt;   // why the body may not be the one sent; empty when certain
    ExchangeResponse response;
    ExchangeTimings timings;
    QString error;              // the network error that ended it ("net::ERR_CONNECTION_REFUSED")
    bool canceled = false;      // stopped before it finished (by the page or the user)
    bool finished = false;      // nothing more will come for it
    QList<WebSocketMessage> messages; // a WebSocket's
    friend bool operator==(const Exchange &, const Exchange &) = default;
};

// The default most bytes of a response body or WebSocket message kept; the rest is counted, not kept.
inline constexpr qint64 kDefaultBodyLimit = 10 * 1024 * 1024;
// The default most bytes of response bodies and WebSocket messages one recording keeps in all: a
// page that streams (a video's segments, a feed on a WebSocket) cannot take all the memory.
inline constexpr qint64 kDefaultRecordingLimit = qint64(1024) * 1024 * 1024;

// An exchange as the journal keeps it: a versioned binary record. Reading gives nothing for bytes
// that are not one (damaged, or of a later version), never a part of one.
QByteArray exchangeRecord(const Exchange &exchange);
std::optional<Exchange> exchangeFromRecord(const QByteArray &record);
// One WebSocket message as the journal keeps it, on its own: a long-lived socket's messages are
// added to the journal one by one, never written again with each new one.
QByteArray webSocketMessageRecord(const WebSocketMessage &message);
std::optional<WebSocketMessage> webSocketMessageFromRecord(const QByteArray &record);

// An exchange kept in few bytes while many are held at once (a HAR file's entries read back, a
// list saved): only what differs from a new Exchange is kept, and unpack() gives it back whole
// and equal. A default one holds no exchange.
class PackedExchange
{
public:
    PackedExchange() = default;
    PackedExchange(const Exchange &exchange); // NOLINT: an exchange is packed wherever one is wanted
    explicit operator bool() const { return !m_bytes.isEmpty(); }
    Exchange unpack() const;
    friend bool operator==(const PackedExchange &, const PackedExchange &) = default;

private:
    QByteArray m_bytes;
};
