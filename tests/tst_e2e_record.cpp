// Recording with the real web engine against a local server: rows for pages, frames, redirects
// and pop-ups, POST texts equal to what the server received, the list panel's height, and pages
// that try to flood the program.

#include "tests/support/apptestsupport.h"
#include "tests/support/httpserver.h"
#include "addressbox/addresscombo.h"
#include "app/tsurfwindow2.h"
#include "core/curlcommand.h"
#include "core/harwriter.h"
#include "core/listcolumn.h"
#include "core/recordingsession.h"
#include "core/requestlistmodel.h"
#include "tests/support/wirebody.h"
#include "webview/bodycapture.h"
#include "webview/formencoder.h"
#include "webview/webpage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QPushButton>
#include <QStatusBar>
#include <QWebEngineProfile>

using namespace apptest;

// Checks recording end to end by driving one real main window against a local HttpServer and
// comparing its list with what the server actually received. Each test slot usually clears the
// list, navigates or runs script in the main view, waits for the server's request and for new
// rows, then compares cells and the row's RequestRecord with the received bytes and headers. The
// window in w is opened once and shared by all slots, so a slot starts from whatever the previous
// one left, which is why most begin with clearList and close the external window they opened. Row
// 0 of the grid is never a request, so request rows are numbered from 1, and after clearing the
// list has two rows. Error reports go to the reports list; init empties it and cleanup fails the
// slot if any arrived.
class TestE2ERecord : public QObject
{
    Q_OBJECT
    HttpServer server;
    // Created in initTestCase and kept for the whole run; &*w hands the raw window pointer to the
    // child lookups and helpers.
    std::unique_ptr<TSurfWindow> w;
    // Filled by the error-report sink installed in initTestCase; cleanup turns anything collected
    // during a slot into that slot's failure.
    QStringList reports;

    // Looked up by object name on each call instead of being cached, so it always finds the grid
    // the window currently owns.
    TListGrid *list() const { return child<TListGrid>(&*w, "surfdata"); }

    // Calls the toolbar button's click handler directly. floodingPagesDoNotFreezeTheWindow shows
    // that the list then has exactly two rows: row 0 and one empty row that the next navigation
    // fills.
    void clearList() { w->ToolButton13Click(); }

    // Only starts the navigation. Callers that use it wait on row counts, so a page that records
    // several rows, such as frames or a redirect, is counted whole.
    void go(const QByteArray &path) { goTo(&*w, server.urlString(path)); }

    // Browses to path and waits until the page has loaded, so that scripts find it complete.
    bool load(const QByteArray &path) { return browse(&*w, server.urlString(path)).value_or(false); }

    // Uses >= so that rows arriving late never fail the wait. Callers that need an exact count
    // check RowCount afterwards, for example after the extra 300 ms pause in the frames test.
    bool waitForRows(int rowCount, int timeoutMs = 15000)
    {
        // qWaitFor keeps processing events while it polls, so navigations and the recording
        // callbacks go on running during the wait.
        return QTest::qWaitFor([&] { return list()->RowCount() >= rowCount; }, timeoutMs);
    }

    // The row whose URL cell is url, or -1.
    int rowOf(const QString &url) const
    {
        // Starts at 1 to skip row 0 and compares UTF-8 bytes, because CellText returns a
        // QByteArray. With duplicate URLs the lowest matching row is returned.
        for (int r = 1; r < list()->RowCount(); ++r)
            if (list()->CellText(0, r) == url.toUtf8())
                return r;
        return -1;
    }

private slots:
    // Routes are registered before the window is opened, so every fixed path already answers when
    // the first slot runs. Later slots add their own routes to the same server.
    void initTestCase()
    {
        setErrorReportSink([this](const QString &t) { reports << t; });
        // The server has to be listening before urlString can produce real addresses for the
        // routes and navigations below.
        QVERIFY(server.listen());
        server.route("/p", HttpResponse::html("<html><body>p</body></html>"));
        server.route("/f1", HttpResponse::html("<html><body>frame 1</body></html>"));
        server.route("/f2", HttpResponse::html("<html><body>frame 2</body></html>"));
        // One navigation here yields three requests: the page and its two iframes.
        // aPageWithTwoFramesAddsThreeRows counts these as rows 1 to 3.
        server.route("/frames", HttpResponse::html("<html><body><iframe src='/f1'></iframe><iframe src='/f2'></iframe></body></html>"));
        // A 302 response to /p, so a single go("/old") records /old in row 1 and then /p in row 2.
        server.route("/old", HttpResponse::redirect(302, "/p"));
        // The field values hold a space, '&' and '=', so urlencoding changes them: "1 2&3" becomes
        // "1+2%263" and "x=y" becomes "x%3Dy". These give the wire body that
        // aFormPostRecordsTheBodyTheServerReceived checks.
        server.route("/form", HttpResponse::html(
            "<html><body><form method=post action='/post' enctype='application/x-www-form-urlencoded'>"
            "<input name=a value='1 2&3'><input name=b value='x=y'></form></body></html>"));
        server.route("/nulform", HttpResponse::html(
            "<html><body><form method=post action='/post' enctype='text/plain'><input type=hidden name=n></form>"
            "<form method=post action='/post' enctype='text/plain' target=_blank id=ext><input type=hidden name=n></form>"
            "<script>for (const f of document.forms) f.elements.n.value = 'a\\u0000b';</script></body></html>"));
        server.route("/post", HttpResponse::html("<html><body>posted</body></html>"));
        // accept-charset windows-1252 makes é travel as the single byte 0xE9 rather than as UTF-8.
        // The HAR test relies on this to get one body that is not valid UTF-8.
        server.route("/latin1form", HttpResponse::html(
            "<html><body><form method=post action='/post' enctype='text/plain' accept-charset='windows-1252'>"
            "<input name=t value='caf&eacute;'></form></body></html>"));
        // The target=_blank link is what popUpsOpenInTheExternalWindow clicks to open the first
        // pop-up.
        server.route("/popups", HttpResponse::html(
            "<html><body><a id=blank target=_blank href='/child1'>new window</a></body></html>"));
        server.route("/child1", HttpResponse::html("<html><body>child 1</body></html>"));
        server.route("/child2", HttpResponse::html("<html><body>child 2</body></html>"));
        server.route("/opener", HttpResponse::html("<html><body>opener</body></html>"));
        server.route("/grandchild", HttpResponse::html("<html><body>grandchild</body></html>"));
        // Opened once and last, after every fixed route exists; its start-up navigation to the
        // home page is what startUpRecordsTheHomePage inspects.
        w = openWindow();
    }

    void init() { reports.clear(); }
    // Joins all collected reports into the failure message, so one failure shows every report
    // raised during the slot.
    void cleanup() { QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n'))); }

    // Does not clear the list, so it depends on running first: Qt Test runs private slots in
    // declaration order. At that point row 1 holds the home page, with no post data in column 1,
    // and the panel is at its one-row height of 52.
    void startUpRecordsTheHomePage()
    {
        QCOMPARE(list()->RowCount(), 2);
        QCOMPARE(list()->CellText(0, 1), QByteArray(TSurfWindow::kHomePage));
        QCOMPARE(list()->CellText(1, 1), QByteArray());
        QCOMPARE(child<QWidget>(&*w, "Panel5")->height(), 52);
        QCOMPARE(child<TAddressCombo>(&*w, "AddressBox")->Text(), QString::fromLatin1(TSurfWindow::kHomePage));
    }

    // Checks the panel's height at a few row counts: 52 for one request row, 73 for two, which is
    // 21 px more, and 220 for twelve. A steady 21 px per row would give 52 + 11 × 21 = 283 at
    // twelve rows, so the expected 220 is lower than that.
    void firstNavigationFillsTheEmptyRowThenRowsGrowAndThePanelWithThem()
    {
        clearList();
        QVERIFY(load("/p"));
        QVERIFY(rowOf(server.urlString("/p")) >= 1);
        QCOMPARE(list()->RowCount(), 2);
        QCOMPARE(child<QWidget>(&*w, "Panel5")->height(), 52);
        QVERIFY(load("/p"));  // the same address twice gives two rows
        QCOMPARE(list()->RowCount(), 3);
        QCOMPARE(list()->CellText(0, 2), server.urlString("/p").toUtf8());
        QCOMPARE(child<QWidget>(&*w, "Panel5")->height(), 73);
        // Each load adds exactly one row: when i is 3 it expects 4 rows. After the last pass there
        // are 13 rows, row 0 plus twelve loads of /p.
        for (int i = 3; i <= 12; ++i) {
            QVERIFY(load("/p"));
            QCOMPARE(list()->RowCount(), i + 1);
        }
        QCOMPARE(list()->RowCount(), 13);
        // QTRY because the panel may be resized after the row is added; the row count itself is
        // compared at once.
        QTRY_COMPARE(child<QWidget>(&*w, "Panel5")->height(), 220);
        // A GET row leaves the post-data column empty.
        QCOMPARE(list()->CellText(1, 5), QByteArray());
    }

    void aPageWithTwoFramesAddsThreeRows()
    {
        clearList();
        go("/frames");
        // Waits for the page plus two frames and then pauses 300 ms, so that the exact count below
        // would also catch an extra row that arrived late.
        QVERIFY(waitForRows(4));
        QTest::qWait(300);
        QCOMPARE(list()->RowCount(), 4);
        QCOMPARE(list()->CellText(0, 1), server.urlString("/frames").toUtf8());
        // Compared as a set because the two iframes may be recorded in either order.
        QSet<QByteArray> frames{list()->CellText(0, 2), list()->CellText(0, 3)};
        QCOMPARE(frames, (QSet<QByteArray>{server.urlString("/f1").toUtf8(), server.urlString("/f2").toUtf8()}));
        // Each row's request says whether it was the page's or a frame's.
        QCOMPARE(list()->RowRequest(1).frame, RequestFrame::TopLevel);
        // Both frame rows carry RequestFrame::Frame, whichever iframe each one is.
        QCOMPARE(list()->RowRequest(2).frame, RequestFrame::Frame);
        QCOMPARE(list()->RowRequest(3).frame, RequestFrame::Frame);
        // The address box shows the navigation that started last, a frame's.
        QCOMPARE(child<TAddressCombo>(&*w, "AddressBox")->Text().toUtf8(), list()->CellText(0, 3));
    }

    void aRedirectTargetIsRecordedAsARowOfItsOwn()
    {
        clearList();
        go("/old");
        // Three rows: row 0, /old and the redirect target /p.
        QVERIFY(waitForRows(3));
        QCOMPARE(list()->CellText(0, 1), server.urlString("/old").toUtf8());
        QCOMPARE(list()->CellText(0, 2), server.urlString("/p").toUtf8());
    }

    void aLinkClickInTheListBrowsesThereAndRecordsANewRow()
    {
        // After the three loads, rows 1 to 3 hold /f1, /f2 and /p.
        clearList();
        QVERIFY(load("/f1"));
        QVERIFY(load("/f2"));
        QVERIFY(load("/p"));
        QCOMPARE(list()->RowCount(), 4);
        // The current cell is put on row 1 before the click, so the check on CurrentRow below
        // shows that clicking row 3's link does not move the current row.
        list()->SetCurrentCell(0, 1);
        const QRect cell = list()->CellRect(0, 3);
        QVERIFY(!cell.isEmpty());
        // The spy is made before the click so that the loadFinished signal cannot be missed.
        QSignalSpy loaded(child<TWebBrowser>(&*w, "WebBrowser2"), &QWebEngineView::loadFinished);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, cell.center());
        // The click records a new row 4 for /p, while row 3 still holds its own /p.
        QVERIFY(waitForRows(5));
        QCOMPARE(list()->CellText(0, 4), server.urlString("/p").toUtf8());
        QCOMPARE(list()->CellText(0, 3), server.urlString("/p").toUtf8());
        QCOMPARE(child<TAddressCombo>(&*w, "AddressBox")->Text(), server.urlString("/p"));
        QCOMPARE(list()->CurrentRow(), 1);
        QVERIFY(loaded.wait(15000));
        QCOMPARE(child<TWebBrowser>(&*w, "WebBrowser2")->url(), server.url("/p"));
    }

    // A lower-case and a mixed-case javascript: address, so both spellings of the scheme must be
    // shown but not recorded.
    void scriptAddressesAreShownButNotRecorded_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("lower") << QStringLiteral("javascript:void(0)");
        QTest::newRow("mixed") << QStringLiteral("JavaScript:go()");
    }
    // Calls the window's before-navigate handler directly with an empty PostDataRef, without the
    // engine. The address box must show the address, while the row count, row 1's empty post-data
    // cell and the panel height all stay as they were.
    void scriptAddressesAreShownButNotRecorded()
    {
        QFETCH(QString, address);
        clearList();
        go("/p");
        QTRY_COMPARE(list()->CellText(0, 1), server.urlString("/p").toUtf8());
        // Fixed at 77, a height no row count tested here produces, so any resize the handler made
        // would change it.
        child<QWidget>(&*w, "Panel5")->setFixedHeight(77);  // so that any resizing would show
        w->WebBrowser2BeforeNavigate2(child<TWebBrowser>(&*w, "WebBrowser2"), address, PostDataRef::create());
        QCOMPARE(child<TAddressCombo>(&*w, "AddressBox")->Text(), address);
        QCOMPARE(list()->RowCount(), 2);
        QCOMPARE(list()->CellText(1, 1), QByteArray());
        QCOMPARE(child<QWidget>(&*w, "Panel5")->height(), 77);
    }

    // Clears the server's log after the page load, so that first() on /post is the submit and not
    // an earlier request.
    void aFormPostRecordsTheBodyTheServerReceived()
    {
        clearList();
        QVERIFY(load("/form"));
        QCOMPARE(list()->CellText(0, 1), server.urlString("/form").toUtf8());
        server.clearRequests();
        runJs(child<TWebBrowser>(&*w, "WebBrowser2")->page(), QStringLiteral("document.forms[0].submit()"));
        QVERIFY(server.waitForRequest("/post"));
        // The body exactly as the server received it, used as the expected bytes for the row.
        const QByteArray wire = server.requestsTo("/post").first().body;
        QCOMPARE(wire, QByteArray("a=1+2%263&b=x%3Dy"));
        QVERIFY(waitForRows(3));
        QCOMPARE(list()->CellText(0, 2), server.urlString("/post").toUtf8());
        // QTRY because the post-data cell may be filled after the row first appears.
        QTRY_COMPARE(list()->CellText(1, 2), wire);
    }

    // In the main window the cell shows the body without its NUL bytes while the row's
    // RequestRecord keeps all of them, and a copied cURL command sends those bytes again. In the
    // external window the cell keeps the NULs.
    void zeroBytesAreDroppedInTheMainWindowAndKeptInTheExternalOne()
    {
        clearList();
        QVERIFY(load("/nulform"));
        QCOMPARE(list()->CellText(0, 1), server.urlString("/nulform").toUtf8());
        server.clearRequests();
        runJs(child<TWebBrowser>(&*w, "WebBrowser2")->page(), QStringLiteral("document.forms[0].submit()"));
        QVERIFY(server.waitForRequest("/post"));
        const QByteArray wire = server.requestsTo("/post").first().body;
        QVERIFY2(wire.contains('\0'), wire.toHex().constData());
        QVERIFY(waitForRows(3));
        // Removing the NULs from the wire bytes gives what the main window's cell is expected to
        // show.
        QByteArray withoutZeros = wire;
        withoutZeros.replace('\0', QByteArray());
        QTRY_COMPARE(list()->CellText(1, 2), withoutZeros);
        // The row's request keeps what the cell leaves out, and "Copy As cURL" sends it again
        // byte for byte.
        const HttpRequest sent = server.requestsTo("/post").first();
        const RequestRecord request = list()->RowRequest(2);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.body, wire);
        QCOMPARE(request.contentType, sent.header("Content-Type"));
        QCOMPARE(request.window, RequestWindow::Main);
        QCOMPARE(list()->RowRequest(1).method, QByteArray("GET"));
        server.clearRequests();
        // The command is piped to bash -s on its standard input and its output goes to /dev/null;
        // exit code 0 together with the server's received body shows that the command resends the
        // same bytes and Content-Type.
        QProcess bash;
        bash.start(QStringLiteral("bash"), {QStringLiteral("-s")});
        QVERIFY(bash.waitForStarted());
        bash.write(curlCommand(request, list()->CellText(0, 2)) + " -s -o /dev/null\n");
        bash.closeWriteChannel();
        QVERIFY(bash.waitForFinished(30000));
        QCOMPARE(bash.exitCode(), 0);
        QVERIFY(server.waitForRequest("/post"));
        QCOMPARE(server.requestsTo("/post").first().body, wire);
        QCOMPARE(server.requestsTo("/post").first().header("Content-Type"), sent.header("Content-Type"));

        // Loading the page again records row 3, so there are 4 rows before the external form is
        // sent.
        QVERIFY(load("/nulform"));
        QCOMPARE(list()->RowCount(), 4);
        server.clearRequests();
        // The count before the submit is also the index of the row the submit records, because
        // rows are numbered from 0.
        const int rows = list()->RowCount();
        runJs(child<TWebBrowser>(&*w, "WebBrowser2")->page(), QStringLiteral("document.getElementById('ext').submit()"));
        QVERIFY(server.waitForRequest("/post"));
        QTRY_VERIFY(w->externalWindow()->isVisible());
        QVERIFY(waitForRows(rows + 1));
        QCOMPARE(list()->CellText(0, rows), server.urlString("/post").toUtf8());
        // Here the cell is compared with the raw body, NULs included, unlike the main window's
        // cell.
        QTRY_COMPARE(list()->CellText(1, rows), server.requestsTo("/post").first().body);
        QCOMPARE(list()->RowRequest(rows).body, server.requestsTo("/post").first().body);
        QCOMPARE(list()->RowRequest(rows).window, RequestWindow::External);
        // Closes the external window, so later slots start with it hidden.
        child<QPushButton>(w->externalWindow(), "Button1")->click();
    }

    void aHarFileGivesBackTheBodiesTheServerReceived()
    {
        clearList();
        QList<HttpRequest> sent;
        // For each page, the row count taken just before the submit is the index of the new POST
        // row. The loads also record GET rows, which the HAR check later filters out by method.
        for (const QByteArray &page : {QByteArray("/form"), QByteArray("/latin1form")}) {
            QVERIFY(load(page));
            server.clearRequests();
            const int rows = list()->RowCount();
            runJs(child<TWebBrowser>(&*w, "WebBrowser2")->page(), QStringLiteral("document.forms[0].submit()"));
            QVERIFY(server.waitForRequest("/post"));
            sent << server.requestsTo("/post").first();
            QVERIFY(waitForRows(rows + 1));
            QTRY_COMPARE(list()->RowRequest(rows).body, sent.last().body);
        }
        // Shows that the second body really holds the windows-1252 byte for é, so the base64
        // branch below is exercised.
        QVERIFY2(sent.last().body.contains('\xE9'), sent.last().body.toHex().constData());

        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("list.har"));
        SaveHar(*list()->session(), name);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads log.entries from the HAR; the POST entries are taken in file order and matched by
        // index with the requests in sent.
        const QJsonArray entries = QJsonDocument::fromJson(file.readAll())["log"]["entries"].toArray();
        QList<QJsonObject> posts;
        for (const QJsonValue &e : entries)
            if (e["request"]["method"].toString() == QStringLiteral("POST"))
                posts << e["request"].toObject();
        QCOMPARE(posts.size(), sent.size());
        for (qsizetype i = 0; i < posts.size(); ++i) {
            const QJsonObject postData = posts[i]["postData"].toObject();
            const QString text = postData["text"].toString();
            const bool base64 = postData["encoding"].toString() == QStringLiteral("base64");
            // A base64 text is decoded to raw bytes; otherwise the text is turned back into UTF-8,
            // so either way body is compared byte for byte with what the server received.
            const QByteArray body = base64 ? QByteArray::fromBase64(text.toLatin1()) : text.toUtf8();
            QCOMPARE(body, sent[i].body);
            // The charset the form was sent in goes with the media type; the header is the wire's.
            QCOMPARE(postData["mimeType"].toString().toLatin1(),
                     sent[i].header("Content-Type") + (i == 0 ? "; charset=UTF-8" : "; charset=windows-1252"));
            // The request's headers are the wire's (the exchange's), Content-Type among them.
            QByteArray contentType;
            // Header names are matched without regard to case, so the check holds however the name
            // is spelled in the file.
            for (const QJsonValue &h : posts[i]["headers"].toArray())
                if (h["name"].toString().compare(QStringLiteral("Content-Type"), Qt::CaseInsensitive) == 0)
                    contentType = h["value"].toString().toLatin1();
            QCOMPARE(contentType, sent[i].header("Content-Type"));
            QCOMPARE(posts[i]["url"].toString(), server.urlString("/post"));
            // Only the windows-1252 body, at index 1, is expected to be base64; the urlencoded
            // UTF-8 body stays plain text.
            QCOMPARE(base64, i == 1);  // the windows-1252 body is not UTF-8
        }
        // The urlencoded body is also split into params with the escapes undone, giving back the
        // form's values "1 2&3" and "x=y".
        QCOMPARE(posts[0]["postData"].toObject()["params"].toArray(),
                 (QJsonArray{QJsonObject{{"name", "a"}, {"value", "1 2&3"}}, QJsonObject{{"name", "b"}, {"value", "x=y"}}}));
    }

    // A form's row knows the charset it was sent in and which of its fields were password
    // inputs; its body is still the bytes the server received.
    void aFormRecordsItsCharsetAndPasswordFields_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QByteArray>("pageCharset");
        QTest::addColumn<QString>("charset");
        QTest::addColumn<QStringList>("passwords");
        const QByteArray go = "<button id=go name=go value=1>Go</button>";
        // Only pin2 is a password input; pin is a text input that merely has a password-like name
        // and value, so it is not listed.
        QTest::newRow("a Shift_JIS page, urlencoded")
            << "<form method=post action='/fpost'><input name=id value='&#x30C6;&#x30B9;&#x30C8;'>"
               "<input type=password name=pin2 value='4711'><input name=pin value='not a password'>" + go + "</form>"
            << QByteArray("shift_jis") << QStringLiteral("Shift_JIS") << QStringList{QStringLiteral("pin2")};
        // Expected to list only credential and pin2: the disabled password field and the nameless
        // one are both left out.
        QTest::newRow("accept-charset windows-1251, multipart")
            << "<form method=post action='/fpost' enctype=multipart/form-data accept-charset=windows-1251>"
               "<input name=note value='&#x0434;&#x0430;'><input type=password name=credential value='&#x043f;w'>"
               "<input type=password name=off value=x disabled><input type=password value=nameless>"
               "<input type=password name='pin2' value='second'>" + go + "</form>"
            << QByteArray("utf-8") << QStringLiteral("windows-1251")
            << QStringList{QStringLiteral("credential"), QStringLiteral("pin2")};
    }
    void aFormRecordsItsCharsetAndPasswordFields()
    {
        QFETCH(QByteArray, form);
        QFETCH(QByteArray, pageCharset);
        QFETCH(QString, charset);
        QFETCH(QStringList, passwords);
        // The data tag becomes a path, spaces and commas each turning into '-': "a Shift_JIS page,
        // urlencoded" gives /fform/a-Shift_JIS-page--urlencoded.
        const QByteArray page = "/fform/" + QByteArray(QTest::currentDataTag()).replace(' ', '-').replace(',', '-');
        // The page is served with the case's pageCharset, which is what decides the Shift_JIS
        // case's encoding; the multipart case's page is UTF-8 and uses accept-charset instead.
        server.route(page, HttpResponse::html("<html><body>" + form + "</body></html>", pageCharset));
        server.route("/fpost", HttpResponse::html("<html><body>posted</body></html>"));
        clearList();
        QVERIFY(load(page));
        // The load may have ended before the page the last case posted to had: the form is there first.
        QWebEnginePage *shown = child<TWebBrowser>(&*w, "WebBrowser2")->page();
        // Waits up to 15 s for the button to exist in the shown page before clicking it.
        QTRY_VERIFY_WITH_TIMEOUT(runJs(shown, QStringLiteral("!!document.getElementById('go')")).toBool(), 15000);
        server.clearRequests();
        runJs(shown, QStringLiteral("document.getElementById('go').click()"));
        QVERIFY(server.waitForRequest("/fpost"));
        const HttpRequest sent = server.requestsTo("/fpost").first();
        QVERIFY(waitForRows(3));
        // The row may be recorded before its request is known, so the test waits until the method
        // reads POST.
        QTRY_COMPARE(list()->RowRequest(2).method, QByteArray("POST"));
        const RequestRecord recorded = list()->RowRequest(2);
        QCOMPARE(recorded.doubt, QString());
        QCOMPARE(recorded.form.charset, charset);
        QCOMPARE(recorded.form.passwordFields, passwords);
        // Each body is paired with the boundary from its own Content-Type, so both the recorded
        // and the received forms are compared through the same helper.
        QCOMPARE(withBoundaryToken(recorded.body, boundaryOfContentType(recorded.contentType)),
                 withBoundaryToken(sent.body, boundaryOfContentType(sent.header("Content-Type"))));
        // The wire holds the legacy bytes, not UTF-8.
        QVERIFY2(charset == QStringLiteral("Shift_JIS") ? sent.body.contains("id=%83e%83X%83g")
                                                        : sent.body.contains("\r\n\r\n\xe4\xe0\r\n"),
                 sent.body.constData());
    }

    void replaySendsTheRecordedRequestAgain_data()
    {
        QTest::addColumn<QByteArray>("form");
        QTest::addColumn<QString>("fill");
        const QByteArray go = "<button id=go name=go value=1>Go</button>";
        QTest::newRow("urlencoded")
            << "<form method=post action='/rpost'><input name=a value='1 2&3'><input name=b value='x=y'>" + go + "</form>"
            << QString();
        // The file holds the bytes 0, 255, 13, 10, 128, 0: NULs, a CR LF pair and high bytes,
        // which the check on the recorded body looks for as a 6-byte array.
        QTest::newRow("multipart, binary file")
            << "<form method=post enctype=multipart/form-data action='/rpost'><input name=t value='v'>"
               "<input type=file name=f>" + go + "</form>"
            << QStringLiteral("const dt = new DataTransfer(); dt.items.add(new File([new Uint8Array([0, 255, 13, 10, 128, 0])],"
                              " 'b.bin')); document.querySelector('[name=f]').files = dt.files;");
        // Two NULs in a text/plain body; recorded, this is "n=a\0b\0\r\ngo=1\r\n", 3 + 1 + 1 + 1 +
        // 2 + 4 + 2 = 14 bytes, so the length is given to the QByteArray explicitly.
        QTest::newRow("text/plain, zero bytes")
            << "<form method=post enctype=text/plain action='/rpost'><input type=hidden name=n>" + go + "</form>"
            << QStringLiteral("document.querySelector('[name=n]').value = 'a\\u0000b\\u0000';");
        // An empty form means no submit: the page's own GET in row 1 is the one replayed.
        QTest::newRow("GET row") << QByteArray() << QString();
    }

    // "Replay Request" sends the row's request again in the main view, exactly as recorded, and
    // the program records it as a certain row of its own at once: it knows what it sent.
    void replaySendsTheRecordedRequestAgain()
    {
        QFETCH(QByteArray, form);
        QFETCH(QString, fill);
        // The tag is turned into a path, with spaces and commas changed to '-' so the tag can be
        // used in a URL path.
        QByteArray page = "/rform/" + QByteArray(QTest::currentDataTag());
        for (char &c : page)
            if (c == ' ' || c == ',')
                c = '-';
        server.route(page, HttpResponse::html("<html><body>" + form + "</body></html>"));
        server.route("/rpost", HttpResponse::html("<html><body>replayed</body></html>"));
        clearList();
        QVERIFY(load(page));
        // These defaults are kept for the GET case; a form case moves them to its POST row 2 and
        // /rpost.
        int row = 1;
        QByteArray path = page;
        if (!form.isEmpty()) {
            server.clearRequests();
            // Made before the click so the POST's page load is not missed; the wait below lets
            // that navigation finish before the replay.
            QSignalSpy loaded(child<TWebBrowser>(&*w, "WebBrowser2"), &QWebEngineView::loadFinished);
            runJs(child<TWebBrowser>(&*w, "WebBrowser2")->page(), fill + QStringLiteral("document.getElementById('go').click();"));
            QVERIFY(server.waitForRequest("/rpost"));
            QVERIFY(loaded.wait(15000));
            row = 2;
            path = "/rpost";
            QTRY_COMPARE(list()->RowRequest(row).method, QByteArray("POST"));
            QCOMPARE(list()->RowDoubt(row), QString());
        }
        const RequestRecord recorded = list()->RowRequest(row);
        if (QTest::currentDataTag() == QByteArray("multipart, binary file"))
            QVERIFY(recorded.body.contains(QByteArray("\0\xff\r\n\x80\0", 6)));
        if (QTest::currentDataTag() == QByteArray("text/plain, zero bytes"))
            QCOMPARE(recorded.body, QByteArray("n=a\0b\0\r\ngo=1\r\n", 14));

        // The menu acts on the current row of the list it was opened on.
        list()->SetCurrentCell(UrlColumn, row);
        QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, list()->CellRect(UrlColumn, row).center());
        QTRY_VERIFY(child<QMenu>(&*w, "PopupMenu1")->isVisible());
        child<QMenu>(&*w, "PopupMenu1")->close();
        server.clearRequests();
        // The replayed request is expected to land at this index, the old count.
        const int rows = list()->RowCount();
        QSignalSpy loaded(child<TWebBrowser>(&*w, "WebBrowser2"), &QWebEngineView::loadFinished);
        child<QAction>(&*w, "ReplayRequest1")->trigger();
        // The server's log was cleared before the replay, so this is the replayed request alone.
        QVERIFY(server.waitForRequest(path));
        const HttpRequest sent = server.requestsTo(path).first();
        QCOMPARE(sent.method, recorded.method);
        QCOMPARE(sent.body, recorded.body);
        QCOMPARE(sent.header("Content-Type"), recorded.contentType);

        QVERIFY(waitForRows(rows + 1));
        QCOMPARE(list()->CellText(UrlColumn, rows), server.urlString(path).toUtf8());
        const RequestRecord replayed = list()->RowRequest(rows);
        QCOMPARE(replayed.method, recorded.method);
        QCOMPARE(replayed.body, recorded.body);
        QCOMPARE(replayed.contentType, recorded.contentType);
        QCOMPARE(replayed.window, RequestWindow::Main);
        QCOMPARE(replayed.doubt, QString());
        QByteArray withoutZeros = recorded.body;
        withoutZeros.replace('\0', QByteArray());
        // As in the main window's other rows, the cell leaves out the NULs that the RequestRecord
        // keeps.
        QCOMPARE(list()->CellText(PostDataColumn, rows), withoutZeros);

        // Nothing was captured for it, and nothing is waiting for it: after the time a navigation
        // waits for a body, the row is as it was, and no capture is left behind.
        QVERIFY(loaded.wait(15000));
        // The view's body-capture pairing is queried for captures still waiting on this URL, both
        // right after the load and after the pause.
        const BodyPairing &capture = child<TWebBrowser>(&*w, "WebBrowser2")->webPage()->webProfile()->bodyCapture()->pairing();
        QCOMPARE(capture.pendingCaptureCount(true, server.url(path)), 0);
        // A 3.5 s pause, longer than the time a navigation waits for a body according to the
        // comment above, after which the row must be unchanged and the server must have seen only
        // one request.
        QTest::qWait(3500);
        QCOMPARE(list()->RowCount(), rows + 1);
        QCOMPARE(list()->RowRequest(rows), replayed);
        QCOMPARE(capture.pendingCaptureCount(true, server.url(path)), 0);
        QCOMPARE(server.requestsTo(path).size(), 1);
    }

    void popUpsOpenInTheExternalWindow()
    {
        clearList();
        QVERIFY(load("/popups"));
        QCOMPARE(list()->CellText(0, 1), server.urlString("/popups").toUtf8());
        const int panel = child<QWidget>(&*w, "Panel5")->height();
        const QString mainAddress = child<TAddressCombo>(&*w, "AddressBox")->Text();
        // The external window exists before any pop-up and is hidden until one opens.
        Tsurfwindow2 *x = w->externalWindow();
        QVERIFY(!x->isVisible());

        // Clicking the target=_blank link shows the external window at /child1 and records it as
        // row 2, while the main address box and the panel height stay as they were.
        runJs(child<TWebBrowser>(&*w, "WebBrowser2")->page(), QStringLiteral("document.getElementById('blank').click()"));
        QTRY_VERIFY(x->isVisible());
        QTRY_COMPARE(child<QLineEdit>(x, "url1")->text(), server.urlString("/child1"));
        QVERIFY(waitForRows(3));
        QCOMPARE(list()->CellText(0, 2), server.urlString("/child1").toUtf8());
        QCOMPARE(child<TAddressCombo>(&*w, "AddressBox")->Text(), mainAddress);
        QCOMPARE(child<QWidget>(&*w, "Panel5")->height(), panel);
        QVERIFY(server.waitForRequest("/child1"));
        // The next request frees this view (later) and makes another (which may take its place in
        // memory).
        const QPointer<TWebBrowser> firstView = child<TWebBrowser>(x, "WebBrowser2");

        // The trailing "; 1" gives the script a plain value as its result instead of the new
        // window object.
        runJs(child<TWebBrowser>(&*w, "WebBrowser2")->page(), QStringLiteral("window.open('/child2'); 1"));
        QTRY_COMPARE(child<QLineEdit>(x, "url1")->text(), server.urlString("/child2"));
        QVERIFY(waitForRows(4));
        QCOMPARE(list()->CellText(0, 3), server.urlString("/child2").toUtf8());
        QVERIFY(x->isVisible());
        QTRY_VERIFY(firstView.isNull());
        QVERIFY(child<TWebBrowser>(x, "WebBrowser2"));
        QCOMPARE(child<QWidget>(&*w, "Panel5")->height(), panel);
        // Accepts either a load that ends within the wait or a view that already shows /child2,
        // since its load may have finished before the wait started.
        QVERIFY(waitForLoad(child<TWebBrowser>(x, "WebBrowser2")) || child<TWebBrowser>(x, "WebBrowser2")->url() == server.url("/child2"));

        // The external window's own pop-ups are refused and record nothing.
        server.clearRequests();
        const int rows = list()->RowCount();
        // String(...) turns the result of window.open into a plain string, for the same reason as
        // the "; 1" above.
        runJs(child<TWebBrowser>(x, "WebBrowser2")->page(), QStringLiteral("String(window.open('/grandchild'))"));
        // After 1.5 s the server must not have seen /grandchild and the row count must not have
        // changed.
        QTest::qWait(1500);
        QVERIFY(server.requestsTo("/grandchild").isEmpty());
        QCOMPARE(list()->RowCount(), rows);

        // Closing the external window leaves it hidden for the next slot.
        child<QPushButton>(x, "Button1")->click();
        QVERIFY(!x->isVisible());
    }

    // A page's own FormData of one form and a script submit of another with the same address
    // into a frame that never loaded: the engine says nothing that tells them apart. The row is
    // marked and says why; the saved and copied bytes are the plain cells all the same.
    // Multipart: newer engines hand out the other enctypes' bodies, which leaves no doubt.
    void aBodyThatMayBeAnotherRequestsIsMarked()
    {
        // Forms A and B post to the same address with multipart encoding; B is submitted into the
        // empty iframe t.
        server.route("/decoy", HttpResponse::html(
            "<html><body><form id=A method=post action='/post' enctype=multipart/form-data><input name=a value='decoy'></form>"
            "<form id=B method=post action='/post' target=t enctype=multipart/form-data><input name=b value='real'></form>"
            "<iframe name=t></iframe></body></html>"));
        // The page is loaded before the list is cleared, so only the requests that follow the
        // script are recorded.
        QVERIFY(load("/decoy"));
        clearList();
        server.clearRequests();
        // Builds a FormData of form A without sending it, then submits form B, so two bodies exist
        // for one /post request.
        runJs(child<TWebBrowser>(&*w, "WebBrowser2")->page(), "new FormData(document.getElementById('A')); document.getElementById('B').submit();");
        QVERIFY(server.waitForRequest("/post"));
        // The server received B's field, whichever body the row ends up showing.
        QVERIFY(server.requestsTo("/post").first().body.contains("name=\"b\"\r\n\r\nreal\r\n"));
        QTRY_VERIFY(rowOf(server.urlString("/post")) >= 1);
        const int row = rowOf(server.urlString("/post"));
        QTRY_VERIFY_WITH_TIMEOUT(!list()->RowDoubt(row).isEmpty(), 5000);
        const QByteArray text = list()->CellText(PostDataColumn, row);
        // Either body is accepted in the cell; value names the one shown, and the later CSV check
        // looks for that same value.
        const QByteArray value = text.contains("name=\"a\"\r\n\r\ndecoy\r\n") ? "decoy" : "real";
        QVERIFY2(text.contains("\r\n\r\n" + value + "\r\n"), text.constData());
        // Grid row r is model row r − 1, since row 0 of the grid does not appear in the model.
        const QString tip = list()->model()->data(list()->model()->index(row - 1, PostDataColumn), Qt::ToolTipRole).toString();
        QVERIFY2(tip.startsWith(list()->RowDoubt(row)), qPrintable(tip));
        // Where the engine keeps its boundary to itself, the tooltip says the one shown is ours.
        QCOMPARE(tip.endsWith(QStringLiteral("The boundary was made by Trailscribe; this engine does not reveal its own. "
                                             "Every other byte is as sent.")),
                 QT_VERSION < QT_VERSION_CHECK(6, 5, 0));
        QCOMPARE(list()->RowDoubt(row - 1), QString());

        // Drawn on the warning ground; the certain row above it is not.
        list()->SetCurrentCell(UrlColumn, 1);
        // The short wait lets the viewport repaint before it is grabbed.
        QTest::qWait(50);
        const QImage shot = list()->viewport()->grab().toImage();
        const QRect marked = list()->CellRect(PostDataColumn, row);
        const QRect plain = list()->CellRect(PostDataColumn, row - 1);
        // Samples 4 px inside the cell's right edge at its vertical middle, where the background
        // shows, and expects the colour (255, 228, 160).
        QCOMPARE(shot.pixelColor(marked.right() - 4, marked.center().y()), QColor(255, 228, 160));
        QVERIFY(shot.pixelColor(plain.right() - 4, plain.center().y()) != QColor(255, 228, 160));

        // The file holds the cells' bytes, and nothing of the mark.
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("list.csv"));
        list()->SaveCsv(name);
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray csv = file.readAll();
        QVERIFY(csv.contains("\r\n\r\n" + value + "\r\n"));
        // The CSV must not contain the word "certain", so no wording from the mark gets into the
        // file.
        QVERIFY(!csv.contains("certain"));

        // Clearing the list forgets the mark.
        clearList();
        QCOMPARE(list()->RowDoubt(1), QString());
    }

    void floodingPagesDoNotFreezeTheWindow_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<int>("minRowCount");
        QByteArray frames = "<html><body><script>for (let i = 0; i < 500; ++i) { const f = document.createElement('iframe');"
                            " f.src = '/f1?' + i; f.width = 4; f.height = 4; document.body.appendChild(f); }</script></body></html>";
        // 502 rows: row 0, the page and one row for each of the 500 frames.
        QTest::newRow("500 frames") << frames << 502;
        QByteArray data = "<html><body><script>const f = document.createElement('iframe'); f.src = 'data:text/html,' +"
                          " 'x'.repeat(2000000); document.body.appendChild(f);</script></body></html>";
        // Three rows: row 0, the page and the single frame whose data: address is 2,000,000
        // characters long.
        QTest::newRow("2 MB data address") << data << 3;
        QByteArray popups = "<html><body><script>for (let i = 0; i < 100; ++i) window.open('/child1?' + i);</script></body></html>";
        // Only three rows are required: row 0, the page and at least one pop-up; the rest may be
        // refused or still on their way.
        QTest::newRow("100 pop-ups") << popups << 3;
    }
    void floodingPagesDoNotFreezeTheWindow()
    {
        QFETCH(QByteArray, page);
        QFETCH(int, minRowCount);
        // Spaces in the tag become '-' to give each case its own path.
        const QByteArray path = "/flood/" + QByteArray(QTest::currentDataTag()).replace(' ', '-');
        server.route(path, HttpResponse::html(page));
        clearList();
        // Made before the navigation, so every stall from the flood is measured; longestMs must
        // stay under 3000.
        StallMeter meter;
        go(path);
        // Waits up to 150 s. On failure the message gives the row count and the number of requests
        // the server has seen.
        const bool reached = QTest::qWaitFor([&] { return list()->RowCount() >= minRowCount; }, 150000);
        QVERIFY2(reached, qPrintable(QStringLiteral("%1 rows, %2 requests").arg(list()->RowCount()).arg(server.requests().size())));
        // Two more seconds, so that stalls caused by late requests are measured too.
        QTest::qWait(2000);
        qInfo("rows %d, longest stall %lld ms, %lld requests", list()->RowCount(), meter.longestMs(), qint64(server.requests().size()));
        QVERIFY2(meter.longestMs() < 3000, qPrintable(QString::number(meter.longestMs())));
        // Every recorded cell is whole: the 2 MB address is not cut.
        if (QTest::currentDataTag() == QByteArray("2 MB data address")) {
            const QByteArray url = list()->CellText(0, 2);
            QVERIFY(url.startsWith("data:text/html,"));
            // 15 characters of prefix plus 2,000,000, so 2,000,015 bytes, the whole address.
            QCOMPARE(url.size(), qsizetype(strlen("data:text/html,") + 2000000));
        }
        // The window still answers: a command works at once, and the view browses on.
        w->ToolButton13Click();
        QCOMPARE(list()->RowCount(), 2);
        // Closes the external window the pop-up case opened, then shows that the main view still
        // loads and records a page.
        w->externalWindow()->Button1Click();
        QVERIFY(load("/p"));
        QVERIFY(rowOf(server.urlString("/p")) >= 1);
    }
};

TS_APP_TEST_MAIN(TestE2ERecord)
#include "tst_e2e_record.moc"
