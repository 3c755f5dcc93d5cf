#include "journal/journalfile.h"

#include "core/listcolumn.h"
#include "core/recordingsession.h"
#include "core/utctime.h"
#include "journal/journalschema.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

QString cannotRead(const QString &fileName, const QString &why)
{
    return QStringLiteral("The journal %1 cannot be read: %2.").arg(QDir::toNativeSeparators(fileName), why);
}

// Opens a journal and checks that it is one this version reads; an empty string when it is.
// written: the journal's format, when it is one this version reads.
QString openJournal(SqliteDb &db, const QString &fileName, int *written = nullptr)
{
    if (!QFileInfo(fileName).isFile())
        return cannotRead(fileName, QStringLiteral("there is no such file"));
    // Read and write: a journal left by a killed program has its last commits in the log, which
    // SQLite recovers on opening.
    if (!db.open(fileName))
        return cannotRead(fileName, db.errorMessage());
    sqlite3_busy_timeout(db.handle(), 1000);
    // Nothing here writes: a file cut short (shorter than its header says) is read as far as it
    // goes rather than refused, and bad cells are caught as the pages are read.
    db.exec("PRAGMA writable_schema=ON; PRAGMA cell_size_check=ON;");
    SqliteStatement format(db, "SELECT value FROM meta WHERE name = 'format'");
    if (!format.isValid() || format.step() != SQLITE_ROW) {
        const bool notOurs = format.isValid() || (db.errorCode() & 0xff) == SQLITE_ERROR;
        return cannotRead(fileName, notOurs ? QStringLiteral("it is not a Trailscribe journal") : db.errorMessage());
    }
    const qint64 number = format.integer(0);
    if (number < journalschema::kOldestFormat || number > journalschema::kFormat)
        return cannotRead(fileName, QStringLiteral("it was written by another version of Trailscribe"));
    if (written)
        *written = int(number);
    return {};
}

// The lock of a journal whose program has gone; not locked when its program still runs.
std::unique_ptr<QLockFile> lockLeftJournal(const QString &fileName)
{
    auto lock = std::make_unique<QLockFile>(journalschema::lockName(fileName));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

JournalInfo summarize(const QString &fileName)
{
    JournalInfo info;
    info.fileName = fileName;
    SqliteDb db;
    info.error = openJournal(db, fileName);
    if (info.error.isEmpty()) {
        SqliteStatement started(db, "SELECT value FROM meta WHERE name = 'started'");
        if (started.step() == SQLITE_ROW)
            info.started = utcFromMSecsSinceEpoch(started.integer(0));
        SqliteStatement count(db, "SELECT count(*), max(recorded) FROM rows WHERE length(url) > 0");
        if (count.step() == SQLITE_ROW) {
            info.addresses = count.integer(0);
            if (!count.isNull(1))
                info.lastAddress = utcFromMSecsSinceEpoch(count.integer(1));
        } else {
            info.error = cannotRead(fileName, db.errorMessage());
        }
    }
    if (!info.started.isValid())
        info.started = QFileInfo(fileName).lastModified().toUTC();
    return info;
}

} // namespace

QList<JournalInfo> unfinishedJournals(const QString &folder)
{
    QList<JournalInfo> journals;
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    for (const QFileInfo &file : files) {
        const auto lock = lockLeftJournal(file.filePath());
        if (lock)
            journals << summarize(file.filePath());
    }
    std::stable_sort(journals.begin(), journals.end(),
                     [](const JournalInfo &a, const JournalInfo &b) { return a.started < b.started; });
    return journals;
}

JournalContents readJournal(const QString &fileName, const JournalProgress &progress)
{
    JournalContents contents;
    SqliteDb db;
    int format = 0;
    contents.error = openJournal(db, fileName, &format);
    if (!contents.error.isEmpty())
        return contents;

    SqliteStatement headings(db, "SELECT name, value FROM meta WHERE name IN ('heading0', 'heading1')");
    while (headings.step() == SQLITE_ROW)
        contents.headings[headings.text(0) == QLatin1String("heading1") ? 1 : 0] = headings.blob(1);
    qint64 total = -1;
    {
        SqliteStatement count(db, "SELECT count(*) FROM rows");
        if (count.step() == SQLITE_ROW)
            total = count.integer(0);
    }

    // The table is walked in the order of the rows' ids; a bad page stops the walk, and the rows
    // past it are then read walking back from the end.
    struct Read
    {
        qint64 pos;
        quint64 id;
        JournalRow row;
    };
    std::vector<Read> rows;
    rows.reserve(size_t(std::max<qint64>(total, 0)));
    qint64 lastId = -1;
    const auto walk = [&](const char *order) {
        const QByteArray sql = QByteArray("SELECT ") + journalschema::rowColumns(format) + " FROM rows WHERE id > ?1 ORDER BY id "
            + order;
        SqliteStatement select(db, sql.constData());
        if (!select.isValid())
            return db.errorCode() & 0xff;
        select.bind(1, lastId);
        int rc;
        while ((rc = select.step()) == SQLITE_ROW) {
            // A damaged page can give a row SQLite does not see as damaged: one whose columns that
            // are never NULL are. It is lost with its page rather than read as an empty row.
            for (int col = 1; col <= 6; ++col)
                if (select.isNull(col))
                    return SQLITE_CORRUPT;
            rows.push_back({select.integer(1), quint64(select.integer(0)), journalschema::readRow(select)});
            if (*order == 'A')
                lastId = select.integer(0);
            if (rows.size() % 1024 == 0 && progress
                && !progress(qint64(rows.size()), std::max(total, qint64(rows.size()))))
                return SQLITE_INTERRUPT;
        }
        return rc;
    };
    int rc = walk("ASC");
    const bool damaged = rc != SQLITE_DONE && rc != SQLITE_INTERRUPT;
    const QString fault = damaged ? db.errorMessage() : QString();
    if (damaged)
        rc = walk("DESC");
    if (rc == SQLITE_INTERRUPT) {
        contents.canceled = true;
        contents.error = QStringLiteral("The journal was not read: the reading was canceled.");
        return contents;
    }
    if (damaged && rows.empty()) {
        contents.error = cannotRead(fileName, fault);
        return contents;
    }

    std::stable_sort(rows.begin(), rows.end(), [](const Read &a, const Read &b) { return a.pos < b.pos; });
    contents.rows.reserve(qsizetype(rows.size()));
    contents.rowIds.reserve(qsizetype(rows.size()));
    for (Read &row : rows) {
        contents.rows.append(std::move(row.row));
        contents.rowIds.append(row.id);
    }
    // The exchanges, in a table of their own since format 2; one that cannot be read is lost alone.
    bool exchangesLost = false;
    if (format >= 2) {
        QHash<qint64, qsizetype> indexOf; // an exchange's id in the file -> its place in contents
        SqliteStatement select(db, "SELECT id, record FROM exchanges ORDER BY id");
        int stepped = SQLITE_DONE;
        while (select.isValid() && (stepped = select.step()) == SQLITE_ROW) {
            if (std::optional<Exchange> e = exchangeFromRecord(select.blob(1))) {
                indexOf.insert(select.integer(0), contents.exchanges.size());
                contents.exchanges.append(std::move(*e));
            } else {
                exchangesLost = true;
            }
        }
        exchangesLost = exchangesLost || !select.isValid() || stepped != SQLITE_DONE;
        // Since format 3 a WebSocket's messages follow, in their order; a message that cannot be
        // read, or whose exchange was lost, is lost alone.
        if (format >= 3) {
            SqliteStatement messages(db, "SELECT exchange, record FROM messages ORDER BY exchange, seq");
            while (messages.isValid() && (stepped = messages.step()) == SQLITE_ROW) {
                const auto at = indexOf.constFind(messages.integer(0));
                std::optional<WebSocketMessage> m = webSocketMessageFromRecord(messages.blob(1));
                if (at != indexOf.cend() && m)
                    contents.exchanges[*at].messages.append(std::move(*m));
                else
                    exchangesLost = true;
            }
            exchangesLost = exchangesLost || !messages.isValid() || stepped != SQLITE_DONE;
        }
    }
    if (damaged) {
        contents.damage = total > contents.rows.size()
            ? QStringLiteral("The journal was damaged: %1 of its %2 rows could not be read.")
                  .arg(total - contents.rows.size())
                  .arg(total)
            : QStringLiteral("The journal was damaged: some of its rows could not be read.");
    }
    if (exchangesLost && contents.damage.isEmpty())
        contents.damage = QStringLiteral("The journal was damaged: some of its responses could not be read.");
    if (progress)
        progress(contents.rows.size(), contents.rows.size());
    return contents;
}

bool discardJournal(const QString &fileName)
{
    const auto lock = lockLeftJournal(fileName);
    if (!lock)
        return false;
    bool removed = true;
    for (const QString &name : QStringList{fileName} + journalschema::companionNames(fileName))
        removed = (!QFile::exists(name) || QFile::remove(name)) && removed;
    return removed;
}

QString restoreQuestion(const JournalInfo &info)
{
    QString count = info.addresses == 1 ? QStringLiteral("1 address")
                                        : QStringLiteral("%1 addresses").arg(info.addresses);
    if (info.lastAddress.isValid())
        count += QStringLiteral(", the last at %1")
                     .arg(info.lastAddress.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return QStringLiteral("Trailscribe did not close normally. Restore the list it was recording? (%1)").arg(count);
}

void restoreInto(RecordingSession &session, const JournalContents &contents)
{
    for (int col = 0; col < RecordingSession::kColumns; ++col) {
        if (!contents.headings[size_t(col)].isNull())
            session.setHeading(col, contents.headings[size_t(col)]);
    }
    // A row's exchange goes in with it; the others after the rows.
    QHash<quint64, qsizetype> rowAt;
    for (qsizetype i = 0; i < contents.rowIds.size(); ++i)
        rowAt.insert(contents.rowIds[i], i);
    QList<SessionRow> rows;
    rows.reserve(contents.rows.size());
    for (const JournalRow &row : contents.rows)
        rows.append({row.url, row.request, row.postText, row.postFollowsBody, {}});
    QList<Exchange> others;
    for (const Exchange &e : contents.exchanges) {
        const auto at = e.rowId ? rowAt.constFind(e.rowId) : rowAt.constEnd();
        if (at != rowAt.constEnd() && !rows[*at].exchange) {
            rows[*at].exchange = e;
        } else {
            others.append(e);
            others.back().rowId = 0;
        }
    }
    session.importRows(std::move(rows));
    for (Exchange &e : others)
        session.addExchange(std::move(e));
}
