/*
 * Runs a journal's SQLite database on a thread of its own. Callers on other threads queue
 * operations under a mutex. run() takes the whole queue each interval, or sooner when flush() or
 * finish() wakes it, and Store::write commits it in one transaction. Store::open makes a new
 * owner-only file guarded by a lock file, switches it to WAL and creates the tables. Any reason
 * returned by open or write ends the loop; the files are then removed and failed() is emitted.
 * Emptied chunks return to a spare list so that enqueue seldom allocates.
 */
#include "journal/journalwriter.h"

#include "journal/journalschema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSet>

#include <sqlite3.h>

#include <cerrno>
#include <memory>

namespace {

// Owner-only read, write and search. open() applies this to the folder when any group or other bit
// is set on it.
constexpr QFileDevice::Permissions kPrivateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner
    | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Every group and other permission bit; any one of them on the folder makes open() narrow it to
// kPrivateFolder.
constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup
    | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Wraps a reason into the sentence shown to the user. For example, "the disk is full" becomes "The
// journal stopped: the disk is full."
QString stopped(const QString &why)
{
    return QStringLiteral("The journal stopped: %1.").arg(why);
}

QString diskFull()
{
    return stopped(QStringLiteral("the disk is full"));
}

QString lockedByAnother()
{
    return stopped(QStringLiteral("its file is locked by another program"));
}

QString folderNotWritable(const QString &folder)
{
    return stopped(QStringLiteral("its folder %1 cannot be written").arg(QDir::toNativeSeparators(folder)));
}

QString fileNotWritable(const QString &fileName)
{
    return stopped(QStringLiteral("its file %1 cannot be written").arg(QDir::toNativeSeparators(fileName)));
}

// Why SQLite failed, in the words the program shows.
QString reasonOf(const SqliteDb &db, const QString &fileName)
{
    // Extended result codes carry the primary code in their low byte, so the mask turns, for
    // example, SQLITE_BUSY_SNAPSHOT into SQLITE_BUSY before comparing.
    const int code = db.errorCode() & 0xff;
    // The system error is tested beside the code, so an ENOSPC or EDQUOT reported under another
    // code still reads as a full disk.
    const int sys = db.systemError();
    if (code == SQLITE_FULL || sys == ENOSPC || sys == EDQUOT)
        return diskFull();
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return lockedByAnother();
    if (code == SQLITE_READONLY || code == SQLITE_PERM || code == SQLITE_CANTOPEN || sys == EACCES || sys == EROFS
        || sys == EPERM)
        return fileNotWritable(fileName);
    // Any other failure passes SQLite's own message through.
    return stopped(db.errorMessage());
}

// The queue's chunks of changes, and how many emptied ones are kept for it (about 3 MB).
constexpr size_t kChunk = 256;
// run() gives emptied chunks back to m_spare only up to this count; the rest are freed with their
// batch.
constexpr size_t kSpareChunks = 64;

} // namespace

// The database side, used by the writer's thread alone.
class JournalWriter::Store
{
public:
    // An empty string when the journal is ready, else why it is not.
    QString open(const QString &folder, const QString &fileName);
    // Commits one batch in a single transaction. Returns an empty string on success; otherwise it
    // rolls back and returns the reason.
    QString write(const Batch &batch);
    // Closes the database, removes the journal's files and frees the lock.
    void removeFiles();

private:
    QString fault() const { return reasonOf(m_db, m_fileName); }

    QString m_fileName;
    // Held from open() until removeFiles(). A second program whose tryLock fails on it reports the
    // journal as locked by another.
    std::unique_ptr<QLockFile> m_lock;
    // Set only once open() has created the file itself, so removeFiles() never deletes a journal
    // that existed before this store.
    bool m_created = false;
    SqliteDb m_db;
    // Prepared once in open() and reused after each reset(). removeFiles() destroys them before
    // the database they were prepared on closes.
    std::unique_ptr<SqliteStatement> m_put, m_remove, m_place, m_meta, m_putExchange, m_putMessage;
};

QString JournalWriter::Store::open(const QString &folder, const QString &fileName)
{
    m_fileName = fileName;
    // mkpath(".") makes the folder and any missing parents, and succeeds when the folder is
    // already there.
    QDir dir(folder);
    if (!dir.mkpath(QStringLiteral(".")))
        return stopped(QStringLiteral("its folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)));
    // The bodies hold passwords: the folder and every file in it are the user's alone.
    if ((QFileInfo(folder).permissions() & kOthers) && !QFile::setPermissions(folder, kPrivateFolder))
        return stopped(QStringLiteral("its folder %1 cannot be made private").arg(QDir::toNativeSeparators(folder)));

    m_lock = std::make_unique<QLockFile>(journalschema::lockName(fileName));
    m_lock->setStaleLockTime(0); // a running program's lock is never stale, however old
    // tryLock(0) tries once without waiting. LockFailedError means someone else holds the lock;
    // any other error means the lock file could not be written.
    if (!m_lock->tryLock(0)) {
        const bool held = m_lock->error() == QLockFile::LockFailedError;
        m_lock.reset();
        return held ? lockedByAnother() : folderNotWritable(folder);
    }

    QFile file(fileName);
    // NewOnly refuses an existing file, so a journal left by another run is never reused or
    // overwritten. An existing file reads as locked by another, a ResourceError as a full disk,
    // and anything else as an unwritable folder.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kPrivateFile))
        return file.exists() ? lockedByAnother() : file.error() == QFileDevice::ResourceError ? diskFull()
                                                                                            : folderNotWritable(folder);
    file.close();
    // From here on, removeFiles() deletes the file, even when the setup below fails.
    m_created = true;

    // SQLite makes its -wal and -shm files with the permissions of the database's.
    if (!m_db.open(fileName))
        return fault();
    // A statement waits up to one second for another connection's lock before failing with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db.handle(), 1000);
    // Closing does not copy the log back into the database; removeFiles() deletes both right after
    // closing.
    sqlite3_db_config(m_db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    {
        SqliteStatement mode(m_db, "PRAGMA journal_mode=WAL");
        if (mode.step() != SQLITE_ROW || mode.text(0) != QLatin1String("wal"))
            return fault();
    }
    // NORMAL: a commit is in the file once written, which a killed program does not undo.
    if (!m_db.exec("PRAGMA synchronous=NORMAL; PRAGMA secure_delete=ON; PRAGMA journal_size_limit=16777216;")
        || !m_db.exec("BEGIN") || !m_db.exec(journalschema::kCreate))
        return fault();
    // Prepared inside the still-open transaction, after the tables they name exist. The tables and
    // the meta rows are committed together at the end of open().
    m_put = std::make_unique<SqliteStatement>(m_db, journalschema::insertRowSql().constData());
    m_remove = std::make_unique<SqliteStatement>(m_db, "DELETE FROM rows WHERE id = ?1");
    m_place = std::make_unique<SqliteStatement>(m_db, "UPDATE rows SET pos = ?2 WHERE id = ?1");
    // Keyed by name, so writing a name again replaces its value. The headings rely on this.
    m_meta = std::make_unique<SqliteStatement>(m_db, "INSERT OR REPLACE INTO meta(name, value) VALUES(?1, ?2)");
    // OR REPLACE lets a later PutExchange of the same id overwrite the record committed earlier.
    m_putExchange = std::make_unique<SqliteStatement>(m_db, "INSERT OR REPLACE INTO exchanges(id, record) VALUES(?1, ?2)");
    // Keyed by (exchange, seq), so a message number written again replaces its record.
    m_putMessage = std::make_unique<SqliteStatement>(
        m_db, "INSERT OR REPLACE INTO messages(exchange, seq, record) VALUES(?1, ?2, ?3)");
    if (!m_put->isValid() || !m_remove->isValid() || !m_place->isValid() || !m_meta->isValid() || !m_putExchange->isValid()
        || !m_putMessage->isValid())
        return fault();
    // Binds, steps and resets m_meta for one name. The reset lets the same statement run again for
    // the next name.
    const auto meta = [this](const char *name, qint64 value) {
        m_meta->bind(1, QString::fromLatin1(name));
        m_meta->bind(2, value);
        const bool ok = m_meta->step() == SQLITE_DONE;
        m_meta->reset();
        return ok;
    };
    if (!meta("format", journalschema::kFormat) || !meta("started", QDateTime::currentMSecsSinceEpoch())
        || !meta("pid", QCoreApplication::applicationPid()) || !m_db.exec("COMMIT"))
        return fault();
    return {};
}

QString JournalWriter::Store::write(const Batch &batch)
{
    // Flattens the chunks into one list of pointers so the batch can be scanned by index and
    // backwards. The Ops themselves stay in their chunks.
    std::vector<const Op *> ops;
    for (const std::vector<Op> &chunk : batch.chunks)
        for (const Op &op : chunk)
            ops.push_back(&op);
    // A clear makes everything before it moot; of a row's puts only the last counts, and none
    // of a row removed in the same batch.
    size_t first = 0;
    // Finds the last Clear from the end; with none, first stays 0. For example, ops Put 5, Clear,
    // Put 7 give first = 1, so Put 5 is never written.
    for (size_t i = ops.size(); i-- > 0;) {
        if (ops[i]->kind == Op::Clear) {
            first = i;
            break;
        }
    }
    // Later puts overwrite earlier ones in the hashes, so each id maps to the index of its last
    // put. For example, puts of row 5 at indexes 2 and 6 leave lastPut[5] = 6.
    QHash<quint64, size_t> lastPut, lastExchangePut;
    QSet<quint64> removed;
    for (size_t i = first; i < ops.size(); ++i) {
        if (ops[i]->kind == Op::Put)
            lastPut.insert(ops[i]->id, i);
        else if (ops[i]->kind == Op::PutExchange)
            lastExchangePut.insert(ops[i]->id, i);
        else if (ops[i]->kind == Op::Remove)
            removed.insert(ops[i]->id);
    }

    // IMMEDIATE takes the write lock at the start, so a lock held elsewhere fails here, after the
    // busy timeout, rather than partway through the ops.
    if (!m_db.exec("BEGIN IMMEDIATE"))
        return fault();
    // Set when any table is emptied, which calls for a truncating checkpoint after the commit.
    bool cleared = false;
    // Steps a statement once and resets it for its next binding. Any result but SQLITE_DONE is a
    // failure.
    const auto run = [](SqliteStatement &s) {
        const bool ok = s.step() == SQLITE_DONE;
        s.reset();
        return ok;
    };
    for (size_t i = first; i < ops.size(); ++i) {
        const Op &op = *ops[i];
        bool ok = true;
        switch (op.kind) {
        // Empties all three tables, including what earlier batches committed.
        case Op::Clear:
            ok = m_db.exec("DELETE FROM rows; DELETE FROM exchanges; DELETE FROM messages");
            cleared = true;
            break;
        case Op::Put:
            // A row put again later in the batch, or removed anywhere in it, is skipped. The
            // Remove still deletes a copy committed earlier.
            if (lastPut.value(op.id) != i || removed.contains(op.id))
                continue;
            journalschema::bindRow(*m_put, op.id, op.pos, op.row);
            ok = run(*m_put);
            break;
        case Op::Remove:
            m_remove->bind(1, qint64(op.id));
            ok = run(*m_remove);
            break;
        // On an id with no row, the UPDATE changes nothing and still succeeds.
        case Op::Place:
            m_place->bind(1, qint64(op.id));
            m_place->bind(2, op.pos);
            ok = run(*m_place);
            break;
        case Op::PutExchange: {
            if (lastExchangePut.value(op.id) != i)
                continue;
            // Bound without a copy: the record lives until the statement has run.
            const QByteArray record = exchangeRecord(*op.exchange);
            m_putExchange->bind(1, qint64(op.id));
            m_putExchange->bind(2, record);
            ok = run(*m_putExchange);
            break;
        }
        case Op::PutMessages:
            // Message k is stored under seq op.pos + k; for example, first = 10 with 3 messages
            // writes seq 10, 11 and 12. The loop stops at the first failure.
            for (qsizetype k = 0; ok && k < op.messages.size(); ++k) {
                const QByteArray record = webSocketMessageRecord(op.messages[k]);
                m_putMessage->bind(1, qint64(op.id));
                m_putMessage->bind(2, op.pos + k);
                m_putMessage->bind(3, record);
                ok = run(*m_putMessage);
            }
            break;
        // Empties exchanges and their messages but leaves rows.
        case Op::ClearExchanges:
            ok = m_db.exec("DELETE FROM exchanges; DELETE FROM messages");
            cleared = true;
            break;
        }
        // The reason is read before ROLLBACK, so the rollback's own outcome cannot replace it.
        // None of the batch stays in the file.
        if (!ok) {
            const QString reason = fault();
            m_db.exec("ROLLBACK");
            return reason;
        }
    }
    // The headings go to meta as heading0 and heading1, inside the same transaction as the ops.
    if (batch.headings) {
        for (int col = 0; col < 2; ++col) {
            m_meta->bind(1, QStringLiteral("heading%1").arg(col));
            m_meta->bind(2, (*batch.headings)[size_t(col)]);
            if (!run(*m_meta)) {
                const QString reason = fault();
                m_db.exec("ROLLBACK");
                return reason;
            }
        }
    }
    if (!m_db.exec("COMMIT")) {
        const QString reason = fault();
        m_db.exec("ROLLBACK");
        return reason;
    }
    // Secure delete zeroed the cleared rows in the pages; the log still holds the old frames
    // until its pages are copied back and it is cut to nothing.
    if (cleared && !m_db.exec("PRAGMA wal_checkpoint(TRUNCATE)"))
        return fault();
    return {};
}

// The statements go before the database they were prepared on closes.
void JournalWriter::Store::removeFiles()
{
    m_put.reset();
    m_remove.reset();
    m_place.reset();
    m_meta.reset();
    m_putExchange.reset();
    m_putMessage.reset();
    m_db.close();
    // Only a file this store created is deleted, together with SQLite's -wal and -shm companions.
    if (m_created) {
        QFile::remove(m_fileName);
        for (const QString &name : journalschema::companionNames(m_fileName))
            QFile::remove(name);
    }
    m_lock.reset(); // unlocks, which removes the lock file
}

// Nothing is opened here. run() opens the database on the new thread.
JournalWriter::JournalWriter(const QString &folder, const QString &fileName, int intervalMs)
    : m_folder(folder), m_fileName(fileName), m_intervalMs(intervalMs)
{
}

// Stops and joins the thread before the members it uses are destroyed.
JournalWriter::~JournalWriter()
{
    finish();
}

// Called from any thread. The relaxed flag skips the mutex once the journal has failed; under the
// lock, a stopping or ended writer drops the op.
void JournalWriter::enqueue(Op &&op)
{
    if (m_failed.load(std::memory_order_relaxed))
        return;
    QMutexLocker lock(&m_mutex);
    if (m_stop || m_done)
        return;
    std::vector<std::vector<Op>> &chunks = m_queued.chunks;
    // A row is put several times as its address, request and body come: only the last is kept.
    if (op.kind == Op::Put && !chunks.empty() && chunks.back().back().kind == Op::Put
        && chunks.back().back().id == op.id) {
        chunks.back().back() = std::move(op);
        return;
    }
    // A Clear makes every queued op moot; the dropped chunks are freed, not kept as spares. Queued
    // headings survive.
    if (op.kind == Op::Clear)
        chunks.clear();
    // A new chunk is started when none exists or the last one is full. It is taken from m_spare
    // when one is there, or else made with kChunk reserved.
    if (chunks.empty() || chunks.back().size() == kChunk) {
        if (!m_spare.empty()) {
            chunks.push_back(std::move(m_spare.back()));
            m_spare.pop_back();
        } else {
            chunks.emplace_back();
            chunks.back().reserve(kChunk);
        }
    }
    chunks.back().push_back(std::move(op));
}

void JournalWriter::put(quint64 id, qint64 pos, JournalRow &&row)
{
    enqueue(Op{Op::Put, id, pos, std::move(row), {}, {}});
}

void JournalWriter::remove(quint64 id)
{
    enqueue(Op{Op::Remove, id, 0, {}, {}, {}});
}

void JournalWriter::place(quint64 id, qint64 pos)
{
    enqueue(Op{Op::Place, id, pos, {}, {}, {}});
}

void JournalWriter::clear()
{
    enqueue(Op{Op::Clear, 0, 0, {}, {}, {}});
}

void JournalWriter::putExchange(std::shared_ptr<const Exchange> exchange)
{
    // The id is read before the pointer is moved into the Op.
    const quint64 id = exchange->id;
    enqueue(Op{Op::PutExchange, id, 0, {}, std::move(exchange), {}});
}

void JournalWriter::putWebSocketMessages(quint64 id, qsizetype first, QList<WebSocketMessage> messages)
{
    enqueue(Op{Op::PutMessages, id, qint64(first), {}, {}, std::move(messages)});
}

void JournalWriter::clearExchanges()
{
    enqueue(Op{Op::ClearExchanges, 0, 0, {}, {}, {}});
}

void JournalWriter::setHeadings(const std::array<QByteArray, 2> &headings)
{
    if (m_failed.load(std::memory_order_relaxed))
        return;
    QMutexLocker lock(&m_mutex);
    // Only the latest headings are kept. They are written at the next commit, even in a batch with
    // no ops.
    m_queued.headings = headings;
}

void JournalWriter::flush()
{
    QMutexLocker lock(&m_mutex);
    if (m_done || m_stop)
        return;
    // Each call takes a new ticket and wakes the thread. run() sets m_flushDone to the newest
    // ticket it saw when it took its batch. For example, callers holding tickets 4 and 5 both
    // return once a batch taken after both is written.
    const quint64 wanted = ++m_flushWanted;
    m_wake.wakeAll();
    // Also returns when the thread has ended, whether the batch was committed or not.
    while (m_flushDone < wanted && !m_done)
        m_flushed.wait(&m_mutex);
}

void JournalWriter::finish()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stop = true;
        m_wake.wakeAll();
    }
    // A second call finds the thread ended, and wait() returns at once.
    wait();
}

QString JournalWriter::failure() const
{
    QMutexLocker lock(&m_mutex);
    return m_failure;
}

void JournalWriter::fail(const QString &reason)
{
    {
        QMutexLocker lock(&m_mutex);
        m_failure = reason;
    }
    m_failed.store(true);
    // Emitted on the writer's thread.
    emit failed(reason);
}

void JournalWriter::run()
{
    // Lives on this thread's stack, so the database is opened, used and closed on one thread.
    Store store;
    QString reason = store.open(m_folder, m_fileName);
    while (reason.isEmpty()) {
        Batch batch;
        quint64 flushTarget = 0;
        {
            QMutexLocker lock(&m_mutex);
            // Sleeps for the interval unless a flush is pending or a stop was asked. enqueue does
            // not wake it; only flush() and finish() do.
            if (!m_stop && m_flushWanted == m_flushDone)
                m_wake.wait(&m_mutex, QDeadlineTimer(m_intervalMs));
            if (m_stop)
                break; // a normal end: what is still queued goes with the files
            // The swap takes the whole queue at once and leaves m_queued empty, so callers keep
            // queuing while this batch is written without the lock.
            std::swap(batch, m_queued);
            // The ticket is read together with the batch. A flush asked later is served by the
            // next round.
            flushTarget = m_flushWanted;
        }
        // An empty round writes nothing but still reports its ticket done.
        if (!batch.chunks.empty() || batch.headings)
            reason = store.write(batch);
        for (std::vector<Op> &chunk : batch.chunks)
            chunk.clear(); // the rows' bytes are let go of here, not under the lock
        QMutexLocker lock(&m_mutex);
        // Emptied chunks keep their capacity for reuse; any beyond kSpareChunks are freed with the
        // batch.
        while (!batch.chunks.empty() && m_spare.size() < kSpareChunks) {
            m_spare.push_back(std::move(batch.chunks.back()));
            batch.chunks.pop_back();
        }
        // Set even when the write failed, so waiting flushes return; the loop then ends on the
        // reason.
        m_flushDone = flushTarget;
        m_flushed.wakeAll();
    }
    // Reached both on a normal stop and after a failure.
    store.removeFiles();
    if (!reason.isEmpty())
        fail(reason);
    QMutexLocker lock(&m_mutex);
    m_done = true;
    // What is still queued is dropped. Later enqueue calls return at once because m_done is set.
    m_queued = Batch();
    m_spare.clear();
    // Wakes any flush() still waiting; it returns on m_done.
    m_flushed.wakeAll();
}
