// The list's data operations, zoom and fonts, and its answers to the model's signals. Geometry,
// painting, input and panning are in listgridgeometry.cpp, listgridpaint.cpp, listgridinput.cpp
// and listgridpanning.cpp.
#include "urllist/listgrid.h"

#include "core/ansitext.h"
#include "core/listcolumn.h"
#include "urllist/listgridaccessible.h"
#include "urllist/listgriddelegate.h"
#include "urllist/listgridlook.h"
#include "core/requestlistmodel.h"
#include "urllist/linkcell.h"

#include <QFontMetrics>
#include <QMenu>
#include <QScrollBar>

#include <algorithm>

using namespace ListGridLook;

TListGrid::TListGrid(RequestListModel *model, QWidget *parent)
    : QAbstractScrollArea(parent),
      m_model(model),
      m_session(model->session()),
      m_delegate(new TListGridDelegate(this)),
      m_colWidths{39, 750}, // UrlColumn, PostDataColumn
      m_headingHeight(kDefaultRowHeight),
      m_measured(RequestListModel::kColumns, {}),
      m_font(cellFont(0)),
      m_fixedFont(cellFont(0)),
      m_panUpCursor(panCursor(true)),
      m_panDownCursor(panCursor(false))
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // A click on a link must not take the focus; other clicks take it explicitly. The viewport's
    // focus proxy is the list, so its policy is set first: setting it passes on to the list.
    viewport()->setFocusPolicy(Qt::NoFocus);
    setFocusPolicy(Qt::TabFocus);
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    TListGridAccessible::installFactory();

    connect(m_model, &QAbstractItemModel::dataChanged, this, &TListGrid::cellsChanged);
    // Heading texts are measured and cached under the heading row's identity, so both caches are
    // dropped and rebuilt on demand.
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, [this] {
        m_headingWidths.fill(-1);
        m_looks.clear();
        viewport()->update();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsInserted(first, last); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int last) { rowsRemoved(first, last); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &TListGrid::rowsReset);
    // Sizes the row heights and the measured widths to the rows the session already has.
    rowsReset();
    // applyFonts installs the ColumnWidths measure bound to the zoomed data font.
    applyFonts();

    verticalScrollBar()->setSingleStep(1);
    m_panTimer.setInterval(10);
    connect(&m_panTimer, &QTimer::timeout, this, &TListGrid::panTick);
    // Single-shot: measureSlice re-arms it while cells still wait to be measured.
    m_measureTimer.setSingleShot(true);
    m_measureTimer.setInterval(0);
    connect(&m_measureTimer, &QTimer::timeout, this, &TListGrid::measureSlice);

    stretch();
}

TListGrid::~TListGrid() = default;

QByteArray TListGrid::CellText(int col, int row) const
{
    // Grid row 0 is the heading; grid row r reads model row r - 1.
    return row == 0 ? m_session->heading(col) : m_session->cellText(col, row - 1);
}

// Data rows are written by row identity, not by index.
void TListGrid::SetCellText(int col, int row, const QByteArray &text)
{
    // The model's signals repaint the cell.
    if (row == 0)
        m_session->setHeading(col, text);
    else
        m_session->setCellText(RowId(row), col, text);
}

int TListGrid::RowCount() const
{
    return m_session->rows() + FixedRows();
}

int TListGrid::ColCount() const
{
    return RequestListModel::kColumns;
}

bool TListGrid::containsCell(int col, int row) const
{
    return col >= 0 && col < ColCount() && row >= 0 && row < RowCount();
}

bool TListGrid::isLink(int col, int row) const
{
    return containsCell(col, row) && cellLook(col, row).link;
}

QByteArray TListGrid::shownText(int col, int row) const
{
    return containsCell(col, row) ? cellLook(col, row).shown : QByteArray();
}

quint64 TListGrid::lookKey(int col, int row) const
{
    // The row identity fills the upper bits and the column the lowest one, which holds the two
    // columns: row id 7, column 1 gives key 15.
    return (RowId(row) << 1) | quint64(col);
}

const TListGrid::CellLook &TListGrid::cellLook(int col, int row) const
{
    // Enough for every cell of a tall list on screen; the rest are worked out again when needed.
    constexpr size_t kMostLooks = 2048;
    const quint64 key = lookKey(col, row);
    auto it = m_looks.find(key);
    if (it != m_looks.end())
        return it->second;
    // When the cache is full it is emptied whole. A reference returned earlier lasts only until
    // the cache is next cleared, here, on reset, on a header change or on a font change.
    if (m_looks.size() >= kMostLooks)
        m_looks.clear();
    const QByteArray text = CellText(col, row);
    // A cell's look is worked out once from its text and then served from the cache until its text
    // changes.
    return m_looks.emplace(key, CellLook{linkShownText(text), isLinkText(text)}).first->second;
}

QByteArray TListGrid::measuredText(int col, int row) const
{
    return containsCell(col, row) ? ::measuredText(CellText(col, row)) : QByteArray();
}

int TListGrid::DefaultRowHeight() const
{
    return kDefaultRowHeight;
}

int TListGrid::DefaultColWidth() const
{
    return kDefaultColWidth;
}

void TListGrid::SetRowCount(int n)
{
    // The list always keeps its heading row and one data row.
    n = std::max(n, FixedRows() + 1);
    if (n == RowCount())
        return;
    // The session counts model rows, without the heading.
    m_session->resizeRows(n - FixedRows()); // rowsInserted or rowsRemoved follows
}

GridRect TListGrid::Selection() const
{
    return GridRect{m_curCol, m_curRow, m_curCol, m_curRow};
}

void TListGrid::DeleteRows(int first, int count)
{
    if (first > RowCount() || first < FixedRows() || count <= 0)
        return;
    // Never remove the last data row: the list always has one.
    const int n = std::min({count, RowCount() - first, RowCount() - FixedRows() - 1});
    if (n <= 0)
        return;
    // The list is painted once, when every row has moved.
    const bool wasEnabled = updatesEnabled();
    setUpdatesEnabled(false);
    QList<quint64> ids;
    ids.reserve(n);
    // Identities are gathered before the removal, while each grid row still names the row it held.
    for (int row = first; row < first + n; ++row)
        ids.append(RowId(row));
    m_session->remove(ids); // rowsRemoved follows
    // The earlier state is restored, so a caller that had already turned updates off keeps them
    // off.
    setUpdatesEnabled(wasEnabled);
    viewport()->update();
}

void TListGrid::ClearDataCells()
{
    m_session->blankRows(); // modelReset follows
}

void TListGrid::ClearRows()
{
    m_session->clear(); // modelReset follows
}

void TListGrid::SetRowRequest(int row, const RequestRecord &request)
{
    m_session->setRequest(RowId(row), request);
}

RequestRecord TListGrid::RowRequest(int row) const
{
    // The getter reads by model index while the setter writes by identity.
    return m_session->request(row - FixedRows());
}

void TListGrid::SetRowDoubt(int row, const QString &doubt)
{
    m_session->setDoubt(RowId(row), doubt);
}

QString TListGrid::RowDoubt(int row) const
{
    return m_session->doubt(row - FixedRows());
}

void TListGrid::SetRowFailure(int row, const LoadFailure &failure)
{
    m_session->setFailure(RowId(row), failure);
}

LoadFailure TListGrid::RowFailure(int row) const
{
    return m_session->failure(row - FixedRows());
}

QString TListGrid::RowMark(int row) const
{
    return kindMark(*m_session, row - FixedRows());
}

void TListGrid::FitColumnWidth(int col)
{
    if (col < 0 || col >= ColCount())
        return;
    // The stretch gives the last column the rest of the list whatever its fitted width: nothing
    // there needs measuring.
    if (col == ColCount() - 1) {
        SetColWidth(col, ColWidth(col));
        return;
    }
    // Measured once per font or header change with the zoomed heading font; -1 means not measured
    // yet.
    int &heading = m_headingWidths[size_t(col)];
    if (heading < 0)
        heading = QFontMetrics(zoomedFont(m_fixedFont, m_zoom)).horizontalAdvance(fromAnsi(measuredText(col, 0)));
    const int need = std::max(heading, m_measured.widest(col)) + 2 * kTextInset;
    // The widest text plus both insets, both grid lines and 4 pixels: a widest width of 200 gives
    // 200 + 2*kTextInset + 2*kGridLineWidth + 4.
    const int w = 2 * kGridLineWidth + 2 + need + 2;
    // A column fitted while cells still wait is fitted again by measureSlice; that second fit
    // clears the flag, because none wait any more.
    m_fitWhenMeasured[size_t(col)] = m_measured.waiting(col);
    measureLater();
    // A fitted column is never narrower than 10 pixels.
    SetColWidth(col, std::max(w, 10));
}

void TListGrid::measureLater()
{
    if (m_measured.waiting() && !m_measureTimer.isActive())
        m_measureTimer.start();
}

void TListGrid::measureSlice()
{
    constexpr int kSliceMs = 8;
    // measureSome() returns whether cells still wait, so the single-shot timer is started again
    // for the next slice.
    if (m_measured.measureSome(kSliceMs))
        m_measureTimer.start();
    for (int col = 0; col < int(m_fitWhenMeasured.size()); ++col) {
        if (m_fitWhenMeasured[size_t(col)] && !m_measured.waiting(col))
            FitColumnWidth(col);
    }
}

int TListGrid::ColWidth(int col) const
{
    return col >= 0 && col < ColCount() ? m_colWidths[size_t(col)] : 0;
}

void TListGrid::SetColWidth(int col, int w)
{
    if (col < 0 || col >= ColCount())
        return;
    // A negative width is stored as 0.
    m_colWidths[size_t(col)] = std::max(0, w);
    stretch();
    viewport()->update();
}

int TListGrid::RowHeight(int row) const
{
    if (row == 0)
        return m_headingHeight;
    // Row heights are kept by model row, so grid row r reads index r - 1.
    return row > 0 && row < RowCount() ? m_rowHeights[size_t(row - FixedRows())] : 0;
}

quint64 TListGrid::RowId(int row) const
{
    if (row == 0)
        return kHeadingRowId;
    return row >= FixedRows() ? m_session->idAt(row - FixedRows()) : 0;
}

int TListGrid::RowOfId(quint64 id) const
{
    if (id == kHeadingRowId)
        return 0;
    const int row = m_session->rowOf(id);
    return row < 0 ? -1 : row + FixedRows();
}

void TListGrid::setPopupMenu(QMenu *menu)
{
    m_popup = menu;
}

QMenu *TListGrid::popupMenu() const
{
    return m_popup;
}

void TListGrid::Zoom(int delta)
{
    // At offset 10 a delta of +1 is ignored, and so is a delta of 0.
    const int z = m_zoom + delta;
    if (delta == 0 || z < kMinZoom || z > kMaxZoom)
        return;
    m_zoom = z;
    // Each size moves by delta pixels only when it stays positive: a 1-pixel width stays at 1 on
    // zooming out.
    for (int &w : m_colWidths)
        if (w + delta > 0)
            w += delta;
    if (m_headingHeight + delta > 0)
        m_headingHeight += delta;
    for (int &h : m_rowHeights)
        if (h + delta > 0)
            h += delta;
    applyFonts();
    stretch();
    // Row heights changed, so the top row is held again to the rows there are.
    setTopRow(m_topRow);
    viewport()->update();
}

void TListGrid::SetFont(const QFont &font)
{
    m_font = font;
    applyFonts();
    viewport()->update();
}

void TListGrid::SetFixedFont(const QFont &font)
{
    m_fixedFont = font;
    applyFonts();
    viewport()->update();
}

void TListGrid::applyFonts()
{
    const QFont font = zoomedFont(m_font, m_zoom);
    const QFont fixedFont = zoomedFont(m_fixedFont, m_zoom);
    m_delegate->setFonts(font, fixedFont);
    // Heading widths were measured with the old font and are measured again on the next fit.
    m_headingWidths.fill(-1);
    // A new ColumnWidths replaces every measured width. The measure keeps its own font metrics of
    // the zoomed data font, and an empty cell measures 0 without them.
    m_measured = ColumnWidths(ColCount(), [this, fm = QFontMetrics(font)](int col, int row) {
        const QByteArray text = m_session->cellText(col, row);
        return text.isEmpty() ? 0 : fm.horizontalAdvance(fromAnsi(::measuredText(text)));
    });
    m_measured.reset(m_session->rows());
}

// ---- the model's signals -------------------------------------------------------------------

void TListGrid::cellsChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    // A change to the kind role alone repaints the list without measuring anything again.
    if (roles == QList<int>{RequestListModel::KindRole}) {
        // Every row's mark came or went at once.
        viewport()->update();
        return;
    }
    // An empty role list means every role changed.
    const bool textChanged = roles.isEmpty() || roles.contains(RequestListModel::CellTextRole);
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        for (int col = topLeft.column(); col <= bottomRight.column(); ++col) {
            if (textChanged) {
                // ColumnWidths counts model rows, while the look cache and painting use grid rows.
                m_measured.cellChanged(col, row);
                m_looks.erase(lookKey(col, row + FixedRows()));
            }
            updateCell(col, row + FixedRows());
        }
}

void TListGrid::rowsInserted(int first, int last)
{
    // New rows get the default height at their model position.
    m_rowHeights.insert(m_rowHeights.begin() + first, size_t(last - first + 1), kDefaultRowHeight);
    m_measured.rowsInserted(first, last);
    measureLater();
    rowsChanged();
}

void TListGrid::rowsRemoved(int first, int last)
{
    // last is inclusive, hence the + 1.
    m_rowHeights.erase(m_rowHeights.begin() + first, m_rowHeights.begin() + last + 1);
    m_measured.rowsRemoved(first, last);
    rowsChanged();
}

void TListGrid::rowsReset()
{
    // Rows that stay keep their heights; the others are new.
    m_rowHeights.resize(size_t(m_session->rows()), kDefaultRowHeight);
    m_measured.reset(m_session->rows());
    m_looks.clear();
    rowsChanged();
}

void TListGrid::rowsChanged()
{
    // The current cell keeps its row number while that row exists, and otherwise goes to the new
    // last row; the top row stays where it was, held to the rows there are.
    const int oldRow = m_curRow;
    // With RowCount 3 and current row 7, the current row becomes 2; it is never less than the
    // first data row.
    m_curRow = std::clamp(m_curRow, FixedRows(), std::max(FixedRows(), RowCount() - 1));
    stretch();
    setTopRow(m_topRow);
    viewport()->update();
    // The signal follows only a change of row number, not a change of the row's contents.
    if (m_curRow != oldRow)
        emit currentCellChanged(m_curCol, m_curRow);
}
