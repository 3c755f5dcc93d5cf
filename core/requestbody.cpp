/*
 * Parses and renders request bodies: it reads Content-Type parameters, splits the three form
 * encodings (url-encoded, text/plain, multipart) into fields or parts, decodes bytes with a chain
 * of fallbacks, and formats bytes as readable text or hex. The helpers in the anonymous namespace
 * support the public functions. headerParameters underlies contentTypeParameter, bodyCharset and
 * the multipart Content-Disposition names, and splitField with formUnescape feeds both field
 * parsers, whose texts pass through decodeInCharset. hexPreview builds its text through
 * hexBytesText.
 */
#include "core/requestbody.h"

#include "core/charsets.h"
#include "core/hexdigit.h"

#include <QStringDecoder>

#include <optional>

#include <utility>

namespace {

// Only space and tab count, so CR and LF are never trimmed away.
bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Trims both ends and returns a copy; an all-space view gives an empty array.
QByteArray trimmed(QByteArrayView v)
{
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && isSpace(v[b]))
        ++b;
    while (e > b && isSpace(v[e - 1]))
        --e;
    return v.sliced(b, e - b).toByteArray();
}

// The parameters after the first ";" of a header value such as
// `form-data; name="a;b"; filename="c"`, names in lower case, quotes taken off.
QList<std::pair<QByteArray, QByteArray>> headerParameters(const QByteArray &value)
{
    QList<std::pair<QByteArray, QByteArray>> out;
    // Parsing starts after the first ';', so the leading media type or disposition word is never
    // taken as a parameter.
    qsizetype i = value.indexOf(';');
    while (i >= 0 && i < value.size()) {
        ++i; // past ';'
        const qsizetype eq = value.indexOf('=', i);
        const qsizetype semi = value.indexOf(';', i);
        // A segment with no '=' before the next ';' is skipped: in "a; flag; name=x" only name=x
        // is returned.
        if (eq < 0 || (semi >= 0 && semi < eq)) {
            i = semi;
            continue;
        }
        const QByteArray name = trimmed(QByteArrayView(value).sliced(i, eq - i)).toLower();
        qsizetype v = eq + 1;
        while (v < value.size() && isSpace(value[v]))
            ++v;
        QByteArray param;
        // A quoted value runs to the closing quote, so `name="a;b"` yields a;b and the search for
        // the next ';' resumes after the quote.
        if (v < value.size() && value[v] == '"') {
            const qsizetype close = value.indexOf('"', v + 1);
            // An unclosed quote takes the rest of the value and ends the loop through i = -1.
            const qsizetype end = close < 0 ? value.size() : close;
            param = value.mid(v + 1, end - v - 1);
            i = close < 0 ? -1 : value.indexOf(';', close + 1);
        } else {
            const qsizetype end = semi < 0 ? value.size() : semi;
            param = trimmed(QByteArrayView(value).sliced(v, end - v));
            i = semi;
        }
        // Duplicates are all kept in order; contentTypeParameter returns the first.
        out.append({name, param});
    }
    return out;
}

// The bytes as UTF-8 text when they are exactly that (the text gives back the same bytes).
// Text that opens with a byte order mark is left out too: some JSON readers (Qt's among them)
// drop it from the start of a string.
std::optional<QString> exactUtf8(const QByteArray &bytes)
{
    // A leading UTF-8 byte order mark rejects the whole text, for the JSON reason given above.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    // The round trip catches bytes the decoder replaced, so only bytes that rebuild exactly are
    // accepted.
    if (decoder.hasError() || text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

QByteArray formUnescape(QByteArrayView v)
{
    QByteArray out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < v.size() && hexDigitValue(v[i + 1]) >= 0 && hexDigitValue(v[i + 2]) >= 0) {
            out += char(hexDigitValue(v[i + 1]) * 16 + hexDigitValue(v[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The name is everything before the first '='. A pair without '=' becomes a name with an empty
// value, and further '=' signs stay in the value.
FormField splitField(QByteArrayView pair, bool unescape, const QString &charset)
{
    const qsizetype eq = pair.indexOf('=');
    const QByteArrayView name = eq < 0 ? pair : pair.first(eq);
    const QByteArrayView value = eq < 0 ? QByteArrayView() : pair.sliced(eq + 1);
    if (unescape)
        return {decodeInCharset(formUnescape(name), charset), decodeInCharset(formUnescape(value), charset)};
    return {decodeInCharset(name.toByteArray(), charset), decodeInCharset(value.toByteArray(), charset)};
}

// Upper-case digits, indexed by a byte's high or low nibble.
const char kHex[] = "0123456789ABCDEF";

} // namespace

QByteArray contentMediaType(const QByteArray &contentType)
{
    const qsizetype semi = contentType.indexOf(';');
    // For "Text/HTML; charset=x" this gives "text/html".
    return trimmed(QByteArrayView(contentType).first(semi < 0 ? contentType.size() : semi)).toLower();
}

QByteArray contentTypeParameter(const QByteArray &contentType, const QByteArray &name)
{
    // Names match case-insensitively. An absent parameter and an empty one both give an empty
    // result.
    const QByteArray wanted = name.toLower();
    for (const auto &[key, value] : headerParameters(contentType))
        if (key == wanted)
            return value;
    return {};
}

QString bodyCharset(const QByteArray &contentType)
{
    const QByteArray charset = contentTypeParameter(contentType, "charset");
    // The name is passed through canonicalEncodingName, so withCharsetParameter can compare it
    // with a charset given in the same form.
    return charset.isEmpty() ? QString() : canonicalEncodingName(QString::fromLatin1(charset));
}

bool isFormMediaType(const QByteArray &media)
{
    return media == "application/x-www-form-urlencoded" || media == "multipart/form-data" || media == "text/plain";
}

QByteArray withCharsetParameter(const QByteArray &contentType, const QString &charset)
{
    if (contentType.isEmpty() || charset.isEmpty())
        return contentType;
    const QByteArray named = contentTypeParameter(contentType, "charset");
    // Returns the value unchanged when it already names the same charset, even if spelled
    // differently.
    if (!named.isEmpty() && canonicalEncodingName(QString::fromLatin1(named)) == charset)
        return contentType;
    // The parameters but the charset, split at the semicolons outside quotes.
    QByteArray out;
    qsizetype from = 0;
    bool quoted = false;
    // i runs up to size() inclusive so that the final part is flushed. The quoted flag keeps a ';'
    // inside quotes from splitting.
    for (qsizetype i = 0; i <= contentType.size(); ++i) {
        if (i < contentType.size() && contentType[i] == '"')
            quoted = !quoted;
        if (i < contentType.size() && (quoted || contentType[i] != ';'))
            continue;
        const QByteArrayView part = QByteArrayView(contentType).sliced(from, i - from);
        const qsizetype eq = part.indexOf('=');
        // The first part (from == 0) is always kept. Every charset parameter after it is dropped:
        // "text/plain; charset=latin1; a=b" with UTF-8 becomes "text/plain; a=b; charset=UTF-8".
        const bool isCharset = from > 0 && eq >= 0 && trimmed(part.first(eq)).toLower() == "charset";
        if (!isCharset) {
            if (from > 0)
                out += ';';
            out += part;
        }
        from = i + 1;
    }
    return out + "; charset=" + charset.toLatin1();
}

QString decodeInCharset(const QByteArray &bytes, const QString &charset)
{
    // First tries the named charset, then strict UTF-8. Latin-1 maps each byte to one character,
    // so the chain never fails.
    if (std::optional<QString> text = decodeWithCharset(bytes, charset))
        return *text;
    if (std::optional<QString> text = exactUtf8(bytes))
        return *text;
    return QString::fromLatin1(bytes);
}

std::optional<QString> exactUtf8Text(const QByteArray &bytes)
{
    return exactUtf8(bytes);
}

QList<FormField> parseUrlEncoded(const QByteArray &body, const QString &charset)
{
    QList<FormField> out;
    qsizetype at = 0;
    // Using <= lets the piece after the last '&' be read. Empty pieces are skipped, so "a=1&&b"
    // gives two fields and an empty body gives none.
    while (at <= body.size()) {
        qsizetype end = body.indexOf('&', at);
        if (end < 0)
            end = body.size();
        if (end > at)
            out.append(splitField(QByteArrayView(body).sliced(at, end - at), true, charset));
        at = end + 1;
    }
    return out;
}

QList<FormField> parseTextPlain(const QByteArray &body, const QString &charset)
{
    QList<FormField> out;
    qsizetype at = 0;
    // Lines are split at CRLF and not unescaped. A blank line in the middle gives a field with an
    // empty name, but a trailing CRLF adds no field.
    while (at < body.size()) {
        qsizetype end = body.indexOf("\r\n", at);
        const qsizetype next = end < 0 ? body.size() : end + 2;
        if (end < 0)
            end = body.size();
        out.append(splitField(QByteArrayView(body).sliced(at, end - at), false, charset));
        at = next;
    }
    return out;
}

MultipartBody parseMultipart(const QByteArray &body, const QByteArray &boundary)
{
    MultipartBody result;
    if (boundary.isEmpty())
        return result;
    const QByteArray opening = "--" + boundary;
    const QByteArray delimiter = "\r\n--" + boundary;
    // The body must begin with the opening delimiter. Each early return keeps the parts read so
    // far, with complete still false.
    if (!body.startsWith(opening))
        return result;
    qsizetype at = opening.size();
    for (;;) {
        // Just after a delimiter: "--" closes the body, CR LF opens a part.
        if (QByteArrayView(body).sliced(at).startsWith("--")) {
            const QByteArrayView rest = QByteArrayView(body).sliced(at + 2);
            // Complete only when the closing "--" is followed by nothing or a single CRLF.
            result.complete = rest.isEmpty() || rest == "\r\n";
            return result;
        }
        if (!QByteArrayView(body).sliced(at).startsWith("\r\n"))
            return result;
        at += 2;
        // The headers end with an empty line; a part without headers starts with it.
        qsizetype headersEnd = 0;
        // A part without headers begins with its empty line, so its data starts two bytes later.
        if (QByteArrayView(body).sliced(at).startsWith("\r\n")) {
            headersEnd = at;
        } else {
            headersEnd = body.indexOf("\r\n\r\n", at);
            if (headersEnd < 0)
                return result;
            // headersEnd points at the CRLF of the empty line, so every header line before it ends
            // in a CRLF the loop can find.
            headersEnd += 2;
        }
        MultipartPart part;
        for (qsizetype lineStart = at; lineStart < headersEnd;) {
            const qsizetype lineEnd = body.indexOf("\r\n", lineStart);
            const QByteArrayView line = QByteArrayView(body).sliced(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 2;
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = trimmed(line.first(colon)).toLower();
            const QByteArray value = trimmed(line.sliced(colon + 1));
            if (name == "content-type") {
                part.contentType = value;
            } else if (name == "content-disposition") {
                for (const auto &[key, param] : headerParameters(value)) {
                    if (key == "name") {
                        part.name = param;
                    } else if (key == "filename") {
                        part.fileName = param;
                        part.hasFileName = true;
                    }
                }
            }
        }
        const qsizetype dataStart = headersEnd + 2;
        // The CRLF before the next delimiter belongs to the delimiter, not to the part's data.
        const qsizetype dataEnd = body.indexOf(delimiter, dataStart);
        if (dataEnd < 0)
            return result;
        part.data = body.mid(dataStart, dataEnd - dataStart);
        result.parts.append(std::move(part));
        at = dataEnd + delimiter.size();
    }
}

QString readableBytes(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size() + bytes.size() / 8);
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // CRLF and a lone LF both become one newline. Other control bytes become Unicode control
        // pictures (0x2400 plus the byte), so a lone CR shows as U+240D.
        if (b == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
            out += QLatin1Char('\n');
            ++i;
        } else if (b == '\n') {
            out += QLatin1Char('\n');
        } else if (b < 0x20) {
            out += QChar(char16_t(0x2400 + b));
        } else if (b == 0x7F) {
            out += QChar(char16_t(0x2421));
        } else if (b >= 0x80) {
            // Bytes from 0x80 up are shown escaped, for example 0xE9 as \xE9, rather than decoded.
            out += QLatin1String("\\x");
            out += QLatin1Char(kHex[b >> 4]);
            out += QLatin1Char(kHex[b & 15]);
        } else {
            out += QLatin1Char(char(b));
        }
    }
    return out;
}

QString hexPreview(const QByteArray &bytes, int max)
{
    // Shows at most max bytes. Since perLine equals count, no padding is added; the ellipsis marks
    // a body that was cut.
    const int count = int(std::min<qsizetype>(bytes.size(), max));
    QString out = hexBytesText(bytes.constData(), count, count);
    if (bytes.size() > max)
        out += QStringLiteral(" \u2026");
    return out;
}

QString hexOffsetText(qint64 offset)
{
    // Zero-padded to at least eight upper-case digits: 255 gives "000000FF".
    return QStringLiteral("%1").arg(offset, 8, 16, QLatin1Char('0')).toUpper();
}

// Bytes are written as two digits each with single spaces between them. A line is padded to
// perLine * 3 - 1 characters, so 2 bytes with perLine 4 give "0A 1B" followed by six spaces.
QString hexBytesText(const char *data, int count, int perLine)
{
    QString out;
    out.reserve(perLine * 3);
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (i > 0)
            out += QLatin1Char(' ');
        out += QLatin1Char(kHex[b >> 4]);
        out += QLatin1Char(kHex[b & 15]);
    }
    // Short lines keep the width of full ones, so the columns line up.
    while (out.size() < perLine * 3 - 1)
        out += QLatin1Char(' ');
    return out;
}

QString hexAsciiText(const char *data, int count)
{
    // Starts all dots and overwrites only the printable ASCII bytes, 0x20 to 0x7E.
    QString out(count, QLatin1Char('.'));
    for (int i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b >= 0x20 && b <= 0x7E)
            out[i] = QLatin1Char(char(b));
    }
    return out;
}
