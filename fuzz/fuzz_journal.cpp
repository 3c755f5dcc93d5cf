// Any bytes as a journal file left behind by a program that was killed: read back and restored
// into a list. A damaged file gives what can be read, or an error, and never a fault. The same
// bytes are read as one exchange's record and one WebSocket message's too: nothing, or one that
// writes back to a record that reads back the same.
#include "fuzz/fuzzcheck.h"

#include "core/recordingsession.h"

#include <algorithm>
#include "journal/journalfile.h"
#include "journal/journalschema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QTemporaryDir folder;
    static const QString fileName = folder.filePath(QStringLiteral("fuzz.db"));
    for (const QString &name : QStringList{fileName} + journalschema::companionNames(fileName))
        QFile::remove(name);
    {
        QFile file(fileName);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        FUZZ_CHECK(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<Exchange> exchange = exchangeFromRecord(bytes)) {
        const QByteArray again = exchangeRecord(*exchange);
        const std::optional<Exchange> reread = exchangeFromRecord(again);
        FUZZ_CHECK(reread && exchangeRecord(*reread) == again);
    }
    if (const std::optional<WebSocketMessage> message = webSocketMessageFromRecord(bytes)) {
        const QByteArray again = webSocketMessageRecord(*message);
        const std::optional<WebSocketMessage> reread = webSocketMessageFromRecord(again);
        FUZZ_CHECK(reread && webSocketMessageRecord(*reread) == again);
    }

    const JournalContents contents = readJournal(fileName);
    FUZZ_CHECK(contents.error.isEmpty() || contents.rows.isEmpty());
    if (contents.error.isEmpty()) {
        // The session's one empty row takes the first row read back.
        RecordingSession session;
        restoreInto(session, contents);
        FUZZ_CHECK(session.rows() == std::max<qsizetype>(1, contents.rows.size()));
    }
    return 0;
}
