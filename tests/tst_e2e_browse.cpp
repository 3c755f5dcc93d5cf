// Browsing with the real web engine against a local server: "Go!", Back, Forward, status texts.

#include "tests/support/apptestsupport.h"
#include "tests/support/httpserver.h"
#include "addressbox/addresscombo.h"

#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>

using namespace apptest;

// One window and one server serve every test in turn, so each test starts with the browser where
// the one before left it; the history that Back and Forward walk in goBackForward is built by that
// test itself.
class TestE2EBrowse : public QObject
{
    Q_OBJECT
    HttpServer server;
    std::unique_ptr<TSurfWindow> w;
    // Error reports caught by the sink set in initTestCase; goBackForward expects none after its
    // loads.
    QStringList reports;

    // The spy is made before the click, so a load that finishes quickly is still caught; the wait
    // fails the calling test after 15 seconds without a finished load.
    void go(const QByteArray &path)
    {
        QSignalSpy loaded(child<TWebBrowser>(&*w, "WebBrowser2"), &QWebEngineView::loadFinished);
        child<TAddressCombo>(&*w, "AddressBox")->SetText(server.urlString(path));
        child<QPushButton>(&*w, "gotobutton")->click();
        QVERIFY(loaded.wait(15000));
    }

private slots:
    void initTestCase()
    {
        // The sink is set before the window opens, so reports made while it opens are collected
        // too.
        setErrorReportSink([this](const QString &t) { reports << t; });
        QVERIFY(server.listen());
        // The link sits at the top left with a fixed 300 by 100 size, so the hover test's point
        // (50, 30) lies on it and (400, 300) lies off it.
        server.route("/a", HttpResponse::html(
                               "<html><body style='margin:0'><a id=l href='/b' style='display:block;width:300px;"
                               "height:100px;font-size:40px'>to b</a></body></html>"));
        server.route("/b", HttpResponse::html("<html><body><p>page b</p></body></html>"));
        w = openWindow();
    }

    void startsOnTheBuiltInHomePage()
    {
        // Runs first, before any load, so the view still shows the built-in home page.
        QCOMPARE(child<TWebBrowser>(&*w, "WebBrowser2")->url(), QUrl(QString::fromLatin1(TSurfWindow::kHomePage)));
        QCOMPARE(runJs(child<TWebBrowser>(&*w, "WebBrowser2")->page(), QStringLiteral("document.title")).toString(), QStringLiteral("Trailscribe"));
        QVERIFY(child<QStatusBar>(&*w, "StatusBar1")->currentMessage().startsWith(QStringLiteral("Status: ")));
    }

    void aLoadShowsItsOpeningThenDone()
    {
        // With no link under the mouse, nothing comes between the two.
        QSignalSpy messages(child<QStatusBar>(&*w, "StatusBar1"), &QStatusBar::messageChanged);
        // The spy was made before the load, so the opening message is among those recorded.
        go("/b");
        // Gives any later message time to arrive, so a third one would show up in the comparison.
        QTest::qWait(200);
        QStringList seen;
        for (const QList<QVariant> &m : messages)
            seen << m.at(0).toString();
        QCOMPARE(seen, (QStringList{QStringLiteral("Status: Opening page ") + server.urlString("/b"),
                                    QStringLiteral("Status: Done")}));
    }

    void goBackForward()
    {
        go("/a");
        QCOMPARE(child<TWebBrowser>(&*w, "WebBrowser2")->url(), server.url("/a"));
        go("/b");
        QCOMPARE(child<TWebBrowser>(&*w, "WebBrowser2")->url(), server.url("/b"));
        QCOMPARE(child<QStatusBar>(&*w, "StatusBar1")->currentMessage(), QStringLiteral("Status: Done"));

        // One spy serves both clicks: each wait returns on the next new loadFinished, so the
        // second wait is for the Forward load.
        QSignalSpy loaded(child<TWebBrowser>(&*w, "WebBrowser2"), &QWebEngineView::loadFinished);
        // ToolButton1 brings the view back from /b to /a and ToolButton2 forward again, as the
        // comparisons check.
        child<QToolButton>(&*w, "ToolButton1")->click();
        QVERIFY(loaded.wait(15000));
        QCOMPARE(child<TWebBrowser>(&*w, "WebBrowser2")->url(), server.url("/a"));
        child<QToolButton>(&*w, "ToolButton2")->click();
        QVERIFY(loaded.wait(15000));
        QCOMPARE(child<TWebBrowser>(&*w, "WebBrowser2")->url(), server.url("/b"));
        QVERIFY(reports.isEmpty());
    }

    void hoveredLinkShowsInTheStatusLine()
    {
        go("/a");
        QWidget *surface = child<TWebBrowser>(&*w, "WebBrowser2")->focusProxy();
        QVERIFY(surface);
        // Starts off the link, so the move onto it is a change the page reports as a hover.
        QTest::mouseMove(surface, QPoint(400, 300));
        QTest::qWait(100);
        QTest::mouseMove(surface, QPoint(50, 30));
        QTRY_COMPARE_WITH_TIMEOUT(child<QStatusBar>(&*w, "StatusBar1")->currentMessage(),
                                  QStringLiteral("Status: ") + server.urlString("/b"), 10000);
        // Leaving the link brings the status line back to the bare prefix.
        QTest::mouseMove(surface, QPoint(400, 300));
        QTRY_COMPARE_WITH_TIMEOUT(child<QStatusBar>(&*w, "StatusBar1")->currentMessage(), QStringLiteral("Status: "), 10000);
    }
};

TS_APP_TEST_MAIN(TestE2EBrowse)
#include "tst_e2e_browse.moc"
