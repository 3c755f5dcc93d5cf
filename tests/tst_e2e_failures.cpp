// Failed loads with the real web engine against a local server: an HTTP error status, a refused
// connection and a name that does not resolve mark their own row, with words that say what
// failed; a page that loads, a redirect that leads to a failure and a stopped load mark nothing
// else.

#include "tests/support/apptestsupport.h"
#include "tests/support/httpserver.h"
#include "addressbox/addresscombo.h"
#include "core/listcolumn.h"
#include "core/requestlistmodel.h"

#include <QPushButton>
#include <QTcpServer>

using namespace apptest;

class TestE2EFailures : public QObject
{
    Q_OBJECT
    HttpServer server;
    std::unique_ptr<TSurfWindow> w;
    QStringList reports;
    QString closedPort; // an address on 127.0.0.1 where nothing listens

    TListGrid *list() const { return child<TListGrid>(&*w, "surfdata"); }
    TWebBrowser *view() const { return child<TWebBrowser>(&*w, "WebBrowser2"); }

    // Browses to the address and waits until the load has ended, however it ended.
    bool load(const QString &address) { return browse(&*w, address, 20000).has_value(); }

    int rowOf(const QString &url) const
    {
        for (int r = 1; r < list()->RowCount(); ++r)
            if (list()->CellText(UrlColumn, r) == url.toUtf8())
                return r;
        return -1;
    }

    QString tipOf(int row) const
    {
        const QAbstractItemModel *model = list()->model();
        return model->data(model->index(row - list()->FixedRows(), UrlColumn), Qt::ToolTipRole).toString();
    }

    // The failure texts of the list's rows, by address, "" for a row without one.
    QList<QPair<QByteArray, QString>> marks() const
    {
        QList<QPair<QByteArray, QString>> out;
        for (int r = 1; r < list()->RowCount(); ++r)
            if (!list()->CellText(UrlColumn, r).isEmpty())
                out.append({list()->CellText(UrlColumn, r), failureText(list()->RowFailure(r))});
        return out;
    }

private slots:
    void initTestCase()
    {
        setErrorReportSink([this](const QString &t) { reports << t; });
        QVERIFY(server.listen());
        server.route("/ok", HttpResponse::html("<html><body>fine</body></html>"));
        HttpResponse missing = HttpResponse::html("<html><body>no such page</body></html>");
        missing.status = 404;
        server.route("/missing", missing);
        HttpResponse broken = HttpResponse::html("<html><body>it broke</body></html>");
        broken.status = 500;
        server.route("/broken", broken);
        server.route("/moved", HttpResponse::redirect(302, "/missing"));
        server.setHandler([](const HttpRequest &request) {
            if (request.path == "/slow")
                QThread::msleep(3000);
            return HttpResponse::html("<html><body>late</body></html>");
        });
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        closedPort = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
        probe.close();
        w = openWindow();
    }

    void init()
    {
        reports.clear();
        w->ToolButton13Click(); // Clear URLs
    }
    void cleanup() { QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n'))); }

    void aFailedLoadMarksItsRow_data()
    {
        QTest::addColumn<QString>("address"); // a path on the server, or a whole address
        QTest::addColumn<QString>("failure"); // "" for none
        QTest::newRow("200") << "/ok" << QString();
        QTest::newRow("404") << "/missing" << "Failed: HTTP 404 Not Found";
        QTest::newRow("500") << "/broken" << "Failed: HTTP 500 Internal Server Error";
        QTest::newRow("connection refused") << "closed port" << "Failed: connection refused (net error -102)";
        QTest::newRow("name does not resolve") << "http://nonexistent.invalid/"
                                               << "Failed: the name does not resolve (net error -105)";
    }
    void aFailedLoadMarksItsRow()
    {
        QFETCH(QString, address);
        QFETCH(QString, failure);
        if (address == QLatin1String("closed port"))
            address = closedPort;
        else if (address.startsWith(QLatin1Char('/')))
            address = server.urlString(address.toLatin1());
        QVERIFY(load(address));
        const int row = rowOf(address);
        QVERIFY2(row >= 1, qPrintable(address));
        if (failure.isEmpty()) {
            // The engine has said all it will: a failure would have come with the load's end.
            QTest::qWait(500);
            QCOMPARE(failureText(list()->RowFailure(row)), QString());
            QVERIFY(!tipOf(row).contains(QStringLiteral("Failed")));
        } else {
            QTRY_COMPARE(failureText(list()->RowFailure(row)), failure);
            QVERIFY2(tipOf(row).startsWith(failure + QLatin1Char('\n')), qPrintable(tipOf(row)));
        }
        // No other row is marked: the engine's error page makes no row of its own.
        for (const auto &[url, text] : marks())
            QCOMPARE(text, url == address.toUtf8() ? failure : QString());
    }

    // A redirect was recorded as a row of its own: the failure is its target's.
    void aRedirectToAFailureMarksTheTarget()
    {
        QVERIFY(load(server.urlString("/moved")));
        QTRY_COMPARE(marks(), (QList<QPair<QByteArray, QString>>{
                                  {server.urlString("/moved").toUtf8(), QString()},
                                  {server.urlString("/missing").toUtf8(), QStringLiteral("Failed: HTTP 404 Not Found")}}));
    }

    // A failing page, then one that loads: the new row is left alone, the old keeps its mark.
    void aLaterPageIsNotMarked()
    {
        QVERIFY(load(server.urlString("/missing")));
        QVERIFY(load(server.urlString("/ok")));
        QTest::qWait(500);
        QCOMPARE(marks(), (QList<QPair<QByteArray, QString>>{
                              {server.urlString("/missing").toUtf8(), QStringLiteral("Failed: HTTP 404 Not Found")},
                              {server.urlString("/ok").toUtf8(), QString()}}));
    }

    // Stopped while the server takes its time: not a failure. (Last: the server answers nothing
    // else until the slow page is sent.)
    void aStoppedLoadIsNotMarked()
    {
        QSignalSpy loaded(view(), &QWebEngineView::loadFinished);
        child<TAddressCombo>(&*w, "AddressBox")->SetText(server.urlString("/slow"));
        child<QPushButton>(&*w, "gotobutton")->click();
        QVERIFY(server.waitForRequest("/slow", 10000));
        view()->Stop();
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.first().first().toBool(), false);
        QTest::qWait(3500); // past the time the server would have answered
        QCOMPARE(marks(), (QList<QPair<QByteArray, QString>>{{server.urlString("/slow").toUtf8(), QString()}}));
    }
};

TS_APP_TEST_MAIN(TestE2EFailures)
#include "tst_e2e_failures.moc"
