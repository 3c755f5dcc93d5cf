/*
 * Encodes a form's entries as a request body in any of three form enctypes, and reads the parts of
 * a Content-Type needed to choose one. Names and values first have their line breaks made CR LF,
 * are then encoded in the submission charset with encodeInCharset, and are then escaped by
 * enctype: percent-escaped for urlencoded, left raw for text/plain, and quoted in part headers for
 * multipart. formSubmissionCharset picks that charset; the remaining functions build or read the
 * Content-Type and its boundary.
 */
#include "webview/formencoder.h"

#include "core/charsets.h"

#include <QHash>
#include <QRandomGenerator>
#include <QStringList>

FormEntry FormEntry::text(const QString &name, const QString &value)
{
    FormEntry e;
    e.name = name;
    e.value = value;
    return e;
}

FormEntry FormEntry::file(const QString &name, const QString &fileName, const QString &fileType,
                          const QByteArray &bytes)
{
    FormEntry e;
    e.name = name;
    e.isFile = true;
    e.fileName = fileName;
    e.fileType = fileType;
    e.fileBytes = bytes;
    return e;
}

FormEnctype parseFormEnctype(const QString &enctype)
{
    // Trimmed and compared case-insensitively; an empty or unknown value falls back to UrlEncoded.
    const QString e = enctype.trimmed().toLower();
    if (e == QLatin1String("multipart/form-data"))
        return FormEnctype::Multipart;
    if (e == QLatin1String("text/plain"))
        return FormEnctype::TextPlain;
    return FormEnctype::UrlEncoded;
}

namespace {

QByteArray percentEncoded(const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 3);
    // Only ASCII letters, digits and * - . _ pass unchanged, a space becomes +, and every other
    // byte becomes %XX in uppercase hex. "a b&" becomes "a+b%26", and the UTF-8 bytes C3 A9 become
    // "%C3%A9".
    for (char ch : bytes) {
        const uchar c = uchar(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-'
            || c == '.' || c == '_') {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The value of an entry where only names and values are sent: a file is sent as its name.
QString entryValueText(const FormEntry &e)
{
    // Used by urlencoded and text/plain, where a file is sent only as its file name.
    return e.isFile ? e.fileName : e.value;
}

QByteArray quotedHeaderValue(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out += '"';
    // Only the double quote, CR and LF are escaped (as %22, %0D and %0A); backslashes and all
    // other bytes pass through. a"b becomes "a%22b".
    for (char c : bytes) {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    out += '"';
    return out;
}

} // namespace

QString formSubmissionCharset(const QString &acceptCharset, const QString &documentCharset)
{
    QString chosen;
    // Labels in accept-charset may be split by commas or spaces. The first label that
    // canonicalEncodingName gives a non-empty name for is chosen.
    QString labels = acceptCharset;
    labels.replace(QLatin1Char(','), QLatin1Char(' '));
    for (const QString &label : labels.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        chosen = canonicalEncodingName(label);
        if (!chosen.isEmpty())
            break;
    }
    if (chosen.isEmpty())
        chosen = canonicalEncodingName(documentCharset);
    // Falls back to the document's charset and then to UTF-8. A UTF-16 choice is also replaced by
    // UTF-8.
    if (chosen.isEmpty() || chosen.startsWith(QLatin1String("UTF-16")))
        chosen = QStringLiteral("UTF-8");
    return chosen;
}

QString normalizeLineBreaks(const QString &text)
{
    // Text without CR or LF is returned as it is, with no copy.
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // CR, LF and CR LF each become one CR LF, so "a\rb\nc\r\nd" becomes "a\r\nb\r\nc\r\nd".
        if (c == u'\r') {
            out += QLatin1String("\r\n");
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else if (c == u'\n') {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray encodeUrlEncoded(const QList<FormEntry> &entries, const QString &charset)
{
    QByteArray out;
    for (const FormEntry &e : entries) {
        // Puts & only between pairs; an empty list gives an empty body.
        if (!out.isEmpty())
            out += '&';
        out += percentEncoded(encodeInCharset(normalizeLineBreaks(e.name), charset));
        out += '=';
        out += percentEncoded(encodeInCharset(normalizeLineBreaks(entryValueText(e)), charset));
    }
    return out;
}

QByteArray encodeTextPlain(const QList<FormEntry> &entries, const QString &charset)
{
    QByteArray out;
    for (const FormEntry &e : entries) {
        out += encodeInCharset(normalizeLineBreaks(e.name), charset);
        out += '=';
        out += encodeInCharset(normalizeLineBreaks(entryValueText(e)), charset);
        // Every pair ends in CR LF, the last one included.
        out += "\r\n";
    }
    return out;
}

QByteArray encodeMultipart(const QList<FormEntry> &entries, const QString &charset, const QByteArray &boundary)
{
    qsizetype size = 0;
    // The estimate only sizes the reserve: three bytes per character for names and values, and 128
    // per part for headers. An estimate that is too low just lets the buffer grow.
    for (const FormEntry &e : entries)
        size += e.fileBytes.size() + e.value.size() * 3 + e.name.size() * 3 + boundary.size() + 128;
    QByteArray out;
    out.reserve(size + boundary.size() + 8);
    for (const FormEntry &e : entries) {
        out += "--" + boundary + "\r\n";
        out += "Content-Disposition: form-data; name=";
        out += quotedHeaderValue(encodeInCharset(normalizeLineBreaks(e.name), charset));
        if (e.isFile) {
            out += "; filename=";
            // The file name is not normalized; quotedHeaderValue escapes any CR or LF in it.
            out += quotedHeaderValue(encodeInCharset(e.fileName, charset));
            out += "\r\nContent-Type: ";
            out += e.fileType.isEmpty() ? QByteArray("application/octet-stream") : e.fileType.toLatin1();
            out += "\r\n\r\n";
            out += e.fileBytes;
        } else {
            out += "\r\n\r\n";
            out += encodeInCharset(normalizeLineBreaks(e.value), charset);
        }
        out += "\r\n";
    }
    // The closing delimiter; an empty list gives only this line.
    out += "--" + boundary + "--\r\n";
    return out;
}

QByteArray encodeFormBody(const QList<FormEntry> &entries, FormEnctype enctype, const QString &charset,
                          const QByteArray &boundary)
{
    // UrlEncoded, and any value not listed, falls through to urlencoded.
    switch (enctype) {
    case FormEnctype::TextPlain:
        return encodeTextPlain(entries, charset);
    case FormEnctype::Multipart:
        return encodeMultipart(entries, charset, boundary);
    case FormEnctype::UrlEncoded:
        break;
    }
    return encodeUrlEncoded(entries, charset);
}

QByteArray formContentType(FormEnctype enctype, const QByteArray &boundary)
{
    switch (enctype) {
    case FormEnctype::TextPlain:
        return "text/plain";
    case FormEnctype::Multipart:
        // The boundary is appended without quotes.
        return "multipart/form-data; boundary=" + boundary;
    case FormEnctype::UrlEncoded:
        break;
    }
    return "application/x-www-form-urlencoded";
}

QByteArray makeMultipartBoundary()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // A fixed prefix and then 16 characters drawn from the 62 letters and digits. bounded(62)
    // yields 0 to 61, so the string's final null is never picked.
    QByteArray b("----WebKitFormBoundary");
    for (int i = 0; i < 16; ++i)
        b += alphabet[QRandomGenerator::global()->bounded(62)];
    return b;
}

QByteArray boundaryOfContentType(const QByteArray &contentType)
{
    const QList<QByteArray> parts = contentType.split(';');
    // The media type is matched case-insensitively; any type other than multipart/form-data gives
    // no boundary.
    if (parts.isEmpty() || parts.first().trimmed().toLower() != "multipart/form-data")
        return {};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype eq = part.indexOf('=');
        // Parameter names are matched case-insensitively, and the first boundary parameter wins.
        if (eq < 0 || part.left(eq).trimmed().toLower() != "boundary")
            continue;
        QByteArray value = part.mid(eq + 1).trimmed();
        // Surrounding quotes are stripped, so boundary="abc" gives abc. Escapes inside the quotes
        // are not undone.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

std::optional<FormEnctype> enctypeOfContentType(const QByteArray &contentType)
{
    // Splitting an empty value still yields one empty part, so first() is always valid. Parameters
    // such as charset are ignored.
    const QByteArray type = contentType.split(';').first().trimmed().toLower();
    if (type == "application/x-www-form-urlencoded")
        return FormEnctype::UrlEncoded;
    if (type == "text/plain")
        return FormEnctype::TextPlain;
    if (type == "multipart/form-data")
        return FormEnctype::Multipart;
    return std::nullopt;
}
