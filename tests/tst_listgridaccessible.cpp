// The URL list as assistive technology reads it: a table of data rows under column headers,
// cells with their texts, the current cell as the focus, and row changes announced.
#include "urllist/listgrid.h"
#include "tests/support/testgrid.h"

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// One update-handler call reduced to what the tests compare. The interface is kept only as its id,
// so a later QAccessible::accessibleInterface(id) lookup can show whether the interface still
// exists.
struct SeenEvent
{
    QAccessible::Event type;
    QAccessible::Id target; // the interface the event is about, cells resolved
    // For any event other than TableModelChanged, change stays ModelReset and firstRow and lastRow
    // stay -1, so only table-change entries carry a meaningful range.
    QAccessibleTableModelChangeEvent::ModelChangeType change;
    int firstRow;
    int lastRow;
};

// Every event recorded since init() last cleared it, in arrival order. A test clears it again
// before each step whose events it counts.
QList<SeenEvent> g_events;

// Installed as the update handler in initTestCase, so it runs for each event passed to
// QAccessible::updateAccessibility during the run.
void recordEvent(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    // An event without an interface is recorded with id 0.
    SeenEvent seen{event->type(), iface ? QAccessible::uniqueId(iface) : 0,
                   QAccessibleTableModelChangeEvent::ModelReset, -1, -1};
    if (event->type() == QAccessible::TableModelChanged) {
        // The type check above says the event is a QAccessibleTableModelChangeEvent, so the
        // downcast reaches its change type and row range.
        const auto *change = static_cast<QAccessibleTableModelChangeEvent *>(event);
        seen.change = change->modelChangeType();
        seen.firstRow = change->firstRow();
        seen.lastRow = change->lastRow();
    }
    g_events.append(seen);
}

// Keeps the order of g_events, so last() of the result is the most recent event of that type.
QList<SeenEvent> eventsOf(QAccessible::Event type)
{
    QList<SeenEvent> out;
    for (const SeenEvent &e : std::as_const(g_events))
        if (e.type == type)
            out.append(e);
    return out;
}

// A window with an edit that has the focus and the list under it.
struct Fixture
{
    QWidget window;
    QLineEdit *edit;
    TListGrid *grid;

    // The grid gets dataRows + 1 rows because grid row 0 is the heading row. Fixture(3) gives grid
    // rows 0..3 and an accessible rowCount of 3. The edit takes the focus, so every test starts
    // with the list unfocused.
    explicit Fixture(int dataRows)
    {
        auto *layout = new QVBoxLayout(&window);
        edit = new QLineEdit(&window);
        grid = new TestGrid(&window);
        layout->addWidget(edit);
        layout->addWidget(grid);
        window.resize(500, 300);
        grid->SetRowCount(dataRows + 1);
        window.show();
        window.activateWindow();
        edit->setFocus();
    }
    // Focus-dependent checks need an active window, so each test verifies this before anything
    // else.
    bool ready() { return QTest::qWaitForWindowActive(&window); }
    QAccessibleInterface *table() const { return QAccessible::queryAccessibleInterface(grid); }
    QAccessibleTableInterface *tableIface() const { return table()->tableInterface(); }
    // Takes accessible indices: row first, and data row 0 is grid row 1. The grid's own calls take
    // column first and count the heading, so SetCellText(1, 2, ...) is cell(1, 1).
    QAccessibleInterface *cell(int dataRow, int col) const { return tableIface()->cellAt(dataRow, col); }
};

} // namespace

class TstListGridAccessible : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Installed before any window exists, so no event from the fixtures is missed.
        QAccessible::installUpdateHandler(recordEvent);
        // Switched on by the platform's bridge once it reaches the accessibility bus.
        QTRY_VERIFY2_WITH_TIMEOUT(QAccessible::isActive(), "accessibility is off: no AT-SPI bus", 10000);
    }
    // Runs before each test function and before each data row, so counts start from zero.
    void init() { g_events.clear(); }

    void tableOfDataRowsUnderColumnHeaders();
    void cellTexts_data();
    void cellTexts();
    void currentCellIsTheFocus();
    void rowChangesAreAnnounced();
    void changedCellsAreAnnounced();
    void cellActions();
    void popupMenuFromTheKeyboard_data();
    void popupMenuFromTheKeyboard();
};

void TstListGridAccessible::tableOfDataRowsUnderColumnHeaders()
{
    Fixture f(3);
    QVERIFY(f.ready());
    QAccessibleInterface *table = f.table();
    QVERIFY(table);
    QCOMPARE(table->role(), QAccessible::Table);
    QAccessibleTableInterface *t = table->tableInterface();
    QVERIFY(t);
    // The heading row is not counted: 4 grid rows give 3 table rows.
    QCOMPARE(t->rowCount(), 3);
    QCOMPARE(t->columnCount(), 2);
    QCOMPARE(t->columnDescription(0), QStringLiteral("URL"));
    QCOMPARE(t->columnDescription(1), QStringLiteral("POST-DATA"));
    // Each cell index outside the table yields a null interface: a row past the end, a column past
    // the end, or a negative row.
    QVERIFY(!t->cellAt(3, 0));
    QVERIFY(!t->cellAt(0, 2));
    QVERIFY(!t->cellAt(-1, 0));

    // Children: the two heading cells, then the cells row by row.
    QCOMPARE(table->childCount(), 8);
    // Child numbering: the headings take indices 0 and 1, then data row r, column c takes (r + 1)
    // * 2 + c. Three rows give 2 + 3 * 2 = 8 children.
    const QStringList headings{QStringLiteral("URL"), QStringLiteral("POST-DATA")};
    for (int col = 0; col < 2; ++col) {
        QAccessibleInterface *heading = table->child(col);
        QVERIFY(heading);
        QCOMPARE(heading->role(), QAccessible::ColumnHeader);
        QCOMPARE(heading->text(QAccessible::Name), headings[col]);
        QCOMPARE(heading->parent(), table);
        QCOMPARE(table->indexOfChild(heading), col);
    }
    // Column 0, grid row 2 is accessible cell (1, 0); its name is checked after the loop.
    f.grid->SetCellText(0, 2, "second");
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 2; ++col) {
            QAccessibleInterface *cell = t->cellAt(row, col);
            QVERIFY(cell);
            QCOMPARE(cell->role(), QAccessible::Cell);
            QCOMPARE(cell->parent(), table);
            // For example, row 1, column 1 is child (1 + 1) * 2 + 1 = 5, and child(5) gives back
            // the same interface.
            QCOMPARE(table->indexOfChild(cell), (row + 1) * 2 + col);
            QCOMPARE(table->child((row + 1) * 2 + col), cell);
            QAccessibleTableCellInterface *c = cell->tableCellInterface();
            QVERIFY(c);
            QCOMPARE(c->rowIndex(), row);
            QCOMPARE(c->columnIndex(), col);
            QCOMPARE(c->table(), table);
            const QList<QAccessibleInterface *> headers = c->columnHeaderCells();
            QCOMPARE(headers.size(), 1);
            // Each cell reports exactly one header cell, the heading of its own column.
            QCOMPARE(headers.first()->text(QAccessible::Name), headings[col]);
        }
    QCOMPARE(t->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("second"));

    // A point on the screen finds the cell drawn there.
    const QRect r = f.grid->CellRect(1, 2);
    // CellRect is in viewport coordinates. childAt and rect() work in screen coordinates, hence
    // mapToGlobal. CellRect(1, 2) is column 1, grid row 2, which is accessible cell (1, 1).
    const QPoint centre = f.grid->viewport()->mapToGlobal(r.center());
    QCOMPARE(table->childAt(centre.x(), centre.y()), t->cellAt(1, 1));
    QCOMPARE(t->cellAt(1, 1)->rect(), QRect(f.grid->viewport()->mapToGlobal(r.topLeft()), r.size()));
}

void TstListGridAccessible::cellTexts_data()
{
    // text is the bytes the grid stores; name is what the cell announces; link says whether the
    // cell is in the linked state and offers a press action.
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("link");
    QTest::newRow("plain") << QByteArray("about:blank") << "about:blank" << false;
    // The name keeps only the first line, while the description checked in cellTexts keeps the
    // whole decoded text, CRLFs included.
    QTest::newRow("POST text: its first line")
        << QByteArray("a=1&b=2\r\nc=3\r\n") << "a=1&b=2" << false;
    // A link is named as drawn, without its scheme; mailto links lose their scheme in the same
    // way.
    QTest::newRow("link: as drawn") << QByteArray("http://example.invalid/page?q=1")
                                    << "example.invalid/page?q=1" << true;
    QTest::newRow("mail link") << QByteArray("mailto:someone@example.invalid") << "someone@example.invalid"
                               << true;
    // Bytes are decoded as UTF-8 for both name and description.
    QTest::newRow("8-bit text") << QByteArray("caf\xc3\xa9=1") << QString::fromUtf8("caf\xc3\xa9=1")
                                << false;
    // Empty bytes give a null QString as name and as description.
    QTest::newRow("empty") << QByteArray() << QString() << false;
}

void TstListGridAccessible::cellTexts()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, name);
    QFETCH(bool, link);
    Fixture f(2);
    QVERIFY(f.ready());
    // Column 1, grid row 2 is accessible cell (1, 1).
    f.grid->SetCellText(1, 2, text);
    QAccessibleInterface *cell = f.cell(1, 1);
    QCOMPARE(cell->text(QAccessible::Name), name);
    QCOMPARE(cell->text(QAccessible::Description), QString::fromUtf8(text));
    QCOMPARE(bool(cell->state().linked), link);
    QAccessibleActionInterface *actions = cell->actionInterface();
    QVERIFY(actions);
    // Press is offered only on links, while set-focus is offered on every data cell.
    QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()), link);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
    // The neighbour keeps its own text.
    QCOMPARE(f.cell(1, 0)->text(QAccessible::Name), QString());
}

void TstListGridAccessible::currentCellIsTheFocus()
{
    Fixture f(5);
    QVERIFY(f.ready());
    QAccessibleInterface *table = f.table();
    // The edit holds the focus, so the table has no focus child. The current cell (grid row 1,
    // column 0) is already selected but not focused.
    QVERIFY(!table->focusChild());
    QVERIFY(!f.cell(0, 0)->state().focused);
    QVERIFY(f.cell(0, 0)->state().selected);

    // Moving the current cell while the list lacks the focus announces nothing.
    f.grid->SetCurrentCell(0, 3);
    // SetCurrentCell takes column then row, so grid row 3 becomes current while the list stays
    // unfocused.
    QCOMPARE(f.grid->CurrentRow(), 3);
    // Focus events from elsewhere, such as the edit, may appear; none may target the table or any
    // of its cells.
    for (const SeenEvent &e : eventsOf(QAccessible::Focus)) {
        QAccessibleInterface *target = QAccessible::accessibleInterface(e.target);
        QVERIFY(target && target != table && target->parent() != table);
    }

    // Taking the focus: the list's own focus event, then its current cell's.
    g_events.clear();
    f.grid->setFocus(Qt::TabFocusReason);
    // Polled because the focus events follow the focus change. Current grid row 3 is accessible
    // data row 2, so the last focus event must name cell (2, 0).
    QTRY_VERIFY(!eventsOf(QAccessible::Focus).isEmpty()
                && eventsOf(QAccessible::Focus).last().target == QAccessible::uniqueId(f.cell(2, 0)));
    QCOMPARE(table->focusChild(), f.cell(2, 0));
    QVERIFY(f.cell(2, 0)->state().focused);
    QVERIFY(!f.cell(1, 0)->state().focused);
    // Only the current cell is selected.
    QCOMPARE(f.tableIface()->selectedCells(), QList<QAccessibleInterface *>{f.cell(2, 0)});

    struct Move
    {
        Qt::Key key;
        int row;
        int col;
    };
    // Each key must produce exactly one focus event, on the new current cell. Down from data row 2
    // reaches data row 3, which is grid row 4.
    for (const Move &m : {Move{Qt::Key_Down, 3, 0}, Move{Qt::Key_Right, 3, 1}, Move{Qt::Key_Up, 2, 1}}) {
        g_events.clear();
        QTest::keyClick(f.grid, m.key);
        const QList<SeenEvent> focus = eventsOf(QAccessible::Focus);
        QCOMPARE(focus.size(), 1);
        QCOMPARE(focus.first().target, QAccessible::uniqueId(f.cell(m.row, m.col)));
        QCOMPARE(table->focusChild(), f.cell(m.row, m.col));
    }
    // A key that does not move announces nothing.
    f.grid->SetCurrentCell(1, 1);
    g_events.clear();
    // Grid row 1 is the first data row, so Up cannot move and must announce nothing.
    QTest::keyClick(f.grid, Qt::Key_Up);
    QVERIFY(eventsOf(QAccessible::Focus).isEmpty());

    // Removing the current row moves the current cell, and the focus with it.
    f.grid->SetCurrentCell(0, 5);
    g_events.clear();
    // Three grid rows leave data rows 0 and 1. The current grid row 5 is gone, and the focus event
    // lands on data row 1, the last row that remains.
    f.grid->SetRowCount(3);
    QVERIFY(!eventsOf(QAccessible::Focus).isEmpty());
    QCOMPARE(eventsOf(QAccessible::Focus).last().target, QAccessible::uniqueId(f.cell(1, 0)));

    f.edit->setFocus();
    // Polled until the focus has moved back to the edit; the table then reports no focus child.
    QTRY_VERIFY(!table->focusChild());
}

void TstListGridAccessible::rowChangesAreAnnounced()
{
    Fixture f(1);
    QVERIFY(f.ready());
    QAccessibleInterface *table = f.table();
    const QAccessible::Id tableId = QAccessible::uniqueId(table);
    // With no table change seen, this returns a value-initialised SeenEvent, so the comparisons
    // fail instead of indexing an empty list.
    auto lastChange = [] {
        const QList<SeenEvent> changes = eventsOf(QAccessible::TableModelChanged);
        return changes.isEmpty() ? SeenEvent{} : changes.last();
    };

    f.grid->SetRowCount(5); // data rows 1..3 added
    // A single event covers the whole inserted range.
    QCOMPARE(eventsOf(QAccessible::TableModelChanged).size(), 1);
    QCOMPARE(lastChange().target, tableId);
    QCOMPARE(lastChange().change, QAccessibleTableModelChangeEvent::RowsInserted);
    QCOMPARE(lastChange().firstRow, 1);
    QCOMPARE(lastChange().lastRow, 3);
    // Five grid rows minus the heading leave four data rows.
    QCOMPARE(f.tableIface()->rowCount(), 4);

    // Grid rows 1..4 get texts "row1".."row4"; grid row r is accessible data row r - 1.
    for (int r = 1; r <= 4; ++r)
        f.grid->SetCellText(0, r, "row" + QByteArray::number(r));
    QAccessibleInterface *kept = f.cell(3, 0); // "row4"
    const QAccessible::Id keptId = QAccessible::uniqueId(kept);
    const QAccessible::Id goneId = QAccessible::uniqueId(f.cell(1, 0)); // "row2"

    g_events.clear();
    // DeleteRows(2, 2) removes grid rows 2 and 3, which are accessible data rows 1 and 2, the
    // range the event must report.
    f.grid->DeleteRows(2, 2); // "row2" and "row3"
    QCOMPARE(eventsOf(QAccessible::TableModelChanged).size(), 1);
    QCOMPARE(lastChange().change, QAccessibleTableModelChangeEvent::RowsRemoved);
    QCOMPARE(lastChange().firstRow, 1);
    QCOMPARE(lastChange().lastRow, 2);
    QCOMPARE(f.tableIface()->rowCount(), 2);
    // A cell keeps its interface while rows before it go; the cells of removed rows go with them.
    QCOMPARE(QAccessible::accessibleInterface(keptId), kept);
    // The kept cell moves from data row 3 to data row 1 and keeps the same interface.
    QCOMPARE(f.cell(1, 0), kept);
    QCOMPARE(kept->text(QAccessible::Name), QStringLiteral("row4"));
    QCOMPARE(kept->tableCellInterface()->rowIndex(), 1);
    // The id of a cell in a removed row no longer resolves to an interface.
    QVERIFY(!QAccessible::accessibleInterface(goneId));

    // Clearing the list as "Clear URLs" does: the texts go, then all rows but one.
    g_events.clear();
    // The texts are cleared first, then the row count drops to grid rows 0 and 1. This removes
    // data row 1 alone and leaves one empty data row. The kept cell sat in grid row 2, so it goes.
    f.grid->ClearDataCells();
    f.grid->SetRowCount(2);
    QCOMPARE(lastChange().change, QAccessibleTableModelChangeEvent::RowsRemoved);
    QCOMPARE(lastChange().firstRow, 1);
    QCOMPARE(lastChange().lastRow, 1);
    QCOMPARE(f.tableIface()->rowCount(), 1);
    QCOMPARE(f.cell(0, 0)->text(QAccessible::Name), QString());
    QVERIFY(!QAccessible::accessibleInterface(keptId));
}

void TstListGridAccessible::changedCellsAreAnnounced()
{
    Fixture f(2);
    QVERIFY(f.ready());
    // The id is taken before the change, so the filter below finds events aimed at that cell only.
    const QAccessible::Id cellId = QAccessible::uniqueId(f.cell(1, 1));
    f.grid->SetCellText(1, 2, "x=1");
    QList<QAccessible::Event> seen;
    for (const SeenEvent &e : std::as_const(g_events))
        if (e.target == cellId)
            seen.append(e.type);
    // Exactly two events for the cell, name before description.
    QCOMPARE(seen, (QList<QAccessible::Event>{QAccessible::NameChanged, QAccessible::DescriptionChanged}));
}

void TstListGridAccessible::cellActions()
{
    Fixture f(3);
    QVERIFY(f.ready());
    // The link sits at grid row 3, column 0, which is cell (2, 0); the plain text sits at grid row
    // 2, column 1, which is cell (1, 1).
    f.grid->SetCellText(0, 3, "http://example.invalid/a");
    f.grid->SetCellText(1, 2, "plain");
    struct Click
    {
        int row, col;
        QByteArray anchor;
    };
    QList<Click> clicks;
    // The handler records each AnchorClick and clears autoHandle.
    connect(f.grid, &TListGrid::AnchorClick, f.grid,
            [&](TListGrid *, int row, int col, const QByteArray &anchor, bool *autoHandle) {
                clicks.append({row, col, anchor});
                *autoHandle = false;
            });

    // Pressing a link cell is the link click: the handler runs, the current cell and the focus stay.
    f.cell(2, 0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicks.size(), 1);
    // AnchorClick reports the grid row, 3, not the accessible row, 2.
    QCOMPARE(clicks.first().row, 3);
    QCOMPARE(clicks.first().col, 0);
    QCOMPARE(clicks.first().anchor, QByteArray("http://example.invalid/a"));
    // The current cell stays at grid row 1 and the focus stays in the edit.
    QCOMPARE(f.grid->CurrentRow(), 1);
    QVERIFY(f.edit->hasFocus());

    // A plain cell has no press; its focus action makes it current and gives the list the focus.
    f.cell(1, 1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(f.grid->CurrentRow(), 1);
    // Set-focus makes grid row 2, column 1 current and moves the focus into the list, without
    // raising AnchorClick.
    f.cell(1, 1)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    QCOMPARE(f.grid->CurrentRow(), 2);
    QCOMPARE(f.grid->CurrentCol(), 1);
    QVERIFY(f.grid->hasFocus());
    QCOMPARE(clicks.size(), 1);

    // Heading cells do nothing.
    QVERIFY(f.table()->child(0)->actionInterface()->actionNames().isEmpty());
}

void TstListGridAccessible::popupMenuFromTheKeyboard_data()
{
    QTest::addColumn<QString>("how");
    // Four routes to the menu; each must put it at the current cell.
    QTest::newRow("Shift+F10") << "shift-f10";
    QTest::newRow("context-menu key") << "menu-key";
    QTest::newRow("keyboard context-menu event") << "event";
    QTest::newRow("show-menu action") << "action";
}

void TstListGridAccessible::popupMenuFromTheKeyboard()
{
    QFETCH(QString, how);
    Fixture f(4);
    QVERIFY(f.ready());
    QMenu menu;
    menu.addAction(QStringLiteral("Copy URL"));
    f.grid->setPopupMenu(&menu);
    f.grid->setFocus(Qt::TabFocusReason);
    // The list has the focus and grid row 3, column 1 is current before the menu is requested.
    f.grid->SetCurrentCell(1, 3);
    if (how == QLatin1String("shift-f10")) {
        QTest::keyClick(f.grid, Qt::Key_F10, Qt::ShiftModifier);
    } else if (how == QLatin1String("menu-key")) {
        QTest::keyClick(f.grid, Qt::Key_Menu);
    } else if (how == QLatin1String("event")) {
        // A keyboard-reason event whose position is the list's corner; the menu must still appear
        // at the current cell.
        QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(0, 0), f.grid->mapToGlobal(QPoint(0, 0)), Qt::NoModifier);
        QApplication::sendEvent(f.grid, &e);
    } else {
        // The table itself, not a cell, offers show-menu.
        QAccessibleActionInterface *actions = f.table()->actionInterface();
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        actions->doAction(QAccessibleActionInterface::showMenuAction());
    }
    // Polled, because the menu may appear only after the event loop runs.
    QTRY_VERIFY(menu.isVisible());
    // The grid's popup menu carries a popupComponent property that points back to the grid.
    QCOMPARE(menu.property("popupComponent").value<QObject *>(), f.grid);
    // At the current cell, which stays where it is.
    const QRect cell = f.grid->CellRect(1, 3);
    // The menu's top-left is the centre of the current cell, in screen coordinates.
    QCOMPARE(menu.pos(), f.grid->viewport()->mapToGlobal(cell.center()));
    QCOMPARE(f.grid->CurrentRow(), 3);
    menu.hide();

    // F10 alone is not the menu's key.
    QTest::keyClick(f.grid, Qt::Key_F10);
    // Gives a queued popup time to appear before checking that none did.
    QTest::qWait(20);
    QVERIFY(!menu.isVisible());
}

// Creates the application and runs each private slot as a test function.
QTEST_MAIN(TstListGridAccessible)
#include "tst_listgridaccessible.moc"
