// Start-up and exit of the real main window: one banner of three at random, the banner's close
// square giving its height to the web view, the placement coming back after "Close", and the
// first visit, which waits for the line to the engine's network inspector.

#include "tests/support/apptestsupport.h"
#include "tests/support/httpserver.h"
#include "banner/bannerpaint.h"
#include "banner/tbannerpanel.h"
#include "core/recordingsession.h"
#include "webview/webpage.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QStatusBar>
#include <QToolButton>

using namespace apptest;

// Each test drives a real main window; any error report raised while a test runs lands in reports,
// and cleanup then fails that test with the reports' text.
class TestE2EStartup : public QObject
{
    Q_OBJECT
    QStringList reports;

    // The three banner panels in a fixed order, so an index names the same banner in every run.
    static QList<TBannerPanel *> banners(TSurfWindow *w) { return {child<TBannerPanel>(&*w, "BannerPanel1"), child<TBannerPanel>(&*w, "BannerPanel2"), child<TBannerPanel>(&*w, "BannerPanel3")}; }

private slots:
    void initTestCase()
    {
        setErrorReportSink([this](const QString &t) { reports << t; });
    }
    void cleanup() { QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n'))); }

    void oneBannerOfThreeAtRandom()
    {
        QSet<int> seen;
        // Thirty fresh windows, each of which must show exactly one banner; across the runs all
        // three indices must turn up. If each banner were equally likely, missing one in 30 runs
        // would happen about 3 × (2/3)^30 ≈ 1.6 in 100,000 times.
        for (int run = 0; run < 30; ++run) {
            clearStoredPlacement();
            TSurfWindow w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            int shown = -1, count = 0;
            for (int i = 0; i < 3; ++i)
                if (banners(&w)[i]->isVisible()) {
                    shown = i;
                    ++count;
                }
            QCOMPARE(count, 1);
            seen.insert(shown);
            w.close();
        }
        QCOMPARE(seen.size(), 3);
    }

    void closingTheBannerGivesItsHeightToTheWebView_data()
    {
        // The same test runs once for each button, so every one of them must close the banner.
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::newRow("left") << Qt::LeftButton;
        QTest::newRow("right") << Qt::RightButton;
        QTest::newRow("middle") << Qt::MiddleButton;
    }
    void closingTheBannerGivesItsHeightToTheWebView()
    {
        QFETCH(Qt::MouseButton, button);
        auto w = openWindow();
        TBannerPanel *shown = nullptr;
        for (TBannerPanel *b : banners(w.get()))
            if (b->isVisible())
                shown = b;
        QVERIFY(shown);
        // Measured before the close: the web view's frame and the top of the list's panel, both of
        // which must change by 88 pixels.
        const int webHeight = child<QFrame>(&*w, "Panel4")->height();
        const int listTop = child<QWidget>(&*w, "Panel5")->y();
        // Only a press, with no release, at the centre of the close square that closeSquare works
        // out from the banner's width.
        QTest::mousePress(shown, button, {}, closeSquare(shown->width()).center());
        QTRY_VERIFY(!shown->isVisible());
        // With a web frame 300 pixels high, it must reach 388, and the list's panel must move down
        // by the same 88 while still ending right above the status bar.
        QTRY_COMPARE(child<QFrame>(&*w, "Panel4")->height(), webHeight + 88);
        QCOMPARE(child<QWidget>(&*w, "Panel5")->y(), listTop + 88);
        QCOMPARE(child<QWidget>(&*w, "Panel5")->geometry().bottom() + 1, child<QStatusBar>(&*w, "StatusBar1")->y());
        for (TBannerPanel *b : banners(w.get()))
            QVERIFY(!b->isVisible());
    }

    // The program starts without its line to the engine's network inspector; the first visit
    // away from the home page makes it and waits for it, so that visit is seen whole: typed, or a
    // link of the home page (refused to the engine, then started again). The server gets one
    // request, the list one row, and the view and its status line tell one load.
    void theFirstVisitWaitsForTheLineAndIsSeenWhole_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("typed") << false;
        QTest::newRow("a link of the home page") << true;
    }
    void theFirstVisitWaitsForTheLineAndIsSeenWhole()
    {
        QFETCH(bool, link);
        HttpServer server;
        QVERIFY(server.listen());
        server.route("/first", HttpResponse::html("<html><body>first</body></html>"));
        const QString address = server.urlString("/first");
        auto w = openWindow();
        auto *view = child<TWebBrowser>(&*w, "WebBrowser2");
        // Before any visit away from home the page has no exchange channel; the first visit is the
        // one that must wait for it.
        QVERIFY(!view->webPage()->hasExchangeChannel());
        QStringList statuses;
        connect(child<QStatusBar>(&*w, "StatusBar1"), &QStatusBar::messageChanged, this,
                [&](const QString &text) { statuses << text; });
        if (link) {
            // A link made and clicked inside the home page, so the engine starts the navigation
            // itself rather than goTo.
            view->page()->runJavaScript(QStringLiteral("const a = document.createElement('a'); a.href = '%1';"
                                                       "document.body.appendChild(a); a.click();").arg(address));
        } else {
            goTo(&*w, address);
        }
        QTRY_VERIFY_WITH_TIMEOUT(statuses.contains(QStringLiteral("Status: Done")), 15000);
        // The extra 300 ms gives a second load time to post its own status messages, which the
        // exact comparison below would catch.
        QTest::qWait(300);
        QCOMPARE(view->url().toString(), address);
        QCOMPARE(server.requestsTo("/first").size(), 1);
        // Exactly these two messages in this order; a visit started twice would repeat one of
        // them.
        QCOMPARE(statuses, (QStringList{QStringLiteral("Status: Opening page ") + address, QStringLiteral("Status: Done")}));

        const RecordingSession *session = w->session();
        QList<quint64> rows;
        // Ids of the rows holding this address; there must be exactly one, and exchangeOfRow is
        // looked up by that id, not by the row's index.
        for (int r = 0; r < session->rows(); ++r)
            if (session->url(r) == address.toUtf8())
                rows << session->idAt(r);
        QCOMPARE(rows.size(), 1);
        // The exchange can finish after the status line says Done, so it is awaited for up to 5
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(session->exchangeOfRow(rows.first()) && session->exchangeOfRow(rows.first())->finished, 5000);
        QCOMPARE(session->exchangeOfRow(rows.first())->response.status, 200);
        QCOMPARE(session->exchangeOfRow(rows.first())->response.body, QByteArray("<html><body>first</body></html>"));
    }

    // Stop, pressed while the first visit waits for the line, stops it: it never starts.
    void stopWhileTheFirstVisitWaitsStopsIt()
    {
        HttpServer server;
        QVERIFY(server.listen());
        server.route("/first", HttpResponse::html("<html><body>first</body></html>"));
        auto w = openWindow();
        auto *view = child<TWebBrowser>(&*w, "WebBrowser2");
        const QUrl home = view->url();
        goTo(&*w, server.urlString("/first"));
        // Clicked straight after goTo, while the first visit is still waiting.
        QTest::mouseClick(child<QToolButton>(&*w, "ToolButton5"), Qt::LeftButton);
        // Time in which a visit that had not been stopped would have reached the server.
        QTest::qWait(1500);
        QVERIFY(server.requestsTo("/first").isEmpty());
        QCOMPARE(view->url(), home);
        // The next visit goes ahead.
        QVERIFY(browse(&*w, server.urlString("/first")).value_or(false));
        QCOMPARE(server.requestsTo("/first").size(), 1);
    }

    void theWindowComesBackWhereItWasClosed()
    {
        clearStoredPlacement();
        QRect firstGeometry;
        const QRect moved(60, 50, 900, 640);
        {
            TSurfWindow w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            firstGeometry = w.geometry();
            // The first run opens centred at the designed size.
            const QRect screen = w.screen()->availableGeometry();
            QVERIFY(qAbs(w.frameGeometry().center().x() - screen.center().x()) <= 1);
            QVERIFY(qAbs(w.frameGeometry().center().y() - screen.center().y()) <= 1);
            QCOMPARE(w.size(), QSize(792, 566));
            w.setGeometry(moved);
            QTRY_COMPARE(w.geometry(), moved);
            // The placement is read back only after this button's close, not after w.close().
            child<QToolButton>(&w, "ToolButton7")->click();  // "Close"
            QTRY_VERIFY(!w.isVisible());
        }
        QSettings stored(QStringLiteral("Tavorink"), QStringLiteral("Trailscribe"));
        // The settings file's path and contents go into the log, so a failing check below can be
        // read against them.
        qInfo("settings file %s", qPrintable(stored.fileName()));
        QFile file(stored.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray contents = file.readAll();
        qInfo("%s", contents.constData());
        stored.beginGroup(QStringLiteral("Tavorink"));
        // Values are compared as strings, the way they are read back from the file.
        QCOMPARE(stored.value(QStringLiteral("Visible")).toString(), QStringLiteral("0"));
        QCOMPARE(stored.value(QStringLiteral("ShowCmd")).toString(), QStringLiteral("1"));
        QVERIFY(stored.contains(QStringLiteral("NormPos")));
        QVERIFY(stored.contains(QStringLiteral("PixelsPerInch")));
        {
            TSurfWindow w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // The second window, started without clearing the placement, must open at moved, not
            // at the first run's centred geometry.
            QTRY_COMPARE(w.geometry(), moved);
            QVERIFY(w.geometry() != firstGeometry);
            w.close();
        }
    }
};

TS_APP_TEST_MAIN(TestE2EStartup)
#include "tst_e2e_startup.moc"
