#pragma once

#include "core/requestlistfollower.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <vector>

class RecordingSession;

// Case-insensitive byte search, as the find bar matches: the ASCII letters A-Z and a-z are the
// same letter; every other byte must be equal. Texts are 8-bit, so a letter beyond ASCII (an "é"
// in UTF-8 or in a one-byte code page) matches only itself, in the same case: "été" finds "été"
// but not "ÉTÉ". The needle is given folded (foldAscii).
QByteArray foldAscii(QByteArrayView text);
// Where the folded needle first occurs in text at or after from; -1 when it does not. An empty
// needle is found at from. When it is not found and sawZero is given, *sawZero tells whether
// the text holds a zero byte.
qsizetype findFolded(QByteArrayView text, QByteArrayView foldedNeedle, qsizetype from = 0,
                     bool *sawZero = nullptr);

// Finds the rows of the recording session whose address or POST text (as the cell shows it) holds
// a needle. The scan runs in slices (run, step) so that the user-interface thread stays free: it
// starts at a given row, goes to the end, then wraps to the first row. Starting again cancels
// the scan under way. The list may change at any time: rows added, removed, changed or all
// cleared. While a needle is set, the search follows the list (RequestListFollower) and keeps its
// matches right: it re-tests a changed row that it had already passed, and starts again from the
// origin after the list is cleared.
// The matches found so far are the rows in ascending order (matchAt, matchCount).
class ListSearch : public QObject, private RequestListFollower
{
    Q_OBJECT
public:
    explicit ListSearch(RecordingSession *session, QObject *parent = nullptr);
    ~ListSearch() override;

    // A new needle, searched from fromRow on (held to the list). An empty needle matches no row
    // and is done at once. When the needle holds the previous one (ignoring case) and that search
    // was done, only the rows that matched it are scanned again.
    void start(const QByteArray &needle, int fromRow);
    // Scans at most maxRows rows; returns whether the search is done.
    bool step(int maxRows);
    // Scans until done or until budget has passed; returns whether the search is done.
    bool run(std::chrono::nanoseconds budget);

    QByteArray needle() const { return m_needle; }
    bool isDone() const { return m_phase == Phase::Done; }
    int origin() const { return m_origin; }

    int matchCount() const { return int(m_before.size() + m_after.size()); }
    int matchAt(int i) const;
    // The position of row among the matches, or -1 when the row is not (yet) one.
    int indexOf(int row) const;
    // The first match at or after the origin, wrapping to the first row; -1 while it is not
    // known yet (the scan has not reached it) or when there is none.
    int firstFromOrigin() const;
    // The match after (before) row, wrapping around; -1 when there is none.
    int nextMatch(int row) const;
    int previousMatch(int row) const;

    // Whether the row's address or POST text holds the needle, tested now.
    bool rowMatches(int row) const;
    // The first column of the row that holds the needle (the address, then the POST text), or
    // -1 when neither does.
    int columnOf(int row) const;

signals:
    // The matches or the scan's state changed: by a slice, by the list's changes, or by the
    // list being cleared, after which the scan starts again from the origin.
    void changed();

private:
    enum class Phase { ToEnd, FromStart, Done };

    void scan(int maxRows);
    // Appends the rows from..to-1 that match, in order.
    void collect(int from, int to, std::vector<int> &matches) const;
    int lowerBound(int row) const; // the first position whose match is >= row
    bool isScanned(int row) const;
    void addMatch(int row);
    void dropMatch(int row);
    void restart();
    void follow(bool on);
    // The list's changes, told by the session while a needle is set.
    void rowsInserted(int first, int last) override;
    void rowsRemoved(int first, int last) override;
    void rowsChanged(int first, int last, unsigned changes) override;
    void headingsChanged() override {}
    void rowsBlanked() override;
    void retest(int row);

    QPointer<RecordingSession> m_model;
    bool m_following = false;
    QByteArray m_needle; // folded
    Phase m_phase = Phase::Done;
    int m_origin = 0;
    int m_next = 0;
    // Rows that can match; empty for every row. Set when a longer needle narrows a finished
    // search; dropped when rows are added or removed.
    std::vector<bool> m_candidates;
    std::vector<int> m_before; // matches below the origin, ascending
    std::vector<int> m_after;  // matches at or above the origin, ascending
};
