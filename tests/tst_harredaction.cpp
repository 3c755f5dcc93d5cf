// A HAR file saved without secrets: no secret byte is left in it, what was taken out is listed,
// everything else is as a file with its secrets holds it, and the file opens again with its marks.
#include "tests/support/exchangefixtures.h"
#include "core/curlcommand.h"
#include "core/harreader.h"
#include "core/harredaction.h"
#include "core/harwriter.h"
#include "core/utctime.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// Registers HarRow with Qt's meta-type system, so a QTest data column can hold it and QFETCH can
// read it back.
Q_DECLARE_METATYPE(HarRow)

namespace {

// Builds a minimal recorded row from the given URL, method, body and content type. The recording
// time is fixed in milliseconds since the epoch, so every run writes the same bytes. The window is
// the main one. With no arguments past the URL, the row is a bodiless GET, like a plain page
// visit.
HarRow row(const QByteArray &url, const QByteArray &method = "GET", const QByteArray &body = {},
           const QByteArray &contentType = {})
{
    HarRow r;
    r.url = url;
    r.request.method = method;
    r.request.body = body;
    r.request.contentType = contentType;
    r.request.recorded = utcFromMSecsSinceEpoch(1765000000000);
    r.request.window = RequestWindow::Main;
    return r;
}

// A document that does not parse, or has no entries, yields an empty object. Later lookups then
// read as undefined and fail their comparisons instead of crashing.
QJsonObject onlyEntry(const QByteArray &document)
{
    return QJsonDocument::fromJson(document)[QStringLiteral("log")][QStringLiteral("entries")][0].toObject();
}

// A row of a form whose password inputs had these names, sent in that charset.
HarRow form(const QByteArray &body, const QByteArray &contentType, const QString &charset, const QStringList &passwords)
{
    // The row posts to a fixed address. The form record pairs the charset the form was sent in
    // with the names of its password inputs. Redaction must honour those names whatever they look
    // like.
    HarRow r = row("https://id.test/form", "POST", body, contentType);
    r.request.form = {charset, passwords};
    return r;
}

// The file's bytes, and its body's bytes where they are written as base64: a secret must be in
// neither.
QByteArray readable(const QByteArray &document)
{
    // Only the first entry's postData is looked at, so this suits documents holding one row. For a
    // base64 body the decoded bytes are appended after a newline. One substring search then covers
    // the file as written and the body as a reader gets it back.
    const QJsonObject postData = onlyEntry(document)[QStringLiteral("request")][QStringLiteral("postData")].toObject();
    if (postData[QStringLiteral("encoding")].toString() != QStringLiteral("base64"))
        return document;
    return document + '\n' + QByteArray::fromBase64(postData[QStringLiteral("text")].toString().toLatin1());
}

// A missing or non-array value gives an empty list. That is how an entry with nothing taken out
// compares equal to an empty "taken" column.
QStringList strings(const QJsonValue &array)
{
    QStringList out;
    for (const QJsonValue &v : array.toArray())
        out << v.toString();
    return out;
}

} // namespace

// Each slot is a Qt Test case. A slot ending in _data fills rows, and its namesake slot runs once
// for each row.
class TestHarRedaction : public QObject
{
    Q_OBJECT
private slots:
    void noSecretIsLeft_data()
    {
        QTest::addColumn<HarRow>("row");
        QTest::addColumn<QByteArrayList>("secrets"); // none of them may be in the file
        QTest::addColumn<QByteArrayList>("kept");    // every one of them must be
        // The exact list, in order, expected in the entry's _redacted array. Each item is
        // "<place>: <field name>", or just "body" when the body goes whole.
        QTest::addColumn<QStringList>("taken");

        // The name match ignores case ("Password"). Only the value's leading "hunter2" is listed
        // as a secret, so the check holds whether the value is written escaped or not. The other
        // fields' names and values stay.
        QTest::newRow("sign-in post")
            << row("https://id.test/login", "POST", "user=alice&Password=hunter2%21x&remember=on",
                   "application/x-www-form-urlencoded")
            << QByteArrayList{"hunter2"} << QByteArrayList{"alice", "remember"} << QStringList{"body: Password"};
        // Query names match regardless of case ("SESSION"). The unrelated code parameter and the
        // fragment after '#' must come through as they were.
        QTest::newRow("token-carrying navigation")
            << row("https://app.test/cb?code=7&access_token=eyJhbGciOi.xyz&SESSION=s3ss10n#state=1")
            << QByteArrayList{"eyJhbGciOi", "s3ss10n"} << QByteArrayList{"code=7", "#state=1"}
            << QStringList{"query: access_token", "query: SESSION"};
        // Secret names are found at any depth (token inside auth). A number is taken out as well
        // as a string (api_key). An object under a secret name goes whole, with its nested array.
        // The parent key "auth" stays because its own name is not secret.
        QTest::newRow("JSON fetch with a token")
            << row("https://api.test/v1", "POST",
                   R"({"user":"alice","auth":{"token":"tok-9f8e7d","refresh_token":"ref-1a2b"},"api_key":31337,)"
                   R"("secret":{"nested":["sec-deep"]},"n":[1,2]})",
                   "application/json; charset=utf-8")
            << QByteArrayList{"tok-9f8e7d", "ref-1a2b", "31337", "sec-deep"} << QByteArrayList{"alice", "auth"}
            << QStringList{"body: token", "body: refresh_token", "body: api_key", "body: secret"};
        // Only the value of the part named passwd is taken out. The boundary lines, the closing
        // "--XyZ--" among them, and the other part stay.
        QTest::newRow("multipart sign-up")
            << row("https://id.test/signup", "POST",
                   "--XyZ\r\nContent-Disposition: form-data; name=\"login\"\r\n\r\nbob\r\n"
                   "--XyZ\r\nContent-Disposition: form-data; name=\"passwd\"\r\n\r\nmulti-pass-77\r\n--XyZ--\r\n",
                   "multipart/form-data; boundary=XyZ")
            << QByteArrayList{"multi-pass-77"} << QByteArrayList{"bob", "--XyZ--"} << QStringList{"body: passwd"};
        // A text/plain body's CRLF-separated name=value lines are treated as fields, so only the
        // client_secret line loses its value.
        QTest::newRow("text/plain form")
            << row("https://id.test/t", "POST", "name=carol\r\nclient_secret=cs-5566\r\n", "text/plain")
            << QByteArrayList{"cs-5566"} << QByteArrayList{"carol"} << QStringList{"body: client_secret"};
        // A body labelled JSON that does not parse cannot be split into fields, so all of it goes.
        // It is listed as plain "body" with no field name, and nothing is expected to stay.
        QTest::newRow("JSON that is not JSON is taken out whole")
            << row("https://api.test/v1", "POST", R"({"token": "broken-77" )", "application/json")
            << QByteArrayList{"broken-77"} << QByteArrayList{} << QStringList{"body"};
        // Names that merely contain a secret word are not matched. Nothing is removed, so
        // _redacted is expected to be empty.
        QTest::newRow("names that only hold a secret name are kept")
            << row("https://a.test/?tokenizer=yes&pwd_hint=long", "POST", "my_password_hint=dog",
                   "application/x-www-form-urlencoded")
            << QByteArrayList{} << QByteArrayList{"tokenizer=yes", "pwd_hint=long", "my_password_hint=dog"}
            << QStringList{};

        // Fields from password inputs, whatever their names say.
        const QByteArray urlencoded = "application/x-www-form-urlencoded";
        // Password inputs match by whole name: pin and pin22 keep their values while pin2 loses
        // its value.
        QTest::newRow("password input pin2, urlencoded")
            << form("user=alice&pin=1&pin2=4711-zz&pin22=keep-22", urlencoded, QStringLiteral("UTF-8"), {"pin2"})
            << QByteArrayList{"4711-zz"} << QByteArrayList{"alice", "pin=1", "pin22=keep-22"} << QStringList{"body: pin2"};
        // Both rules apply together: password goes by its name, credential by being a password
        // input. The field name and its '=' stay. The list follows the body's order.
        QTest::newRow("password input and a secret name, urlencoded")
            << form("password=pw-one&credential=cred-two", urlencoded, QStringLiteral("UTF-8"), {"credential"})
            << QByteArrayList{"pw-one", "cred-two"} << QByteArrayList{"credential="}
            << QStringList{"body: password", "body: credential"};
        // The escaped field name is compared after decoding in the form's declared charset. The
        // listed name is the decoded one. Field x, whose escaped value repeats bytes of that name,
        // keeps its value, so only names are matched.
        QTest::newRow("password input named in Shift_JIS, urlencoded")
            << form("id=bob&%88%C3%8F%D8=sjis-secret&x=%88%C3", urlencoded, QStringLiteral("Shift_JIS"),
                    {QStringLiteral("\u6697\u8a3c")})
            << QByteArrayList{"sjis-secret"} << QByteArrayList{"id=bob", "x=%88%C3"} << QStringList{"body: \u6697\u8a3c"};
        // The same name sent as another charset's bytes is not matched when the form declares
        // Shift_JIS. Names are decoded in the declared charset only, so this value stays and
        // nothing is listed.
        QTest::newRow("the same name sent in another charset is another field")
            << form("%E6%9A%97%E8%A8%BC=utf8-kept", urlencoded, QStringLiteral("Shift_JIS"), {QStringLiteral("\u6697\u8a3c")})
            << QByteArrayList{} << QByteArrayList{"utf8-kept"} << QStringList{};
        // A multipart name holding a quote and CRLF arrives escaped as %22 and %0D%0A. The
        // password list holds it unescaped. A match and the listed "body: a\"b\r\nc" show that the
        // part's name is unescaped before comparing.
        QTest::newRow("password input credential, multipart")
            << form("--XyZ\r\nContent-Disposition: form-data; name=\"login\"\r\n\r\nbob\r\n"
                    "--XyZ\r\nContent-Disposition: form-data; name=\"credential\"\r\n\r\nmp-cred-1\r\n"
                    "--XyZ\r\nContent-Disposition: form-data; name=\"a%22b%0D%0Ac\"\r\n\r\nmp-quoted-2\r\n--XyZ--\r\n",
                    "multipart/form-data; boundary=XyZ", QStringLiteral("UTF-8"),
                    {QStringLiteral("credential"), QStringLiteral("a\"b\r\nc")})
            << QByteArrayList{"mp-cred-1", "mp-quoted-2"} << QByteArrayList{"bob", "--XyZ--"}
            << QStringList{"body: credential", "body: a\"b\r\nc"};
        // As the row's name says, this body is written as base64, which is why the test reads
        // through readable(). The part name in the form's charset bytes matches the password name
        // only once decoded in that charset. The note part keeps its name.
        QTest::newRow("password input named in windows-1251, multipart (base64 in the file)")
            << form("--XyZ\r\nContent-Disposition: form-data; name=\"\xef\xe0\xf0\xee\xeb\xfc\"\r\n\r\ncp1251-secret\r\n"
                    "--XyZ\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\n\xe4\xe0\r\n--XyZ--\r\n",
                    "multipart/form-data; boundary=XyZ", QStringLiteral("windows-1251"),
                    {QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c")})
            << QByteArrayList{"cp1251-secret"} << QByteArrayList{"note"}
            << QStringList{"body: \u043f\u0430\u0440\u043e\u043b\u044c"};
        // A text/plain form follows the same whole-name rule: pin keeps its value, pin2 loses it.
        QTest::newRow("password input pin2, text/plain")
            << form("user=carol\r\npin2=tp-4711\r\npin=keep\r\n", "text/plain", QStringLiteral("UTF-8"), {"pin2"})
            << QByteArrayList{"tp-4711"} << QByteArrayList{"carol", "pin=keep"} << QStringList{"body: pin2"};
    }

    void noSecretIsLeft()
    {
        QFETCH(HarRow, row);
        QFETCH(QByteArrayList, secrets);
        QFETCH(QByteArrayList, kept);
        QFETCH(QStringList, taken);

        const QByteArray shared = harDocument({row}, HarSecrets::LeftOut);
        const QByteArray whole = harDocument({row}, HarSecrets::Kept);
        // The kept file is checked first: if a secret were not there, its absence from the shared
        // file would prove nothing about redaction.
        for (const QByteArray &secret : secrets) {
            QVERIFY2(readable(whole).contains(secret), secret.constData()); // the fixture does hold it
            QVERIFY2(!readable(shared).contains(secret), secret.constData());
        }
        for (const QByteArray &k : kept)
            QVERIFY2(readable(shared).contains(k), k.constData());

        const QJsonObject entry = onlyEntry(shared);
        // The list must match exactly and in order. For a row with nothing removed, a missing
        // _redacted array also compares equal to the empty list.
        QCOMPARE(strings(entry[QStringLiteral("_redacted")]), taken);
        const QJsonObject request = entry[QStringLiteral("request")].toObject();
        const QString text = request[QStringLiteral("postData")][QStringLiteral("text")].toString();
        const bool base64 = request[QStringLiteral("postData")][QStringLiteral("encoding")].toString() == QStringLiteral("base64");
        // bodySize must count the body as written after redaction. For base64 that is the decoded
        // bytes, otherwise the UTF-8 bytes of the text. Swapping a value for the mark changes the
        // length, so the original body's size would fail here.
        QCOMPARE(request[QStringLiteral("bodySize")].toInteger(),
                 base64 ? QByteArray::fromBase64(text.toLatin1()).size() : text.toUtf8().size());
        // In urlencoded bodies and query strings the mark is written percent-escaped, its brackets
        // as %5B and %5D. Either form counts.
        if (!taken.isEmpty())
            QVERIFY(shared.contains(kRedactedMark) || shared.contains("%5BREDACTED%5D"));
        // Every shared document sets the log-level flag, even one where no field was removed, as
        // in the row whose names only contain secret words.
        QCOMPARE(QJsonDocument::fromJson(shared)[QStringLiteral("log")][QStringLiteral("_redacted")].toBool(), true);
        // The kept file must carry neither the flag nor any mark.
        QVERIFY(!whole.contains("_redacted"));
        QVERIFY(!whole.contains("REDACTED"));
    }

    // Entries with their exchanges: the credentials of both sides' headers, cookies, addresses
    // and bodies go; what they are and everything else stays, WebSocket messages included.
    void noSecretOfAnExchangeIsLeft_data()
    {
        QTest::addColumn<int>("entry"); // of exchangefixture::entries(), and 6: a post whose exchange knows no headers
        QTest::addColumn<QByteArrayList>("secrets");
        QTest::addColumn<QByteArrayList>("kept");
        QTest::addColumn<QStringList>("taken");
        // Cookie values go from both the Cookie and Set-Cookie headers. Names and attributes
        // (Path, Expires, HttpOnly, Secure) stay, as do the parsed cookie's name and the image
        // type. Request cookies are listed as "cookie:", response ones as "set-cookie:".
        QTest::newRow("cookies sent and set") << 0 << QByteArrayList{"s3cr3tSid", "n3wSid", "dark"}
                                              << QByteArrayList{"theme=[REDACTED]; sid=[REDACTED]", "sid=[REDACTED]; Path=/; Expires=",
                                                                "HttpOnly; Secure", "\"name\":\"sid\"", "image/png"}
                                              << QStringList{"cookie: theme", "cookie: sid", "set-cookie: sid"};
        // The script's fetch loses its query key, its X-Api-Key value, its JSON password and the
        // response's access_token. The header name stays. The scope pair is searched with escaped
        // quotes because the response body sits in the file as a JSON string.
        QTest::newRow("a page script's JSON both ways")
            << 1 << QByteArrayList{"k3yInQuery", "headerK3y", "jsonPa55", "acc3ssTok"}
            << QByteArrayList{"visible", "\\\"scope\\\":\\\"read\\\"", "X-Api-Key"}
            << QStringList{"query: api_key", "body: password", "header: X-Api-Key", "response body: access_token"};
        // A WebSocket entry holds no credentials: its text and base64 messages and its handshake
        // values all stay, and nothing is listed.
        QTest::newRow("WebSocket messages stay") << 2 << QByteArrayList{}
                                                 << QByteArrayList{"hello", "AAH//g==", "dGhlIHNhbXBsZSBub25jZQ=="} << QStringList{};
        // The entry's own URL, the Referer and the redirect Location each lose secret query
        // values, the Location's mark written escaped. token occurs in two places yet is listed
        // once, so the list holds each name once.
        QTest::newRow("addresses: own, referrer, redirect")
            << 3 << QByteArrayList{"=abc", "refTok", "t0kenInLocation"}
            << QByteArrayList{"https://h.test/from?token=", "\"redirectURL\":\"https://h.test/new?token=%5BREDACTED%5D\""}
            << QStringList{"query: session", "query: token"};
        // Entry 6 is built in the test below: its exchange has no request headers and a body that
        // differs from the row's. The password still goes, and it is listed once.
        QTest::newRow("a post whose exchange has no headers") << 6 << QByteArrayList{"hunter2"} << QByteArrayList{"user=al"}
                                                              << QStringList{"body: password"};
        // For the failed post, the Authorization value loses its credential but keeps the "Basic"
        // scheme before the mark.
        QTest::newRow("credentials of a post that failed")
            << 5 << QByteArrayList{"hunter2", "dXNlcjpwYXNz"} << QByteArrayList{"Basic [REDACTED]", "user=al"}
            << QStringList{"body: password", "header: Authorization"};
    }
    void noSecretOfAnExchangeIsLeft()
    {
        QFETCH(int, entry);
        QFETCH(QByteArrayList, secrets);
        QFETCH(QByteArrayList, kept);
        QFETCH(QStringList, taken);
        QList<HarRow> entries = exchangefixture::entries();
        // The refused post again, its exchange without the headers the engine did not give, its
        // body not the row's (as when the capture and the engine differ on it).
        Exchange bare = entries[5].exchange.unpack();
        bare.requestHeaders.clear();
        bare.requestBody = "user=al&password=hunter2&from=engine";
        // Appending after the five fixtures makes this row index 6, the one named in the entry
        // column's note.
        entries.append(exchangefixture::row(entries[5].url, entries[5].request, bare));
        const HarRow row = entries.at(entry);
        // Every row used here must carry an exchange, otherwise the checks below would test the
        // plain row writer.
        QVERIFY(row.exchange);
        const QByteArray shared = harDocument({row}, HarSecrets::LeftOut);
        const QByteArray whole = harDocument({row}, HarSecrets::Kept);
        // Unlike the previous test, the file's bytes are searched as they stand, with no base64
        // decoding of bodies.
        for (const QByteArray &secret : secrets) {
            QVERIFY2(whole.contains(secret), secret.constData());
            QVERIFY2(!shared.contains(secret), secret.constData());
        }
        for (const QByteArray &k : kept)
            QVERIFY2(shared.contains(k), k.constData());
        const QJsonObject written = onlyEntry(shared);
        QCOMPARE(strings(written[QStringLiteral("_redacted")]), taken);
        // The sizes are of the text written.
        const QJsonObject content = written[QStringLiteral("response")][QStringLiteral("content")].toObject();
        // Only plain-text content is checked. Content written as base64 is skipped here.
        if (content.contains(QStringLiteral("text")) && !content.contains(QStringLiteral("encoding")))
            QCOMPARE(content[QStringLiteral("size")].toInteger(), content[QStringLiteral("text")].toString().toUtf8().size());

        // It opens again, its exchange with the marks.
        const HarReadResult read = readHar(shared);
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QVERIFY(read.redacted);
        // The shared file reads back as exactly one item, either a list row or an exchange that is
        // not a row. A redacted entry is neither dropped nor doubled.
        QCOMPARE(read.rows.size() + read.exchanges.size(), 1);
    }

    void decodedFieldsShowTheMark()
    {
        // The body's second field is password and the URL's first query parameter is token, which
        // fixes the indexes read below.
        const HarRow signIn = row("https://id.test/login?token=abc", "POST", "user=alice&password=pw",
                                  "application/x-www-form-urlencoded");
        const QJsonObject request = onlyEntry(harDocument({signIn}, HarSecrets::LeftOut))[QStringLiteral("request")].toObject();
        // The decoded params and queryString arrays hold the mark unescaped, unlike the body text
        // and URL, where it appears as %5BREDACTED%5D.
        QCOMPARE(request[QStringLiteral("postData")][QStringLiteral("params")][1][QStringLiteral("value")].toString(),
                 QString::fromLatin1(kRedactedMark));
        QCOMPARE(request[QStringLiteral("queryString")][0][QStringLiteral("value")].toString(),
                 QString::fromLatin1(kRedactedMark));
    }

    void redactedFileOpensWithItsMarks()
    {
        const QList<HarRow> rows{
            row("https://id.test/login", "POST", "user=alice&password=pw1", "application/x-www-form-urlencoded"),
            row("https://a.test/plain"),
        };
        const HarReadResult read = readHar(harDocument(rows, HarSecrets::LeftOut));
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        QVERIFY(read.ours);
        QVERIFY(read.redacted);
        QCOMPARE(read.rows.size(), 2);
        // Reading does not restore the secret: the body comes back with the escaped mark. The
        // request's doubt names the removed field, while the untouched second row has no doubt.
        QCOMPARE(read.rows[0].request.body, QByteArray("user=alice&password=%5BREDACTED%5D"));
        QVERIFY2(read.rows[0].request.doubt.contains(QStringLiteral("body: password")), qPrintable(read.rows[0].request.doubt));
        QCOMPARE(read.rows[1].request.doubt, QString());

        // The kept file reads back without the redacted flag and with the original body byte for
        // byte.
        const HarReadResult whole = readHar(harDocument(rows, HarSecrets::Kept));
        QVERIFY(!whole.redacted);
        QCOMPARE(whole.rows[0].request.body, rows[0].request.body);
    }

    // A file saved without secrets still says which fields were passwords, and opens again with
    // them; "Copy As cURL" sends the request whole.
    void passwordFieldsStayListed()
    {
        const HarRow signIn = form("user=dan&pin2=9911", "application/x-www-form-urlencoded", QStringLiteral("UTF-8"),
                                   {QStringLiteral("pin2")});
        const HarReadResult read = readHar(harDocument({signIn}, HarSecrets::LeftOut));
        QVERIFY2(read.error.isEmpty(), qPrintable(read.error));
        // The password field list survives the round trip through the redacted file, even though
        // the value is gone.
        QCOMPARE(read.rows[0].request.body, QByteArray("user=dan&pin2=%5BREDACTED%5D"));
        QCOMPARE(read.rows[0].request.form.passwordFields, QStringList{QStringLiteral("pin2")});
        // curlCommand is built from the row in memory, not from the file, so it carries the
        // original value.
        QVERIFY(curlCommand(signIn.request, signIn.url).contains("pin2=9911"));
    }

    // Credential headers match in any letter case ("set-cookie"), and so does a header whose name
    // is a secret word. Ordinary headers are not matched.
    void credentialHeaders_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("secret");
        QTest::newRow("Cookie") << QByteArray("Cookie") << true;
        QTest::newRow("set-cookie") << QByteArray("set-cookie") << true;
        QTest::newRow("Authorization") << QByteArray("Authorization") << true;
        QTest::newRow("Proxy-Authorization") << QByteArray("Proxy-Authorization") << true;
        QTest::newRow("X-Api-Key") << QByteArray("X-Api-Key") << true;
        QTest::newRow("a header named as a secret") << QByteArray("Token") << true;
        QTest::newRow("Content-Type") << QByteArray("Content-Type") << false;
        QTest::newRow("Accept") << QByteArray("Accept") << false;
    }

    void credentialHeaders()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, secret);
        const QByteArray value = "Bearer abc.def";
        // The test expects the bare mark for a secret header name and the value untouched for any
        // other.
        QCOMPARE(sharedHeaderValue(name, value), secret ? QByteArray(kRedactedMark) : value);
    }
};

// The redaction tests run under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHarRedaction)
#include "tst_harredaction.moc"
