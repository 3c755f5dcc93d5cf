// Any bytes opened as a HAR file. What reads without error must write again, with its secrets or
// without, as a document that reads back to as many rows and exchanges; with its secrets, to the
// same exchanges.
#include "fuzz/fuzzcheck.h"

#include "core/harreader.h"
#include "core/harwriter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray document(reinterpret_cast<const char *>(data), qsizetype(size));
    qint64 last = -1;
    const HarReadResult read = readHar(document, [&last](qint64 done, qint64 total) {
        FUZZ_CHECK(done >= 0 && done <= total);
        last = done;
        return true;
    });
    FUZZ_CHECK(read.error.isEmpty() || (read.rows.isEmpty() && read.exchanges.isEmpty()));
    if (!read.error.isEmpty())
        return 0;
    FUZZ_CHECK(last >= 0);
    const QList<HarRow> entries = harEntries(read.rows, read.exchanges);
    const HarReadResult again = readHar(harDocument(entries));
    FUZZ_CHECK(again.error.isEmpty());
    FUZZ_CHECK(again.ours);
    FUZZ_CHECK(again.rows.size() == read.rows.size());
    FUZZ_CHECK(again.exchanges.size() == read.exchanges.size());
    // Once written by us, an exchange reads back as it was.
    const HarReadResult third = readHar(harDocument(harEntries(again.rows, again.exchanges)));
    FUZZ_CHECK(third.error.isEmpty() && third.rows.size() == again.rows.size());
    FUZZ_CHECK(third.exchanges == again.exchanges);
    for (qsizetype i = 0; i < again.rows.size(); ++i)
        FUZZ_CHECK(third.rows[i].exchange.unpack() == again.rows[i].exchange.unpack());
    const HarReadResult shared = readHar(harDocument(entries, HarSecrets::LeftOut));
    FUZZ_CHECK(shared.error.isEmpty() && shared.redacted);
    FUZZ_CHECK(shared.rows.size() == read.rows.size());
    FUZZ_CHECK(shared.exchanges.size() == read.exchanges.size());
    return 0;
}
