// Reading a HAR file back into rows: our own files whole, the pages of other programs' files,
// and files that are damaged or large. It links the core library and Qt Core only.
#include "tests/support/exchangefixtures.h"
#include "tests/support/harfixtures.h"
#include "tests/support/sanitizer.h"
#include "core/harreader.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

// JSON written with ' for " (the test's texts hold no ' of their own).
QByteArray j(const char *json)
{
    return QByteArray(json).replace('\'', '"');
}

// Returns an empty array both for a file that cannot be opened and for an empty one; callers that
// need to tell these apart check the path first.
QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the file opened and every byte was written; a short write counts as failure.
bool writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A document another program wrote, around the given entries.
QByteArray otherHar(const QByteArray &entries, const QByteArray &creator = "WebInspector")
{
    // Wraps comma-separated entry texts in a log with an empty pages list and the given creator
    // name, which the reader reports back and quotes in each row's doubt text.
    return j("{'log':{'version':'1.2','creator':{'name':'") + creator + j("','version':'537.36'},'pages':[],'entries':[")
        + entries + "]}}";
}

// The extra text is appended after the closing brace of the request object, so it must begin with
// a comma; the request text is spliced in before the url member, and the start time is fixed so
// tests can replace it verbatim.
QByteArray entry(const QByteArray &url, const QByteArray &extra = {}, const QByteArray &request = j("'method':'GET'"))
{
    return j("{'startedDateTime':'2026-03-04T05:06:07.089Z','request':{") + request + j(",'url':'") + url + j("'}")
        + extra + "}";
}

// The postData text is inserted as raw JSON, so callers can pass an object, a string or anything
// else the reader must handle or refuse.
QByteArray postEntry(const QByteArray &url, const QByteArray &postData)
{
    return entry(url, {}, j("'method':'POST','postData':") + postData);
}

// The peak memory of the process since resetPeak(), in MB (Linux keeps it in VmHWM).
void resetPeak()
{
    // If the file cannot be opened, nothing is reset and the next peakMegabytes reading covers the
    // whole process so far.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

qint64 peakMegabytes()
{
    // The status line looks like "VmHWM:    204800 kB": the text after the six-character key up to
    // the newline is trimmed, split on spaces, and its first word (kilobytes) is divided by 1024,
    // giving 200 MB here.
    const QByteArray status = readFile(QStringLiteral("/proc/self/status"));
    const qsizetype at = status.indexOf("VmHWM:");
    if (at >= 0)
        return status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toLongLong() / 1024;
    // Without that line the maximum resident size from getrusage is used; Linux reports it in
    // kilobytes, so it gets the same division, but it cannot be reset.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Compares member by member so a failure names the differing field; a QCOMPARE failure returns
// only from this helper, so callers must check QTest::currentTestFailed themselves.
void compareRecords(const RequestRecord &actual, const RequestRecord &expected)
{
    QCOMPARE(actual.method, expected.method);
    QCOMPARE(actual.body, expected.body);
    QCOMPARE(actual.contentType, expected.contentType);
    QCOMPARE(actual.recorded, expected.recorded);
    // Equal QDateTime values may still differ in time spec, so the reader's times are also
    // required to be UTC.
    QCOMPARE(actual.recorded.timeSpec(), Qt::UTC);
    QCOMPARE(actual.doubt, expected.doubt);
    QCOMPARE(actual.window, expected.window);
    QCOMPARE(actual.frame, expected.frame);
    QCOMPARE(actual.source, expected.source);
    QCOMPARE(actual.boundaryRemade, expected.boundaryRemade);
    QCOMPARE(actual.failure, expected.failure);
    QCOMPARE(actual.form.charset, expected.form.charset);
    QCOMPARE(actual.form.passwordFields, expected.form.passwordFields);
}

QJsonObject onlyRequest(const QByteArray &document)
{
    // Missing keys give undefined values through each lookup, so a document without entries yields
    // an empty object rather than a crash.
    return QJsonDocument::fromJson(document)["log"]["entries"][0]["request"].toObject();
}

} // namespace

// Each slot runs in declaration order; a slot ending in _data supplies the rows the slot of the
// same name runs once each.
class TstHarReader : public QObject
{
    Q_OBJECT
private slots:
    // Every kind of row the recorder leaves, written, read and written again: the same bytes,
    // the same records. The file does not keep where a body came from: it comes from the file.
    void ourFileComesBackWhole()
    {
        QList<HarRow> rows = harfixture::allKinds();
        // The explicit length keeps the embedded NUL bytes, which the C-string constructor alone
        // would stop at.
        QByteArray zeros("a=\0\0&b=\xff\xfe", 10);
        RequestRecord frame = harfixture::record("POST", zeros, "application/x-www-form-urlencoded", RequestWindow::Unknown,
                                                 QStringLiteral("The body may be another request's."));
        frame.frame = RequestFrame::Frame;
        frame.boundaryRemade = true;
        // Set to a value the file cannot keep, so the comparison below must replace it with what
        // the reader assigns.
        frame.source = BodySource::Network;
        // The last millisecond of a day checks that the written time keeps millisecond precision.
        frame.recorded = utcDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999));
        // An address that is not a link, with quotes that need escaping; our own files keep it,
        // whereas badFiles shows another program's file is refused for such an address.
        rows.append({"not a link, with \"quotes\"", frame});
        rows.append({"http://h.test/empty", harfixture::record("POST", {}, {})});
        // A row read from another program's file, saved: it still knows neither window nor frame.
        RequestRecord foreign = harfixture::record("GET", {}, {}, RequestWindow::Unknown);
        foreign.frame = RequestFrame::Unknown;
        rows.append({"http://h.test/foreign", foreign});

        // Rows with an empty request add no bytes here: they are removed from the expected list
        // below, yet rewriting the read rows must give these same bytes.
        const QByteArray written = harDocument(rows);
        const HarReadResult read = readHar(written);
        QCOMPARE(read.error, QString());
        QVERIFY(read.ours);
        QCOMPARE(read.creator, QStringLiteral("Tavorink Trailscribe"));
        QCOMPARE(harDocument(read.rows), written);

        rows.removeIf([](const HarRow &row) { return row.request.isEmpty(); });
        QCOMPARE(read.rows.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            RequestRecord expected = rows[i].request;
            // Only a GET with no body reads back as having no body source; every other record is
            // taken to come from the HAR file.
            expected.source = expected.method == "GET" && expected.body.isEmpty() ? BodySource::None : BodySource::HarFile;
            QCOMPARE(read.rows[i].url, rows[i].url);
            compareRecords(read.rows[i].request, expected);
            // The helper cannot stop this loop, so after a failed field the row index is printed
            // to say which row it was.
            if (QTest::currentTestFailed())
                qWarning() << "row" << i;
        }
    }

    // A form's charset goes with its media type (postData.mimeType) and its password fields in
    // postData._passwordFields; the Content-Type header stays as sent. Both come back from the
    // file, and the file is written again to the same bytes.
    void formFactsComeBack_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<QString>("mimeType");
        // Each row gives the Content-Type as recorded, the form's charset, its password field
        // names and the postData mimeType expected in the file: the charset is appended as ";
        // charset=..." unless the type already names it.
        QTest::newRow("urlencoded, Shift_JIS")
            << QByteArray("application/x-www-form-urlencoded") << QStringLiteral("Shift_JIS")
            << QStringList{QStringLiteral("pin2")} << QStringLiteral("application/x-www-form-urlencoded; charset=Shift_JIS");
        QTest::newRow("multipart, windows-1251")
            << QByteArray("multipart/form-data; boundary=B0und") << QStringLiteral("windows-1251")
            << QStringList{QStringLiteral("\u043f\u0430\u0440\u043e\u043b\u044c"), QStringLiteral("a\"b\r\nc")}
            << QStringLiteral("multipart/form-data; boundary=B0und; charset=windows-1251");
        // Charset names compare without regard to case, so utf-8 already names UTF-8 and the type
        // is written unchanged.
        QTest::newRow("a Content-Type that names the same charset")
            << QByteArray("text/plain; charset=utf-8") << QStringLiteral("UTF-8") << QStringList()
            << QStringLiteral("text/plain; charset=utf-8");
        // A differing charset parameter is removed and the form's is appended last:
        // ";charset=utf-8;x=1" becomes ";x=1; charset=EUC-JP".
        QTest::newRow("a Content-Type that names another charset")
            << QByteArray("application/x-www-form-urlencoded;charset=utf-8;x=1") << QStringLiteral("EUC-JP") << QStringList()
            << QStringLiteral("application/x-www-form-urlencoded;x=1; charset=EUC-JP");
        // A semicolon and "charset=" inside a quoted boundary are part of its value and must not
        // be taken as a parameter.
        QTest::newRow("a quoted boundary with a semicolon")
            << QByteArray("multipart/form-data; boundary=\"a;charset=b\"") << QStringLiteral("Big5") << QStringList()
            << QStringLiteral("multipart/form-data; boundary=\"a;charset=b\"; charset=Big5");
        // With no charset known the mimeType is the Content-Type as it stands, while password
        // fields are still written.
        QTest::newRow("password fields, charset not known")
            << QByteArray("application/x-www-form-urlencoded") << QString() << QStringList{QStringLiteral("credential")}
            << QStringLiteral("application/x-www-form-urlencoded");
    }
    void formFactsComeBack()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QString, charset);
        QFETCH(QStringList, passwords);
        QFETCH(QString, mimeType);
        RequestRecord post = harfixture::record("POST", "id=%83%65&pin2=1234", contentType);
        // Aggregate order: the charset first, then the password field names.
        post.form = {charset, passwords};
        const QByteArray written = harDocument({{"http://h.test/form", post}});

        const QJsonObject request = onlyRequest(written);
        QCOMPARE(request["postData"]["mimeType"].toString(), mimeType);
        // Relies on the Content-Type being the record's first written header.
        QCOMPARE(request["headers"][0]["value"].toString().toLatin1(), contentType);
        QStringList listed;
        for (const QJsonValue &v : request["postData"]["_passwordFields"].toArray())
            listed << v.toString();
        QCOMPARE(listed, passwords);
        // The member is written only when there are password fields, not as an empty list.
        QCOMPARE(request["postData"].toObject().contains(QStringLiteral("_passwordFields")), !passwords.isEmpty());

        const HarReadResult read = readHar(written);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.rows.size(), 1);
        RequestRecord expected = post;
        expected.source = BodySource::HarFile;
        compareRecords(read.rows[0].request, expected);
        QCOMPARE(harDocument(read.rows), written);
    }

    // The params of a form sent in a legacy charset read in it.
    void paramsReadInTheFormsCharset()
    {
        // Two fields whose values are percent-escaped legacy bytes; read in the form's charset,
        // each value must come out as a single character.
        RequestRecord post = harfixture::record("POST", "id=%83%65&n=%82%A0", "application/x-www-form-urlencoded");
        post.form.charset = QStringLiteral("Shift_JIS");
        const QJsonObject request = onlyRequest(harDocument({{"http://h.test/form", post}}));
        const QJsonArray params = request["postData"]["params"].toArray();
        QCOMPARE(params.size(), 2);
        QCOMPARE(params[0]["value"].toString(), QStringLiteral("\u30c6"));
        QCOMPARE(params[1]["value"].toString(), QStringLiteral("\u3042"));
    }

    // Another program's file: the charset its media type names is the form's; the Content-Type
    // is the media type as it stands. Only our files say which fields were passwords.
    void otherProgramsFormCharset_data()
    {
        QTest::addColumn<QByteArray>("mimeType");
        QTest::addColumn<QString>("charset");
        // A charset label is turned into the encoding's usual name, cp1251 giving windows-1251.
        QTest::newRow("urlencoded, a label") << QByteArray("application/x-www-form-urlencoded; charset=cp1251")
                                             << QStringLiteral("windows-1251");
        // The mimeType is inserted raw, so the backslashes are JSON escapes and the reader sees
        // charset="Shift_JIS" with its quotes.
        QTest::newRow("text/plain, quoted") << QByteArray("text/plain;charset=\\\"Shift_JIS\\\"") << QStringLiteral("Shift_JIS");
        QTest::newRow("no charset") << QByteArray("application/x-www-form-urlencoded") << QString();
        // A charset no encoding is known by leaves the form's charset empty rather than failing
        // the read.
        QTest::newRow("a charset no encoding has") << QByteArray("text/plain; charset=klingon") << QString();
        // Only form types take a charset from the media type; JSON keeps none even when it names
        // one.
        QTest::newRow("not a form") << QByteArray("application/json; charset=utf-8") << QString();
    }
    void otherProgramsFormCharset()
    {
        QFETCH(QByteArray, mimeType);
        QFETCH(QString, charset);
        const HarReadResult read = readHar(otherHar(postEntry(
            "http://a.test/", j("{'mimeType':'") + mimeType + j("','text':'a=1','_passwordFields':['a']}"))));
        QCOMPARE(read.error, QString());
        QCOMPARE(read.rows.size(), 1);
        // The expected Content-Type is the media type after JSON unescaping, which only drops the
        // backslashes.
        QCOMPARE(read.rows[0].request.contentType, QByteArray(mimeType).replace("\\", ""));
        QCOMPARE(read.rows[0].request.form.charset, charset);
        // Each row's postData lists field "a" as a password, and it must be ignored because the
        // file is not ours.
        QCOMPARE(read.rows[0].request.form.passwordFields, QStringList());
    }

    // Rows with their exchanges, and the page scripts' requests and WebSockets between them:
    // written, read and written again, the same exchanges and the same bytes.
    void exchangesComeBackWhole()
    {
        const QList<HarRow> rows = exchangefixture::rows();
        const QByteArray written = harDocument(exchangefixture::entries());
        const HarReadResult read = readHar(written);
        QCOMPARE(read.error, QString());
        QVERIFY(read.ours);
        QCOMPARE(read.rows.size(), rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(read.rows[i].url, rows[i].url);
            // Rows without an exchange must read back without one, and rows with one with one.
            QCOMPARE(bool(read.rows[i].exchange), bool(rows[i].exchange));
            // Every row read from our file is set to show in the list.
            QVERIFY(read.rows[i].listRow);
            QCOMPARE(read.rows[i].request.recorded, rows[i].request.recorded);
            QCOMPARE(read.rows[i].request.frame, rows[i].request.frame);
            QCOMPARE(read.rows[i].request.window, rows[i].request.window);
            QCOMPARE(read.rows[i].request.body, rows[i].request.body);
            // Single members are compared before the whole exchange so a failure names the member
            // that differs.
            const Exchange got = read.rows[i].exchange.unpack();
            const Exchange expected = rows[i].exchange.unpack();
            QCOMPARE(got.response, expected.response);
            QCOMPARE(got.timings, expected.timings);
            QCOMPARE(got.requestHeaders, expected.requestHeaders);
            QVERIFY2(got == expected, qPrintable(QStringLiteral("row %1").arg(i)));
        }
        // In the file's order, which is the order they started in.
        const QList<PackedExchange> others{exchangefixture::scriptFetch(), exchangefixture::webSocket()};
        // Exchanges that belong to no row come back apart, in the order their entries stand in the
        // file.
        QCOMPARE(read.exchanges.size(), others.size());
        for (qsizetype i = 0; i < others.size(); ++i) {
            const Exchange got = read.exchanges[i].unpack();
            const Exchange expected = others[i].unpack();
            QCOMPARE(got.messages, expected.messages);
            QCOMPARE(got.response, expected.response);
            QVERIFY2(got == expected, qPrintable(QStringLiteral("exchange %1").arg(i)));
        }
        // Merging rows and other exchanges back into entries must restore the file's order
        // exactly, since the bytes must match.
        QCOMPARE(harDocument(harEntries(read.rows, read.exchanges)), written);
    }

    // What the file keeps of an exchange in memory gives back every member.
    void packedExchangesKeepEveryMember()
    {
        // A default Exchange is included so that an empty one also survives packing.
        for (const Exchange &x : {exchangefixture::everyMember(), exchangefixture::webSocket(), Exchange()}) {
            const PackedExchange packed(x);
            QCOMPARE(packed.unpack(), x);
        }
        // A default PackedExchange tests false, but packing even an empty Exchange tests true: the
        // test is whether there is an exchange, not whether it has content.
        QVERIFY(!PackedExchange());
        QVERIFY(PackedExchange(Exchange()));
    }

    // A browser's file: its pages are rows with their responses, its other entries exchanges
    // apart, typed by "_resourceType"; one of them that cannot be read is passed over.
    void browserExchanges()
    {
        // Timings use -1 for phases that did not happen and carry an extra member the reader
        // ignores; _transferSize gives the encoded size and content.size the body size.
        const QByteArray page = entry("https://a.test/", j(",'_resourceType':'document','serverIPAddress':'[::1]',"
            "'timings':{'blocked':1.5,'dns':-1,'ssl':-1,'connect':-1,'send':0.2,'wait':30.25,'receive':2,'_blocked_queueing':1},"
            "'response':{'status':200,'statusText':'','httpVersion':'http/2.0','_transferSize':812,'headersSize':-1,'bodySize':-1,"
            "'headers':[{'name':'content-type','value':'text/html; charset=windows-1252'},{'name':'x-note','value':'caf\u00e9'}],"
            "'cookies':[],'redirectURL':'','content':{'size':5,'mimeType':'text/html','compression':3,'text':'PGI+6Q==','encoding':'base64'}}"),
            j("'method':'GET','httpVersion':'http/2.0','headers':[{'name':':path','value':'/'},{'name':'cookie','value':'a=1'}]"));
        // Status 0 with an _error means no response arrived; the error text is kept and the absent
        // timings read as their defaults.
        const QByteArray xhr = entry("https://a.test/api", j(",'_resourceType':'xhr','response':{'status':0,'_error':'net::ERR_ABORTED',"
                                                             "'content':{'size':0,'mimeType':'x-unknown'}}"),
                                     j("'method':'POST','postData':{'mimeType':'text/plain','text':'ping'}"));
        // The \' pairs become escaped quotes in the JSON text, so the sent message's data is text
        // holding quotes; opcode 2 marks a binary message whose data is base64.
        const QByteArray ws = entry("wss://a.test/socket", j(",'_resourceType':'websocket','response':{'status':101,'content':{'size':0}},"
            "'_webSocketMessages':[{'type':'send','time':1772600767.5,'opcode':1,'data':'{\\'op\\':1}'},"
            "{'type':'receive','time':1772600768.25,'opcode':2,'data':'AP8='}]"));
        const QByteArray image = entry("https://a.test/i.png", j(",'_resourceType':'image','response':{'status':200,'content':"
                                                                 "{'size':2,'mimeType':'image/png','text':'iVA=','encoding':'base64'}}"));
        // A one-character base64 text cannot be decoded, so this entry is passed over and counted
        // in skipped rather than failing the file.
        const QByteArray broken = entry("https://a.test/s.js", j(",'_resourceType':'script','response':{'status':200,'content':"
                                                                 "{'size':1,'text':'A','encoding':'base64'}}"));
        // Of the five entries only the document becomes a row; the three exchanges that can be
        // read keep file order: XHR, WebSocket, image.
        const HarReadResult read = readHar(otherHar(page + ',' + xhr + ',' + broken + ',' + ws + ',' + image, "WebInspector"));
        QCOMPARE(read.error, QString());
        QCOMPARE(read.skipped, 1);
        QCOMPARE(read.rows.size(), 1);
        QCOMPARE(read.rows[0].url, QByteArray("https://a.test/"));
        QCOMPARE(read.rows[0].request.doubt, QStringLiteral("Read from a HAR file written by WebInspector."));

        const Exchange doc = read.rows[0].exchange.unpack();
        QCOMPARE(doc.kind, ExchangeKind::Document);
        QCOMPARE(doc.url, QByteArray("https://a.test/"));
        QCOMPARE(doc.started, utcDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
        QCOMPARE(doc.httpVersion, QByteArray("http/2.0"));
        QCOMPARE(doc.requestHeaders, (QList<HttpHeader>{{":path", "/"}, {"cookie", "a=1"}}));
        QVERIFY(doc.response.received);
        QCOMPARE(doc.response.status, 200);
        QCOMPARE(doc.response.headers[1].value, QByteArray("caf\xe9")); // one character a byte, as written
        QCOMPARE(doc.response.body, QByteArray("<b>\xe9"));
        QVERIFY(doc.response.bodyKnown);
        QCOMPARE(doc.response.bodySize, 5);
        QCOMPARE(doc.response.encodedSize, 812);
        QCOMPARE(doc.response.remoteAddress, QByteArray("[::1]"));
        // The helper's arguments are blocked, DNS, connect-related phases, send, wait and receive;
        // the -1 values are kept as given.
        QCOMPARE(doc.timings, exchangefixture::timings(1.5, -1, -1, -1, 0.2, 30.25, 2));
        QVERIFY(doc.finished);

        QCOMPARE(read.exchanges.size(), 3);
        const Exchange aborted = read.exchanges[0].unpack();
        QCOMPARE(aborted.kind, ExchangeKind::FetchXhr);
        QVERIFY(aborted.xhr);
        QCOMPARE(aborted.method, QByteArray("POST"));
        QCOMPARE(aborted.requestBody, QByteArray("ping"));
        QVERIFY(!aborted.response.received);
        QCOMPARE(aborted.error, QStringLiteral("net::ERR_ABORTED"));
        QVERIFY(!aborted.response.bodyKnown);
        QCOMPARE(aborted.timings, ExchangeTimings());

        const Exchange socket = read.exchanges[1].unpack();
        QCOMPARE(socket.kind, ExchangeKind::WebSocket);
        QCOMPARE(socket.response.status, 101);
        // Each message has direction, time, opcode, data and size; the size of the text message is
        // its 8 bytes, that of the binary one its 2 decoded bytes.
        const QList<WebSocketMessage> messages{{true, 1772600767.5, 1, "{\"op\":1}", 8},
                                               {false, 1772600768.25, 2, QByteArray("\0\xff", 2), 2}};
        QCOMPARE(socket.messages, messages);

        const Exchange png = read.exchanges[2].unpack();
        QCOMPARE(png.kind, ExchangeKind::Other);
        QCOMPARE(png.response.body, QByteArray("\x89P"));

        // Saved by us and read again: the same exchanges, the rows' and the others.
        const HarReadResult again = readHar(harDocument(harEntries(read.rows, read.exchanges)));
        QCOMPARE(again.error, QString());
        QCOMPARE(again.rows[0].exchange.unpack(), doc);
        QCOMPARE(again.exchanges, read.exchanges);
    }

    // The file the list of every kind of row was saved as before the reader existed.
    void savedFileReadsBackToItsBytes()
    {
        // QFINDTESTDATA gives an empty path when the file cannot be found, which the next check
        // reports.
        const QString saved = QFINDTESTDATA("data/outputbytes/list.har");
        QVERIFY(!saved.isEmpty());
        const HarReadResult read = readHarFile(saved);
        QCOMPARE(read.error, QString());
        // The saved list holds six rows; rows 2 and 3 carry the binary body and the frame facts
        // checked below.
        QCOMPARE(read.rows.size(), 6);
        QCOMPARE(harDocument(read.rows), readFile(saved));
        QCOMPARE(read.rows[3].request.frame, RequestFrame::Frame);
        QVERIFY(read.rows[3].request.boundaryRemade);
        // The explicit length keeps the leading NUL and the bytes above 0x7F in the expected body.
        QCOMPARE(read.rows[2].request.body, QByteArray("\0\xff\xe9=1&n=\xe9,\"q\"", 14));
        // As an editor on Windows may leave it.
        const HarReadResult marked = readHar("\xEF\xBB\xBF" + readFile(saved));
        QCOMPARE(marked.error, QString());
        QCOMPARE(harDocument(marked.rows), readFile(saved));
    }

    // A browser's file holds every resource of a page: the pages are its rows, each marked as read
    // from that program's file.
    void otherProgramsPages_data()
    {
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QByteArrayList>("urls");
        const QByteArray doc = j(",'_resourceType':'document'");
        // Once any entry carries _resourceType, only documents become rows: a script and an
        // untyped entry are both left out.
        QTest::newRow("documents only, when resources are typed")
            << entry("http://a.test/", doc) + ',' + entry("http://a.test/s.js", j(",'_resourceType':'script'")) + ','
                   + entry("http://a.test/untyped") + ',' + entry("http://a.test/next", doc)
            << QByteArrayList{"http://a.test/", "http://a.test/next"};
        // When no entry is typed, every entry is a page and becomes a row.
        QTest::newRow("every entry, when none is typed")
            << entry("http://a.test/") + ',' + entry("http://a.test/s.js")
            << QByteArrayList{"http://a.test/", "http://a.test/s.js"};
        // The image entry lacks an address, a method and a start time, which would fail the file
        // if it were read as a page.
        QTest::newRow("a skipped resource is not checked")
            << j("{'request':{'url':''},'_resourceType':'image'},") + entry("http://a.test/", doc)
            << QByteArrayList{"http://a.test/"};
        // The escaped member name must be matched after unescaping; otherwise no entry would count
        // as typed and both addresses would come back.
        QTest::newRow("member names written with escapes")
            << entry("http://a.test/", j(",'_resource\\u0054ype':'document'")) + ',' + entry("http://a.test/s.js")
            << QByteArrayList{"http://a.test/"};
        // An empty entries list reads without error and gives no rows.
        QTest::newRow("no entries") << QByteArray() << QByteArrayList{};
    }
    void otherProgramsPages()
    {
        QFETCH(QByteArray, entries);
        QFETCH(QByteArrayList, urls);
        const HarReadResult read = readHar(otherHar(entries));
        QCOMPARE(read.error, QString());
        QVERIFY(!read.ours);
        QCOMPARE(read.creator, QStringLiteral("WebInspector"));
        QByteArrayList got;
        for (const HarRow &row : read.rows) {
            got << row.url;
            // The file does not say which window or frame made the request.
            QCOMPARE(row.request.window, RequestWindow::Unknown);
            QCOMPARE(row.request.frame, RequestFrame::Unknown);
            // The summary text of a foreign row must say that both the window and the frame are
            // unknown.
            QVERIFY(requestSummary(row.request).endsWith(QStringLiteral("window unknown \u00B7 frame unknown")));
            QCOMPARE(row.request.doubt, QStringLiteral("Read from a HAR file written by WebInspector."));
            QCOMPARE(row.request.recorded, utcDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89)));
        }
        QCOMPARE(got, urls);
    }

    void otherProgramsTimesAreUtc_data()
    {
        QTest::addColumn<QByteArray>("started");
        QTest::addColumn<QDateTime>("utc");
        // The offset is subtracted: 07:06:07.089 at +02:00 is 05:06:07.089 UTC.
        QTest::newRow("offset") << QByteArray("2026-03-04T07:06:07.089+02:00") << utcDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
        // 23:30:00.5 at -05:30 is 05:00:00.500 UTC on the next day, so the date changes too.
        QTest::newRow("negative offset, day before")
            << QByteArray("2026-03-03T23:30:00.5-05:30") << utcDateTime(QDate(2026, 3, 4), QTime(5, 0, 0, 500));
        QTest::newRow("Z, no fraction") << QByteArray("2026-03-04T05:06:07Z") << utcDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    }
    void otherProgramsTimesAreUtc()
    {
        QFETCH(QByteArray, started);
        QFETCH(QDateTime, utc);
        QByteArray e = entry("http://a.test/");
        // Swaps the fixed start time the entry helper writes for the row's.
        e.replace("2026-03-04T05:06:07.089Z", started);
        const HarReadResult read = readHar(otherHar(e));
        QCOMPARE(read.error, QString());
        QCOMPARE(read.rows.size(), 1);
        QCOMPARE(read.rows[0].request.recorded, utc);
        QCOMPARE(read.rows[0].request.recorded.timeSpec(), Qt::UTC);
    }

    // The body as the file gives it: text, base64, or only its fields, which are encoded again
    // as a browser sends that enctype.
    void otherProgramsBodies_data()
    {
        QTest::addColumn<QByteArray>("postData");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("rebuilt");
        // The JSON escapes give é as the two UTF-8 bytes C3 A9 plus a NUL, CR and LF, 8 bytes in
        // all; with text present the params are ignored and nothing is rebuilt.
        QTest::newRow("text")
            << QByteArray(j("{'mimeType':'text/plain','text':'caf\\u00e9\\u0000\\r\\n','params':[{'name':'x','value':'y'}]}"))
            << QByteArray("caf\xc3\xa9\0\r\n", 8) << QByteArray("text/plain") << false;
        QTest::newRow("base64")
            << QByteArray(j("{'mimeType':'application/octet-stream','text':'AP/+gA==','encoding':'base64'}"))
            << QByteArray("\0\xff\xfe\x80", 4) << QByteArray("application/octet-stream") << false;
        QTest::newRow("urlencoded fields")
            << QByteArray(j("{'mimeType':'application/x-www-form-urlencoded','params':[{'name':'a b','value':'1+2&3=4'},"
                          "{'name':'caf\\u00e9','value':'~*-._!\\u0027()/?'},{'name':'empty','value':''}]}"))
            << QByteArray("a+b=1%2B2%263%3D4&caf%C3%A9=%7E*-._%21%27%28%29%2F%3F&empty=")
            << QByteArray("application/x-www-form-urlencoded") << true;
        QTest::newRow("fields without a type are urlencoded")
            << QByteArray(j("{'params':[{'name':'q','value':'x y'}]}")) << QByteArray("q=x+y")
            << QByteArray("application/x-www-form-urlencoded") << true;
        // text/plain fields are written as name=value lines ending in CRLF, with no escaping, so
        // "b" with value "=" gives "b==".
        QTest::newRow("text/plain fields")
            << QByteArray(j("{'mimeType':'text/plain','params':[{'name':'a','value':'1 2'},{'name':'b','value':'='}]}"))
            << QByteArray("a=1 2\r\nb==\r\n") << QByteArray("text/plain") << true;
        // The boundary from the mimeType is kept; a quote in a field name becomes %22, and a file
        // field adds filename and Content-Type lines.
        QTest::newRow("multipart fields keep their boundary")
            << QByteArray(j("{'mimeType':'multipart/form-data; boundary=XyZ','params':[{'name':'t','value':'v'},"
                          "{'name':'f\\'q','fileName':'a.txt','contentType':'text/plain','value':'hi'}]}"))
            << QByteArray("--XyZ\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nv\r\n"
                          "--XyZ\r\nContent-Disposition: form-data; name=\"f%22q\"; filename=\"a.txt\"\r\n"
                          "Content-Type: text/plain\r\n\r\nhi\r\n--XyZ--\r\n")
            << QByteArray("multipart/form-data; boundary=XyZ") << true;
        // With no boundary a fixed one is added both to the body and to the Content-Type, each
        // delimiter being two dashes before it.
        QTest::newRow("multipart fields without a boundary get one")
            << QByteArray(j("{'mimeType':'multipart/form-data','params':[{'name':'t','value':'v'}]}"))
            << QByteArray("------TrailscribeRebuiltBoundary\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nv\r\n"
                          "------TrailscribeRebuiltBoundary--\r\n")
            << QByteArray("multipart/form-data; boundary=----TrailscribeRebuiltBoundary") << true;
        // An empty text and empty mimeType give an empty body and no Content-Type, and the body
        // counts as read, not rebuilt.
        QTest::newRow("empty text") << QByteArray(j("{'mimeType':'','text':''}")) << QByteArray() << QByteArray() << false;
    }
    void otherProgramsBodies()
    {
        QFETCH(QByteArray, postData);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, rebuilt);
        // The creator name is quoted in each row's doubt text, with a clause added when the body
        // was rebuilt from fields.
        const HarReadResult read = readHar(otherHar(postEntry("http://a.test/f", postData), "Firefox"));
        QCOMPARE(read.error, QString());
        QCOMPARE(read.rows.size(), 1);
        const RequestRecord &r = read.rows[0].request;
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.body, body);
        QCOMPARE(r.contentType, contentType);
        QCOMPARE(r.source, BodySource::HarFile);
        QCOMPARE(r.doubt, rebuilt ? QStringLiteral("Read from a HAR file written by Firefox; the body was rebuilt from its fields.")
                                  : QStringLiteral("Read from a HAR file written by Firefox."));
    }

    // Whatever is wrong, nothing is read, and the message names the file and the fault.
    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fault");
        const QByteArray good = entry("http://a.test/");
        // Our own file, used below for the cut and for replacing one of its addresses.
        const QByteArray ours = harDocument(harfixture::allKinds());
        QTest::newRow("empty") << QByteArray() << "is not a HAR file: it is empty.";
        QTest::newRow("not JSON") << QByteArray("hello") << "it is not valid JSON (a value was expected at byte 0, not 'h').";
        QTest::newRow("JSON, not an object") << QByteArray("[1, 2]") << "its JSON is not an object.";
        QTest::newRow("no log") << QByteArray(j("{'entries':[]}")) << "it has no \"log\".";
        QTest::newRow("no entries") << QByteArray(j("{'log':{'creator':{'name':'x'}}}")) << "its log has no \"entries\".";
        QTest::newRow("entries not a list") << QByteArray(j("{'log':{'entries':{}}}")) << "\"entries\" is not a list.";
        // Half of our own file ends inside the JSON, and the message gives the byte where the text
        // ends.
        QTest::newRow("cut short") << ours.left(ours.size() / 2) << "it is cut short (the text ends at byte";
        QTest::newRow("cut inside a string") << otherHar(good).left(50) << "it is cut short";
        QTest::newRow("garbage after") << otherHar(good) + "x" << "more follows its end";
        QTest::newRow("trailing comma") << otherHar(good + ",") << "a value was expected";
        QTest::newRow("bad escape") << otherHar(entry("http://a.test/\\x")) << "unknown escape \\x";
        QTest::newRow("raw control in a string") << otherHar(entry("http://a.test/\t")) << "control";
        // 100000 opening brackets must give an error about nesting depth rather than being read.
        QTest::newRow("deep nesting") << QByteArray(j("{'log':{'entries':[],'x':") + QByteArray(100000, '[')) << "nest";
        // Entries are counted from 1, so the 3 after one good entry is entry 2.
        QTest::newRow("entry not an object") << otherHar(good + ",3") << "entry 2 is not an object.";
        QTest::newRow("no request") << otherHar(j("{'startedDateTime':'2026-03-04T05:06:07Z'}")) << "entry 1 has no request.";
        QTest::newRow("no method") << otherHar(entry("http://a.test/", {}, j("'method':''"))) << "entry 1 has no request method.";
        QTest::newRow("no address, last entry") << otherHar(good + ',' + good + ',' + entry("")) << "entry 3 has no request address.";
        QTest::newRow("address not a URL") << otherHar(entry("not a url")) << "entry 1 has an address that is not a URL: \"not a url\".";
        QTest::newRow("address without scheme") << otherHar(entry("//a.test/x")) << "not a URL";
        // In our files the address must be a JSON string; the number 5 counts as no address at
        // all, in our second entry.
        QTest::newRow("our address must be text") << QByteArray(ours).replace(j("'url':'http://h.test/post'"), j("'url':5"))
                                                  << "entry 2 has no request address.";
        QTest::newRow("no start time") << otherHar(QByteArray(good).replace(j("'startedDateTime':'2026-03-04T05:06:07.089Z',"), ""))
                                       << "entry 1 has no start time (startedDateTime).";
        QTest::newRow("bad start time") << otherHar(QByteArray(good).replace("2026-03-04T05:06:07.089Z", "yesterday"))
                                        << "entry 1 has a start time that is not one: \"yesterday\".";
        QTest::newRow("date without time") << otherHar(QByteArray(good).replace("2026-03-04T05:06:07.089Z", "2026-03-04"))
                                           << "start time that is not one";
        QTest::newRow("bad base64") << otherHar(postEntry("http://a.test/", j("{'text':'AP/+g','encoding':'base64'}")))
                                    << "entry 1 has a body that is not valid base64.";
        QTest::newRow("base64 with a stray character")
            << otherHar(postEntry("http://a.test/", j("{'text':'AP/+gA=*','encoding':'base64'}"))) << "not valid base64";
        QTest::newRow("unknown encoding") << otherHar(postEntry("http://a.test/", j("{'text':'x','encoding':'rot13'}")))
                                          << "encoding this program cannot read: \"rot13\"";
        QTest::newRow("postData not an object") << otherHar(postEntry("http://a.test/", "\"x\"")) << "postData that is not an object";
        const QByteArray exchanges = harDocument(exchangefixture::entries());
        // The base64 text of the fixture's binary body is replaced by one that cannot be decoded.
        QTest::newRow("our response body, bad base64")
            << QByteArray(exchanges).replace(exchangefixture::binaryBody().toBase64(), "AP/+g")
            << "entry 1 has a response body that is not valid base64.";
        QTest::newRow("our WebSocket message, bad base64") << QByteArray(exchanges).replace("AAH//g==", "AAH//g=*")
                                                           << "entry 3 has a WebSocket message that is not valid base64.";
        QTest::newRow("our script's request, no method")
            << QByteArray(exchanges).replace(j("'method':'POST','postData':{'mimeType':'application/json'"),
                                             j("'method':'','postData':{'mimeType':'application/json'"))
            << "entry 2 has no request method.";
        QTest::newRow("a browser's page, bad base64")
            << otherHar(entry("http://a.test/", j(",'_resourceType':'document','response':{'status':200,'content':"
                                                  "{'size':1,'text':'A','encoding':'base64'}}")))
            << "entry 1 has a response body that is not valid base64.";
        QTest::newRow("headers not a list")
            << otherHar(entry("http://a.test/", j(",'response':{'status':200,'headers':{}}")))
            << "entry 1 has headers that are not a list.";
    }
    // Each row's bytes go through a real file so the message can be checked for the file's name.
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("list.har"));
        QVERIFY(writeFile(name, bytes));
        // The progress callback always continues, so every failure comes from the contents and
        // never from cancelling.
        const HarReadResult read = readHarFile(name, [](qint64, qint64) { return true; });
        // Only the file's name, quoted, starts the message, not its directory.
        QVERIFY2(read.error.startsWith(QStringLiteral("\"list.har\" is not a HAR file: ")), qPrintable(read.error));
        QVERIFY2(read.error.contains(fault), qPrintable(read.error));
        // A failure leaves no partial result: no rows and no exchanges.
        QVERIFY(read.rows.isEmpty());
        QVERIFY(read.exchanges.isEmpty());
    }

    void missingFile()
    {
        const HarReadResult read = readHarFile(QStringLiteral("/nonexistent/dir/gone.har"));
        // The message names just the file, not the missing directories before it.
        QVERIFY2(read.error.startsWith(QStringLiteral("\"gone.har\" cannot be opened: ")), qPrintable(read.error));
        QVERIFY(read.rows.isEmpty());
    }

    // Progress comes often enough for a bar and ends at the total; returning false stops the
    // reading with nothing read.
    void progressAndCancelling()
    {
        QByteArray entries;
        for (int i = 0; i < 30000; ++i)
            entries += (i ? "," : "") + entry("http://a.test/" + QByteArray::number(i));
        const QByteArray document = otherHar(entries);
        QList<std::pair<qint64, qint64>> calls;
        const HarReadResult read = readHar(document, [&calls](qint64 done, qint64 total) {
            calls.append({done, total});
            return true;
        });
        QCOMPARE(read.rows.size(), 30000);
        // The document is walked twice (its outline, then each entry): the total is twice its size,
        // and both walks tell their progress.
        const qint64 total = 2 * document.size();
        // At least 200 calls over the two walks, about one per percent of each.
        QVERIFY(calls.size() >= 200);
        QCOMPARE(calls.first(), std::make_pair(qint64(0), total));
        QCOMPARE(calls.last(), std::make_pair(total, total));
        // The entry with the widest index in the test, plus its comma, bounds the size of any
        // entry here, since no index exceeds five digits.
        const qint64 oneEntry = entry("http://a.test/99999").size() + 1;
        for (qsizetype i = 1; i < calls.size(); ++i) {
            QCOMPARE(calls[i].second, total);
            QVERIFY(calls[i].first >= calls[i - 1].first);
            // A step may be at most twice a percent of the document plus one entry; 2 × (size/100
            // + oneEntry) leaves room for both walks' granularity.
            QVERIFY2(calls[i].first - calls[i - 1].first <= 2 * (document.size() / 100 + oneEntry),
                     qPrintable(QStringLiteral("call %1: %2 after %3").arg(i).arg(calls[i].first).arg(calls[i - 1].first)));
        }
        // Some call must fall strictly within the first walk, so the outline walk reports progress
        // too and not only the second.
        QVERIFY(std::any_of(calls.begin(), calls.end(), [&](const auto &c) { return c.first > 0 && c.first < document.size(); }));

        for (const int stopAt : {1, 50, 150}) {
            int call = 0;
            // The callback returns false on its stopAt-th call; the count must then equal stopAt,
            // so no call follows a false.
            const HarReadResult stopped = readHar(document, [&call, stopAt](qint64, qint64) { return ++call < stopAt; });
            QCOMPARE(call, stopAt);
            QVERIFY(stopped.rows.isEmpty());
            QCOMPARE(stopped.error, QStringLiteral("The document was not read: the reading was cancelled."));
        }
    }

    // A million small entries, as a long browsing session's file: the time and the memory it
    // takes are printed; memory must stay near what the rows and the mapped file need.
    void millionEntries()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("million.har"));
        {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(j("{'log':{'version':'1.2','creator':{'name':'Bench Browser','version':'1'},'entries':["));
            QByteArray block;
            // Every tenth entry (index ending in 9) is a POST form; the rest are GETs with a
            // response and a time.
            for (int i = 0; i < 1000000; ++i) {
                block += i ? ",\n" : "\n";
                if (i % 10 == 9)
                    block += postEntry("http://h.test/form/" + QByteArray::number(i),
                                       j("{'mimeType':'application/x-www-form-urlencoded','text':'q=") + QByteArray::number(i) + "\"}");
                else
                    block += entry("http://h.test/page/" + QByteArray::number(i), j(",'response':{'status':200},'time':1.5"));
                // The block is written and emptied at each MiB, so the test's own buffer does not
                // count much toward the peak measured later.
                if (block.size() > (1 << 20)) {
                    f.write(block);
                    block.clear();
                }
            }
            f.write(block + "\n]}}\n");
        }
        const qint64 size = QFileInfo(name).size();
        resetPeak();
        const qint64 before = peakMegabytes();
        QElapsedTimer timer;
        timer.start();
        qint64 calls = 0;
        // The callback counts its calls and always returns true, since the count is always above
        // zero.
        const HarReadResult read = readHarFile(name, [&calls](qint64, qint64) { return ++calls > 0; });
        const qint64 ms = timer.elapsed();
        const qint64 peak = peakMegabytes();
        qInfo("1,000,000 entries, %lld MB: read in %lld ms, %lld progress calls, peak memory %lld MB (%lld MB before)",
              size >> 20, ms, calls, peak, before);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.rows.size(), 1000000);
        // Index 999999 ends in 9, so the last row is a form whose body is q=999999.
        QCOMPARE(read.rows[999999].url, QByteArray("http://h.test/form/999999"));
        QCOMPARE(read.rows[999999].request.body, QByteArray("q=999999"));
        // Index 3 is not a form entry, so its row is a GET.
        QCOMPARE(read.rows[3].request.method, QByteArray("GET"));
        QVERIFY(calls >= 100);
        // Building the whole document first took 829 MB for a smaller file of this kind. Under
        // AddressSanitizer every allocation carries its guard zones and freed memory is held back,
        // so the bound is the shipped program's: the sanitized run checks the reading only. Rows
        // grew by a failure and a form's facts (about 65 bytes each): 554 MB before, 619 MB after.
        if constexpr (!kAddressSanitizer)
            QVERIFY2(peak - before < 660, qPrintable(QStringLiteral("%1 MB").arg(peak - before)));
    }

    // 200 MB of file in a few large bodies, as uploads make them.
    void largeFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("large.har"));
        QList<HarRow> rows;
        // Four bodies of 50 MiB each give the file its size of about 200 MB.
        constexpr int kBodies = 4;
        for (int i = 0; i < kBodies; ++i) {
            QByteArray body(50 << 20, char('a' + i));
            // Each body is filled with the letter 'a' + i, with a NUL at index i, so a wrong body
            // or an offset byte shows in the checks at the end.
            body[i] = '\0';
            rows.append({"http://h.test/upload", harfixture::record("POST", body, "application/octet-stream")});
        }
        QVERIFY(writeFile(name, harDocument(rows)));
        const qint64 size = QFileInfo(name).size();
        // The written rows are freed before the peak is reset, so the measurement covers the
        // reading alone.
        rows.clear();
        resetPeak();
        const qint64 before = peakMegabytes();
        QElapsedTimer timer;
        timer.start();
        const HarReadResult read = readHarFile(name);
        const qint64 ms = timer.elapsed();
        const qint64 peak = peakMegabytes();
        qInfo("%d bodies of 50 MB, %lld MB of file: read in %lld ms, peak memory %lld MB (%lld MB before)",
              kBodies, size >> 20, ms, peak, before);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.rows.size(), kBodies);
        QCOMPARE(read.rows[3].request.body.size(), 50 << 20);
        // Body 3 is filled with 'd' and holds its NUL at index 3: byte 3 is NUL, byte 4 is 'd'.
        QCOMPARE(read.rows[3].request.body.at(3), '\0');
        QCOMPARE(read.rows[3].request.body.at(4), 'd');
    }
};

// Runs the tests with a core application object only, with no GUI.
QTEST_GUILESS_MAIN(TstHarReader)
#include "tst_harreader.moc"
