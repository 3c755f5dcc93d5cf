// Opening HAR files into the real main window: from the list's menu, dropped on the list, our own
// files coming back byte for byte, a browser's export, files that cannot be read, and the choice
// between adding to the list and replacing it.

#include "tests/support/testfiles.h"
#include "tests/support/apptestsupport.h"
#include "tests/support/harfixtures.h"
#include "tests/support/httpserver.h"
#include "addressbox/addresscombo.h"
#include "app/haropener.h"
#include "core/harreader.h"
#include "core/harwriter.h"
#include "core/listcolumn.h"
#include "core/recordingsession.h"
#include "core/requestlistmodel.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace apptest;

// Opens HAR files into the one shared main window, by the menu or by a drop on the list, and
// compares the list before and after. Dialogs that run their own event loops are answered by a
// ModalAnswerer or by a timer. The list carries over from one test to the next unless a test
// clears it first.
class TestE2EOpenHar : public QObject
{
    Q_OBJECT
    HttpServer server;
    // Opened once in initTestCase and used by every test, so a test that needs a known list builds
    // it itself with ToolButton13 and listOfOneAddress.
    std::unique_ptr<TSurfWindow> w;
    // Holds every file the tests write and save; it is removed along with the test object.
    QTemporaryDir dir;
    // Filled by the error-report sink set in initTestCase, emptied in init, and required to be
    // empty in cleanup, so any report raised during a test fails that test.
    QStringList reports;

    TListGrid *list() const { return child<TListGrid>(&*w, "surfdata"); }
    // A bare name such as "saved.har" resolves inside the temporary directory, so repeated names
    // within one run overwrite the same file.
    QString path(const QString &name) const { return dir.filePath(name); }

    bool load(const QByteArray &target)
    {
        // The spy exists before the go button is clicked, so even a load that finishes at once is
        // caught. The result is true only if the load finished within 15 s and the signal's first
        // argument reported success.
        QSignalSpy loaded(child<TWebBrowser>(&*w, "WebBrowser2"), &QWebEngineView::loadFinished);
        child<TAddressCombo>(&*w, "AddressBox")->SetText(server.urlString(target));
        child<QPushButton>(&*w, "gotobutton")->click();
        return loaded.wait(15000) && loaded.first().first().toBool();
    }

    // Posts the page's first form and waits until its row holds the body.
    bool post(const QByteArray &page)
    {
        // The form's own page is loaded first, so that document.forms[0] is that page's form.
        if (!load(page))
            return false;
        // Earlier requests are dropped so that only this submit's request to /post can satisfy
        // waitForRequest.
        server.clearRequests();
        QSignalSpy loaded(child<TWebBrowser>(&*w, "WebBrowser2"), &QWebEngineView::loadFinished);
        runJs(child<TWebBrowser>(&*w, "WebBrowser2")->page(), QStringLiteral("document.forms[0].submit()"));
        if (!server.waitForRequest("/post") || !loaded.wait(15000))
            return false;
        // The submit's row is taken to be the list's last. Its method is polled for up to 5 s
        // rather than read once after loadFinished.
        const int row = list()->RowCount() - 1;
        return QTest::qWaitFor([&] { return list()->RowRequest(row).method == "POST"; }, 5000);
    }

    // A list of one row, so that opening a file asks whether to add or replace.
    void listOfOneAddress(const QByteArray &address)
    {
        // Leaves the list with the single row that "Add URL" makes from the typed address.
        child<QToolButton>(&*w, "ToolButton13")->click(); // "Clear URLs"
        child<TAddressCombo>(&*w, "AddressBox")->SetText(QString::fromLatin1(address));
        child<QToolButton>(&*w, "ToolButton10")->click(); // "Add URL"
    }

    // Drags a file onto the list and lets go.
    void drop(const QString &fileName)
    {
        // The drag is not a real one: DragEnter and then Drop are sent straight to the viewport
        // with sendEvent, so both are handled before sendEvent returns.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(fileName)});
        QWidget *target = list()->viewport();
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        // Each event starts out rejected, so isAccepted afterwards shows that the list's handler
        // accepted it. A failing QVERIFY here returns only from drop; the calling test still
        // records the failure.
        enter.setAccepted(false);
        QCoreApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
        dropped.setAccepted(false);
        QCoreApplication::sendEvent(target, &dropped);
        QVERIFY(dropped.isAccepted());
    }

    // Snapshots the whole list as CSV bytes. Comparing two snapshots shows whether an open changed
    // the list.
    QByteArray csv(const QString &name)
    {
        list()->SaveCsv(path(name));
        return readFile(path(name));
    }

private slots:
    void initTestCase()
    {
        setErrorReportSink([this](const QString &t) { reports << t; });
        QVERIFY(dir.isValid());
        QVERIFY(server.listen());
        // The field values need encoding: a space, an ampersand and an entity that becomes a
        // non-ASCII character. This makes the posted body exercise url-encoding.
        server.route("/form", HttpResponse::html(
            "<html><body><form method=post action='/post'><input name=a value='1 2&3'><input name=b value='caf&eacute;'>"
            "</form></body></html>"));
        // The NUL is set by script because markup cannot carry one. The text/plain post then sends
        // n=a, NUL, b and a CRLF, which is the 7 bytes checked in ourOwnFileComesBackWhole.
        server.route("/nulform", HttpResponse::html(
            "<html><body><form method=post action='/post' enctype='text/plain'><input type=hidden name=n></form>"
            "<script>document.forms[0].elements.n.value = 'a\\u0000b';</script></body></html>"));
        server.route("/post", HttpResponse::html("<html><body>posted</body></html>"));
        w = openWindow();
    }

    void init() { reports.clear(); }
    void cleanup() { QVERIFY2(reports.isEmpty(), qPrintable(reports.join(u'\n'))); }

    // Real posts saved through the menu, opened again in place of the list: saving once more gives
    // the same bytes, as CSV and as HAR.
    void ourOwnFileComesBackWhole()
    {
        child<QToolButton>(&*w, "ToolButton13")->click();
        QVERIFY(post("/form"));
        QVERIFY(post("/nulform"));
        // The length 7 is given explicitly because the literal holds a NUL; without it the
        // QByteArray would stop after "n=a".
        QCOMPARE(list()->RowRequest(list()->RowCount() - 1).body, QByteArray("n=a\0b\r\n", 7));
        const QByteArray csvBefore = csv("before.csv");
        {
            // The answerer lives only inside this block, so it answers only the save's file dialog
            // and none of the later ones.
            ModalAnswerer saving({ModalAnswerer::chooseFile(path("saved.har"))});
            child<QAction>(&*w, "SaveToFileHAR1")->trigger();
            QVERIFY(saving.allAnswered());
        }
        const QByteArray saved = readFile(path("saved.har"));
        QVERIFY(saved.startsWith('{'));

        // Something else in the list first, which the file then replaces.
        listOfOneAddress("http://other.test/");
        // Answers are given in order: first the file dialog, then the add-or-replace question,
        // whose text is therefore texts.value(1).
        ModalAnswerer opening({ModalAnswerer::chooseFile(path("saved.har")), ModalAnswerer::click(QStringLiteral("Replace"))});
        child<QAction>(&*w, "OpenFromFileHAR1")->trigger();
        QVERIFY(opening.allAnswered());
        QCOMPARE(opening.texts.value(1), QStringLiteral("Add the file's requests to the list, or replace the list?"));

        // Replacing the list with the saved file must reproduce the CSV taken before saving,
        // including the NUL body.
        QCOMPARE(csv("after.csv"), csvBefore);
        ModalAnswerer savingAgain({ModalAnswerer::chooseFile(path("again.har"))});
        child<QAction>(&*w, "SaveToFileHAR1")->trigger();
        QCOMPARE(readFile(path("again.har")), saved);
    }

    void addReplaceOrCancel_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArrayList>("urls");
        QTest::newRow("Add") << "Add" << QByteArrayList{"http://kept.test/", "http://h.test/a", "http://h.test/b"};
        QTest::newRow("Replace") << "Replace" << QByteArrayList{"http://h.test/a", "http://h.test/b"};
        QTest::newRow("Cancel") << "Cancel" << QByteArrayList{"http://kept.test/"};
        // Escape sends a key to the question instead of clicking a button, and it must act like
        // Cancel.
        QTest::newRow("Escape cancels") << "Escape" << QByteArrayList{"http://kept.test/"};
    }
    void addReplaceOrCancel()
    {
        QFETCH(QString, answer);
        QFETCH(QByteArrayList, urls);
        // Row a is a GET with no body and row b a POST with x=1, so the last row shows whether
        // bodies came through.
        const QList<HarRow> rows{{"http://h.test/a", harfixture::record("GET", {}, {})},
                                 {"http://h.test/b", harfixture::record("POST", "x=1", "application/x-www-form-urlencoded")}};
        QVERIFY(writeFile(path("two.har"), harDocument(rows)));
        listOfOneAddress("http://kept.test/");
        const ModalAnswerer::Answer escape = [](QWidget *modal) { QTest::keyClick(modal, Qt::Key_Escape); };
        ModalAnswerer answerer({answer == QLatin1String("Escape") ? escape : ModalAnswerer::click(answer)});
        drop(path("two.har"));
        QTRY_VERIFY(answerer.allAnswered());
        // Polled, because the drop's handling may still be under way when the answer is given.
        QTRY_COMPARE(column(list(), UrlColumn), urls);
        // Only with Add or Replace is row b present, as the last row.
        if (urls.size() > 1)
            QCOMPARE(list()->CellText(PostDataColumn, list()->RowCount() - 1), QByteArray("x=1"));
        // Nothing more happens later.
        QTest::qWait(200);
        QCOMPARE(column(list(), UrlColumn), urls);
    }

    // An empty list takes the file without a question, and its one empty row gives way.
    void anEmptyListTakesTheFileWithoutAsking()
    {
        const QList<HarRow> rows{{"http://h.test/only", harfixture::record("GET", {}, {})}};
        QVERIFY(writeFile(path("one.har"), harDocument(rows)));
        child<QToolButton>(&*w, "ToolButton13")->click();
        // The Add answer is ready but must never be used: answered() of 0 proves that no question
        // came up.
        ModalAnswerer answerer({ModalAnswerer::click(QStringLiteral("Add"))});
        drop(path("one.har"));
        QTRY_COMPARE(column(list(), UrlColumn), QByteArrayList{"http://h.test/only"});
        QTest::qWait(200);
        QCOMPARE(answerer.answered(), 0);
    }

    // A browser's export: its pages become rows, posts with the bodies the file gives (one
    // rebuilt from its fields), each marked as read from that program's file.
    void aBrowsersExportGivesItsPages()
    {
        // QFINDTESTDATA gives an empty string when the file is not found, which is checked next.
        const QString file = QFINDTESTDATA("data/har/browser-export.har");
        QVERIFY(!file.isEmpty());
        child<QToolButton>(&*w, "ToolButton13")->click();
        drop(file);
        QTRY_COMPARE(column(list(), UrlColumn),
                     (QByteArrayList{"https://shop.example/", "https://shop.example/search", "https://shop.example/cart?add=1"}));
        QCOMPARE(column(list(), PostDataColumn),
                 (QByteArrayList{"", "q=red shoes\r\nsize=42\r\n", "item=caf%C3%A9+au+lait&qty=2%26more"}));
        // List rows count from 1, so row 3 is the third page.
        QCOMPARE(list()->RowRequest(3).contentType, QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(list()->RowRequest(2).method, QByteArray("POST"));
        QCOMPARE(list()->RowDoubt(2), QStringLiteral("Read from a HAR file written by WebInspector."));
        QCOMPARE(list()->RowDoubt(3),
                 QStringLiteral("Read from a HAR file written by WebInspector; the body was rebuilt from its fields."));
        // Each page has its response; the file's other resources are in the session apart from the rows.
        const RecordingSession &session = *list()->session();
        // The session's indices count from 0, unlike the list's rows, so idAt(0) is the first
        // page.
        for (int row = 0; row < 3; ++row) {
            const Exchange *page = session.exchangeOfRow(session.idAt(row));
            QVERIFY(page);
            QCOMPARE(page->url, session.url(row));
            QCOMPARE(page->response.status, 200);
        }
        QByteArrayList others;
        // An exchange with rowId 0 belongs to no row; only the page exchanges are tied to rows.
        for (const Exchange &x : session.exchanges())
            if (x.rowId == 0)
                others << x.url;
        QCOMPARE(others, (QByteArrayList{"https://shop.example/site.css", "https://shop.example/app.js",
                                         "https://shop.example/logo.png", "https://shop.example/api/track",
                                         "https://shop.example/f.woff2"}));
    }

    void aFileThatCannotBeReadLeavesTheList_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not JSON") << QByteArray("<html>not a HAR</html>");
        QTest::newRow("cut short") << QByteArray("{\"log\":{\"entries\":[{\"request\":");
        QTest::newRow("no entries") << QByteArray("{\"log\":{\"version\":\"1.2\"}}");
        QTest::newRow("entry without a method")
            << QByteArray("{\"log\":{\"entries\":[{\"startedDateTime\":\"2026-03-04T05:06:07Z\","
                          "\"request\":{\"url\":\"http://a.test/\"}}]}}");
        QTest::newRow("bad base64 body")
            << QByteArray("{\"log\":{\"creator\":{\"name\":\"X\"},\"entries\":[{\"startedDateTime\":\"2026-03-04T05:06:07Z\","
                          "\"request\":{\"method\":\"POST\",\"url\":\"http://a.test/\",\"postData\":{\"mimeType\":\"a/b\","
                          "\"text\":\"***\",\"encoding\":\"base64\"}}}]}}");
        // Empty contents means no file is written at all, so the drop names a missing file.
        QTest::newRow("no such file") << QByteArray();
    }
    void aFileThatCannotBeReadLeavesTheList()
    {
        QFETCH(QByteArray, contents);
        // The data tag goes into the name so each row gets its own file. The earlier remove
        // ensures that "no such file" really has no file.
        const QString file = path(QStringLiteral("bad %1.har").arg(QString::fromLatin1(QTest::currentDataTag())));
        QFile::remove(file);
        if (!contents.isEmpty())
            QVERIFY(writeFile(file, contents));
        listOfOneAddress("http://kept.test/");
        const QByteArray before = csv("list.csv");
        // Add is queued after OK in case the file were wrongly accepted. The count of exactly 1
        // after waiting shows that only the error message came up.
        ModalAnswerer answerer({ModalAnswerer::click(QStringLiteral("OK")), ModalAnswerer::click(QStringLiteral("Add"))});
        drop(file);
        QTRY_VERIFY(answerer.answered() >= 1);
        QTest::qWait(200);
        QCOMPARE(answerer.answered(), 1);
        QCOMPARE(answerer.titles.first(), QStringLiteral("Open From File (HAR)"));
        const QString said = answerer.texts.first();
        QVERIFY2(said.contains(QFileInfo(file).fileName()), qPrintable(said));
        // The message shown must be the reader's own error text for that same file.
        QCOMPARE(said, readHarFile(file).error);
        QCOMPARE(csv("list.csv"), before);
    }

    // A file that takes more than a second to read shows its progress, and the window goes on
    // meanwhile (the answerer's own timer finds the dialog while the file is read); Cancel stops
    // the reading and leaves the list as it was, with nothing to say.
    void aLongReadShowsProgressAndCancels()
    {
        // Twelve posts of 60 MB each: several seconds of reading.
        const QString file = path(QStringLiteral("large.har"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"log\":{\"version\":\"1.2\",\"creator\":{\"name\":\"Big Browser\"},\"entries\":[");
            // 60 << 20 is 62,914,560 bytes of 'a'. Twelve of these make about 755 MB of post
            // bodies.
            const QByteArray text(60 << 20, 'a');
            for (int i = 0; i < 12; ++i) {
                // A comma goes before every entry except the first.
                f.write(i ? "," : "");
                f.write("{\"startedDateTime\":\"2026-03-04T05:06:07Z\",\"request\":{\"method\":\"POST\","
                        "\"url\":\"http://big.test/\",\"postData\":{\"mimeType\":\"text/plain\",\"text\":\"");
                f.write(text);
                f.write("\"}}}");
            }
            // Only the last write's count is checked. The file closes at the end of the block, so
            // it is complete on disk before the drop.
            QVERIFY(f.write("]}}") == 3);
        }
        listOfOneAddress("http://kept.test/");
        const QByteArray before = csv("list.csv");

        QString title, label;
        // The one answer expects the progress dialog. If a message box comes instead, it is
        // escaped so that the test does not wait forever. The title and label are read before
        // Cancel is clicked.
        ModalAnswerer answerer({[&](QWidget *modal) {
            auto *dialog = qobject_cast<QProgressDialog *>(modal);
            if (!dialog) {
                qWarning() << "expected the progress dialog, got" << modal;
                if (auto *box = qobject_cast<QMessageBox *>(modal))
                    box->escapeButton()->click();
                return;
            }
            title = dialog->windowTitle();
            label = dialog->labelText();
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("Cancel"))
                    return b->click();
            qWarning("the progress dialog has no Cancel button");
        }});
        drop(file);
        // The file's reading can take several seconds, hence the 20 s limit.
        QTRY_VERIFY_WITH_TIMEOUT(answerer.allAnswered(), 20000);
        QCOMPARE(title, QStringLiteral("Open From File (HAR)"));
        // The label shows the path with native separators, followed by an ellipsis.
        QCOMPARE(label, QStringLiteral("Reading %1\u2026").arg(QDir::toNativeSeparators(file)));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);
        QTest::qWait(300);
        QCOMPARE(answerer.answered(), 1); // no message after a cancel
        QCOMPARE(csv("list.csv"), before);
    }

    // A cancel while the file's rows go into the list takes them out again, and the list's own
    // rows stay, though the answer was to replace them.
    void aCancelWhileTheRowsGoInLeavesTheList()
    {
        const QString file = path(QStringLiteral("many.har"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"log\":{\"version\":\"1.2\",\"creator\":{\"name\":\"Big Browser\"},\"entries\":[");
            QByteArray block;
            // This makes 400,000 GET entries, each with its own URL. They are flushed whenever the
            // block passes 1 << 20 bytes (1,048,576), so the whole file is never held in memory.
            for (int i = 0; i < 400000; ++i) {
                block += i ? "," : "";
                block += "{\"startedDateTime\":\"2026-03-04T05:06:07Z\",\"request\":{\"method\":\"GET\","
                         "\"url\":\"http://many.test/" + QByteArray::number(i) + "\"}}";
                if (block.size() > (1 << 20)) {
                    f.write(block);
                    block.clear();
                }
            }
            QVERIFY(f.write(block + "]}}") > 0);
        }
        listOfOneAddress("http://kept.test/");
        const QByteArray before = csv("list.csv");

        // The file's questions and dialogs run their own event loops: a timer answers them.
        bool replaced = false;
        bool cancelled = false;
        QTimer answerer;
        connect(&answerer, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            // The question is answered with Replace only once. Later boxes are left alone because
            // replaced is set.
            if (auto *box = qobject_cast<QMessageBox *>(modal); box && !replaced) {
                for (QAbstractButton *b : box->buttons())
                    if (b->text() == QLatin1String("Replace")) {
                        replaced = true;
                        b->click();
                    }
                return;
            }
            auto *dialog = qobject_cast<QProgressDialog *>(modal);
            // Cancel is clicked only once the label starts with "Adding", which is the phase where
            // rows go into the list, and not while the file is being read.
            if (cancelled || !dialog || !dialog->isVisible() || !dialog->labelText().startsWith(QLatin1String("Adding")))
                return;
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("Cancel")) {
                    cancelled = true;
                    b->click();
                }
        });
        // The timer checks for a modal every 50 ms.
        answerer.start(50);
        // Shown at once, so that the adding is seen under way on any machine.
        HarOpener *opener = w->findChild<HarOpener *>();
        QVERIFY(opener);
        // The delay of 0 shows the progress dialog at once. The scope guard puts back 1000 when
        // the test returns, including an early return from a failed check.
        opener->setProgressDelay(0);
        const auto later = qScopeGuard([opener] { opener->setProgressDelay(1000); });
        drop(file);
        // Reading 400,000 entries before the adding phase may take long, hence the 60 s limit.
        QTRY_VERIFY_WITH_TIMEOUT(cancelled, 60000);
        QVERIFY(replaced);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 10000);
        QTest::qWait(300);
        // The kept row must still be there despite the answer Replace, and nothing from the file
        // may remain.
        QCOMPARE(csv("list.csv"), before);
    }

    // Only HAR files are taken from a drop.
    void otherFilesAreNotTaken()
    {
        // This file is a CSV list, not a HAR file. Its drag must be refused at enter, so no drop
        // is ever sent.
        QVERIFY(writeFile(path("list.csv"), "URL,POST-DATA\r\n"));
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path("list.csv"))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
        enter.setAccepted(false);
        QCoreApplication::sendEvent(list()->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
    }
};

TS_APP_TEST_MAIN(TestE2EOpenHar)
#include "tst_e2e_openhar.moc"
