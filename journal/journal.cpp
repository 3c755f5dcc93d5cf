/*
 * Mirrors a RecordingSession's list into an on-disk journal through a JournalWriter, which does
 * the file work. The session calls the follower methods with row ranges. The journal keeps
 * m_entries in step with the list, giving each row an id and an order key, and hands rows, moves
 * and removals to the writer. The row most recently added, or changed on its own, is held open and
 * written only when another row changes, its timer fires or flush() runs. Exchanges are gathered
 * in sets and written in batches on a second timer, and every path checks following() so nothing
 * is written after finish() or a writer failure.
 */
#include "journal/journal.h"

#include "core/recordingsession.h"
#include "journal/journalwriter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <atomic>
#include <limits>

namespace {

// Order keys leave room between rows for rows put before others later.
constexpr qint64 kStep = qint64(1) << 32;
// A row's address, request and body come one after another: the row is queued once they have
// come, at the latest this long after it last changed.
constexpr int kOpenRowMs = 100;

// Unique among running programs, and among the journals of one.
QString newJournalName()
{
    // The counter tells apart journals that one process makes in the same millisecond, and the
    // process id tells apart processes.
    static std::atomic<int> made{0};
    return QStringLiteral("trailscribe-%1-%2-%3.db")
        .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")))
        .arg(QCoreApplication::applicationPid())
        .arg(++made);
}

} // namespace

Journal::Journal(RecordingSession *session, QObject *parent) : Journal(session, Options(), parent) {}

// With a null session no timers or signals are set up and nothing is ever followed, since
// following() needs m_model.
Journal::Journal(RecordingSession *session, const Options &options, QObject *parent) : QObject(parent), m_model(session)
{
    const QString folder = options.folder.isEmpty() ? defaultFolder() : options.folder;
    const QString name = options.fileName.isEmpty() ? newJournalName() : options.fileName;
    m_writer = std::make_unique<JournalWriter>(folder, QDir(folder).filePath(name), options.commitIntervalMs);
    // The connection is queued, so the writer's failure reaches writerFailed on this object's
    // thread.
    connect(m_writer.get(), &JournalWriter::failed, this, &Journal::writerFailed, Qt::QueuedConnection);
    if (session) {
        session->addFollower(this);
        m_openRowTimer.setSingleShot(true);
        m_openRowTimer.setInterval(kOpenRowMs);
        connect(&m_openRowTimer, &QTimer::timeout, this, &Journal::takeOpenRow);
        m_exchangeTimer.setSingleShot(true);
        m_exchangeTimer.setInterval(kOpenRowMs);
        connect(&m_exchangeTimer, &QTimer::timeout, this, &Journal::writeExchanges);
        connect(session, &RecordingSession::exchangeChanged, this, &Journal::exchangeChanged);
        connect(session, &RecordingSession::webSocketMessageAdded, this, &Journal::webSocketMessageAdded);
        connect(session, &RecordingSession::exchangesReset, this, &Journal::exchangesReset);
        // The session's present headings, rows and exchanges are handed to the writer before it is
        // started.
        headingsChanged();
        reset(false);
        exchangesReset();
    }
    m_writer->start();
}

Journal::~Journal()
{
    finish();
}

QString Journal::defaultFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .filePath(QStringLiteral("journals"));
}

QString Journal::fileName() const
{
    return m_writer->fileName();
}

bool Journal::isRecording() const
{
    return !m_finished && !m_writer->hasFailed();
}

QString Journal::errorText() const
{
    return m_writer->failure();
}

void Journal::flush()
{
    // The open row and the pending exchanges are handed over first, so that the writer's flush
    // covers them.
    takeOpenRow();
    writeExchanges();
    m_writer->flush();
}

void Journal::finish()
{
    // The destructor calls finish() again after an explicit finish(), and this flag makes that
    // second call do nothing.
    if (m_finished)
        return;
    m_finished = true;
    // Stopping the timers and dropping m_openRow means that a row still open and any queued
    // exchanges are not written.
    m_openRowTimer.stop();
    m_exchangeTimer.stop();
    // m_model is a QPointer, so a session that is already destroyed is skipped here.
    if (m_model) {
        m_model->removeFollower(this);
    }
    m_writer->finish();
    m_entries = {};
    m_openRow = -1;
}

bool Journal::following() const
{
    return !m_finished && m_model && !m_writer->hasFailed();
}

JournalRow Journal::snapshot(int row) const
{
    JournalRow r;
    r.url = m_model->url(row);
    r.request = m_model->request(row);
    r.postFollowsBody = m_model->postTextFollowsBody(row);
    // A text that follows the body is made from it when read back.
    if (!r.postFollowsBody)
        r.postText = m_model->postText(row);
    return r;
}

void Journal::rowsInserted(int first, int last)
{
    if (!following())
        return;
    const int count = last - first + 1;
    const size_t at = size_t(first);
    // atEnd also holds for the first insert into an empty list, where at is 0 and the size is 0.
    const bool atEnd = at == m_entries.size();
    // Keys for the new rows, spread over the room between their neighbours.
    const qint64 low = at > 0 ? m_entries[at - 1].pos : atEnd ? 0 : m_entries[at].pos - kStep * (count + 1);
    const qint64 high = atEnd ? std::numeric_limits<qint64>::max() : m_entries[at].pos;
    const qint64 step = atEnd ? kStep : (high - low) / (count + 1);
    // The keys lack room when the neighbours are too close for a step of at least 1 (keys 10 and
    // 12 with 3 new rows give (12 − 10) / 4 = 0), or when keys past the end would reach the top of
    // qint64.
    const bool roomy = step > 0 && (!atEnd || low < high - kStep * (count + 1));
    m_entries.insert(m_entries.begin() + first, size_t(count), Entry{});
    for (int i = 0; i < count; ++i)
        m_entries[at + size_t(i)] = {m_model->idAt(first + i), low + step * (i + 1)};
    // renumber skips the new rows, because they are written whole just below with their new keys.
    if (!roomy)
        renumber(first, last);
    // The open row is tracked by index, so rows put before it shift it by count.
    if (m_openRow >= first)
        m_openRow += count;
    // The previous open row is written before the new ones.
    takeOpenRow();
    // Every new row but the last is written now; the last stays open, since its address, request
    // and body arrive in later changes.
    for (int r = first; r < last; ++r)
        putRow(r);
    openRow(last);
}

void Journal::putRow(int row)
{
    // A script row shows an exchange, which the journal keeps apart; the row is made again from it.
    if (!m_model->isScriptRow(row))
        m_writer->put(m_entries[size_t(row)].id, m_entries[size_t(row)].pos, snapshot(row));
}

void Journal::openRow(int row)
{
    // m_openId lets takeOpenRow find the row again if rows before it come and go.
    m_openRow = row;
    m_openId = m_entries[size_t(row)].id;
    // A running timer is not restarted, so its timeout takes whichever row is open when it fires.
    if (!m_openRowTimer.isActive())
        m_openRowTimer.start();
}

void Journal::takeOpenRow()
{
    if (m_openRow < 0)
        return;
    int row = m_openRow;
    // m_openRow is cleared first, so neither a stopped journal nor a lost row is tried again.
    m_openRow = -1;
    if (!following())
        return;
    // The index normally still holds the id; otherwise the row is looked up by id, and a row no
    // longer in the list is dropped.
    if (size_t(row) >= m_entries.size() || m_entries[size_t(row)].id != m_openId) {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(), [this](const Entry &e) { return e.id == m_openId; });
        if (it == m_entries.end())
            return;
        row = int(it - m_entries.begin());
    }
    putRow(row);
}

void Journal::renumber(int skipFirst, int skipLast)
{
    for (size_t i = 0; i < m_entries.size(); ++i) {
        // Keys become kStep, 2·kStep, 3·kStep and so on, in list order.
        m_entries[i].pos = kStep * qint64(i + 1);
        // Rows in the skipped range get their new keys only in memory, because the caller writes
        // them.
        if (int(i) < skipFirst || int(i) > skipLast)
            m_writer->place(m_entries[i].id, m_entries[i].pos);
    }
}

void Journal::rowsRemoved(int first, int last)
{
    if (!following())
        return;
    // Example: with the open row at 7 and rows 2 to 4 removed, the open row becomes 4.
    if (m_openRow > last)
        m_openRow -= last - first + 1;
    else if (m_openRow >= first)
        m_openRow = -1; // gone with the others
    // The file's rows are removed by id before the entries that hold those ids are erased.
    for (int r = first; r <= last; ++r)
        m_writer->remove(m_entries[size_t(r)].id);
    m_entries.erase(m_entries.begin() + first, m_entries.begin() + last + 1);
}

void Journal::rowsChanged(int first, int last, unsigned)
{
    // The row being written is taken when it is done with (m_openRow is -1 once stopped).
    if (first == last && first == m_openRow && m_entries[size_t(first)].id == m_openId)
        return;
    if (!following())
        return;
    // Any other change first writes the open row; a single changed row then becomes the open one,
    // while a range is written at once.
    takeOpenRow();
    if (first == last) {
        openRow(first);
        return;
    }
    for (int r = first; r <= last; ++r)
        putRow(r);
}

void Journal::reset(bool clear)
{
    if (!following())
        return;
    // Rows are rebuilt from the list with evenly spaced keys, so an old open row index would no
    // longer point at the right row.
    m_openRow = -1;
    // With clear, the file's rows are emptied first; the constructor passes false.
    if (clear)
        m_writer->clear();
    m_entries.clear();
    const int rows = m_model->rows();
    for (int r = 0; r < rows; ++r) {
        m_entries.push_back({m_model->idAt(r), kStep * qint64(r + 1)});
        putRow(r);
    }
}

void Journal::rowsBlanked()
{
    reset(true);
    exchangesReset(); // a clear of the rows takes the exchanges with it
}

void Journal::exchangeChanged(quint64 id)
{
    writeLater(m_changedExchanges, id);
}

void Journal::webSocketMessageAdded(quint64 id)
{
    writeLater(m_grownExchanges, id);
}

void Journal::writeLater(std::unordered_set<quint64> &exchanges, quint64 id)
{
    if (!following())
        return;
    // Ids are kept in a set, so an exchange that changes many times before the timer fires is
    // written once.
    exchanges.insert(id);
    // The timer is only started, never restarted, so a batch is written at most kOpenRowMs after
    // its first queued change.
    if (!m_exchangeTimer.isActive())
        m_exchangeTimer.start();
}

void Journal::exchangesReset()
{
    if (!following())
        return;
    // The writer's exchanges are dropped and every exchange in the session is queued again, with
    // message counts restarting from zero so that all messages are written anew.
    m_changedExchanges.clear();
    m_grownExchanges.clear();
    m_messagesWritten.clear();
    m_writer->clearExchanges();
    for (const Exchange &e : m_model->exchanges())
        m_changedExchanges.insert(e.id);
    writeExchanges();
}

void Journal::writeExchanges()
{
    // The batch is taken now whether the timer or a direct call from flush() or exchangesReset()
    // brought it here, so any pending timeout is cancelled.
    m_exchangeTimer.stop();
    // A journal that has stopped drops whatever was queued.
    if (!following()) {
        m_changedExchanges.clear();
        m_grownExchanges.clear();
        return;
    }
    // A copy shares the exchange's bytes; its record is made on the journal's thread. A
    // WebSocket's messages go apart from it, each once: a socket open for hours is not written
    // whole again with every message.
    for (quint64 id : m_changedExchanges) {
        if (const Exchange *e = m_model->exchange(id)) {
            auto record = std::make_shared<Exchange>(*e);
            record->messages.clear();
            m_writer->putExchange(std::move(record));
            // A changed exchange's record is written without its messages, so its messages are
            // checked below too; messages already written are not sent again.
            m_grownExchanges.insert(id);
        }
    }
    for (quint64 id : m_grownExchanges) {
        const Exchange *e = m_model->exchange(id);
        if (!e || e->messages.isEmpty())
            continue;
        // An id not seen before starts at 0 written. Example: with 5 written and 8 now held,
        // messages 5 to 7 go with start index 5, and the count becomes 8.
        qsizetype &written = m_messagesWritten[id];
        if (e->messages.size() > written) {
            m_writer->putWebSocketMessages(id, written, e->messages.mid(written));
            written = e->messages.size();
        }
    }
    m_changedExchanges.clear();
    m_grownExchanges.clear();
}

void Journal::headingsChanged()
{
    // Both headings are sent together, whichever one changed.
    if (following())
        m_writer->setHeadings({m_model->heading(0), m_model->heading(1)});
}

void Journal::writerFailed(const QString &reason)
{
    // Only the first failure is reported, and none is reported after finish().
    if (!m_error.isEmpty() || m_finished)
        return;
    m_error = reason;
    // The list mirror and the open row are dropped, since nothing more is written.
    m_entries = {};
    m_openRow = -1;
    emit stopped(reason);
}
