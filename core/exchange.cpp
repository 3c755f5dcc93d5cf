/*
 * Turns exchanges into two byte forms and back, and holds the kind and header helpers.
 * PackedExchange is the compact in-memory form: a bit mask of the fields that differ from a new
 * Exchange, a flags byte, then only those fields as raw host-order values and 7-bit lengths.
 * unpack() reads the mask and the fields in the same ascending-bit order. The journal record is a
 * QDataStream with a magic and version, then every field in a fixed order. Its reader returns
 * nothing on a wrong head, a stream error, trailing bytes or an out-of-range kind or window. Each
 * writer and its reader must list the fields in the same order.
 */
#include "core/exchange.h"

#include <QDataStream>
#include <QIODevice>

#include "core/utctime.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

bool headerIs(const QByteArray &name, QLatin1String wanted)
{
    // Spaces around the name are trimmed and case is ignored, so " Content-Type " matches
    // "content-type".
    return QLatin1String(name).trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
}

// The first match wins; an absent header and one with an empty value both give empty.
QByteArray headerValue(const QList<HttpHeader> &headers, QLatin1String name)
{
    for (const HttpHeader &h : headers)
        if (headerIs(h.name, name))
            return h.value;
    return {};
}

// Frame and Document both give "document", so a frame read back through
// exchangeKindFromResourceType becomes a Document. xhr matters only for FetchXhr.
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
    // Lowered first, so "XHR" matches; "fetch" and "xhr" both give FetchXhr, and the xhr flag is
    // not recovered here.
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

// ---- packed --------------------------------------------------------------------------------

namespace {

// Which members differ from a new Exchange's, one bit each, in the order they are written.
enum PackedField : quint32 {
    // The constructor writes and unpack() reads the fields in ascending bit order, so a new bit
    // must be handled at the same place in both.
    PId = 1u << 0, PRowId = 1u << 1, PStarted = 1u << 2, PUrl = 1u << 3, PMethod = 1u << 4,
    PHttpVersion = 1u << 5, PRequestHeaders = 1u << 6, PRequestBody = 1u << 7, PRequestBodyDoubt = 1u << 8,
    PStatus = 1u << 9, PStatusText = 1u << 10, PResponseVersion = 1u << 11, PResponseHeaders = 1u << 12,
    PMimeType = 1u << 13, PBody = 1u << 14, PBodySize = 1u << 15, PEncodedSize = 1u << 16, PBodyNote = 1u << 17,
    PRedirect = 1u << 18, PRemote = 1u << 19, PError = 1u << 20, PMessages = 1u << 21, PTimings = 1u << 22,
};
// The five booleans share the one flags byte written after the mask.
enum PackedFlag : quint8 { FXhr = 1, FReceived = 2, FBodyKnown = 4, FCanceled = 8, FFinished = 16 };

// Appends values as their bytes; lengths first, in 7-bit groups.
class Packer
{
public:
    // Holds a reference: the array must outlive the Packer.
    explicit Packer(QByteArray &out) : m_out(out) {}
    template<typename T>
    Packer &operator<<(T value)
    {
        static_assert(std::is_arithmetic_v<T>);
        // The value's bytes in host byte order with no prefix, so the reader must use the same
        // type (quint32 is 4 bytes, double 8).
        m_out.append(reinterpret_cast<const char *>(&value), sizeof value);
        return *this;
    }
    Packer &operator<<(const QByteArray &bytes)
    {
        length(quint64(bytes.size()));
        m_out.append(bytes);
        return *this;
    }
    Packer &operator<<(const QString &text)
    {
        length(quint64(text.size()));
        // The length counts QChars, and the text goes as raw UTF-16 code units, two bytes each.
        m_out.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
        return *this;
    }
    void length(quint64 n)
    {
        // The low 7 bits go first, with the high bit set while more follow. 300 gives 0xAC (44 |
        // 0x80) then 0x02. The do-while makes 0 a single 0x00 byte.
        do {
            m_out.append(char((n & 0x7f) | (n > 0x7f ? 0x80 : 0)));
            n >>= 7;
        } while (n);
    }

private:
    QByteArray &m_out;
};

// Reads what a Packer wrote; past the end, every value reads as zero or empty.
class Unpacker
{
public:
    // Points into in's data, so that array must outlive the Unpacker and stay unchanged.
    explicit Unpacker(const QByteArray &in) : m_at(in.constData()), m_end(in.constData() + in.size()) {}
    template<typename T>
    Unpacker &operator>>(T &value)
    {
        static_assert(std::is_arithmetic_v<T>);
        // Zeroed first: when fewer than sizeof bytes remain, the value reads as zero and the
        // position stays put.
        value = T();
        if (m_end - m_at >= qsizetype(sizeof value)) {
            std::memcpy(&value, m_at, sizeof value);
            m_at += sizeof value;
        }
        return *this;
    }
    Unpacker &operator>>(QByteArray &bytes)
    {
        // take() clamps the length to what is left, so a damaged length yields a shorter array,
        // not a read past the end. The bytes are copied from behind the advanced position.
        const qsizetype n = take(length());
        bytes = QByteArray(m_at - n, n);
        return *this;
    }
    Unpacker &operator>>(QString &text)
    {
        // The stored length is in QChars; it is turned into bytes for take() and back into QChars.
        const qsizetype n = take(length() * sizeof(QChar)) / qsizetype(sizeof(QChar));
        text.resize(n);
        std::memcpy(text.data(), m_at - n * qsizetype(sizeof(QChar)), size_t(n) * sizeof(QChar));
        return *this;
    }
    bool atEnd() const { return m_at >= m_end; }
    quint64 length()
    {
        quint64 n = 0;
        // Stops at the first byte without the high bit, at the end of the data, or after ten bytes
        // (shift reaches 70).
        for (int shift = 0; m_at < m_end && shift < 64; shift += 7) {
            const uchar c = uchar(*m_at++);
            n |= quint64(c & 0x7f) << shift;
            if (!(c & 0x80))
                break;
        }
        return n;
    }

private:
    // Passes over n bytes (at most what is left) and returns how many.
    qsizetype take(quint64 n)
    {
        // Never past m_end: a request for 1000 bytes with 10 left advances 10 and returns 10.
        const qsizetype taken = qsizetype(std::min<quint64>(n, quint64(m_end - m_at)));
        m_at += taken;
        return taken;
    }
    const char *m_at;
    const char *m_end;
};

void putHeaders(Packer &out, const QList<HttpHeader> &headers)
{
    // The count is a 7-bit length, then each header's name and value as length-prefixed bytes.
    out.length(quint64(headers.size()));
    for (const HttpHeader &h : headers)
        out << h.name << h.value;
}

QList<HttpHeader> takeHeaders(Unpacker &in)
{
    const quint64 count = in.length();
    QList<HttpHeader> headers;
    // Stops at the end of the data even when the count promises more, so a damaged count cannot
    // add empty headers endlessly.
    for (quint64 i = 0; i < count && !in.atEnd(); ++i) {
        HttpHeader h;
        in >> h.name >> h.value;
        headers.append(std::move(h));
    }
    return headers;
}

double *timing(ExchangeTimings &t, int i)
{
    // Index 0 to 6 in HAR order, blocked through receive; the writer and reader both loop over
    // exactly these seven.
    double *all[] = {&t.blocked, &t.dns, &t.connect, &t.ssl, &t.send, &t.wait, &t.receive};
    return all[i];
}

} // namespace

PackedExchange::PackedExchange(const Exchange &x)
{
    // A new Exchange is compared only where defaults are -1 rather than zero or empty: bodySize,
    // encodedSize and timings.
    const Exchange blank;
    const ExchangeResponse &r = x.response;
    quint32 fields = 0;
    const auto mark = [&fields](bool differs, quint32 field) {
        if (differs)
            fields |= field;
    };
    mark(x.id != 0, PId);
    mark(x.rowId != 0, PRowId);
    mark(x.started.isValid(), PStarted);
    mark(!x.url.isEmpty(), PUrl);
    mark(!x.method.isEmpty(), PMethod);
    mark(!x.httpVersion.isEmpty(), PHttpVersion);
    mark(!x.requestHeaders.isEmpty(), PRequestHeaders);
    mark(!x.requestBody.isEmpty(), PRequestBody);
    mark(!x.requestBodyDoubt.isEmpty(), PRequestBodyDoubt);
    mark(r.status != 0, PStatus);
    mark(!r.statusText.isEmpty(), PStatusText);
    mark(!r.httpVersion.isEmpty(), PResponseVersion);
    mark(!r.headers.isEmpty(), PResponseHeaders);
    mark(!r.mimeType.isEmpty(), PMimeType);
    mark(!r.body.isEmpty(), PBody);
    mark(r.bodySize != blank.response.bodySize, PBodySize);
    mark(r.encodedSize != blank.response.encodedSize, PEncodedSize);
    mark(!r.bodyNote.isEmpty(), PBodyNote);
    mark(!r.redirectUrl.isEmpty(), PRedirect);
    mark(!r.remoteAddress.isEmpty(), PRemote);
    mark(!x.error.isEmpty(), PError);
    mark(!x.messages.isEmpty(), PMessages);
    mark(!(x.timings == blank.timings), PTimings);
    // The booleans and kind and window are always written, so they need no bits in the mask.
    const quint8 flags = (x.xhr ? FXhr : 0) | (r.received ? FReceived : 0) | (r.bodyKnown ? FBodyKnown : 0)
        | (x.canceled ? FCanceled : 0) | (x.finished ? FFinished : 0);

    // Only an estimate of the size: 64 bytes for the fixed part plus the larger arrays and 4 per
    // header. squeeze() below drops whatever is left over.
    qsizetype bytes = 64 + x.url.size() + x.method.size() + x.requestBody.size() + r.body.size() + r.statusText.size();
    for (const auto *headers : {&x.requestHeaders, &r.headers})
        for (const HttpHeader &h : *headers)
            bytes += 4 + h.name.size() + h.value.size();
    m_bytes.reserve(bytes);
    Packer out(m_bytes);
    // At least 7 bytes, even for a new Exchange with an empty mask. Only a default-built
    // PackedExchange is empty and reads as false.
    out << fields << flags << quint8(x.kind) << quint8(x.window);
    if (fields & PId)
        out << x.id;
    if (fields & PRowId)
        out << x.rowId;
    if (fields & PStarted)
        out << x.started.toMSecsSinceEpoch();
    if (fields & PUrl)
        out << x.url;
    if (fields & PMethod)
        out << x.method;
    if (fields & PHttpVersion)
        out << x.httpVersion;
    if (fields & PRequestHeaders)
        putHeaders(out, x.requestHeaders);
    if (fields & PRequestBody)
        out << x.requestBody;
    if (fields & PRequestBodyDoubt)
        out << x.requestBodyDoubt;
    // Written as qint32 so the width is fixed whatever int's size is.
    if (fields & PStatus)
        out << qint32(r.status);
    if (fields & PStatusText)
        out << r.statusText;
    if (fields & PResponseVersion)
        out << r.httpVersion;
    if (fields & PResponseHeaders)
        putHeaders(out, r.headers);
    if (fields & PMimeType)
        out << r.mimeType;
    if (fields & PBody)
        out << r.body;
    if (fields & PBodySize)
        out << r.bodySize;
    if (fields & PEncodedSize)
        out << r.encodedSize;
    if (fields & PBodyNote)
        out << r.bodyNote;
    if (fields & PRedirect)
        out << r.redirectUrl;
    if (fields & PRemote)
        out << r.remoteAddress;
    if (fields & PError)
        out << x.error;
    if (fields & PMessages) {
        out.length(quint64(x.messages.size()));
        for (const WebSocketMessage &m : x.messages)
            out << quint8(m.sent) << m.time << qint32(m.opcode) << m.data << m.size;
    }
    if (fields & PTimings) {
        // A copy, because timing() takes a non-const reference.
        ExchangeTimings t = x.timings;
        for (int i = 0; i < 7; ++i)
            out << *timing(t, i);
    }
    m_bytes.squeeze();
}

Exchange PackedExchange::unpack() const
{
    Exchange x;
    // An empty PackedExchange unpacks to a new Exchange.
    if (m_bytes.isEmpty())
        return x;
    ExchangeResponse &r = x.response;
    Unpacker in(m_bytes);
    quint32 fields = 0;
    quint8 flags = 0, kind = 0, window = 0;
    in >> fields >> flags >> kind >> window;
    x.kind = ExchangeKind(kind);
    x.window = RequestWindow(window);
    x.xhr = flags & FXhr;
    r.received = flags & FReceived;
    r.bodyKnown = flags & FBodyKnown;
    x.canceled = flags & FCanceled;
    x.finished = flags & FFinished;
    if (fields & PId)
        in >> x.id;
    if (fields & PRowId)
        in >> x.rowId;
    if (fields & PStarted) {
        // Preset to zero, like every value the Unpacker cannot fill from the remaining bytes.
        qint64 ms = 0;
        in >> ms;
        x.started = utcFromMSecsSinceEpoch(ms);
    }
    if (fields & PUrl)
        in >> x.url;
    if (fields & PMethod)
        in >> x.method;
    if (fields & PHttpVersion)
        in >> x.httpVersion;
    if (fields & PRequestHeaders)
        x.requestHeaders = takeHeaders(in);
    if (fields & PRequestBody)
        in >> x.requestBody;
    if (fields & PRequestBodyDoubt)
        in >> x.requestBodyDoubt;
    if (fields & PStatus) {
        qint32 status = 0;
        in >> status;
        r.status = status;
    }
    if (fields & PStatusText)
        in >> r.statusText;
    if (fields & PResponseVersion)
        in >> r.httpVersion;
    if (fields & PResponseHeaders)
        r.headers = takeHeaders(in);
    if (fields & PMimeType)
        in >> r.mimeType;
    if (fields & PBody)
        in >> r.body;
    if (fields & PBodySize)
        in >> r.bodySize;
    if (fields & PEncodedSize)
        in >> r.encodedSize;
    if (fields & PBodyNote)
        in >> r.bodyNote;
    if (fields & PRedirect)
        in >> r.redirectUrl;
    if (fields & PRemote)
        in >> r.remoteAddress;
    if (fields & PError)
        in >> x.error;
    if (fields & PMessages) {
        const quint64 count = in.length();
        // As with headers, a count larger than the data holds stops at the end.
        for (quint64 i = 0; i < count && !in.atEnd(); ++i) {
            WebSocketMessage m;
            quint8 sent = 0;
            qint32 opcode = 0;
            in >> sent >> m.time >> opcode >> m.data >> m.size;
            m.sent = sent;
            m.opcode = opcode;
            x.messages.append(std::move(m));
        }
    }
    // The seven timings in timing()'s order, matching the constructor's loop.
    if (fields & PTimings)
        for (int i = 0; i < 7; ++i)
            in >> *timing(x.timings, i);
    return x;
}

// ---- the journal's record ----------------------------------------------------------------------

namespace {

constexpr quint32 kRecordMagic = 0x54534558;  // "TSEX", an exchange
constexpr quint32 kMessageMagic = 0x5453574d; // "TSWM", a WebSocket message
constexpr quint8 kRecordVersion = 1;

// A record starts with what it is and its version.
void writeHead(QDataStream &out, quint32 magic)
{
    // A fixed stream version keeps the encoding of QDateTime, QString and doubles the same across
    // Qt releases; readHead sets the same one.
    out.setVersion(QDataStream::Qt_6_4);
    out << magic << kRecordVersion;
}

bool readHead(QDataStream &in, quint32 magic)
{
    in.setVersion(QDataStream::Qt_6_4);
    quint32 read = 0;
    quint8 version = 0;
    in >> read >> version;
    // Both must match, so a record of any other version, later or earlier, is refused.
    return read == magic && version == kRecordVersion;
}

void writeHeaders(QDataStream &out, const QList<HttpHeader> &headers)
{
    // A quint32 count, which readList checks against the record's size.
    out << quint32(headers.size());
    for (const HttpHeader &h : headers)
        out << h.name << h.value;
}

// Lists are read one element at a time: a damaged count cannot make the reader reserve more than
// the record could hold (each element takes at least 8 bytes).
template<typename T, typename ReadOne>
bool readList(QDataStream &in, qsizetype recordSize, QList<T> &list, ReadOne readOne)
{
    quint32 count = 0;
    in >> count;
    // With a 100-byte record, a count of 13 (104 bytes at 8 each) is refused, and 12 is read.
    if (in.status() != QDataStream::Ok || qint64(count) * 8 > recordSize)
        return false;
    // Stops at the first stream error rather than reading the remaining count.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i)
        list.append(readOne());
    return in.status() == QDataStream::Ok;
}

bool readHeaders(QDataStream &in, qsizetype recordSize, QList<HttpHeader> &headers)
{
    return readList(in, recordSize, headers, [&in] {
        HttpHeader h;
        in >> h.name >> h.value;
        return h;
    });
}

void writeMessage(QDataStream &out, const WebSocketMessage &m)
{
    // The size goes as qint64 and the opcode as qint32, so both have a fixed width in the record.
    out << m.sent << m.time << qint32(m.opcode) << m.data << qint64(m.size);
}

WebSocketMessage readMessage(QDataStream &in)
{
    WebSocketMessage m;
    qint32 opcode = 0;
    qint64 size = 0;
    in >> m.sent >> m.time >> opcode >> m.data >> size;
    m.opcode = opcode;
    m.size = size;
    return m;
}

void writeMessages(QDataStream &out, const QList<WebSocketMessage> &messages)
{
    out << quint32(messages.size());
    for (const WebSocketMessage &m : messages)
        writeMessage(out, m);
}

bool readMessages(QDataStream &in, qsizetype recordSize, QList<WebSocketMessage> &messages)
{
    return readList(in, recordSize, messages, [&in] { return readMessage(in); });
}

} // namespace

// Unlike PackedExchange, every field is written whatever its value, in one fixed order that
// exchangeFromRecord follows.
QByteArray exchangeRecord(const Exchange &e)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeHead(out, kRecordMagic);
    const ExchangeResponse &r = e.response;
    const ExchangeTimings &t = e.timings;
    // rowId, kind and window are written as quint64 and quint8, and read back into matching
    // temporaries.
    out << quint64(e.rowId) << quint8(e.kind) << e.xhr << quint8(e.window)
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
    if (!readHead(in, kRecordMagic))
        return std::nullopt;
    quint8 kind = 0, window = 0;
    Exchange e;
    ExchangeResponse &r = e.response;
    ExchangeTimings &t = e.timings;
    quint64 rowId = 0;
    qint32 status = 0;
    // Fixed-width temporaries for the fields whose struct types are int or qint64; they are copied
    // in only after every check has passed.
    qint64 bodySize = -1, encodedSize = -1;
    // The whole record's size bounds each list count in readList.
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
    // atEnd() refuses trailing bytes. The kind and window bytes must not exceed
    // ExchangeKind::Other and RequestWindow::External before they are cast.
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

QByteArray webSocketMessageRecord(const WebSocketMessage &message)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    writeHead(out, kMessageMagic);
    writeMessage(out, message);
    return bytes;
}

// The same head check as an exchange record, but with its own magic, so the two kinds of record
// cannot be read as each other.
std::optional<WebSocketMessage> webSocketMessageFromRecord(const QByteArray &record)
{
    QDataStream in(record);
    if (!readHead(in, kMessageMagic))
        return std::nullopt;
    WebSocketMessage m = readMessage(in);
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    return m;
}
