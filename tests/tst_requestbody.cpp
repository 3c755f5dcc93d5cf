// Reading recorded bodies for the request window: form fields from exact bytes, the multipart
// parts, the readable text and the hex lines.
#include "core/requestbody.h"
#include "webview/formencoder.h"

#include <QtTest>

using Fields = QList<FormField>;
// Registers FormField as a metatype, so the data tables can hold the Fields columns that the
// parser results are compared against.
Q_DECLARE_METATYPE(FormField)

namespace {
// Builds one expected field from a name and a value, which keeps the table rows to one short line
// each.
FormField field(const QString &name, const QString &value) { return {name, value}; }
} // namespace

// Each private slot is one test. A slot named X_data fills the table that QTest then runs X over,
// once for each row.
class TstRequestBody : public QObject
{
    Q_OBJECT
private slots:
    // Splits a Content-Type value into its lowercased media type, its boundary parameter and a
    // charset. The charset is given in the canonical name the decoders use, or empty when the
    // value names none or names one that is not known.
    void contentType_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("media");
        QTest::addColumn<QByteArray>("boundary");
        QTest::addColumn<QString>("charset");
        QTest::newRow("urlencoded") << QByteArray("application/x-www-form-urlencoded") << QByteArray("application/x-www-form-urlencoded")
                                    << QByteArray() << QString();
        // The media type comes back lowercased, but the boundary keeps its case, because the
        // delimiter lines in the body must match it byte for byte.
        QTest::newRow("multipart") << QByteArray("Multipart/Form-Data; boundary=----WebKitFormBoundaryAb12")
                                   << QByteArray("multipart/form-data") << QByteArray("----WebKitFormBoundaryAb12")
                                   << QString();
        // The space before ';', the upper-case parameter names and the quotes are all accepted.
        // The ';' inside the quoted boundary is part of the value, not a separator. The label
        // iso-8859-1 comes back as windows-1252.
        QTest::newRow("quoted, any case") << QByteArray("text/plain ; Charset=\"iso-8859-1\"; BOUNDARY=\"a;b\"")
                                          << QByteArray("text/plain") << QByteArray("a;b") << QStringLiteral("windows-1252");
        // A charset that is not known gives an empty QString rather than a guess, so callers can
        // fall back to their own default.
        QTest::newRow("unknown charset") << QByteArray("text/plain; charset=no-such-set") << QByteArray("text/plain")
                                         << QByteArray() << QString();
        // An empty header gives empty results in all three columns.
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray() << QString();
    }
    void contentType()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, media);
        QFETCH(QByteArray, boundary);
        QFETCH(QString, charset);
        QCOMPARE(contentMediaType(contentType), media);
        QCOMPARE(contentTypeParameter(contentType, "boundary"), boundary);
        QCOMPARE(bodyCharset(contentType), charset);
    }

    // One table both ways: a label names the same encoding for the bytes a form sends and for
    // reading them back. "latin1" and "iso-8859-1" pages post windows-1252, whose 0x80-0x9F are
    // letters, not control characters.
    void oneCharsetTableBothWays_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        const QString quotes = QStringLiteral("\u20ac\u201a\u201e\u2026");
        // All four labels here resolve to windows-1252 and encode the same four characters to the
        // same four bytes. This includes "ascii", so text outside ASCII still gets bytes rather
        // than being dropped.
        QTest::newRow("latin1") << QStringLiteral("latin1") << quotes << QByteArray("\x80\x82\x84\x85");
        QTest::newRow("ISO-8859-1") << QStringLiteral("ISO-8859-1") << quotes << QByteArray("\x80\x82\x84\x85");
        QTest::newRow("ascii") << QStringLiteral("ascii") << quotes << QByteArray("\x80\x82\x84\x85");
        QTest::newRow("windows-1252") << QStringLiteral("windows-1252") << quotes << QByteArray("\x80\x82\x84\x85");
        // The sjis and Shift_JIS rows check that an alias and the registered name reach one
        // encoding. The euc-kr and cp1251 rows do the same for a Korean and a Cyrillic encoding.
        QTest::newRow("sjis") << QStringLiteral("sjis") << QStringLiteral("\u65e5\u672c") << QByteArray("\x93\xfa\x96\x7b");
        QTest::newRow("Shift_JIS") << QStringLiteral("Shift_JIS") << QStringLiteral("\u65e5\u672c") << QByteArray("\x93\xfa\x96\x7b");
        QTest::newRow("euc-kr") << QStringLiteral("euc-kr") << QStringLiteral("\ud55c\uad6d") << QByteArray("\xc7\xd1\xb1\xb9");
        // The row name differs from its label: the label cp1251 is expected to resolve to the
        // encoding the row is named after.
        QTest::newRow("windows-1251") << QStringLiteral("cp1251") << QStringLiteral("\u0416") << QByteArray("\xc6");
    }
    void oneCharsetTableBothWays()
    {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        // The sending side: the label as a form would name it turns the text into the expected
        // bytes.
        QCOMPARE(encodeInCharset(text, label), bytes);
        // The reading side: the same label, found in a Content-Type, must resolve to the same
        // canonical name. If the two sides used separate tables, a body could be sent in one
        // encoding and read back in another.
        const QString charset = bodyCharset("application/x-www-form-urlencoded; charset=" + label.toLatin1());
        QCOMPARE(charset, canonicalEncodingName(label));
        QCOMPARE(decodeInCharset(bytes, charset), text);
        // A form's field sent in it reads back as the page's text, and its bytes stay as sent.
        const QByteArray body = encodeFormBody({FormEntry::text("v", text)}, FormEnctype::UrlEncoded, label, {});
        // The expected body is built with QByteArray::toPercentEncoding, so the form encoder must
        // escape exactly the bytes that Qt's default escapes, and no others.
        QCOMPARE(body, "v=" + bytes.toPercentEncoding());
        // Decoding the sent body with the resolved charset must give back the original field
        // unchanged.
        QCOMPARE(parseUrlEncoded(body, charset), Fields{field("v", text)});
    }

    void urlEncoded_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<Fields>("fields");
        // '+' becomes a space. A well-formed escape is decoded, while "%zz" and the "%4" cut off
        // at the end stay as literal text. A pair with no '=' ("c") becomes a field with an empty
        // value.
        QTest::newRow("plus, escapes, bad escapes") << QByteArray("a=1+2&b=%41%zz%4&c") << QStringLiteral("UTF-8")
            << Fields{field("a", "1 2"), field("b", "A%zz%4"), field("c", "")};
        // Empty pairs between or around '&' are dropped, but "=v" is kept as a field with an empty
        // name. Only the first '=' splits, so "y=z" stays whole in the value.
        QTest::newRow("empty pairs, '=' in a value") << QByteArray("&&a=&=v&x=y=z&") << QStringLiteral("UTF-8")
            << Fields{field("a", ""), field("", "v"), field("x", "y=z")};
        // Escapes are decoded only after the body is split, so an escaped '&' or '=' ends up in
        // the name or value and never splits a pair. An escaped '+' stays a plus and does not
        // become a space.
        QTest::newRow("escaped separators") << QByteArray("k%26%3D=%2B%26") << QStringLiteral("UTF-8")
            << Fields{field("k&=", "+&")};
        QTest::newRow("utf-8") << QByteArray("n%C3%A9=%E2%82%AC") << QStringLiteral("UTF-8")
            << Fields{field(QStringLiteral("n\u00e9"), QStringLiteral("\u20ac"))};
        QTest::newRow("windows-1252") << QByteArray("n%E9=%80") << QStringLiteral("windows-1252")
            << Fields{field(QStringLiteral("n\u00e9"), QStringLiteral("\u20ac"))};
        // With a charset named, a byte sequence that is not valid in it becomes U+FFFD. There is
        // no fallback to Latin-1 in this case.
        QTest::newRow("bad utf-8") << QByteArray("v=%FF") << QStringLiteral("UTF-8")
            << Fields{field("v", QStringLiteral("\ufffd"))};
        // A multi-byte sequence cut off by the end of the value also becomes U+FFFD, so the parser
        // does not run past the field.
        QTest::newRow("utf-8 cut short at the end") << QByteArray("v=caf%E9") << QStringLiteral("UTF-8")
            << Fields{field("v", QStringLiteral("caf\ufffd"))};
        // An empty body gives no fields at all, not one empty field.
        QTest::newRow("empty body") << QByteArray() << QStringLiteral("UTF-8") << Fields{};
        // No charset named: each name and value is UTF-8 where it is exactly that, else Latin-1,
        // so no byte is lost (the HAR file's params and the request window read alike).
        QTest::newRow("unnamed, utf-8") << QByteArray("n%C3%A9=%E2%82%AC") << QString()
            << Fields{field(QStringLiteral("n\u00e9"), QStringLiteral("\u20ac"))};
        // The name and the value are judged separately. The name's bytes are valid UTF-8 and
        // decode as é. The value's two bytes are not valid UTF-8, so each one becomes the Latin-1
        // character with the same code.
        QTest::newRow("unnamed, not utf-8") << QByteArray("n%C3%A9=%E9%80") << QString()
            << Fields{field(QStringLiteral("n\u00e9"), QStringLiteral("\u00e9\u0080"))};
        // These bytes are valid UTF-8 for a byte order mark, yet they are read as Latin-1. The
        // mark therefore stays as three visible characters instead of being silently dropped.
        QTest::newRow("unnamed, byte order mark") << QByteArray("b=%EF%BB%BFx") << QString()
            << Fields{field("b", QStringLiteral("\u00ef\u00bb\u00bfx"))};
    }
    void urlEncoded()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, charset);
        QFETCH(Fields, fields);
        QCOMPARE(parseUrlEncoded(body, charset), fields);
    }

    void textPlain_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<Fields>("fields");
        // Fields end only at CRLF, and only the first '=' splits a line. A line without '='
        // becomes a name with an empty value.
        QTest::newRow("lines") << QByteArray("a=1\r\nb=x=y\r\nnoeq\r\n") << QStringLiteral("UTF-8")
            << Fields{field("a", "1"), field("b", "x=y"), field("noeq", "")};
        // A bare LF does not end a field, so "1\nb" is one value. The last line counts as a field
        // even without a closing CRLF. Unlike url-encoded bodies, '%' and '+' are left as they
        // are.
        QTest::newRow("last line open, bare LF kept") << QByteArray("a=1\nb\r\nc=%41+") << QStringLiteral("UTF-8")
            << Fields{field("a", "1\nb"), field("c", "%41+")};
        // The empty line between the two CRLFs is a field with an empty name and an empty value.
        QTest::newRow("empty line") << QByteArray("a=1\r\n\r\n") << QStringLiteral("UTF-8")
            << Fields{field("a", "1"), field("", "")};
        QTest::newRow("windows-1252") << QByteArray("n\xe9=\x80\r\n") << QStringLiteral("windows-1252")
            << Fields{field(QStringLiteral("n\u00e9"), QStringLiteral("\u20ac"))};
    }
    void textPlain()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, charset);
        QFETCH(Fields, fields);
        QCOMPARE(parseTextPlain(body, charset), fields);
    }

    // What the engine's encoding of a form gives, read back, is the form's entries.
    void formBodiesReadBack_data()
    {
        QTest::addColumn<int>("enctype");
        QTest::addColumn<QString>("charset");
        QTest::newRow("urlencoded utf-8") << int(FormEnctype::UrlEncoded) << QStringLiteral("UTF-8");
        QTest::newRow("urlencoded windows-1252") << int(FormEnctype::UrlEncoded) << QStringLiteral("windows-1252");
        QTest::newRow("text/plain utf-8") << int(FormEnctype::TextPlain) << QStringLiteral("UTF-8");
        QTest::newRow("text/plain windows-1252") << int(FormEnctype::TextPlain) << QStringLiteral("windows-1252");
    }
    void formBodiesReadBack()
    {
        QFETCH(int, enctype);
        QFETCH(QString, charset);
        // These entries hold every character the url-encoded format treats as special: a space,
        // '&', '=', '+', '%' and "%25". There is also an empty name, non-ASCII text and an empty
        // value. No value holds a line break, so the text/plain split stays exact.
        const QList<FormEntry> entries{FormEntry::text("a b", "x&y=z+%25 %"), FormEntry::text("", "empty name"),
                                       FormEntry::text(QStringLiteral("\u00e9"), QStringLiteral("\u00e0\u00fc")),
                                       FormEntry::text("last", "")};
        const QByteArray body = encodeFormBody(entries, FormEnctype(enctype), charset, {});
        // The parser is picked to match the encoding used, and both are given the same charset, so
        // the round trip has to be lossless in all four rows.
        const Fields got = FormEnctype(enctype) == FormEnctype::UrlEncoded ? parseUrlEncoded(body, charset)
                                                                           : parseTextPlain(body, charset);
        QCOMPARE(got.size(), entries.size());
        for (int i = 0; i < entries.size(); ++i) {
            QCOMPARE(got.at(i).name, entries.at(i).name);
            QCOMPARE(got.at(i).value, entries.at(i).value);
        }
    }

    void multipart()
    {
        // A text field, then a binary file whose bytes hold a line that nearly is the delimiter.
        const QByteArray file("\x00\x01\xff\r\n--XyY\r\n--Xy", 16);
        // The second part's file holds "--XyY" and ends in "--Xy". Both start like the delimiter,
        // so the parser has to match the whole "\r\n--XyZ" line to find where the file ends.
        const QByteArray body = QByteArray("--XyZ\r\n"
                                           "Content-Disposition: form-data; name=\"t\"\r\n\r\n"
                                           "hello\r\nworld\r\n"
                                           "--XyZ\r\n"
                                           "content-disposition: form-data; name=\"f\"; filename=\"a;b.bin\"\r\n"
                                           "Content-Type: application/octet-stream\r\n\r\n")
            + file + "\r\n--XyZ\r\n"
                     "Content-Disposition: form-data; name=\"empty\"; filename=\"\"\r\n\r\n"
                     "\r\n--XyZ--\r\n";
        // The boundary is passed without its leading "--". The parser adds the dashes itself.
        const MultipartBody parsed = parseMultipart(body, "XyZ");
        QVERIFY(parsed.complete);
        QCOMPARE(parsed.parts.size(), 3);
        // A part with no filename parameter has hasFileName false. Its data stops before the CRLF
        // that comes before the next delimiter, so the inner CRLF of "hello\r\nworld" is kept.
        QCOMPARE(parsed.parts.at(0), (MultipartPart{"t", {}, false, {}, "hello\r\nworld"}));
        // The filename is quoted and holds a ';', which must not end the parameter. The header
        // name is lowercase here, so header names are matched without regard to case.
        QCOMPARE(parsed.parts.at(1), (MultipartPart{"f", "a;b.bin", true, "application/octet-stream", file}));
        // filename="" still sets hasFileName, which keeps an empty file input apart from a text
        // field. The empty line before the closing delimiter gives empty data.
        QCOMPARE(parsed.parts.at(2), (MultipartPart{"empty", "", true, {}, {}}));

        // Cut short inside the second part: the first is read, the body is not complete.
        const MultipartBody cut = parseMultipart(body.left(body.indexOf("hello") + 60), "XyZ");
        QVERIFY(!cut.complete);
        QCOMPARE(cut.parts.size(), 1);
        QCOMPARE(cut.parts.at(0).data, QByteArray("hello\r\nworld"));
        // Another boundary, or none, reads nothing.
        QVERIFY(parseMultipart(body, "Xy").parts.isEmpty());
        QVERIFY(!parseMultipart(body, "Xy").complete);
        // An empty boundary matches nothing and gives no parts.
        QVERIFY(parseMultipart(body, {}).parts.isEmpty());
        // A form without entries sends the closing line alone.
        const MultipartBody none = parseMultipart("--XyZ--\r\n", "XyZ");
        QVERIFY(none.complete);
        QVERIFY(none.parts.isEmpty());
        // Bytes after the closing delimiter are not part of a well-formed body.
        QVERIFY(!parseMultipart("--XyZ--\r\nmore", "XyZ").complete);
    }

    void multipartOfTheEncoder()
    {
        QByteArray all;
        // The file holds all 256 byte values, so any byte the encoder or parser changed or dropped
        // would show in the comparison at the end.
        for (int i = 0; i < 256; ++i)
            all += char(i);
        const QList<FormEntry> entries{FormEntry::text("note", "line 1\r\nline 2"),
                                       FormEntry::file("upload", QStringLiteral("b\u00e4r.bin"), "application/x-thing", all),
                                       FormEntry::file("none", "", "", {})};
        // The round trip uses the boundary the encoder itself would use, so the parser must never
        // find it inside the encoded data.
        const QByteArray boundary = makeMultipartBoundary();
        const QByteArray body = encodeMultipart(entries, QStringLiteral("UTF-8"), boundary);
        const MultipartBody parsed = parseMultipart(body, boundary);
        QVERIFY(parsed.complete);
        QCOMPARE(parsed.parts.size(), 3);
        QCOMPARE(parsed.parts.at(0).data, QByteArray("line 1\r\nline 2"));
        QCOMPARE(parsed.parts.at(1).name, QByteArray("upload"));
        // The file name comes back as the raw bytes the encoder wrote. Decoding them as UTF-8, the
        // charset passed to encodeMultipart, gives back the original name.
        QCOMPARE(decodeInCharset(parsed.parts.at(1).fileName, QStringLiteral("UTF-8")), QStringLiteral("b\u00e4r.bin"));
        QCOMPARE(parsed.parts.at(1).contentType, QByteArray("application/x-thing"));
        QCOMPARE(parsed.parts.at(1).data, all);
        // A file entry with an empty name and empty contents still reads back as a file part with
        // no data.
        QVERIFY(parsed.parts.at(2).hasFileName);
        QVERIFY(parsed.parts.at(2).data.isEmpty());
    }

    void readable()
    {
        // The byte count of 23 is given explicitly, because the literal holds a zero byte that
        // would otherwise end it.
        const QByteArray bytes("a\r\nb\nc\rd\te\0f\x1f\x7f\x80\xff\\x41\r\r\n", 23);
        // CRLF and LF both become a newline, and a lone CR becomes U+240D. Tab, zero, 0x1F and DEL
        // are shown as their Control Pictures. Bytes at 0x80 and above are shown as upper-case \x
        // escapes. The literal backslash text "\x41" passes through unchanged, so the output can
        // look the same as an escaped byte.
        QCOMPARE(readableBytes(bytes), QStringLiteral("a\nb\nc\u240dd\u2409e\u2400f\u241f\u2421\\x80\\xFF\\x41\u240d\n"));
        // Empty input gives a null QString.
        QCOMPARE(readableBytes({}), QString());
    }

    void hexLines()
    {
        QByteArray b;
        // Each byte is i*4 for i from 0 to 64. Bytes 62 and 63 are therefore 248 and 252, which
        // print as F8 and FC.
        for (int i = 0; i < 65; ++i)
            b += char(i * 4);
        QCOMPARE(hexPreview(b.left(3)), QStringLiteral("00 04 08"));
        const QString full = hexPreview(b.left(64));
        // 64 bytes take two hex digits each, with 63 single spaces between them: 64*3-1 = 191
        // characters, with no trailing space.
        QCOMPARE(full.size(), 64 * 3 - 1);
        QVERIFY(full.endsWith(QStringLiteral("F8 FC")));
        // At 65 bytes, the preview stops after 64 and adds a space and an ellipsis, so it never
        // grows past 193 characters.
        QCOMPARE(hexPreview(b), full + QStringLiteral(" \u2026"));
        QCOMPARE(hexPreview({}), QString());

        // Offsets are printed as eight upper-case hex digits, with zeros in front.
        QCOMPARE(hexOffsetText(0x1a2b30), QStringLiteral("001A2B30"));
        // Three bytes shown in a row four bytes wide: "41 00 FF" followed by three spaces, which
        // is the width one more " XX" would take. This keeps the ASCII column lined up on a short
        // last line.
        QCOMPARE(hexBytesText("A\0\xff", 3, 4), QStringLiteral("41 00 FF   "));
        // Bytes outside the printable ASCII range become '.', while '~' and the space are kept.
        QCOMPARE(hexAsciiText("A\0\xff~ ", 5), QStringLiteral("A..~ "));
    }
};

// No application object is created.
QTEST_APPLESS_MAIN(TstRequestBody)
#include "tst_requestbody.moc"
