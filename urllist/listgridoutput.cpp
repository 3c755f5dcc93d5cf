// The list's output operations: the CSV, HTML and clipboard writers over the recorded rows.

#include "core/cellsource.h"
#include "urllist/clipboardcopy.h"
#include "core/csvwriter.h"
#include "core/htmlwriter.h"
#include "core/requestlistmodel.h"
#include "urllist/listgrid.h"

#include <QMetaMethod>

// Builds a fresh cell source over the session on every call, so each writer sees the rows as they
// are at that moment.
CellSource TListGrid::Cells() const
{
    return listCells(*m_session);
}

void TListGrid::SaveCsv(const QString &fileName) const
{
    SaveCsv(fileName, SaveTicker());
}

void TListGrid::SaveCsv(const QString &fileName, const SaveTicker &ticker) const
{
    // The progress handler is set only when something is connected to FileProgress, so an
    // unwatched save passes an empty one. The const_cast is needed because emitting a signal
    // requires a non-const object.
    FileProgressHandler progress;
    if (isSignalConnected(QMetaMethod::fromSignal(&TListGrid::FileProgress))) {
        auto *self = const_cast<TListGrid *>(this);
        progress = [self](qint16 p) { emit self->FileProgress(self, p); };
    }
    // When a ticker is given, the rows come from the session's snapshot rather than from the live
    // cell source.
    const CsvOptions options = Csv;
    ::SaveCsv(fileName, ticker ? m_session->cellsSnapshot() : Cells(), options, progress, ticker);
}

void TListGrid::SaveHtml(const QString &fileName) const
{
    SaveHtml(fileName, SaveTicker());
}

// The HTML writer takes only the fixed-cells flag from the CSV options, so both formats agree on
// whether the heading row is written.
void TListGrid::SaveHtml(const QString &fileName, const SaveTicker &ticker) const
{
    ::SaveHtml(fileName, ticker ? m_session->cellsSnapshot() : Cells(), Csv.OutputFixedCells, ticker);
}

void TListGrid::CopyAllToClipboard() const
{
    ::CopyAllToClipboard(Cells());
}
