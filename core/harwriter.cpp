#include "core/harwriter.h"

#include "core/ansitext.h"
#include "core/harredaction.h"
#include "core/hexdigit.h"
#include "core/requestbody.h"
#include "core/utctime.h"
#include "core/recordingsession.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The depth of an entry in the document: the root object, the log, the entries.
constexpr int kEntryLevel = 3;

// The document's outer levels (the log, its creator, the list of entries) are laid out as
// QJsonDocument::toJson(QJsonDocument::Indented) lays them out, but with two spaces a level; each
// entry is one line, laid out as QJsonDocument::Compact does. A line is an entry, for a reader's
// eye, grep and a line-based diff, and a list of 10,000 rows stays within a few per cent of the
// compact size; four spaces a level and a line per member made it 2.5 to 2.9 times that.
constexpr int kIndent = 2;

// Writes JSON in that layout: "name": value, an empty object or array as "{", a line break and
// "}" at its own level; within an entry "name":value and nothing between. Members are given in
// the order Qt keeps them: names sorted. Writing as it goes, it holds one value at a time,
// however long the list.
class JsonWriter
{
public:
    JsonWriter(BlockWriter &out, int level) : m_out(out), m_level(level) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // Starts a member of the object being written; its value follows.
    void name(QByteArrayView name)
    {
        element();
        m_out.append('"');
        m_out.append(name);
        m_out.append(inEntry(m_level) ? QByteArrayView("\":") : QByteArrayView("\": "));
    }
    // Starts an element of the array being written.
    void element()
    {
        if (inEntry(m_level)) {
            if (!m_empty.back())
                m_out.append(',');
        } else {
            m_out.append(m_empty.back() ? "\n" : ",\n");
            indent(m_level);
        }
        m_empty.back() = false;
    }

    void value(const QString &text)
    {
        // Printable ASCII without a quote or a backslash stands as it is; Qt's own writer escapes
        // everything else, so that every byte is the one it would write.
        if (isPlain(text)) {
            m_out.append('"');
            for (const QChar c : text)
                m_out.append(char(c.unicode()));
            m_out.append('"');
            return;
        }
        const QByteArray json = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        m_out.append(json.constData() + 1, json.size() - 2); // without the brackets
    }
    // Text whose bytes are in the local 8-bit code page.
    void ansiValue(const QByteArray &text)
    {
        if (isPlain(text)) {
            m_out.append('"');
            m_out.append(text);
            m_out.append('"');
        } else {
            value(fromAnsi(text));
        }
    }
    // Bytes that are a finished value, or a string of plain bytes (isPlain) to be quoted.
    void raw(QByteArrayView json) { m_out.append(json); }
    void plainValue(QByteArrayView text)
    {
        m_out.append('"');
        m_out.append(text);
        m_out.append('"');
    }
    void value(qint64 number)
    {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        m_out.append(digits, end - digits);
    }
    void value(bool flag) { m_out.append(flag ? QByteArrayView("true") : QByteArrayView("false")); }
    // A number with a fraction, in the fewest digits that read back as the same double.
    void number(double x)
    {
        if (!std::isfinite(x))
            x = 0;
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, x).ptr;
        m_out.append(digits, end - digits);
    }

    static bool isPlain(const QByteArray &bytes)
    {
        for (const char c : bytes)
            if (!isPlainChar(uchar(c)))
                return false;
        return true;
    }
    static bool isPlain(const QString &text)
    {
        for (const QChar c : text)
            if (!isPlainChar(c.unicode()))
                return false;
        return true;
    }

    static bool isPlain(char c) { return isPlainChar(uchar(c)); }

private:
    static bool isPlainChar(char16_t c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

    void open(char bracket)
    {
        m_out.append(bracket);
        m_empty.push_back(true);
        ++m_level;
    }
    void close(char bracket)
    {
        const bool inside = inEntry(m_level);
        m_empty.pop_back();
        --m_level;
        if (!inside) {
            m_out.append('\n');
            indent(m_level);
        }
        m_out.append(bracket);
    }
    // Whether what stands at this level is part of an entry, written on the entry's line.
    static bool inEntry(int level) { return level > kEntryLevel; }
    void indent(int level)
    {
        static constexpr char kSpaces[] = "                                                                ";
        for (int n = kIndent * level; n > 0; n -= int(sizeof kSpaces - 1))
            m_out.append(kSpaces, std::min<qsizetype>(n, sizeof kSpaces - 1));
    }

    BlockWriter &m_out;
    int m_level;
    std::vector<bool> m_empty; // per open object or array: nothing in it yet
};

void nameValueArray(JsonWriter &json, const QList<FormField> &fields)
{
    json.beginArray();
    for (const FormField &f : fields) {
        json.element();
        json.beginObject();
        json.name("name");
        json.value(f.name);
        json.name("value");
        json.value(f.value);
        json.endObject();
    }
    json.endArray();
}

// A name or value of an urlencoded text decoded as parseUrlEncoded decodes it ("+" a space, "%"
// and two hex digits a byte), appended to out; false when a byte comes out that is not plain.
bool unescapePlain(QByteArrayView v, QByteArray &out)
{
    qsizetype i = 0;
    while (i < v.size()) {
        // The bytes up to the next "+" or "%" go as they are.
        qsizetype run = i;
        while (run < v.size() && v[run] != '+' && v[run] != '%') {
            if (!JsonWriter::isPlain(v[run]))
                return false;
            ++run;
        }
        out.append(v.data() + i, run - i);
        if (run == v.size())
            break;
        i = run;
        char c = v[i];
        if (c == '+') {
            c = ' ';
        } else if (i + 2 < v.size() && hexDigitValue(v[i + 1]) >= 0 && hexDigitValue(v[i + 2]) >= 0) {
            c = char(hexDigitValue(v[i + 1]) * 16 + hexDigitValue(v[i + 2]));
            i += 2;
        }
        if (!JsonWriter::isPlain(c))
            return false;
        out += c;
        ++i;
    }
    return true;
}

// The params of an urlencoded text without a charset, when every name and value comes out as
// plain bytes, which are then their own UTF-8 text: the fields end to end in bytes, where each
// one ends in ends. False when any field is not plain.
bool decodePlainUrlEncoded(QByteArrayView text, QByteArray &bytes, std::vector<qsizetype> &ends)
{
    bytes.clear();
    ends.clear();
    qsizetype at = 0;
    while (at <= text.size()) {
        qsizetype end = text.indexOf('&', at);
        if (end < 0)
            end = text.size();
        if (end > at) {
            const QByteArrayView pair = text.sliced(at, end - at);
            const qsizetype eq = pair.indexOf('=');
            if (!unescapePlain(eq < 0 ? pair : pair.first(eq), bytes))
                return false;
            ends.push_back(bytes.size());
            if (!unescapePlain(eq < 0 ? QByteArrayView() : pair.sliced(eq + 1), bytes))
                return false;
            ends.push_back(bytes.size());
        }
        at = end + 1;
    }
    return true;
}

// The params of an urlencoded text: decoded here when they come out plain, else by
// parseUrlEncoded.
void urlEncodedParams(JsonWriter &json, const QByteArray &text, const QString &charset)
{
    static thread_local QByteArray bytes;
    static thread_local std::vector<qsizetype> ends;
    if (!charset.isEmpty() || !decodePlainUrlEncoded(text, bytes, ends)) {
        nameValueArray(json, parseUrlEncoded(text, charset));
        return;
    }
    json.beginArray();
    qsizetype from = 0;
    for (size_t i = 0; i + 1 < ends.size(); i += 2) {
        json.element();
        json.beginObject();
        json.name("name");
        json.plainValue(QByteArrayView(bytes).sliced(from, ends[i] - from));
        json.name("value");
        json.plainValue(QByteArrayView(bytes).sliced(ends[i], ends[i + 1] - ends[i]));
        json.endObject();
        from = ends[i + 1];
    }
    json.endArray();
}

void emptyObject(JsonWriter &json)
{
    json.beginObject();
    json.endObject();
}

void emptyArray(JsonWriter &json)
{
    json.beginArray();
    json.endArray();
}

QByteArray queryOf(const QByteArray &url)
{
    const qsizetype question = url.indexOf('?');
    if (question < 0)
        return {};
    QByteArray query = url.mid(question + 1);
    const qsizetype hash = query.indexOf('#');
    if (hash >= 0)
        query.truncate(hash);
    return query;
}

void postData(JsonWriter &json, const RequestRecord &request)
{
    // A body of printable ASCII is its own UTF-8 text; any other is looked at whole.
    std::optional<QString> text;
    const bool plain = JsonWriter::isPlain(request.body);
    if (!plain)
        text = exactUtf8Text(request.body);
    json.beginObject();
    if (!request.form.passwordFields.isEmpty()) {
        json.name("_passwordFields");
        json.beginArray();
        for (const QString &name : request.form.passwordFields) {
            json.element();
            json.value(name);
        }
        json.endArray();
    }
    if (!plain && !text) {
        json.name("encoding");
        json.value(QStringLiteral("base64"));
    }
    // The charset a form was sent in goes with its media type, where any reader looks for it; the
    // request's Content-Type header stays as sent.
    json.name("mimeType");
    json.value(QString::fromLatin1(withCharsetParameter(request.contentType, request.form.charset)));
    if (contentMediaType(request.contentType) == "application/x-www-form-urlencoded") {
        json.name("params");
        urlEncodedParams(json, request.body,
                         request.form.charset.isEmpty() ? bodyCharset(request.contentType) : request.form.charset);
    }
    json.name("text");
    if (plain)
        json.ansiValue(request.body); // printable ASCII: the same in every code page
    else if (text)
        json.value(*text);
    else
        json.ansiValue(request.body.toBase64());
    json.endObject();
}

// ---- what an exchange adds to an entry ------------------------------------------------------

QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

void headerArray(JsonWriter &json, const QList<HttpHeader> &headers)
{
    json.beginArray();
    for (const HttpHeader &h : headers) {
        json.element();
        json.beginObject();
        json.name("name");
        json.value(latin1(h.name));
        json.name("value");
        json.value(latin1(h.value));
        json.endObject();
    }
    json.endArray();
}

// A cookie as HAR writes it, read from a Cookie or Set-Cookie header.
struct HarCookie
{
    QByteArray name, value, path, domain, sameSite;
    QDateTime expires;
    bool httpOnly = false, secure = false;
};

// A cookie's Expires as browsers read it: a day, a month's name, a year and hh:mm:ss in any
// order, in UTC ("Wed, 21 Oct 2015 07:28:00 GMT", "21-Oct-15 07:28:00 GMT"); invalid when not.
QDateTime cookieDate(const QByteArray &text)
{
    static const QByteArrayList kMonths{"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    int day = -1, month = -1, year = -1;
    QTime time;
    QByteArray token;
    const QByteArray padded = text + ' ';
    for (const char c : padded) {
        const bool part = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == ':';
        if (part) {
            token += c;
            continue;
        }
        if (token.isEmpty())
            continue;
        bool number = false;
        const int n = token.toInt(&number);
        if (!time.isValid() && token.count(':') == 2)
            time = QTime::fromString(QString::fromLatin1(token), QStringLiteral("H:m:s"));
        else if (number && day < 0 && token.size() <= 2)
            day = n;
        else if (month < 0 && token.size() >= 3 && kMonths.contains(token.left(3).toLower()))
            month = int(kMonths.indexOf(token.left(3).toLower())) + 1;
        else if (number && year < 0 && (token.size() == 2 || token.size() == 4))
            year = token.size() == 2 ? (n < 70 ? 2000 + n : 1900 + n) : n;
        token.clear();
    }
    const QDate date(year, month, day);
    if (!date.isValid() || !time.isValid())
        return {};
    return utcDateTime(date, time);
}

QList<HarCookie> requestCookies(const QList<HttpHeader> &headers)
{
    QList<HarCookie> cookies;
    for (const HttpHeader &h : headers) {
        if (!headerIs(h.name, QLatin1String("cookie")))
            continue;
        for (const QByteArray &pair : h.value.split(';')) {
            const QByteArray trimmed = pair.trimmed();
            if (trimmed.isEmpty())
                continue;
            const qsizetype eq = trimmed.indexOf('=');
            HarCookie c;
            c.name = eq < 0 ? QByteArray() : trimmed.left(eq).trimmed();
            c.value = eq < 0 ? trimmed : trimmed.mid(eq + 1).trimmed();
            cookies.append(c);
        }
    }
    return cookies;
}

QList<HarCookie> responseCookies(const QList<HttpHeader> &headers)
{
    QList<HarCookie> cookies;
    for (const HttpHeader &h : headers) {
        if (!headerIs(h.name, QLatin1String("set-cookie")))
            continue;
        const QByteArrayList parts = h.value.split(';');
        const QByteArray first = parts.first().trimmed();
        const qsizetype eq = first.indexOf('=');
        HarCookie c;
        c.name = eq < 0 ? QByteArray() : first.left(eq).trimmed();
        c.value = eq < 0 ? first : first.mid(eq + 1).trimmed();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray attribute = parts[i].trimmed();
            const qsizetype at = attribute.indexOf('=');
            const QByteArray key = (at < 0 ? attribute : attribute.left(at)).trimmed().toLower();
            const QByteArray value = at < 0 ? QByteArray() : attribute.mid(at + 1).trimmed();
            if (key == "path")
                c.path = value;
            else if (key == "domain")
                c.domain = value;
            else if (key == "expires")
                c.expires = cookieDate(value);
            else if (key == "samesite")
                c.sameSite = value;
            else if (key == "httponly")
                c.httpOnly = true;
            else if (key == "secure")
                c.secure = true;
        }
        cookies.append(c);
    }
    return cookies;
}

void cookieArray(JsonWriter &json, const QList<HarCookie> &cookies, bool response)
{
    json.beginArray();
    for (const HarCookie &c : cookies) {
        json.element();
        json.beginObject();
        if (!c.domain.isEmpty()) {
            json.name("domain");
            json.value(latin1(c.domain));
        }
        if (c.expires.isValid()) {
            json.name("expires");
            json.value(c.expires.toString(Qt::ISODateWithMs));
        }
        if (response) {
            json.name("httpOnly");
            json.value(c.httpOnly);
        }
        json.name("name");
        json.value(latin1(c.name));
        if (!c.path.isEmpty()) {
            json.name("path");
            json.value(latin1(c.path));
        }
        if (!c.sameSite.isEmpty()) {
            json.name("sameSite");
            json.value(latin1(c.sameSite));
        }
        if (response) {
            json.name("secure");
            json.value(c.secure);
        }
        json.name("value");
        json.value(latin1(c.value));
        json.endObject();
    }
    json.endArray();
}

// Bytes as a HAR text: as they are when they are UTF-8, else base64 (and *base64 says so).
void bytesText(JsonWriter &json, const QByteArray &bytes, bool base64)
{
    if (base64)
        json.plainValue(bytes.toBase64());
    else if (JsonWriter::isPlain(bytes))
        json.plainValue(bytes);
    else
        json.value(QString::fromUtf8(bytes));
}

bool needsBase64(const QByteArray &bytes)
{
    return !JsonWriter::isPlain(bytes) && !exactUtf8Text(bytes);
}

// {"encoding": "base64", "text": ...} or {"text": ...}: bytes that read back the same.
void exactText(JsonWriter &json, const QByteArray &bytes)
{
    const bool base64 = needsBase64(bytes);
    json.beginObject();
    if (base64) {
        json.name("encoding");
        json.value(QStringLiteral("base64"));
    }
    json.name("text");
    bytesText(json, bytes, base64);
    json.endObject();
}

// ---- the request --------------------------------------------------------------------------

// x: the exchange the row's request went out as, or null.
void harRequest(JsonWriter &json, const QByteArray &url, const RequestRecord &r, const Exchange *x, HarSecrets secrets)
{
    json.beginObject();
    if (x) {
        // What the exchange's request holds that the row's does not say.
        if (!x->requestBodyDoubt.isEmpty()) {
            json.name("_bodyDoubt");
            json.value(x->requestBodyDoubt);
        }
        if (x->method != r.method) {
            json.name("_method");
            json.value(latin1(x->method));
        }
        if (x->requestBody != r.body) {
            json.name("_postData");
            exactText(json, x->requestBody);
        }
        if (x->url != fromAnsi(url).toUtf8()) {
            json.name("_url");
            json.value(QString::fromUtf8(x->url));
        }
    }
    json.name("bodySize");
    json.value(qint64(r.body.size()));
    json.name("cookies");
    if (x)
        cookieArray(json, requestCookies(x->requestHeaders), false);
    else
        emptyArray(json);
    json.name("headers");
    if (x) {
        headerArray(json, x->requestHeaders);
    } else {
        json.beginArray();
        if (!r.contentType.isEmpty()) {
            json.element();
            json.beginObject();
            json.name("name");
            json.value(QStringLiteral("Content-Type"));
            json.name("value");
            json.value(QString::fromLatin1(secrets == HarSecrets::LeftOut ? sharedHeaderValue("Content-Type", r.contentType)
                                                                           : r.contentType));
            json.endObject();
        }
        json.endArray();
    }
    json.name("headersSize");
    json.value(qint64(-1));
    json.name("httpVersion");
    json.value(x ? latin1(x->httpVersion) : QStringLiteral("HTTP/1.1"));
    json.name("method");
    json.value(QString::fromLatin1(r.method));
    if (r.method != "GET" || !r.body.isEmpty()) {
        json.name("postData");
        postData(json, r);
    }
    json.name("queryString");
    urlEncodedParams(json, queryOf(url), QString());
    json.name("url");
    json.ansiValue(url);
    json.endObject();
}

// ---- the response -------------------------------------------------------------------------

// The size of an HTTP/1.x response's head rebuilt from its status and headers ("HTTP/1.1 200 OK",
// a "Name: value" line each, a blank line), which is the wire's where the engine gives them as
// received; -1 for other versions (HTTP/2 and 3 compress their heads) or without headers.
qint64 http1HeadSize(const ExchangeResponse &r)
{
    if (!r.httpVersion.toUpper().startsWith("HTTP/1") || r.headers.isEmpty())
        return -1;
    qint64 size = r.httpVersion.size() + 1 + QByteArray::number(r.status).size() + 1 + r.statusText.size() + 2;
    for (const HttpHeader &h : r.headers)
        size += h.name.size() + 2 + h.value.size() + 2;
    return size + 2;
}

void harResponse(JsonWriter &json, const Exchange &x)
{
    const ExchangeResponse &r = x.response;
    const qint64 headSize = r.encodedSize >= 0 ? http1HeadSize(r) : -1;
    const qint64 wireBody = headSize >= 0 && r.encodedSize >= headSize ? r.encodedSize - headSize : -1;
    json.beginObject();
    if (!x.error.isEmpty()) {
        json.name("_error");
        json.value(x.error);
    }
    if (!r.received) {
        json.name("_received");
        json.value(false);
    }
    if (r.encodedSize >= 0) {
        json.name("_transferSize");
        json.value(r.encodedSize);
    }
    json.name("bodySize");
    json.value(wireBody);
    json.name("content");
    json.beginObject();
    if (r.bodySize < 0) {
        json.name("_sizeUnknown");
        json.value(true);
    }
    if (!r.bodyNote.isEmpty()) {
        json.name("comment");
        json.value(r.bodyNote);
    }
    if (wireBody >= 0 && r.bodySize >= wireBody) {
        json.name("compression");
        json.value(r.bodySize - wireBody);
    }
    const bool base64 = r.bodyKnown && needsBase64(r.body);
    if (base64) {
        json.name("encoding");
        json.value(QStringLiteral("base64"));
    }
    json.name("mimeType");
    json.value(latin1(r.mimeType));
    json.name("size");
    json.value(r.bodySize >= 0 ? r.bodySize : qint64(r.body.size()));
    if (r.bodyKnown) {
        json.name("text");
        bytesText(json, r.body, base64);
    }
    json.endObject();
    json.name("cookies");
    cookieArray(json, responseCookies(r.headers), true);
    json.name("headers");
    headerArray(json, r.headers);
    json.name("headersSize");
    json.value(headSize);
    json.name("httpVersion");
    json.value(latin1(r.httpVersion));
    json.name("redirectURL");
    json.value(QString::fromUtf8(r.redirectUrl));
    json.name("status");
    json.value(qint64(r.status));
    json.name("statusText");
    json.value(latin1(r.statusText));
    json.endObject();
}

// The server's address without its port ("127.0.0.1:8080" -> "127.0.0.1", "[::1]:443" -> "::1").
QByteArray serverIp(const QByteArray &address)
{
    if (address.startsWith('[')) {
        const qsizetype close = address.indexOf(']');
        return close > 0 ? address.mid(1, close - 1) : address;
    }
    const qsizetype colon = address.indexOf(':');
    return colon >= 0 && address.indexOf(':', colon + 1) < 0 ? address.left(colon) : address;
}

void webSocketMessages(JsonWriter &json, const QList<WebSocketMessage> &messages)
{
    json.beginArray();
    for (const WebSocketMessage &m : messages) {
        json.element();
        json.beginObject();
        // A text message is text, unless it was cut inside a character; any other is base64.
        const bool base64 = m.opcode != 1 || needsBase64(m.data);
        if (m.opcode == 1 && base64) {
            json.name("_encoding");
            json.value(QStringLiteral("base64"));
        }
        if (m.size != m.data.size()) {
            json.name("_size");
            json.value(m.size);
        }
        json.name("data");
        bytesText(json, m.data, base64);
        json.name("opcode");
        json.value(qint64(m.opcode));
        json.name("time");
        json.number(m.time);
        json.name("type");
        json.plainValue(m.sent ? QByteArrayView("send") : QByteArrayView("receive"));
        json.endObject();
    }
    json.endArray();
}

void harTimings(JsonWriter &json, const ExchangeTimings &t)
{
    json.beginObject();
    // HAR wants send, wait and receive, never -1: one not measured is written as 0 and named.
    if (t.send < 0 || t.wait < 0 || t.receive < 0) {
        json.name("_notMeasured");
        json.beginArray();
        for (const auto &[name, ms] : {std::pair{"receive", t.receive}, {"send", t.send}, {"wait", t.wait}}) {
            if (ms < 0) {
                json.element();
                json.plainValue(name);
            }
        }
        json.endArray();
    }
    const auto optional = [&json](const char *name, double ms) {
        json.name(name);
        json.number(ms < 0 ? -1 : ms);
    };
    const auto required = [&json](const char *name, double ms) {
        json.name(name);
        json.number(std::max(ms, 0.0));
    };
    optional("blocked", t.blocked);
    optional("connect", t.connect);
    optional("dns", t.dns);
    required("receive", t.receive);
    required("send", t.send);
    optional("ssl", t.ssl);
    required("wait", t.wait);
    json.endObject();
}

// The entry's "time": its timings that are known added up, ssl aside (connect holds it).
double totalTime(const ExchangeTimings &t)
{
    double sum = 0;
    for (const double ms : {t.blocked, t.dns, t.connect, t.send, t.wait, t.receive})
        sum += std::max(ms, 0.0);
    return sum;
}

// A response of which nothing was seen but, for a load that failed, what the engine told: the
// HTTP status (with its standard reason, which may not be the words the server sent), or the
// network error by the name browsers give it in their HAR files.
void writeNotObservedResponse(JsonWriter &json, const LoadFailure &failure = {})
{
    json.beginObject();
    if (failure.kind == LoadFailure::Kind::Network || failure.kind == LoadFailure::Kind::Other) {
        const QString name = failure.kind == LoadFailure::Kind::Network ? networkErrorName(failure.code) : QString();
        json.name("_error");
        json.value(name.isEmpty() ? failure.text : name);
    }
    json.name("_notObserved");
    json.value(true);
    json.name("bodySize");
    json.value(qint64(-1));
    json.name("content");
    json.beginObject();
    json.name("mimeType");
    json.value(QString());
    json.name("size");
    json.value(qint64(0));
    json.endObject();
    json.name("cookies");
    emptyArray(json);
    json.name("headers");
    emptyArray(json);
    json.name("headersSize");
    json.value(qint64(-1));
    json.name("httpVersion");
    json.value(QString());
    json.name("redirectURL");
    json.value(QString());
    const bool http = failure.kind == LoadFailure::Kind::HttpStatus;
    json.name("status");
    json.value(qint64(http ? failure.code : 0));
    json.name("statusText");
    json.value(http ? httpReasonPhrase(failure.code) : QString());
    json.endObject();
}

QString failureKindName(LoadFailure::Kind kind)
{
    switch (kind) {
    case LoadFailure::Kind::HttpStatus: return QStringLiteral("http");
    case LoadFailure::Kind::Network: return QStringLiteral("network");
    case LoadFailure::Kind::Other: return QStringLiteral("other");
    case LoadFailure::Kind::None: break;
    }
    return {};
}

// The response is the same in every entry, where it stands at the same depth: written once.
void notObservedResponse(JsonWriter &json)
{
    static const QByteArray written = [] {
        QByteArray bytes;
        const ByteSink sink = [&bytes](const QByteArray &block) { bytes.append(block.constData(), block.size()); };
        BlockWriter out(sink);
        JsonWriter response(out, kEntryLevel + 1);
        writeNotObservedResponse(response);
        out.flush();
        return bytes;
    }();
    json.raw(written);
}

QString startedDateTime(const QDateTime &recorded)
{
    // A record always has its time; one that lacks it still needs a valid date in the file.
    const QDateTime when = recorded.isValid() ? recorded.toUTC() : utcFromMSecsSinceEpoch(0);
    return when.toString(Qt::ISODateWithMs);
}

// The entry of a row, or of an exchange that is not a row (listRow false: then r is made from
// the exchange). x: the row's exchange, or null. taken: what was left out of the entry; null when
// the file keeps its secrets.
void harEntry(JsonWriter &json, const QByteArray &url, const RequestRecord &r, const Exchange *x, bool listRow,
              const QStringList *taken)
{
    const QDateTime started = x && x->started.isValid() ? x->started : r.recorded;
    json.beginObject();
    if (listRow && r.boundaryRemade) {
        json.name("_boundaryRemade");
        json.value(true);
    }
    if (x && x->canceled) {
        json.name("_canceled");
        json.value(true);
    }
    if (listRow) {
        json.name("_certain");
        json.value(r.doubt.isEmpty());
        if (!r.doubt.isEmpty()) {
            json.name("_doubt");
            json.value(r.doubt);
        }
        if (!r.failure.isEmpty()) {
            json.name("_failure");
            json.beginObject();
            json.name("code");
            json.value(qint64(r.failure.code));
            json.name("kind");
            json.value(failureKindName(r.failure.kind));
            json.name("text");
            json.value(r.failure.text);
            json.endObject();
        }
        json.name("_frame");
        json.value(frameName(r.frame));
    }
    if (x && x->kind == ExchangeKind::Frame) {
        json.name("_inFrame");
        json.value(true);
    }
    if (!listRow) {
        json.name("_listRow");
        json.value(false);
    }
    if (listRow && x && r.recorded.isValid() && r.recorded != started) {
        json.name("_recorded");
        json.value(startedDateTime(r.recorded));
    }
    if (taken && !taken->isEmpty()) {
        json.name("_redacted");
        json.beginArray();
        for (const QString &what : *taken) {
            json.element();
            json.value(what);
        }
        json.endArray();
    }
    const QByteArray ip = x ? serverIp(x->response.remoteAddress) : QByteArray();
    if (x && ip != x->response.remoteAddress) {
        json.name("_remoteAddress");
        json.value(latin1(x->response.remoteAddress));
    }
    if (x) {
        json.name("_resourceType");
        json.plainValue(exchangeKindResourceType(x->kind, x->xhr));
        if (!x->finished) {
            json.name("_unfinished");
            json.value(true);
        }
        if (x->kind == ExchangeKind::WebSocket || !x->messages.isEmpty()) {
            json.name("_webSocketMessages");
            webSocketMessages(json, x->messages);
        }
    }
    json.name("_window");
    json.value(windowName(listRow || !x ? r.window : x->window));
    json.name("cache");
    emptyObject(json);
    if (x && (x->canceled || !x->error.isEmpty() || !x->finished)) {
        QStringList said;
        if (!x->error.isEmpty())
            said << QStringLiteral("Failed: %1.").arg(x->error);
        if (x->canceled)
            said << QStringLiteral("Canceled before it finished.");
        if (!x->finished)
            said << QStringLiteral("Not finished when the file was saved.");
        json.name("comment");
        json.value(said.join(QLatin1Char(' ')));
    }
    json.name("request");
    harRequest(json, url, r, x, taken ? HarSecrets::LeftOut : HarSecrets::Kept);
    json.name("response");
    if (x)
        harResponse(json, *x);
    else if (!r.failure.isEmpty())
        writeNotObservedResponse(json, r.failure);
    else
        notObservedResponse(json);
    if (!ip.isEmpty()) {
        json.name("serverIPAddress");
        json.value(latin1(ip));
    }
    json.name("startedDateTime");
    json.value(startedDateTime(started));
    json.name("time");
    if (x)
        json.number(totalTime(x->timings));
    else
        json.value(qint64(0));
    json.name("timings");
    if (x) {
        harTimings(json, x->timings);
    } else {
        json.beginObject();
        json.name("receive");
        json.value(qint64(0));
        json.name("send");
        json.value(qint64(0));
        json.name("wait");
        json.value(qint64(0));
        json.endObject();
    }
    json.endObject();
}

// Row i of a list as the writer reads it, without a copy of its request.
struct RowRef
{
    QByteArray url;
    const RequestRecord &request;
    const PackedExchange &exchange;
    bool listRow = true;
};

RowRef rowRef(const HarRow &row)
{
    return {row.url, row.request, row.exchange, row.listRow};
}

// The document: the log with its creator, the entries of the rows that hold a request, in order,
// and the version. rowAt(i) gives row i as a RowRef or a HarRow.
template <typename RowAt>
void produceHar(int rows, const RowAt &rowAt, const SaveTicker &ticker, const ByteSink &sink, HarSecrets secrets)
{
    BlockWriter out(sink);
    JsonWriter json(out, 0);
    json.beginObject();
    json.name("log");
    json.beginObject();
    if (secrets == HarSecrets::LeftOut) {
        json.name("_redacted");
        json.value(true);
        json.name("comment");
        json.value(QStringLiteral("Saved without secrets: the values of cookies, passwords, tokens and other "
                                  "credentials read [REDACTED]; each entry's _redacted lists what was taken out of it. "
                                  "WebSocket messages are kept as they were."));
    }
    json.name("creator");
    json.beginObject();
    json.name("name");
    json.value(QStringLiteral("Tavorink Trailscribe"));
    json.name("version");
    json.value(QStringLiteral("1.0"));
    json.endObject();
    json.name("entries");
    json.beginArray();
    for (int i = 0; i < rows; ++i) {
        const auto row = rowAt(i);
        if (!row.request.isEmpty()) {
            json.element();
            std::optional<Exchange> exchange;
            if (row.exchange)
                exchange = row.exchange.unpack();
            if (secrets == HarSecrets::LeftOut) {
                RedactedRequest shared = redactRequest(row.url, row.request);
                if (exchange)
                    exchange = redactExchange(*exchange, &shared.taken, row.request.contentType, row.request.form);
                shared.taken.removeDuplicates();
                harEntry(json, shared.url, shared.request, exchange ? &*exchange : nullptr, row.listRow, &shared.taken);
            } else {
                harEntry(json, row.url, row.request, exchange ? &*exchange : nullptr, row.listRow, nullptr);
            }
        }
        if (ticker && !ticker(i + 1, rows))
            throw SaveCancelled();
    }
    json.endArray();
    json.name("version");
    json.value(QStringLiteral("1.2"));
    json.endObject();
    json.endObject();
    out.append('\n');
    out.flush();
}

} // namespace

QByteArray harDocument(const QList<HarRow> &rows, HarSecrets secrets)
{
    QByteArray document;
    produceHar(int(rows.size()), [&rows](int i) { return rowRef(rows[i]); }, {},
               [&document](const QByteArray &bytes) { document.append(bytes.constData(), bytes.size()); }, secrets);
    return document;
}

namespace {

// An exchange that is not a row of the list, as an entry: the row it would be.
HarRow offListRow(const PackedExchange &packed)
{
    const Exchange x = packed.unpack();
    HarRow row;
    row.url = x.url;
    row.request.method = x.method.isEmpty() ? QByteArray("GET") : x.method;
    row.request.body = x.requestBody;
    row.request.contentType = headerValue(x.requestHeaders, QLatin1String("content-type"));
    row.request.recorded = x.started;
    row.request.window = x.window;
    row.request.frame = RequestFrame::Unknown;
    row.request.source = x.requestBody.isEmpty() ? BodySource::None : BodySource::Network;
    row.exchange = packed;
    row.listRow = false;
    return row;
}

// When an entry started, for putting them in order; the earliest for one that does not know.
qint64 startOf(const QDateTime &when)
{
    return when.isValid() ? when.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

qint64 startOf(const HarRow &row)
{
    if (row.exchange)
        if (const QDateTime started = row.exchange.unpack().started; started.isValid())
            return startOf(started);
    return startOf(row.request.recorded);
}

} // namespace

QList<HarRow> harEntries(QList<HarRow> rows, const QList<PackedExchange> &others)
{
    if (others.isEmpty())
        return rows;
    // Each with its start, in the order they started (those that started together as given).
    std::vector<std::pair<qint64, const PackedExchange *>> sorted;
    sorted.reserve(size_t(others.size()));
    for (const PackedExchange &x : others)
        sorted.emplace_back(startOf(x.unpack().started), &x);
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<HarRow> entries;
    entries.reserve(rows.size() + others.size());
    size_t next = 0;
    for (HarRow &row : rows) {
        // A row that holds no request has no entry, and no time to be put in order by.
        if (!row.request.isEmpty()) {
            const qint64 start = startOf(row);
            while (next < sorted.size() && sorted[next].first < start)
                entries.append(offListRow(*sorted[next++].second));
        }
        entries.append(std::move(row));
    }
    while (next < sorted.size())
        entries.append(offListRow(*sorted[next++].second));
    return entries;
}

QList<HarRow> harRows(const RecordingSession &session)
{
    QList<HarRow> rows;
    rows.reserve(session.rows());
    const bool exchanges = !session.exchanges().empty();
    for (int row = 0; row < session.rows(); ++row) {
        // A script row shows an exchange off the rows, written with the others below.
        if (session.isScriptRow(row))
            continue;
        HarRow &r = rows.emplace_back(HarRow{session.url(row), session.request(row), {}, true});
        if (exchanges)
            if (const Exchange *x = session.exchangeOfRow(session.idAt(row)))
                r.exchange = *x;
    }
    QList<PackedExchange> others;
    for (const Exchange &x : session.exchanges())
        if (x.rowId == 0)
            others.append(x);
    return harEntries(std::move(rows), others);
}

void SaveHar(const RecordingSession &session, const QString &fileName)
{
    const QList<HarRow> rows = harRows(session);
    saveListFile(fileName, [&rows](const ByteSink &sink) {
        produceHar(int(rows.size()), [&rows](int i) { return rowRef(rows[i]); }, {}, sink, HarSecrets::Kept);
    });
}

void SaveHar(const QList<HarRow> &rows, const QString &fileName, const SaveTicker &ticker, HarSecrets secrets)
{
    saveListFile(fileName, [&](const ByteSink &sink) {
        produceHar(int(rows.size()), [&rows](int i) { return rowRef(rows[i]); }, ticker, sink, secrets);
    }, ticker);
}
