#pragma once

// A recording with exchanges, as the capture leaves it: rows with their responses (a binary
// body, a redirect, a failure), a page script's fetch between two rows, and a WebSocket. For the
// HAR writer's, reader's and redaction tests and for the sample file the HAR validator checks.

#include "core/exchange.h"
#include "core/harwriter.h"
#include "core/utctime.h"

namespace exchangefixture {

inline QDateTime at(int ms)
{
    return utcFromMSecsSinceEpoch(1772600767089 + ms); // 2026-03-04T05:06:07.089Z and ms
}

inline ExchangeTimings timings(double blocked, double dns, double connect, double ssl, double send, double wait,
                               double receive)
{
    ExchangeTimings t;
    t.blocked = blocked;
    t.dns = dns;
    t.connect = connect;
    t.ssl = ssl;
    t.send = send;
    t.wait = wait;
    t.receive = receive;
    return t;
}

inline RequestRecord get(int ms)
{
    RequestRecord r;
    r.method = "GET";
    r.recorded = at(ms);
    r.window = RequestWindow::Main;
    return r;
}

// Every byte value, as an image's body may hold them.
inline QByteArray binaryBody()
{
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    return bytes;
}

// A page whose response is an image (binary) over HTTP/1.1, with a cookie set and one sent.
inline Exchange imagePage()
{
    Exchange x;
    x.kind = ExchangeKind::Document;
    x.window = RequestWindow::Main;
    x.started = at(3);
    x.url = "http://h.test/logo.png";
    x.method = "GET";
    x.httpVersion = "HTTP/1.1";
    x.requestHeaders = {{"Host", "h.test"}, {"Cookie", "theme=dark; sid=s3cr3tSid"}, {"Accept", "*/*"}};
    ExchangeResponse &r = x.response;
    r.received = true;
    r.status = 200;
    r.statusText = "OK";
    r.httpVersion = "HTTP/1.1";
    r.headers = {{"Content-Type", "image/png"},
                 {"Set-Cookie", "sid=n3wSid; Path=/; Expires=Wed, 21 Oct 2026 07:28:00 GMT; HttpOnly; Secure"},
                 {"Content-Encoding", "gzip"}};
    r.mimeType = "image/png";
    r.body = binaryBody();
    r.bodyKnown = true;
    r.bodySize = r.body.size();
    r.encodedSize = 400;
    r.remoteAddress = "127.0.0.1:8080";
    x.timings = timings(0.25, -1, 1.5, -1, 0.125, 12.75, 3.5);
    x.finished = true;
    return x;
}

inline Exchange redirect()
{
    Exchange x;
    x.kind = ExchangeKind::Frame;
    x.window = RequestWindow::External;
    x.started = at(2000);
    x.url = "https://h.test/old?session=abc";
    x.method = "GET";
    x.httpVersion = "h2";
    x.requestHeaders = {{":authority", "h.test"}, {"Referer", "https://h.test/from?token=refTok"}};
    ExchangeResponse &r = x.response;
    r.received = true;
    r.status = 302;
    r.httpVersion = "h2";
    r.headers = {{"location", "https://h.test/new?token=t0kenInLocation"}};
    r.redirectUrl = "https://h.test/new?token=t0kenInLocation";
    r.bodyKnown = true;
    r.bodySize = 0;
    r.encodedSize = 120;
    r.remoteAddress = "[2001:db8::1]:443";
    x.timings = timings(-1, 0.5, 2, 1, 0.25, 20, 0);
    x.finished = true;
    return x;
}

// A post the server never answered: refused, with the form's password.
inline Exchange refused()
{
    Exchange x;
    x.kind = ExchangeKind::Document;
    x.window = RequestWindow::Main;
    x.started = at(3000);
    x.url = "http://down.test/login";
    x.method = "POST";
    x.requestHeaders = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Authorization", "Basic dXNlcjpwYXNz"}};
    x.requestBody = "user=al&password=hunter2";
    x.error = "net::ERR_CONNECTION_REFUSED";
    x.timings = timings(0.5, -1, -1, -1, -1, -1, -1);
    x.finished = true;
    return x;
}

// A page script's fetch, canceled while its JSON answer came, the answer cut short.
inline Exchange scriptFetch()
{
    Exchange x;
    x.kind = ExchangeKind::FetchXhr;
    x.window = RequestWindow::Main;
    x.started = at(1000);
    x.url = "http://h.test/api/token?api_key=k3yInQuery";
    x.method = "POST";
    x.httpVersion = "HTTP/1.1";
    x.requestHeaders = {{"Content-Type", "application/json"}, {"X-Api-Key", "headerK3y"}};
    x.requestBody = R"({"user":"al","password":"jsonPa55","keep":"visible"})";
    x.requestBodyDoubt = QStringLiteral("The engine gave the body in parts.");
    ExchangeResponse &r = x.response;
    r.received = true;
    r.status = 200;
    r.statusText = "OK";
    r.httpVersion = "HTTP/1.1";
    r.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    r.mimeType = "application/json; charset=utf-8";
    r.body = R"({"access_token":"acc3ssTok","scope":"read","caf)" "\xc3\xa9" R"(":1})";
    r.bodyKnown = true;
    r.bodySize = r.body.size();
    r.bodyNote = QStringLiteral("The body was still coming when the request was canceled.");
    x.timings = timings(-1, -1, -1, -1, 0.5, 4, -1);
    x.canceled = true;
    x.finished = true;
    return x;
}

// A WebSocket's handshake and messages: text both ways, binary, and a text cut short.
inline Exchange webSocket()
{
    Exchange x;
    x.kind = ExchangeKind::WebSocket;
    x.window = RequestWindow::Main;
    x.started = at(1500);
    x.url = "ws://h.test/live";
    x.method = "GET";
    x.httpVersion = "HTTP/1.1";
    x.requestHeaders = {{"Upgrade", "websocket"}, {"Sec-WebSocket-Key", "dGhlIHNhbXBsZSBub25jZQ=="}};
    ExchangeResponse &r = x.response;
    r.received = true;
    r.status = 101;
    r.statusText = "Switching Protocols";
    r.httpVersion = "HTTP/1.1";
    r.headers = {{"Upgrade", "websocket"}, {"Sec-WebSocket-Accept", "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="}};
    x.timings = timings(-1, -1, -1, -1, 0, 1.25, 0);
    WebSocketMessage hello{true, 1772600768.589, 1, "hello \"caf\xc3\xa9\"", 13};
    WebSocketMessage binary{false, 1772600768.6015, 2, QByteArray("\0\x01\xff\xfe", 4), 4};
    WebSocketMessage cut{false, 1772600769.25, 1, "\xe2\x82", 3}; // a euro sign cut after two of its bytes
    x.messages = {hello, binary, cut};
    x.finished = false; // still open when saved
    return x;
}

// Every member set to a value other than a new Exchange's.
inline Exchange everyMember()
{
    Exchange x = scriptFetch();
    x.id = 7;
    x.rowId = 3;
    x.xhr = true;
    x.error = "net::ERR_ABORTED";
    x.response.encodedSize = 99;
    x.response.redirectUrl = "http://h.test/next";
    x.response.remoteAddress = "10.0.0.1:80";
    x.timings = timings(1, 2, 3, 4, 5, 6, 7);
    x.messages = webSocket().messages;
    x.finished = false;
    return x;
}

inline HarRow row(const QByteArray &url, const RequestRecord &request, const Exchange &exchange)
{
    HarRow r{url, request};
    r.exchange = exchange;
    return r;
}

// The list's rows (with their exchanges, and one without) and the exchanges that are not rows.
inline QList<HarRow> rows()
{
    RequestRecord post = get(3000);
    post.method = "POST";
    post.body = refused().requestBody;
    post.contentType = "application/x-www-form-urlencoded";
    RequestRecord frame = get(2000);
    frame.frame = RequestFrame::Frame;
    frame.window = RequestWindow::External;
    return {
        row("http://h.test/logo.png", get(0), imagePage()), // recorded 3 ms before its request went
        row("https://h.test/old?session=abc", frame, redirect()),
        {"http://h.test/plain", get(2500)},
        row("http://down.test/login", post, refused()),
    };
}

inline QList<PackedExchange> others()
{
    return {webSocket(), scriptFetch()};
}

// What the file holds, in its order: the image page, the fetch, the WebSocket, the redirect, the
// plain row, the refused post.
inline QList<HarRow> entries()
{
    return harEntries(rows(), others());
}

} // namespace exchangefixture
