#include "core/harreader.h"

#include "core/ansitext.h"
#include "core/jsonstream.h"
#include "core/requestbody.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const QString kOurCreator = QStringLiteral("Tavorink Trailscribe");

// Where each entry lies in the document, found by one walk over it before any entry is read: the
// creator may follow the entries, and whether any entry has a "_resourceType" decides which
// entries are pages.
struct Outline
{
    QString creator;
    QList<std::pair<qsizetype, qsizetype>> entries; // from, to
    bool anyResourceType = false;
    bool redacted = false; // the log says the file was saved without secrets
    // Told how far the walk has come now and then (in bytes); returning false stops it.
    std::function<bool(qsizetype done)> progress;
    bool cancelled = false;
};

// How often reading tells its progress: every hundredth of the document, and every 10,000 entries.
constexpr qsizetype kEntriesStep = 10000;
qint64 progressStep(qint64 total)
{
    return std::max<qint64>(total / 100, 1);
}

// Deeper than any file we read needs; it keeps a hostile file from exhausting the stack.
constexpr size_t kMaxDepth = 512;

class JsonTree;

// One value of an entry read into a JsonTree: what reading a row needs of it.
class JsonValue
{
public:
    enum class Kind : quint8 { Null, False, True, Number, String, Object, Array };

    bool isNull() const { return m_kind == Kind::Null; }
    bool isBool() const { return m_kind == Kind::False || m_kind == Kind::True; }
    bool toBool() const { return m_kind == Kind::True; }
    bool isString() const { return m_kind == Kind::String; }
    bool isNumber() const { return m_kind == Kind::Number; }
    bool isObject() const { return m_kind == Kind::Object; }
    bool isArray() const { return m_kind == Kind::Array; }
    std::string_view text() const; // a string's UTF-8, a number as written; a member's name is key()
    std::string_view key() const;
    qsizetype size() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }

    // The elements of an array, the members of an object, in order.
    class Children
    {
    public:
        class Iterator
        {
        public:
            Iterator(const JsonTree *tree, int at) : m_tree(tree), m_at(at) {}
            const JsonValue &operator*() const;
            Iterator &operator++();
            bool operator!=(const Iterator &other) const { return m_at != other.m_at; }

        private:
            const JsonTree *m_tree;
            int m_at;
        };
        Iterator begin() const { return {m_tree, m_first}; }
        Iterator end() const { return {m_tree, -1}; }

        const JsonTree *m_tree;
        int m_first;
    };
    Children children() const { return {m_tree, m_first}; }

private:
    friend class JsonTree;
    const JsonTree *m_tree = nullptr;
    Kind m_kind = Kind::Null;
    int m_first = -1; // the first element or member
    int m_next = -1;  // the next one of the same array or object
    int m_count = 0;
    qsizetype m_keyAt = 0, m_keyLength = 0, m_textAt = 0, m_textLength = 0; // in the tree's chars
};

// An entry parsed whole with RapidJSON's events, into values that keep their texts in one buffer.
// Both are kept from entry to entry, so that reading a large file allocates next to nothing.
class JsonTree : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, JsonTree>
{
public:
    // Parses document's bytes from..to; false with the reader's error when they are not JSON
    // (valid UTF-8 included).
    bool parse(QByteArrayView document, qsizetype from, qsizetype to, rapidjson::ParseResult *result)
    {
        m_values.clear();
        m_chars.clear();
        m_open.clear();
        JsonByteStream stream(document.first(to), from);
        *result = m_reader.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseNumbersAsStringsFlag>(stream, *this);
        return !result->IsError() && !m_values.empty();
    }
    const JsonValue &root() const { return m_values.front(); }
    const JsonValue &at(int i) const { return m_values[size_t(i)]; }
    const char *chars(qsizetype at) const { return m_chars.data() + at; }

    bool Null() { return add(JsonValue::Kind::Null); }
    bool Bool(bool flag) { return add(flag ? JsonValue::Kind::True : JsonValue::Kind::False); }
    bool RawNumber(const char *text, rapidjson::SizeType length, bool) { return addText(JsonValue::Kind::Number, text, length); }
    bool String(const char *text, rapidjson::SizeType length, bool) { return addText(JsonValue::Kind::String, text, length); }
    bool addText(JsonValue::Kind kind, const char *text, rapidjson::SizeType length)
    {
        if (!add(kind))
            return false;
        m_values.back().m_textAt = qsizetype(m_chars.size());
        m_values.back().m_textLength = qsizetype(length);
        m_chars.append(text, length);
        return true;
    }
    bool StartObject() { return add(JsonValue::Kind::Object) && open(); }
    bool StartArray() { return add(JsonValue::Kind::Array) && open(); }
    bool EndObject(rapidjson::SizeType) { return close(); }
    bool EndArray(rapidjson::SizeType) { return close(); }
    bool Key(const char *name, rapidjson::SizeType length, bool)
    {
        m_keyAt = qsizetype(m_chars.size());
        m_keyLength = qsizetype(length);
        m_chars.append(name, length);
        return true;
    }

private:
    struct Open
    {
        int value;
        int last; // its last element or member so far; -1: none
    };

    bool add(JsonValue::Kind kind)
    {
        const int index = int(m_values.size());
        JsonValue &v = m_values.emplace_back();
        v.m_tree = this;
        v.m_kind = kind;
        if (!m_open.empty()) {
            Open &parent = m_open.back();
            JsonValue &p = m_values[size_t(parent.value)];
            if (p.m_kind == JsonValue::Kind::Object) {
                v.m_keyAt = m_keyAt;
                v.m_keyLength = m_keyLength;
            }
            if (parent.last < 0)
                p.m_first = index;
            else
                m_values[size_t(parent.last)].m_next = index;
            parent.last = index;
            ++p.m_count;
        }
        return true;
    }
    bool open()
    {
        if (m_open.size() >= kMaxDepth)
            return false;
        m_open.push_back({int(m_values.size()) - 1, -1});
        return true;
    }
    bool close()
    {
        m_open.pop_back();
        return true;
    }

    rapidjson::Reader m_reader;
    std::vector<JsonValue> m_values;
    std::string m_chars;
    std::vector<Open> m_open;
    qsizetype m_keyAt = 0;
    qsizetype m_keyLength = 0;
};

std::string_view JsonValue::text() const
{
    return {m_tree->chars(m_textAt), size_t(m_textLength)};
}

std::string_view JsonValue::key() const
{
    return {m_tree->chars(m_keyAt), size_t(m_keyLength)};
}

const JsonValue &JsonValue::Children::Iterator::operator*() const
{
    return m_tree->at(m_at);
}

JsonValue::Children::Iterator &JsonValue::Children::Iterator::operator++()
{
    m_at = m_tree->at(m_at).m_next;
    return *this;
}

// An object's member by name; null when the value is no object or has no such member.
inline const JsonValue *member(const JsonValue &object, std::string_view wanted)
{
    if (!object.isObject())
        return nullptr;
    for (const JsonValue &m : object.children())
        if (m.key() == wanted)
            return &m;
    return nullptr;
}

QString text(const JsonValue *value)
{
    if (!value || !value->isString())
        return {};
    const std::string_view t = value->text();
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
}

QString text(const JsonValue &object, std::string_view name)
{
    return text(member(object, name));
}

// A number written as a whole number that an int holds; nothing for anything else.
std::optional<int> integer(const JsonValue *value)
{
    if (!value || !value->isNumber())
        return std::nullopt;
    const std::string_view t = value->text();
    int n = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (error != std::errc() || end != t.data() + t.size())
        return std::nullopt;
    return n;
}

bool isObject(const JsonValue *value)
{
    return value && value->isObject();
}

// A number's value; fallback when the value is no number (or one out of double's range).
double number(const JsonValue *value, double fallback)
{
    if (!value || !value->isNumber())
        return fallback;
    const std::string_view t = value->text();
    double x = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), x);
    return error == std::errc() && std::isfinite(x) ? x : fallback;
}

// A whole number's value; fallback when the value is not one that fits.
qint64 integer(const JsonValue *value, qint64 fallback)
{
    if (!value || !value->isNumber())
        return fallback;
    const std::string_view t = value->text();
    qint64 n = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (error == std::errc() && end == t.data() + t.size())
        return n;
    // 1.0, 1e3: as a double when it is a whole number in range.
    const double x = number(value, std::nan(""));
    if (std::isfinite(x) && x == std::floor(x) && std::abs(x) < 9.0e15)
        return qint64(x);
    return fallback;
}

bool flag(const JsonValue &object, std::string_view name)
{
    const JsonValue *v = member(object, name);
    return v && v->isBool() && v->toBool();
}

bool flag(const JsonValue *value)
{
    return value && value->isBool() && value->toBool();
}

QString text(const JsonValue *value);

// Many members of an object, found in one walk over it: found[i] is the member named names[i],
// or null.
template<size_t N>
struct Members
{
    Members(const JsonValue *object, const std::array<std::string_view, N> &names)
    {
        if (!object || !object->isObject())
            return;
        for (const JsonValue &m : object->children()) {
            const std::string_view key = m.key();
            for (size_t i = 0; i < N; ++i) {
                if (!found[i] && key == names[i]) {
                    found[i] = &m;
                    break;
                }
            }
        }
    }
    const JsonValue *operator[](size_t i) const { return found[i]; }
    const JsonValue *found[N] = {};
};

// A string's bytes as written: its UTF-8.
QByteArray utf8(const JsonValue *value)
{
    if (!value || !value->isString())
        return {};
    const std::string_view t = value->text();
    return QByteArray(t.data(), qsizetype(t.size()));
}

// A text the writer wrote one character a byte (header names and values, HTTP versions): its
// bytes again; a text with characters beyond Latin-1 (another program's) as UTF-8.
QByteArray latin1(const JsonValue *value)
{
    if (!value || !value->isString())
        return {};
    const std::string_view t = value->text();
    if (std::all_of(t.begin(), t.end(), [](char c) { return uchar(c) < 0x80; }))
        return QByteArray(t.data(), qsizetype(t.size()));
    const QString text = QString::fromUtf8(t.data(), qsizetype(t.size()));
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; }))
        return text.toLatin1();
    return text.toUtf8();
}

// Base64 as HAR files hold it; false when it is not valid.
bool fromBase64(const JsonValue *value, QByteArray *bytes)
{
    const QByteArray encoded = utf8(value);
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Qt lets a lone last character pass, though it holds no whole byte.
    const qsizetype digits = encoded.size() - (encoded.endsWith("==") ? 2 : encoded.endsWith('=') ? 1 : 0);
    if (!decoded || digits % 4 == 1)
        return false;
    *bytes = *decoded;
    return true;
}


QString describe(char c)
{
    if (c >= 0x20 && c < 0x7f)
        return QStringLiteral("'%1'").arg(QLatin1Char(c));
    return QStringLiteral("byte 0x%1").arg(uint(uchar(c)), 2, 16, QLatin1Char('0'));
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What is wrong with the JSON at offset, which the reader stopped at with that error; *cut tells
// whether the fault is that the text ends too soon.
QString syntaxReason(rapidjson::ParseErrorCode code, qsizetype offset, QByteArrayView document, bool *cut = nullptr)
{
    const qsizetype size = document.size();
    bool ends = offset >= size;
    const char at = ends ? '\0' : document[offset];
    auto expected = [&](const char *what) {
        return QStringLiteral("%1 was expected at byte %2, not %3").arg(QLatin1String(what)).arg(offset).arg(describe(at));
    };
    QString reason;
    if (!ends) {
        switch (code) {
        case rapidjson::kParseErrorDocumentRootNotSingular:
            reason = QStringLiteral("more follows its end, at byte %1").arg(offset);
            break;
        case rapidjson::kParseErrorValueInvalid: reason = expected("a value"); break;
        case rapidjson::kParseErrorObjectMissName: reason = expected("a member name"); break;
        case rapidjson::kParseErrorObjectMissColon: reason = expected("':'"); break;
        case rapidjson::kParseErrorObjectMissCommaOrCurlyBracket: reason = expected("',' or '}'"); break;
        case rapidjson::kParseErrorArrayMissCommaOrSquareBracket: reason = expected("',' or ']'"); break;
        case rapidjson::kParseErrorStringEscapeInvalid:
        case rapidjson::kParseErrorStringMissQuotationMark:
            if (at != '\\')
                reason = QStringLiteral("a string holds the control %1 at byte %2").arg(describe(at)).arg(offset);
            else if (offset + 1 >= size)
                ends = true;
            else
                reason = QStringLiteral("a string has the unknown escape \\%1 at byte %2").arg(QLatin1Char(document[offset + 1])).arg(offset);
            break;
        case rapidjson::kParseErrorStringUnicodeEscapeInvalidHex: {
            // At the escape's backslash: "\u" and the digits, which may be all the text has left.
            qsizetype digit = offset + 2;
            while (digit < size && digit < offset + 6 && isHexDigit(document[digit]))
                ++digit;
            ends = digit >= size;
            reason = QStringLiteral("a \\u escape is not followed by four hex digits at byte %1").arg(offset);
            break;
        }
        case rapidjson::kParseErrorStringUnicodeSurrogateInvalid:
            ends = offset + 12 > size;
            reason = QStringLiteral("the \\u escape at byte %1 is half of a surrogate pair").arg(offset);
            break;
        case rapidjson::kParseErrorStringInvalidEncoding:
            reason = QStringLiteral("a string is not valid UTF-8 at byte %1").arg(offset);
            break;
        case rapidjson::kParseErrorNumberTooBig:
        case rapidjson::kParseErrorNumberMissFraction:
        case rapidjson::kParseErrorNumberMissExponent:
            reason = QStringLiteral("the number at byte %1 is not one").arg(offset);
            break;
        default:
            reason = QStringLiteral("%1 at byte %2").arg(QLatin1String(rapidjson::GetParseError_En(code))).arg(offset);
            break;
        }
    }
    if (ends)
        reason = QStringLiteral("the text ends at byte %1, inside its JSON").arg(size);
    if (cut)
        *cut = ends;
    return reason;
}

QString syntaxFault(rapidjson::ParseErrorCode code, qsizetype offset, QByteArrayView document)
{
    bool cut = false;
    const QString reason = syntaxReason(code, offset, document, &cut);
    return (cut ? QStringLiteral("it is cut short (%1).") : QStringLiteral("it is not valid JSON (%1).")).arg(reason);
}

// RapidJSON's events over the whole document: the place of the log's creator and of each entry,
// whether any entry has a "_resourceType", and what is wrong with the document's shape. A fault
// of shape is told once the value at fault has been read whole, as a fault of syntax before it
// comes first.
class OutlineHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, OutlineHandler>
{
public:
    OutlineHandler(const JsonByteStream &stream, Outline *out, qsizetype progressStep)
        : m_stream(stream), m_out(out), m_step(progressStep)
    {
    }

    bool rootIsObject = false;
    bool redacted = false; // the log says its secrets were left out
    bool hasLog = false;
    bool hasEntries = false;
    std::pair<qsizetype, qsizetype> creator{-1, -1};
    QString fault; // of shape, or of nesting; the reader then stops

    bool Default() { return value(false); }
    bool Bool(bool flag)
    {
        if (flag && m_key == KeyKind::Redacted)
            redacted = true;
        return value(false);
    }
    bool RawNumber(const char *, rapidjson::SizeType, bool) { return value(false); }
    bool String(const char *, rapidjson::SizeType, bool) { return value(false); }
    bool StartObject() { return value(true); }
    bool StartArray() { return value(false, true); }
    bool EndObject(rapidjson::SizeType) { return end(); }
    bool EndArray(rapidjson::SizeType) { return end(); }

    bool Key(const char *name, rapidjson::SizeType length, bool)
    {
        const std::string_view key(name, length);
        m_key = KeyKind::Other;
        switch (m_open.back()) {
        case Role::Root:
            if (key == "log")
                m_key = KeyKind::Log;
            break;
        case Role::Log:
            if (key == "entries")
                m_key = KeyKind::Entries;
            else if (key == "creator")
                m_key = KeyKind::Creator;
            else if (key == "_redacted")
                m_key = KeyKind::Redacted;
            break;
        case Role::Entry:
            if (key == "_resourceType")
                m_out->anyResourceType = true;
            break;
        default:
            break;
        }
        return true;
    }

private:
    // What an open object or array is to the outline; the Not... ones are values of the wrong
    // kind, whose fault is told at their end.
    enum class Role : quint8 { Other, Root, Log, Entries, Entry, Creator, NotLog, NotEntries, NotEntry };
    enum class KeyKind : quint8 { Other, Log, Entries, Creator, Redacted };

    // A value begins: an object (open), an array (open, array) or a value without parts.
    bool value(bool object, bool array = false)
    {
        const bool opens = object || array;
        const KeyKind key = m_key;
        m_key = KeyKind::Other;
        Role role = Role::Other;
        if (m_open.empty()) {
            rootIsObject = object;
            role = object ? Role::Root : Role::Other;
        } else if (m_open.back() == Role::Root && key == KeyKind::Log) {
            hasLog = true;
            role = object ? Role::Log : Role::NotLog;
        } else if (m_open.back() == Role::Log && key == KeyKind::Entries) {
            hasEntries = true;
            m_out->entries.clear();
            role = array ? Role::Entries : Role::NotEntries;
        } else if (m_open.back() == Role::Log && key == KeyKind::Creator && object) {
            role = Role::Creator;
            creator.first = qsizetype(m_stream.Tell()) - 1;
        } else if (m_open.back() == Role::Entries) {
            if (!progressed())
                return false;
            role = object ? Role::Entry : Role::NotEntry;
            m_from = qsizetype(m_stream.Tell()) - 1;
        }
        if (!opens)
            return role == Role::Other || faultOf(role);
        if (m_open.size() >= kMaxDepth) {
            fault = QStringLiteral("it is not valid JSON (its values nest more than %1 deep at byte %2).")
                        .arg(kMaxDepth)
                        .arg(m_stream.Tell() - 1);
            return false;
        }
        m_open.push_back(role);
        return true;
    }

    bool end()
    {
        const Role role = m_open.back();
        m_open.pop_back();
        if (role == Role::Entry)
            m_out->entries.append({m_from, qsizetype(m_stream.Tell())});
        else if (role == Role::Creator)
            creator.second = qsizetype(m_stream.Tell());
        return faultOf(role);
    }

    // False, with the fault, when a value of that role has the wrong kind.
    bool faultOf(Role role)
    {
        switch (role) {
        case Role::NotLog:
            fault = QStringLiteral("its \"log\" is not an object.");
            return false;
        case Role::NotEntries:
            fault = QStringLiteral("its log's \"entries\" is not a list.");
            return false;
        case Role::NotEntry:
            fault = QStringLiteral("entry %1 is not an object.").arg(m_out->entries.size() + 1);
            return false;
        default:
            return true;
        }
    }

    // Tells the progress now and then, as each entry begins; false when it was cancelled.
    bool progressed()
    {
        if (!m_out->progress)
            return true;
        const qsizetype at = qsizetype(m_stream.Tell());
        if (at - m_reported < m_step && m_out->entries.size() - m_reportedEntry < kEntriesStep)
            return true;
        m_reported = at;
        m_reportedEntry = m_out->entries.size();
        if (m_out->progress(at))
            return true;
        m_out->cancelled = true;
        return false;
    }

    const JsonByteStream &m_stream;
    Outline *m_out;
    std::vector<Role> m_open;
    KeyKind m_key = KeyKind::Other;
    qsizetype m_from = 0;
    qsizetype m_reported = 0;
    qsizetype m_reportedEntry = 0;
    const qsizetype m_step;
};

// Finds the log's creator and entries, checking the syntax of the whole document on the way.
QString outline(QByteArrayView document, Outline *out)
{
    // A UTF-8 byte order mark before the text is passed over.
    JsonByteStream stream(document, document.startsWith("\xEF\xBB\xBF") ? 3 : 0);
    OutlineHandler handler(stream, out, progressStep(document.size()));
    rapidjson::Reader reader;
    // Numbers are only passed over: as text, none is too large.
    constexpr unsigned kFlags = rapidjson::kParseNumbersAsStringsFlag;
    const rapidjson::ParseResult parsed = reader.Parse<kFlags>(stream, handler);
    if (out->cancelled)
        return QStringLiteral("cancelled");
    if (!handler.fault.isEmpty())
        return handler.fault;
    if (parsed.Code() == rapidjson::kParseErrorDocumentEmpty)
        return QStringLiteral("it is empty.");
    if (parsed.IsError())
        return syntaxFault(parsed.Code(), qsizetype(parsed.Offset()), document);
    // The reader takes a zero byte for the end of the text.
    if (qsizetype(stream.Tell()) < document.size())
        return syntaxFault(rapidjson::kParseErrorDocumentRootNotSingular, qsizetype(stream.Tell()), document);
    if (!handler.rootIsObject)
        return QStringLiteral("its JSON is not an object.");
    if (!handler.hasLog)
        return QStringLiteral("it has no \"log\".");
    if (!handler.hasEntries)
        return QStringLiteral("its log has no \"entries\".");
    out->redacted = handler.redacted;
    if (handler.creator.second > handler.creator.first) {
        const auto [from, to] = handler.creator;
        JsonTree creator;
        rapidjson::ParseResult creatorParsed;
        if (creator.parse(document, from, to, &creatorParsed))
            out->creator = text(creator.root(), "name");
    }
    return {};
}

// Methods, Content-Types and doubts repeat from row to row: the rows share one copy of each.
template<typename T>
void shareCommon(QSet<T> &common, T &value)
{
    constexpr qsizetype kMostShared = 64;
    if (value.isEmpty())
        return;
    const auto found = common.constFind(value);
    if (found != common.constEnd())
        value = *found;
    else if (common.size() < kMostShared)
        common.insert(value);
}

// A text as a browser puts it in an application/x-www-form-urlencoded body: its UTF-8 bytes,
// a space as "+", letters, digits and "*-._" as themselves, every other byte as %HH.
QByteArray formUrlEncoded(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '*' || c == '-' || c == '.' || c == '_';
        if (kept)
            out += c;
        else if (c == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

// A name in a multipart part's header, quoted as a browser quotes it.
QByteArray multipartQuoted(const QString &text)
{
    QByteArray out = text.toUtf8();
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return '"' + out + '"';
}

QString paramText(const JsonValue &param, const char *name)
{
    return text(param, name);
}

// A body made again from the form fields a file gives in place of its text, in the encoding its
// Content-Type names (a Content-Type that has none becomes urlencoded's; a multipart one
// without a boundary gets one).
QByteArray bodyFromParams(const JsonValue::Children &params, QByteArray *contentType)
{
    const QByteArray media = contentMediaType(*contentType);
    QByteArray body;
    if (media == "multipart/form-data") {
        QByteArray boundary = contentTypeParameter(*contentType, "boundary");
        if (boundary.isEmpty()) {
            boundary = "----TrailscribeRebuiltBoundary";
            for (const JsonValue &p : params)
                while (paramText(p, "value").toUtf8().contains(boundary))
                    boundary += 'x';
            *contentType = "multipart/form-data; boundary=" + boundary;
        }
        for (const JsonValue &p : params) {
            body += "--" + boundary + "\r\nContent-Disposition: form-data; name="
                + multipartQuoted(paramText(p, "name"));
            if (member(p, "fileName"))
                body += "; filename=" + multipartQuoted(paramText(p, "fileName"));
            body += "\r\n";
            const QString type = paramText(p, "contentType");
            if (!type.isEmpty())
                body += "Content-Type: " + type.toLatin1() + "\r\n";
            body += "\r\n" + paramText(p, "value").toUtf8() + "\r\n";
        }
        body += "--" + boundary + "--\r\n";
    } else if (media == "text/plain") {
        for (const JsonValue &p : params)
            body += paramText(p, "name").toUtf8() + '=' + paramText(p, "value").toUtf8() + "\r\n";
    } else {
        for (const JsonValue &p : params) {
            if (!body.isEmpty())
                body += '&';
            body += formUrlEncoded(paramText(p, "name")) + '='
                + formUrlEncoded(paramText(p, "value"));
        }
        if (contentType->isEmpty())
            *contentType = "application/x-www-form-urlencoded";
    }
    return body;
}

bool isUrl(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty();
}

QString quotedForMessage(const QString &text)
{
    constexpr int kShown = 120;
    return QLatin1Char('"') + (text.size() > kShown ? text.left(kShown) + QStringLiteral("\u2026") : text)
        + QLatin1Char('"');
}

// Reads one entry into a row; on a fault, returns what is wrong with it.
class EntryReader
{
public:
    EntryReader(bool ours, const QString &creator)
        : m_ours(ours),
          m_readFrom(QStringLiteral("Read from a HAR file written by %1")
                         .arg(creator.isEmpty() ? QStringLiteral("an unknown program") : creator)),
          m_doubtOther(m_readFrom + QLatin1Char('.')),
          m_doubtRebuilt(m_readFrom + QStringLiteral("; the body was rebuilt from its fields."))
    {
    }

    // Whether an entry read so far said what was taken out of it.
    bool anyRedacted() const { return m_redacted; }

    QString read(const JsonValue &entry, HarRow *row)
    {
        RequestRecord &r = row->request;
        const JsonValue *request = member(entry, "request");
        if (!isObject(request) || request->size() == 0)
            return QStringLiteral("has no request.");
        r.method = text(*request, "method").toLatin1();
        if (r.method.isEmpty())
            return QStringLiteral("has no request method.");
        const JsonValue *url = member(*request, "url");
        const QString address = text(url);
        // Our own files hold the list's address cells as they were, whatever was typed in them.
        if (!url || !url->isString() || (!m_ours && address.isEmpty()))
            return QStringLiteral("has no request address.");
        if (!m_ours && !isUrl(address))
            return QStringLiteral("has an address that is not a URL: %1.").arg(quotedForMessage(address));
        row->url = toAnsi(address);

        const QString started = text(entry, "startedDateTime");
        const QDateTime when = QDateTime::fromString(started, Qt::ISODateWithMs);
        if (!when.isValid() || !started.contains(QLatin1Char('T')))
            return started.isEmpty() ? QStringLiteral("has no start time (startedDateTime).")
                                     : QStringLiteral("has a start time that is not one: %1.").arg(quotedForMessage(started));
        r.recorded = when.toUTC();
        m_started = r.recorded;
        if (m_ours) {
            // A row whose exchange started later than the row was recorded.
            const QString recorded = text(entry, "_recorded");
            const QDateTime at = QDateTime::fromString(recorded, Qt::ISODateWithMs);
            if (!recorded.isEmpty() && (!at.isValid() || !recorded.contains(QLatin1Char('T'))))
                return QStringLiteral("has a _recorded time that is not one: %1.").arg(quotedForMessage(recorded));
            if (at.isValid())
                r.recorded = at.toUTC();
        }

        bool rebuilt = false;
        const JsonValue *postData = member(*request, "postData");
        if (postData && !postData->isNull()) {
            if (!postData->isObject())
                return QStringLiteral("has a postData that is not an object.");
            const QString fault = readBody(*postData, &r, &rebuilt);
            if (!fault.isEmpty())
                return fault;
            r.source = BodySource::HarFile;
            readFormFacts(*request, *postData, &r);
        }

        if (m_ours) {
            const QString window = text(entry, "_window");
            r.window = window == windowName(RequestWindow::Main)       ? RequestWindow::Main
                : window == windowName(RequestWindow::External) ? RequestWindow::External
                                                                  : RequestWindow::Unknown;
            const QString frame = text(entry, "_frame");
            r.frame = frame == frameName(RequestFrame::Frame)      ? RequestFrame::Frame
                : frame == frameName(RequestFrame::TopLevel) ? RequestFrame::TopLevel
                                                             : RequestFrame::Unknown;
            r.doubt = text(entry, "_doubt");
            if (rebuilt)
                r.doubt += (r.doubt.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("The body was rebuilt from its fields.");
            if (const JsonValue *taken = member(entry, "_redacted"); taken && taken->isArray() && !taken->isEmpty()) {
                QStringList what;
                for (const JsonValue &item : taken->children())
                    what << text(&item);
                r.doubt += (r.doubt.isEmpty() ? QString() : QStringLiteral(" "))
                    + QStringLiteral("Secrets were left out when the file was saved (%1).").arg(what.join(QStringLiteral(", ")));
                m_redacted = true;
            }
            const JsonValue *remade = member(entry, "_boundaryRemade");
            r.boundaryRemade = remade && remade->isBool() && remade->toBool();
            if (const JsonValue *failed = member(entry, "_failure"); isObject(failed))
                r.failure = failureOf(*failed);
        } else {
            // Another program's file does not say which window or frame made a request.
            r.window = RequestWindow::Unknown;
            r.frame = RequestFrame::Unknown;
            r.doubt = rebuilt ? m_doubtRebuilt : m_doubtOther;
        }
        shareCommon(m_bytes, r.method);
        shareCommon(m_bytes, r.contentType);
        shareCommon(m_texts, r.doubt);
        shareCommon(m_texts, r.failure.text);
        m_rebuilt = rebuilt;
        return {};
    }

    // Whether the entry read last has a response that was observed: then it has an exchange.
    static bool hasExchange(const JsonValue &entry)
    {
        const JsonValue *response = member(entry, "response");
        return isObject(response) && !flag(*response, "_notObserved");
    }

    // The exchange of the entry read last by read() into row; on a fault, returns what is wrong.
    QString readExchange(const JsonValue &entry, const HarRow &row, Exchange *x) const
    {
        const RequestRecord &r = row.request;
        enum { ResourceType, InFrame, Response, RemoteAddress, ServerIp, EntryError, Canceled, Unfinished, Timings, Messages };
        static constexpr std::array<std::string_view, 10> kEntry{"_resourceType", "_inFrame", "response", "_remoteAddress",
                                                                 "serverIPAddress", "_error", "_canceled", "_unfinished",
                                                                 "timings", "_webSocketMessages"};
        const Members<10> e(&entry, kEntry);
        const QString resourceType = text(e[ResourceType]);
        x->kind = resourceType.isEmpty() ? ExchangeKind::Document : exchangeKindFromResourceType(resourceType.toLatin1());
        x->xhr = resourceType.compare(QLatin1String("xhr"), Qt::CaseInsensitive) == 0;
        if (x->kind == ExchangeKind::Document && flag(e[InFrame]))
            x->kind = ExchangeKind::Frame;
        x->window = r.window;
        x->started = m_started;

        enum { OwnUrl, Url, OwnMethod, HttpVersion, Headers, OwnBody, BodyDoubt };
        static constexpr std::array<std::string_view, 7> kRequest{"_url", "url", "_method", "httpVersion", "headers",
                                                                  "_postData", "_bodyDoubt"};
        const Members<7> q(member(entry, "request"), kRequest); // read() found it
        const JsonValue *url = q[OwnUrl] && q[OwnUrl]->isString() ? q[OwnUrl] : q[Url];
        // The row keeps the same bytes where its address is UTF-8 (as it is on Unix): shared.
        x->url = utf8(url);
        if (x->url == row.url)
            x->url = row.url;
        x->method = q[OwnMethod] && q[OwnMethod]->isString() ? latin1(q[OwnMethod]) : r.method;
        x->httpVersion = latin1(q[HttpVersion]);
        if (const QString fault = readHeaders(q[Headers], &x->requestHeaders); !fault.isEmpty())
            return fault;
        x->requestBody = r.body;
        if (const JsonValue *sent = q[OwnBody]; isObject(sent)) {
            if (text(*sent, "encoding") == QLatin1String("base64")) {
                if (!fromBase64(member(*sent, "text"), &x->requestBody))
                    return QStringLiteral("has a request body (_postData) that is not valid base64.");
            } else {
                x->requestBody = utf8(member(*sent, "text"));
            }
        }
        x->requestBodyDoubt = text(q[BodyDoubt]);
        if (x->requestBodyDoubt.isEmpty() && m_rebuilt)
            x->requestBodyDoubt = QStringLiteral("The body was rebuilt from its fields.");

        if (isObject(e[Response])) {
            enum { Status, Received, StatusText, Version, ResponseHeaders, Content, Transfer, HeadersSize, BodySize,
                   Redirect, Error };
            static constexpr std::array<std::string_view, 11> kResponse{
                "status", "_received", "statusText", "httpVersion", "headers", "content", "_transferSize",
                "headersSize", "bodySize", "redirectURL", "_error"};
            const Members<11> s(e[Response], kResponse);
            ExchangeResponse &got = x->response;
            got.status = int(integer(s[Status], 0));
            got.received = s[Received] && s[Received]->isBool() ? s[Received]->toBool() : (m_ours || got.status > 0);
            got.statusText = latin1(s[StatusText]);
            got.httpVersion = latin1(s[Version]);
            if (const QString fault = readHeaders(s[ResponseHeaders], &got.headers); !fault.isEmpty())
                return fault;
            if (isObject(s[Content])) {
                enum { MimeType, Text, Encoding, Size, SizeUnknown, Comment };
                static constexpr std::array<std::string_view, 6> kContent{"mimeType", "text", "encoding", "size",
                                                                          "_sizeUnknown", "comment"};
                const Members<6> c(s[Content], kContent);
                got.mimeType = latin1(c[MimeType]);
                got.bodyKnown = c[Text] && c[Text]->isString();
                if (got.bodyKnown) {
                    if (text(c[Encoding]) == QLatin1String("base64")) {
                        if (!fromBase64(c[Text], &got.body))
                            return QStringLiteral("has a response body that is not valid base64.");
                    } else {
                        got.body = utf8(c[Text]);
                    }
                }
                const qint64 size = integer(c[Size], -1);
                got.bodySize = flag(c[SizeUnknown]) || size < 0 ? -1 : size;
                got.bodyNote = text(c[Comment]);
            }
            const qint64 transfer = integer(s[Transfer], -1);
            const qint64 headersSize = integer(s[HeadersSize], -1);
            const qint64 bodySize = integer(s[BodySize], -1);
            constexpr qint64 kMost = qint64(1) << 53; // more than any file holds, and no overflow when added
            got.encodedSize = transfer >= 0                                                     ? transfer
                : headersSize >= 0 && bodySize >= 0 && headersSize < kMost && bodySize < kMost ? headersSize + bodySize
                                                                                                : -1;
            got.redirectUrl = utf8(s[Redirect]);
            x->error = text(s[Error]);
        }
        const JsonValue *remote = e[RemoteAddress];
        x->response.remoteAddress = latin1(remote && remote->isString() ? remote : e[ServerIp]);
        if (x->error.isEmpty())
            x->error = text(e[EntryError]);
        x->canceled = flag(e[Canceled]);
        x->finished = !flag(e[Unfinished]);
        if (isObject(e[Timings]))
            readTimings(*e[Timings], &x->timings);
        if (const JsonValue *messages = e[Messages]; messages && messages->isArray()) {
            x->messages.reserve(messages->size());
            for (const JsonValue &m : messages->children()) {
                WebSocketMessage message;
                message.sent = text(m, "type") == QLatin1String("send");
                message.time = number(member(m, "time"), 0);
                message.opcode = int(integer(member(m, "opcode"), 1));
                const JsonValue *data = member(m, "data");
                if (message.opcode != 1 || text(m, "_encoding") == QLatin1String("base64")) {
                    if (!fromBase64(data, &message.data))
                        return QStringLiteral("has a WebSocket message that is not valid base64.");
                } else {
                    message.data = utf8(data);
                }
                message.size = integer(member(m, "_size"), message.data.size());
                x->messages.append(std::move(message));
            }
        }
        return {};
    }

private:
    // The failure of a row's load as our files write it: {"code", "kind", "text"}. A text left out
    // is said again from the kind and the code; what cannot be read is no failure.
    static LoadFailure failureOf(const JsonValue &failed)
    {
        const QString kind = text(failed, "kind");
        const std::optional<int> code = integer(member(failed, "code"));
        const QString said = text(failed, "text");
        LoadFailure failure;
        if (kind == QLatin1String("http") && code && *code >= 400 && *code <= 999)
            failure = httpStatusFailure(*code);
        else if (kind == QLatin1String("network") && code && *code < 0)
            failure = networkFailure(*code);
        else if (!said.isEmpty())
            failure = otherFailure(code.value_or(0), said);
        if (!failure.isEmpty() && !said.isEmpty())
            failure.text = said;
        return failure;
    }

    // The charset a form was sent in, from the media type; the Content-Type stays as it was sent,
    // which our files keep in the request's header. Our files also name its password fields.
    void readFormFacts(const JsonValue &request, const JsonValue &postData, RequestRecord *r) const
    {
        if (!isFormMediaType(contentMediaType(r->contentType)))
            return;
        r->form.charset = bodyCharset(r->contentType);
        if (!m_ours)
            return;
        if (const JsonValue *headers = member(request, "headers"); headers && headers->isArray()) {
            for (const JsonValue &header : headers->children()) {
                if (text(header, "name").compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0) {
                    const QByteArray sent = text(header, "value").toLatin1();
                    if (withCharsetParameter(sent, r->form.charset) == r->contentType)
                        r->contentType = sent;
                    break;
                }
            }
        }
        if (const JsonValue *names = member(postData, "_passwordFields"); names && names->isArray()) {
            for (const JsonValue &name : names->children()) {
                const QString field = text(&name);
                if (!field.isEmpty() && !r->form.passwordFields.contains(field))
                    r->form.passwordFields.append(field);
            }
        }
    }

    static QString readHeaders(const JsonValue *headers, QList<HttpHeader> *into)
    {
        if (!headers || headers->isNull())
            return {};
        if (!headers->isArray())
            return QStringLiteral("has headers that are not a list.");
        into->reserve(headers->size());
        for (const JsonValue &h : headers->children())
            into->append({latin1(member(h, "name")), latin1(member(h, "value"))});
        return {};
    }

    static void readTimings(const JsonValue &timings, ExchangeTimings *t)
    {
        const auto ms = [&timings](const char *name) {
            const double x = number(member(timings, name), -1);
            return x < 0 ? -1 : x;
        };
        t->blocked = ms("blocked");
        t->dns = ms("dns");
        t->connect = ms("connect");
        t->ssl = ms("ssl");
        t->send = ms("send");
        t->wait = ms("wait");
        t->receive = ms("receive");
        // Ours: the ones HAR requires, written as 0 where they were not measured.
        if (const JsonValue *unknown = member(timings, "_notMeasured"); unknown && unknown->isArray()) {
            for (const JsonValue &name : unknown->children()) {
                const QString what = text(&name);
                if (what == QLatin1String("send"))
                    t->send = -1;
                else if (what == QLatin1String("wait"))
                    t->wait = -1;
                else if (what == QLatin1String("receive"))
                    t->receive = -1;
            }
        }
    }

    static QString readBody(const JsonValue &postData, RequestRecord *r, bool *rebuilt)
    {
        r->contentType = text(postData, "mimeType").toLatin1();
        const JsonValue *bodyText = member(postData, "text");
        const QString encoding = text(postData, "encoding");
        const JsonValue *params = member(postData, "params");
        if (bodyText && bodyText->isString()) {
            if (encoding.isEmpty()) {
                r->body = QByteArray(bodyText->text().data(), qsizetype(bodyText->text().size()));
            } else if (encoding == QLatin1String("base64")) {
                if (!fromBase64(bodyText, &r->body))
                    return QStringLiteral("has a body that is not valid base64.");
            } else {
                return QStringLiteral("has a body in an encoding this program cannot read: %1.").arg(quotedForMessage(encoding));
            }
        } else if (params && params->isArray()) {
            r->body = bodyFromParams(params->children(), &r->contentType);
            *rebuilt = true;
        }
        return {};
    }

    const bool m_ours;
    const QString m_readFrom;
    const QString m_doubtOther;
    const QString m_doubtRebuilt;
    QSet<QByteArray> m_bytes;
    QSet<QString> m_texts;
    bool m_redacted = false;
    // Of the entry read last.
    QDateTime m_started;
    bool m_rebuilt = false;
};

HarReadResult readDocument(QByteArrayView document, const HarReadProgress &progress, const QString &subject)
{
    HarReadResult result;
    auto failed = [&result, &subject](const QString &fault) {
        result.rows.clear();
        result.exchanges.clear();
        result.error = QStringLiteral("%1 is not a HAR file: %2").arg(subject, fault);
        return result;
    };
    auto cancelled = [&result, &subject] {
        result.rows.clear();
        result.exchanges.clear();
        result.error = QStringLiteral("%1 was not read: the reading was cancelled.").arg(subject);
        return result;
    };
    // The document is walked twice: once to find its entries and check its syntax, once to read
    // each entry.
    const qint64 size = document.size();
    const qint64 total = 2 * size;

    if (progress && !progress(0, total))
        return cancelled();
    Outline outlined;
    if (progress)
        outlined.progress = [&progress, total](qsizetype done) { return progress(done, total); };
    const QString fault = outline(document, &outlined);
    if (outlined.cancelled)
        return cancelled();
    if (!fault.isEmpty())
        return failed(fault);
    result.creator = outlined.creator;
    result.ours = outlined.creator == kOurCreator;

    EntryReader reader(result.ours, outlined.creator);
    JsonTree entry;
    result.rows.reserve(outlined.entries.size());
    const qint64 step = progressStep(size);
    qint64 reported = 0;
    qsizetype reportedEntry = 0;
    for (qsizetype i = 0; i < outlined.entries.size(); ++i) {
        const auto [from, to] = outlined.entries.at(i);
        // Each entry is parsed on its own into a tree whose memory the next one reuses. Its text
        // must be valid UTF-8, which the walk over the whole document did not check.
        rapidjson::ParseResult parsed;
        const QString number = QStringLiteral("entry %1 ").arg(i + 1);
        if (!entry.parse(document, from, to, &parsed))
            return failed(number + QStringLiteral("is not valid JSON (%1).")
                                       .arg(syntaxReason(parsed.Code(), qsizetype(parsed.Offset()), document)));
        const JsonValue &root = entry.root();
        // Ours say which entries are not rows; another program's pages are its rows.
        bool listRow = true;
        if (result.ours) {
            const JsonValue *inList = member(root, "_listRow");
            listRow = !inList || !inList->isBool() || inList->toBool();
        } else {
            listRow = !outlined.anyResourceType || text(root, "_resourceType") == QLatin1String("document");
        }
        HarRow row;
        QString entryFault = reader.read(root, &row);
        Exchange exchange;
        const bool hasExchange = !listRow || EntryReader::hasExchange(root);
        if (entryFault.isEmpty() && hasExchange)
            entryFault = reader.readExchange(root, row, &exchange);
        if (!entryFault.isEmpty()) {
            // Another program's resources were once passed over unread: one that cannot be read still is.
            if (listRow || result.ours)
                return failed(number + entryFault);
            ++result.skipped;
        } else if (listRow) {
            if (hasExchange)
                row.exchange = exchange;
            result.rows.append(std::move(row));
        } else {
            result.exchanges.append(exchange);
        }
        const qint64 done = to;
        if (progress && (done - reported >= step || i + 1 - reportedEntry >= kEntriesStep)) {
            if (!progress(size + done, total))
                return cancelled();
            reported = done;
            reportedEntry = i + 1;
        }
    }
    if (progress && !progress(total, total))
        return cancelled();
    result.redacted = result.ours && (outlined.redacted || reader.anyRedacted());
    return result;
}

} // namespace

HarReadResult readHar(const QByteArray &document, const HarReadProgress &progress)
{
    return readDocument(document, progress, QStringLiteral("The document"));
}

HarReadResult readHarFile(const QString &fileName, const HarReadProgress &progress)
{
    const QString subject = QLatin1Char('"') + QFileInfo(fileName).fileName() + QLatin1Char('"');
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        HarReadResult result;
        result.error = QStringLiteral("%1 cannot be opened: %2.").arg(subject, file.errorString());
        return result;
    }
    // A mapped file is read in place; the rows copy what they keep.
    if (const qint64 size = file.size(); size > 0) {
        if (uchar *mapped = file.map(0, size)) {
            const char *data = reinterpret_cast<const char *>(mapped);
            return readDocument(QByteArrayView(data, size), progress, subject);
        }
    }
    const QByteArray contents = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        HarReadResult result;
        result.error = QStringLiteral("%1 cannot be read: %2.").arg(subject, file.errorString());
        return result;
    }
    return readDocument(contents, progress, subject);
}
