// The URL list's operations, its link rules and its drawing, without user input.
#include "core/ansitext.h"
#include "tests/support/testgrid.h"
#include "common/fonts.h"
#include "core/utctime.h"
#include "urllist/linkcell.h"
#include "core/listcolumn.h"
#include "urllist/listgrid.h"
#include "urllist/listgridlook.h"
#include "core/recordingsession.h"
#include "core/requestlistmodel.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <ctime>

using namespace ListGridLook;

namespace {
// Fills column 0 of rows 1.. with the given texts.
void fill(TListGrid &g, const QList<QByteArray> &texts)
{
    // Row 0 is the heading row, so n texts need n + 1 rows and text i lands in row i + 1; column 1
    // is left as it was, and with no texts the call still asks for one row, which the grid raises
    // to its floor of two.
    g.SetRowCount(int(texts.size()) + 1);
    for (int i = 0; i < texts.size(); ++i)
        g.SetCellText(0, i + 1, texts[i]);
}

// A POST record with a body naming its row, a zero byte and a doubt included.
RequestRecord postRecord(const QByteArray &name)
{
    // The body ends in a NUL and a 0xff byte, so comparing records proves raw bytes survive; the
    // External window and the non-empty doubt give the tooltip and colour checks something to
    // show.
    RequestRecord r;
    r.method = "POST";
    r.body = "row=" + name + QByteArray("\0\xff", 2);
    r.contentType = "application/x-www-form-urlencoded";
    r.recorded = utcDateTime(QDate(2024, 5, 6), QTime(7, 8, 9));
    r.window = RequestWindow::External;
    r.doubt = "doubt about " + QString::fromLatin1(name);
    return r;
}

// Reads rows 1 to RowCount - 1 and skips the heading, so the result compares directly with the
// list that was given to fill.
QList<QByteArray> column(const TListGrid &g, int col)
{
    QList<QByteArray> out;
    for (int r = 1; r < g.RowCount(); ++r)
        out << g.CellText(col, r);
    return out;
}

// The column width a fit must give, measured from scratch over every row.
int fullFit(const TListGrid &g, int col)
{
    // Measures the heading and every data row at the grid's current zoom offset, through
    // measuredText, so only the first line after any link cut counts; the widest gets 10 added and
    // the result is at least 10. For example, a widest of 120 px gives 130, and an all-empty
    // column gives 10.
    const QFontMetrics fm(cellFont(g.ZoomOffset()));
    int widest = 0;
    for (int r = 0; r < g.RowCount(); ++r)
        widest = std::max(widest, fm.horizontalAdvance(fromAnsi(measuredText(g.CellText(col, r)))));
    return std::max(10, widest + 10);
}

QColor pixelInCell(TListGrid &g, const QImage &img, int col, int row)
{
    // CellRect is in viewport coordinates while the grabbed image covers the whole widget, frame
    // included, so the point is mapped; sampling 3 px in from the bottom-right corner keeps clear
    // of the grid lines drawn on the cell's edges.
    const QRect r = g.CellRect(col, row);
    const QPoint p = g.viewport()->mapTo(&g, QPoint(r.right() - 3, r.bottom() - 3));
    return img.pixelColor(p);
}

bool hasPixelsOf(const QImage &img, const QRect &area, const QColor &c)
{
    // Looks for an exact colour match only and stops at the first hit, so anti-aliased edges count
    // only where a pixel reaches the colour exactly.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixelColor(x, y) == c)
                return true;
    return false;
}

// Text in the window-text colour (black): some pixel is dark and grey, not tinted, as anti-aliased
// black text is whatever the face.
bool hasDarkTextPixels(const QImage &img, const QRect &area)
{
    // A pixel counts when red is below 110 and green and blue are within 12 of red: (60, 62, 58)
    // counts, pure link blue (0, 0, 255) fails the blue check, and a dark red such as (150, 30,
    // 30) fails the red check.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() < 110 && qAbs(c.red() - c.green()) < 12 && qAbs(c.red() - c.blue()) < 12)
                return true;
        }
    return false;
}
} // namespace

// Qt Test runs the private slots in the order they are declared; each slot named X_data fills the
// table of rows that slot X is run once for.
class TstListGrid : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so every grid made afterwards draws and measures with the
    // fonts it installs.
    void initTestCase() { installFontSubstitutes(); }

    void linkRules_data();
    void linkRules();
    void boundedPrefix();
    void shellOpenable_data();
    void shellOpenable();
    void cellAnchor_data();
    void cellAnchor();

    void newList();
    void setCellText();
    void deleteRows_data();
    void deleteRows();
    void rowsGainedAfterDeleteAreEmpty();
    void clearDataCellsThenTwoRows();
    void lowerRowCountMovesCurrentRow();
    void rowIdsSurviveDeletes();
    void requestsBelongToTheirRows();
    void requestsStayOutOfTheOutputs();
    void addressTooltip_data();
    void addressTooltip();
    void fitColumnWidth_data();
    void fitColumnWidth();
    void fitEqualsFullRemeasure();
    void manyRowsAreMeasuredBetweenEvents();
    void stretch();
    void zoom();
    void bands();
    void drawsLinksAndHeading();
    void aFailedLoadIsMarkedOnItsAddress();
    void hugeCellIsFast();
    void outputFiles_data();
    void outputFiles();
    void fileProgressSignal();
    void headingAndCellFonts();
};

// Each row gives a cell text, whether it is a link, the text the grid shows, and the text a column
// fit measures.
void TstListGrid::linkRules_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("link");
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QByteArray>("measured");
    // Everything up to and including the first "://" is hidden, and the path and query are kept.
    QTest::newRow("ftp") << QByteArray("ftp://a/b?c=1") << true << QByteArray("a/b?c=1")
                         << QByteArray("a/b?c=1");
    QTest::newRow("upper scheme") << QByteArray("FTP://A") << true << QByteArray("A")
                                  << QByteArray("A");
    QTest::newRow("mailto") << QByteArray("mailto:x") << true << QByteArray("x") << QByteArray("x");
    QTest::newRow("MAILTO") << QByteArray("MAILTO:x") << false << QByteArray("MAILTO:x")
                            << QByteArray("MAILTO:x");
    QTest::newRow("about:blank") << QByteArray("about:blank") << false << QByteArray("about:blank")
                                 << QByteArray("about:blank");
    // Only the first "://" is cut; a later one stays in the shown text.
    QTest::newRow("first :// only") << QByteArray("a://b://c") << true << QByteArray("b://c")
                                    << QByteArray("b://c");
    QTest::newRow("post text") << QByteArray("u=ftp://x") << true << QByteArray("x")
                               << QByteArray("x");
    // The link comes from the second line, but measuring stops at the first line break, so the
    // shown and measured texts differ.
    QTest::newRow("two lines") << QByteArray("a\r\nb=ftp://c") << true << QByteArray("c")
                               << QByteArray("a");
    // A "://" anywhere wins over a "mailto:" prefix, even one that comes first.
    QTest::newRow(":// before mailto:") << QByteArray("mailto:a http://b") << true
                                        << QByteArray("b") << QByteArray("b");
    QTest::newRow("heading") << QByteArray("POST-DATA") << false << QByteArray("POST-DATA")
                             << QByteArray("POST-DATA");
    QTest::newRow("empty") << QByteArray() << false << QByteArray() << QByteArray();
}

void TstListGrid::linkRules()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, link);
    QFETCH(QByteArray, shown);
    QFETCH(QByteArray, measured);
    // The free functions are checked first, and then the same answers are checked through a grid
    // cell.
    QCOMPARE(isLinkText(text), link);
    QCOMPARE(linkShownText(text), shown);
    QCOMPARE(measuredText(text), measured);

    // The grid shows and measures the same way.
    TestGrid g;
    // SetCellText takes the column first and then the row, so this is the POST-DATA cell of the
    // one data row a new grid has.
    g.SetCellText(1, 1, text);
    QCOMPARE(g.isLink(1, 1), link);
    QCOMPARE(g.shownText(1, 1), shown);
    QCOMPARE(g.measuredText(1, 1), measured);
    // Only the shown and measured texts are derived; the stored bytes come back unchanged.
    QCOMPARE(g.CellText(1, 1), text);
}

void TstListGrid::boundedPrefix()
{
    // The cut is found however far into the line it lies; only the shown part is bounded.
    const QByteArray far = QByteArray(10000, 'x') + "://abc\rdef";
    // The "://" sits 10000 bytes in, yet the shown text still starts right after it and ends at
    // the '\r'.
    QCOMPARE(linkShownText(far), QByteArray("abc"));
    QCOMPARE(measuredText(far), QByteArray("abc"));
    const QByteArray longLine = "http://" + QByteArray(10000, 'a');
    // After the scheme, the shown text is capped at kShownPrefixBytes bytes, and the measured text
    // gets the same cap.
    QCOMPARE(linkShownText(longLine).size(), kShownPrefixBytes);
    QCOMPARE(measuredText(longLine), QByteArray(kShownPrefixBytes, 'a'));
    // A "://" on a later line makes a link but does not cut the measured first line.
    const QByteArray late = QByteArray(5000, 'y') + "\r\nhttp://z";
    // Since the measured text equals kShownPrefixBytes 'y' bytes taken from a first line of 5000,
    // kShownPrefixBytes is at most 5000.
    QCOMPARE(linkShownText(late), QByteArray("z"));
    QCOMPARE(measuredText(late), QByteArray(kShownPrefixBytes, 'y'));
}

// Lists which anchors may be handed to the shell: http, https in any case, ftp, and mailto with an
// address are accepted; a file scheme, text without a leading scheme, other schemes, http with no
// host, and an empty mailto are refused.
void TstListGrid::shellOpenable_data()
{
    QTest::addColumn<QByteArray>("anchor");
    QTest::addColumn<bool>("opened");
    QTest::newRow("http") << QByteArray("http://example.com/a?b=1") << true;
    QTest::newRow("HTTPS") << QByteArray("HTTPS://example.com/") << true;
    QTest::newRow("ftp") << QByteArray("ftp://a/b?c=1") << true;
    QTest::newRow("mailto") << QByteArray("mailto:x@example.com") << true;
    QTest::newRow("file") << QByteArray("file:///bin/sh") << false;
    QTest::newRow("post text") << QByteArray("u=ftp://x") << false;
    QTest::newRow("program") << QByteArray("cmd.exe /c calc ://") << false;
    QTest::newRow("other scheme") << QByteArray("ms-settings://x") << false;
    QTest::newRow("no host") << QByteArray("http:///etc/passwd") << false;
    QTest::newRow("empty mailto") << QByteArray("mailto:") << false;
}

void TstListGrid::shellOpenable()
{
    QFETCH(QByteArray, anchor);
    QFETCH(bool, opened);
    // Only whether a URL comes back is checked, not its value.
    QCOMPARE(shellOpenableUrl(anchor).has_value(), opened);
}

void TstListGrid::cellAnchor_data()
{
    QTest::addColumn<QByteArray>("anchor");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::newRow("upper") << QByteArray("CELL://R3C1") << true << 3 << 1;
    QTest::newRow("lower") << QByteArray("cell://r12c0") << true << 12 << 0;
    QTest::newRow("no column") << QByteArray("CELL://R3") << false << 0 << 0;
    QTest::newRow("not a number") << QByteArray("CELL://RxC1") << false << 0 << 0;
    QTest::newRow("trailing junk") << QByteArray("CELL://R1C1x") << false << 0 << 0;
    QTest::newRow("not cell") << QByteArray("http://R1C1") << false << 0 << 0;
}

void TstListGrid::cellAnchor()
{
    QFETCH(QByteArray, anchor);
    QFETCH(bool, valid);
    const auto cell = parseCellAnchor(anchor);
    QCOMPARE(cell.has_value(), valid);
    // The row and column are fetched only for valid rows, because the invalid rows carry
    // placeholder zeros.
    if (valid) {
        QFETCH(int, row);
        QFETCH(int, col);
        QCOMPARE(cell->row, row);
        QCOMPARE(cell->col, col);
    }
}

// A new grid holds the heading row and one data row in two columns, with the current cell at
// column 0 of row 1 and a one-cell selection there.
void TstListGrid::newList()
{
    TestGrid g;
    QCOMPARE(g.RowCount(), 2);
    QCOMPARE(g.ColCount(), 2);
    QCOMPARE(g.FixedRows(), 1);
    QCOMPARE(g.CellText(0, 0), QByteArray("URL"));
    QCOMPARE(g.CellText(1, 0), QByteArray("POST-DATA"));
    QCOMPARE(g.CellText(0, 1), QByteArray());
    QCOMPARE(g.CellText(1, 1), QByteArray());
    // The current cell starts on the first data row, never on the heading row.
    QCOMPARE(g.CurrentRow(), 1);
    QCOMPARE(g.CurrentCol(), 0);
    const GridRect s = g.Selection();
    QCOMPARE(s.Left, 0);
    QCOMPARE(s.Top, 1);
    QCOMPARE(s.Right, 0);
    QCOMPARE(s.Bottom, 1);
    QCOMPARE(g.DefaultRowHeight(), 21);
    QCOMPARE(g.RowHeight(0), 21);
    QCOMPARE(g.RowHeight(1), 21);
    QCOMPARE(g.ColWidth(0), 39);
    QCOMPARE(g.ZoomOffset(), 0);
    // These are the CSV defaults a new grid holds; outputFiles shows OutputFixedCells deciding
    // whether the heading row is written.
    QCOMPARE(g.Csv.CsvSeparator, '\0');
    QVERIFY(g.Csv.EmptyCellAsQuotes);
    QVERIFY(g.Csv.OutputFixedCells);
}

void TstListGrid::setCellText()
{
    TestGrid g;
    // Writing a cell leaves the other cells, the row count and the current row as they were.
    g.SetRowCount(3);
    g.SetCellText(1, 2, "keep");
    g.SetCellText(0, 1, "abc");
    QCOMPARE(g.CellText(0, 1), QByteArray("abc"));
    QCOMPARE(g.CellText(1, 1), QByteArray());
    QCOMPARE(g.CellText(0, 2), QByteArray());
    QCOMPARE(g.CellText(1, 2), QByteArray("keep"));
    QCOMPARE(g.CellText(0, 0), QByteArray("URL"));
    QCOMPARE(g.RowCount(), 3);
    QCOMPARE(g.CurrentRow(), 1);
    // Bytes are kept as they are, NULs and high bytes included.
    const QByteArray raw("a\0b\xff\r\nz", 7);
    // The seven-byte literal length is needed because the embedded NUL would otherwise end the
    // text after "a".
    g.SetCellText(1, 1, raw);
    QCOMPARE(g.CellText(1, 1), raw);
    // Cells outside the list are neither written nor read.
    g.SetCellText(2, 1, "x");
    // Column 2 and row 3 both lie outside a 2-column, 3-row list, so these writes are dropped and
    // the list does not grow.
    g.SetCellText(0, 3, "x");
    QCOMPARE(g.CellText(2, 1), QByteArray());
    QCOMPARE(g.RowCount(), 3);
}

void TstListGrid::deleteRows_data()
{
    // Each row gives the current row before the call, DeleteRows' first row and count, the URL
    // column left afterwards, and the current row expected afterwards.
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<QByteArray>>("left");
    QTest::addColumn<int>("currentAfter");
    const QList<QByteArray> all{"a", "b", "c", "d"};
    // Deleting the current row keeps its index, so the current row is now the one holding "c".
    QTest::newRow("middle") << 2 << 2 << 1 << QList<QByteArray>{"a", "c", "d"} << 2;
    // When the last row goes, the current row clamps to the new last row, 3.
    QTest::newRow("end") << 4 << 4 << 1 << QList<QByteArray>{"a", "b", "c"} << 3;
    // The index is kept rather than the content: row 3 held "c" and now holds "d".
    QTest::newRow("above current") << 3 << 1 << 1 << QList<QByteArray>{"b", "c", "d"} << 3;
    QTest::newRow("below current") << 1 << 3 << 1 << QList<QByteArray>{"a", "b", "d"} << 1;
    QTest::newRow("two rows") << 2 << 2 << 2 << QList<QByteArray>{"a", "d"} << 2;
    // Only rows 3 and 4 exist from row 3 on, so a count of 9 removes two rows, and current row 4
    // clamps to 2.
    QTest::newRow("count past the end") << 4 << 3 << 9 << QList<QByteArray>{"a", "b"} << 2;
    // With four data rows RowCount is 5, so a first row of 5 or more is ignored and nothing
    // changes.
    QTest::newRow("first = RowCount") << 2 << 5 << 1 << all << 2;
    QTest::newRow("first > RowCount") << 2 << 6 << 1 << all << 2;
    // Row 0 is the heading row, and asking to delete it changes nothing.
    QTest::newRow("heading row") << 2 << 0 << 1 << all << 2;
    // Deleting all four data rows would leave none, so the last row, "d", stays as the one data
    // row.
    QTest::newRow("would empty the list") << 1 << 1 << 4 << QList<QByteArray>{"d"} << 1;
}

void TstListGrid::deleteRows()
{
    QFETCH(int, current);
    QFETCH(int, first);
    QFETCH(int, count);
    QFETCH(QList<QByteArray>, left);
    QFETCH(int, currentAfter);
    TestGrid g;
    fill(g, {"a", "b", "c", "d"});
    // The current column is set to 1 here so the check below can prove DeleteRows keeps it.
    g.SetCurrentCell(1, current);
    g.DeleteRows(first, count);
    QCOMPARE(column(g, 0), left);
    QCOMPARE(g.RowCount(), int(left.size()) + 1);
    QCOMPARE(g.CurrentRow(), currentAfter);
    QCOMPARE(g.CurrentCol(), 1);
    QCOMPARE(g.Selection().Top, currentAfter);
    QCOMPARE(g.CellText(0, 0), QByteArray("URL"));
    // Updates are on again afterwards in every case, the ignored calls included.
    QVERIFY(g.updatesEnabled());
}

void TstListGrid::rowsGainedAfterDeleteAreEmpty()
{
    TestGrid g;
    fill(g, {"a", "b", "c", "d"});
    g.SetCellText(1, 4, "post-d");
    // Both cells of row 4 go with it, so the row gained next must not bring "post-d" back.
    g.DeleteRows(4, 1);
    g.SetRowCount(g.RowCount() + 1);
    QCOMPARE(g.RowCount(), 5);
    QCOMPARE(g.CellText(0, 4), QByteArray());
    QCOMPARE(g.CellText(1, 4), QByteArray());
    // Cut off by a lower RowCount: gone too.
    g.SetRowCount(2);
    // Shrinking to two rows keeps only "a"; the two rows regained come back blank.
    g.SetRowCount(4);
    QCOMPARE(column(g, 0), (QList<QByteArray>{"a", "", ""}));
}

void TstListGrid::clearDataCellsThenTwoRows()
{
    TestGrid g;
    fill(g, {"a", "b", "c", "d", "e"});
    g.SetCellText(1, 5, "q=1");
    g.SetCurrentCell(0, 4);
    // Every data cell is blanked, while the row count and the current row stay as they were.
    g.ClearDataCells();
    QCOMPARE(g.RowCount(), 6);
    QCOMPARE(g.CurrentRow(), 4);
    for (int r = 1; r < 6; ++r) {
        QCOMPARE(g.CellText(0, r), QByteArray());
        QCOMPARE(g.CellText(1, r), QByteArray());
    }
    // Afterwards the list shrinks to its floor, the current row follows to 1, and the headings are
    // still there.
    g.SetRowCount(2);
    QCOMPARE(g.RowCount(), 2);
    QCOMPARE(g.CurrentRow(), 1);
    QCOMPARE(g.CellText(0, 0), QByteArray("URL"));
    QCOMPARE(g.CellText(1, 0), QByteArray("POST-DATA"));
}

void TstListGrid::lowerRowCountMovesCurrentRow()
{
    TestGrid g;
    fill(g, {"a", "b", "c", "d", "e"});
    g.SetCurrentCell(1, 5);
    // Growing keeps the current row, and each new row gets the default height of 21.
    g.SetRowCount(8);
    QCOMPARE(g.CurrentRow(), 5);
    QCOMPARE(g.RowHeight(7), 21);
    // With RowCount 3 the last data row is 2, so the current row moves from 5 to 2 and keeps its
    // column.
    g.SetRowCount(3);
    QCOMPARE(g.CurrentRow(), 2);
    QCOMPARE(g.CurrentCol(), 1);
    g.SetRowCount(0); // never below the heading row and one data row
    QCOMPARE(g.RowCount(), 2);
    QCOMPARE(g.CurrentRow(), 1);
}

// A row's request goes where its row goes and never outlives it.
void TstListGrid::requestsBelongToTheirRows()
{
    // Each row's request is built from that row's own URL text, so a record names the row it was
    // set on.
    TestGrid g;
    fill(g, {"a", "b", "c", "d"});
    for (int r = 1; r <= 4; ++r)
        g.SetRowRequest(r, postRecord(g.CellText(0, r)));
    QCOMPARE(g.RowRequest(3), postRecord("c"));
    QCOMPARE(g.RowDoubt(3), QString("doubt about c"));
    // The heading row never holds a request.
    QVERIFY(g.RowRequest(0).isEmpty());

    // Deleting row 2 moves the requests of "c" and "d" up one row along with their cells.
    g.DeleteRows(2, 1);
    QCOMPARE(column(g, 0), (QList<QByteArray>{"a", "c", "d"}));
    QCOMPARE(g.RowRequest(2), postRecord("c"));
    QCOMPARE(g.RowRequest(3), postRecord("d"));

    // Rows cut off by a lower RowCount lose their requests; rows gained have none.
    g.SetRowCount(2);
    // Shrinking to two rows dropped the requests of "c" and "d", and the rows regained start with
    // none.
    g.SetRowCount(4);
    QCOMPARE(g.RowRequest(1), postRecord("a"));
    QVERIFY(g.RowRequest(2).isEmpty());
    QVERIFY(g.RowRequest(3).isEmpty());

    // A doubt set on its own is the record's doubt.
    g.SetRowDoubt(1, "changed");
    // SetRowDoubt writes the record's doubt field and leaves its body alone.
    QCOMPARE(g.RowRequest(1).doubt, QString("changed"));
    QCOMPARE(g.RowRequest(1).body, postRecord("a").body);

    // ClearDataCells resets every request to a default-constructed record, and the doubt goes with
    // it.
    g.ClearDataCells();
    QVERIFY(g.RowRequest(1).isEmpty());
    QCOMPARE(g.RowRequest(1), RequestRecord());
    QCOMPARE(g.RowDoubt(1), QString());
}

void TstListGrid::addressTooltip_data()
{
    // Each row gives a method, a UTC time, a window and the tooltip expected: the method, the
    // local date and time, the window and "top-level", joined by middle dots (U+00B7).
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QDateTime>("recorded");
    QTest::addColumn<RequestWindow>("window");
    QTest::addColumn<QString>("tooltip");
    // The test runs five and a half hours east of UTC: the tooltip shows local time.
    const QDateTime utc = utcDateTime(QDate(2026, 12, 10), QTime(16, 20, 3));
    // 16:20:03 UTC plus 5:30 gives 21:50:03 local time.
    QTest::newRow("POST, main") << QByteArray("POST") << utc << RequestWindow::Main
                                << QStringLiteral("POST \u00B7 2026-12-10 21:50:03 \u00B7 main window \u00B7 top-level");
    // 20:00 UTC plus 5:30 is 01:30, so the date shown rolls forward to the next day and the next
    // year.
    QTest::newRow("GET, external, past midnight")
        << QByteArray("GET") << utcDateTime(QDate(2026, 12, 31), QTime(20, 0, 0)) << RequestWindow::External
        << QStringLiteral("GET \u00B7 2027-01-01 01:30:00 \u00B7 external window \u00B7 top-level");
    // No method, an invalid time and an Unknown window give an empty tooltip, even though the
    // record from postRecord still holds a doubt.
    QTest::newRow("no request") << QByteArray() << QDateTime() << RequestWindow::Unknown << QString();
}

// The address of a row says what request it was recorded from; the POST-DATA cell keeps its doubt.
void TstListGrid::addressTooltip()
{
    QFETCH(QByteArray, method);
    QFETCH(QDateTime, recorded);
    QFETCH(RequestWindow, window);
    QFETCH(QString, tooltip);
    // In a POSIX TZ string the offset's sign is inverted, so "-05:30" means five and a half hours
    // east of UTC; tzset makes the C library read it again. The scope guard restores the old
    // value, or unsets TZ if it had none, even when a check returns early.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "IST-05:30");
    tzset();
    auto restoreTz = qScopeGuard([&] {
        if (oldTz.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", oldTz);
        tzset();
    });

    TestGrid g;
    fill(g, {"http://a/", "http://b/"});
    RequestRecord r = postRecord("a");
    r.method = method;
    r.recorded = recorded;
    r.window = window;
    // The spy is attached before SetRowRequest so that the dataChanged signals it causes are
    // recorded.
    QSignalSpy changed(g.model(), &QAbstractItemModel::dataChanged);
    g.SetRowRequest(2, r);
    // The model has no heading row, so grid row r is model row r - 1.
    auto tip = [&](int col, int row) { return g.model()->data(g.model()->index(row - 1, col), Qt::ToolTipRole).toString(); };
    QCOMPARE(tip(UrlColumn, 2), tooltip);
    // Row 1 has no request, so its address has no tooltip.
    QCOMPARE(tip(UrlColumn, 1), QString());
    QCOMPARE(tip(PostDataColumn, 2), r.doubt);
    // A boundary of ours is told beside any doubt, and alone on a certain body.
    r.boundaryRemade = true;
    // With boundaryRemade set, a fixed note is added to the POST-DATA tooltip, after a newline
    // when there is a doubt and alone when there is not.
    g.SetRowRequest(2, r);
    const QString note = QStringLiteral("The boundary was made by Trailscribe; this engine does not reveal its own. "
                                        "Every other byte is as sent.");
    QCOMPARE(tip(PostDataColumn, 2), r.doubt.isEmpty() ? note : r.doubt + QLatin1Char('\n') + note);
    // DoubtRole gives the doubt alone, without the note; model row 1 is grid row 2.
    QVERIFY(g.model()->data(g.model()->index(1, PostDataColumn), RequestListModel::DoubtRole).toString() == r.doubt);
    // A view showing the tooltip hears that it changed.
    const bool announced = std::any_of(changed.cbegin(), changed.cend(), [](const QList<QVariant> &args) {
        // Argument 0 is the top-left index and argument 2 the list of roles; only a change that
        // covers the URL cell of model row 1 with ToolTipRole counts, and when the expected
        // tooltip is empty, no such change may be announced.
        return args.at(0).toModelIndex().column() == UrlColumn && args.at(0).toModelIndex().row() == 1
            && args.at(2).value<QList<int>>().contains(Qt::ToolTipRole);
    });
    QCOMPARE(announced, !tooltip.isEmpty());
}

// The saved files and the clipboard copy hold the cells only, whatever the rows' requests.
void TstListGrid::requestsStayOutOfTheOutputs()
{
    // The outputs lambda writes both files under a tag, reads them back, and adds the clipboard
    // text as Latin-1; if a file cannot be opened it returns an empty list, which fails the size
    // check.
    TestGrid g;
    fill(g, {"http://a/", "http://b/"});
    g.SetCellText(PostDataColumn, 2, "q=1");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto outputs = [&](const QString &tag) {
        QList<QByteArray> out;
        g.SaveCsv(dir.filePath(tag + ".csv"));
        g.SaveHtml(dir.filePath(tag + ".htm"));
        for (const char *ext : {".csv", ".htm"}) {
            QFile f(dir.filePath(tag + QLatin1String(ext)));
            if (!f.open(QIODevice::ReadOnly))
                return QList<QByteArray>();
            out << f.readAll();
        }
        g.CopyAllToClipboard();
        out << QGuiApplication::clipboard()->text().toLatin1();
        return out;
    };
    const QList<QByteArray> before = outputs("before");
    QCOMPARE(before.size(), 3);
    // The clipboard copy is the third output, and it holds the POST-DATA text.
    QVERIFY(before[2].contains("q=1"));
    // Requests and a failure are added, and all three outputs must then match the earlier ones
    // byte for byte.
    g.SetRowRequest(1, postRecord("a"));
    g.SetRowRequest(2, postRecord("b"));
    g.SetRowFailure(2, httpStatusFailure(404));
    QCOMPARE(outputs("after"), before);
}

void TstListGrid::rowIdsSurviveDeletes()
{
    TestGrid g;
    fill(g, {"a", "b", "c", "d", "e"});
    // Ids are read before any change, so they can be checked as the rows move.
    const quint64 idC = g.RowId(3);
    const quint64 idE = g.RowId(5);
    // An id is never 0, and two rows never share one.
    QVERIFY(idC != 0 && idC != idE);
    // Deleting rows 1 and 2 removes "a" and "b", so "c" moves up to row 1 while its id stays the
    // same.
    g.DeleteRows(1, 2);
    QCOMPARE(g.RowOfId(idC), 1);
    QCOMPARE(g.CellText(0, g.RowOfId(idC)), QByteArray("c"));
    g.SetRowCount(g.RowCount() + 1);
    // A row added later gets an id greater than any given before it.
    const quint64 idNew = g.RowId(g.RowCount() - 1);
    QVERIFY(idNew > idE);
    QCOMPARE(g.RowOfId(idE), 3);
    g.DeleteRows(3, 1);
    // Once its row is deleted, an id maps to -1.
    QCOMPARE(g.RowOfId(idE), -1);
    QCOMPARE(g.RowOfId(idNew), 3);
    // Shrinking to two rows drops the new row's id, while "c" stays in row 1.
    g.SetRowCount(2);
    QCOMPARE(g.RowOfId(idNew), -1);
    QCOMPARE(g.RowOfId(idC), 1);
}

void TstListGrid::fitColumnWidth_data()
{
    // The expected width is the measured width of the widest text plus 10; links are measured
    // without their scheme.
    QTest::addColumn<QList<QByteArray>>("texts");
    QTest::addColumn<QByteArray>("widest"); // the text whose width, plus 10, the column gets
    QTest::newRow("addresses") << QList<QByteArray>{"http://a.example/", "http://www.example.com/long/path", "about:blank"}
                               << QByteArray("www.example.com/long/path");
    // An empty cell and "x" are both narrower than the "URL" heading, which also counts.
    QTest::newRow("heading widest") << QList<QByteArray>{"x", ""} << QByteArray("URL");
    // Only the first line, "a", is measured, so the long link on the second line does not widen
    // the column and the heading wins.
    QTest::newRow("two-line post text") << QList<QByteArray>{"a\r\nb=ftp://cccccccccccccccccccccccc"}
                                        << QByteArray("URL");
    // The second line, "x", is ignored, and the first line sets the width.
    QTest::newRow("first line only") << QList<QByteArray>{"wwwwwwwwwwww\r\nx"}
                                     << QByteArray("wwwwwwwwwwww");
}

void TstListGrid::fitColumnWidth()
{
    QFETCH(QList<QByteArray>, texts);
    QFETCH(QByteArray, widest);
    TestGrid g;
    fill(g, texts);
    g.FitColumnWidth(0);
    const QFontMetrics fm(tahoma8());
    // The expected width is computed from tahoma8 metrics plus 10.
    QCOMPARE(g.ColWidth(0), fm.horizontalAdvance(fromAnsi(widest)) + 10);

    // A column of empty cells gets 10.
    for (int r = 0; r < g.RowCount(); ++r)
        g.SetCellText(0, r, QByteArray());
    // The heading was cleared too, so every row is empty and the width falls to the floor of 10: 0
    // plus 10.
    g.FitColumnWidth(0);
    QCOMPARE(g.ColWidth(0), 10);
}

// Thousands of rows coming at once (a file opened) are measured a slice at a time between events:
// a fit asked meanwhile is made again once they are all measured, with texts changed and rows
// removed while they waited.
void TstListGrid::manyRowsAreMeasuredBetweenEvents()
{
    TestGrid g;
    g.resize(600, 300);
    // The fit is asked for while the list is still tiny, so the 20000 rows added next all arrive
    // waiting to be measured.
    g.FitColumnWidth(0);
    const int rows = 20000;
    g.SetRowCount(rows + 1);
    for (int r = 1; r <= rows; ++r)
        g.SetCellText(0, r, "http://h.test/" + QByteArray::number(r));
    g.SetCellText(0, 15000, "http://h.test/the-widest-address-of-them-all");
    // This wider text is set and then deleted with its row, so the fit must not keep its width.
    g.SetCellText(0, 12000, "http://h.test/the-widest-address-of-them-all-but-gone");
    g.DeleteRows(12000, 1);
    g.FitColumnWidth(0);
    const QFontMetrics fm(tahoma8());
    const int expected = fm.horizontalAdvance("h.test/the-widest-address-of-them-all") + 10;
    // QTRY_COMPARE spins the event loop until the width matches or the wait times out, which gives
    // the slices time to run.
    QTRY_COMPARE(g.ColWidth(0), expected);

    // Measured once more in a new font: the same rows again, a slice at a time.
    g.Zoom(3);
    // After a zoom every row is measured again in the zoomed font, a slice at a time.
    g.FitColumnWidth(0);
    QTRY_COMPARE(g.ColWidth(0),
                 QFontMetrics(zoomedFont(tahoma8(), 3)).horizontalAdvance("h.test/the-widest-address-of-them-all") + 10);
}

void TstListGrid::fitEqualsFullRemeasure()
{
    // Random edits, deletes, growth, shrinking and zooms; after each, the fit equals a fit measured
    // from scratch.
    TestGrid g;
    g.resize(600, 300);
    // A fixed seed makes every run make the same edits.
    QRandomGenerator rng(20240601);
    // Half the texts are links, each has 0 to 39 letters, and one in four gains a second line.
    auto randomText = [&] {
        QByteArray t = (rng.bounded(2) ? "http://" : "");
        const int n = int(rng.bounded(40));
        for (int i = 0; i < n; ++i)
            t += char('a' + rng.bounded(26));
        if (rng.bounded(4) == 0)
            t += "\r\nmore";
        return t;
    };
    // After each step, the column fit is compared with a fit measured from scratch.
    for (int step = 0; step < 400; ++step) {
        // Ops 0 to 4, half the draws, edit a cell; row 0 can be drawn, so the heading is edited
        // too.
        const int op = int(rng.bounded(10));
        if (op < 5) {
            g.SetCellText(int(rng.bounded(2)), int(rng.bounded(g.RowCount())), randomText());
        } else if (op == 5) {
            // The list grows by one to three rows.
            g.SetRowCount(g.RowCount() + 1 + int(rng.bounded(3)));
        } else if (op == 6 && g.RowCount() > 2) {
            // One or two rows are deleted from a random data row; when only one data row is left,
            // this test fails and op 6 falls through to the final branch.
            g.DeleteRows(1 + int(rng.bounded(g.RowCount() - 1)), 1 + int(rng.bounded(2)));
        } else if (op == 7) {
            // The list shrinks by zero to two rows, but never below two.
            g.SetRowCount(std::max(2, g.RowCount() - int(rng.bounded(3))));
        } else if (op == 8) {
            // Zooms of plus or minus 1 may be ignored at the limits, as the zoom test shows.
            g.Zoom(rng.bounded(2) ? 1 : -1);
        } else {
            // Shorten the widest cell of column 0.
            int widestRow = 0;
            // The widest cell is chosen by the byte length of its measured text, not by pixels;
            // replacing it with "s" checks that the fit also narrows once the widest cell is gone.
            for (int r = 0; r < g.RowCount(); ++r)
                if (measuredText(g.CellText(0, r)).size() > measuredText(g.CellText(0, widestRow)).size())
                    widestRow = r;
            g.SetCellText(0, widestRow, "s");
        }
        g.FitColumnWidth(0);
        QCOMPARE(g.ColWidth(0), fullFit(g, 0));
    }
}

void TstListGrid::stretch()
{
    TestGrid g;
    g.show();
    // Two frame widths are added so the viewport comes out exactly 700 wide.
    g.resize(700 + 2 * g.frameWidth(), 200);
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCOMPARE(g.viewport()->width(), 700);
    g.SetColWidth(0, 300);
    // The last column stretches to fill the viewport: 700 - 300 - 1 = 399, so no horizontal
    // scrolling is needed.
    QCOMPARE(g.ColWidth(1), 399);
    QCOMPARE(g.horizontalScrollBar()->maximum(), 0);
    // Fitting column 1 keeps the stretched width, because the stretch is applied again at once.
    g.FitColumnWidth(1); // the stretch follows at once
    QCOMPARE(g.ColWidth(1), 399);
    g.SetColWidth(0, 800);
    // When column 0 alone is wider than the viewport, column 1 drops to 64 and a horizontal scroll
    // range appears.
    QCOMPARE(g.ColWidth(1), 64);
    QVERIFY(g.horizontalScrollBar()->maximum() > 0);
    g.SetColWidth(0, 100);
    // Back at 100 px, column 1 fills the rest: 700 - 101 = 599.
    QCOMPARE(g.ColWidth(1), g.viewport()->width() - 101);
    // Resizing the list stretches again.
    g.resize(500 + 2 * g.frameWidth(), 200);
    // At a 500 px viewport: 500 - 101 = 399.
    QCOMPARE(g.ColWidth(1), 399);
}

void TstListGrid::zoom()
{
    // Three wheel lines are set so that each notch below is 3 zoom steps.
    QApplication::setWheelScrollLines(3);
    TestGrid g;
    g.show();
    g.resize(400, 300);
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.SetCellText(0, 1, "http://www.example.com/");
    auto notch = [&](int delta) {
        // A vertical angle delta with Ctrl held is sent to the viewport, which handles it as a
        // zoom rather than a scroll.
        QWheelEvent e(QPointF(50, 50), g.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g.viewport(), &e);
    };
    // Each notch towards the user adds 3; the fourth would reach 12 and is ignored whole, as any
    // step passing the limit is.
    const QList<int> expected{3, 6, 9, 9};
    for (int i = 0; i < 4; ++i) {
        notch(-120); // towards the user
        QCOMPARE(g.ZoomOffset(), expected[i]);
    }
    // The zoom offset is added to widths and heights: 39 + 9 for column 0 and 21 + 9 = 30 for the
    // rows, while DefaultRowHeight stays 21.
    QCOMPARE(g.ColWidth(0), 39 + 9);
    QCOMPARE(g.RowHeight(0), 30);
    QCOMPARE(g.RowHeight(1), 30);
    QCOMPARE(g.DefaultRowHeight(), 21);
    QCOMPARE(g.CurrentRow(), 1); // a Ctrl notch does not move the current row
    // A fit while zoomed measures in the zoomed font, so it is wider than the unzoomed fit.
    g.FitColumnWidth(0);
    QCOMPARE(g.ColWidth(0), fullFit(g, 0));
    QVERIFY(g.ColWidth(0) > QFontMetrics(tahoma8()).horizontalAdvance("www.example.com/") + 10);

    // A row added while zoomed gets the default height and no zoom.
    g.SetRowCount(3); // a row added while zoomed is 21 high
    QCOMPARE(g.RowHeight(2), 21);
    for (int i = 0; i < 4; ++i)
        notch(120);
    // Four notches away take 3 each: 9 to -3, a change of -12.
    QCOMPARE(g.ZoomOffset(), -3);
    // Each row changes by the same -12: 30 becomes 18 and 21 becomes 9.
    QCOMPARE(g.RowHeight(1), 30 - 12);
    QCOMPARE(g.RowHeight(2), 21 - 12);
    // -3 - 9 would pass -10: ignored whole.
    g.Zoom(-9);
    QCOMPARE(g.ZoomOffset(), -3);
    // -3 - 7 lands exactly on -10, which is allowed.
    g.Zoom(-7);
    QCOMPARE(g.ZoomOffset(), -10);
    QCOMPARE(g.RowHeight(2), 2); // 9 - 7
    // A zoom of 0 changes nothing.
    g.Zoom(-0);
    g.SetColWidth(0, 3);
    // Column width follows each accepted step: 3 becomes 7 at -6 and back to 3 at -10.
    g.Zoom(4);
    g.Zoom(-4); // 3 + 4 - 4
    QCOMPARE(g.ColWidth(0), 3);
    // From -10 a step of +10 reaches 0 with width 13, and -5 then gives 8.
    g.Zoom(+10);
    g.Zoom(-5); // 3 + 10 = 13 -> 8
    QCOMPARE(g.ColWidth(0), 8);
}

void TstListGrid::bands()
{
    // Bands alternate by row number, odd rows one colour and even rows the other.
    QCOMPARE(bandColor(1), QColor(255, 255, 223));
    QCOMPARE(bandColor(2), QColor(236, 236, 255));
    QCOMPARE(bandColor(3), QColor(255, 255, 223));
    QCOMPARE(bandColor(4), QColor(236, 236, 255));
    QCOMPARE(bandColor(5), QColor(255, 255, 223));

    TestGrid g;
    g.resize(400, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    fill(g, {"a", "b", "c", "d", "e"});
    // Each data cell is painted its row's band colour, and the heading cell the palette's Button
    // colour.
    QImage img = g.grab().toImage();
    for (int r = 1; r <= 5; ++r)
        QCOMPARE(pixelInCell(g, img, 0, r), bandColor(r));
    QCOMPARE(pixelInCell(g, img, 0, 0), g.palette().color(QPalette::Button));
    // The band follows the row's position, not its content: "c" moves to row 2 and takes row 2's
    // colour.
    g.DeleteRows(2, 1);
    QCOMPARE(g.CellText(0, 2), QByteArray("c"));
    img = g.grab().toImage();
    QCOMPARE(pixelInCell(g, img, 0, 2), QColor(236, 236, 255));
    QCOMPARE(pixelInCell(g, img, 0, 3), QColor(255, 255, 223));
    // Below the last row: the window colour.
    const QRect last = g.CellRect(0, 4);
    // A point 10 px below the last row lies outside every cell.
    const QPoint below = g.viewport()->mapTo(&g, QPoint(5, last.bottom() + 10));
    QCOMPARE(img.pixelColor(below), g.palette().color(QPalette::Base));
}

// The address of a row whose load failed is drawn on a ground of its own, which says nothing of
// its POST-DATA cell, and its tooltip says what failed.
void TstListGrid::aFailedLoadIsMarkedOnItsAddress()
{
    // Row 1 gets a network failure on top of its request, and row 3 an HTTP failure with no
    // request, while row 2 stays untouched.
    TestGrid g;
    g.resize(500, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    fill(g, {"http://a/", "http://b/", "not a link"});
    g.SetRowRequest(1, postRecord("a")); // a doubt: the amber POST-DATA cell
    // The spy is attached before the failures are set, so their dataChanged signals are recorded.
    QSignalSpy changed(g.model(), &QAbstractItemModel::dataChanged);
    g.SetRowFailure(1, networkFailure(-102));
    g.SetRowFailure(3, httpStatusFailure(500));
    // Model row 0 is grid row 1; its URL cell must be announced with FailureRole and ToolTipRole
    // together.
    const bool announced = std::any_of(changed.cbegin(), changed.cend(), [](const QList<QVariant> &args) {
        const QList<int> roles = args.at(2).value<QList<int>>();
        return args.at(0).toModelIndex().column() == UrlColumn && args.at(0).toModelIndex().row() == 0
            && roles.contains(RequestListModel::FailureRole) && roles.contains(Qt::ToolTipRole);
    });
    QVERIFY(announced);
    QImage img = g.grab().toImage();
    // The failure colour replaces the band on the URL cell only; the POST-DATA cell of row 1 keeps
    // its doubt colour, and that of row 3 keeps its band.
    QCOMPARE(pixelInCell(g, img, UrlColumn, 1), failColor());
    QCOMPARE(pixelInCell(g, img, UrlColumn, 2), bandColor(2));
    QCOMPARE(pixelInCell(g, img, UrlColumn, 3), failColor());
    QCOMPARE(pixelInCell(g, img, PostDataColumn, 1), doubtColor());
    QCOMPARE(pixelInCell(g, img, PostDataColumn, 3), bandColor(3));
    // Maps the cell into widget coordinates and trims 2 px on each side, so the grid lines fall
    // outside the area.
    auto area = [&](int col, int row) {
        const QRect r = g.CellRect(col, row);
        return QRect(g.viewport()->mapTo(&g, r.topLeft()), r.size()).adjusted(2, 2, -2, -2);
    };
    // A link stays a link; other text takes the mark's colour.
    QVERIFY(hasPixelsOf(img, area(UrlColumn, 1), urlColor()));
    // Anti-aliased text has few pixels of its exact colour: some are dark red, none black.
    const auto hasDarkRed = [&img](const QRect &r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // A pixel counts with red above 120 and green and blue below 80.
                if (c.red() > 120 && c.green() < 80 && c.blue() < 80)
                    return true;
            }
        return false;
    };
    QVERIFY(hasDarkRed(area(UrlColumn, 3)));
    // The failed non-link text is drawn in dark red with no near-black pixels, and the untouched
    // row 2 has no dark red at all.
    QVERIFY(!hasDarkTextPixels(img, area(UrlColumn, 3)));
    QVERIFY(!hasDarkRed(area(UrlColumn, 2)));

    const QString tip = g.model()->data(g.model()->index(0, UrlColumn), Qt::ToolTipRole).toString();
    // The failure text comes first, then a newline and the request summary, which starts with the
    // method.
    QVERIFY2(tip.startsWith(QStringLiteral("Failed: connection refused (net error -102)\nPOST \u00B7 ")), qPrintable(tip));
    // Row 3 has no request, so its tooltip is the failure text alone.
    QCOMPARE(g.model()->data(g.model()->index(2, UrlColumn), Qt::ToolTipRole).toString(),
             QStringLiteral("Failed: HTTP 500 Internal Server Error"));
    QCOMPARE(g.model()->data(g.model()->index(0, PostDataColumn), Qt::ToolTipRole).toString(), QStringLiteral("doubt about a"));
    // FailureRole gives the failure text without the summary.
    QCOMPARE(g.model()->data(g.model()->index(0, UrlColumn), RequestListModel::FailureRole).toString(),
             QStringLiteral("Failed: connection refused (net error -102)"));

    // Taken away, the address is drawn as any other.
    g.SetRowFailure(1, {});
    img = g.grab().toImage();
    // Once the failure is cleared, the band colour comes back and the tooltip is the request
    // summary alone.
    QCOMPARE(pixelInCell(g, img, UrlColumn, 1), bandColor(1));
    QCOMPARE(g.model()->data(g.model()->index(0, UrlColumn), Qt::ToolTipRole).toString(), requestSummary(postRecord("a")));
}

void TstListGrid::drawsLinksAndHeading()
{
    TestGrid g;
    g.resize(500, 200);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.SetRowCount(3);
    g.SetCellText(0, 1, "ftp://a/b?c=1");
    g.SetCellText(0, 2, "about:blank");
    // A 200 px column is wide enough for the whole shown text of the link to be drawn.
    g.SetColWidth(0, 200);
    const QImage img = g.grab().toImage();
    auto area = [&](int col, int row) {
        const QRect r = g.CellRect(col, row);
        return QRect(g.viewport()->mapTo(&g, r.topLeft()), r.size()).adjusted(2, 2, -2, -2);
    };
    // A link is drawn in pure blue; "about:blank" is not a link and is drawn as dark text instead.
    QVERIFY(hasPixelsOf(img, area(0, 1), QColor(0, 0, 255)));
    QVERIFY(!hasPixelsOf(img, area(0, 2), QColor(0, 0, 255)));
    QVERIFY(hasDarkTextPixels(img, area(0, 2)));
    // Underlined: a run of blue pixels as wide as most of the shown text on one scan line.
    const QRect link = area(0, 1);
    // The width is taken from the shown text "a/b?c=1", since the scheme is not drawn.
    const int shownWidth = QFontMetrics(tahoma8()).horizontalAdvance("a/b?c=1");
    int longestRun = 0;
    for (int y = link.top(); y <= link.bottom(); ++y) {
        int run = 0;
        for (int x = link.left(); x <= link.right(); ++x) {
            // The run resets at every pixel that is not exactly blue, so only an unbroken
            // horizontal stretch on one scan line counts, which an underline gives.
            run = img.pixelColor(x, y) == QColor(0, 0, 255) ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
    }
    // Three pixels of slack are allowed, for ends of the underline that may not be pure blue.
    QVERIFY2(longestRun >= shownWidth - 3, qPrintable(QString::number(longestRun)));
    // Lines: silver at the right edge of a data cell, dark grey at that of a heading cell.
    const QRect c1 = g.CellRect(0, 1);
    // The pixel is taken on the cell's last column, at its vertical middle.
    QCOMPARE(img.pixelColor(g.viewport()->mapTo(&g, QPoint(c1.right(), c1.center().y()))),
             QColor(192, 192, 192));
    const QRect h = g.CellRect(0, 0);
    QCOMPARE(img.pixelColor(g.viewport()->mapTo(&g, QPoint(h.right(), h.center().y()))),
             QColor(128, 128, 128));
}

void TstListGrid::hugeCellIsFast()
{
    TestGrid g;
    g.resize(600, 300);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // The upload is 8 MiB on one line with a link on a second line, so it is a link; the data URL
    // has no "://" and no line break, so its measured text is capped at kShownPrefixBytes.
    const QByteArray upload = "file=" + QByteArray(8 * 1024 * 1024, 'A') + "\r\nhttp://x";
    const QByteArray dataUrl = "data:text/plain," + QByteArray(8 * 1024 * 1024, 'B');
    g.SetRowCount(3);
    // The timer covers storing both cells, fitting both columns, drawing, a hover over the huge
    // cell, a zoom and a refit.
    QElapsedTimer t;
    t.start();
    g.SetCellText(1, 1, upload);
    g.SetCellText(0, 2, dataUrl);
    g.FitColumnWidth(0);
    g.FitColumnWidth(1);
    const QImage img = g.grab().toImage();
    QMouseEvent move(QEvent::MouseMove, QPointF(g.CellRect(0, 2).center()),
                     g.viewport()->mapToGlobal(QPointF(g.CellRect(0, 2).center())), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(g.viewport(), &move);
    g.Zoom(1);
    g.FitColumnWidth(0);
    const qint64 ms = t.elapsed();
    qInfo("8 MB cells: stored, fitted, drawn, hovered and re-fitted after a zoom in %lld ms", ms);
    // The whole sequence must take under one second.
    QVERIFY2(ms < 1000, qPrintable(QString::number(ms)));
    QVERIFY(!img.isNull());
    // The cells still return every byte, whatever the caps on showing and measuring.
    QCOMPARE(g.CellText(1, 1), upload);
    QCOMPARE(g.CellText(0, 2).size(), dataUrl.size());
    QVERIFY(g.isLink(1, 1));
    QCOMPARE(g.ColWidth(0), fullFit(g, 0));
}

// Both list files follow OutputFixedCells: without it the heading row is left out.
void TstListGrid::outputFiles_data()
{
    QTest::addColumn<bool>("html");
    QTest::addColumn<bool>("outputFixedCells");
    QTest::newRow("CSV with fixed cells") << false << true;
    QTest::newRow("CSV without fixed cells") << false << false;
    QTest::newRow("HTML with fixed cells") << true << true;
    QTest::newRow("HTML without fixed cells") << true << false;
}

void TstListGrid::outputFiles()
{
    // The same file is written as HTML or as CSV, with or without the heading row.
    QFETCH(bool, html);
    QFETCH(bool, outputFixedCells);
    TestGrid g;
    fill(g, {"http://a/", "http://b/"});
    g.SetCellText(PostDataColumn, 2, "q=1");
    // Only OutputFixedCells decides whether the heading row is written.
    g.Csv.OutputFixedCells = outputFixedCells;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("urls");
    if (html)
        g.SaveHtml(path);
    else
        g.SaveCsv(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QCOMPARE(written.contains("POST-DATA"), outputFixedCells);
    // HTML writes its heading cells as <th>, so there are none without the heading row.
    QCOMPARE(written.contains("<th>"), html && outputFixedCells);
    QVERIFY(written.contains("http://a/"));
    QVERIFY(written.contains("q=1"));
    // The CSV lines end in CRLF, the last one included: the heading and two rows make 3, and the
    // two rows alone make 2.
    if (!html)
        QCOMPARE(written.count("\r\n"), outputFixedCells ? 3 : 2);
}

void TstListGrid::fileProgressSignal()
{
    TestGrid g;
    fill(g, {"a", "b", "c", "d"});
    // The handler checks that the signal's sender argument is the grid itself and collects each
    // progress value.
    QList<qint16> raised;
    QObject::connect(&g, &TListGrid::FileProgress, &g, [&](TListGrid *sender, qint16 progress) {
        QCOMPARE(sender, &g);
        raised.append(progress);
    });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    g.SaveCsv(dir.filePath("urls.csv"));
    // Four data rows give five values, consistent with 0 at the start and then steps of 100 / 4 =
    // 25 per row.
    QCOMPARE(raised, (QList<qint16>{0, 25, 50, 75, 100}));
}

// The heading row and the data rows have fonts of their own: setting one leaves the other, the
// column fit measures each row with its own, and the zoom applies to both.
void TstListGrid::headingAndCellFonts()
{
    TestGrid g;
    // A new grid uses the zoom-0 cell font for both the data rows and the heading row.
    QCOMPARE(g.Font(), cellFont(0));
    QCOMPARE(g.FixedFont(), cellFont(0));
    fill(g, {"ab"});

    QFont big = tahoma8();
    big.setPixelSize(30);
    // Setting a 30 px heading font leaves the data font as it was; "URL" in that font is wider
    // than "ab" in the default font, so it sets the fit.
    g.SetFixedFont(big);
    QCOMPARE(g.FixedFont(), big);
    QCOMPARE(g.Font(), cellFont(0));
    g.FitColumnWidth(UrlColumn);
    QCOMPARE(g.ColWidth(UrlColumn), QFontMetrics(big).horizontalAdvance("URL") + 10);

    QFont wide = tahoma8();
    wide.setPixelSize(40);
    // A 40 px data font makes "abcdefgh" wider than the heading, so it now sets the fit, and the
    // heading font is unchanged.
    g.SetFont(wide);
    QCOMPARE(g.Font(), wide);
    QCOMPARE(g.FixedFont(), big);
    const QByteArray text = "abcdefgh";
    g.SetCellText(UrlColumn, 1, text);
    g.FitColumnWidth(UrlColumn);
    QCOMPARE(g.ColWidth(UrlColumn), QFontMetrics(wide).horizontalAdvance(text) + 10);

    // The zoom applies to both fonts, and the zoomed font is larger than the unzoomed one.
    g.Zoom(3);
    QVERIFY(zoomedFont(wide, 3).pixelSize() > wide.pixelSize());
    g.FitColumnWidth(UrlColumn);
    QCOMPARE(g.ColWidth(UrlColumn), QFontMetrics(zoomedFont(wide, 3)).horizontalAdvance(text) + 10);
    // Shortening the data text to "a" lets the zoomed heading set the width again.
    g.SetCellText(UrlColumn, 1, "a");
    g.FitColumnWidth(UrlColumn);
    QCOMPARE(g.ColWidth(UrlColumn), QFontMetrics(zoomedFont(big, 3)).horizontalAdvance("URL") + 10);
    QCOMPARE(g.Font(), wide); // the zoom is applied when drawing, not stored
}

// QTEST_MAIN builds the QApplication the widgets need and runs the slots; the moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstListGrid)
#include "tst_listgrid.moc"
