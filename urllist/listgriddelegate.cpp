/*
 * Paints the URL list's cells. paint turns a model index into a Cell: its row is shifted past the
 * heading, link text is cut to its shown form, and the doubt, failure and kind values come from
 * model roles. It then passes the Cell to paintCell, which the list can also call directly with a
 * heading row or a search text. paintCell fills the ground and draws the right and bottom grid
 * lines. It then draws the kind mark (paintMark narrows the text rect), the search matches from
 * markFound under the text, the text itself and the focus frame.
 */
#include "urllist/listgriddelegate.h"

#include "core/ansitext.h"
#include "urllist/listgridlook.h"
#include "core/listsearch.h"
#include "core/requestlistmodel.h"
#include "urllist/linkcell.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

using namespace ListGridLook;

// Both fonts start as cellFont(0) until setFonts replaces them.
TListGridDelegate::TListGridDelegate(QObject *parent)
    : QAbstractItemDelegate(parent), m_font(cellFont(0)), m_fixedFont(cellFont(0))
{
}

void TListGridDelegate::setFonts(const QFont &font, const QFont &fixedFont)
{
    m_font = font;
    m_fixedFont = fixedFont;
}

void TListGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    const QByteArray text = index.data(RequestListModel::CellTextRole).toByteArray();
    // The find text is left empty here, so matches are marked only when paintCell is called with a
    // search text.
    paintCell(painter, option,
              Cell{index.row() + kFixedRows, linkShownText(text), isLinkText(text),
                   !index.data(RequestListModel::DoubtRole).toString().isEmpty(),
                   !index.data(RequestListModel::FailureRole).toString().isEmpty(), {},
                   index.data(RequestListModel::KindRole).toString()});
}

void TListGridDelegate::paintCell(QPainter *painter, const QStyleOptionViewItem &option, const Cell &cell) const
{
    const QRect r = option.rect;
    if (r.width() <= 0 || r.height() <= 0)
        return;
    const bool heading = cell.row < kFixedRows;
    // Saved and restored, so the clip, pen, brush and font set below do not leak to the next cell.
    painter->save();
    painter->setClipRect(r, Qt::IntersectClip);

    // A POST text that may not be the body sent is drawn on a warning ground, in another colour;
    // so is an address whose load failed, on a ground of its own.
    const bool doubtful = !heading && cell.doubtful;
    const bool failed = !heading && cell.failed;
    // The ground goes by precedence: heading, then failed, then doubtful, then the row's band
    // colour.
    painter->fillRect(r, heading  ? option.palette.color(QPalette::Button)
                         : failed ? failColor()
                         : doubtful ? doubtColor()
                                    : bandColor(cell.row));
    painter->setPen(QPen(heading ? fixedLineColor() : gridLineColor(), kGridLineWidth));
    painter->drawLine(r.right(), r.top(), r.right(), r.bottom());
    painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());

    const bool link = cell.link;
    const QByteArray &shown = cell.shown;
    if (!shown.isEmpty()) {
        QFont f = heading ? m_fixedFont : m_font;
        f.setUnderline(link);
        painter->setFont(f);
        // The text colour follows the same precedence, with a link first.
        painter->setPen(link       ? urlColor()
                        : failed   ? failTextColor()
                        : doubtful ? doubtTextColor()
                                   : option.palette.color(QPalette::WindowText));
        // Inset on the left, top and right, and kept clear of the grid lines. For instance, a
        // 100-pixel cell with an inset of 2 and a line width of 1 leaves 100 - 1 - 4 = 95 pixels.
        QRect textRect(r.left() + kTextInset, r.top() + kTextInset,
                       r.width() - kGridLineWidth - 2 * kTextInset,
                       r.height() - kGridLineWidth - kTextInset);
        if (!heading && !cell.mark.isEmpty())
            textRect.setRight(paintMark(painter, f, textRect, cell.mark) - kTextInset);
        if (textRect.width() > 0 && textRect.height() > 0) {
            painter->setClipRect(textRect, Qt::IntersectClip);
            // Matches are filled before the text is drawn, so the text stays on top of the
            // highlight.
            if (!heading && !cell.find.isEmpty())
                markFound(painter, f, textRect, shown, cell.find);
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine
                                            | Qt::TextExpandTabs,
                              fromAnsi(shown));
        }
    }

    if (option.state & QStyle::State_HasFocus) {
        painter->setClipRect(r);
        QPen pen(option.palette.color(QPalette::WindowText), 1, Qt::DotLine);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r.adjusted(1, 1, -3, -3));
    }
    painter->restore();
}

int TListGridDelegate::paintMark(QPainter *painter, const QFont &cellFont, const QRect &textRect, const QString &mark) const
{
    // A small framed word at the cell's right end: what kind of request the row is.
    QFont f = cellFont;
    f.setUnderline(false);
    // The mark font is 85% of the cell font, never below 5 points: a 10-point cell gets 8.5
    // points.
    f.setPointSizeF(std::max(5.0, f.pointSizeF() * 0.85));
    const QFontMetrics fm(f);
    const int width = fm.horizontalAdvance(mark) + 6;
    const int height = std::min(textRect.height(), fm.height() + 1);
    // The mark is drawn only if it takes at most half the text width. At 80 pixels of text, a
    // 45-pixel mark is skipped and the right edge plus one is returned.
    if (width > textRect.width() / 2)
        return textRect.right() + 1; // no room: the address keeps the cell
    const QRect box(textRect.right() - width + 1, textRect.top(), width, height);
    painter->save();
    painter->setFont(f);
    painter->setPen(markColor());
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box.adjusted(0, 0, -1, -1));
    painter->drawText(box, Qt::AlignCenter | Qt::TextSingleLine, mark);
    painter->restore();
    return box.left();
}

void TListGridDelegate::markFound(QPainter *painter, const QFont &font, const QRect &textRect,
                                  const QByteArray &shown, const QByteArray &find) const
{
    // Only what can show is searched: no character is narrower than a pixel nor longer than
    // four bytes, and a match that starts beyond the cell's right edge is not drawn.
    const qsizetype visible = std::min(shown.size(), qsizetype(textRect.width()) * 4 + find.size());
    const QByteArrayView text(shown.constData(), visible);
    const QFontMetrics fm(font);
    constexpr int flags = Qt::TextSingleLine | Qt::TextExpandTabs;
    const QColor mark = findMarkColor();
    // Each search resumes after the previous match, so overlapping matches are not marked
    // separately.
    for (qsizetype at = findFolded(text, find); at >= 0; at = findFolded(text, find, at + find.size())) {
        // A match's x position is the measured width of the text before it. Later matches lie
        // further right, so the loop stops at the first one that starts past the edge.
        const int x0 = fm.size(flags, fromAnsi(shown.left(at))).width();
        if (x0 >= textRect.width())
            break;
        const int x1 = fm.size(flags, fromAnsi(shown.left(at + find.size()))).width();
        // A match is at least one pixel wide, so even a zero-width match stays visible.
        painter->fillRect(QRect(textRect.left() + x0, textRect.top(), std::max(x1 - x0, 1), fm.height()), mark);
    }
}

QSize TListGridDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return QSize(kDefaultColWidth, kDefaultRowHeight);
}
