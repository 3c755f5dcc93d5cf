#pragma once

#include "core/requestlistfollower.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <memory>
#include <vector>

class JournalWriter;
class RecordingSession;
struct JournalRow;

// Keeps a journal of a list as it changes, in an SQLite file of its own, so that the list can be
// rebuilt after the program was killed: a row that has been in the list for a second is in the
// file. The list's side only queues what changed; a thread of the journal's own writes it.
//
// Each running program has its own journal, locked while it runs. The folder is the user's alone
// (0700), the files too (0600); clearing the list overwrites the cleared rows in the file. A
// normal end (finish(), or the destructor) removes the files.
//
// When the journal cannot go on (its folder cannot be made or written, the disk is full, its
// file is locked by another program) it stops for good: it says why once, with stopped(), and
// the list goes on without it.
class Journal : public QObject, private RequestListFollower
{
    Q_OBJECT
public:
    struct Options
    {
        QString folder;   // empty: defaultFolder()
        QString fileName; // the journal's name in the folder; empty: one made from the time and process
        int commitIntervalMs = 250;
    };

    explicit Journal(RecordingSession *session, QObject *parent = nullptr);
    Journal(RecordingSession *session, const Options &options, QObject *parent = nullptr);
    ~Journal() override;

    // The "journals" folder in the user's data folder for the program.
    static QString defaultFolder();

    QString fileName() const;
    bool isRecording() const;
    // Why the journal stopped; empty while it records.
    QString errorText() const;

    // Waits until everything that changed before is in the file (or the journal has stopped).
    void flush();
    // Stops following the list and removes the journal's files.
    void finish();

signals:
    void stopped(const QString &reason);

private:
    std::unordered_set<quint64> m_changedExchanges;
    // WebSockets with messages not yet written, and how many of each are written.
    std::unordered_set<quint64> m_grownExchanges;
    std::unordered_map<quint64, qsizetype> m_messagesWritten;
    QTimer m_exchangeTimer;

    struct Entry
    {
        quint64 id;
        qint64 pos;
    };

    bool following() const;
    JournalRow snapshot(int row) const;
    // The list's changes, told by plain calls: a row recorded costs the list no signal delivery.
    void rowsInserted(int first, int last) override;
    void rowsRemoved(int first, int last) override;
    void rowsChanged(int first, int last, unsigned changes) override;
    void headingsChanged() override;
    void rowsBlanked() override;
    void reset(bool clear);
    void renumber(int skipFirst, int skipLast);
    void putRow(int row);
    void openRow(int row);
    void takeOpenRow();
    void writerFailed(const QString &reason);
    // The exchanges: those changed are written a moment after their last change (a WebSocket's
    // messages come many at a time), off this thread.
    void exchangeChanged(quint64 id);
    void webSocketMessageAdded(quint64 id);
    void writeLater(std::unordered_set<quint64> &exchanges, quint64 id);
    void exchangesReset();
    void writeExchanges();

    QPointer<RecordingSession> m_model;
    std::unique_ptr<JournalWriter> m_writer;
    // The rows' ids and order keys, in the list's order.
    std::deque<Entry> m_entries;
    // The row being written, queued when done with: when another row changes or is added, or
    // the timer runs out.
    int m_openRow = -1;
    quint64 m_openId = 0;
    QTimer m_openRowTimer;
    QString m_error;
    bool m_finished = false;
};
