/*
 * Tests how navigations become list rows and what happens to them afterwards. Recorder writes each
 * navigation into a RecordingSession, either alone or shown through a TestGrid, and the tests then
 * change the session underneath it. Rows are deleted, the list is cleared, bodies arrive late and
 * failures are told late. The checks show that a late body or failure lands on the row it was
 * meant for, and on no other. Other tests cover the helper functions the recorder relies on, HAR
 * import in slices while recording goes on, the list panel's sizing and replaying a recorded
 * request.
 */
#include "app/haropener.h"
#include "app/listpanel.h"
#include "core/harwriter.h"
#include "app/recorder.h"
#include "core/recordingsession.h"
#include "tests/support/testgrid.h"
#include "app/replayrequest.h"
#include "core/trailscribeerror.h"
#include "core/listcolumn.h"
#include "urllist/listgrid.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <QTest>
#include <QWebEngineHttpRequest>

// Collects one column's cells from the data rows. Grid row 0 is not a data row: a grid holding one
// data row reports RowCount 2. A grid with no data rows gives an empty list.
static QList<QByteArray> column(const TListGrid &list, int col)
{
    QList<QByteArray> out;
    for (int r = 1; r < list.RowCount(); ++r)
        out.append(list.CellText(col, r));
    return out;
}

// "Delete URL" as the toolbar does it: the current row goes by its id; the only row left is
// emptied instead.
static void deleteCurrentRow(TListGrid &list)
{
    // RowId turns the grid position into the session's row id. Removing by id rather than by
    // position is what later tests rely on when a late body or failure must find a row that has
    // moved.
    list.session()->remove({list.RowId(list.CurrentRow())});
}

// Each slot is one test. Data slots ending in _data feed the slot of the same name one row at a
// time.
class TestRecorder : public QObject
{
    Q_OBJECT
private slots:
    // The cases show a case-insensitive match of the first ten bytes against javascript, with no
    // colon needed ("JAVASCRIPT" alone passes, nine letters fail). Nothing is trimmed first, and
    // the word must lead the address.
    void scriptTest_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("script");
        QTest::newRow("lower") << QByteArray("javascript:void(0)") << true;
        QTest::newRow("mixed") << QByteArray("JavaScript:go()") << true;
        QTest::newRow("exactly ten") << QByteArray("JAVASCRIPT") << true;
        QTest::newRow("nine") << QByteArray("javascrip") << false;
        QTest::newRow("short") << QByteArray("java") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("leading space") << QByteArray(" javascript:x") << false;
        QTest::newRow("web address") << QByteArray("http://javascript.example/") << false;
        // A two-byte non-ASCII sequence stands where the i should be; since only a to z fold, it
        // must not match.
        QTest::newRow("only a-z folded") << QByteArray("javascr\xc4\xb1pt:") << false;
    }
    // The byte and the wide-string overloads must agree on every case.
    void scriptTest()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, script);
        QCOMPARE(isScriptAddress(text), script);
        QCOMPARE(isScriptAddress(QString::fromUtf8(text)), script);
    }

    void wideTextNotFoldedBeyondAscii()
    {
        // U+0131 (dotless i) upper-cases to I in some folds; only a to z may be folded.
        QVERIFY(!isScriptAddress(QStringLiteral("javascr\u0131pt:x")));
        // A non-ASCII code point in place of the first j must not count as that letter either.
        QVERIFY(!isScriptAddress(QStringLiteral("\uff4aavascript:x")));
    }

    // dropped is what the main window's text keeps, and kept is what the external window's text
    // keeps, for the same body.
    void postText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("dropped");
        QTest::addColumn<QByteArray>("kept");
        // The size is given explicitly so the literal keeps its trailing zero byte; the main
        // window drops it and the external window keeps all eight bytes.
        QTest::newRow("trailing zero") << QByteArray("a=1&b=2\0", 8) << QByteArray("a=1&b=2") << QByteArray("a=1&b=2\0", 8);
        QTest::newRow("zeros only") << QByteArray("\0\0\0", 3) << QByteArray() << QByteArray("\0\0\0", 3);
        // Zero bytes are dropped wherever they sit, not only at the end: "x\0y" becomes "xy".
        QTest::newRow("inner zero") << QByteArray("x\0y", 3) << QByteArray("xy") << QByteArray("x\0y", 3);
        QTest::newRow("high bytes untouched") << QByteArray("%\xff\x80+") << QByteArray("%\xff\x80+") << QByteArray("%\xff\x80+");
        QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray();
    }
    void postText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, dropped);
        QFETCH(QByteArray, kept);
        RequestRecord r;
        r.body = body;
        r.window = RequestWindow::Main;
        const QByteArray d = postTextOf(r);
        QCOMPARE(d, dropped);
        // Checked apart from the content so that a length mismatch fails with its own message.
        QCOMPARE(d.size(), dropped.size());
        r.window = RequestWindow::External;
        QCOMPARE(postTextOf(r), kept);
    }

    // Bodies are tied to rows by id, not by position. Rows a, b, c and e are recorded; deleting a
    // and then e leaves b and c. c's body then lands at grid row 2, though c was at row 3 when it
    // was recorded, and e's body has no row left to go to.
    void lateBodiesFindTheirRowAfterOtherRowsWentAway()
    {
        TestGrid list;
        Recorder recorder(list.session());
        // Reports through QTest any row insert or remove whose model signals do not match the
        // model's state while the rows below change.
        QAbstractItemModelTester tester(list.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QVERIFY(recorder.record("http://a.test/", {}, RequestWindow::Main));
        QVERIFY(recorder.record("http://b.test/", {}, RequestWindow::External));
        // The first record fills the list's initial empty row, so two addresses give RowCount 3
        // (one row of the grid plus two data rows).
        QCOMPARE(list.RowCount(), 3);
        auto late = PostDataRef::create();
        auto gone = PostDataRef::create();
        QVERIFY(recorder.record("http://c.test/", late, RequestWindow::Main));
        QVERIFY(recorder.record("http://e.test/", gone, RequestWindow::External));
        QCOMPARE(list.RowCount(), 5);
        list.SetCurrentCell(UrlColumn, 1);
        deleteCurrentRow(list);
        list.SetCurrentCell(UrlColumn, 3);
        deleteCurrentRow(list);
        QCOMPARE(column(list, UrlColumn), (QList<QByteArray>{"http://b.test/", "http://c.test/"}));
        late->deliver(QByteArray("q=1\0", 4));
        gone->deliver("lost");
        // c was recorded by the main window, so the zero byte of "q=1\0" is dropped from the cell.
        QCOMPARE(column(list, PostDataColumn), (QList<QByteArray>{"", "q=1"}));

        // A body known at once is written at once, with its zero bytes where the window keeps
        // them; a navigation without one leaves its new row's cell empty.
        auto known = PostDataRef::create();
        // Delivered before record, so the body is already there when the row is created.
        known->deliver(QByteArray("z\0", 2));
        QVERIFY(recorder.record("http://d.test/", known, RequestWindow::External));
        QVERIFY(recorder.record("http://f.test/", {}, RequestWindow::Main));
        // d came from the external window, so its cell keeps the zero byte; f, recorded with no
        // body, stays empty.
        QCOMPARE(column(list, PostDataColumn), (QList<QByteArray>{"", "q=1", QByteArray("z\0", 2), ""}));

        // Cleared, the list keeps one empty row; a body on its way to a row that was there goes
        // nowhere.
        auto afterClear = PostDataRef::create();
        QVERIFY(recorder.record("http://g.test/", afterClear, RequestWindow::Main));
        list.session()->clear();
        afterClear->deliver("late=1");
        // RowCount 2 is the grid's first row plus the single emptied data row.
        QCOMPARE(list.RowCount(), 2);
        QCOMPARE(column(list, UrlColumn), (QList<QByteArray>{""}));
        QCOMPARE(column(list, PostDataColumn), (QList<QByteArray>{""}));
    }

    // A failed load marks the row of the navigation it was: the newest page navigation of that
    // window at the address the load ended at. Steps: "<window> [frame] <address>".
    void failuresFindTheirRow_data()
    {
        // Each step is split on spaces. A third word marks the navigation as a frame's, the first
        // word picks the window, and the last word is the address.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("failedIn");
        QTest::addColumn<QByteArray>("failedAt");
        // Rows here are session rows, counted from 0, unlike the grid rows of the other tests.
        QTest::addColumn<int>("marked"); // the row, or -1 for none
        QTest::newRow("the page's load") << QStringList{"main http://a.test/"} << "main" << QByteArray("http://a.test/") << 0;
        QTest::newRow("a redirect's target")
            << QStringList{"main http://a.test/old", "main http://a.test/new"} << "main" << QByteArray("http://a.test/new") << 1;
        QTest::newRow("an older load, told after a newer began")
            << QStringList{"main http://a.test/", "main http://b.test/"} << "main" << QByteArray("http://a.test/") << 0;
        QTest::newRow("the newest at the same address")
            << QStringList{"main http://a.test/", "main http://a.test/"} << "main" << QByteArray("http://a.test/") << 1;
        // The failure is told without the fragment, yet it still matches the navigation recorded
        // with #top.
        QTest::newRow("without the fragment") << QStringList{"main http://a.test/p#top"} << "main" << QByteArray("http://a.test/p") << 0;
        QTest::newRow("an address not recorded") << QStringList{"main http://a.test/"} << "main" << QByteArray("http://c.test/") << -1;
        QTest::newRow("a frame's navigation is not the page's")
            << QStringList{"main http://a.test/", "main frame http://a.test/"} << "main" << QByteArray("http://a.test/") << 0;
        QTest::newRow("only a frame at that address")
            << QStringList{"main http://a.test/", "main frame http://f.test/"} << "main" << QByteArray("http://f.test/") << -1;
        QTest::newRow("another window's") << QStringList{"external http://a.test/"} << "main" << QByteArray("http://a.test/") << -1;
        QTest::newRow("the external window's")
            << QStringList{"main http://a.test/", "external http://a.test/"} << "external" << QByteArray("http://a.test/") << 1;
        // Twenty page navigations in one window. The recorder's memory of them is bounded: the
        // oldest no longer matches, while the sixteenth (row 15) still does.
        QStringList many;
        for (int i = 0; i < 20; ++i)
            many << "main http://n.test/" + QString::number(i);
        QTest::newRow("a load long gone") << many << "main" << QByteArray("http://n.test/0") << -1;
        QTest::newRow("a recent one of many") << many << "main" << QByteArray("http://n.test/15") << 15;
    }
    // Builds a bare session without a grid, replays the steps, reports one HTTP 404 failure and
    // checks that exactly the expected row carries it.
    void failuresFindTheirRow()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, failedIn);
        QFETCH(QByteArray, failedAt);
        QFETCH(int, marked);
        RecordingSession session;
        Recorder recorder(&session);
        QSignalSpy told(&recorder, &Recorder::failureMarked);
        for (const QString &step : steps) {
            const QStringList words = step.split(QLatin1Char(' '));
            auto postData = PostDataRef::create();
            // words.size() == 3 only for steps with the "frame" word.
            postData->setInFrame(words.size() == 3);
            QVERIFY(recorder.record(words.last().toLatin1(), postData,
                                    words.first() == QLatin1String("main") ? RequestWindow::Main : RequestWindow::External));
        }
        const RequestWindow window = failedIn == QLatin1String("main") ? RequestWindow::Main : RequestWindow::External;
        const LoadFailure failure = httpStatusFailure(404);
        // loadFailed answers with the marked row's id. Where nothing matches, rowOf of that id
        // must give -1, so marked and rowOf agree in every case.
        const quint64 id = recorder.loadFailed(QUrl(QString::fromLatin1(failedAt)), failure, window);
        QCOMPARE(session.rowOf(id), marked);
        // Only the marked row carries the failure; every other row keeps an empty LoadFailure.
        for (int row = 0; row < session.rows(); ++row)
            QCOMPARE(session.failure(row), row == marked ? failure : LoadFailure());
        // failureMarked is emitted once per marking, carrying the same id that loadFailed
        // returned.
        QCOMPARE(told.size(), marked < 0 ? 0 : 1);
        if (marked >= 0)
            QCOMPARE(told.first().first().value<quint64>(), id);
        // A load fails once: the same told again marks nothing more.
        QCOMPARE(recorder.loadFailed(QUrl(QString::fromLatin1(failedAt)), networkFailure(-102), window), quint64(0));
        // When marked is -1 this asks failure(-1), and the test expects an empty LoadFailure for
        // it.
        QCOMPARE(session.failure(marked), marked < 0 ? LoadFailure() : failure);
    }

    // The row of a failed load deleted before the failure is told: nothing is marked, not the row
    // that took its place.
    void aFailureOfADeletedRowGoesNowhere()
    {
        // Rows a and b are at grid rows 1 and 2; deleting row 2 removes b, so a becomes the newest
        // main-window row left.
        TestGrid list;
        Recorder recorder(list.session());
        QVERIFY(recorder.record("http://a.test/", PostDataRef::create(), RequestWindow::Main));
        QVERIFY(recorder.record("http://b.test/", PostDataRef::create(), RequestWindow::Main));
        list.SetCurrentCell(UrlColumn, 2);
        deleteCurrentRow(list);
        // Returning 0 shows the failure found no row, even though a is still there at another
        // address.
        QCOMPARE(recorder.loadFailed(QUrl(QStringLiteral("http://b.test/")), httpStatusFailure(500), RequestWindow::Main),
                 quint64(0));
        // No remaining row, a included, takes the failure.
        for (int row = 1; row < list.RowCount(); ++row)
            QVERIFY(list.RowFailure(row).isEmpty());
    }

    // Each row keeps the request it was recorded from: the method, the body exactly as sent
    // (zero bytes too, where the main window's cell drops them), its Content-Type, when and by
    // which window, and the body's doubt.
    void requestRecords()
    {
        TestGrid list;
        Recorder recorder(list.session());
        const QDateTime before = QDateTime::currentDateTimeUtc();

        // Grid rows 1 to 5 hold: a GET, a POST whose body is known at once, a late body
        // (external), a body that will never come (external) and an address added by hand.
        QVERIFY(recorder.record("http://get.test/", PostDataRef::create(), RequestWindow::Main));
        auto known = PostDataRef::create();
        // Eight bytes, so the zero and the 0xff byte are part of the body.
        known->deliver(QByteArray("a=1\0&b=\xff", 8), {}, "application/x-www-form-urlencoded");
        QVERIFY(recorder.record("http://post.test/", known, RequestWindow::Main));
        auto late = PostDataRef::create();
        QVERIFY(recorder.record("http://late.test/", late, RequestWindow::External));
        auto missing = PostDataRef::create();
        QVERIFY(recorder.record("http://missing.test/", missing, RequestWindow::External));
        QVERIFY(recorder.append("http://added.test/") != 0);
        const QDateTime after = QDateTime::currentDateTimeUtc();

        // Row 2 is the main window's, so its cell drops the zero byte but keeps 0xff; rows waiting
        // for a body show nothing.
        QCOMPARE(column(list, PostDataColumn),
                 (QList<QByteArray>{"", "a=1&b=\xff", "", "", ""}));
        // Every row gets a UTC timestamp taken between before and after. Only rows 3 and 4 are
        // external; the appended row 5 counts as the main window's.
        for (int row = 1; row <= 5; ++row) {
            const RequestRecord r = list.RowRequest(row);
            QVERIFY(r.recorded.isValid());
            QCOMPARE(r.recorded.timeSpec(), Qt::UTC);
            QVERIFY(r.recorded >= before && r.recorded <= after);
            QCOMPARE(r.window, row == 3 || row == 4 ? RequestWindow::External : RequestWindow::Main);
        }
        QCOMPARE(list.RowRequest(1).method, QByteArray("GET"));
        QCOMPARE(list.RowRequest(1).body, QByteArray());
        QCOMPARE(list.RowRequest(1).contentType, QByteArray());
        QCOMPARE(list.RowRequest(2).method, QByteArray("POST"));
        QCOMPARE(list.RowRequest(2).body, QByteArray("a=1\0&b=\xff", 8));
        QCOMPARE(list.RowRequest(2).contentType, QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(list.RowRequest(2).doubt, QString());
        // A row whose body has not arrived yet stays a GET until delivery.
        QCOMPARE(list.RowRequest(3).method, QByteArray("GET"));
        QCOMPARE(list.RowRequest(5).method, QByteArray("GET"));
        QCOMPARE(list.RowRequest(5).body, QByteArray());

        // A late multipart body without a known type: the type comes from the body's boundary.
        const QByteArray multipart("--XyZ\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\n\0\x01\r\n--XyZ--\r\n", 64);
        const RequestRecord lateBefore = list.RowRequest(3);
        late->deliver(multipart, "not sure");
        const RequestRecord lateAfter = list.RowRequest(3);
        QCOMPARE(lateAfter.method, QByteArray("POST"));
        QCOMPARE(lateAfter.body, multipart);
        // No type was delivered, so the type is built from the boundary the body opens with,
        // "--XyZ".
        QCOMPARE(lateAfter.contentType, QByteArray("multipart/form-data; boundary=XyZ"));
        QCOMPARE(lateAfter.doubt, QString("not sure"));
        QCOMPARE(list.RowDoubt(3), QString("not sure"));
        // Delivery changes method, body, type and doubt but keeps the time the navigation was
        // recorded.
        QCOMPARE(lateAfter.recorded, lateBefore.recorded);
        // Row 3 is the external window's, so the cell shows the body whole, zero byte included.
        QCOMPARE(list.CellText(PostDataColumn, 3), multipart);

        // No body could be captured: a POST without one, and why.
        missing->deliver({}, "nothing captured");
        QCOMPARE(list.RowRequest(4).method, QByteArray("POST"));
        QCOMPARE(list.RowRequest(4).body, QByteArray());
        QCOMPARE(list.RowRequest(4).doubt, QString("nothing captured"));

        // Clearing forgets every request; "Add URL" into the emptied row makes a GET of its own.
        list.session()->clear();
        // The emptied row left after the clear has an empty request, not the old row-1 GET.
        QVERIFY(list.RowRequest(1).isEmpty());
        QVERIFY(recorder.append("http://again.test/") != 0);
        QCOMPARE(list.RowCount(), 2);
        QCOMPARE(list.RowRequest(1).method, QByteArray("GET"));
        QCOMPARE(list.RowRequest(1).window, RequestWindow::Main);
        QCOMPARE(list.RowRequest(1).doubt, QString());
    }

    // "Clear URLs" while a body is on its way: it must not land in the row the next address takes.
    void aLateBodyAfterClearGoesNowhere()
    {
        TestGrid list;
        Recorder recorder(list.session());
        auto late = PostDataRef::create();
        QVERIFY(recorder.record("http://a.test/form", late, RequestWindow::Main));
        list.session()->clear();
        // b takes the position a had; only the id tells them apart, and that is what keeps a's
        // late body out of b's row.
        QVERIFY(recorder.record("http://b.test/", {}, RequestWindow::Main));
        late->deliver("secret=1");
        QCOMPARE(list.RowCount(), 2);
        QCOMPARE(list.CellText(UrlColumn, 1), QByteArray("http://b.test/"));
        QCOMPARE(list.CellText(PostDataColumn, 1), QByteArray());
        QCOMPARE(list.RowRequest(1).body, QByteArray());
    }

    void scriptAddressesAndTheLastRow()
    {
        TestGrid list;
        Recorder recorder(list.session());
        // The list starts with one empty data row: the first address fills it.
        QVERIFY(!recorder.record("JavaScript:go()", PostDataRef::create(), RequestWindow::Main));
        QCOMPARE(recorder.append("javascript:void(0)"), quint64(0));
        QCOMPARE(list.RowCount(), 2);
        // The first real address fills the empty row instead of adding one.
        QVERIFY(recorder.append("http://a.test/") != 0);
        QCOMPARE(list.RowCount(), 2);
        // The same address again is not merged into the first: it gets a second row.
        QVERIFY(recorder.append("http://a.test/") != 0);
        QCOMPARE(list.RowCount(), 3);
        // An emptied last row is filled again rather than followed by another.
        deleteCurrentRow(list);
        list.SetCurrentCell(UrlColumn, 1);
        deleteCurrentRow(list);
        deleteCurrentRow(list);
        QCOMPARE(list.RowCount(), 2);
        QCOMPARE(list.CellText(UrlColumn, 1), QByteArray());
        QVERIFY(recorder.append("http://b.test/") != 0);
        QCOMPARE(column(list, UrlColumn), (QList<QByteArray>{"http://b.test/"}));
    }

    // A large HAR file goes into the list a slice at a time while the pop-up window keeps
    // recording: each navigation keeps its own row and its late body, and every row of the file
    // is there, in its order.
    void navigationsDuringASlicedImportKeepTheirRows()
    {
        // Large enough that the import spans many slices, so the timer gets ticks between them.
        constexpr int kEntries = 60000;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("large.har"));
        {
            // Each file row has a numbered address and a body naming the same number, so order and
            // pairing can be checked afterwards.
            QList<HarRow> rows;
            for (int i = 0; i < kEntries; ++i) {
                RequestRecord r;
                r.method = "POST";
                r.body = "file=" + QByteArray::number(i);
                r.contentType = "application/x-www-form-urlencoded";
                r.recorded = QDateTime::currentDateTimeUtc();
                rows.append({"http://file.test/" + QByteArray::number(i), r});
            }
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(harDocument(rows));
        }
        QWidget window;
        TestGrid list(&window);
        Recorder recorder(list.session());
        HarOpener opener(list.session(), &list, &window);
        opener.setProgressDelay(100000);
        // A short slice time makes the opener return to the event loop often, which is what lets
        // the timer below record navigations during open.
        opener.setSliceTime(1);

        // A frame that navigates every few milliseconds; each body comes one tick late.
        QList<QByteArray> live;
        PostDataRef pending;
        QTimer frame;
        frame.setInterval(2);
        QObject::connect(&frame, &QTimer::timeout, [&] {
            if (list.session()->rows() < 2)
                return; // the file's rows have not started yet
            // Each tick first hands the previous navigation its body, then records the next
            // navigation. Every body therefore arrives one tick late, with import slices possibly
            // landing in between.
            if (pending)
                pending->deliver("late=" + live.last());
            pending = PostDataRef::create();
            live.append("http://popup.test/" + QByteArray::number(live.size()));
            recorder.record(live.last(), pending, RequestWindow::External);
        });
        frame.start();
        QVERIFY(opener.open(file));
        frame.stop();
        // The last navigation's body is still pending when the timer stops, so it is delivered
        // here.
        if (pending)
            pending->deliver("late=" + live.last());
        QVERIFY2(live.size() >= 2, "no navigation was recorded while the file's rows went in");
        qInfo("%d navigations recorded while the file's rows went in", int(live.size()));

        const RecordingSession &session = *list.session();
        // The first file row fills the initial empty row, so the count is exactly the file's rows
        // plus the live navigations; nothing was overwritten or merged.
        QCOMPARE(session.rows(), kEntries + live.size());
        int next = 0;
        QList<QByteArray> seen;
        // File rows must appear in order 0, 1, 2 and so on with their own bodies. Every other row
        // must be a pop-up navigation holding its own late body, external, and in the order it was
        // recorded.
        for (int row = 0; row < session.rows(); ++row) {
            const QByteArray url = session.url(row);
            if (url.startsWith("http://file.test/")) {
                QCOMPARE(url, "http://file.test/" + QByteArray::number(next));
                QCOMPARE(session.request(row).body, "file=" + QByteArray::number(next));
                ++next;
            } else {
                seen.append(url);
                QCOMPARE(session.request(row).body, "late=" + url);
                QCOMPARE(session.request(row).window, RequestWindow::External);
            }
        }
        QCOMPARE(next, kEntries);
        QCOMPARE(seen, live);
    }

    // The main window's recording fits the list panel to the rows; the external one leaves it.
    void panelFollowsTheMainWindowsRows()
    {
        TestGrid list;
        QWidget panel;
        Recorder recorder(list.session());
        ListPanel sizer(&list, &panel);
        sizer.follow(&recorder);
        // An empty list still sizes for one data row: the grid's RowCount is 2.
        sizer.showWholeList();
        QCOMPARE(panel.height(), fullListPanelHeight(2, list.DefaultRowHeight()));
        recorder.record("http://a.test/", {}, RequestWindow::Main);
        recorder.record("http://b.test/", {}, RequestWindow::Main);
        // Two main-window records make RowCount 3.
        const int height = listPanelHeight(3, list.DefaultRowHeight());
        QCOMPARE(panel.height(), height);
        // An external navigation adds a row but does not resize the panel.
        recorder.record("http://c.test/", {}, RequestWindow::External);
        QCOMPARE(panel.height(), height);
        recorder.record("http://d.test/", {}, RequestWindow::Main);
        // The next main-window record fits the panel to all rows, counting c's external row too:
        // RowCount 5.
        QCOMPARE(panel.height(), listPanelHeight(5, list.DefaultRowHeight()));

        // An open find bar adds its height, which stays while rows are recorded and goes with it.
        sizer.setExtra(27);
        QCOMPARE(panel.height(), listPanelHeight(5, list.DefaultRowHeight()) + 27);
        recorder.record("http://e.test/", {}, RequestWindow::Main);
        QCOMPARE(panel.height(), listPanelHeight(6, list.DefaultRowHeight()) + 27);
        sizer.showWholeList();
        // showWholeList switches to the uncapped full height and keeps the extra 27.
        QCOMPARE(panel.height(), fullListPanelHeight(6, list.DefaultRowHeight()) + 27);
        sizer.setExtra(0);
        QCOMPARE(panel.height(), fullListPanelHeight(6, list.DefaultRowHeight()));
    }

    // The extra height of a panel the recorder has not sized yet adds to the panel's own.
    void panelExtraBeforeTheFirstFit()
    {
        // The panel keeps a fixed height of 150 that the recorder never fitted, and the extra is
        // added to it: 150 + 27 = 177, back to 150 at 0.
        TestGrid list;
        QWidget panel;
        panel.setFixedHeight(150);
        ListPanel sizer(&list, &panel);
        sizer.setExtra(27);
        QCOMPARE(panel.height(), 177);
        sizer.setExtra(0);
        QCOMPARE(panel.height(), 150);
    }

    void replayRequest_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("address");
        QTest::addColumn<bool>("post");
        QTest::addColumn<QUrl>("url");
        // A POST keeps the query and fragment exactly as recorded.
        QTest::newRow("POST") << QByteArray("POST") << QByteArray("text/plain") << QByteArray("http://h.test/p?q=%41#f")
                              << true << QUrl("http://h.test/p?q=%41#f");
        QTest::newRow("POST of unknown type") << QByteArray("POST") << QByteArray() << QByteArray("https://h.test/")
                                              << true << QUrl("https://h.test/");
        QTest::newRow("GET") << QByteArray("GET") << QByteArray() << QByteArray("http://h.test/g")
                             << false << QUrl("http://h.test/g");
        QTest::newRow("typed address, no record") << QByteArray() << QByteArray() << QByteArray(" h.test/x ")
                                                  << false << QUrl("http://h.test/x");
    }
    // A row's request made again: a POST carries the recorded bytes and type, anything else is
    // a plain GET of the address.
    void replayRequest()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, address);
        QFETCH(bool, post);
        QFETCH(QUrl, url);
        RequestRecord record;
        record.method = method;
        record.contentType = contentType;
        if (method == "POST")
            record.body = QByteArray("a=\0\xff\r\n", 6);
        const QWebEngineHttpRequest request = ::replayRequest(record, address);
        QCOMPARE(request.url(), url);
        QCOMPARE(request.method(), post ? QWebEngineHttpRequest::Post : QWebEngineHttpRequest::Get);
        QCOMPARE(request.postData(), record.body);
        // The Content-Type header is set only when the record has a type; an unknown type sends
        // none.
        QCOMPARE(request.hasHeader("Content-Type"), !contentType.isEmpty());
        QCOMPARE(request.header("Content-Type"), contentType);
    }
    void replayRequestOfAnUnusableAddress_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("blank") << QByteArray("  ");
        QTest::newRow("invalid") << QByteArray("http://[::1");
    }
    void replayRequestOfAnUnusableAddress()
    {
        QFETCH(QByteArray, address);
        RequestRecord record;
        record.method = "GET";
        // Empty, blank-only and unparsable addresses make replayRequest throw TrailscribeError
        // instead of building a request.
        QVERIFY_THROWS_EXCEPTION(TrailscribeError, ::replayRequest(record, address));
    }

    void panelHeight_data()
    {
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("fullHeight");
        // With a row height of 21, heights grow by 21 per grid row from 52 at RowCount 2 (52 + 8 ×
        // 21 = 220 at 10). listPanelHeight stops at 220, while the full height goes on: 52 + 11 ×
        // 21 = 283 at 13.
        QTest::newRow("one data row") << 2 << 52 << 52;
        QTest::newRow("two") << 3 << 73 << 73;
        QTest::newRow("nine") << 10 << 220 << 220;
        QTest::newRow("twelve") << 13 << 220 << 283;
    }
    void panelHeight()
    {
        QFETCH(int, rowCount);
        QFETCH(int, height);
        QFETCH(int, fullHeight);
        QCOMPARE(listPanelHeight(rowCount, 21), height);
        QCOMPARE(fullListPanelHeight(rowCount, 21), fullHeight);
    }
};

// Creates the application object the widget tests need and runs every private slot in turn.
QTEST_MAIN(TestRecorder)
#include "tst_recorder.moc"
