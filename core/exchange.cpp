#include "core/exchange.h"

#include <QDataStream>
#include <QIODevice>

QByteArray exchangeKindResourceType(ExchangeKind kind, bool xhr)
{
    switch (kind) {
    case ExchangeKind::Document:
    case ExchangeKind::Frame: return QByteArrayLiteral("document");
    case ExchangeKind::FetchXhr: return xhr ? QByteArrayLiteral("xhr") : QByteArrayLiteral("fetch");
    case ExchangeKind::Beacon: return QByteArrayLiteral("ping");
    case ExchangeKind::EventSource: return QByteArrayLiteral("eventsource");
    case ExchangeKind::WebSocket: return QByteArrayLiteral("websocket");
    case ExchangeKind::Other: break;
    }
    return QByteArrayLiteral("other");
}

ExchangeKind exchangeKindFromResourceType(const QByteArray &resourceType)
{
    const QByteArray type = resourceType.toLower();
    if (type == "document")
        return ExchangeKind::Document;
    if (type == "fetch" || type == "xhr")
        return ExchangeKind::FetchXhr;
    if (type == "ping")
        return ExchangeKind::Beacon;
    if (type == "eventsource")
        return ExchangeKind::EventSource;
    if (type == "websocket")
        return ExchangeKind::WebSocket;
    return ExchangeKind::Other;
}

QString exchangeKindName(ExchangeKind kind)
{
    switch (kind) {
    case ExchangeKind::Document: return QStringLiteral("document");
    case ExchangeKind::Frame: return QStringLiteral("frame");
    case ExchangeKind::FetchXhr: return QStringLiteral("fetch/XHR");
    case ExchangeKind::Beacon: return QStringLiteral("beacon");
    case ExchangeKind::EventSource: return QStringLiteral("EventSource");
    case ExchangeKind::WebSocket: return QStringLiteral("WebSocket");
    case ExchangeKind::Other: break;
    }
    return QStringLiteral("other");
}

namespace {

constexpr quint32 kRecordMagic = 0x54534558; // "TSEX"
constexpr quint8 kRecordVersion = 1;

void writeHeaders(QDataStream &out, const QList<HttpHeader> &headers)
{
    out << quint32(headers.size());
    for (const HttpHeader &h : headers)
        out << h.name << h.value;
}

// Lists are read one element at a time: a damaged count cannot make the reader reserve more than
// the record could hold (each element takes at least 8 bytes).
bool readHeaders(QDataStream &in, qsizetype recordSize, QList<HttpHeader> &headers)
{
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || qint64(count) * 8 > recordSize)
        return false;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        HttpHeader h;
        in >> h.name >> h.value;
        headers.append(std::move(h));
    }
    return in.status() == QDataStream::Ok;
}

void writeMessages(QDataStream &out, const QList<WebSocketMessage> &messages)
{
    out << quint32(messages.size());
    for (const WebSocketMessage &m : messages)
        out << m.sent << m.time << qint32(m.opcode) << m.data << qint64(m.size);
}

bool readMessages(QDataStream &in, qsizetype recordSize, QList<WebSocketMessage> &messages)
{
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || qint64(count) * 8 > recordSize)
        return false;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        WebSocketMessage m;
        qint32 opcode = 0;
        qint64 size = 0;
        in >> m.sent >> m.time >> opcode >> m.data >> size;
        m.opcode = opcode;
        m.size = size;
        messages.append(std::move(m));
    }
    return in.status() == QDataStream::Ok;
}

} // namespace

QByteArray exchangeRecord(const Exchange &e)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    const ExchangeResponse &r = e.response;
    const ExchangeTimings &t = e.timings;
    out << kRecordMagic << kRecordVersion << quint64(e.rowId) << quint8(e.kind) << e.xhr << quint8(e.window)
        << e.started << e.url << e.method << e.httpVersion;
    writeHeaders(out, e.requestHeaders);
    out << e.requestBody << e.requestBodyDoubt << r.received << qint32(r.status) << r.statusText << r.httpVersion;
    writeHeaders(out, r.headers);
    out << r.mimeType << r.body << r.bodyKnown << qint64(r.bodySize) << qint64(r.encodedSize) << r.bodyNote
        << r.redirectUrl << r.remoteAddress << t.blocked << t.dns << t.connect << t.ssl << t.send << t.wait << t.receive
        << e.error << e.canceled << e.finished;
    writeMessages(out, e.messages);
    return bytes;
}

std::optional<Exchange> exchangeFromRecord(const QByteArray &record)
{
    QDataStream in(record);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint8 version = 0, kind = 0, window = 0;
    in >> magic >> version;
    if (magic != kRecordMagic || version != kRecordVersion)
        return std::nullopt;
    Exchange e;
    ExchangeResponse &r = e.response;
    ExchangeTimings &t = e.timings;
    quint64 rowId = 0;
    qint32 status = 0;
    qint64 bodySize = -1, encodedSize = -1;
    const qsizetype size = record.size();
    in >> rowId >> kind >> e.xhr >> window >> e.started >> e.url >> e.method >> e.httpVersion;
    if (!readHeaders(in, size, e.requestHeaders))
        return std::nullopt;
    in >> e.requestBody >> e.requestBodyDoubt >> r.received >> status >> r.statusText >> r.httpVersion;
    if (!readHeaders(in, size, r.headers))
        return std::nullopt;
    in >> r.mimeType >> r.body >> r.bodyKnown >> bodySize >> encodedSize >> r.bodyNote >> r.redirectUrl
        >> r.remoteAddress >> t.blocked >> t.dns >> t.connect >> t.ssl >> t.send >> t.wait >> t.receive >> e.error
        >> e.canceled >> e.finished;
    if (!readMessages(in, size, e.messages))
        return std::nullopt;
    if (in.status() != QDataStream::Ok || !in.atEnd() || kind > quint8(ExchangeKind::Other)
        || window > quint8(RequestWindow::External))
        return std::nullopt;
    e.rowId = rowId;
    e.kind = ExchangeKind(kind);
    e.window = RequestWindow(window);
    r.status = status;
    r.bodySize = bodySize;
    r.encodedSize = encodedSize;
    return e;
}
