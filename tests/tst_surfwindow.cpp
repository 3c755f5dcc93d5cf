// The main window and the external window as a user meets them, without network: layout,
// the "Go!" failure report, the toolbar and list commands, the save dialog and the clipboard.

#include "tests/support/apptestsupport.h"
#include "app/requestmodels.h"
#include "app/requestwindow.h"
#include "app/responseview.h"
#include "app/surftoolbar.h"
#include "addressbox/addresscombo.h"
#include "banner/tbannerpanel.h"
#include "app/tsurfwindow2.h"
#include "core/recordingsession.h"

#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace apptest;

// Every test drives one window that initTestCase() opens. The tests share its list, settings and
// session, so each one sets up the rows it relies on.
class TestSurfWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<TSurfWindow> w;
    // Error reports collected from the sink set in initTestCase(). init() empties the list before
    // each test, so a non-empty list means the current test raised a report.
    QStringList reports;

    // Clears the list to one empty data row after the header, then adds each address through the
    // Add URL handler. The first address fills that empty row and each later one appends a row, so
    // {"a","b","c"} gives a row count of 4.
    void fillRows(const QList<QByteArray> &urls)
    {
        child<TListGrid>(&*w, "surfdata")->ClearDataCells();
        child<TListGrid>(&*w, "surfdata")->SetRowCount(2);
        for (const QByteArray &u : urls) {
            child<TAddressCombo>(&*w, "AddressBox")->SetText(QString::fromLatin1(u));
            w->ToolButton10Click();
        }
    }

    // Answers the next save dialog with a file name, or cancels it when name is empty.
    void answerSaveDialog(const QString &name)
    {
        // The save dialog runs modally and blocks the trigger that opens it. The answer is
        // therefore queued before that trigger and runs inside the dialog's own event loop. Each
        // call answers exactly one dialog.
        QTimer::singleShot(200, this, [this, name] {
            QFileDialog *d = child<QFileDialog>(&*w, "SaveDialog1");
            if (name.isEmpty()) {
                d->reject();
                return;
            }
            // The typed name is entered through the dialog's file-name line edit, found by its
            // object name, so the dialog handles it as a user's entry.
            auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
    }

private slots:
    void initTestCase()
    {
        // Reports go into the list instead of being shown, so a test can assert on them and
        // nothing blocks.
        setErrorReportSink([this](const QString &t) { reports << t; });
        w = openWindow();
        QVERIFY(w->isVisible());
    }

    void init() { reports.clear(); }

    void captionAndDesignedSize()
    {
        QCOMPARE(w->windowTitle(), QStringLiteral("Tavorink Trailscribe"));
        // The designed width. Later layout tests resize the window away from it.
        QCOMPARE(w->width(), 792);
    }

    void minimumSize()
    {
        const QSize before = w->size();
        w->resize(300, 200);
        // A resize request below the minimum is clamped by the window system, possibly later, so
        // the check is retried. The size is restored afterwards for the tests that follow.
        QTRY_VERIFY(w->width() >= 710 && w->height() >= 530);
        QCOMPARE(w->minimumSize(), QSize(710, 530));
        w->resize(before);
    }

    void addressRowLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("minimum") << 710;
        QTest::newRow("designed") << 792;
        QTest::newRow("wide") << 1100;
    }
    void addressRowLayout()
    {
        QFETCH(int, width);
        w->resize(width, w->height());
        QTRY_COMPARE(child<QWidget>(&*w, "Panel3")->width(), width);
        const QRect box = child<TAddressCombo>(&*w, "AddressBox")->geometry();
        const QRect go = child<QPushButton>(&*w, "gotobutton")->geometry();
        // The box starts 40 px from the left, and the 50 px Go button keeps 5 px on each side. At
        // 792 px the box is 792 - 100 = 692 wide and ends at 732, and Go starts at 737. At 710 px
        // these are 610 and 655.
        QCOMPARE(box.left(), 40);
        QCOMPARE(box.top(), 4);
        QCOMPARE(box.width(), width - 50 - 40 - 10);
        QCOMPARE(go.left(), width - 50 - 5);
        QCOMPARE(go.right() + 1 + 5, width);
        QCOMPARE(go.size(), QSize(50, 25));
        if (width == 792) {
            QCOMPARE(box.width(), 692);
            QCOMPARE(go.left(), 737);
        }
    }

    void toolbarButtonPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("left");
        // The x positions show the groups. Adjacent 60 px buttons touch, and each new group starts
        // 8 px later: Forward ends at 120 and Stop starts at 128.
        QTest::newRow("Back") << "ToolButton1" << "Back" << 0;
        QTest::newRow("Forward") << "ToolButton2" << "Forward" << 60;
        QTest::newRow("Stop") << "ToolButton5" << "Stop" << 128;
        QTest::newRow("Add URL") << "ToolButton10" << "Add URL" << 196;
        QTest::newRow("Delete URL") << "ToolButton12" << "Delete URL" << 256;
        QTest::newRow("Clear URLs") << "ToolButton13" << "Clear URLs" << 316;
        QTest::newRow("Save URLs") << "ToolButton6" << "Save URLs" << 384;
        QTest::newRow("Close") << "ToolButton7" << "Close" << 444;
    }
    void toolbarButtonPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, left);
        auto *b = child<SurfToolBar>(&*w, "ToolBar1")->findChild<QToolButton *>(name);
        QVERIFY(b);
        QCOMPARE(b->text(), caption);
        QCOMPARE(b->x(), left);
        QCOMPARE(b->size(), QSize(60, 36));
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(b->iconSize(), QSize(16, 16));
        QCOMPARE(child<SurfToolBar>(&*w, "ToolBar1")->height(), 40);
        // These two toolbar buttons exist but stay hidden. They are checked for every data row.
        QVERIFY(!child<QWidget>(&*w, "ToolButton14")->isVisible());
        QVERIFY(!child<QWidget>(&*w, "ToolButton9")->isVisible());
    }

    void stackFromTopToBottom()
    {
        // toolbar, address row, web view panel, list panel, banner, status line
        QCOMPARE(child<SurfToolBar>(&*w, "ToolBar1")->y(), 0);
        // The toolbar is 40 high and Panel3 is 31 high, so Panel4 starts at 71.
        QCOMPARE(child<QWidget>(&*w, "Panel3")->y(), 40);
        QCOMPARE(child<QWidget>(&*w, "Panel3")->height(), 31);
        QCOMPARE(child<QFrame>(&*w, "Panel4")->y(), 71);
        QCOMPARE(child<QWidget>(&*w, "Panel5")->y(), child<QFrame>(&*w, "Panel4")->geometry().bottom() + 1);
        QCOMPARE(child<QStatusBar>(&*w, "StatusBar1")->geometry().bottom() + 1, w->height());
        QCOMPARE(child<QStatusBar>(&*w, "StatusBar1")->height(), 19);
        int visibleBanners = 0;
        // Only one banner panel may be showing. It fills the 88 px between the list panel and the
        // status line.
        for (TBannerPanel *b : {child<TBannerPanel>(&*w, "BannerPanel1"), child<TBannerPanel>(&*w, "BannerPanel2"), child<TBannerPanel>(&*w, "BannerPanel3")}) {
            if (b->isVisible()) {
                ++visibleBanners;
                QCOMPARE(b->y(), child<QWidget>(&*w, "Panel5")->geometry().bottom() + 1);
                QCOMPARE(b->geometry().bottom() + 1, child<QStatusBar>(&*w, "StatusBar1")->y());
                QCOMPARE(b->height(), 88);
            }
        }
        QCOMPARE(visibleBanners, 1);
    }

    void goFailureIsReportedInTheStatusLine_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        // Empty and blank addresses share one message. An unclosed IPv6 bracket and a port beyond
        // 65535 both make an invalid URL.
        QTest::newRow("empty") << QString() << QStringLiteral("The address is empty");
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("The address is empty");
        QTest::newRow("bad host") << QStringLiteral("http://[::1") << QStringLiteral("The address is not valid");
        QTest::newRow("bad port") << QStringLiteral("http://a.test:99999999/") << QStringLiteral("The address is not valid");
    }
    void goFailureIsReportedInTheStatusLine()
    {
        QFETCH(QString, address);
        QFETCH(QString, message);
        const int rows = child<TListGrid>(&*w, "surfdata")->RowCount();
        child<TAddressCombo>(&*w, "AddressBox")->SetText(address);
        child<QPushButton>(&*w, "gotobutton")->click();
        // For the blank row the expected line is "Unable to navigate to    . The address is
        // empty.", with the address kept exactly as typed.
        QCOMPARE(child<QStatusBar>(&*w, "StatusBar1")->currentMessage(),
                 QStringLiteral("Unable to navigate to ") + address + QStringLiteral(". ") + message + QStringLiteral("."));
        QCOMPARE(child<TAddressCombo>(&*w, "AddressBox")->Text(), address);
        // The wait lets any deferred row addition happen before the count is compared. A failed Go
        // adds no row, and its error goes only to the status line, never to the report sink.
        QTest::qWait(300);
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->RowCount(), rows);
        QVERIFY(reports.isEmpty());
    }

    void backAndForwardOnTheFirstPageShowNothing()
    {
        // With no history yet, both buttons leave the page where it was and raise no report.
        const QUrl before = child<TWebBrowser>(&*w, "WebBrowser2")->url();
        child<QToolButton>(&*w, "ToolButton1")->click();
        child<QToolButton>(&*w, "ToolButton2")->click();
        QTest::qWait(300);
        QCOMPARE(child<TWebBrowser>(&*w, "WebBrowser2")->url(), before);
        QVERIFY(reports.isEmpty());
    }

    void enterInTheAddressBoxDoesNotBrowse()
    {
        const int rows = child<TListGrid>(&*w, "surfdata")->RowCount();
        const QUrl before = child<TWebBrowser>(&*w, "WebBrowser2")->url();
        child<TAddressCombo>(&*w, "AddressBox")->SetText(QStringLiteral("about:blank"));
        child<TAddressCombo>(&*w, "AddressBox")->setFocus();
        QWidget *edit = child<TAddressCombo>(&*w, "AddressBox")->lineEdit();
        // Return in the box's line edit neither adds a row nor navigates, even after half a
        // second.
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::qWait(500);
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->RowCount(), rows);
        QCOMPARE(child<TWebBrowser>(&*w, "WebBrowser2")->url(), before);
    }

    void deleteUrl()
    {
        fillRows({"a", "b", "c"});
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->RowCount(), 4);
        const int panel = child<QWidget>(&*w, "Panel5")->height();
        child<TListGrid>(&*w, "surfdata")->setFocus();
        // After fillRows() the current row is 1, so one Down key moves it to 2, which holds "b".
        QTest::keyClick(child<TListGrid>(&*w, "surfdata"), Qt::Key_Down);  // row 2
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->CurrentRow(), 2);
        child<QToolButton>(&*w, "ToolButton12")->click();
        QCOMPARE(column(child<TListGrid>(&*w, "surfdata"), 0), (QList<QByteArray>{"a", "c"}));
        // The list panel keeps its height however many rows the list has.
        QCOMPARE(child<QWidget>(&*w, "Panel5")->height(), panel);

        fillRows({"only"});
        // Deleting the only data row leaves one empty data row, so the row count never goes below
        // 2.
        child<QToolButton>(&*w, "ToolButton12")->click();
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->RowCount(), 2);
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->CellText(0, 1), QByteArray());
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->CellText(1, 1), QByteArray());
    }

    // Ctrl+Z in the window brings back what "Clear URLs" and "Delete URL" removed, one command
    // a press; the status line says how to.
    void undoBringsRowsBack()
    {
        TListGrid *list = child<TListGrid>(&*w, "surfdata");
        fillRows({"a", "b", "c"});
        // The window must be active for the Ctrl+Z shortcut to reach it.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&*w));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down); // row 2
        child<QToolButton>(&*w, "ToolButton12")->click();
        QCOMPARE(column(list, 0), (QList<QByteArray>{"a", "c"}));
        child<QToolButton>(&*w, "ToolButton13")->click();
        QCOMPARE(list->RowCount(), 2);
        // The clear removed the two data rows left after the delete, "a" and "c".
        QCOMPARE(child<QStatusBar>(&*w, "StatusBar1")->currentMessage(),
                 QStringLiteral("Cleared 2 rows. Ctrl+Z brings them back."));
        // Undoing the clear puts "a" and "c" back ahead of the empty row the clear left. The
        // second undo puts "b" back at its old place.
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(column(list, 0), (QList<QByteArray>{"a", "c", ""}));
        QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(column(list, 0), (QList<QByteArray>{"a", "b", "c", ""}));
        // In the address box, Ctrl+Z undoes the typing, not the list.
        child<QToolButton>(&*w, "ToolButton13")->click();
        auto *box = child<TAddressCombo>(&*w, "AddressBox");
        box->SetText(QString());
        box->lineEdit()->setFocus();
        // Typing into the box gives its line edit something of its own to undo.
        QTest::keyClicks(box->lineEdit(), "%");
        QTest::keyClick(box->lineEdit(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(list->RowCount(), 2);
        QCOMPARE(box->lineEdit()->text(), QString());
    }

    void addUrl()
    {
        child<QToolButton>(&*w, "ToolButton13")->click();  // Clear URLs
        // 52 is the list panel's height with one empty data row.
        QCOMPARE(child<QWidget>(&*w, "Panel5")->height(), 52);
        const int panel = child<QWidget>(&*w, "Panel5")->height();

        child<TAddressCombo>(&*w, "AddressBox")->SetText(QStringLiteral("http://x.test/1"));
        child<QToolButton>(&*w, "ToolButton10")->click();
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->RowCount(), 2);  // the empty row is filled, no row added
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->CellText(0, 1), QByteArray("http://x.test/1"));
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->CellText(1, 1), QByteArray());

        // A javascript: address is refused whatever the case of its scheme.
        child<TAddressCombo>(&*w, "AddressBox")->SetText(QStringLiteral("JavaScript:go()"));
        child<QToolButton>(&*w, "ToolButton10")->click();
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->RowCount(), 2);

        // An empty address appends an empty data row instead of filling one.
        child<TAddressCombo>(&*w, "AddressBox")->SetText(QString());
        child<QToolButton>(&*w, "ToolButton10")->click();
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->RowCount(), 3);
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->CellText(0, 2), QByteArray());

        child<TAddressCombo>(&*w, "AddressBox")->SetText(QStringLiteral("http://x.test/1"));
        child<QToolButton>(&*w, "ToolButton10")->click();  // fills the empty row; duplicates are kept
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->RowCount(), 3);
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->CellText(0, 2), QByteArray("http://x.test/1"));
        QCOMPARE(child<QWidget>(&*w, "Panel5")->height(), panel);

        child<QToolButton>(&*w, "ToolButton13")->click();
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->RowCount(), 2);
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->CellText(0, 1), QByteArray());
        QCOMPARE(child<QWidget>(&*w, "Panel5")->height(), 52);
    }

    void popupMenuItems()
    {
        QStringList captions;
        QStringList names;
        // Each separator is written as "-" so the whole order, separators included, can be
        // compared as one list.
        for (QAction *a : child<QMenu>(&*w, "PopupMenu1")->actions()) {
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
            names << a->objectName();
        }
        // The list's own seven items, then, set apart, the request's.
        QCOMPARE(captions, (QStringList{"Copy All To Clipboard", "-", "Copy URL", "Copy POSTDATA", "-",
                                        "Save To File (CSV)", "Save To File (HTM)", "-",
                                        QStringLiteral("Show Request\u2026"), "Copy As cURL", "Replay Request",
                                        "Save To File (HAR)", QStringLiteral("Open From File (HAR)\u2026"),
                                        QStringLiteral("Find\u2026"), "-", "Show Script Requests"}));
        // Index 7 is the separator that opens the request group. Its name is skipped, so the two
        // slices check everything else by name.
        QCOMPARE(names.mid(0, 7), (QStringList{"CopyAllToClipboard1", "N2", "CopyURL1", "CopyPOSTDATA1", "N1",
                                               "SaveToFileCSV1", "SaveToFileHTM1"}));
        QCOMPARE(names.mid(8), (QStringList{"ShowRequest1", "CopyAsCurl1", "ReplayRequest1", "SaveToFileHAR1",
                                            "OpenFromFileHAR1", "Find1", "N4", "ShowScriptRequests1"}));
        // The request items must be the window's own named actions, not copies.
        QCOMPARE(child<QMenu>(&*w, "PopupMenu1")->actions().at(8), child<QAction>(&*w, "ShowRequest1"));
        QCOMPARE(child<QMenu>(&*w, "PopupMenu1")->actions().at(9), child<QAction>(&*w, "CopyAsCurl1"));
        QCOMPARE(child<QMenu>(&*w, "PopupMenu1")->actions().at(10), child<QAction>(&*w, "ReplayRequest1"));
        QCOMPARE(child<QMenu>(&*w, "PopupMenu1")->actions().at(11), child<QAction>(&*w, "SaveToFileHAR1"));
        QCOMPARE(child<QMenu>(&*w, "PopupMenu1")->actions().at(12), child<QAction>(&*w, "OpenFromFileHAR1"));
        QCOMPARE(child<QMenu>(&*w, "PopupMenu1")->actions().last(), child<QAction>(&*w, "ShowScriptRequests1"));
        // No item in the menu is disabled or carries its own shortcut.
        for (QAction *a : child<QMenu>(&*w, "PopupMenu1")->actions()) {
            QVERIFY(a->isEnabled());
            QVERIFY(a->shortcut().isEmpty());
        }
    }

    // "Show Script Requests" puts the page scripts' requests among the rows, marked with their
    // kind where a screen reader reads it too, and a new window starts as the last one was left.
    void showScriptRequestsIsKeptBetweenRuns()
    {
        fillRows({"http://a.test/page"});
        auto *item = child<QAction>(&*w, "ShowScriptRequests1");
        auto *list = child<TListGrid>(&*w, "surfdata");
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked());
        Exchange x;
        x.url = "http://a.test/api";
        x.kind = ExchangeKind::FetchXhr;
        x.method = "PUT";
        x.requestBody = "{}";
        // The exchange is added to the session before the item is checked, so turning the item on
        // must list it.
        w->session()->addExchange(x);
        const int rows = list->RowCount();
        item->trigger();
        QCOMPARE(list->RowCount(), rows + 1);
        int row = list->RowCount() - 1;
        // Searches upward from the last row for the script request. It is expected straight after
        // its page's row, with its request body in the POST-DATA column.
        while (row > 1 && list->CellText(0, row) != "http://a.test/api")
            --row;
        QCOMPARE(list->CellText(0, row - 1), QByteArray("http://a.test/page"));
        QCOMPARE(list->CellText(1, row), QByteArray("{}"));
        QCOMPARE(list->RowMark(row), QString("fetch/XHR"));
        QCOMPARE(list->RowMark(row - 1), QString("document"));
        // The accessible table's row indexes are one below the grid's, so accessible row row - 1
        // is the script request's row. Its description must name the kind too.
        QAccessibleInterface *cell = QAccessible::queryAccessibleInterface(list)->tableInterface()->cellAt(row - 1, 0);
        QVERIFY(cell);
        QVERIFY2(cell->text(QAccessible::Description).contains("fetch/XHR"), qPrintable(cell->text(QAccessible::Description)));

        // Made as the program starts one (openWindow() would clear the stored settings).
        auto again = std::make_unique<TSurfWindow>();
        // The setting is stored when the item is toggled, so a window built afterwards starts with
        // it on.
        QVERIFY(child<QAction>(&*again, "ShowScriptRequests1")->isChecked());
        QVERIFY(again->session()->showsScriptRequests());
        // The second window is destroyed before the item is turned off. Turning it off removes the
        // row and its marks, and windows made later start with the setting off.
        again.reset();
        item->trigger();
        QCOMPARE(list->RowCount(), rows);
        QCOMPARE(list->RowMark(row - 1), QString());
        QVERIFY(!std::make_unique<TSurfWindow>()->session()->showsScriptRequests());
        // Clears the session so the added exchange does not show up in later tests.
        w->session()->clear();
    }

    void findBarOpensUnderTheListAndLeavesNoTrace()
    {
        fillRows({"http://a.test/one", "http://b.test/two", "http://c.test/ONE"});
        auto *list = child<TListGrid>(&*w, "surfdata");
        auto *panel = child<QWidget>(&*w, "Panel5");
        auto *bar = child<QWidget>(&*w, "FindBar");
        auto *field = child<QLineEdit>(&*w, "FindText");
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&*w));
        list->setFocus();
        // Starts on row 2 so the search below has to move forward from it.
        list->SetCurrentCell(0, 2);
        QTRY_COMPARE(QApplication::focusWidget(), list);

        // Where every shown control is, and how the list panel looks, before the bar is opened.
        auto places = [this] {
            // Records each visible control's rectangle in window coordinates. Comparing the before
            // and after lists shows the bar left nothing moved or shown.
            QList<QPair<QWidget *, QRect>> p;
            for (QWidget *c : w->findChildren<QWidget *>())
                if (c->isVisible())
                    p << qMakePair(c, QRect(c->mapTo(&*w, QPoint(0, 0)), c->size()));
            return p;
        };
        QTest::qWait(100); // the list's scroll bars follow its rows once the layout has run
        const auto before = places();
        const QImage panelBefore = panel->grab().toImage();
        const QRect listBefore = list->geometry();
        QVERIFY(bar->isHidden());

        // Ctrl+F anywhere but the list is not ours.
        child<TAddressCombo>(&*w, "AddressBox")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isHidden());
        list->setFocus();

        QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(field->accessibleName(), QStringLiteral("Find in the list"));
        // The panel grows by the bar, which sits under the list; the list keeps its size.
        QTRY_COMPARE(panel->height(), panelBefore.height() / panelBefore.devicePixelRatio() + bar->height());
        QCOMPARE(list->geometry(), listBefore);
        QCOMPARE(bar->geometry().bottom(), panel->rect().bottom());

        QTest::keyClicks(field, "one");
        // The search ignores case, so "one" matches rows 1 and 3. Starting from row 2 it goes
        // forward to row 3, the second of two matches.
        QCOMPARE(list->CurrentRow(), 3);
        QCOMPARE(child<QLabel>(&*w, "FindCount")->text(), QStringLiteral("2 of 2"));
        QTest::keyClick(field, Qt::Key_F3);
        // F3 goes to the next match and wraps from row 3 to row 1. Shift+Return goes to the
        // previous one and wraps back to row 3.
        QCOMPARE(list->CurrentRow(), 1);
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(list->CurrentRow(), 3);

        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(bar->isHidden());
        QCOMPARE(QApplication::focusWidget(), list);
        // The current cell is put back on row 2 so the panel image, which shows the selection, can
        // match the one taken before.
        list->SetCurrentCell(0, 2);
        QTRY_COMPARE(places(), before);
        QCOMPARE(panel->grab().toImage(), panelBefore);

        // "Find…" in the list's menu opens it too.
        child<QAction>(&*w, "Find1")->trigger();
        QVERIFY(bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), field);
        // Reopening keeps the last search text and selects it, so typing replaces it.
        QCOMPARE(field->selectedText(), QStringLiteral("one"));
        QTest::keyClick(field, Qt::Key_Escape);
        QTRY_COMPARE(places(), before);
        list->SetCurrentCell(0, 2);
        QCOMPARE(panel->grab().toImage(), panelBefore);
    }

    void copyUrlAndPostDataFromTheCurrentRow()
    {
        fillRows({"http://one.test/", "http://two.test/"});
        // Sets row 1's POST-DATA to a value with a CRLF line break, so the Copy All output below
        // must quote it.
        child<TListGrid>(&*w, "surfdata")->SetCellText(1, 1, "a=1\r\nb=2");
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->CurrentRow(), 1);

        // Without a list to act on (the menu never opened on one) the copy commands do nothing.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        child<QAction>(&*w, "CopyURL1")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));

        // A right click on row 2 opens the menu there and keeps row 1 current.
        const QRect row2 = child<TListGrid>(&*w, "surfdata")->CellRect(1, 2);
        // Right-clicking row 2 does not move the current row, so the copy commands below still act
        // on row 1.
        QTest::mouseClick(child<TListGrid>(&*w, "surfdata")->viewport(), Qt::RightButton, {}, row2.center());
        QTRY_VERIFY(child<QMenu>(&*w, "PopupMenu1")->isVisible());
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->CurrentRow(), 1);
        child<QMenu>(&*w, "PopupMenu1")->close();

        QClipboard *cb = QGuiApplication::clipboard();
        // HTML is put on the clipboard first to show that each copy replaces every format, not
        // only the text.
        auto *html = new QMimeData;
        html->setHtml(QStringLiteral("<b>before</b>"));
        html->setText(QStringLiteral("before"));
        cb->setMimeData(html);

        child<QAction>(&*w, "CopyURL1")->trigger();
        QTRY_COMPARE(cb->text(), QStringLiteral("http://one.test/"));
        QVERIFY(!cb->mimeData()->hasHtml());
        child<QAction>(&*w, "CopyPOSTDATA1")->trigger();
        QTRY_COMPARE(cb->text(), QStringLiteral("a=1\r\nb=2"));
        child<QAction>(&*w, "CopyAllToClipboard1")->trigger();
        // Copy All gives tab-separated rows with a header and CRLF line ends. The cell with a line
        // break is quoted, with its CRLF shortened to LF.
        QTRY_COMPARE(cb->text(), QStringLiteral("URL\tPOST-DATA\r\nhttp://one.test/\t\"a=1\nb=2\"\r\nhttp://two.test/\t\r\n"));

        // "Copy As cURL" gives the current row's request, not its cells: the body keeps the
        // zero byte the cell left out.
        RequestRecord request = child<TListGrid>(&*w, "surfdata")->RowRequest(1);
        QCOMPARE(request.method, QByteArray("GET"));
        request.method = "POST";
        // Four bytes, ending in a zero byte. printf writes it as the octal escape \000, and the
        // body reaches curl through standard input.
        request.body = QByteArray("a=1\0", 4);
        request.contentType = "text/plain";
        child<TListGrid>(&*w, "surfdata")->SetRowRequest(1, request);
        child<QAction>(&*w, "CopyAsCurl1")->trigger();
        QTRY_COMPARE(cb->text(), QStringLiteral("printf 'a=1\\000' | curl -H 'Content-Type: text/plain' "
                                                "--data-binary @- 'http://one.test/'"));
        child<TListGrid>(&*w, "surfdata")->SetCurrentCell(0, 2);
        child<QAction>(&*w, "CopyAsCurl1")->trigger();
        // For a plain GET the command is only curl with the quoted URL: no method, header or body.
        QTRY_COMPARE(cb->text(), QStringLiteral("curl 'http://two.test/'"));
    }

    void showRequestOfTheRow()
    {
        fillRows({"http://one.test/", "http://two.test/"});
        RequestRecord request = child<TListGrid>(&*w, "surfdata")->RowRequest(2);
        request.method = "POST";
        request.body = QByteArray("q=a%00b&r=2");
        request.contentType = "application/x-www-form-urlencoded";
        child<TListGrid>(&*w, "surfdata")->SetRowRequest(2, request);
        child<TListGrid>(&*w, "surfdata")->SetCellText(1, 2, "q=a%00b&r=2");
        // Each row's response, to see that the window shows the row's own.
        for (int row : {1, 2}) {
            Exchange response;
            response.rowId = child<TListGrid>(&*w, "surfdata")->RowId(row);
            response.url = child<TListGrid>(&*w, "surfdata")->CellText(0, row);
            response.response.received = true;
            response.response.status = 200;
            response.response.body = "body of row " + QByteArray::number(row);
            response.response.bodyKnown = true;
            response.finished = true;
            w->session()->addExchange(response);
        }

        // The menu acts on the row it was opened on.
        QTest::mouseClick(child<TListGrid>(&*w, "surfdata")->viewport(), Qt::RightButton, {}, child<TListGrid>(&*w, "surfdata")->CellRect(1, 1).center());
        QTRY_VERIFY(child<QMenu>(&*w, "PopupMenu1")->isVisible());
        child<QMenu>(&*w, "PopupMenu1")->close();
        // The request window does not exist before the first Show Request. After that the same
        // window is reused.
        QVERIFY(!child<TRequestWindow>(&*w, "RequestWindow"));
        child<QAction>(&*w, "ShowRequest1")->trigger();
        QVERIFY(child<TRequestWindow>(&*w, "RequestWindow"));
        TRequestWindow *shown = child<TRequestWindow>(&*w, "RequestWindow");
        QTRY_VERIFY(shown->isVisible());
        QVERIFY(!shown->isModal());
        QCOMPARE(shown->request(), child<TListGrid>(&*w, "surfdata")->RowRequest(1));
        QCOMPARE(shown->AddressLabel->text(), QStringLiteral("http://one.test/"));
        QCOMPARE(shown->Response->body(), QByteArray("body of row 1"));

        // A double click on a POST-DATA cell shows its row in the same window.
        child<TListGrid>(&*w, "surfdata")->SetCurrentCell(0, 2); // scrolled into the list's view
        QTest::mouseDClick(child<TListGrid>(&*w, "surfdata")->viewport(), Qt::LeftButton, {}, child<TListGrid>(&*w, "surfdata")->CellRect(1, 2).center());
        QCOMPARE(child<TRequestWindow>(&*w, "RequestWindow"), shown);
        QCOMPARE(shown->request(), request);
        QCOMPARE(shown->AddressLabel->text(), QStringLiteral("http://two.test/"));
        QCOMPARE(shown->Response->body(), QByteArray("body of row 2"));
        // The form body "q=a%00b&r=2" gives two fields.
        QCOMPARE(shown->formModel()->rowCount(), 2);
        QCOMPARE(child<TListGrid>(&*w, "surfdata")->CurrentCol(), 1);
        child<TListGrid>(&*w, "surfdata")->SetCurrentCell(0, 1);
        QTest::mouseDClick(child<TListGrid>(&*w, "surfdata")->viewport(), Qt::LeftButton, {}, child<TListGrid>(&*w, "surfdata")->CellRect(1, 1).center());
        QCOMPARE(shown->AddressLabel->text(), QStringLiteral("http://one.test/"));
        // Only the POST-DATA column opens it (a URL cell holds a link, whose click navigates).
        shown->close();
        // Emitting the signal directly checks the column rule without a real click. Column 0 does
        // nothing, and column 1 shows row 2 again.
        emit child<TListGrid>(&*w, "surfdata")->CellDoubleClick(child<TListGrid>(&*w, "surfdata"), 0, 2);
        QVERIFY(!shown->isVisible());
        emit child<TListGrid>(&*w, "surfdata")->CellDoubleClick(child<TListGrid>(&*w, "surfdata"), 1, 2);
        QTRY_VERIFY(shown->isVisible());
        QCOMPARE(shown->request(), request);
        shown->close();
        QVERIFY(reports.isEmpty());
    }

    void saveDialogAddsTheExtension_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("csv") << QStringLiteral(".csv");
        QTest::newRow("htm") << QStringLiteral(".htm");
        QTest::newRow("har") << QStringLiteral(".har");
    }
    void saveDialogAddsTheExtension()
    {
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        fillRows({"http://a.test/"});
        // The name has no extension, so the saved file must get the one that belongs to the chosen
        // command.
        const QString base = dir.filePath(QStringLiteral("list"));
        answerSaveDialog(base);
        if (suffix == QStringLiteral(".htm"))
            child<QAction>(&*w, "SaveToFileHTM1")->trigger();
        else if (suffix == QStringLiteral(".har"))
            child<QAction>(&*w, "SaveToFileHAR1")->trigger();
        else
            child<QToolButton>(&*w, "ToolButton6")->click();
        QTRY_VERIFY(QFile::exists(base + suffix));
        QFile f(base + suffix);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        if (suffix == QStringLiteral(".htm")) {
            QVERIFY(bytes.contains("http://a.test/"));
        } else if (suffix == QStringLiteral(".har")) {
            // The dialog that saves HAR offers only the HAR filter.
            QCOMPARE(child<QFileDialog>(&*w, "SaveDialog1")->nameFilters(), QStringList{QStringLiteral("HAR Files (*.har)")});
            const QJsonArray entries = QJsonDocument::fromJson(bytes)["log"]["entries"].toArray();
            QCOMPARE(entries.size(), 1);
            QCOMPARE(entries[0]["request"]["url"].toString(), QStringLiteral("http://a.test/"));
            QCOMPARE(entries[0]["request"]["method"].toString(), QStringLiteral("GET"));
        } else {
            // An empty POST-DATA field is written as an empty quoted field.
            QCOMPARE(bytes, QByteArray("URL,POST-DATA\r\nhttp://a.test/,\"\"\r\n"));
        }
        // Nothing is written under the typed name without its extension.
        QVERIFY(!QFile::exists(base));

        // The dialog starts with the name chosen last time.
        QTimer::singleShot(200, this, [this] {
            auto *edit = child<QFileDialog>(&*w, "SaveDialog1")->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            // The check runs inside the dialog that the CSV trigger below opens, then closes it.
            // Rejecting it writes nothing.
            QVERIFY(edit->text().startsWith(QStringLiteral("list")));
            child<QFileDialog>(&*w, "SaveDialog1")->reject();
        });
        child<QAction>(&*w, "SaveToFileCSV1")->trigger();
    }

    void cancellingTheSaveDialogWritesNothing()
    {
        QTemporaryDir dir;
        // Moving the working directory to an empty folder makes any stray file from a cancelled
        // save show up in the listing.
        QDir::setCurrent(dir.path());
        // Each dialog needs its own queued answer, since each one fires only once.
        answerSaveDialog(QString());
        child<QAction>(&*w, "SaveToFileCSV1")->trigger();
        answerSaveDialog(QString());
        child<QAction>(&*w, "SaveToFileHTM1")->trigger();
        answerSaveDialog(QString());
        child<QAction>(&*w, "SaveToFileHAR1")->trigger();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
        QVERIFY(reports.isEmpty());
    }

    void aFailedSaveReachesTheErrorReport()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("missing/list.csv"));
        // The folder "missing" does not exist, so the file cannot be created. reportErrors sends
        // the raised error to the sink.
        reportErrors([&] { child<TListGrid>(&*w, "surfdata")->SaveCsv(name); });
        QCOMPARE(reports, QStringList{QStringLiteral("Cannot Create file ") + name + QStringLiteral(".")});

        // The menu item as the user picks it, from the event loop: the error leaves the handler.
        reports.clear();
        const QString har = dir.filePath(QStringLiteral("missing/list.har"));
        answerSaveDialog(har);
        // A queued trigger runs the handler from the event loop, as a user's pick does. QTRY waits
        // for the report, and the name shows up with its .har suffix only once.
        QMetaObject::invokeMethod(child<QAction>(&*w, "SaveToFileHAR1"), &QAction::trigger, Qt::QueuedConnection);
        QTRY_COMPARE(reports, QStringList{QStringLiteral("Cannot Create file ") + har + QStringLiteral(".")});
    }

    void externalWindowIsHiddenAndCannotBeClosed()
    {
        Tsurfwindow2 *x = w->externalWindow();
        QVERIFY(x);
        QVERIFY(!x->isVisible());
        QCOMPARE(x->windowTitle(), QStringLiteral("Trailscribe - External Window"));
        // The external window opens hidden at its designed size. It has no title-bar buttons and
        // no system menu.
        QCOMPARE(x->size(), QSize(567, 335));
        QVERIFY(!(x->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(x->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(x->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(x->windowFlags() & Qt::WindowSystemMenuHint));
        x->show();
        QVERIFY(QTest::qWaitForWindowExposed(x));
        // close() is refused and returns false, and Escape and Alt+F4 do not hide the window
        // either. Only Button1 hides it.
        QVERIFY(!x->close());
        QVERIFY(x->isVisible());
        QTest::keyClick(x, Qt::Key_Escape);
        QTest::keyClick(x, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(x->isVisible());
        child<QPushButton>(x, "Button1")->click();
        QVERIFY(!x->isVisible());
    }
};

TS_APP_TEST_MAIN(TestSurfWindow)
#include "tst_surfwindow.moc"
