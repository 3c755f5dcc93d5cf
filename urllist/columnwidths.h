#pragma once

#include <QByteArray>

#include <functional>
#include <map>
#include <vector>

// The measured widths of a list's cells, per column, and a tally of them, so that the widest is
// known at once and a cell is measured again only when its text changes. The list keeps it in
// step with its model: cells changed, rows added and removed, everything reset.
//
// Measuring a text costs tens of microseconds, so many rows at once (a file opened, a journal
// restored, a column measured for the first time or in a new font) are not measured at once:
// they wait, and measureSome() measures them a slice at a time. Until then widest() tells the
// widest of the cells measured so far.
class ColumnWidths
{
public:
    // Width in pixels of a data cell's measured text.
    using Measure = std::function<int(int col, int row)>;
    // Up to this many cells coming at once are measured at once.
    static constexpr int kMeasuredAtOnce = 64;

    ColumnWidths(int columns, Measure measure);

    // The measure changed (a new font): every width is stale.
    void invalidate();
    void cellChanged(int col, int row);
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void reset(int rows);

    // The widest measured width of the column's data cells; 0 when they are all empty.
    int widest(int col);
    // Whether cells of the column wait to be measured.
    bool waiting(int col) const;
    bool waiting() const;
    // Measures waiting cells for about budgetMs milliseconds; returns whether any still wait.
    bool measureSome(int budgetMs);

private:
    static constexpr int kWaiting = -1;
    struct Column
    {
        std::vector<int> widths; // kWaiting for a cell not measured yet
        std::map<int, int> counts; // width -> how many measured cells
        size_t waiting = 0;
        size_t next = 0; // where measureSome() looks first
        bool valid = false;
    };
    void count(Column &c, int width, int delta);
    void rebuild(int col);
    void measure(Column &c, int col, int row);

    Measure m_measure;
    std::vector<Column> m_columns;
    int m_rows = 0;
};
