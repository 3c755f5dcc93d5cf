// Any bytes as a cell's text copied to the clipboard: rich text is read for its plain text.
#include "fuzz/fuzzcheck.h"

#include "core/clipboardtext.h"
#include "core/rtfplaintext.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const QByteArray plain = rtfToPlainText(text);
    if (!isRichText(text))
        FUZZ_CHECK(plain == text);

    CellSource cells;
    cells.rowCount = 2;
    cells.colCount = 1;
    cells.cellText = [&text](int, int row) { return row == 0 ? QByteArray("POST-DATA") : text; };
    const QByteArray block = clipboardBlockText(cells);
    FUZZ_CHECK(block.startsWith("POST-DATA\r\n") && block.endsWith("\r\n"));
    return 0;
}
