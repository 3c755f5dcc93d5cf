// The list as a HAR file: each recorded request, its body kept byte for byte.
#include "tests/support/exchangefixtures.h"
#include "tests/support/harfixtures.h"
#include "tests/support/testgrid.h"
#include "core/requestbody.h"
#include "urllist/listgrid.h"
#include "core/listgriderror.h"
#include "core/recordingsession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

// Registers the record and row types as data-column types for QFETCH.
Q_DECLARE_METATYPE(RequestRecord)
Q_DECLARE_METATYPE(HarRow)

using Pairs = QList<std::pair<QString, QString>>;
// The alias lets the macro take the pair type: a template argument list with a comma cannot be
// passed to it directly.
Q_DECLARE_METATYPE(Pairs)

namespace {

QJsonObject parse(const QByteArray &document)
{
    // A parse error is only warned about. The root object comes back, empty for a bad document, so
    // the caller's comparisons fail with their own messages.
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << error.errorString();
    return json.object();
}

QJsonArray entriesOf(const QByteArray &document)
{
    return parse(document)[QStringLiteral("log")][QStringLiteral("entries")].toArray();
}

QJsonObject onlyEntry(const HarRow &row)
{
    // A row with no request writes no entry, so such a row gives an empty object here rather than
    // some other row's entry.
    const QJsonArray entries = entriesOf(harDocument({row}));
    return entries.size() == 1 ? entries.first().toObject() : QJsonObject();
}

Pairs pairsOf(const QJsonValue &array)
{
    // Each array item must be an object with name and value. A missing array gives an empty list.
    Pairs out;
    for (const QJsonValue &p : array.toArray())
        out.append({p[QStringLiteral("name")].toString(), p[QStringLiteral("value")].toString()});
    return out;
}

// The body a HAR reader gets back from postData.
QByteArray bodyOf(const QJsonObject &postData)
{
    const QString text = postData[QStringLiteral("text")].toString();
    if (postData[QStringLiteral("encoding")].toString() == QStringLiteral("base64"))
        return QByteArray::fromBase64(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return text.toUtf8();
}

// The entries of the recording with exchanges, by their URLs.
QJsonObject entryOf(const QJsonArray &entries, const QString &url)
{
    // The first entry whose request URL matches is returned. When none matches, the empty result
    // is caught by the caller's QVERIFY.
    for (const QJsonValue &e : entries)
        if (e[QStringLiteral("request")][QStringLiteral("url")].toString() == url)
            return e.toObject();
    return {};
}

QJsonValue at(const QJsonValue &value, const QString &path)
{
    QJsonValue v = value;
    // Each step that parses as an integer indexes an array, and any other step names an object
    // member. For example, "response/cookies/0/name" goes to response, then cookies, then item 0,
    // then name. A step that is not there yields Undefined, which rows compare against "absent".
    for (const QString &step : path.split(QLatin1Char('/'))) {
        bool index = false;
        const int i = step.toInt(&index);
        v = index ? v[i] : v[step];
    }
    return v;
}

} // namespace

class TestHarWriter : public QObject
{
    Q_OBJECT
private slots:
    // What an exchange adds to its entry, member by member: entry, its member (a path through
    // objects and arrays), the value written.
    void exchangesInEntries_data()
    {
        // url picks the fixture entry, path is the member to read, and value is what it must hold.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonValue>("value");
        const QString image = QStringLiteral("http://h.test/logo.png");
        // at() yields Undefined for a member that was not written, so comparing with this asserts
        // the member is absent.
        const QJsonValue absent(QJsonValue::Undefined);
        const auto add = [](const QString &url, const char *path, const QJsonValue &value) {
            QTest::addRow("%s %s", qPrintable(url.section(QLatin1Char('/'), 2)), path) << url << QString::fromLatin1(path) << value;
        };
        // A binary body over HTTP/1.1: base64, its head's size rebuilt, the rest of the transfer the body.
        add(image, "response/status", 200);
        add(image, "response/statusText", QStringLiteral("OK"));
        add(image, "response/httpVersion", QStringLiteral("HTTP/1.1"));
        add(image, "response/content/encoding", QStringLiteral("base64"));
        add(image, "response/content/text", QString::fromLatin1(exchangefixture::binaryBody().toBase64()));
        add(image, "response/content/size", 264);
        add(image, "response/content/mimeType", QStringLiteral("image/png"));
        add(image, "response/headersSize", 157);
        add(image, "response/bodySize", 243);
        // The sizes fit together: content size 264 is the decoded body, bodySize 243 is what
        // crossed the wire, and the compression saved is their difference, 264 − 243 = 21.
        add(image, "response/content/compression", 21);
        // The transfer size is the head plus the body: 157 + 243 = 400.
        add(image, "response/_transferSize", 400);
        add(image, "response/headers/1/name", QStringLiteral("Set-Cookie"));
        add(image, "response/cookies/0/name", QStringLiteral("sid"));
        add(image, "response/cookies/0/value", QStringLiteral("n3wSid"));
        add(image, "response/cookies/0/path", QStringLiteral("/"));
        add(image, "response/cookies/0/expires", QStringLiteral("2026-10-21T07:28:00.000Z"));
        add(image, "response/cookies/0/httpOnly", true);
        add(image, "response/cookies/0/secure", true);
        add(image, "request/httpVersion", QStringLiteral("HTTP/1.1"));
        // The Cookie header "theme=dark; sid=s3cr3tSid" is also written parsed, so request cookie
        // 1 is sid.
        add(image, "request/headers/1/value", QStringLiteral("theme=dark; sid=s3cr3tSid"));
        add(image, "request/cookies/1/name", QStringLiteral("sid"));
        add(image, "request/cookies/1/value", QStringLiteral("s3cr3tSid"));
        add(image, "serverIPAddress", QStringLiteral("127.0.0.1"));
        add(image, "_remoteAddress", QStringLiteral("127.0.0.1:8080"));
        add(image, "_resourceType", QStringLiteral("document"));
        // The entry starts at the exchange's start, 3 ms after the row's own recording time, which
        // is kept as _recorded.
        add(image, "startedDateTime", QStringLiteral("2026-03-04T05:06:07.092Z"));
        add(image, "_recorded", QStringLiteral("2026-03-04T05:06:07.089Z"));
        add(image, "timings/blocked", 0.25);
        // -1 is HAR's value for a phase that did not happen, here a name lookup and a TLS
        // handshake.
        add(image, "timings/dns", -1);
        add(image, "timings/ssl", -1);
        add(image, "timings/wait", 12.75);
        // time is the sum of the phases with values, here 18.125. The -1 phases add nothing.
        add(image, "time", 0.25 + 1.5 + 0.125 + 12.75 + 3.5);
        add(image, "_certain", true);

        // A redirect over HTTP/2, in a frame: no head size to rebuild, so no body size either.
        const QString redirect = QStringLiteral("https://h.test/old?session=abc");
        add(redirect, "response/status", 302);
        add(redirect, "response/redirectURL", QStringLiteral("https://h.test/new?token=t0kenInLocation"));
        // An HTTP/2 response has no text head to measure, so its head size is -1, and the body
        // size, derived from the head, is unknown as well.
        add(redirect, "response/headersSize", -1);
        add(redirect, "response/bodySize", -1);
        add(redirect, "response/content/size", 0);
        add(redirect, "response/content/text", QString());
        add(redirect, "serverIPAddress", QStringLiteral("2001:db8::1"));
        add(redirect, "_inFrame", true);
        add(redirect, "_frame", QStringLiteral("frame"));
        add(redirect, "_window", QStringLiteral("external"));

        // A failure: said in the response and in the entry's comment; HAR's required timings as 0.
        const QString refused = QStringLiteral("http://down.test/login");
        add(refused, "response/_error", QStringLiteral("net::ERR_CONNECTION_REFUSED"));
        add(refused, "response/_received", false);
        add(refused, "response/status", 0);
        add(refused, "comment", QStringLiteral("Failed: net::ERR_CONNECTION_REFUSED."));
        add(refused, "timings/send", 0);
        add(refused, "timings/wait", 0);
        // Lists the phases written as 0 only because HAR requires them, so a reader can tell them
        // from a measured zero.
        add(refused, "timings/_notMeasured", QJsonArray{"receive", "send", "wait"});
        add(refused, "time", 0.5);
        add(refused, "postData/text", absent); // the row's body is in request/postData
        add(refused, "request/postData/text", QStringLiteral("user=al&password=hunter2"));
        add(refused, "request/headers/1/name", QStringLiteral("Authorization"));

        // A page script's fetch: not a row; canceled, its body cut, which its content says.
        const QString fetch = QStringLiteral("http://h.test/api/token?api_key=k3yInQuery");
        // A page script's request is not a list row. _listRow tells the two kinds apart in the
        // file.
        add(fetch, "_listRow", false);
        add(fetch, "_resourceType", QStringLiteral("fetch"));
        add(fetch, "_canceled", true);
        // The fetch, which is not a list row, has no _certain member, while the image row carries
        // one.
        add(fetch, "_certain", absent);
        add(fetch, "comment", QStringLiteral("Canceled before it finished."));
        add(fetch, "request/method", QStringLiteral("POST"));
        add(fetch, "request/postData/mimeType", QStringLiteral("application/json"));
        add(fetch, "request/postData/text", QStringLiteral(R"({"user":"al","password":"jsonPa55","keep":"visible"})"));
        add(fetch, "request/_bodyDoubt", QStringLiteral("The engine gave the body in parts."));
        add(fetch, "request/queryString/0/value", QStringLiteral("k3yInQuery"));
        // The response JSON holds a non-ASCII key yet is written as text, since it is valid UTF-8.
        // The next row checks there is no encoding member.
        add(fetch, "response/content/text", QString::fromUtf8(R"({"access_token":"acc3ssTok","scope":"read","café":1})"));
        add(fetch, "response/content/encoding", absent);
        add(fetch, "response/content/comment", QStringLiteral("The body was still coming when the request was canceled."));
        // The body was cut by the cancel, so neither the transfer size nor the body size is known:
        // the first is absent, the second -1.
        add(fetch, "response/_transferSize", absent);
        add(fetch, "response/bodySize", -1);

        // A WebSocket: its handshake, and its messages as the browsers write them.
        const QString ws = QStringLiteral("ws://h.test/live");
        add(ws, "response/status", 101);
        add(ws, "_resourceType", QStringLiteral("websocket"));
        add(ws, "_unfinished", true);
        add(ws, "comment", QStringLiteral("Not finished when the file was saved."));
        add(ws, "_webSocketMessages/0/type", QStringLiteral("send"));
        add(ws, "_webSocketMessages/0/opcode", 1);
        // Message times are seconds since the epoch, with milliseconds as a fraction.
        add(ws, "_webSocketMessages/0/time", 1772600768.589);
        // A text frame's data is written as the text itself, quotes and non-ASCII included, with
        // no _size member.
        add(ws, "_webSocketMessages/0/data", QString::fromUtf8("hello \"caf\u00e9\""));
        add(ws, "_webSocketMessages/0/_size", absent);
        add(ws, "_webSocketMessages/1/type", QStringLiteral("receive"));
        add(ws, "_webSocketMessages/1/opcode", 2);
        add(ws, "_webSocketMessages/1/data", QStringLiteral("AAH//g=="));
        // This message's data is written as base64, marked by _encoding, with _size given beside
        // it.
        add(ws, "_webSocketMessages/2/_encoding", QStringLiteral("base64"));
        add(ws, "_webSocketMessages/2/data", QStringLiteral("4oI="));
        add(ws, "_webSocketMessages/2/_size", 3);
    }
    void exchangesInEntries()
    {
        QFETCH(QString, url);
        QFETCH(QString, path);
        QFETCH(QJsonValue, value);
        // The fixture entries are written together into one document, then the entry for this
        // row's URL is picked out.
        const QJsonObject entry = entryOf(entriesOf(harDocument(exchangefixture::entries())), url);
        QVERIFY(!entry.isEmpty());
        QCOMPARE(at(entry, path), value);
    }

    // The exchanges that are not rows go between the rows by their start times; the rows keep
    // their order (an imported row may be older than the one before it), and a row without a
    // request has no time to be placed by.
    void entriesInTimeOrder_data()
    {
        QTest::addColumn<QList<int>>("rowTimes");   // -1: a row without a request
        QTest::addColumn<QList<int>>("otherTimes");
        QTest::addColumn<QStringList>("order");     // r<i>: row i, o<i>: other i
        // Row times 10 and 30 with one other at 20 put the other between the two rows.
        QTest::newRow("between") << QList<int>{10, 30} << QList<int>{20} << QStringList{"r0", "o0", "r1"};
        QTest::newRow("before, after, unsorted")
            << QList<int>{10, 30} << QList<int>{40, 5, 20} << QStringList{"o1", "r0", "o2", "r1", "o0"};
        // An other starting at the same time as a row goes after it, and others with equal times
        // keep their input order.
        QTest::newRow("a tie goes after the row, others keep their order")
            << QList<int>{10} << QList<int>{10, 10} << QStringList{"r0", "o0", "o1"};
        // Rows keep list order even when out of time order. The other at 20 goes before row 0,
        // whose exchange starts at 30.
        QTest::newRow("rows out of time order") << QList<int>{30, 10} << QList<int>{20}
                                                << QStringList{"o0", "r0", "r1"};
        // Row 1 has no request, so it has no time and is not a place to put o0 after. o0 at 20
        // lands after row 1 and before row 2 at 30.
        QTest::newRow("an empty row is no mark") << QList<int>{10, -1, 30} << QList<int>{20}
                                                 << QStringList{"r0", "r1", "o0", "r2"};
        QTest::newRow("no rows") << QList<int>{} << QList<int>{2, 1} << QStringList{"o1", "o0"};
    }
    void entriesInTimeOrder()
    {
        QFETCH(QList<int>, rowTimes);
        QFETCH(QList<int>, otherTimes);
        QFETCH(QStringList, order);
        QList<HarRow> rows;
        for (int i = 0; i < rowTimes.size(); ++i) {
            // Rows are named "r<i>" and others "o<i>", so the loop below can tell them apart by
            // the first letter. A time of -1 gives an empty RequestRecord.
            HarRow row{"r" + QByteArray::number(i), rowTimes[i] < 0 ? RequestRecord() : exchangefixture::get(rowTimes[i])};
            if (i == 0 && rowTimes[i] >= 0) {
                // A row's time is its exchange's where it has one.
                Exchange x = exchangefixture::imagePage();
                x.started = exchangefixture::at(rowTimes[i]);
                // The recording time is set 1000 earlier than the exchange's start. If it were
                // used, "rows out of time order" would put row 0 at 30 − 1000, before o0, which
                // that row's expected order rules out.
                row.request.recorded = exchangefixture::at(rowTimes[i] - 1000);
                row.exchange = x;
            }
            rows.append(row);
        }
        QList<PackedExchange> others;
        for (int i = 0; i < otherTimes.size(); ++i) {
            Exchange x = exchangefixture::scriptFetch();
            x.url = "o" + QByteArray::number(i);
            x.started = exchangefixture::at(otherTimes[i]);
            others.append(x);
        }
        QStringList got;
        for (const HarRow &entry : harEntries(rows, others)) {
            got << QString::fromLatin1(entry.url);
            // listRow must be true for the rows and false for the exchanges placed between them.
            QCOMPARE(entry.listRow, entry.url.startsWith('r'));
        }
        QCOMPARE(got, order);
    }

    // Saving the list saves what the session recorded: rows with their exchanges, and the page
    // scripts' requests in time order.
    void theSessionsExchangesAreSaved()
    {
        RecordingSession session;
        const quint64 page = session.recordNavigation("http://h.test/logo.png", exchangefixture::get(0));
        Exchange tied = exchangefixture::imagePage();
        // Ties the image exchange to the first navigation's row through the id that
        // recordNavigation returned.
        tied.rowId = page;
        session.addExchange(tied);
        session.addExchange(exchangefixture::webSocket());
        const quint64 late = session.recordNavigation("http://h.test/plain", exchangefixture::get(2500));
        Exchange fetch = exchangefixture::scriptFetch();
        fetch.rowId = session.recordNavigation("http://h.test/gone", exchangefixture::get(900));
        session.remove({fetch.rowId}); // its row went before its response came: a request of its own
        session.addExchange(fetch);
        // The row recorded last got no exchange, so it is written from its request alone.
        QVERIFY(session.exchangeOfRow(late) == nullptr);

        QStringList urls;
        for (const QJsonValue &e : entriesOf(harDocument(harRows(session))))
            urls << e[QStringLiteral("request")][QStringLiteral("url")].toString();
        // The removed row writes no entry, but its fetch, added after the removal, is written as
        // an exchange of its own at its start time. The logo row comes first and the row recorded
        // at 2500 comes last.
        QCOMPARE(urls, (QStringList{"http://h.test/logo.png", "http://h.test/api/token?api_key=k3yInQuery",
                                    "ws://h.test/live", "http://h.test/plain"}));
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("list.har"));
        SaveHar(session, name);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The saved file must hold the same bytes as the document built from the same session.
        QCOMPARE(file.readAll(), harDocument(harRows(session)));
    }

    void formUrlencodedDecoding_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Pairs>("pairs");
        QTest::newRow("plain") << QByteArray("a=1&b=2") << Pairs{{"a", "1"}, {"b", "2"}};
        QTest::newRow("plus and escapes") << QByteArray("a=1+2%263&b=x%3Dy%2B")
                                          << Pairs{{"a", "1 2&3"}, {"b", "x=y+"}};
        // Only the first '=' splits a field, so the rest of it belongs to the value.
        QTest::newRow("first equals sign splits") << QByteArray("k=v=w") << Pairs{{"k", "v=w"}};
        // Empty pieces between '&' are skipped, and a name without '=' gets an empty value.
        QTest::newRow("no value, empty parts") << QByteArray("&a&&b=&") << Pairs{{"a", ""}, {"b", ""}};
        QTest::newRow("utf-8") << QByteArray("caf%C3%A9=%E2%82%AC") << Pairs{{QString::fromUtf8("caf\u00e9"), QString::fromUtf8("\u20ac")}};
        // When the escapes do not form UTF-8, the bytes are read as Latin-1, so %E9 becomes é and
        // %80 the code point U+0080.
        QTest::newRow("not utf-8 reads as latin-1") << QByteArray("caf%E9=%80") << Pairs{{QString::fromUtf8("caf\u00e9"), QString(QChar(0x80))}};
        QTest::newRow("empty") << QByteArray() << Pairs{};
    }
    void formUrlencodedDecoding()
    {
        QFETCH(QByteArray, text);
        QFETCH(Pairs, pairs);
        Pairs got;
        // An empty charset is passed, so the UTF-8 then Latin-1 reading above applies.
        for (const FormField &f : parseUrlEncoded(text, QString()))
            got.append({f.name, f.value});
        QCOMPARE(got, pairs);
    }

    void requestBodies_data()
    {
        QTest::addColumn<RequestRecord>("request");
        QTest::addColumn<bool>("base64");
        // params holds the expected decoded pairs, empty for any body that is not urlencoded.
        QTest::addColumn<Pairs>("params");  // only for urlencoded bodies
        using harfixture::formPost;
        const QList<FormEntry> fields{FormEntry::text("a", "1 2&3"), FormEntry::text(QString::fromUtf8("caf\u00e9"), "x=y")};
        const Pairs decoded{{"a", "1 2&3"}, {QString::fromUtf8("caf\u00e9"), "x=y"}};
        QByteArray binary;
        // All 256 byte values in a row, which is not valid UTF-8, so the body must be written as
        // base64.
        for (int i = 0; i < 256; ++i)
            binary += char(i);

        QTest::newRow("urlencoded") << formPost(fields, FormEnctype::UrlEncoded, "UTF-8") << false << decoded;
        // A windows-1252 form escapes its é as %E9: the params read it as Latin-1 (the same letter).
        QTest::newRow("urlencoded windows-1252") << formPost(fields, FormEnctype::UrlEncoded, "windows-1252") << false << decoded;
        // The urlencoded type is recognised whatever its letter case and with parameters after it.
        QTest::newRow("urlencoded, type with parameters")
            << harfixture::record("POST", "a=%C3%A9", "Application/X-WWW-Form-Urlencoded; charset=UTF-8") << false
            << Pairs{{"a", QString::fromUtf8("\u00e9")}};
        QTest::newRow("text/plain") << formPost(fields, FormEnctype::TextPlain, "UTF-8") << false << Pairs{};
        // Non-UTF-8 text/plain must go as base64, since JSON text cannot hold its bytes as they
        // are.
        QTest::newRow("text/plain not utf-8") << formPost(fields, FormEnctype::TextPlain, "windows-1252") << true << Pairs{};
        QTest::newRow("multipart") << formPost(fields, FormEnctype::Multipart, "UTF-8") << false << Pairs{};
        QTest::newRow("multipart with a binary file")
            << formPost({FormEntry::file("f", "b.bin", "application/octet-stream", binary)}, FormEnctype::Multipart, "UTF-8")
            << true << Pairs{};
        // A zero byte is valid UTF-8, so the body stays text.
        QTest::newRow("zero byte, utf-8") << harfixture::record("POST", QByteArray("a\0b", 3), "text/plain") << false << Pairs{};
        // Readers may drop a byte order mark from the start of a text.
        QTest::newRow("leading byte order mark") << harfixture::record("POST", "\xEF\xBB\xBFx", "text/plain") << true << Pairs{};
        // A byte order mark after the start is safe from readers, so that body stays text.
        QTest::newRow("inner byte order mark") << harfixture::record("POST", "x\xEF\xBB\xBF", "text/plain") << false << Pairs{};
        // UTF-8 forbids encoded surrogates, so these bytes are not valid text and go as base64.
        QTest::newRow("encoded surrogate is not utf-8") << harfixture::record("POST", "\xED\xA0\x80", "text/plain") << true << Pairs{};
        QTest::newRow("unknown type, empty body") << harfixture::record("POST", {}, {}) << false << Pairs{};
    }
    void requestBodies()
    {
        QFETCH(RequestRecord, request);
        QFETCH(bool, base64);
        QFETCH(Pairs, params);
        const QJsonObject r = onlyEntry({"http://h.test/post", request})[QStringLiteral("request")].toObject();
        QCOMPARE(r[QStringLiteral("method")].toString(), QStringLiteral("POST"));
        // bodySize is the raw body's byte count, whatever encoding the text is written in.
        QCOMPARE(r[QStringLiteral("bodySize")].toInteger(), request.body.size());
        // No request head was recorded, so its size is -1.
        QCOMPARE(r[QStringLiteral("headersSize")].toInt(), -1);
        const QJsonObject postData = r[QStringLiteral("postData")].toObject();
        QCOMPARE(postData[QStringLiteral("mimeType")].toString(), QString::fromLatin1(request.contentType));
        QCOMPARE(postData.contains(QStringLiteral("encoding")), base64);
        // The body must read back from postData byte for byte, through base64 where that is used.
        QCOMPARE(bodyOf(postData), request.body);
        // Decides the params case the same way the writer must: by the type's prefix, ignoring
        // case and any parameters.
        const bool urlencoded = request.contentType.toLower().startsWith("application/x-www-form-urlencoded");
        QCOMPARE(postData.contains(QStringLiteral("params")), urlencoded);
        QCOMPARE(pairsOf(postData[QStringLiteral("params")]), params);
        const Pairs headers = pairsOf(r[QStringLiteral("headers")]);
        // The only request header written is Content-Type, taken from the record. With no type
        // there are no headers.
        if (request.contentType.isEmpty())
            QCOMPARE(headers, Pairs{});
        else
            QCOMPARE(headers, (Pairs{{"Content-Type", QString::fromLatin1(request.contentType)}}));
    }

    void aPageRowHasNoBody()
    {
        // A GET page row. The query has '+' for a space, a UTF-8 escape, an empty piece and a name
        // with no value, and the fragment is not part of it.
        const QJsonObject e = onlyEntry({"http://h.test/page?q=a+b&r=%C3%A9&&s#frag", harfixture::record("GET", {}, {})});
        const QJsonObject r = e[QStringLiteral("request")].toObject();
        QCOMPARE(r[QStringLiteral("method")].toString(), QStringLiteral("GET"));
        QCOMPARE(r[QStringLiteral("url")].toString(), QStringLiteral("http://h.test/page?q=a+b&r=%C3%A9&&s#frag"));
        QCOMPARE(r[QStringLiteral("httpVersion")].toString(), QStringLiteral("HTTP/1.1"));
        QVERIFY(!r.contains(QStringLiteral("postData")));
        // Passing -1 as the default makes a missing bodySize fail instead of reading as 0.
        QCOMPARE(r[QStringLiteral("bodySize")].toInt(-1), 0);
        QCOMPARE(r[QStringLiteral("headers")].toArray(), QJsonArray());
        QCOMPARE(pairsOf(r[QStringLiteral("queryString")]),
                 (Pairs{{"q", "a b"}, {"r", QString::fromUtf8("\u00e9")}, {"s", ""}}));
        // A URL without a query gives an empty queryString array.
        QCOMPARE(pairsOf(onlyEntry({"http://h.test/", harfixture::record("GET", {}, {})})[QStringLiteral("request")]
                             [QStringLiteral("queryString")]),
                 Pairs{});
    }

    void anEntryTellsWhatWasNotObserved()
    {
        const QJsonObject e = onlyEntry({"http://h.test/", harfixture::record("GET", {}, {})});
        QCOMPARE(e[QStringLiteral("startedDateTime")].toString(), QStringLiteral("2026-03-04T05:06:07.089Z"));
        QCOMPARE(e[QStringLiteral("time")].toInt(-1), 0);
        QCOMPARE(e[QStringLiteral("cache")].toObject(), QJsonObject());
        // With nothing measured, HAR's three required phases are written as 0 and the others are
        // left out.
        QCOMPARE(e[QStringLiteral("timings")].toObject(),
                 (QJsonObject{{"send", 0}, {"wait", 0}, {"receive", 0}}));
        const QJsonObject response = e[QStringLiteral("response")].toObject();
        // With no observed response, a placeholder is written: status 0, unknown sizes as -1, and
        // _notObserved set.
        QCOMPARE(response, (QJsonObject{{"status", 0}, {"statusText", ""}, {"httpVersion", ""}, {"cookies", QJsonArray()},
                                        {"headers", QJsonArray()}, {"content", QJsonObject{{"size", 0}, {"mimeType", ""}}},
                                        {"redirectURL", ""}, {"headersSize", -1}, {"bodySize", -1},
                                        {"_notObserved", true}}));
        QCOMPARE(e[QStringLiteral("_window")].toString(), QStringLiteral("main"));
        QCOMPARE(e[QStringLiteral("_frame")].toString(), QStringLiteral("top-level"));
        QCOMPARE(e[QStringLiteral("_certain")], QJsonValue(true));
        QVERIFY(!e.contains(QStringLiteral("_doubt")));

        // A local time is written in UTC.
        RequestRecord local = harfixture::record("GET", {}, {});
        // The local time is two hours ahead of UTC, so the hour drops from 7 to 5 in the written
        // value.
        local.recorded = QDateTime(QDate(2026, 3, 4), QTime(7, 6, 7, 89), QTimeZone(2 * 3600));
        QCOMPARE(onlyEntry({"http://h.test/", local})[QStringLiteral("startedDateTime")].toString(),
                 QStringLiteral("2026-03-04T05:06:07.089Z"));

        const QString doubt = QStringLiteral("Nothing confirmed the entries.");
        const QJsonObject uncertain =
            onlyEntry({"http://h.test/", harfixture::record("POST", "a=1", "text/plain", RequestWindow::External, doubt)});
        QCOMPARE(uncertain[QStringLiteral("_window")].toString(), QStringLiteral("external"));
        QCOMPARE(uncertain[QStringLiteral("_certain")], QJsonValue(false));
        QCOMPARE(uncertain[QStringLiteral("_doubt")].toString(), doubt);
        QVERIFY(!uncertain.contains(QStringLiteral("_boundaryRemade")));

        // A multipart body whose boundary is ours says so, and stays certain.
        RequestRecord remade = harfixture::record("POST", "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--b--\r\n",
                                                  "multipart/form-data; boundary=b");
        // A boundary the program built itself is flagged in the file, but it does not make the
        // entry uncertain.
        remade.boundaryRemade = true;
        const QJsonObject ours = onlyEntry({"http://h.test/", remade});
        QCOMPARE(ours[QStringLiteral("_boundaryRemade")], QJsonValue(true));
        QCOMPARE(ours[QStringLiteral("_certain")], QJsonValue(true));
    }

    void theLogHoldsTheRowsInListOrder()
    {
        // allKinds holds exactly one row without a request, as the size check below confirms.
        const QList<HarRow> rows = harfixture::allKinds();
        const QJsonObject log = parse(harDocument(rows))[QStringLiteral("log")].toObject();
        QCOMPARE(log[QStringLiteral("version")].toString(), QStringLiteral("1.2"));
        QCOMPARE(log[QStringLiteral("creator")].toObject(),
                 (QJsonObject{{"name", "Tavorink Trailscribe"}, {"version", "1.0"}}));
        // Entries are not grouped into pages, so the pages array stays empty.
        QVERIFY(log[QStringLiteral("pages")].toArray().isEmpty());
        const QJsonArray entries = log[QStringLiteral("entries")].toArray();
        QList<HarRow> recorded;
        for (const HarRow &row : rows)
            if (!row.request.isEmpty())
                recorded.append(row);
        QCOMPARE(recorded.size(), rows.size() - 1);
        QCOMPARE(entries.size(), recorded.size());
        // Entries follow list order, leaving out the row without a request.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonObject r = entries[i][QStringLiteral("request")].toObject();
            QCOMPARE(r[QStringLiteral("url")].toString(), QString::fromUtf8(recorded[i].url));
            QCOMPARE(r[QStringLiteral("method")].toString(), QString::fromLatin1(recorded[i].request.method));
            QCOMPARE(bodyOf(r[QStringLiteral("postData")].toObject()), recorded[i].request.body);
        }
        // An empty list still writes a log, with an empty entries array.
        QCOMPARE(entriesOf(harDocument({})), QJsonArray());
    }

    // The layout is for a reader's eye and must not cost much: a long list stays within 1.3 times
    // the size of the same JSON without any layout, even of short page rows.
    void layoutCostsLittle_data()
    {
        QTest::addColumn<QList<HarRow>>("rows");
        QList<HarRow> pages;
        QList<HarRow> everyKind;
        // 500 short page rows, and 500 copies of every kind of row, make a long list for each
        // case.
        for (int i = 0; i < 500; ++i) {
            pages.append({"http://h.test/section/" + QByteArray::number(i) + "?q=a+b&page=" + QByteArray::number(i % 7),
                          harfixture::record("GET", {}, {})});
            everyKind += harfixture::allKinds();
        }
        QTest::newRow("pages") << pages;
        QTest::newRow("every kind of row") << everyKind;
    }
    void layoutCostsLittle()
    {
        QFETCH(QList<HarRow>, rows);
        const QByteArray document = harDocument(rows);
        QJsonParseError error;
        // Re-serializing compactly gives the same JSON without layout as the baseline.
        const QByteArray compact = QJsonDocument::fromJson(document, &error).toJson(QJsonDocument::Compact);
        QCOMPARE(error.error, QJsonParseError::NoError);
        // Integer arithmetic keeps the bound exact: a compact size of 1000 bytes allows at most
        // 1300.
        QVERIFY2(document.size() <= compact.size() * 13 / 10,
                 qPrintable(QStringLiteral("%1 bytes, compact %2").arg(document.size()).arg(compact.size())));
        // One entry a line, so that grep and a line-based diff show whole entries.
        qsizetype requests = 0;
        for (const HarRow &row : rows)
            requests += row.request.isEmpty() ? 0 : 1;
        // Each entry starts on its own line, six spaces in, with a member whose name begins with
        // an underscore. Counting that start counts the entries.
        QCOMPARE(document.count("\n      {\"_"), requests);
        // Apart from one line per entry, the document has exactly 11 line breaks, so no entry
        // spans more than one line.
        QCOMPARE(document.count('\n'), requests + 11);
    }

    void savingTheList()
    {
        TestGrid grid;
        const QList<HarRow> rows = harfixture::allKinds();
        // Row 0 of the grid is left as the header, so list row i goes in grid row i + 1.
        grid.SetRowCount(int(rows.size()) + 1);
        for (int i = 0; i < rows.size(); ++i) {
            grid.SetCellText(0, i + 1, rows[i].url);
            grid.SetRowRequest(i + 1, rows[i].request);
        }
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("list.har"));
        // Saving goes through the grid's session, so the file reflects what the grid recorded.
        SaveHar(*grid.session(), name);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), harDocument(rows));

        // The path's directory does not exist, so creating the file fails and SaveHar must throw
        // EListGridError naming the path.
        const QString missing = dir.filePath(QStringLiteral("missing/list.har"));
        try {
            SaveHar(*grid.session(), missing);
            QFAIL("no error for a file that cannot be created");
        } catch (const EListGridError &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot Create file ") + missing);
        }
    }
};

QTEST_MAIN(TestHarWriter)
#include "tst_harwriter.moc"
