/*
 * Paints the URL list's viewport and keeps the find text the cells highlight. The dirty area is
 * first filled with the base colour. The heading row is painted first, then the data rows from
 * m_topRow down to the viewport's bottom, each cell that touches the dirty area going to the
 * delegate. With each cell go its focus state and its doubt, failure, find and mark flags. While
 * panning, a pan mark is drawn on top.
 */
#include "urllist/listgrid.h"

#include "urllist/listgriddelegate.h"
#include "urllist/listgridlook.h"
#include "core/listcolumn.h"
#include "core/listsearch.h"
#include "urllist/linkcell.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionViewItem>

using namespace ListGridLook;

void TListGrid::SetFindText(const QByteArray &text)
{
    // Comparing the folded text means a change of letter case alone neither updates the text nor
    // repaints.
    QByteArray folded = foldAscii(text);
    if (folded == m_findText)
        return;
    m_findText = folded;
    viewport()->update();
}

void TListGrid::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const QRect dirty = event->rect();
    p.fillRect(dirty, palette().color(QPalette::Base));

    QStyleOptionViewItem opt;
    opt.palette = palette();
    const bool focused = hasFocus();
    auto paintRow = [&](int row) {
        for (int col = 0; col < ColCount(); ++col) {
            const QRect r = CellRect(col, row);
            // Cells with an empty rectangle, or outside the dirty area, are left unpainted.
            if (r.isEmpty() || !r.intersects(dirty))
                continue;
            opt.rect = r;
            // The focus frame is drawn only while the widget has focus, and only on the current
            // cell.
            opt.state = (focused && row == m_curRow && col == m_curCol) ? QStyle::State_HasFocus
                                                                         : QStyle::State_None;
            const CellLook &look = cellLook(col, row);
            // Doubt, failure, find text and mark apply only to data rows (row >= FixedRows()), so
            // the heading row gets none of them.
            m_delegate->paintCell(&p, opt,
                                  {row, look.shown, look.link,
                                   col == PostDataColumn && row >= FixedRows() && !RowDoubt(row).isEmpty(),
                                   col == UrlColumn && row >= FixedRows() && !RowFailure(row).isEmpty(),
                                   row >= FixedRows() ? m_findText : QByteArray(),
                                   col == UrlColumn && row >= FixedRows() ? RowMark(row) : QString()});
        }
    };
    // Row 0 is always painted at the top, and data rows start just below it. Rows before m_topRow
    // are scrolled out of sight.
    paintRow(0);
    int y = RowHeight(0);
    for (int row = m_topRow; row < RowCount() && y < viewport()->height(); ++row) {
        // A row is painted when its span overlaps the dirty area vertically. For example, with y =
        // 21, a row height of 21 and a dirty top of 30, the test 42 > 30 passes and the row is
        // painted.
        if (y + RowHeight(row) > dirty.top() && y <= dirty.bottom())
            paintRow(row);
        // y advances for skipped rows too, so the loop stops once the rows reach the viewport's
        // height.
        y += RowHeight(row);
    }

    if (m_panning) {
        const QRect mark(m_panOrigin, QSize(kPanMarkSize, kPanMarkSize));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(255, 255, 255, 200));
        // Shrinking the square keeps the ellipse's one-pixel outline inside the mark.
        p.drawEllipse(mark.adjusted(1, 1, -2, -2));
        const QPointF c = QRectF(mark).center();
        p.setBrush(Qt::black);
        // Two arrowheads, pointing up and down with tips 11 px from the centre, plus a small dot
        // show vertical panning.
        p.drawPolygon(QPolygonF({c + QPointF(0, -11), c + QPointF(5, -5), c + QPointF(-5, -5)}));
        p.drawPolygon(QPolygonF({c + QPointF(0, 11), c + QPointF(5, 5), c + QPointF(-5, 5)}));
        p.drawEllipse(c, 2, 2);
    }
}
