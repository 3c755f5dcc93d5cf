/*
 * Runs the test HTTP server. A worker object on its own thread accepts connections on localhost,
 * buffers each socket's bytes, parses whole requests (by Content-Length or chunked), records them
 * under the owner's mutex, emits requestReceived and writes the response that respond picks: the
 * route table first, then the handler, then a 404. A request whose response has webSocketEcho and
 * that carries an Upgrade header switches its socket to WebSocket mode, where frames are unmasked,
 * recorded and echoed. Test-thread methods reach the shared lists only through m_mutex, and listen
 * blocks until the worker has bound its port.
 */
#include "tests/support/httpserver.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <brotli/encode.h>
#include <zlib.h>

// Lives on the server's thread: accepts connections, parses requests, writes responses.
class HttpServerWorker : public QObject
{
public:
    // The worker gets no QObject parent, so it can be moved to the server's thread; deleteLater
    // removes it when that thread finishes.
    explicit HttpServerWorker(HttpServer *owner) : m_owner(owner) {}

    // Runs on the worker's thread. The QTcpServer is created there as the worker's child, so its
    // connections are handled on that thread. Port 0 lets the system choose a port, and 0 is
    // returned on failure, which HttpServer::listen reads as failure.
    quint16 listen()
    {
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { onNewConnection(); });
        return m_server->listen(QHostAddress::LocalHost, 0) ? m_server->serverPort() : 0;
    }

private:
    void onNewConnection();

    HttpServer *m_owner;
    QTcpServer *m_server = nullptr;
};

// With duplicate names, the first header in received order wins.
QByteArray HttpRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// The charset is pasted in as given: "windows-1252" gives "text/html; charset=windows-1252".
HttpResponse HttpResponse::html(const QByteArray &body, const QByteArray &charset)
{
    HttpResponse r;
    r.contentType = "text/html; charset=" + charset;
    r.body = body;
    return r;
}

HttpResponse HttpResponse::json(const QByteArray &body)
{
    HttpResponse r;
    r.contentType = "application/json";
    r.body = body;
    return r;
}

// Keeps the default content type and an empty body, so the redirect goes out with Content-Length:
// 0.
HttpResponse HttpResponse::redirect(int status, const QByteArray &location)
{
    HttpResponse r;
    r.status = status;
    r.headers.append({"Location", location});
    return r;
}

// The worker is moved before the thread starts, so all of its slots and timers run on m_thread
// from the first event.
HttpServer::HttpServer(QObject *parent) : QObject(parent)
{
    m_worker = new HttpServerWorker(this);
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

// Waiting for the thread means the worker no longer touches the routes, lists or mutex when they
// are destroyed with this object.
HttpServer::~HttpServer()
{
    m_thread.quit();
    m_thread.wait();
}

bool HttpServer::listen()
{
    // BlockingQueuedConnection makes the caller wait until the worker has listened and stores its
    // result in m_port. Calling this from the server's own thread would deadlock.
    QMetaObject::invokeMethod(m_worker, [this] { return m_worker->listen(); }, Qt::BlockingQueuedConnection, &m_port);
    return m_port != 0;
}

quint16 HttpServer::port() const
{
    return m_port;
}

QUrl HttpServer::url(const QByteArray &target) const
{
    return QUrl(urlString(target));
}

QString HttpServer::urlString(const QByteArray &target) const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port()) + QString::fromLatin1(target);
}

void HttpServer::route(const QByteArray &path, const HttpResponse &response)
{
    QMutexLocker lock(&m_mutex);
    // A second route for the same path replaces the first.
    m_routes.insert(path, response);
}

void HttpServer::setHandler(std::function<HttpResponse(const HttpRequest &)> handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

QList<HttpRequest> HttpServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void HttpServer::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    m_webSocketMessages.clear();
}

QList<WebSocketFrame> HttpServer::webSocketMessages() const
{
    QMutexLocker lock(&m_mutex);
    return m_webSocketMessages;
}

QByteArray gzipped(const QByteArray &bytes)
{
    z_stream z{};
    // windowBits 15 + 16 asks zlib for a gzip wrapper rather than a zlib one.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // The buffer is sized from deflateBound with 32 bytes spare, so a single Z_FINISH call can
    // write the whole stream. Anything short of Z_STREAM_END yields an empty array.
    QByteArray out(qsizetype(deflateBound(&z, uLong(bytes.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int done = deflate(&z, Z_FINISH);
    out.truncate(qsizetype(z.total_out));
    deflateEnd(&z);
    return done == Z_STREAM_END ? out : QByteArray();
}

QByteArray brotlied(const QByteArray &bytes)
{
    // size is both the buffer's capacity going in and the compressed length coming out of
    // BrotliEncoderCompress.
    size_t size = BrotliEncoderMaxCompressedSize(size_t(bytes.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, size_t(bytes.size()),
                               reinterpret_cast<const uint8_t *>(bytes.constData()), &size,
                               reinterpret_cast<uint8_t *>(out.data())))
        return {};
    out.truncate(qsizetype(size));
    return out;
}

QList<HttpRequest> HttpServer::requestsTo(const QByteArray &path) const
{
    QList<HttpRequest> out;
    for (const auto &r : requests())
        if (r.path == path)
            out.append(r);
    return out;
}

bool HttpServer::waitForRequest(const QByteArray &path, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Polls every 10 ms. QTest::qWait spins the caller's event loop in the meantime, and one last
    // check runs after the deadline.
    while (!deadline.hasExpired()) {
        if (!requestsTo(path).isEmpty())
            return true;
        QTest::qWait(10);
    }
    return !requestsTo(path).isEmpty();
}

namespace {
// Parses one complete request from buffer; returns false while more bytes are needed.
bool parseRequest(const QByteArray &buffer, HttpRequest &out, qsizetype &consumed)
{
    // A request is incomplete until its blank line arrives. Splitting on '\n' and trimming each
    // line also drops the '\r' of CRLF.
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    if (lines.isEmpty())
        return false;
    // "GET /a?b=1 HTTP/1.1" gives method GET, target /a?b=1 and path /a. value() yields empty
    // arrays when parts are missing.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    HttpRequest r;
    r.method = requestLine.value(0);
    r.target = requestLine.value(1);
    const qsizetype q = r.target.indexOf('?');
    r.path = q < 0 ? r.target : r.target.left(q);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Lines with no colon, or with nothing before it, are skipped.
        if (colon > 0)
            r.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    qsizetype pos = headerEnd + 4;
    // Each chunk is a hex size (extensions after ';' ignored), CRLF, the data, CRLF.
    // "5\r\nhello\r\n0\r\n\r\n" gives the body "hello". The line after the zero chunk is taken as
    // the end.
    if (r.header("Transfer-Encoding").toLower().contains("chunked")) {
        QByteArray body;
        for (;;) {
            const qsizetype lineEnd = buffer.indexOf("\r\n", pos);
            if (lineEnd < 0)
                return false;
            bool ok = false;
            const qsizetype size = buffer.mid(pos, lineEnd - pos).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok)
                return false;
            pos = lineEnd + 2;
            if (size == 0) {
                const qsizetype end = buffer.indexOf("\r\n", pos);
                if (end < 0)
                    return false;
                pos = end + 2;
                break;
            }
            if (buffer.size() < pos + size + 2)
                return false;
            body += buffer.mid(pos, size);
            pos += size + 2;
        }
        r.body = body;
    } else {
        // Without Content-Length the length is 0, so the body is empty.
        const qsizetype length = r.header("Content-Length").toLongLong();
        if (buffer.size() < pos + length)
            return false;
        r.body = buffer.mid(pos, length);
        pos += length;
    }
    // consumed covers exactly this request, so the caller can drop it and parse a pipelined one
    // that follows.
    r.raw = buffer.left(pos);
    consumed = pos;
    out = r;
    return true;
}

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 101: return "Switching Protocols";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Unlisted statuses get the phrase "Status".
    default: return "Status";
    }
}

QByteArray webSocketFrame(int opcode, const QByteArray &payload)
{
    QByteArray frame;
    // FIN is always set and the frame is unmasked, as a server's frames are.
    frame.append(char(0x80 | opcode));
    const qsizetype n = payload.size();
    // Lengths below 126 fit in the second byte. Up to 65535 they go in two bytes after 126, and
    // beyond that in eight bytes after 127. A payload of 300 bytes gives 0x7E 0x01 0x2C.
    if (n < 126) {
        frame.append(char(n));
    } else if (n < 65536) {
        frame.append(char(126));
        frame.append(char(n >> 8)).append(char(n & 0xff));
    } else {
        frame.append(char(127));
        for (int shift = 56; shift >= 0; shift -= 8)
            frame.append(char((quint64(n) >> shift) & 0xff));
    }
    return frame + payload;
}

// Takes the whole frames at the start of buffer (a client's frames are masked). Fragments are not
// put together: the pages that talk to this server send whole messages.
QList<WebSocketFrame> takeWebSocketFrames(QByteArray &buffer)
{
    QList<WebSocketFrame> frames;
    for (;;) {
        // An incomplete frame stops the loop and stays in the buffer for the next read.
        if (buffer.size() < 2)
            break;
        const auto byte = [&buffer](qsizetype i) { return quint8(buffer.at(i)); };
        const int opcode = byte(0) & 0x0f;
        const bool masked = byte(1) & 0x80;
        quint64 length = byte(1) & 0x7f;
        qsizetype pos = 2;
        if (length == 126) {
            if (buffer.size() < 4)
                break;
            length = (quint64(byte(2)) << 8) | byte(3);
            pos = 4;
        } else if (length == 127) {
            if (buffer.size() < 10)
                break;
            length = 0;
            for (int i = 2; i < 10; ++i)
                length = (length << 8) | byte(i);
            pos = 10;
        }
        const qsizetype maskAt = pos;
        if (masked)
            pos += 4;
        if (quint64(buffer.size()) < quint64(pos) + length)
            break;
        QByteArray payload = buffer.mid(pos, qsizetype(length));
        if (masked)
            for (qsizetype i = 0; i < payload.size(); ++i)
                payload[i] = char(payload.at(i) ^ buffer.at(maskAt + i % 4));
        buffer.remove(0, pos + qsizetype(length));
        frames.append({opcode, payload});
    }
    return frames;
}
} // namespace

void HttpServerWorker::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // The buffer and the WebSocket flag are shared pointers held by the lambda, so each
        // connection keeps its own state for as long as its socket lives.
        auto buffer = QSharedPointer<QByteArray>::create();
        auto webSocket = QSharedPointer<bool>::create(false);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, webSocket] {
            buffer->append(socket->readAll());
            if (*webSocket) {
                for (const WebSocketFrame &frame : takeWebSocketFrames(*buffer)) {
                    // A close frame is answered with a close carrying its first two bytes (the
                    // status code), and any frames after it in the same read are ignored.
                    if (frame.opcode == 8) {
                        socket->write(webSocketFrame(8, frame.data.left(2)));
                        socket->disconnectFromHost();
                        return;
                    }
                    // A ping gets a pong with the same payload and is not recorded.
                    if (frame.opcode == 9) {
                        socket->write(webSocketFrame(10, frame.data));
                        continue;
                    }
                    // Continuation and pong frames are dropped.
                    if (frame.opcode != 1 && frame.opcode != 2)
                        continue;
                    {
                        QMutexLocker lock(&m_owner->m_mutex);
                        m_owner->m_webSocketMessages.append(frame);
                    }
                    socket->write(webSocketFrame(frame.opcode, frame.data));
                }
                return;
            }
            HttpRequest request;
            qsizetype consumed = 0;
            // The loop serves every pipelined request in one read. Each request is recorded before
            // its answer is written, so a test that sees the response also finds the request.
            while (parseRequest(*buffer, request, consumed)) {
                buffer->remove(0, consumed);
                {
                    QMutexLocker lock(&m_owner->m_mutex);
                    m_owner->m_requests.append(request);
                }
                emit m_owner->requestReceived(request);
                const HttpResponse response = m_owner->respond(request);
                // webSocketEcho alone does not switch; without an Upgrade: websocket header the
                // route's ordinary response is sent. Accept is base64(SHA-1(key + the fixed RFC
                // 6455 GUID)). Bytes already buffered after the handshake are read as frames on
                // the next readyRead.
                if (response.webSocketEcho && request.header("Upgrade").toLower() == "websocket") {
                    const QByteArray accept = QCryptographicHash::hash(
                        request.header("Sec-WebSocket-Key") + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11",
                        QCryptographicHash::Sha1).toBase64();
                    socket->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Accept: " + accept + "\r\n\r\n");
                    *webSocket = true;
                    return;
                }
                QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                                 reasonPhrase(response.status) + "\r\n";
                out += "Content-Type: " + response.contentType + "\r\n";
                // With chunkSize 4, a 10-byte body goes out as chunks of 4, 4 and 2, then
                // "0\r\n\r\n". An empty body sends only the terminating chunk.
                if (response.chunkSize > 0)
                    out += "Transfer-Encoding: chunked\r\n";
                else
                    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
                // The response's extra headers follow the default ones.
                out += "Cache-Control: no-store\r\n";
                for (const auto &h : response.headers)
                    out += h.first + ": " + h.second + "\r\n";
                out += "\r\n";
                if (response.chunkSize > 0) {
                    for (qsizetype at = 0; at < response.body.size(); at += response.chunkSize) {
                        const QByteArray chunk = response.body.mid(at, response.chunkSize);
                        out += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
                    }
                    out += "0\r\n\r\n";
                } else {
                    out += response.body;
                }
                socket->write(out);
            }
        });
    }
}

HttpResponse HttpServer::respond(const HttpRequest &request)
{
    // The handler is copied under the lock and called after it is released. It runs on the
    // server's thread and may call route or requests without deadlocking on the non-recursive
    // mutex.
    std::function<HttpResponse(const HttpRequest &)> handler;
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_routes.constFind(request.path);
        if (it != m_routes.constEnd())
            return it.value();
        handler = m_handler;
    }
    if (handler)
        return handler(request);
    HttpResponse notFound;
    notFound.status = 404;
    notFound.contentType = "text/plain";
    notFound.body = "not found";
    return notFound;
}
