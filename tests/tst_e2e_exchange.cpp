// The whole exchange recorded through the engine's own inspector, checked against a local server
// that keeps every byte: navigations' responses tied to their rows, redirects and error statuses,
// the requests page scripts send (fetch, XMLHttpRequest, beacons) with their exact bodies and
// responses, and pages that try to pause or fool the recording.

#include "tests/support/apptestsupport.h"
#include "tests/support/httpserver.h"
#include "addressbox/addresscombo.h"
#include "core/exchange.h"
#include "core/harwriter.h"
#include "app/tsurfwindow2.h"
#include "core/recordingsession.h"
#include "webview/exchangechannel.h"
#include "webview/exchangetracker.h"
#include "webview/webpage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace apptest;

namespace {
// Longer than a part of a long message, with a pair of surrogates across a part's edge.
QByteArray emojiText()
{
    // The result is 1 + 4 × 614400 = 2457601 bytes: a single leading byte, then the four bytes
    // repeated 600 × 1024 times.
    return "a" + QByteArray("\xf0\x9f\x98\x80").repeated(600 * 1024);
}
} // namespace

// One window, one server and one recording session serve every test in turn, so the helpers look
// for the newest row or a path fetched only once; init clears the error reports and cleanup fails
// any test that left one.
class TestE2EExchange : public QObject
{
    Q_OBJECT
    HttpServer server;
    std::unique_ptr<TSurfWindow> w;
    QStringList reports;

    RecordingSession *session() const { return w->session(); }
    TWebBrowser *view() const { return child<TWebBrowser>(&*w, "WebBrowser2"); }

    // True when browse gives back a value for the server's address of path.
    bool load(const QByteArray &path) { return browse(&*w, server.urlString(path)).has_value(); }

    // The id of the newest row whose address is path's.
    quint64 rowFor(const QByteArray &path) const
    {
        // Walks from the last row back, so a path loaded more than once, such as /page, gives its
        // latest visit; gives 0 when no row has that address.
        const QByteArray url = server.urlString(path).toUtf8();
        for (int r = session()->rows() - 1; r >= 0; --r)
            if (session()->url(r) == url)
                return session()->idAt(r);
        return 0;
    }

    // The finished exchange of the newest row for path, waiting for it.
    Exchange rowExchange(const QByteArray &path)
    {
        // Polls for up to 15 seconds, looking the row up again on each try since it and its
        // exchange may come later; on a timeout it returns a default Exchange, so the caller's
        // checks fail rather than the wait.
        Exchange found;
        (void)QTest::qWaitFor([&] {
            const Exchange *e = session()->exchangeOfRow(rowFor(path));
            if (e && e->finished)
                found = *e;
            return e && e->finished;
        }, 15000);
        return found;
    }

    // The finished exchange, not tied to a row, whose address ends with path.
    Exchange scriptExchange(const QByteArray &path)
    {
        // A rowId of 0 marks an exchange not tied to a row; the first finished match in the
        // session's order wins, so the path must be one fetched once since the session was last
        // cleared, and a timeout gives a default Exchange.
        Exchange found;
        (void)QTest::qWaitFor([&] {
            for (const Exchange &e : session()->exchanges())
                if (e.rowId == 0 && e.finished && e.url.endsWith(path)) {
                    found = e;
                    return true;
                }
            return false;
        }, 15000);
        return found;
    }

    // The first header of that name, matched without regard to case; an absent header gives an
    // empty value, which the tests use to mean none.
    static QByteArray header(const QList<HttpHeader> &headers, const QByteArray &name)
    {
        for (const HttpHeader &h : headers)
            if (h.name.compare(name, Qt::CaseInsensitive) == 0)
                return h.value;
        return {};
    }

private slots:
    void initTestCase()
    {
        setErrorReportSink([this](const QString &t) { reports << t; });
        QVERIFY(server.listen());
        // The body holds the two UTF-8 bytes of é, so the recorded body is checked as raw bytes.
        HttpResponse page = HttpResponse::html("<html><body>caf\xc3\xa9 page</body></html>");
        // A cookie and a second header, both checked among the recorded response headers.
        page.headers = {{"Set-Cookie", "sid=s3cr3t; Path=/"}, {"X-Two", "a"}};
        server.route("/page", page);
        HttpResponse missing = HttpResponse::html("<html><body>not here</body></html>");
        missing.status = 404;
        server.route("/missing", missing);
        HttpResponse broken = HttpResponse::html("<html><body>broke</body></html>");
        broken.status = 500;
        server.route("/broken", broken);
        server.route("/moved", HttpResponse::redirect(302, "/page"));
        const HttpResponse json = HttpResponse::json("{\"answer\":\"\xc3\xa9t\xc3\xa9\"}");
        server.route("/api", json);
        // Each byte value from 0 to 255 once, in order, so the bytes sent back equal the ones the
        // script sends.
        HttpResponse binary;
        binary.contentType = "application/octet-stream";
        for (int i = 0; i < 256; ++i)
            binary.body.append(char(i));
        server.route("/bytes", binary);
        server.route("/beacon", HttpResponse::html(""));
        // Each request starts after the one before has finished: the JSON POST, then a PUT of 256
        // bytes, then a beacon; the title becomes "sent" only once all three are under way.
        server.route("/scripts", HttpResponse::html(
            "<html><body><script>"
            "fetch('/api', {method: 'POST', headers: {'Content-Type': 'application/json'},"
            "  body: JSON.stringify({name: '\\u00e9', n: 1})})"
            ".then(r => r.text()).then(() => {"
            "  const x = new XMLHttpRequest(); x.open('PUT', '/bytes');"
            "  const b = new Uint8Array(256); for (let i = 0; i < 256; ++i) b[i] = i;"
            "  x.onload = () => { navigator.sendBeacon('/beacon', 'k=v&w=\\u00fc'); document.title = 'sent'; };"
            "  x.send(b);"
            "});"
            "</script></body></html>"));
        // The title is set after the debugger statement, so it changes only if the page is not
        // held there.
        server.route("/pause", HttpResponse::html(
            "<html><body><script>debugger; document.title = 'not paused';</script></body></html>"));
        // Logs a text shaped like an inspector network event, logs any window property whose name
        // starts with "ts", and sets the title to the types of two inspector names; the title
        // reads "undefined undefined" when the page has neither.
        server.route("/forge", HttpResponse::html(
            "<html><body><script>"
            "const fake = JSON.stringify({method: 'Network.requestWillBeSent', params: {requestId: 'x', type: 'Fetch',"
            "  request: {url: 'http://forged.invalid/', method: 'GET', headers: {}}}});"
            "console.log(fake); for (const k of Object.keys(window)) if (k.startsWith('ts')) console.log(k);"
            "document.title = typeof DevToolsAPI + ' ' + typeof DevToolsHost;"
            // Hiding: the page silences its console and takes fetch away before it sends.
            "const f = window.fetch; console.log = console.error = console.debug = () => {}; window.fetch = undefined;"
            "f('/hidden', {method: 'POST', body: 'hidden body'}).then(r => r.text());"
            "</script></body></html>"));
        server.route("/hidden", HttpResponse::html("seen"));
        // Two links opening new windows, clicked one after the other by the pop-up test.
        server.route("/opener", HttpResponse::html(
            "<html><body><a id=pop target=_blank href='/popped'>1</a><a id=pop2 target=_blank href='/popped2'>2</a></body></html>"));
        server.route("/popped", HttpResponse::html("<html><body>popped</body></html>"));
        server.route("/popped2", HttpResponse::html("<html><body>popped 2</body></html>"));
        // Fetched from inside each pop-up once it is open.
        server.route("/late-pop", HttpResponse::html("late"));
        server.route("/late-pop2", HttpResponse::html("late"));
        // The password field starts empty; the test fills it in from a script just before
        // submitting.
        server.route("/signin", HttpResponse::html(
            "<html><body><form method=post action='/signedin'><input name=user value=ann>"
            "<input type=password name=pin2></form></body></html>"));
        HttpResponse signedIn = HttpResponse::html("<html><body>in</body></html>");
        signedIn.headers = {{"Set-Cookie", "sid=sess-42b1e; Path=/"}};
        server.route("/signedin", signedIn);
        // The token from /token goes out again as a bearer header on /me; the title becomes
        // "fetched" once /me has answered.
        server.route("/home", HttpResponse::html(
            "<html><body><script>fetch('/token').then(r => r.json())"
            ".then(j => fetch('/me', {headers: {'Authorization': 'Bearer ' + j.access_token}}))"
            ".then(r => r.text()).then(() => { document.title = 'fetched'; });</script></body></html>"));
        server.route("/token", HttpResponse::json("{\"access_token\":\"tok-7f3a9c\",\"expires\":60}"));
        server.route("/me", HttpResponse::json("{\"name\":\"ann\"}"));
        HttpResponse text;
        text.contentType = "text/plain; charset=utf-8";
        // The 22-byte phrase repeated 400 times is 8800 bytes; the repetition lets it compress
        // well below a quarter of that.
        text.body = QByteArray("compressed caf\xc3\xa9 text ").repeated(400);
        // These copies keep the text's content type but carry a compressed body with its
        // Content-Encoding, so the page gets the same 8800 bytes.
        HttpResponse gz = text;
        gz.body = gzipped(text.body);
        gz.headers = {{"Content-Encoding", "gzip"}};
        server.route("/gz", gz);
        HttpResponse br = text;
        br.body = brotlied(text.body);
        br.headers = {{"Content-Encoding", "br"}};
        server.route("/br", br);
        HttpResponse chunked = text;
        // Sent in chunks of 1000 bytes; the test checks for a Transfer-Encoding of chunked.
        chunked.chunkSize = 1000;
        server.route("/chunked", chunked);
        HttpResponse emoji;
        emoji.contentType = "text/plain; charset=utf-8";
        emoji.body = emojiText();
        server.route("/emoji", emoji);
        HttpResponse big;
        big.contentType = "application/octet-stream";
        // 20 × 1024 × 1024 = 20971520 bytes, each made by a formula the test repeats to rebuild
        // the first part: byte 0 is 0 and byte 4096 is (28672 + 1) & 0xff = 1, so the i / 4096
        // term makes each 4096-byte block differ from the others.
        big.body.resize(20 * 1024 * 1024);
        for (qsizetype i = 0; i < big.body.size(); ++i)
            big.body[i] = char((i * 7 + i / 4096) & 0xff);
        server.route("/big", big);
        // The 307 leads a POST on to /api and the 301 leads a navigation to /page.
        server.route("/r307", HttpResponse::redirect(307, "/api"));
        server.route("/r301", HttpResponse::redirect(301, "/page"));
        HttpResponse ws;
        ws.webSocketEcho = true;
        server.route("/ws", ws);
        // Sends one text and one four-byte binary message, closes after two messages have come
        // back, then sets the title to "echoed".
        server.route("/wspage", HttpResponse::html(
            "<html><body><script>"
            "const s = new WebSocket('ws://' + location.host + '/ws'); s.binaryType = 'arraybuffer'; let n = 0;"
            "s.onopen = () => { s.send('h\\u00e9llo'); s.send(new Uint8Array([0, 1, 255, 128])); };"
            "s.onmessage = () => { if (++n == 2) { s.close(); document.title = 'echoed'; } };"
            "</script></body></html>"));
        // The input covers the top left 300 by 60 pixels, so the click at (40, 20) hits it; the
        // title becomes "uploaded" only after both the multipart XHR and the JSON PUT have
        // finished.
        server.route("/upload", HttpResponse::html(
            "<html><body style='margin:0'><input type=file id=f style='position:absolute;left:0;top:0;width:300px;height:60px'>"
            "<script>let done = 0; const finished = () => { if (++done == 2) document.title = 'uploaded'; };"
            "document.getElementById('f').onchange = () => {"
            "  const file = document.getElementById('f').files[0];"
            "  const d = new FormData(); d.append('note', 'caf\\u00e9'); d.append('file', file);"
            "  const x = new XMLHttpRequest(); x.open('POST', '/uploaded'); x.onload = finished; x.send(d);"
            // As a notebook uploads: the file read in the page and put as JSON.
            "  const r = new FileReader(); r.onload = () => fetch('/api/contents/picked.bin', {method: 'PUT',"
            "    headers: {'Content-Type': 'application/json'},"
            "    body: JSON.stringify({type: 'file', format: 'base64', content: r.result.split(',')[1]})})"
            "    .then(a => a.text()).then(finished);"
            "  r.readAsDataURL(file);"
            "};</script></body></html>"));
        // The multipart upload is answered with the same JSON response as /api.
        server.route("/uploaded", json);
        HttpResponse dot;
        dot.contentType = "image/png";
        dot.body = QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
        // A small PNG body for every image request the sub-resource page makes.
        server.route("/dot.png", dot);
        HttpResponse style;
        style.contentType = "text/css";
        style.body = "body { color: black }";
        server.route("/style.css", style);
        HttpResponse script;
        script.contentType = "text/javascript";
        script.body = "document.title = 'scripted';";
        server.route("/script.js", script);
        // With 40 images here and 20 more added by the script, the server gets 60 image requests;
        // the one script tag plus 20 added scripts make 21 script requests. Each query string is
        // different, so none is served from the cache.
        QByteArray images;
        for (int i = 0; i < 40; ++i)
            images += "<img src='/dot.png?" + QByteArray::number(i) + "'>";
        // The page's own thread is held up right after it asks for more, so the network's headers
        // of those may come before the page says what they are.
        server.route("/subresources", HttpResponse::html(
            "<html><head><link rel=stylesheet href='/style.css'></head><body>" + images
            + "<script src='/script.js'></script><script>"
              "for (let i = 0; i < 20; ++i) {"
              "  const s = document.createElement('script'); s.src = '/script.js?' + i; document.body.appendChild(s);"
              "  new Image().src = '/dot.png?late' + i;"
              "}"
              "const t = Date.now(); while (Date.now() - t < 500) {}"
              "</script></body></html>"));
        server.route("/api/contents/picked.bin", json);
        // Opened after every route is set, so no request from the window finds a path missing.
        w = openWindow();
        // The line to the inspector is made for the first visit away from the home page, which
        // waits for it: a visit made at once is seen whole.
        QVERIFY(!view()->webPage()->hasExchangeChannel());
        // Exactly one request to /warm shows that waiting for the channel did not make the visit
        // go out twice.
        server.route("/warm", HttpResponse::html("warm"));
        QVERIFY(load("/warm"));
        QVERIFY(rowExchange("/warm").finished);
        QCOMPARE(server.requestsTo("/warm").size(), 1);
    }

    void init() { reports.clear(); }
    // Any report fails the test, with every collected text joined into the failure message.
    void cleanup() { QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n'))); }

    void aNavigationsResponseIsTiedToItsRowAsTheServerSentIt()
    {
        QVERIFY(load("/page"));
        const Exchange e = rowExchange("/page");
        QVERIFY(e.finished);
        QCOMPARE(e.kind, ExchangeKind::Document);
        QCOMPARE(e.window, RequestWindow::Main);
        QCOMPARE(e.method, QByteArray("GET"));
        QCOMPARE(e.response.status, 200);
        QCOMPARE(e.response.statusText, QByteArray("OK"));
        QCOMPARE(e.response.httpVersion, QByteArray("HTTP/1.1"));
        QCOMPARE(header(e.response.headers, "Set-Cookie"), QByteArray("sid=s3cr3t; Path=/"));
        QCOMPARE(header(e.response.headers, "X-Two"), QByteArray("a"));
        // The body is compared byte for byte, including the two UTF-8 bytes of é.
        QCOMPARE(e.response.body, QByteArray("<html><body>caf\xc3\xa9 page</body></html>"));
        QVERIFY2(e.response.bodyNote.isEmpty(), qPrintable(e.response.bodyNote));
        // The loopback address with the server's own port, as the engine saw it.
        QCOMPARE(e.response.remoteAddress, QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
        const HttpRequest sent = server.requestsTo("/page").last();
        // The request headers recorded are the ones the server got, checked here through the
        // User-Agent.
        QCOMPARE(header(e.requestHeaders, "User-Agent"), sent.header("User-Agent"));
        // A timing of the exchange's send, wait and receive phases below zero fails here.
        QVERIFY(e.timings.wait >= 0 && e.timings.receive >= 0 && e.timings.send >= 0);
        // Started is compared in UTC with the current time and must be within a minute of it.
        QVERIFY(qAbs(e.started.msecsTo(QDateTime::currentDateTimeUtc())) < 60000);
    }

    void errorStatusesAndRedirectsAreExchangesOfTheirOwn_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("location");
        // An empty location means the response has no Location header, since header() gives an
        // empty value for an absent one.
        QTest::newRow("404") << QByteArray("/missing") << 404 << QByteArray("<html><body>not here</body></html>") << QByteArray();
        QTest::newRow("500") << QByteArray("/broken") << 500 << QByteArray("<html><body>broke</body></html>") << QByteArray();
        // The redirect is answered with an empty body and sends the browser on to /page.
        QTest::newRow("302") << QByteArray("/moved") << 302 << QByteArray() << QByteArray("/page");
    }
    void errorStatusesAndRedirectsAreExchangesOfTheirOwn()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, location);
        QVERIFY(load(path));
        const Exchange e = rowExchange(path);
        QCOMPARE(e.response.status, status);
        QCOMPARE(e.response.body, body);
        QCOMPARE(header(e.response.headers, "Location"), location);
        // Only the 302 row gives a location, and its redirect address is the full server address
        // of /page.
        if (!location.isEmpty()) {
            QCOMPARE(e.response.redirectUrl, server.urlString(location).toUtf8());
            // The request it led to has its own row and its own response.
            QCOMPARE(rowExchange(location).response.status, 200);
        }
    }

    void scriptRequestsAreRecordedWithTheirExactBodiesAndResponses()
    {
        // Cleared so that the last request to each path is this test's own.
        server.clearRequests();
        QVERIFY(load("/scripts"));
        // The title is set only after the beacon is sent, so all three requests have gone out.
        QTRY_COMPARE_WITH_TIMEOUT(view()->page()->title(), QString("sent"), 15000);

        const Exchange fetch = scriptExchange("/api");
        QCOMPARE(fetch.kind, ExchangeKind::FetchXhr);
        // A fetch and an XHR share the FetchXhr kind; the xhr flag tells them apart.
        QVERIFY(!fetch.xhr);
        QCOMPARE(fetch.method, QByteArray("POST"));
        // The recorded body matches the server's bytes, and the literal shows é sent as its two
        // UTF-8 bytes.
        QCOMPARE(fetch.requestBody, server.requestsTo("/api").last().body);
        QCOMPARE(fetch.requestBody, QByteArray("{\"name\":\"\xc3\xa9\",\"n\":1}"));
        QCOMPARE(fetch.response.body, QByteArray("{\"answer\":\"\xc3\xa9t\xc3\xa9\"}"));
        QCOMPARE(header(fetch.response.headers, "Content-Type"), QByteArray("application/json"));

        const Exchange xhr = scriptExchange("/bytes");
        QVERIFY(xhr.xhr);
        QCOMPARE(xhr.method, QByteArray("PUT"));
        QCOMPARE(xhr.requestBody.size(), 256);
        QCOMPARE(xhr.requestBody, server.requestsTo("/bytes").last().body);
        QCOMPARE(xhr.response.body.size(), 256);
        QCOMPARE(xhr.response.body, xhr.requestBody); // the server's bytes 00 to FF, as sent back

        const Exchange beacon = scriptExchange("/beacon");
        QCOMPARE(beacon.kind, ExchangeKind::Beacon);
        QCOMPARE(beacon.requestBody, server.requestsTo("/beacon").last().body);
        // The beacon's text body carries ü as its two UTF-8 bytes.
        QCOMPARE(beacon.requestBody, QByteArray("k=v&w=\xc3\xbc"));
        // Script requests are not rows of the list.
        QCOMPARE(rowFor("/api"), quint64(0));
    }

    // What a HAR saved without secrets leaves out, recorded from the wire: a sign-in post with a
    // password input, a navigation answered with a session cookie and sent with it again, and a
    // token fetched as JSON and sent as a bearer token. No byte of any secret is in the file; with secrets kept,
    // every one is.
    void aHarSavedWithoutSecretsHoldsNoneOfTheWires()
    {
        // Cleared so the HAR documents below hold only this test's exchanges.
        session()->clear();
        QVERIFY(load("/signin"));
        // Typed by the user: the page's own bytes never hold it.
        view()->page()->runJavaScript("document.forms[0].pin2.value = 'pin-8812'; document.forms[0].submit()");
        // A 200 on /signedin shows the form was posted and answered with the new session cookie.
        QCOMPARE(rowExchange("/signedin").response.status, 200);
        QVERIFY(load("/home"));
        QTRY_COMPARE_WITH_TIMEOUT(view()->page()->title(), QString("fetched"), 15000);
        const Exchange api = scriptExchange("/me");
        QCOMPARE(header(api.requestHeaders, "Authorization"), QByteArray("Bearer tok-7f3a9c"));
        // The cookie set by /signedin goes back on the /home navigation.
        QVERIFY(header(rowExchange("/home").requestHeaders, "Cookie").contains("sess-42b1e"));

        // Each value must be in the HAR with secrets kept, and neither it nor its base64 form may
        // be in the one without them.
        const QByteArrayList secrets{"pin-8812", "sess-42b1e", "tok-7f3a9c"};
        const QByteArray kept = harDocument(harRows(*session()), HarSecrets::Kept);
        const QByteArray leftOut = harDocument(harRows(*session()), HarSecrets::LeftOut);
        for (const QByteArray &secret : secrets) {
            QVERIFY2(kept.contains(secret), secret.constData());
            // On failure the message shows 400 bytes starting 300 before the first occurrence; an
            // index of -1 when the value is absent gives max(0, -301) = 0.
            QVERIFY2(!leftOut.contains(secret) && !leftOut.contains(secret.toBase64()),
                     (secret + " in: " + leftOut.mid(std::max<qsizetype>(0, leftOut.indexOf(secret) - 300), 400)).constData());
        }
        // The file without secrets marks what it left out with this key.
        QVERIFY(leftOut.contains("\"_redacted\""));
    }

    void aDebuggerStatementDoesNotPauseThePage()
    {
        QVERIFY(load("/pause"));
        // The title is reached only when the page runs on past the debugger statement.
        QTRY_COMPARE_WITH_TIMEOUT(view()->page()->title(), QString("not paused"), 5000);
    }

    // A page sees nothing of the channel, a message it forges records nothing, and silencing its
    // console or taking its fetch away hides nothing.
    void aPageCanNeitherReachNorForgeTheRecording()
    {
        // The count must rise by exactly two, the /forge row and the /hidden fetch, so the forged
        // event added nothing.
        const auto before = session()->exchanges().size();
        QVERIFY(load("/forge"));
        // Neither inspector name is defined in the page.
        QTRY_COMPARE_WITH_TIMEOUT(view()->page()->title(), QString("undefined undefined"), 5000);
        QVERIFY(rowExchange("/forge").finished);
        const Exchange hidden = scriptExchange("/hidden");
        // The fetch is recorded with its body even though the page silenced its console and took
        // fetch away.
        QCOMPARE(hidden.requestBody, QByteArray("hidden body"));
        QCOMPARE(hidden.response.body, QByteArray("seen"));
        for (const Exchange &e : session()->exchanges())
            QVERIFY2(!e.url.contains("forged.invalid"), e.url.constData());
        QCOMPARE(session()->exchanges().size(), before + 2);
    }

    // Images, style sheets and scripts are not recorded, and the channel forgets every header of
    // theirs it was told before it knew what they were.
    void aPagesSubResourcesAreLeftOutAndForgotten()
    {
        // Only the /subresources row may be added; none of the 60 images or 21 scripts leaves an
        // exchange.
        const auto before = session()->exchanges().size();
        QVERIFY(load("/subresources"));
        QTRY_COMPARE_WITH_TIMEOUT(view()->page()->title(), QString("scripted"), 5000);
        // Waits for every image and script request, so the headers for all of them have been
        // reported before the held count is read.
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo("/dot.png").size(), 60, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(server.requestsTo("/script.js").size(), 21, 5000);
        QVERIFY(rowExchange("/subresources").finished);
        const auto *tracker = view()->webPage()->exchangeChannel()->findChild<ExchangeTracker *>();
        // Headers received before the channel knew what they belonged to are held for a time; this
        // waits until none is left.
        QTRY_COMPARE_WITH_TIMEOUT(tracker->heldEarlyHeaders(), 0, 5000);
        QCOMPARE(session()->exchanges().size(), before + 1);
    }

    void aPopUpsRequestsAreRecordedAsTheExternalWindows()
    {
        QVERIFY(load("/opener"));
        // The same steps for each link in turn; each pass waits for the external window to show
        // its own target.
        for (const auto &[link, target] : {std::pair{"pop", "/popped"}, std::pair{"pop2", "/popped2"}}) {
            view()->page()->runJavaScript(QStringLiteral("document.getElementById('%1').click()").arg(link));
            // The pop-up's line to the inspector comes up a moment after its page.
            TWebBrowser *popUp = nullptr;
            QVERIFY(QTest::qWaitFor([&] {
                // Waits both for the pop-up's view to show the target and for its tracker to
                // follow, since a fetch made before that could go unrecorded.
                popUp = w->externalWindow() ? w->externalWindow()->findChild<TWebBrowser *>("WebBrowser2") : nullptr;
                if (!popUp || popUp->url().path() != QLatin1String(target))
                    return false;
                const auto *tracker = popUp->webPage()->exchangeChannel()->findChild<ExchangeTracker *>();
                return tracker && tracker->isFollowing();
            }, 15000));
            // Gives /late-pop and /late-pop2, a path of its own for each pop-up.
            const QByteArray path = "/late-" + QByteArray(link);
            popUp->page()->runJavaScript(QStringLiteral("fetch('%1', {method: 'POST', body: 'from the pop-up'}).then(r => r.text())").arg(QString::fromLatin1(path)));
            const Exchange e = scriptExchange(path);
            // A request from the pop-up is recorded as coming from the external window, not the
            // main one.
            QCOMPARE(e.window, RequestWindow::External);
            QCOMPARE(e.requestBody, QByteArray("from the pop-up"));
            QCOMPARE(e.response.status, 200);
        }
    }


    // A notebook's calls to its server: every method with its JSON body, each answered with JSON.
    void scriptCallsOfEveryMethodAreExact_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("GET") << QByteArray("GET") << QByteArray();
        QTest::newRow("PUT") << QByteArray("PUT") << QByteArray("{\"type\":\"notebook\",\"content\":{\"cells\":[\"x = 1\"]}}");
        QTest::newRow("PATCH") << QByteArray("PATCH") << QByteArray("{\"path\":\"Untitled \xc3\xa9.ipynb\"}");
        QTest::newRow("DELETE") << QByteArray("DELETE") << QByteArray("{\"reason\":\"gone\"}");
        QTest::newRow("POST, empty") << QByteArray("POST") << QByteArray("");
    }
    void scriptCallsOfEveryMethodAreExact()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        // Each data row gets its own path from its tag, with ", " made "-", so "POST, empty"
        // becomes /api/contents/POST-empty and the exchange found is this row's.
        const QByteArray path = "/api/contents/" + QByteArray(QTest::currentDataTag()).replace(", ", "-");
        // The answer names the method, which the page then puts in its title.
        const HttpResponse answer = HttpResponse::json("{\"method\":\"" + method + "\",\"last_modified\":\"2026-12-13T10:00:00Z\"}");
        server.route(path, answer);
        QVERIFY(load("/page"));
        // Wrapping the body in a JSON array and taking [0] gives a JavaScript string literal with
        // its quotes and é escaped: {"reason":"gone"} becomes ["{\"reason\":\"gone\"}"][0]. GET
        // gets no body, since fetch rejects one on a GET.
        const QString init = method == "GET" ? QString() : QStringLiteral(", body: %1").arg(QString::fromUtf8(
            QJsonDocument(QJsonArray{QString::fromUtf8(body)}).toJson(QJsonDocument::Compact)) + QStringLiteral("[0]"));
        view()->page()->runJavaScript(QStringLiteral("fetch('%1', {method: '%2', headers: {'Content-Type': 'application/json'}%3})"
                                                     ".then(r => r.json()).then(j => { document.title = j.method; })")
                                          .arg(QString::fromLatin1(path), QString::fromLatin1(method), init));
        // The title equals the method only after the JSON answer has been read.
        QTRY_COMPARE_WITH_TIMEOUT(view()->page()->title(), QString::fromLatin1(method), 15000);
        const Exchange e = scriptExchange(path);
        QCOMPARE(e.method, method);
        QCOMPARE(e.requestBody, server.requestsTo(path).last().body);
        QCOMPARE(e.requestBody, body);
        // An empty doubt means the recorder is sure the body it holds is the one sent.
        QVERIFY(e.requestBodyDoubt.isEmpty());
        QCOMPARE(e.response.body, answer.body);
        QCOMPARE(header(e.response.headers, "Content-Type"), QByteArray("application/json"));
    }

    // What a script fetches comes as the page got it: decoded from gzip and brotli, put together
    // from chunks, and past the limit cut to its first part, with its whole size and a note.
    void responsesAreRecordedAsThePageGotThem_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("encoding");
        for (const char *path : {"/gz", "/br", "/chunked", "/big", "/emoji"})
            QTest::newRow(path + 1) << QByteArray(path) << QByteArray(path == QByteArrayView("/gz") ? "gzip" : path == QByteArrayView("/br") ? "br" : "");
    }
    void responsesAreRecordedAsThePageGotThem()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, encoding);
        // The same 8800 bytes as the server's text routes before compression.
        const QByteArray plain = QByteArray("compressed caf\xc3\xa9 text ").repeated(400);
        QVERIFY(load("/page"));
        view()->page()->runJavaScript(QStringLiteral("fetch('%1').then(r => r.arrayBuffer()).then(b => { document.title = 'got ' + b.byteLength; })")
                                          .arg(QString::fromLatin1(path)));
        const Exchange e = scriptExchange(path);
        QCOMPARE(e.response.status, 200);
        // The body is known even when it was too large to keep whole.
        QVERIFY(e.response.bodyKnown);
        if (path == "/big") {
            // The title waits until the page has read all 20971520 bytes.
            QTRY_COMPARE_WITH_TIMEOUT(view()->page()->title(), QString("got 20971520"), 15000);
            QCOMPARE(e.response.bodySize, qint64(20 * 1024 * 1024));
            // Only the first kDefaultBodyLimit bytes are kept, and they are rebuilt with the
            // server's formula for the comparison.
            QCOMPARE(e.response.body.size(), qsizetype(kDefaultBodyLimit));
            QByteArray first(qsizetype(kDefaultBodyLimit), Qt::Uninitialized);
            for (qsizetype i = 0; i < first.size(); ++i)
                first[i] = char((i * 7 + i / 4096) & 0xff);
            QVERIFY(e.response.body == first);
            // The note names 10485760 of 20971520 bytes, half of the body.
            QVERIFY2(e.response.bodyNote.startsWith("Cut: the first 10485760 of 20971520 bytes"), qPrintable(e.response.bodyNote));
            return;
        }
        if (path == "/emoji") {
            // All 2457601 bytes are kept, with no note.
            QVERIFY(e.response.body == emojiText());
            QVERIFY2(e.response.bodyNote.isEmpty(), qPrintable(e.response.bodyNote));
            return;
        }
        QCOMPARE(e.response.body, plain);
        // The size recorded is the decoded 8800 bytes, not what came over the wire.
        QCOMPARE(e.response.bodySize, plain.size());
        QVERIFY2(e.response.bodyNote.isEmpty(), qPrintable(e.response.bodyNote));
        QCOMPARE(header(e.response.headers, "Content-Encoding"), encoding);
        if (!encoding.isEmpty()) {
            // What came over the wire is the compressed body (with the head).
            QVERIFY2(e.response.encodedSize > 0 && e.response.encodedSize < plain.size() / 4,
                     qPrintable(QString::number(e.response.encodedSize)));
            if (encoding == "gzip")
                QVERIFY(header(e.requestHeaders, "Accept-Encoding").contains("gzip"));
        } else {
            // Only /chunked reaches this branch, and its header says it came in chunks.
            QCOMPARE(header(e.response.headers, "Transfer-Encoding"), QByteArray("chunked"));
        }
    }

    // A 307 sends the body again: both requests are recorded with the bytes the server got
    // each time. A 301 of a navigation leads to a row of its own.
    void redirectsKeepWhatTheServerSaw()
    {
        // Cleared so value(0) of each path is this test's first request to it.
        server.clearRequests();
        QVERIFY(load("/page"));
        view()->page()->runJavaScript(QStringLiteral("fetch('/r307', {method: 'POST', body: 'again \\u00e9'}).then(r => r.text())"
                                                     ".then(() => { document.title = 'redirected'; })"));
        // The 307 keeps the method and body, so the chain gives two script exchanges, one for each
        // address.
        const Exchange first = scriptExchange("/r307");
        const Exchange then = scriptExchange("/api");
        QCOMPARE(first.response.status, 307);
        QCOMPARE(first.response.redirectUrl, server.urlString("/api").toUtf8());
        // The first request's body is the one the server got on /r307.
        QCOMPARE(first.requestBody, server.requestsTo("/r307").value(0).body);
        QCOMPARE(then.method, QByteArray("POST"));
        QCOMPARE(then.requestBody, server.requestsTo("/api").value(0).body);
        QCOMPARE(then.requestBody, QByteArray("again \xc3\xa9"));
        QCOMPARE(then.response.body, QByteArray("{\"answer\":\"\xc3\xa9t\xc3\xa9\"}"));

        QVERIFY(load("/r301"));
        const Exchange moved = rowExchange("/r301");
        QCOMPARE(moved.response.status, 301);
        QCOMPARE(header(moved.response.headers, "Location"), QByteArray("/page"));
        // The newest /page row is the one the 301 led to.
        QCOMPARE(rowExchange("/page").response.status, 200);
    }

    // A WebSocket's handshake and every message, both ways, text and binary, as the server got
    // and sent them.
    void aWebSocketsMessagesAreRecordedBothWays()
    {
        // Cleared so value(0) of /ws is this page's handshake.
        server.clearRequests();
        QVERIFY(load("/wspage"));
        QTRY_COMPARE_WITH_TIMEOUT(view()->page()->title(), QString("echoed"), 15000);
        Exchange socket;
        // Waits until the socket exchange holds all four messages, two sent and two echoed;
        // socket.id stays 0 until then.
        QVERIFY(QTest::qWaitFor([&] {
            for (const Exchange &e : session()->exchanges())
                if (e.kind == ExchangeKind::WebSocket && e.url.endsWith("/ws") && e.messages.size() == 4)
                    socket = e;
            return socket.id != 0;
        }, 15000));
        QCOMPARE(socket.response.status, 101);
        QCOMPARE(header(socket.response.headers, "Upgrade"), QByteArray("websocket"));
        // The key the engine recorded is the one the server got in the handshake.
        QCOMPARE(header(socket.requestHeaders, "Sec-WebSocket-Key"), server.requestsTo("/ws").value(0).header("Sec-WebSocket-Key"));
        // The server got two frames, one for each message the page sent.
        const QList<WebSocketFrame> got = server.webSocketMessages();
        QCOMPARE(got.size(), 2);
        QList<WebSocketMessage> sent, received;
        for (const WebSocketMessage &m : socket.messages)
            (m.sent ? sent : received) << m;
        QCOMPARE(sent.size(), 2);
        QCOMPARE(received.size(), 2);
        // Sent and received messages are compared in order with the frames the server got.
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(sent[i].opcode, got[i].opcode);
            QCOMPARE(sent[i].data, got[i].data);
            QCOMPARE(received[i].data, got[i].data); // sent back as they came
            QCOMPARE(sent[i].size, got[i].data.size());
        }
        QCOMPARE(got[0].data, QByteArray("h\xc3\xa9llo"));
        // The length is given so the zero byte stays in the array; opcode 2 is the binary frame of
        // the WebSocket protocol.
        QCOMPARE(got[1].data, QByteArray("\x00\x01\xff\x80", 4));
        QCOMPARE(got[1].opcode, 2);
        const QByteArray har = harDocument(harRows(*session()), HarSecrets::Kept);
        // The HAR carries the socket's messages under this key.
        QVERIFY(har.contains("\"_webSocketMessages\""));
    }

    // A file picked from disk, sent by a script in a multipart body: the recorded body is the
    // server's byte for byte, or none, marked with what is missing; never a body without the file.
    // Read in the page and put as JSON, as a notebook uploads, it is exact.
    void aMultipartUploadWithAFileIsExactOrMarked()
    {
        // The folder and the file are removed when the test returns.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("picked.bin"));
        // The 18 bytes include a zero byte, 0xff, a CR LF and a "--", all of which a multipart
        // body must carry unchanged; the length keeps the zero byte.
        QByteArray bytes("\x00\xff\r\n--\x80 file bytes", 18);
        {
            // The file is closed when this scope ends, before the page is asked to read it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        server.clearRequests();
        QVERIFY(load("/upload"));
        // Answers the file dialog: points it at the folder, names the file and accepts it through
        // the event loop rather than from inside the handler.
        ModalAnswerer answerer({[&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            QVERIFY(dialog);
            dialog->setDirectory(dir.path());
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("picked.bin"));
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        }});
        // A file input opens its chooser only for the user's own click.
        QTest::mouseClick(view()->focusProxy(), Qt::LeftButton, {}, QPoint(40, 20));
        QTRY_COMPARE_WITH_TIMEOUT(view()->page()->title(), QString("uploaded"), 15000);
        // The body the server got must hold the file's bytes, whatever the recorder kept.
        const QByteArray wire = server.requestsTo("/uploaded").value(0).body;
        QVERIFY(wire.contains(bytes));
        const Exchange e = scriptExchange("/uploaded");
        QCOMPARE(e.method, QByteArray("POST"));
        // Two outcomes are allowed: the whole body exactly as the server got it, or an empty body
        // with a doubt that names the files.
        if (e.requestBodyDoubt.isEmpty()) {
            QCOMPARE(e.requestBody, wire);
        } else {
            QVERIFY(e.requestBody.isEmpty());
            QVERIFY2(e.requestBodyDoubt.contains("files"), qPrintable(e.requestBodyDoubt));
        }
        // Logs which of the two outcomes happened.
        qInfo() << "upload body" << (e.requestBodyDoubt.isEmpty() ? "recorded whole" : "marked: " + e.requestBodyDoubt);
        const Exchange put = scriptExchange("/api/contents/picked.bin");
        QCOMPARE(put.method, QByteArray("PUT"));
        QVERIFY(put.requestBodyDoubt.isEmpty());
        QCOMPARE(put.requestBody, server.requestsTo("/api/contents/picked.bin").value(0).body);
        // The JSON body carries the file's 18 bytes in base64.
        QVERIFY(put.requestBody.contains(bytes.toBase64()));
    }

    // "Show Script Requests" shows them among the rows as they come, marked, and the CSV saved
    // then holds them as the list shows them.
    void scriptRequestsShowAmongTheRowsAsTheyCome()
    {
        // Cleared so the rows compared are only this test's; the guard turns script requests off
        // again on every exit, a failed check included.
        session()->clear();
        session()->setShowScriptRequests(true);
        auto hide = qScopeGuard([this] { session()->setShowScriptRequests(false); });
        QVERIFY(load("/scripts"));
        QTRY_COMPARE_WITH_TIMEOUT(view()->page()->title(), QString("sent"), 15000);
        QVERIFY(scriptExchange("/beacon").finished);
        QByteArrayList shown;
        // Rows with an empty address are skipped; each other row is shown as its last path segment
        // and its kind mark.
        for (int row = 0; row < session()->rows(); ++row)
            if (!session()->url(row).isEmpty())
                shown << session()->url(row).mid(session()->url(row).lastIndexOf('/')) + ' ' + kindMark(*session(), row).toUtf8();
        QCOMPARE(shown.join(", "), QByteArray("/scripts document, /api fetch/XHR, /bytes fetch/XHR, /beacon beacon"));
        // Finds the beacon's row through its exchange id; the post text shown there is the
        // server's body byte for byte.
        const int beacon = session()->rowOf(scriptExchange("/beacon").id);
        QCOMPARE(session()->postText(beacon), QByteArray("k=v&w=\xc3\xbc"));
        QCOMPARE(session()->postText(beacon), server.requestsTo("/beacon").last().body);
    }

    // Destroys the window once the last test has run.
    void cleanupTestCase() { w.reset(); }
};

QTEST_MAIN(TestE2EExchange)
#include "tst_e2e_exchange.moc"
