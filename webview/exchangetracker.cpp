/*
 * Turns the inspector's network events into exchanges of a recording session. handleEvent is the
 * single entry. A request's start creates a Live entry in m_live, keyed by the inspector's request
 * id, and adds its exchange to the session at once; later events fill in headers, response,
 * timings and WebSocket frames, and store pushes each change. Headers reported before their
 * request or response wait in the early-info maps. On loadingFinished, finish either closes the
 * exchange or asks for the body through the send callback; keepBody applies the per-body and
 * whole-recording limits, and bodyDone marks the exchange finished and forgets it.
 */
#include "webview/exchangetracker.h"

#include "core/charsets.h"
#include "core/recordingsession.h"
#include "core/requestbody.h"
#include "core/utctime.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QThreadPool>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

// Each request is held from its start until it is finished and stored; ex is a working copy that
// store pushes into the session.
struct ExchangeTracker::Live
{
    quint64 id = 0;                  // the session's exchange
    Exchange ex;                     // what is known of it here
    // This is replaced by the response timing's requestTime when one comes; -1 leaves the receive
    // time unset.
    double requestTime = -1;         // the inspector's clock when the request began, seconds
    // Summed from dataReceived; finish makes it bodySize, and 0 means no body is asked for.
    qint64 dataLength = 0;           // decoded body bytes seen arriving
    bool rawResponseHeaders = false; // the response's headers are the ones received, not a summary
};

namespace {

// Example: {"Set-Cookie": "a=1\nb=2"} gives two headers, Set-Cookie: a=1 and Set-Cookie: b=2. A
// value that is not a string gives one header with an empty value.
QList<HttpHeader> headerList(const QJsonObject &headers)
{
    QList<HttpHeader> list;
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        // The inspector joins repeated headers with line breaks; they went over the wire apart.
        const QStringList values = it.value().toString().split(QLatin1Char('\n'));
        for (const QString &value : values)
            list.append({it.key().toUtf8(), value.toUtf8()});
    }
    return list;
}

// The status line's version in raw response headers ("HTTP/1.1 200 OK").
QByteArray statusLineVersion(const QString &headersText)
{
    // Only the first line is read. Anything not starting with "HTTP/" gives an empty result, which
    // makes callers keep the version they have.
    const QString line = headersText.section(QLatin1Char('\n'), 0, 0);
    if (!line.startsWith(QLatin1String("HTTP/")))
        return {};
    return line.section(QLatin1Char(' '), 0, 0).toUtf8();
}

QByteArray protocolVersion(const QString &protocol)
{
    // Example: "http/1.1" becomes "HTTP/1.1", "h2" is kept as is, and an empty protocol gives
    // empty, which applyResponse treats as unknown.
    if (protocol.isEmpty())
        return {};
    if (protocol.startsWith(QLatin1String("http/")))
        return protocol.toUpper().toUtf8();
    return protocol.toUtf8(); // "h2", "h3", "data", ...
}

ExchangeKind kindOf(const QString &type)
{
    if (type == QLatin1String("Document"))
        return ExchangeKind::Document;
    if (type == QLatin1String("XHR") || type == QLatin1String("Fetch"))
        return ExchangeKind::FetchXhr;
    if (type == QLatin1String("Ping"))
        return ExchangeKind::Beacon;
    if (type == QLatin1String("EventSource"))
        return ExchangeKind::EventSource;
    if (type == QLatin1String("WebSocket"))
        return ExchangeKind::WebSocket;
    // Images, scripts, style sheets and every other type end here, and handleEvent does not record
    // them.
    return ExchangeKind::Other;
}

double span(double from, double to)
{
    // The result is -1 when the start is missing (negative) or the end precedes it. Example: 2.5
    // to 10 gives 7.5, in the inputs' unit.
    return from >= 0 && to >= from ? to - from : -1;
}

// Addresses are compared as the engine sends them: encoded, without the fragment.
QByteArray requestUrl(const QJsonObject &request)
{
    return request.value(QLatin1String("url")).toString().toUtf8();
}

} // namespace

// send and rows may be empty: without send, no body is fetched; without rows, documents get row 0.
ExchangeTracker::ExchangeTracker(RecordingSession *session, RequestWindow window, Send send, RowFinder rows,
                                 QObject *parent)
    : QObject(parent), m_session(session), m_window(window), m_send(std::move(send)), m_rows(std::move(rows))
{
}

ExchangeTracker::~ExchangeTracker() = default;

// Example: if engineBodyBuffer gives 50 MiB, the total is max(100 MiB, 100 MiB) = 100 MiB; if it
// gives 80 MiB, the total is 160 MiB.
QJsonObject ExchangeTracker::networkEnableParams() const
{
    // The engine holds a body until it is asked for, and one larger than its buffer not at all:
    // room for a few times the limit, so that a body past the limit still gives its first part.
    const double resource = double(engineBodyBuffer());
    return QJsonObject{{QStringLiteral("maxResourceBufferSize"), resource},
                       {QStringLiteral("maxTotalBufferSize"), std::max(resource * 2, 100.0 * 1024 * 1024)}};
}

// The pointer stays valid until that entry is erased; it is null for ids never started or already
// ended.
ExchangeTracker::Live *ExchangeTracker::live(const QString &requestId)
{
    const auto it = m_live.find(requestId);
    return it == m_live.end() ? nullptr : &it->second;
}

// Timestamps are monotonic seconds, and the offset comes from the last event carrying wallTime.
// Example: timestamp 100 with wallTime 5000 gives offset 4900, so a later 102.25 maps to 5002250
// ms since the epoch. Without an offset, the current time is used.
QDateTime ExchangeTracker::wallClock(double timestamp) const
{
    if (!m_haveClock || timestamp <= 0)
        return QDateTime::currentDateTimeUtc();
    return utcFromMSecsSinceEpoch(qint64(std::llround((timestamp + m_clockOffset) * 1000)));
}

void ExchangeTracker::handleEvent(const QString &method, const QJsonObject &p)
{
    // Without a session, every event is ignored.
    if (!m_session)
        return;
    const QString requestId = p.value(QLatin1String("requestId")).toString();
    const double timestamp = p.value(QLatin1String("timestamp")).toDouble(-1);
    // Each event with both wallTime and a positive timestamp refreshes the offset.
    if (p.contains(QLatin1String("wallTime")) && timestamp > 0) {
        m_clockOffset = p.value(QLatin1String("wallTime")).toDouble() - timestamp;
        m_haveClock = true;
    }

    // Both maps are emptied together once either passes 4096 entries, including entries of
    // requests still to come.
    if (m_earlyRequestInfo.size() > 4096 || m_earlyResponseInfo.size() > 4096) {
        // Headers of requests whose end never came (a page gone mid-load) do not pile up.
        m_earlyRequestInfo.clear();
        m_earlyResponseInfo.clear();
    }

    if (method == QLatin1String("Network.requestWillBeSent")) {
        const QJsonObject redirect = p.value(QLatin1String("redirectResponse")).toObject();
        // A redirect reuses the request id: the open exchange is closed with the redirect's
        // response, and the new request then starts under the same id.
        if (Live *l = live(requestId); l && !redirect.isEmpty()) {
            // A redirect ends the exchange; the request it leads to is one of its own.
            applyResponse(*l, redirect);
            // The address actually requested next replaces the Location-based one applyResponse
            // set.
            l->ex.response.redirectUrl = requestUrl(p.value(QLatin1String("request")).toObject());
            l->ex.response.bodyKnown = true; // a redirect's body is not handed to the page
            l->ex.finished = true;
            store(*l);
            m_live.erase(requestId);
        }
        ExchangeKind kind = kindOf(p.value(QLatin1String("type")).toString());
        // Untracked kinds get no Live, so later events for them are dropped, apart from ExtraInfo,
        // which waits in the early maps until loadingFinished clears it.
        if (kind == ExchangeKind::Other)
            return;
        // A Document of another frame is a subframe's; while the main frame is unknown (empty),
        // every Document stays Document.
        if (kind == ExchangeKind::Document && !m_mainFrame.isEmpty()
            && p.value(QLatin1String("frameId")).toString() != m_mainFrame)
            kind = ExchangeKind::Frame;
        start(requestId, p, kind);
    } else if (method == QLatin1String("Network.requestWillBeSentExtraInfo")) {
        if (Live *l = live(requestId)) {
            l->ex.requestHeaders = headerList(p.value(QLatin1String("headers")).toObject());
            store(*l);
        } else {
            // Extra request headers can come before requestWillBeSent; start picks them up.
            m_earlyRequestInfo[requestId] = p;
        }
    } else if (method == QLatin1String("Network.responseReceivedExtraInfo")) {
        // Raw headers that come before responseReceived are held, then applied after
        // applyResponse, so they replace the summary headers.
        if (Live *l = live(requestId); l && l->ex.response.received) {
            applyRawHeaders(*l, p);
            store(*l);
        } else {
            m_earlyResponseInfo[requestId] = p;
        }
    } else if (method == QLatin1String("Network.responseReceived")) {
        if (Live *l = live(requestId)) {
            applyResponse(*l, p.value(QLatin1String("response")).toObject());
            if (auto early = m_earlyResponseInfo.find(requestId); early != m_earlyResponseInfo.end()) {
                applyRawHeaders(*l, early->second);
                m_earlyResponseInfo.erase(early);
            }
            store(*l);
        }
    } else if (method == QLatin1String("Network.dataReceived")) {
        // This counts decoded bytes and later decides whether a body is fetched at all.
        if (Live *l = live(requestId))
            l->dataLength += p.value(QLatin1String("dataLength")).toInteger();
    } else if (method == QLatin1String("Network.loadingFinished") || method == QLatin1String("Network.loadingFailed")) {
        // Requests left out (images, style sheets, ...) leave their headers here: they go now.
        m_earlyRequestInfo.erase(requestId);
        m_earlyResponseInfo.erase(requestId);
        if (method == QLatin1String("Network.loadingFailed"))
            fail(requestId, p);
        else
            finish(requestId, timestamp, p.value(QLatin1String("encodedDataLength")).toInteger(-1));
    } else if (method == QLatin1String("Network.webSocketCreated")) {
        // The creation event brings no handshake yet; the start time is the current time until the
        // handshake request replaces it, and the exchange is recorded at once.
        Live l;
        l.ex.kind = ExchangeKind::WebSocket;
        l.ex.window = m_window;
        l.ex.url = p.value(QLatin1String("url")).toString().toUtf8();
        l.ex.method = "GET";
        l.ex.started = QDateTime::currentDateTimeUtc();
        l.id = m_session->addExchange(l.ex);
        l.ex.id = l.id;
        m_live.emplace(requestId, std::move(l));
    } else if (method == QLatin1String("Network.webSocketWillSendHandshakeRequest")) {
        if (Live *l = live(requestId)) {
            // The handshake's time sets both the start and the base for the wait and receive
            // times.
            l->ex.started = wallClock(timestamp);
            l->requestTime = timestamp;
            l->ex.requestHeaders = headerList(p.value(QLatin1String("request")).toObject().value(QLatin1String("headers")).toObject());
            store(*l);
        }
    } else if (method == QLatin1String("Network.webSocketHandshakeResponseReceived")) {
        if (Live *l = live(requestId)) {
            const QJsonObject response = p.value(QLatin1String("response")).toObject();
            l->ex.response.received = true;
            l->ex.response.status = response.value(QLatin1String("status")).toInt();
            l->ex.response.statusText = response.value(QLatin1String("statusText")).toString().toUtf8();
            l->ex.response.headers = headerList(response.value(QLatin1String("headers")).toObject());
            l->ex.response.httpVersion = statusLineVersion(response.value(QLatin1String("headersText")).toString());
            // HTTP/1.1 is the fallback when headersText has no status line.
            if (l->ex.response.httpVersion.isEmpty())
                l->ex.response.httpVersion = "HTTP/1.1";
            const QJsonObject sent = response.value(QLatin1String("requestHeaders")).toObject();
            if (!sent.isEmpty())
                l->ex.requestHeaders = headerList(sent);
            // A handshake response has no body, so its body is known and empty.
            l->ex.response.bodyKnown = true;
            l->ex.response.bodySize = 0;
            // Example: request time 10.0 s and response at 10.25 s give a wait of 250 ms.
            if (l->requestTime >= 0 && timestamp >= l->requestTime)
                l->ex.timings.wait = (timestamp - l->requestTime) * 1000;
            store(*l);
        }
    } else if (method == QLatin1String("Network.webSocketFrameSent")
               || method == QLatin1String("Network.webSocketFrameReceived")) {
        if (Live *l = live(requestId)) {
            const QJsonObject frame = p.value(QLatin1String("response")).toObject();
            WebSocketMessage m;
            m.sent = method.endsWith(QLatin1String("Sent"));
            m.time = double(wallClock(timestamp).toMSecsSinceEpoch()) / 1000.0;
            // Opcode 1 (text, the default) is kept as UTF-8; other opcodes arrive base64-encoded
            // and are decoded to bytes.
            m.opcode = frame.value(QLatin1String("opcode")).toInt(1);
            const QString payload = frame.value(QLatin1String("payloadData")).toString();
            m.data = m.opcode == 1 ? payload.toUtf8() : QByteArray::fromBase64(payload.toLatin1());
            // The size is taken before cutting or clearing, so a message that is dropped still
            // shows its full length.
            m.size = m.data.size();
            if (m.data.size() > m_bodyLimit)
                m.data.truncate(qsizetype(m_bodyLimit));
            // Room is checked on the cut size, so a message cut to the per-body limit may still be
            // kept.
            if (!roomFor(m.data.size()))
                m.data.clear(); // counted (size), not kept
            m_session->appendWebSocketMessage(l->id, std::move(m));
        }
    } else if (method == QLatin1String("Network.webSocketFrameError")) {
        if (Live *l = live(requestId)) {
            l->ex.error = p.value(QLatin1String("errorMessage")).toString();
            store(*l);
        }
    } else if (method == QLatin1String("Network.webSocketClosed")) {
        if (Live *l = live(requestId)) {
            l->ex.finished = true;
            // Example: handshake at 10.0 s, closed at 15.0 s, wait 250 ms: receive is 4750 ms.
            if (l->requestTime >= 0 && timestamp >= l->requestTime)
                l->ex.timings.receive = std::max(0.0, (timestamp - l->requestTime) * 1000 - std::max(0.0, l->ex.timings.wait));
            store(*l);
            m_live.erase(requestId);
        }
    }
}

// The exchange is added to the session when the request starts, so it appears while still in
// progress.
void ExchangeTracker::start(const QString &requestId, const QJsonObject &p, ExchangeKind kind)
{
    const QJsonObject request = p.value(QLatin1String("request")).toObject();
    Live l;
    l.requestTime = p.value(QLatin1String("timestamp")).toDouble(-1);
    Exchange &ex = l.ex;
    ex.kind = kind;
    ex.xhr = p.value(QLatin1String("type")).toString() == QLatin1String("XHR");
    ex.window = m_window;
    ex.started = wallClock(l.requestTime);
    ex.url = requestUrl(request);
    ex.method = request.value(QLatin1String("method")).toString().toUtf8();
    ex.requestHeaders = headerList(request.value(QLatin1String("headers")).toObject());
    if (request.value(QLatin1String("hasPostData")).toBool()) {
        const QJsonArray entries = request.value(QLatin1String("postDataEntries")).toArray();
        // An empty entry list counts as not whole; any entry without bytes (a file or blob) drops
        // the whole body and sets the doubt.
        bool whole = !entries.isEmpty();
        for (const QJsonValue &entry : entries) {
            const QJsonObject e = entry.toObject();
            if (!e.contains(QLatin1String("bytes")))
                whole = false; // a part the engine keeps to itself: a file, a blob
            ex.requestBody += QByteArray::fromBase64(e.value(QLatin1String("bytes")).toString().toLatin1());
        }
        if (!whole) {
            ex.requestBody.clear();
            ex.requestBodyDoubt = QStringLiteral("The engine did not hand over the whole body (files or blobs "
                                                 "are not in it); it is not recorded.");
        }
    }
    // Only documents and frames get a row from m_rows, told whether it is the main frame; the
    // session's own rowId is then read back.
    if (kind == ExchangeKind::Document || kind == ExchangeKind::Frame)
        ex.rowId = m_rows ? m_rows(ex.url, kind == ExchangeKind::Document) : 0;
    l.id = m_session->addExchange(ex);
    l.ex.id = l.id;
    l.ex.rowId = m_session->exchange(l.id) ? m_session->exchange(l.id)->rowId : 0;
    // A Live already under this id is replaced without being stored.
    auto [it, inserted] = m_live.insert_or_assign(requestId, std::move(l));
    Q_UNUSED(inserted);
    // Headers reported before the start replace those just added, and the exchange is stored again
    // to carry them.
    if (auto early = m_earlyRequestInfo.find(requestId); early != m_earlyRequestInfo.end()) {
        it->second.ex.requestHeaders = headerList(early->second.value(QLatin1String("headers")).toObject());
        m_earlyRequestInfo.erase(early);
        store(it->second);
    }
}

void ExchangeTracker::applyResponse(Live &l, const QJsonObject &response)
{
    ExchangeResponse &r = l.ex.response;
    r.received = true;
    r.status = response.value(QLatin1String("status")).toInt();
    r.statusText = response.value(QLatin1String("statusText")).toString().toUtf8();
    const QByteArray version = protocolVersion(response.value(QLatin1String("protocol")).toString());
    // A version taken from raw headers stays, since this only fills an empty one.
    if (!version.isEmpty() && r.httpVersion.isEmpty())
        r.httpVersion = version;
    // Once raw headers have been applied, the summary headers no longer replace them.
    if (!l.rawResponseHeaders)
        r.headers = headerList(response.value(QLatin1String("headers")).toObject());
    const QString remote = response.value(QLatin1String("remoteIPAddress")).toString();
    if (!remote.isEmpty())
        r.remoteAddress = (remote + QLatin1Char(':') + QString::number(response.value(QLatin1String("remotePort")).toInt())).toUtf8();
    const QByteArray contentType = headerValue(r.headers, QLatin1String("content-type"));
    // The content-type header, parameters included, wins over the bare mimeType field, so
    // bodyBytes can read a charset from it.
    r.mimeType = contentType.isEmpty() ? response.value(QLatin1String("mimeType")).toString().toUtf8() : contentType;
    // For a 3xx response, Location is the redirect address until a redirect event gives the one
    // actually requested.
    if (r.status >= 300 && r.status < 400)
        r.redirectUrl = headerValue(r.headers, QLatin1String("location"));

    // The request's headers as sent, where the response brings them.
    const QJsonObject sent = response.value(QLatin1String("requestHeaders")).toObject();
    if (!sent.isEmpty() && l.ex.requestHeaders.isEmpty())
        l.ex.requestHeaders = headerList(sent);

    // Timing values are milliseconds from timing.requestTime. Example: dns 1–5, connect 5–20, ssl
    // 10–20, send 21–22, headers end 80 give dns 4, connect 15, ssl 10, send 1, wait 58, blocked
    // 1.
    const QJsonObject timing = response.value(QLatin1String("timing")).toObject();
    if (!timing.isEmpty()) {
        auto at = [&timing](const char *name) { return timing.value(QLatin1String(name)).toDouble(-1); };
        ExchangeTimings &t = l.ex.timings;
        t.dns = span(at("dnsStart"), at("dnsEnd"));
        t.connect = span(at("connectStart"), at("connectEnd"));
        t.ssl = span(at("sslStart"), at("sslEnd"));
        t.send = std::max(0.0, span(at("sendStart"), at("sendEnd")));
        t.wait = std::max(0.0, span(at("sendEnd"), at("receiveHeadersEnd")));
        // blocked is the time before the first step that happened: DNS, else connect, else send;
        // -1 when none is known.
        const double firstStep = at("dnsStart") >= 0 ? at("dnsStart") : at("connectStart") >= 0 ? at("connectStart") : at("sendStart");
        t.blocked = firstStep >= 0 ? firstStep : -1;
        const double requestTime = timing.value(QLatin1String("requestTime")).toDouble(-1);
        // The timing's base replaces the start's timestamp, so finish measures receive from the
        // same base.
        if (requestTime > 0)
            l.requestTime = requestTime;
    }
}

void ExchangeTracker::applyRawHeaders(Live &l, const QJsonObject &extra)
{
    ExchangeResponse &r = l.ex.response;
    r.headers = headerList(extra.value(QLatin1String("headers")).toObject());
    const QByteArray version = statusLineVersion(extra.value(QLatin1String("headersText")).toString());
    if (!version.isEmpty())
        r.httpVersion = version;
    const QByteArray type = headerValue(r.headers, QLatin1String("content-type"));
    if (!type.isEmpty())
        r.mimeType = type;
    // The flag makes every later applyResponse (a redirect or responseReceived) keep these
    // headers.
    l.rawResponseHeaders = true;
}

// Example: started at 10.0 s, finished at 10.5 s, so the total is 500 ms; with blocked 1, send 1
// and wait 58, receive is 440 ms.
void ExchangeTracker::finish(const QString &requestId, double timestamp, qint64 encodedLength)
{
    Live *l = live(requestId);
    if (!l)
        return;
    l->ex.response.encodedSize = encodedLength;
    l->ex.response.bodySize = l->dataLength;
    if (l->requestTime >= 0 && timestamp >= l->requestTime) {
        const double total = (timestamp - l->requestTime) * 1000;
        ExchangeTimings &t = l->ex.timings;
        const double before = std::max(0.0, t.blocked) + std::max(0.0, t.send) + std::max(0.0, t.wait);
        t.receive = std::max(0.0, total - before);
    }
    const int status = l->ex.response.status;
    // Example: a 204 response or a HEAD request ends here without a body request, as does any
    // response with no data seen.
    const bool noBody = l->ex.method == "HEAD" || status == 204 || status == 304 || (status >= 100 && status < 200);
    if (noBody || l->dataLength == 0) {
        l->ex.response.bodyKnown = true;
        l->ex.finished = true;
        store(*l);
        m_live.erase(requestId);
        return;
    }
    // A recording already full skips the request; the note says why the body is missing.
    if (!roomFor(1)) {
        // Not even asked for: the engine need not send what would not be kept.
        l->ex.response.bodyKnown = false;
        l->ex.response.bodyNote = noRoomNote();
        bodyDone(requestId);
        return;
    }
    // Storing first makes sizes and timings visible while the body is awaited; the Live stays
    // until bodyDone.
    store(*l);
    fetchBody(requestId);
}

bool ExchangeTracker::roomFor(qint64 bytes) const
{
    // Without a session, there is always room. Example: 990 bytes kept, a limit of 1000: 10 more
    // bytes fit, 11 do not.
    return !m_session || m_session->keptResponseBytes() + bytes <= m_recordingLimit;
}

QString ExchangeTracker::noRoomNote() const
{
    return QStringLiteral("Not kept: the recording holds %1 bytes of response bodies and WebSocket messages, "
                          "its most (RecordingLimit).")
        .arg(m_recordingLimit);
}

void ExchangeTracker::fetchBody(const QString &requestId)
{
    if (!m_send)
        return;
    QPointer<ExchangeTracker> self(this);
    m_send("Network.getResponseBody", QJsonObject{{QStringLiteral("requestId"), requestId}},
           [self, requestId](const QJsonObject &result, const QJsonObject &error) {
               // The reply can come after the tracker or the request is gone; either way it is
               // ignored.
               if (!self)
                   return;
               Live *l = self->live(requestId);
               if (!l)
                   return;
               if (!error.isEmpty()) {
                   ExchangeResponse &r = l->ex.response;
                   r.bodyKnown = false;
                   // The note says whether the body exceeded the engine's buffer or was no longer
                   // held for another reason, with the engine's message.
                   r.bodyNote = r.bodySize > self->engineBodyBuffer()
                                    ? QStringLiteral("Not kept: %1 bytes, more than the %2 bytes the engine holds for a body.")
                                          .arg(r.bodySize).arg(self->engineBodyBuffer())
                                    : QStringLiteral("Not kept: the engine no longer held it (%1).")
                                          .arg(error.value(QLatin1String("message")).toString());
                   self->bodyDone(requestId);
                   return;
               }
               const QString text = result.value(QLatin1String("body")).toString();
               const bool base64 = result.value(QLatin1String("base64Encoded")).toBool();
               const QByteArray contentType = l->ex.response.mimeType;
               // Short bodies are converted in the callback; long ones on the pool, with keepBody
               // queued back to the application object's thread.
               if (text.size() <= kLongBody) {
                   QString note;
                   QByteArray bytes = bodyBytes(text, base64, contentType, &note);
                   self->keepBody(requestId, std::move(bytes), note);
                   return;
               }
               // A long body is turned into bytes on another thread.
               QThreadPool::globalInstance()->start([self, requestId, text, base64, contentType] {
                   QString note;
                   QByteArray bytes = bodyBytes(text, base64, contentType, &note);
                   QMetaObject::invokeMethod(QCoreApplication::instance(), [self, requestId, bytes = std::move(bytes), note] {
                       if (self)
                           self->keepBody(requestId, bytes, note);
                   }, Qt::QueuedConnection);
               });
           });
}

void ExchangeTracker::keepBody(const QString &requestId, QByteArray bytes, QString note)
{
    Live *l = live(requestId);
    if (!l)
        return;
    ExchangeResponse &r = l->ex.response;
    // bodySize is the full length, even when the body is cut. Example: a limit of 1000 and 2500
    // bytes keep the first 1000, and the cut note goes before any decoding note.
    r.bodySize = bytes.size();
    if (bytes.size() > m_bodyLimit) {
        bytes.truncate(qsizetype(m_bodyLimit));
        note = QStringLiteral("Cut: the first %1 of %2 bytes are kept.").arg(m_bodyLimit).arg(r.bodySize)
               + (note.isEmpty() ? QString() : QLatin1Char(' ') + note);
    }
    // Room is checked on the cut size; without room, nothing of the body is kept.
    if (!roomFor(bytes.size())) {
        r.bodyKnown = false;
        r.bodyNote = noRoomNote();
        bodyDone(requestId);
        return;
    }
    r.body = std::move(bytes);
    r.bodyKnown = true;
    r.bodyNote = note;
    bodyDone(requestId);
}

// Every path that ends a fetched or skipped body ends here: finished, stored and forgotten.
void ExchangeTracker::bodyDone(const QString &requestId)
{
    Live *l = live(requestId);
    if (!l)
        return;
    l->ex.finished = true;
    store(*l);
    m_live.erase(requestId);
}

void ExchangeTracker::fail(const QString &requestId, const QJsonObject &p)
{
    Live *l = live(requestId);
    if (!l)
        return;
    // Example: errorText X with blockedReason Y records the error "X (blocked: Y)".
    l->ex.canceled = p.value(QLatin1String("canceled")).toBool();
    l->ex.error = p.value(QLatin1String("errorText")).toString();
    const QString blocked = p.value(QLatin1String("blockedReason")).toString();
    if (!blocked.isEmpty())
        l->ex.error += QStringLiteral(" (blocked: %1)").arg(blocked);
    l->ex.finished = true;
    store(*l);
    m_live.erase(requestId);
}

void ExchangeTracker::store(Live &l)
{
    if (!m_session)
        return;
    // WebSocket messages are appended to the session directly and the row can change there, so
    // both are copied back first; updateExchange then gets them, not the Live's older ones.
    if (const Exchange *now = m_session->exchange(l.id)) {
        l.ex.messages = now->messages; // the session's own, appended there
        l.ex.rowId = now->rowId;
    }
    m_session->updateExchange(l.ex);
}

QByteArray ExchangeTracker::bodyBytes(const QString &text, bool base64, const QByteArray &contentType, QString *note)
{
    // A base64 body is the exact bytes and gets no note.
    if (base64)
        return QByteArray::fromBase64(text.toLatin1());
    // The engine hands text bodies over already decoded; they are encoded again in the content
    // type's charset, or UTF-8 when none is given.
    QString charset = bodyCharset(contentType);
    if (charset.isEmpty())
        charset = QStringLiteral("UTF-8");
    QByteArray bytes = encodeInCharset(text, charset);
    // A replacement character, or a result that does not decode back to the same text, means the
    // bytes may differ from those received.
    if (note) {
        if (text.contains(QChar(0xFFFD)))
            *note = QStringLiteral("Decoded by the engine as %1, which could not read every byte: the bytes "
                                   "may differ from those received.").arg(charset);
        else if (decodeWithCharset(bytes, charset).value_or(QString()) != text)
            *note = QStringLiteral("Decoded by the engine and encoded again as %1: the bytes may differ from "
                                   "those received.").arg(charset);
    }
    return bytes;
}
