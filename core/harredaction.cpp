/*
 * Takes secret values out of URLs, request and response bodies, and headers, putting a mark in
 * place of each value and appending to taken where each came from ("query: name", "body: name",
 * "header: name" and so on). Each body format has its own scanner that collects byte ranges (Cut)
 * in text order. spliced() then rebuilds the text in one pass, so every byte outside a cut stays
 * as it was. A field is secret when its whole name matches the fixed list case-insensitively, or
 * when it is one of the form's password fields, matched by the exact bytes it was sent as.
 * redactRequest() and redactExchange() are the entry points that combine the URL, header and body
 * passes.
 */
#include "core/harredaction.h"

#include "core/charsets.h"
#include "core/hexdigit.h"
#include "core/jsonstream.h"
#include "core/requestbody.h"

#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// The percent-encoded form of the mark, used in queries and urlencoded bodies so that the result
// still decodes as one value.
constexpr QByteArrayView kEncodedMark = "%5BREDACTED%5D";

// A name of a urlencoded pair as it decodes ("+" a space, %HH a byte).
QByteArray decodedName(QByteArrayView raw)
{
    QByteArray out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < raw.size() && hexDigitValue(raw[i + 1]) >= 0 && hexDigitValue(raw[i + 2]) >= 0) {
            out += char(hexDigitValue(raw[i + 1]) * 16 + hexDigitValue(raw[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The names of a form's password fields as its body holds them: encoded in the charset the form
// was sent in, and in a multipart body's header with the quote and line breaks escaped. A name
// says nothing of them, so they are found by these bytes.
class PasswordFields
{
public:
    PasswordFields() = default;
    PasswordFields(const FormFacts &form, bool multipart)
    {
        for (const QString &name : form.passwordFields) {
            // Password names are compared as raw bytes, so they are encoded in the form's charset.
            // In a multipart header they are also escaped, so that they match what the body holds.
            QByteArray sent = encodeInCharset(name, form.charset);
            if (multipart)
                sent.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
            m_names.push_back({sent, name});
        }
    }

    // The name of the password field whose name is sent as these bytes; null when none is.
    const QString *find(QByteArrayView sent) const
    {
        for (const auto &[bytes, name] : m_names)
            if (bytes == sent)
                return &name;
        return nullptr;
    }

private:
    std::vector<std::pair<QByteArray, QString>> m_names;
};

// What a field is listed as when its value is taken out: by a name that says it is secret (read
// as text, for the list) or as a password field; nothing when it is neither.
std::optional<QString> secretField(QByteArrayView sentName, const QString &readName, const PasswordFields &passwords)
{
    if (isSecretName(readName))
        return readName;
    if (const QString *name = passwords.find(sentName))
        return *name;
    return std::nullopt;
}

// A byte range of the text to be replaced by the mark.
struct Cut
{
    qsizetype from;
    qsizetype to;
};

// Cuts must be ascending and non-overlapping, as the scanners push them. Each range [from, to) is
// replaced by mark. With no cuts the text is returned unchanged.
QByteArray spliced(const QByteArray &text, const std::vector<Cut> &cuts, QByteArrayView mark)
{
    if (cuts.empty())
        return text;
    QByteArray out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const Cut &cut : cuts) {
        out.append(text.constData() + at, cut.from - at);
        out.append(mark);
        at = cut.to;
    }
    out.append(text.constData() + at, text.size() - at);
    return out;
}

// name=value pairs separated by "&" (a query, an urlencoded body).
QByteArray redactPairs(const QByteArray &text, const QString &where, QStringList *taken,
                       const PasswordFields &passwords = {})
{
    std::vector<Cut> cuts;
    qsizetype at = 0;
    // The loop uses "<=" so the last segment is scanned even when there is no trailing '&'. It
    // ends when at passes the size. Example: "a=1&token=xyz" cuts [10,13) and gives
    // "a=1&token=%5BREDACTED%5D", listing "query: token" when where is "query: ".
    while (at <= text.size()) {
        qsizetype end = text.indexOf('&', at);
        if (end < 0)
            end = text.size();
        const qsizetype eq = text.indexOf('=', at);
        // The '=' must fall inside this segment, and the value must not be empty. An empty value
        // ("token=") is left alone and not listed.
        if (eq >= 0 && eq < end && end > eq + 1) {
            // The decoded name serves both checks: the secret-name list and the password-field
            // bytes.
            const QByteArray name = decodedName(QByteArrayView(text).sliced(at, eq - at));
            if (const auto secret = secretField(name, QString::fromLatin1(name), passwords)) {
                cuts.push_back({eq + 1, end});
                taken->append(where + *secret);
            }
        }
        at = end + 1;
    }
    return spliced(text, cuts, kEncodedMark);
}

// name=value lines, each ended by CR LF.
QByteArray redactLines(const QByteArray &text, QStringList *taken, const PasswordFields &passwords)
{
    std::vector<Cut> cuts;
    qsizetype at = 0;
    // Unlike pairs, these names are not decoded. They are matched as sent, and the whole-body mark
    // is used because the text is not percent-encoded.
    while (at < text.size()) {
        qsizetype end = text.indexOf("\r\n", at);
        if (end < 0)
            end = text.size();
        const qsizetype eq = text.indexOf('=', at);
        if (eq >= 0 && eq < end && end > eq + 1) {
            const QByteArrayView name = QByteArrayView(text).sliced(at, eq - at);
            if (const auto secret = secretField(name, QString::fromLatin1(name), passwords)) {
                cuts.push_back({eq + 1, end});
                taken->append(QStringLiteral("body: ") + *secret);
            }
        }
        // The +2 skips the CR LF. For a last line without one, at goes past the size and the loop
        // ends.
        at = end + 2;
    }
    return spliced(text, cuts, kRedactedMark);
}

// Where each part's data lies in a multipart body, found as parseMultipart() finds the parts.
std::vector<Cut> multipartData(const QByteArray &body, const QByteArray &boundary)
{
    // This returns ranges only while the body keeps the expected layout. It stops at the first
    // malformed part and returns nothing when the boundary is empty or the body does not open with
    // it.
    std::vector<Cut> data;
    const QByteArray opening = "--" + boundary;
    const QByteArray delimiter = "\r\n--" + boundary;
    if (boundary.isEmpty() || !body.startsWith(opening))
        return data;
    qsizetype at = opening.size();
    // Another part follows only when the boundary line ends in CR LF. The closing "--" ends the
    // loop.
    while (QByteArrayView(body).sliced(at).startsWith("\r\n")) {
        at += 2;
        qsizetype headersEnd = at;
        // A part with no headers has its blank line right after the boundary line. Otherwise
        // headersEnd is placed past the last header's CR LF, and the +2 below skips the blank
        // line.
        if (!QByteArrayView(body).sliced(at).startsWith("\r\n")) {
            headersEnd = body.indexOf("\r\n\r\n", at);
            if (headersEnd < 0)
                break;
            headersEnd += 2;
        }
        const qsizetype dataStart = headersEnd + 2;
        const qsizetype dataEnd = body.indexOf(delimiter, dataStart);
        if (dataEnd < 0)
            break;
        data.push_back({dataStart, dataEnd});
        at = dataEnd + delimiter.size();
    }
    return data;
}

QByteArray redactMultipart(const QByteArray &body, const QByteArray &contentType, QStringList *taken,
                           const PasswordFields &passwords)
{
    const QByteArray boundary = contentTypeParameter(contentType, "boundary");
    const MultipartBody parsed = parseMultipart(body, boundary);
    const std::vector<Cut> data = multipartData(body, boundary);
    std::vector<Cut> cuts;
    // Parts from parseMultipart() and ranges from multipartData() are paired by index. Only the
    // shorter count is walked, so a part without a range is never cut.
    for (qsizetype i = 0; i < parsed.parts.size() && size_t(i) < data.size(); ++i) {
        const QByteArray &name = parsed.parts[i].name;
        // The name stays in its raw header form, which is why the password names were escaped to
        // match. The UTF-8 reading is used only for the list check.
        const auto secret = secretField(name, QString::fromUtf8(name), passwords);
        // Empty data is left as it is, just as empty values are left in pairs and lines.
        if (secret && data[size_t(i)].to > data[size_t(i)].from) {
            cuts.push_back(data[size_t(i)]);
            taken->append(QStringLiteral("body: ") + *secret);
        }
    }
    return spliced(body, cuts, kRedactedMark);
}

// The values of secret members, found with RapidJSON's events: a member's value lies between the
// end of its name (then white space, ':' and white space) and the reader's place once the value
// has been read, which for an object or array is at its closing bracket.
class JsonSecrets : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonSecrets>
{
public:
    JsonSecrets(const JsonByteStream &stream, QByteArrayView text, QStringList *taken)
        : m_stream(stream), m_text(text), m_taken(taken)
    {
    }

    // Ranges of secret values in text order. Each is replaced by a quoted mark, so the result
    // stays JSON.
    std::vector<Cut> cuts;

    bool Default() { return scalar(); }
    bool RawNumber(const char *, rapidjson::SizeType, bool) { return scalar(); }
    bool String(const char *, rapidjson::SizeType, bool) { return scalar(); }
    bool StartObject() { return open(); }
    bool StartArray() { return open(); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }

    bool Key(const char *name, rapidjson::SizeType length, bool)
    {
        // Inside a secret object or array, names are ignored, because the whole container is
        // already being cut.
        if (m_secretDepth == 0) {
            const QString key = QString::fromUtf8(name, qsizetype(length));
            if (isSecretName(key)) {
                m_pendingName = key;
                // Tell() is the reader's place right after the member name. valueStart() moves it
                // past the ':' and white space.
                m_pendingFrom = qsizetype(m_stream.Tell());
            }
        }
        return true;
    }

private:
    // Where the value of the member whose name ended at from begins.
    qsizetype valueStart(qsizetype from) const
    {
        while (from < m_text.size() && (m_text[from] == ' ' || m_text[from] == '\t' || m_text[from] == '\n'
                                        || m_text[from] == '\r' || m_text[from] == ':'))
            ++from;
        return from;
    }

    bool scalar()
    {
        if (m_pendingFrom >= 0) {
            // The cut runs from the first byte of the value to the reader's place after it.
            // Numbers arrive as raw strings, so they are cut like strings.
            cuts.push_back({valueStart(m_pendingFrom), qsizetype(m_stream.Tell())});
            m_taken->append(QStringLiteral("body: ") + m_pendingName);
            m_pendingFrom = -1;
        }
        return true;
    }

    bool open()
    {
        // Deeper than any body needs; it keeps a hostile one from exhausting the stack.
        constexpr int kMaxDepth = 512;
        // Returning false makes the parse fail, so redactJson() replaces the whole body.
        if (++m_depth > kMaxDepth)
            return false;
        if (m_pendingFrom >= 0) {
            m_secretFrom = valueStart(m_pendingFrom);
            m_secretDepth = m_depth;
            m_secretName = m_pendingName;
            m_pendingFrom = -1;
        }
        return true;
    }

    bool close()
    {
        // Only the close that matches the depth where the secret container opened ends its cut.
        // Inner closes only lower the depth.
        if (m_secretDepth == m_depth) {
            cuts.push_back({m_secretFrom, qsizetype(m_stream.Tell())});
            m_taken->append(QStringLiteral("body: ") + m_secretName);
            m_secretDepth = 0;
        }
        --m_depth;
        return true;
    }

    const JsonByteStream &m_stream;
    QByteArrayView m_text;
    QStringList *m_taken;
    QString m_pendingName;
    qsizetype m_pendingFrom = -1; // the end of a secret member's name, until its value comes
    int m_depth = 0;
    int m_secretDepth = 0; // the depth of the secret object or array being passed over; 0: none
    qsizetype m_secretFrom = 0;
    QString m_secretName;
};

QByteArray redactJson(const QByteArray &body, QStringList *taken)
{
    // Names are gathered apart from taken so that a failed parse lists only "body", not the
    // members found before the failure.
    QStringList found;
    // A UTF-8 byte order mark is skipped, so parsing starts at the JSON text.
    JsonByteStream stream(body, body.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    JsonSecrets secrets(stream, body, &found);
    rapidjson::Reader reader;
    const rapidjson::ParseResult parsed = reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(stream, secrets);
    // When the body does not parse, or the reader stops before its end, the whole body becomes one
    // JSON string holding the mark. No secret can then pass through unparsed.
    if (parsed.IsError() || qsizetype(stream.Tell()) < body.size()) {
        taken->append(QStringLiteral("body"));
        return QByteArray("\"") + kRedactedMark + '"';
    }
    taken->append(found);
    return spliced(body, secrets.cuts, '"' + QByteArray(kRedactedMark) + '"');
}

bool isJson(const QByteArray &media)
{
    // Media types are compared exactly as given, and any "+json" suffix type counts as JSON.
    return media == "application/json" || media == "text/json" || media.endsWith("+json");
}

} // namespace

bool isSecretName(QStringView name)
{
    // Only whole names match, ignoring case. "Token" is secret, but "tokens" and "user_password"
    // are not.
    static constexpr std::array<QLatin1String, 11> kSecretNames = {
        QLatin1String("password"),      QLatin1String("passwd"),        QLatin1String("pwd"),
        QLatin1String("secret"),        QLatin1String("token"),         QLatin1String("access_token"),
        QLatin1String("refresh_token"), QLatin1String("api_key"),       QLatin1String("apikey"),
        QLatin1String("client_secret"), QLatin1String("session"),
    };
    return std::any_of(kSecretNames.begin(), kSecretNames.end(),
                       [name](QLatin1String secret) { return name.compare(secret, Qt::CaseInsensitive) == 0; });
}

bool isSecretHeader(QByteArrayView name)
{
    static constexpr std::array<QLatin1String, 10> kSecretHeaders = {
        QLatin1String("cookie"),        QLatin1String("set-cookie"),          QLatin1String("cookie2"),
        QLatin1String("set-cookie2"),   QLatin1String("authorization"),       QLatin1String("proxy-authorization"),
        QLatin1String("x-api-key"),     QLatin1String("x-auth-token"),        QLatin1String("x-csrf-token"),
        QLatin1String("x-xsrf-token"),
    };
    // The name is trimmed so that padding around a header name does not hide it. Any secret field
    // name such as "token" also counts as a secret header.
    const QString text = QString::fromLatin1(name).trimmed();
    return isSecretName(text)
        || std::any_of(kSecretHeaders.begin(), kSecretHeaders.end(),
                       [&text](QLatin1String secret) { return text.compare(secret, Qt::CaseInsensitive) == 0; });
}

QByteArray sharedHeaderValue(QByteArrayView name, const QByteArray &value)
{
    // An empty value stays empty, so no mark appears where nothing was sent.
    return isSecretHeader(name) && !value.isEmpty() ? QByteArray(kRedactedMark) : value;
}

QByteArray redactUrl(const QByteArray &url, QStringList *taken)
{
    // Only the query between '?' and '#' is scanned. The path and fragment are kept, so
    // "/a?x=1&pwd=2#f" becomes "/a?x=1&pwd=%5BREDACTED%5D#f".
    const qsizetype question = url.indexOf('?');
    if (question < 0)
        return url;
    qsizetype end = url.indexOf('#', question);
    if (end < 0)
        end = url.size();
    const QByteArray query = url.mid(question + 1, end - question - 1);
    return url.left(question + 1) + redactPairs(query, QStringLiteral("query: "), taken) + url.mid(end);
}

QByteArray redactBody(const QByteArray &body, const QByteArray &contentType, QStringList *taken, const FormFacts &form)
{
    if (body.isEmpty())
        return body;
    const QByteArray media = contentMediaType(contentType);
    const bool multipart = media == "multipart/form-data";
    // Password names are used only for urlencoded, multipart and text/plain bodies. JSON is judged
    // by member names alone.
    const PasswordFields passwords(form, multipart);
    if (media == "application/x-www-form-urlencoded")
        return redactPairs(body, QStringLiteral("body: "), taken, passwords);
    if (multipart)
        return redactMultipart(body, contentType, taken, passwords);
    if (media == "text/plain")
        return redactLines(body, taken, passwords);
    if (isJson(media))
        return redactJson(body, taken);
    // Any other media type is returned unchanged.
    return body;
}

RedactedRequest redactRequest(const QByteArray &url, const RequestRecord &request)
{
    RedactedRequest out;
    // taken collects the query and body entries in that order. The rest of the request is copied
    // as it was.
    out.url = redactUrl(url, &out.taken);
    out.request = request;
    out.request.body = redactBody(request.body, request.contentType, &out.taken, request.form);
    return out;
}

namespace {

// "name=value; name2=value2" with each value taken out.
QByteArray redactCookieHeader(const QByteArray &value, QStringList *taken)
{
    QByteArray out;
    // Every cookie pair with a value is cut, whatever its name. Each pair keeps its leading space,
    // so "a=1; b=" becomes "a=mark; b=" and lists "cookie: a".
    for (const QByteArray &pair : value.split(';')) {
        if (!out.isEmpty())
            out += ';';
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0 || eq + 1 == pair.size()) {
            out += pair;
            continue;
        }
        out += pair.left(eq + 1) + kRedactedMark;
        taken->append(QStringLiteral("cookie: ") + QString::fromLatin1(pair.left(eq).trimmed()));
    }
    return out;
}

// "name=value; Path=/; HttpOnly": the value taken out, the attributes kept.
QByteArray redactSetCookie(const QByteArray &value, QStringList *taken)
{
    // Only the first pair holds the cookie's value. The attributes after the first ';' are kept.
    qsizetype end = value.indexOf(';');
    if (end < 0)
        end = value.size();
    const qsizetype eq = value.indexOf('=');
    // Without an '=' before the first ';', as in "abc; Path=/", the text up to that ';' is cut and
    // listed as "set-cookie". When the value starts with ';', nothing is cut.
    if (eq < 0 || eq >= end) {
        // No name: the whole pair is the value.
        if (end == 0)
            return value;
        taken->append(QStringLiteral("set-cookie"));
        return kRedactedMark + value.mid(end);
    }
    if (eq + 1 == end)
        return value;
    taken->append(QStringLiteral("set-cookie: ") + QString::fromLatin1(value.left(eq).trimmed()));
    return value.left(eq + 1) + kRedactedMark + value.mid(end);
}

// The headers' secret values taken out; where says which side they are of ("header: ",
// "response header: ").
QList<HttpHeader> redactHeaders(const QList<HttpHeader> &headers, const QString &where, QStringList *taken)
{
    QList<HttpHeader> out = headers;
    for (HttpHeader &h : out) {
        if (h.value.isEmpty())
            continue;
        // Cookie headers are checked before isSecretHeader(), which also matches them, so they
        // keep their names and attributes instead of losing the whole value.
        if (headerIs(h.name, QLatin1String("cookie"))) {
            h.value = redactCookieHeader(h.value, taken);
        } else if (headerIs(h.name, QLatin1String("set-cookie"))) {
            h.value = redactSetCookie(h.value, taken);
        } else if (headerIs(h.name, QLatin1String("authorization")) || headerIs(h.name, QLatin1String("proxy-authorization"))) {
            const QByteArray trimmed = h.value.trimmed();
            const qsizetype space = trimmed.indexOf(' ');
            // The scheme is kept: "Bearer xyz" becomes "Bearer mark". A value with no space is
            // replaced whole.
            h.value = space > 0 ? trimmed.left(space + 1) + kRedactedMark : QByteArray(kRedactedMark);
            taken->append(where + QString::fromLatin1(h.name));
        } else if (isSecretHeader(h.name)) {
            h.value = kRedactedMark;
            taken->append(where + QString::fromLatin1(h.name));
        } else if (headerIs(h.name, QLatin1String("referer")) || headerIs(h.name, QLatin1String("location"))) {
            // Referer and Location can carry a secret in their query, so they are scanned like
            // URLs. Their entries are listed without a header prefix.
            h.value = redactUrl(h.value, taken);
        }
    }
    return out;
}

} // namespace

Exchange redactExchange(const Exchange &exchange, QStringList *taken, const QByteArray &contentType,
                        const FormFacts &form)
{
    Exchange out = exchange;
    out.url = redactUrl(exchange.url, taken);
    out.requestHeaders = redactHeaders(exchange.requestHeaders, QStringLiteral("header: "), taken);
    // The Content-Type header that was sent takes precedence. The contentType argument is used
    // only when that header is absent or empty.
    const QByteArray sentType = headerValue(exchange.requestHeaders, QLatin1String("content-type"));
    out.requestBody = redactBody(exchange.requestBody, sentType.isEmpty() ? contentType : sentType, taken, form);
    ExchangeResponse &response = out.response;
    response.headers = redactHeaders(exchange.response.headers, QStringLiteral("response header: "), taken);
    response.redirectUrl = redactUrl(exchange.response.redirectUrl, taken);
    if (response.bodyKnown) {
        QStringList fromBody;
        // The response body is scanned with the response's own MIME type and no password fields.
        // Its entries are prefixed "response ".
        response.body = redactBody(exchange.response.body, exchange.response.mimeType, &fromBody);
        for (const QString &what : std::as_const(fromBody))
            taken->append(QStringLiteral("response ") + what);
        // A known body size follows the change in length. A 100-byte body that becomes 90 bytes
        // lowers bodySize by 10. A negative size is left as it is.
        if (response.body.size() != exchange.response.body.size() && response.bodySize >= 0)
            response.bodySize += response.body.size() - exchange.response.body.size();
    }
    // Duplicates across the whole list are dropped, including entries the caller had already
    // added.
    taken->removeDuplicates();
    return out;
}
