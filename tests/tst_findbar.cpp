// The find bar under the URL list as a user drives it: typing, the count, the keys that move
// between matches, Escape, the marks drawn in the cells, the count told to screen readers (so
// it runs with the accessibility bus), and a list that changes while the bar is looking.
#include "common/fonts.h"
#include "tests/support/testgrid.h"
#include "core/listcolumn.h"
#include "core/recordingsession.h"
#include "core/requestlistmodel.h"
#include "urllist/findbar.h"
#include "urllist/listgrid.h"
#include "urllist/listgridlook.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// The list (rows 1..8 of the grid) and the bar under it, in one window.
//   1 http://alpha.example/        4 http://delta.test/ + body "q=Example"
//   2 http://beta.test/            5 http://EXAMPLE.org/
//   3 http://gamma.example/x       6..8 http://other.test/N
struct Fixture
{
    QWidget window;
    TListGrid *grid;
    TFindBar *bar;

    Fixture()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        grid = new TestGrid(&window);
        bar = new TFindBar(grid, &window);
        layout->addWidget(grid);
        layout->addWidget(bar);
        const QList<QByteArray> urls{"http://alpha.example/", "http://beta.test/", "http://gamma.example/x",
                                     "http://delta.test/", "http://EXAMPLE.org/", "http://other.test/6",
                                     "http://other.test/7", "http://other.test/8"};
        RecordingSession *model = grid->session();
        model->resizeRows(int(urls.size()));
        for (int r = 0; r < urls.size(); ++r)
            model->setCellText(model->idAt(r), UrlColumn, urls[r]);
        RequestRecord post;
        post.method = "POST";
        post.body = "q=Example";
        post.window = RequestWindow::Main;
        model->setBody(model->idAt(3), post);
        window.resize(600, 300);
        window.show();
        window.activateWindow();
        grid->setFocus();
    }
    bool ready() { return QTest::qWaitForWindowActive(&window); }
    QLabel *count() const { return bar->findChild<QLabel *>(QStringLiteral("FindCount")); }
    QLineEdit *field() const { return bar->field(); }
};

QList<QColor> colorsInCell(TListGrid *grid, int col, int row)
{
    const QImage image = grid->viewport()->grab().toImage();
    const QRect r = grid->CellRect(col, row);
    QList<QColor> found;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!found.contains(image.pixelColor(x, y)))
                found << image.pixelColor(x, y);
    return found;
}

struct RecordedEvent
{
    QObject *object;
    QAccessible::Event type;
    QString description;
};
QList<RecordedEvent> g_recorded;
void recordEvent(QAccessibleEvent *event)
{
    QObject *o = event->object();
    g_recorded.append({o, event->type(), o && o->isWidgetType() ? static_cast<QWidget *>(o)->accessibleDescription() : QString()});
}

} // namespace

class TestFindBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        installFontSubstitutes();
        // Switched on by the platform's bridge once it reaches the accessibility bus.
        QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "accessibility is off: no AT-SPI bus", 10000);
    }

    void typingFindsTheFirstMatchFromTheCurrentRow()
    {
        Fixture f;
        QVERIFY(f.ready());
        f.grid->SetCurrentCell(0, 2);
        f.bar->open();
        QVERIFY(f.bar->isVisible());
        QCOMPARE(QApplication::focusWidget(), f.field());
        QTest::keyClicks(f.field(), "exAMple");
        // Rows 1, 3, 4 (its POST data) and 5 hold it; from row 2 on the first is row 3.
        QCOMPARE(f.grid->CurrentRow(), 3);
        QCOMPARE(f.grid->CurrentCol(), int(UrlColumn));
        QCOMPARE(f.count()->text(), QStringLiteral("2 of 4"));
        // A match only in the POST text makes that cell current.
        QTest::keyClick(f.field(), Qt::Key_Return);
        QCOMPARE(f.grid->CurrentRow(), 4);
        QCOMPARE(f.grid->CurrentCol(), int(PostDataColumn));
        QCOMPARE(f.count()->text(), QStringLiteral("3 of 4"));
        // A longer text narrows the matches; none clears the count to its own words.
        QTest::keyClicks(f.field(), ".org");
        QCOMPARE(f.grid->CurrentRow(), 5);
        QCOMPARE(f.count()->text(), QStringLiteral("1 of 1"));
        QTest::keyClicks(f.field(), "zzz");
        QCOMPARE(f.grid->CurrentRow(), 5);
        QCOMPARE(f.count()->text(), QStringLiteral("No matches"));
        f.field()->clear();
        QTest::keyClicks(f.field(), "other");
        QCOMPARE(f.grid->CurrentRow(), 6);
        QCOMPARE(f.count()->text(), QStringLiteral("1 of 3"));
    }

    void keysMoveBetweenMatches_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QList<int>>("rows"); // the current row after each press, from row 1

        const int none = Qt::NoModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("Enter") << int(Qt::Key_Return) << none << QList<int>{3, 4, 5, 1, 3};
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << QList<int>{3, 4, 5, 1};
        QTest::newRow("F3") << int(Qt::Key_F3) << none << QList<int>{3, 4, 5, 1, 3};
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << shift << QList<int>{5, 4, 3, 1, 5};
        QTest::newRow("Shift+F3") << int(Qt::Key_F3) << shift << QList<int>{5, 4, 3, 1, 5};
    }

    void keysMoveBetweenMatches()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QList<int>, rows);
        Fixture f;
        QVERIFY(f.ready());
        f.bar->open();
        QTest::keyClicks(f.field(), "example");
        QCOMPARE(f.grid->CurrentRow(), 1);
        for (int expected : rows) {
            QTest::keyClick(f.field(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QCOMPARE(f.grid->CurrentRow(), expected);
        }
        // F3 works from the bar's buttons too, and the buttons themselves.
        const int before = f.grid->CurrentRow();
        auto *next = f.bar->findChild<QWidget *>(QStringLiteral("FindNext"));
        next->setFocus();
        QTest::keyClick(next, Qt::Key_F3);
        QCOMPARE(f.grid->CurrentRow(), f.bar->search().nextMatch(before - 1) + 1);
        QTest::mouseClick(f.bar->findChild<QWidget *>(QStringLiteral("FindPrevious")), Qt::LeftButton);
        QCOMPARE(f.grid->CurrentRow(), before);
    }

    void escapeClosesAndGivesTheListTheFocus()
    {
        Fixture f;
        QVERIFY(f.ready());
        const QRect gridBefore = f.grid->geometry();
        f.bar->open();
        QTest::keyClicks(f.field(), "test");
        QVERIFY(!f.grid->FindText().isEmpty());
        QSignalSpy closed(f.bar, &TFindBar::closed);
        QTest::keyClick(f.field(), Qt::Key_Escape);
        QVERIFY(f.bar->isHidden());
        QCOMPARE(closed.size(), 1);
        QCOMPARE(QApplication::focusWidget(), f.grid);
        QVERIFY(f.grid->FindText().isEmpty());
        QTRY_COMPARE(f.grid->geometry(), gridBefore);
        // Opened again: the last text is there, selected, and searched from the current row.
        f.grid->SetCurrentCell(0, 7);
        f.bar->open();
        QCOMPARE(f.field()->selectedText(), QStringLiteral("test"));
        QCOMPARE(f.grid->CurrentRow(), 7);
        QCOMPARE(f.count()->text(), QStringLiteral("4 of 5"));
        // Escape from a button of the bar closes it as well.
        auto *close = f.bar->findChild<QWidget *>(QStringLiteral("FindClose"));
        close->setFocus();
        QTest::keyClick(close, Qt::Key_Escape);
        QVERIFY(f.bar->isHidden());
        QCOMPARE(QApplication::focusWidget(), f.grid);
    }

    void matchesAreMarkedInTheShownCells()
    {
        Fixture f;
        QVERIFY(f.ready());
        const QColor mark = ListGridLook::findMarkColor();
        QVERIFY(!colorsInCell(f.grid, 0, 1).contains(mark));
        f.bar->open();
        QTest::keyClicks(f.field(), "EXAMPLE");
        QTRY_VERIFY(colorsInCell(f.grid, 0, 1).contains(mark));
        QVERIFY(colorsInCell(f.grid, 1, 4).contains(mark)); // the POST text "q=Example"
        QVERIFY(!colorsInCell(f.grid, 0, 2).contains(mark));
        QVERIFY(!colorsInCell(f.grid, 0, 4).contains(mark));
        // The mark sits behind the word: the cell's text before it is on the band colour.
        const QRect cell = f.grid->CellRect(0, 1);
        const QImage image = f.grid->viewport()->grab().toImage();
        int firstMarked = -1;
        for (int x = cell.left(); x <= cell.right() && firstMarked < 0; ++x)
            for (int y = cell.top(); y <= cell.bottom() && firstMarked < 0; ++y)
                if (image.pixelColor(x, y) == mark)
                    firstMarked = x - cell.left();
        const QFontMetrics fm(ListGridLook::cellFont(0));
        // "alpha." comes before it (the link is shown without "http://").
        QCOMPARE(firstMarked, ListGridLook::kTextInset + fm.horizontalAdvance(QStringLiteral("alpha.")));
        QTest::keyClick(f.field(), Qt::Key_Escape);
        QTRY_VERIFY(!colorsInCell(f.grid, 0, 1).contains(mark));
    }

    void theCountIsToldToScreenReaders()
    {
        Fixture f;
        QVERIFY(f.ready());
        QCOMPARE(f.field()->accessibleName(), QStringLiteral("Find in the list"));
        f.bar->open();
        g_recorded.clear();
        QAccessible::installUpdateHandler(recordEvent);
        QTest::keyClicks(f.field(), "other");
        // "1 of 3" comes back after three moves among three matches, and is told again.
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(f.field(), Qt::Key_F3);
        QAccessible::installUpdateHandler(nullptr);
        QStringList told;
        for (const RecordedEvent &e : g_recorded)
            if (e.object == f.count() && e.type == QAccessible::DescriptionChanged)
                told << e.description;
        // Each finished count that differs from the last one told ("o" has 4 matches, "ot" to
        // "other" 3), then every move.
        QCOMPARE(told, (QStringList{"1 of 4", "1 of 3", "2 of 3", "3 of 3", "1 of 3", "2 of 3"}));
        QCOMPARE(f.count()->accessibleDescription(), QStringLiteral("2 of 3"));
    }

    // Every button of the bar, the field's clear button included once there is text to clear,
    // has a name a screen reader can say.
    void everyButtonIsNamed()
    {
        Fixture f;
        QVERIFY(f.ready());
        f.bar->open();
        QTest::keyClicks(f.field(), "other");
        QStringList names;
        QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(f.bar);
        QVERIFY(bar);
        QList<QAccessibleInterface *> pending{bar};
        while (!pending.isEmpty()) {
            QAccessibleInterface *iface = pending.takeFirst();
            for (int i = 0; i < iface->childCount(); ++i)
                pending.append(iface->child(i));
            if (iface->role() == QAccessible::Button && !iface->state().invisible)
                names << iface->text(QAccessible::Name);
        }
        names.sort();
        QCOMPARE(names, (QStringList{"Clear the find text", "Close the find bar", "Next match", "Previous match"}));
    }

    void theListChangesWhileTheBarLooks()
    {
        Fixture f;
        QVERIFY(f.ready());
        // Enough rows that the scan takes several slices.
        RecordingSession *model = f.grid->session();
        const int extra = 60000;
        const int first = model->rows();
        model->resizeRows(first + extra);
        RequestRecord post;
        post.method = "POST";
        post.window = RequestWindow::Main;
        for (int r = first; r < first + extra; ++r) {
            model->setCellText(model->idAt(r), UrlColumn, "http://bulk.test/" + QByteArray::number(r));
            post.body = QByteArray(3000, 'b') + (r % 1000 == 0 ? "needle" : "");
            model->setBody(model->idAt(r), post);
        }
        f.bar->open();
        QTest::keyClicks(f.field(), "needle");
        // Usually the scan is still under way here (each key had one slice); on a machine fast
        // enough to have finished, the same changes test the finished search. The slices' own
        // bookkeeping is tested without a window in tst_listsearch.
        // Recording goes on, rows go, the list is cleared: never a wrong count, never a crash.
        QList<quint64> gone;
        for (int r = first; r < first + 5000; ++r)
            gone << model->idAt(r);
        model->remove(gone);
        model->resizeRows(model->rows() + 1);
        model->setCellText(model->idAt(model->rows() - 1), UrlColumn, "http://late.test/needle");
        QTRY_VERIFY(f.bar->search().isDone());
        QCOMPARE(f.bar->search().matchCount(), 55 + 1);
        QVERIFY2(f.count()->text().endsWith(QStringLiteral(" of 56")), qPrintable(f.count()->text()));
        model->blankRows();
        QTRY_COMPARE(f.count()->text(), QStringLiteral("No matches"));
        model->setCellText(model->idAt(10), UrlColumn, "NEEDLE");
        QTRY_COMPARE(f.count()->text(), QStringLiteral("0 of 1"));
        QTest::keyClick(f.field(), Qt::Key_F3);
        QCOMPARE(f.grid->CurrentRow(), 11);
        QCOMPARE(f.count()->text(), QStringLiteral("1 of 1"));
    }
};

QTEST_MAIN(TestFindBar)
#include "tst_findbar.moc"
