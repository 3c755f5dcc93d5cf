// The inspector's events as the engine sends them, in the orders it sends them, turned into the
// session's exchanges: headers that come before their request, redirects, bodies handed back as
// text or base64 and ones no longer held, failures, WebSockets, and sub-resources left out.

#include "core/recordingsession.h"
#include "core/utctime.h"
#include "webview/exchangetracker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

namespace {

// Parses the JSON text into an object; text that does not parse as a JSON object gives an empty
// object, so a mistyped literal shows up as a failed comparison later.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Gathers every header whose name matches case-insensitively and joins their values with '|', so
// two Set-Cookie headers "a=1" and "b=2" give "a=1|b=2" and an absent header gives an empty array.
QByteArray header(const QList<HttpHeader> &headers, const QByteArray &name)
{
    QByteArrayList values;
    for (const HttpHeader &h : headers)
        if (h.name.compare(name, Qt::CaseInsensitive) == 0)
            values << h.value;
    return values.join('|');
}

} // namespace

// Each test gets a fresh tracker from init(); commands the tracker sends are held in sent until a
// test answers them, and rowsByUrl plays the list that owns navigation rows.
class TestExchangeTracker : public QObject
{
    Q_OBJECT

    struct Sent
    {
        QByteArray method;
        QJsonObject params;
        // The callback the tracker gave with the command; answerBody calls it to deliver the
        // result or error.
        ExchangeTracker::Reply reply;
    };

    RecordingSession session;
    std::unique_ptr<ExchangeTracker> tracker;
    QList<Sent> sent;
    // Handed out through take(), so each URL yields its row once; an unregistered URL yields 0.
    QHash<QByteArray, quint64> rowsByUrl;

    void event(const char *method, const char *params) { tracker->handleEvent(QString::fromLatin1(method), json(params)); }

    // A request of this type through to its end: the response's head, some data, and the end.
    void exchange(const char *id, const char *type, const char *url, int status = 200)
    {
        // wallTime is in seconds: 1700000000 becomes the start 1700000000000 ms checked later, and
        // timestamp 100 matches timing.requestTime.
        tracker->handleEvent("Network.requestWillBeSent",
                             json(QString::fromLatin1("{\"requestId\":\"%1\",\"type\":\"%2\",\"frameId\":\"main\",\"timestamp\":100,\"wallTime\":1700000000, \"request\":{\"url\":\"%3\",\"method\":\"GET\",\"headers\":{\"Accept\":\"*/*\"}}}")
                                      .arg(id, type, url).toUtf8().constData()));
        // The status goes through a second arg() because the first fills %1 to %3 from strings.
        // From these timings send is 2 − 1 = 1 ms and wait is receiveHeadersEnd 50 − sendEnd 2 =
        // 48 ms.
        tracker->handleEvent("Network.responseReceived",
                             json(QString::fromLatin1("{\"requestId\":\"%1\",\"type\":\"%2\",\"timestamp\":100.2,\"response\":{\"url\":\"%3\",\"status\":%4, \"statusText\":\"OK\",\"protocol\":\"http/1.1\",\"headers\":{\"Content-Type\":\"text/plain\"},\"mimeType\":\"text/plain\", \"timing\":{\"requestTime\":100,\"sendStart\":1,\"sendEnd\":2,\"receiveHeadersEnd\":50}}}")
                                      .arg(id, type, url).arg(status).toUtf8().constData()));
        // The 5 bytes reported here become the body size when the engine no longer holds the body
        // (the "gone" row).
        tracker->handleEvent("Network.dataReceived", json(QString::fromLatin1("{\"requestId\":\"%1\",\"dataLength\":5}").arg(id).toUtf8().constData()));
        // Finishing at 100.3, 300 ms after requestTime 100, makes receive 300 − 50 = 250 ms; with
        // a body to fetch, the exchange stays unfinished until answerBody.
        tracker->handleEvent("Network.loadingFinished",
                             json(QString::fromLatin1("{\"requestId\":\"%1\",\"timestamp\":100.3,\"encodedDataLength\":120}").arg(id).toUtf8().constData()));
    }

    // Returns the first exchange in session order whose URL matches exactly, or nullptr.
    const Exchange *byUrl(const QByteArray &url) const
    {
        for (const Exchange &e : session.exchanges())
            if (e.url == url)
                return &e;
        return nullptr;
    }

    // Answers the body asked for last.
    void answerBody(const QJsonObject &result, const QJsonObject &error = {})
    {
        // Fails the test unless the newest command is a body request; takeLast removes it, so a
        // second answer reaches the one asked before it.
        QVERIFY(!sent.isEmpty());
        QCOMPARE(sent.last().method, QByteArray("Network.getResponseBody"));
        const Sent s = sent.takeLast();
        s.reply(result, error);
    }

private slots:
    // Runs before every test, so rows, commands and tracker never carry over between tests.
    void init()
    {
        session.clear();
        sent.clear();
        rowsByUrl.clear();
        tracker = std::make_unique<ExchangeTracker>(
            &session, RequestWindow::Main,
            [this](const QByteArray &m, const QJsonObject &p, ExchangeTracker::Reply r) { sent.append({m, p, std::move(r)}); },
            [this](const QByteArray &url, bool) { return rowsByUrl.take(url); });
        // Matches the frameId that exchange() writes, so its Document requests count as the main
        // frame's.
        tracker->setMainFrame("main");
        // With a limit of 8, a 10-byte body or message keeps its first 8 bytes and records the
        // full size 10.
        tracker->setBodyLimit(8);
    }

    void aNavigationsResponseGoesToItsRowWithTheHeadersAsReceived()
    {
        const quint64 row = session.recordNavigation("http://h/p", {});
        rowsByUrl["http://h/p"] = row;
        // The raw headers may come before the request and the response they belong to.
        event("Network.requestWillBeSentExtraInfo", "{\"requestId\":\"L1\",\"headers\":{\"Cookie\":\"a=1\",\"Host\":\"h\"}}");
        // The Set-Cookie value with a newline becomes two headers, the status line supplies
        // HTTP/1.0 over the later "http/1.1", and this Content-Type replaces the "text/plain" of
        // responseReceived.
        event("Network.responseReceivedExtraInfo",
              "{\"requestId\":\"L1\",\"headers\":{\"Set-Cookie\":\"a=1\\nb=2\",\"Content-Type\":\"text/html; charset=windows-1251\"}, \"headersText\":\"HTTP/1.0 200 OK\\r\\nSet-Cookie: a=1\\r\\n\"}");
        exchange("L1", "Document", "http://h/p");
        const Exchange *e = session.exchangeOfRow(row);
        QVERIFY(e);
        QCOMPARE(e->kind, ExchangeKind::Document);
        QCOMPARE(header(e->requestHeaders, "Cookie"), QByteArray("a=1"));
        QCOMPARE(header(e->response.headers, "Set-Cookie"), QByteArray("a=1|b=2"));
        QCOMPARE(e->response.httpVersion, QByteArray("HTTP/1.0"));
        QCOMPARE(e->response.mimeType, QByteArray("text/html; charset=windows-1251"));
        // 1700000000 s of wallTime times 1000.
        QCOMPARE(e->started, utcFromMSecsSinceEpoch(1700000000000));
        QCOMPARE(e->timings.send, 1.0);
        QCOMPARE(e->timings.wait, 48.0);
        QCOMPARE(e->timings.receive, 300.0 - 50); // from the head to the end
        QVERIFY(!e->finished); // its body is on its way
        // The body arrives as three characters of text; encoded again in the charset of the
        // Content-Type, each becomes one byte.
        answerBody(json("{\"body\":\"\\u043f\\u0440\\u0438\",\"base64Encoded\":false}"));
        // Looked up again so the checks see the exchange as it stands after the reply.
        e = session.exchangeOfRow(row);
        QVERIFY(e->finished);
        QCOMPARE(e->response.body, QByteArray("\xef\xf0\xe8")); // the windows-1251 bytes again
        QVERIFY(e->response.bodyNote.isEmpty());
    }

    // Only the child frame's Document is recorded, as a Frame; the Image and Stylesheet of the
    // main frame give no exchange.
    void aDocumentOfAnotherFrameIsAFramesAndSubresourcesAreLeftOut()
    {
        event("Network.requestWillBeSent",
              "{\"requestId\":\"F\",\"type\":\"Document\",\"frameId\":\"child\",\"request\":{\"url\":\"http://h/f\",\"method\":\"GET\",\"headers\":{}}}");
        event("Network.requestWillBeSent",
              "{\"requestId\":\"I\",\"type\":\"Image\",\"frameId\":\"main\",\"request\":{\"url\":\"http://h/i.png\",\"method\":\"GET\",\"headers\":{}}}");
        event("Network.requestWillBeSent",
              "{\"requestId\":\"S\",\"type\":\"Stylesheet\",\"frameId\":\"main\",\"request\":{\"url\":\"http://h/s.css\",\"method\":\"GET\",\"headers\":{}}}");
        QCOMPARE(int(session.exchanges().size()), 1);
        QCOMPARE(session.exchanges().front().kind, ExchangeKind::Frame);
    }

    void aRedirectEndsOneExchangeAndStartsTheNext()
    {
        const quint64 second = session.recordNavigation("http://h/new", {});
        rowsByUrl["http://h/new"] = second;
        // The two postDataEntries are base64 pieces that together give the request body "a=1&b=2".
        event("Network.requestWillBeSent",
              "{\"requestId\":\"R\",\"type\":\"Document\",\"frameId\":\"main\",\"request\":{\"url\":\"http://h/old\",\"method\":\"POST\",\"headers\":{}, \"hasPostData\":true,\"postDataEntries\":[{\"bytes\":\"YT0x\"},{\"bytes\":\"JmI9Mg==\"}]}}");
        event("Network.requestWillBeSent",
              "{\"requestId\":\"R\",\"type\":\"Document\",\"frameId\":\"main\",\"request\":{\"url\":\"http://h/new\",\"method\":\"GET\",\"headers\":{}}, \"redirectResponse\":{\"status\":303,\"statusText\":\"See Other\",\"headers\":{\"Location\":\"/new\"},\"protocol\":\"http/1.1\"}}");
        const Exchange *first = byUrl("http://h/old");
        QVERIFY(first);
        QVERIFY(first->finished);
        QCOMPARE(first->requestBody, QByteArray("a=1&b=2"));
        QCOMPARE(first->response.status, 303);
        QCOMPARE(first->response.redirectUrl, QByteArray("http://h/new"));
        const Exchange *next = session.exchangeOfRow(second);
        QVERIFY(next);
        QCOMPARE(next->url, QByteArray("http://h/new"));
        QVERIFY(!next->finished);
    }

    void aBodyTheEngineKeepsToItselfIsSaidToBeMissing()
    {
        // The second entry has no bytes, so no body is kept and the doubt names files; with no
        // frameId and type XHR it is recorded as an XHR.
        event("Network.requestWillBeSent",
              "{\"requestId\":\"U\",\"type\":\"XHR\",\"request\":{\"url\":\"http://h/up\",\"method\":\"POST\",\"headers\":{}, \"hasPostData\":true,\"postDataEntries\":[{\"bytes\":\"LS1i\"},{}]}}");
        const Exchange *e = byUrl("http://h/up");
        QVERIFY(e);
        QVERIFY(e->xhr);
        QVERIFY(e->requestBody.isEmpty());
        QVERIFY(e->requestBodyDoubt.contains("files"));
    }

    // Rows: base64 text decoded whole; text over the 8-byte limit cut with its full size 10; and
    // an error answer, where the size falls back to the 5 bytes of dataLength and the note quotes
    // the engine's message.
    void bodiesOverTheLimitOrGoneAreSaidSo_data()
    {
        QTest::addColumn<QJsonObject>("result");
        QTest::addColumn<QJsonObject>("error");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("note");
        QTest::newRow("whole") << json("{\"body\":\"AAEC\",\"base64Encoded\":true}") << QJsonObject() << QByteArray("\x00\x01\x02", 3) << qint64(3) << QString();
        QTest::newRow("cut") << json("{\"body\":\"0123456789\",\"base64Encoded\":false}") << QJsonObject() << QByteArray("01234567") << qint64(10)
                             << QString("Cut: the first 8 of 10 bytes are kept.");
        QTest::newRow("gone") << QJsonObject() << json("{\"code\":-32000,\"message\":\"No resource with given identifier found\"}")
                              << QByteArray() << qint64(5) << QString("Not kept: the engine no longer held it (No resource with given identifier found).");
    }
    void bodiesOverTheLimitOrGoneAreSaidSo()
    {
        QFETCH(QJsonObject, result);
        QFETCH(QJsonObject, error);
        exchange("B", "Fetch", "http://h/b");
        answerBody(result, error);
        const Exchange *e = byUrl("http://h/b");
        QVERIFY(e && e->finished);
        QFETCH(QByteArray, body);
        QFETCH(qint64, size);
        QFETCH(QString, note);
        QCOMPARE(e->response.body, body);
        QCOMPARE(e->response.bodySize, size);
        QCOMPARE(e->response.bodyNote, note);
        // The body counts as known exactly when no error came back.
        QCOMPARE(e->response.bodyKnown, error.isEmpty());
    }

    // Both requests end through loadingFailed: the refused one keeps its error text, and only the
    // one flagged canceled is marked so.
    void aFailureOrACancelEndsTheExchange()
    {
        event("Network.requestWillBeSent", "{\"requestId\":\"X\",\"type\":\"Fetch\",\"request\":{\"url\":\"http://h/x\",\"method\":\"GET\",\"headers\":{}}}");
        event("Network.loadingFailed", "{\"requestId\":\"X\",\"errorText\":\"net::ERR_CONNECTION_REFUSED\",\"canceled\":false}");
        event("Network.requestWillBeSent", "{\"requestId\":\"Y\",\"type\":\"Fetch\",\"request\":{\"url\":\"http://h/y\",\"method\":\"GET\",\"headers\":{}}}");
        event("Network.loadingFailed", "{\"requestId\":\"Y\",\"errorText\":\"net::ERR_ABORTED\",\"canceled\":true}");
        QCOMPARE(byUrl("http://h/x")->error, QString("net::ERR_CONNECTION_REFUSED"));
        QVERIFY(!byUrl("http://h/x")->canceled);
        QVERIFY(byUrl("http://h/y")->canceled);
        QVERIFY(byUrl("http://h/x")->finished && byUrl("http://h/y")->finished);
    }

    void aWebSocketKeepsItsHandshakeAndMessages()
    {
        event("Network.webSocketCreated", "{\"requestId\":\"W\",\"url\":\"ws://h/echo\"}");
        event("Network.webSocketWillSendHandshakeRequest",
              "{\"requestId\":\"W\",\"timestamp\":200,\"wallTime\":1700000100,\"request\":{\"headers\":{\"Upgrade\":\"websocket\"}}}");
        event("Network.webSocketHandshakeResponseReceived",
              "{\"requestId\":\"W\",\"timestamp\":200.01,\"response\":{\"status\":101,\"statusText\":\"Switching Protocols\", \"headers\":{\"Upgrade\":\"websocket\"}}}");
        // Text payloads are stored as UTF-8, and each time is wallTime plus the time since the
        // handshake: 1700000100 + (200.5 − 200) = 1700000100.5.
        event("Network.webSocketFrameSent", "{\"requestId\":\"W\",\"timestamp\":200.5,\"response\":{\"opcode\":1,\"mask\":true,\"payloadData\":\"h\\u00e9\"}}");
        // Opcode 2 carries base64, decoded to the two bytes checked below.
        event("Network.webSocketFrameReceived", "{\"requestId\":\"W\",\"timestamp\":201,\"response\":{\"opcode\":2,\"mask\":false,\"payloadData\":\"AP8=\"}}");
        // Ten characters against the 8-byte limit: the first 8 are kept, size 10.
        event("Network.webSocketFrameReceived",
              "{\"requestId\":\"W\",\"timestamp\":202,\"response\":{\"opcode\":1,\"mask\":false,\"payloadData\":\"0123456789\"}}");
        event("Network.webSocketClosed", "{\"requestId\":\"W\",\"timestamp\":203}");
        const Exchange *e = byUrl("ws://h/echo");
        QVERIFY(e);
        QCOMPARE(e->kind, ExchangeKind::WebSocket);
        QCOMPARE(e->response.status, 101);
        QCOMPARE(header(e->requestHeaders, "Upgrade"), QByteArray("websocket"));
        QVERIFY(e->finished);
        QCOMPARE(e->messages.size(), 3);
        QVERIFY(e->messages[0].sent);
        QCOMPARE(e->messages[0].data, QByteArray("h\xc3\xa9"));
        QCOMPARE(e->messages[0].time, 1700000100.5);
        QVERIFY(!e->messages[1].sent);
        QCOMPARE(e->messages[1].opcode, 2);
        QCOMPARE(e->messages[1].data, QByteArray("\x00\xff", 2));
        QCOMPARE(e->messages[2].data, QByteArray("01234567"));
        QCOMPARE(e->messages[2].size, qint64(10));
    }

    // Past the recording's limit, bodies and messages are counted and marked, not kept; once
    // the recording is full, bodies are not even asked for; a list cleared makes room again.
    void theRecordingKeepsBodiesAndMessagesWithinItsLimit()
    {
        // A's 8 bytes fit in 12; B's 8 would bring the total to 16, so B is counted, left empty
        // and given the note.
        tracker->setRecordingLimit(12);
        const QString full = QStringLiteral("Not kept: the recording holds 12 bytes of response bodies and WebSocket "
                                            "messages, its most (RecordingLimit).");
        exchange("A", "Fetch", "http://h/a");
        answerBody(json("{\"body\":\"01234567\",\"base64Encoded\":false}"));
        exchange("B", "Fetch", "http://h/b");
        answerBody(json("{\"body\":\"abcdefgh\",\"base64Encoded\":false}"));
        QCOMPARE(byUrl("http://h/a")->response.body, QByteArray("01234567"));
        const Exchange *b = byUrl("http://h/b");
        QVERIFY(b->finished && !b->response.bodyKnown && b->response.body.isEmpty());
        QCOMPARE(b->response.bodySize, qint64(8));
        QCOMPARE(b->response.bodyNote, full);

        event("Network.webSocketCreated", "{\"requestId\":\"W\",\"url\":\"ws://h/feed\"}");
        // "xy" brings the total to 10, "0123" would make 14 and is only counted, "zz" makes
        // exactly 12 and is kept.
        for (const char *payload : {"xy", "0123", "zz"})
            event("Network.webSocketFrameReceived",
                  QByteArray("{\"requestId\":\"W\",\"timestamp\":1,\"response\":{\"opcode\":1,\"payloadData\":\"")
                      .append(payload).append("\"}}").constData());
        const Exchange *ws = byUrl("ws://h/feed");
        QCOMPARE(ws->messages.size(), 3);
        QCOMPARE(ws->messages[0].data, QByteArray("xy"));
        QCOMPARE(ws->messages[1].data, QByteArray());
        QCOMPARE(ws->messages[1].size, qint64(4));
        QCOMPARE(ws->messages[2].data, QByteArray("zz"));
        QCOMPARE(session.keptResponseBytes(), qint64(12));

        // At 12 of 12 the tracker sends no body request for C and finishes it at once with the
        // same note.
        const qsizetype asked = sent.size();
        exchange("C", "Fetch", "http://h/c");
        QCOMPARE(sent.size(), asked);
        QVERIFY(byUrl("http://h/c")->finished);
        QCOMPARE(byUrl("http://h/c")->response.bodyNote, full);

        // Clearing the session sets the kept total back to 0, so D's body is asked for and kept.
        session.clear();
        QCOMPARE(session.keptResponseBytes(), qint64(0));
        exchange("D", "Fetch", "http://h/d");
        answerBody(json("{\"body\":\"k\",\"base64Encoded\":false}"));
        QCOMPARE(byUrl("http://h/d")->response.body, QByteArray("k"));
    }

    // Rows: no charset means UTF-8; a quoted charset name is honoured; Shift_JIS gives a two-byte
    // character; the last row expects its bytes unchanged but with a note of doubt.
    void aTextBodyIsEncodedAgainInItsCharset_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("doubt");
        QTest::newRow("utf-8 by default") << QString::fromUtf8("caf\xc3\xa9") << QByteArray("text/html") << QByteArray("caf\xc3\xa9") << false;
        QTest::newRow("named charset") << QString::fromUtf8("caf\xc3\xa9") << QByteArray("text/plain; charset=\"ISO-8859-1\"")
                                       << QByteArray("caf\xe9") << false;
        QTest::newRow("shift_jis") << QString::fromUtf8("\xe6\x97\xa5") << QByteArray("text/plain;charset=Shift_JIS") << QByteArray("\x93\xfa") << false;
        QTest::newRow("unreadable bytes") << QString::fromUtf8("a\xef\xbf\xbd") << QByteArray("text/plain") << QByteArray("a\xef\xbf\xbd") << true;
    }
    void aTextBodyIsEncodedAgainInItsCharset()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, contentType);
        QString note;
        QFETCH(QByteArray, bytes);
        QFETCH(bool, doubt);
        // bodyBytes is called statically, without a tracker; the note it fills is what marks
        // doubt.
        QCOMPARE(ExchangeTracker::bodyBytes(text, false, contentType, &note), bytes);
        QCOMPARE(!note.isEmpty(), doubt);
    }

    void aRowGoneBeforeItsResponseLeavesTheExchangeToItself()
    {
        const quint64 row = session.recordNavigation("http://h/gone", {});
        rowsByUrl["http://h/gone"] = row;
        // The row is removed before any event arrives, but rowsByUrl still hands out its id, so
        // the tracker must cope with a row that is no longer there.
        session.remove({row});
        exchange("G", "Document", "http://h/gone");
        // The exchange is kept on its own with row id 0.
        QCOMPARE(byUrl("http://h/gone")->rowId, quint64(0));
    }
};

// Runs with a core application and no GUI.
QTEST_GUILESS_MAIN(TestExchangeTracker)
#include "tst_exchangetracker.moc"
