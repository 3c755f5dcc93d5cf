/*
 * Exposes the URL list grid to assistive tools as a table whose children are its cells, the
 * heading row included. A factory, installed once, makes a TListGridAccessible for each TListGrid.
 * The table builds cell interfaces on demand in gridCell, registers them with QAccessible and
 * caches their ids by row identity and column, so a cell follows its row when rows are added
 * before it. Model signals become table change events, and the cells of rows that have gone are
 * dropped in dropGoneCells. Child indexes count grid rows including the heading (row * ColCount +
 * column), while the table interface's rows start after the fixed rows.
 */
#include "urllist/listgridaccessible.h"

#include "core/ansitext.h"
#include "core/listcolumn.h"
#include "urllist/listgrid.h"
#include "core/requestlistmodel.h"

#include <algorithm>
#include <QAccessible>
#include <QEvent>
#include <QMenu>
#include <QTimer>

#include <functional>

namespace {

// One cell of the list; a heading cell when its row is the heading row. It names its row by the
// row's identity, so it stays with its row when rows before it are added or removed, and turns
// invalid when its row goes.
class ListGridCellAccessible : public QAccessibleInterface,
                               public QAccessibleTableCellInterface,
                               public QAccessibleActionInterface
{
public:
    ListGridCellAccessible(TListGrid *grid, quint64 rowId, int col)
        : m_grid(grid), m_rowId(rowId), m_col(col)
    {
    }

    TListGrid *grid() const { return m_grid; }
    // Looks the row up by identity on every call, so the answer tracks insertions and removals; -1
    // once the grid is destroyed or the row is gone.
    int gridRow() const { return m_grid ? m_grid->RowOfId(m_rowId) : -1; }
    // A heading cell is any cell in the grid's fixed rows.
    bool isHeading() const { return gridRow() >= 0 && gridRow() < m_grid->FixedRows(); }
    QAccessibleInterface *tableIface() const { return QAccessible::queryAccessibleInterface(m_grid); }

    // QAccessibleInterface
    bool isValid() const override { return gridRow() >= 0 && m_col >= 0 && m_col < m_grid->ColCount(); }
    // A cell has no QObject of its own.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        return m_grid ? m_grid->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface *parent() const override { return tableIface(); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return QString();
        const int row = gridRow();
        switch (t) {
        case QAccessible::Name:
            // The text as the list draws it: a link without its leading part, the first line.
            return fromAnsi(m_grid->shownText(m_col, row));
        // Data cells only: the full cell text, then, in the URL column, the kind mark and the
        // failure text, each after a newline. A URL cell with both gives the text plus two more
        // lines.
        case QAccessible::Description: {
            if (isHeading())
                return QString();
            // The mark of a failed load is a colour: a screen reader hears it in words.
            QString description = fromAnsi(m_grid->CellText(m_col, row));
            if (m_col == UrlColumn) {
                // So is the kind mark, a small drawn word.
                const QString mark = m_grid->RowMark(row);
                if (!mark.isEmpty())
                    description += QLatin1Char('\n') + mark;
                const QString failed = failureText(m_grid->RowFailure(row));
                if (!failed.isEmpty())
                    description += QLatin1Char('\n') + failed;
            }
            return description;
        }
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    // CellRect is in viewport coordinates and is mapped to screen coordinates here; an empty
    // CellRect means the cell is not in view, and an empty rect is returned.
    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        const QRect r = m_grid->CellRect(m_col, gridRow());
        if (r.isEmpty())
            return QRect();
        return QRect(m_grid->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::Role role() const override
    {
        return isHeading() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }

    // A cell out of view is reported invisible and offscreen. Only the current cell is selected
    // and active, and it counts as focused only while the grid itself has the focus.
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        const int row = gridRow();
        if (m_grid->CellRect(m_col, row).isEmpty()) {
            st.invisible = true;
            st.offscreen = true;
        }
        if (isHeading())
            return st;
        st.readOnly = true;
        st.focusable = true;
        st.selectable = true;
        const bool current = row == m_grid->CurrentRow() && m_col == m_grid->CurrentCol();
        st.selected = current;
        st.active = current;
        st.focused = current && m_grid->hasFocus();
        st.linked = m_grid->isLink(m_col, row);
        return st;
    }

    // Heading cells do not offer the table cell interface: their rowIndex would fall below zero,
    // since table rows start after the fixed rows.
    void *interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface && !isHeading())
            return static_cast<QAccessibleTableCellInterface *>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return state().selected; }
    // The header of a column is its cell in grid row 0. The cast relies on the parent being the
    // table the factory makes for every TListGrid.
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        if (!isValid())
            return {};
        auto *table = static_cast<TListGridAccessible *>(tableIface());
        if (QAccessibleInterface *heading = table->gridCell(m_col, 0))
            return {heading};
        return {};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_col; }
    // Table rows count from the first non-fixed row. With one fixed row, grid row 5 is table row
    // 4.
    int rowIndex() const override { return isValid() ? gridRow() - m_grid->FixedRows() : -1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return tableIface(); }

    // QAccessibleActionInterface: a data cell can be made current; a link cell can be pressed,
    // which runs the list's link click as a left click would.
    QStringList actionNames() const override
    {
        // Heading and invalid cells offer no action; link cells offer press before set-focus.
        if (!isValid() || isHeading())
            return {};
        if (m_grid->isLink(m_col, gridRow()))
            return {pressAction(), setFocusAction()};
        return {setFocusAction()};
    }
    // Checking against the current names makes a press on a cell that turned into a heading, a
    // non-link or an invalid cell do nothing.
    void doAction(const QString &actionName) override
    {
        if (!actionNames().contains(actionName))
            return;
        if (actionName == pressAction())
            TListGridAccessible::pressCell(m_grid, m_col, gridRow());
        else if (actionName == setFocusAction())
            TListGridAccessible::focusCell(m_grid, m_col, gridRow());
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // Turns null when the grid is destroyed, and then gridRow gives -1 and the cell reports itself
    // invalid.
    QPointer<TListGrid> m_grid;
    // The row's identity, which RowOfId maps to its current grid row.
    quint64 m_rowId;
    int m_col;
};

// Calls back when the list takes the focus.
class FocusInWatcher : public QObject
{
public:
    explicit FocusInWatcher(std::function<void()> onFocusIn) : m_onFocusIn(std::move(onFocusIn)) {}

protected:
    // Returns false, so the grid still handles its own focus-in after the callback.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            m_onFocusIn();
        return false;
    }

private:
    std::function<void()> m_onFocusIn;
};

// Makes an interface only when the class name is TListGrid and the object really casts to one.
QAccessibleInterface *listGridFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TListGrid"))
        if (auto *grid = qobject_cast<TListGrid *>(object))
            return new TListGridAccessible(grid);
    return nullptr;
}

} // namespace

void TListGridAccessible::installFactory()
{
    // A function-local static is initialised once, so repeated calls install the factory only
    // once.
    static const bool installed = [] {
        QAccessible::installFactory(listGridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

TListGridAccessible::TListGridAccessible(TListGrid *grid)
    : QAccessibleWidget(grid, QAccessible::Table)
{
    // The focus event of the list itself follows its focus-in; the current cell comes after it.
    m_watcher = std::make_unique<FocusInWatcher>([this] {
        // A zero-delay timer runs after the focus-in has been handled. With the watcher as context
        // it is dropped if this interface is destroyed first, and it checks that the focus was not
        // lost meanwhile.
        QTimer::singleShot(0, m_watcher.get(), [this] {
            if (this->grid()->hasFocus())
                announceCurrent();
        });
    });
    // Every connection below uses the watcher as its context, so all of them end when this
    // interface, which owns the watcher, is destroyed.
    grid->installEventFilter(m_watcher.get());
    QObject *w = m_watcher.get();
    RequestListModel *model = grid->model();

    // A current-cell change is announced only while the list has the focus; otherwise the user is
    // elsewhere.
    QObject::connect(grid, &TListGrid::currentCellChanged, w, [this] {
        if (this->grid()->hasFocus())
            announceCurrent();
    });

    // Model rows map straight to table rows, and each event spans every column.
    auto rowsEvent = [this](QAccessibleTableModelChangeEvent::ModelChangeType type, int first, int last) {
        // The model's rows are the table's: the heading row is its column headers.
        QAccessibleTableModelChangeEvent event(this->grid(), type);
        event.setFirstRow(first);
        event.setLastRow(last);
        event.setFirstColumn(0);
        event.setLastColumn(columnCount() - 1);
        QAccessible::updateAccessibility(&event);
        // Without an active bridge no model change reaches modelChange.
        if (!QAccessible::isActive())
            dropGoneCells();
    };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, w,
                     [rowsEvent](const QModelIndex &, int first, int last) {
                         rowsEvent(QAccessibleTableModelChangeEvent::RowsInserted, first, last);
                     });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, w,
                     [rowsEvent](const QModelIndex &, int first, int last) {
                         rowsEvent(QAccessibleTableModelChangeEvent::RowsRemoved, first, last);
                     });
    // A reset invalidates every row; without a bridge, the cached cells of rows that no longer
    // exist are dropped here.
    QObject::connect(model, &QAbstractItemModel::modelReset, w, [this] {
        QAccessibleTableModelChangeEvent event(this->grid(), QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&event);
        if (!QAccessible::isActive())
            dropGoneCells();
    });
    // Name and description changes are sent only while a bridge listens, since no cache depends on
    // them.
    QObject::connect(model, &QAbstractItemModel::dataChanged, w,
                     [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                         if (!QAccessible::isActive())
                             return;
                         TListGrid *g = this->grid();
                         // Only cells in sight are told of: a file opened changes a million, and
                         // a screen reader reads a cell when it comes into view.
                         const int firstShown = g->TopRow() - g->FixedRows();
                         // One row beyond the last fully visible row is included for the partly
                         // shown row at the bottom. With TopRow 1, one fixed row and the last full
                         // row at 20, model rows 0 to 20 are reported.
                         const int lastShown = g->lastFullyVisibleRow() + 1 - g->FixedRows();
                         const int from = std::max(topLeft.row(), firstShown);
                         const int to = std::min(bottomRight.row(), lastShown);
                         for (int row = from; row <= to; ++row)
                             for (int col = topLeft.column(); col <= bottomRight.column(); ++col) {
                                 // Child indexes count the heading row: with one fixed row and 5
                                 // columns, model row 0 column 2 is child (0+1)*5+2 = 7.
                                 const int index = (row + g->FixedRows()) * g->ColCount() + col;
                                 for (auto type : {QAccessible::NameChanged, QAccessible::DescriptionChanged}) {
                                     QAccessibleEvent event(g, type);
                                     event.setChild(index);
                                     QAccessible::updateAccessibility(&event);
                                 }
                             }
                     });
}

// Every cached cell was registered with QAccessible and is released here by its id.
TListGridAccessible::~TListGridAccessible()
{
    for (QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
}

TListGrid *TListGridAccessible::grid() const
{
    return static_cast<TListGrid *>(widget());
}

QAccessible::State TListGridAccessible::state() const
{
    QAccessible::State st = QAccessibleWidget::state();
    st.readOnly = true;
    return st;
}

// Returns the cached interface for the row's identity and column, or creates and registers one.
// Repeated calls for the same row and column give the same interface, even after rows before it
// have changed.
QAccessibleInterface *TListGridAccessible::gridCell(int col, int row) const
{
    TListGrid *g = grid();
    if (!g || col < 0 || col >= g->ColCount() || row < 0 || row >= g->RowCount())
        return nullptr;
    const std::pair<quint64, int> key{g->RowId(row), col};
    if (const auto it = m_cells.constFind(key); it != m_cells.constEnd())
        return QAccessible::accessibleInterface(*it);
    auto *cell = new ListGridCellAccessible(g, key.first, col);
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

// Counts the heading row too, matching the child index layout.
int TListGridAccessible::childCount() const
{
    const TListGrid *g = grid();
    return g ? g->RowCount() * g->ColCount() : 0;
}

// Splits the flat index back into column and row. With 4 columns, index 9 is column 1 of grid row
// 2.
QAccessibleInterface *TListGridAccessible::child(int index) const
{
    const TListGrid *g = grid();
    if (!g || index < 0 || index >= childCount())
        return nullptr;
    return gridCell(index % g->ColCount(), index / g->ColCount());
}

// The inverse of child; cells of another grid and cells whose row has gone give -1.
int TListGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *cell = dynamic_cast<const ListGridCellAccessible *>(child);
    if (!cell || !cell->isValid() || cell->grid() != grid())
        return -1;
    return cell->gridRow() * grid()->ColCount() + cell->columnIndex();
}

// Screen coordinates are mapped into the viewport, where CellAt works.
QAccessibleInterface *TListGridAccessible::childAt(int x, int y) const
{
    TListGrid *g = grid();
    if (!g)
        return nullptr;
    int col = 0;
    int row = 0;
    if (!g->CellAt(g->viewport()->mapFromGlobal(QPoint(x, y)), col, row))
        return nullptr;
    return gridCell(col, row);
}

// There is a focus child only while the grid has the focus, and it is then the current cell.
QAccessibleInterface *TListGridAccessible::focusChild() const
{
    TListGrid *g = grid();
    if (!g || !g->hasFocus())
        return nullptr;
    return gridCell(g->CurrentCol(), g->CurrentRow());
}

// The show-menu action is offered only when the list has a pop-up menu.
QStringList TListGridAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    if (grid()->popupMenu())
        names << showMenuAction();
    return names;
}

void TListGridAccessible::doAction(const QString &actionName)
{
    if (actionName == showMenuAction() && grid()->popupMenu())
        grid()->openPopupAtCurrentCell();
    else
        QAccessibleWidget::doAction(actionName);
}

void *TListGridAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(t);
}

// A negative table row is rejected here because adding the fixed rows could turn it into a heading
// row. With one fixed row, row -1 would reach grid row 0.
QAccessibleInterface *TListGridAccessible::cellAt(int row, int column) const
{
    if (row < 0)
        return nullptr;
    return gridCell(column, row + grid()->FixedRows());
}

int TListGridAccessible::selectedCellCount() const
{
    return int(selectedCells().size());
}

// The current cell is the only selection, so there is at most one selected cell.
QList<QAccessibleInterface *> TListGridAccessible::selectedCells() const
{
    const TListGrid *g = grid();
    if (QAccessibleInterface *cell = gridCell(g->CurrentCol(), g->CurrentRow()))
        return {cell};
    return {};
}

// A column's description is the heading text as drawn.
QString TListGridAccessible::columnDescription(int column) const
{
    const TListGrid *g = grid();
    if (column < 0 || column >= g->ColCount())
        return QString();
    return fromAnsi(g->shownText(column, 0));
}

int TListGridAccessible::columnCount() const
{
    return grid()->ColCount();
}

// The table's rows exclude the heading, which is shown as column headers.
int TListGridAccessible::rowCount() const
{
    const TListGrid *g = grid();
    return g->RowCount() - g->FixedRows();
}

void TListGridAccessible::modelChange(QAccessibleTableModelChangeEvent *)
{
    // Cells are kept by row identity: only the interfaces of rows that are gone need to go.
    dropGoneCells();
}

// Deletes and forgets the cells whose row identity no longer maps to a row, and all of them once
// the grid is gone; cells of surviving rows keep their interfaces.
void TListGridAccessible::dropGoneCells()
{
    const TListGrid *g = grid();
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (!g || g->RowOfId(it.key().first) < 0) {
            QAccessible::deleteAccessibleInterface(it.value());
            it = m_cells.erase(it);
        } else {
            ++it;
        }
    }
}

// The child index counts the heading row, as child() does.
void TListGridAccessible::announceCurrent()
{
    TListGrid *g = grid();
    QAccessibleEvent event(g, QAccessible::Focus);
    event.setChild(g->CurrentRow() * g->ColCount() + g->CurrentCol());
    QAccessible::updateAccessibility(&event);
}

// Heading and out-of-range cells are ignored; a cell that is not a link is made current instead.
void TListGridAccessible::pressCell(TListGrid *grid, int col, int row)
{
    if (!grid || row < grid->FixedRows() || row >= grid->RowCount() || col < 0 || col >= grid->ColCount())
        return;
    if (grid->isLink(col, row))
        grid->linkClick(col, row);
    else
        focusCell(grid, col, row);
}

// The focus is set before the move, so if the move emits currentCellChanged, the handler finds the
// grid focused and announces the cell.
void TListGridAccessible::focusCell(TListGrid *grid, int col, int row)
{
    if (!grid || row < grid->FixedRows() || row >= grid->RowCount() || col < 0 || col >= grid->ColCount())
        return;
    grid->setFocus(Qt::OtherFocusReason);
    grid->moveCurrent(col, row);
}
