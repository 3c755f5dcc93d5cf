/*
 * Maps web encoding labels to one canonical name and encodes or decodes text by that name. A hash
 * from every label to its name, built on first use, drives both directions. windows-1252 and
 * x-user-defined are converted byte by byte here, and every other name goes to Qt's QStringEncoder
 * and QStringDecoder. Encoding never fails: characters a charset cannot hold become decimal
 * entities, and names without a converter fall back to UTF-8. Decoding gives nullopt for an
 * unknown label or a missing converter, and encodingNames uses exactly that to list what can be
 * read.
 */
#include "core/charsets.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace {

// The labels of the encodings a web page can name, after the web's encoding standard.
const struct { const char *name; const char *labels; } kEncodings[] = {
    {"UTF-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {"IBM866", "866 cp866 csibm866 ibm866"},
    {"ISO-8859-2", "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {"ISO-8859-3", "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {"ISO-8859-4", "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {"ISO-8859-5", "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {"ISO-8859-6", "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {"ISO-8859-7", "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {"ISO-8859-8", "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 iso_8859-8 iso_8859-8:1988 visual"},
    {"ISO-8859-8-I", "csiso88598i iso-8859-8-i logical"},
    {"ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {"ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {"ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {"ISO-8859-16", "iso-8859-16"},
    {"KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    {"KOI8-U", "koi8-ru koi8-u"},
    {"macintosh", "csmacintosh mac macintosh x-mac-roman"},
    {"windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {"windows-1250", "cp1250 windows-1250 x-cp1250"},
    {"windows-1251", "cp1251 windows-1251 x-cp1251"},
    {"windows-1252", "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {"windows-1253", "cp1253 windows-1253 x-cp1253"},
    {"windows-1254", "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"},
    {"windows-1255", "cp1255 windows-1255 x-cp1255"},
    {"windows-1256", "cp1256 windows-1256 x-cp1256"},
    {"windows-1257", "cp1257 windows-1257 x-cp1257"},
    {"windows-1258", "cp1258 windows-1258 x-cp1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian"},
    {"GBK", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {"gb18030", "gb18030"},
    {"Big5", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {"ISO-2022-JP", "csiso2022jp iso-2022-jp"},
    {"Shift_JIS", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {"EUC-KR", "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {"UTF-16BE", "unicodefffe utf-16be"},
    {"UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {"x-user-defined", "x-user-defined"},
};

// The table is built once, on the first call, by splitting each group's labels at spaces. Every
// label in the table is lower case, which canonicalEncodingName relies on when it lowers its input
// before the lookup.
const QHash<QString, QString> &encodingLabels()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const auto &g : kEncodings)
            for (const QString &label : QString::fromLatin1(g.labels).split(QLatin1Char(' ')))
                t.insert(label, QString::fromLatin1(g.name));
        return t;
    }();
    return table;
}

// windows-1252 as the web defines it: Latin-1 but for 0x80..0x9F.
const char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A code point below 0x80 or in 0xA0..0xFF is its own byte. Anything else is searched for in the
// table, which gives a byte in 0x80..0x9F, or -1 when it is not there; the caller turns -1 into an
// entity.
int windows1252Byte(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return int(cp);
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == cp)
            return 0x80 + i;
    return -1;
}

// The code point is written in decimal, e.g. U+4E2D -> "&#20013;".
void appendEntity(QByteArray &out, char32_t cp)
{
    out += "&#" + QByteArray::number(uint(cp)) + ';';
}

// The reserve assumes one byte per UTF-16 unit, the common case; entities only grow the array.
// Going through toUcs4 makes a surrogate pair one code point and so one entity, not two.
QByteArray encodeWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (char32_t cp : text.toUcs4()) {
        const int b = windows1252Byte(cp);
        if (b >= 0)
            out += char(b);
        else
            appendEntity(out, cp);
    }
    return out;
}

// x-user-defined puts bytes 0x80..0xFF at U+F780..U+F7FF; this reverses it, e.g. U+F781 -> 0x81.
// Other non-ASCII code points become entities.
QByteArray encodeUserDefined(const QString &text)
{
    QByteArray out;
    for (char32_t cp : text.toUcs4()) {
        if (cp < 0x80)
            out += char(cp);
        else if (cp >= 0xF780 && cp <= 0xF7FF)
            out += char(cp - 0xF780 + 0x80);
        else
            appendEntity(out, cp);
    }
    return out;
}

// One byte a character, each byte's character given by charOf.
template<typename CharOf>
QString decodeByteWise(const QByteArray &bytes, CharOf charOf)
{
    // Sized to the byte count up front and filled through data(), since each byte gives exactly
    // one UTF-16 unit.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (char ch : bytes)
        *to++ = QChar(charOf(uchar(ch)));
    return out;
}

char16_t windows1252Char(uchar c)
{
    return c >= 0x80 && c < 0xA0 ? kWindows1252High[c - 0x80] : char16_t(c);
}

char16_t userDefinedChar(uchar c)
{
    // Bytes 0x80..0xFF go to U+F780..U+F7FF, e.g. byte 0xA5 -> U+F7A5; encodeUserDefined maps them
    // back.
    return c < 0x80 ? char16_t(c) : char16_t(0xF780 + c - 0x80);
}

// Runs of characters the encoder can hold are encoded whole (so stateful encodings shift
// properly); the others become entities in between.
QByteArray encodeWithConverter(const QByteArray &name, const QString &text)
{
    // Remembers, for this call only, whether each code point can be encoded, so a character that
    // repeats in the text is probed once.
    QHash<char32_t, bool> known;
    auto encodable = [&](char32_t cp) {
        auto it = known.constFind(cp);
        if (it != known.constEnd())
            return *it;
        // A new encoder for each character: one that has met a character it cannot hold stays
        // in error.
        QStringEncoder probe(name.constData(), QStringConverter::Flag::Stateless);
        const QByteArray bytes = probe(QString::fromUcs4(&cp, 1));
        // An empty result also counts as not holdable, so a character the converter drops without
        // setting an error still becomes an entity.
        const bool ok = !probe.hasError() && !bytes.isEmpty();
        known.insert(cp, ok);
        return ok;
    };
    QByteArray out;
    QString run;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        // A stateful encoding (ISO-2022-JP) shifts back to ASCII only before an ASCII character:
        // encode one after the run and drop it again.
        run += QLatin1Char('a');
        // Each run gets a new encoder, so it starts in the initial shift state. The trailing ASCII
        // character brings it back, so the entity that follows is read as ASCII.
        QStringEncoder encoder(name.constData());
        QByteArray bytes = encoder(run);
        if (bytes.endsWith('a'))
            bytes.chop(1);
        out += bytes;
        run.clear();
    };
    for (char32_t cp : text.toUcs4()) {
        // ASCII joins the run without a probe, and only non-ASCII is tested. E.g. "a" U+4E2D "b"
        // in a charset without U+4E2D gives "a", then "&#20013;", then "b".
        if (cp < 0x80 || encodable(cp)) {
            run += QString::fromUcs4(&cp, 1);
        } else {
            flush();
            appendEntity(out, cp);
        }
    }
    // The last run, which ends the text rather than an entity, is written here.
    flush();
    return out;
}

} // namespace

QString canonicalEncodingName(const QString &label)
{
    // For example, " Latin1 " -> "windows-1252"; a label not in the table gives the empty string.
    return encodingLabels().value(label.trimmed().toLower());
}

QStringList encodingNames()
{
    QStringList names;
    for (const auto &e : kEncodings) {
        const QString name = QString::fromLatin1(e.name);
        // Decoding empty bytes only tests that the name resolves and that a converter exists.
        // windows-1252 and x-user-defined always pass; other names depend on the converters Qt
        // has.
        if (decodeWithCharset({}, name))
            names.append(name);
    }
    return names;
}

QByteArray encodeInCharset(const QString &text, const QString &charset)
{
    const QString name = canonicalEncodingName(charset);
    // UTF-16 names are written as UTF-8, the same as labels that name no encoding.
    if (name.isEmpty() || name == QLatin1String("UTF-8") || name.startsWith(QLatin1String("UTF-16")))
        return text.toUtf8();
    if (name == QLatin1String("windows-1252"))
        return encodeWindows1252(text);
    if (name == QLatin1String("x-user-defined"))
        return encodeUserDefined(text);
    // A name Qt has no encoder for also gives UTF-8; the two web-defined names never reach this
    // test.
    if (!QStringEncoder(name.toLatin1().constData()).isValid())
        return text.toUtf8();
    return encodeWithConverter(name.toLatin1(), text);
}

std::optional<QString> decodeWithCharset(const QByteArray &bytes, const QString &charset)
{
    const QString name = canonicalEncodingName(charset);
    if (name.isEmpty())
        return std::nullopt;
    // The two web-defined names are decoded here, before Qt is asked, so Qt's converter of the
    // same name is never used for them.
    if (name == QLatin1String("windows-1252"))
        return decodeByteWise(bytes, windows1252Char);
    if (name == QLatin1String("x-user-defined"))
        return decodeByteWise(bytes, userDefinedChar);
    // Stateless: bytes cut short at the end read as a replacement character rather than as nothing
    // (Qt's own UTF-8 decoder; the ICU ones still keep such bytes to themselves).
    QStringDecoder decoder(name.toLatin1().constData(), QStringConverter::Flag::Stateless);
    // A name that Qt cannot decode gives nullopt, as an unknown label does.
    if (!decoder.isValid())
        return std::nullopt;
    return QString(decoder(bytes));
}
