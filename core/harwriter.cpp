#include "core/harwriter.h"

#include "core/ansitext.h"
#include "core/harredaction.h"
#include "core/hexdigit.h"
#include "core/requestbody.h"
#include "core/utctime.h"
#include "core/recordingsession.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <charconv>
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

void harRequest(JsonWriter &json, const QByteArray &url, const RequestRecord &r, HarSecrets secrets)
{
    json.beginObject();
    json.name("bodySize");
    json.value(qint64(r.body.size()));
    json.name("cookies");
    emptyArray(json);
    json.name("headers");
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
    json.name("headersSize");
    json.value(qint64(-1));
    json.name("httpVersion");
    json.value(QStringLiteral("HTTP/1.1"));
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

// taken: what was left out of the entry; null when the file keeps its secrets.
void harEntry(JsonWriter &json, const QByteArray &url, const RequestRecord &r, const QStringList *taken)
{
    json.beginObject();
    if (r.boundaryRemade) {
        json.name("_boundaryRemade");
        json.value(true);
    }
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
    if (taken && !taken->isEmpty()) {
        json.name("_redacted");
        json.beginArray();
        for (const QString &what : *taken) {
            json.element();
            json.value(what);
        }
        json.endArray();
    }
    json.name("_window");
    json.value(windowName(r.window));
    json.name("cache");
    emptyObject(json);
    json.name("request");
    harRequest(json, url, r, taken ? HarSecrets::LeftOut : HarSecrets::Kept);
    json.name("response");
    if (r.failure.isEmpty())
        notObservedResponse(json);
    else
        writeNotObservedResponse(json, r.failure);
    json.name("startedDateTime");
    json.value(startedDateTime(r.recorded));
    json.name("time");
    json.value(qint64(0));
    json.name("timings");
    json.beginObject();
    json.name("receive");
    json.value(qint64(0));
    json.name("send");
    json.value(qint64(0));
    json.name("wait");
    json.value(qint64(0));
    json.endObject();
    json.endObject();
}

// Row i of a list as the writer reads it, without a copy of its request.
struct RowRef
{
    QByteArray url;
    const RequestRecord &request;
};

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
                                  "credentials read [REDACTED]; each entry's _redacted lists what was taken out of it."));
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
            if (secrets == HarSecrets::LeftOut) {
                const RedactedRequest shared = redactRequest(row.url, row.request);
                harEntry(json, shared.url, shared.request, &shared.taken);
            } else {
                harEntry(json, row.url, row.request, nullptr);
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
    produceHar(int(rows.size()), [&rows](int i) { return RowRef{rows[i].url, rows[i].request}; }, {},
               [&document](const QByteArray &bytes) { document.append(bytes.constData(), bytes.size()); }, secrets);
    return document;
}

QList<HarRow> harRows(const RecordingSession &session)
{
    QList<HarRow> rows;
    rows.reserve(session.rows());
    for (int row = 0; row < session.rows(); ++row)
        rows.append({session.url(row), session.request(row)});
    return rows;
}

void SaveHar(const RecordingSession &session, const QString &fileName)
{
    saveListFile(fileName, [&session](const ByteSink &sink) {
        produceHar(session.rows(), [&session](int i) { return HarRow{session.url(i), session.request(i)}; }, {}, sink,
                   HarSecrets::Kept);
    });
}

void SaveHar(const QList<HarRow> &rows, const QString &fileName, const SaveTicker &ticker, HarSecrets secrets)
{
    saveListFile(fileName, [&](const ByteSink &sink) {
        produceHar(int(rows.size()), [&rows](int i) { return RowRef{rows[i].url, rows[i].request}; }, ticker, sink,
                   secrets);
    }, ticker);
}
