/*
 * Tracks the widest measured cell in each column of a table so the widths can be set without
 * measuring every cell each time. For each column it keeps every row's last measured width and a
 * count of rows per width; the last key in those counts is the widest. A column is built on its
 * first widest() call. The owner must then report cell edits, row inserts and removals, and model
 * resets so the per-row widths stay in step with the rows. Large inserts and rebuilds mark cells
 * as waiting, and measureSome() measures them in time-boxed slices until none are left.
 */
#include "urllist/columnwidths.h"

#include <QElapsedTimer>

#include <algorithm>

// Zero or negative column counts still give one column, so index 0 is always valid.
ColumnWidths::ColumnWidths(int columns, Measure measure)
    : m_measure(std::move(measure)), m_columns(size_t(std::max(1, columns)))
{
}

// Drops each column's measurements and releases the per-row vector's memory, so a column takes no
// per-row storage until widest() rebuilds it.
void ColumnWidths::invalidate()
{
    for (Column &c : m_columns) {
        c.valid = false;
        c.counts.clear();
        c.widths.clear();
        c.widths.shrink_to_fit();
        c.waiting = 0;
        c.next = 0;
    }
}

// Removes a width's key once no row has it, so widest() never reports a width that no cell has.
// For example, with counts {80:1, 120:1}, removing the 120 row leaves 80 as the widest.
void ColumnWidths::count(Column &c, int width, int delta)
{
    auto it = c.counts.try_emplace(width, 0).first;
    it->second += delta;
    if (it->second <= 0)
        c.counts.erase(it);
}

// A waiting cell was never counted, so it only lowers the waiting total; otherwise its old width
// is uncounted before the new one is counted. The row must already have a slot in widths.
void ColumnWidths::measure(Column &c, int col, int row)
{
    int &w = c.widths[size_t(row)];
    if (w == kWaiting)
        --c.waiting;
    else
        count(c, w, -1);
    w = m_measure(col, row);
    count(c, w, +1);
}

void ColumnWidths::cellChanged(int col, int row)
{
    // Changes outside the known columns and rows are ignored, and so are changes in columns not
    // yet built, since rebuild() measures every row anyway.
    if (col < 0 || col >= int(m_columns.size()) || row < 0 || row >= m_rows)
        return;
    Column &c = m_columns[size_t(col)];
    // A cell that waits is measured with its text of then.
    if (c.valid && c.widths[size_t(row)] != kWaiting)
        measure(c, col, row);
}

// The row total grows even for columns that are not built yet, so a later rebuild() sizes them
// correctly.
void ColumnWidths::rowsInserted(int first, int last)
{
    const int n = last - first + 1;
    m_rows += n;
    for (size_t col = 0; col < m_columns.size(); ++col) {
        Column &c = m_columns[col];
        if (!c.valid)
            continue;
        // New rows start as waiting so the per-row vector lines up with the rows before any
        // measuring is done.
        c.widths.insert(c.widths.begin() + first, size_t(n), kWaiting);
        c.waiting += size_t(n);
        if (n <= kMeasuredAtOnce) {
            for (int row = first; row <= last; ++row)
                measure(c, int(col), row);
        } else {
            // Larger inserts are left for measureSome(). Moving next back to the first new row
            // makes its scan reach them, for example from next 500 down to 10 for rows inserted at
            // 10.
            c.next = std::min(c.next, size_t(first));
        }
    }
}

// Each removed row's width is uncounted, or its waiting mark dropped, before its slot is erased.
// first..last must be rows that exist.
void ColumnWidths::rowsRemoved(int first, int last)
{
    m_rows -= last - first + 1;
    for (Column &c : m_columns) {
        if (!c.valid)
            continue;
        for (int row = first; row <= last; ++row) {
            const int w = c.widths[size_t(row)];
            if (w == kWaiting)
                --c.waiting;
            else
                count(c, w, -1);
        }
        c.widths.erase(c.widths.begin() + first, c.widths.begin() + last + 1);
        // next must not point past rows that have moved up into the removed range.
        if (c.next > size_t(first))
            c.next = size_t(first);
    }
}

// The new row count must be set before invalidate(), because a later rebuild() sizes the columns
// from m_rows.
void ColumnWidths::reset(int rows)
{
    m_rows = rows;
    invalidate();
}

// Starts every row as waiting. Tables of up to kMeasuredAtOnce rows are measured at once so
// widest() is exact straight away; larger ones report only what has been measured so far.
void ColumnWidths::rebuild(int col)
{
    Column &c = m_columns[size_t(col)];
    c.counts.clear();
    c.widths.assign(size_t(m_rows), kWaiting);
    c.waiting = size_t(m_rows);
    c.next = 0;
    c.valid = true;
    if (m_rows <= kMeasuredAtOnce) {
        for (int row = 0; row < m_rows; ++row)
            measure(c, col, row);
    }
}

// Returns 0 for an unknown column or when no cell has been measured yet.
int ColumnWidths::widest(int col)
{
    if (col < 0 || col >= int(m_columns.size()))
        return 0;
    if (!m_columns[size_t(col)].valid)
        rebuild(col);
    const auto &counts = m_columns[size_t(col)].counts;
    return counts.empty() ? 0 : counts.rbegin()->first;
}

bool ColumnWidths::waiting(int col) const
{
    return col >= 0 && col < int(m_columns.size()) && m_columns[size_t(col)].waiting > 0;
}

bool ColumnWidths::waiting() const
{
    return std::any_of(m_columns.begin(), m_columns.end(), [](const Column &c) { return c.waiting > 0; });
}

// Returns true while any cell still waits. The clock is read only every kBetweenLooks cells, so
// one call can run over the budget by up to 15 measurements.
bool ColumnWidths::measureSome(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    constexpr int kBetweenLooks = 16; // cells measured between two looks at the clock
    int sinceLook = 0;
    for (size_t col = 0; col < m_columns.size(); ++col) {
        Column &c = m_columns[col];
        // Cells wait from c.next on; a second pass from the top makes sure of it.
        for (int pass = 0; pass < 2 && c.waiting > 0; ++pass) {
            for (size_t row = c.next; c.waiting > 0 && row < c.widths.size(); ++row) {
                if (c.widths[row] != kWaiting)
                    continue;
                measure(c, int(col), int(row));
                c.next = row + 1;
                if (++sinceLook == kBetweenLooks) {
                    sinceLook = 0;
                    if (clock.elapsed() >= budgetMs)
                        return waiting();
                }
            }
            // Cells left before next are reached by restarting from 0 for the second pass.
            if (c.waiting > 0)
                c.next = 0;
        }
    }
    return waiting();
}
