/*
 * Holds the recorded request list as a deque of rows in rising id order. Doubts, load failures and
 * hand-written POST texts live in maps keyed by row id, and a flag on each row says whether it has
 * an entry. Exchanges sit in a second id-ordered list and are tied to rows through m_rowExchanges.
 * Rows and exchanges draw their ids from one count, so an exchange with no row can appear, while
 * script requests are shown, as a script row carrying the exchange's own id. Every edit tells the
 * registered followers: inserts and removals are bracketed before and after, and changes are
 * reported as bit masks. Removals hand back a Removed bundle that putBack restores, and imports
 * run as beginImport, then importSlice and importExchanges, then finishImport or cancelImport.
 */
#include "core/recordingsession.h"

#include "core/freeelsewhere.h"
#include "core/listcolumn.h"


#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>

namespace {
// An empty array that url() and body() return by reference for a row out of range, so they never
// hand back a reference to a temporary.
const QByteArray kNoText;

// The bytes without their zero bytes; the same bytes, not a copy, when they hold none.
QByteArray withoutZeroBytes(const QByteArray &bytes)
{
    if (!bytes.contains('\0'))
        return bytes;
    QByteArray text = bytes;
    // Every zero byte goes, wherever it sits: "a\0b\0" becomes "ab".
    text.removeIf([](char c) { return c == '\0'; });
    return text;
}
} // namespace

// The POST text a row would show for this record when it is not written by hand. setBody compares
// it with a hand-written text it is about to drop.
QByteArray postTextOf(const RequestRecord &request)
{
    return postTextDropsZeroBytes(request.window) ? withoutZeroBytes(request.body) : request.body;
}

// The list starts with one empty row, which recordNavigation or an import fills first.
RecordingSession::RecordingSession(QObject *parent) : QObject(parent)
{
    m_rows.push_back(newRow());
}

RecordingSession::~RecordingSession() = default;

// ---- reading ---------------------------------------------------------------------------------

quint64 RecordingSession::idAt(int row) const
{
    // 0 stands for no row here, and rowOf answers -1 for it.
    return row >= 0 && row < rows() ? rowAt(row).id : 0;
}

int RecordingSession::rowOf(quint64 id) const
{
    if (id == 0)
        return -1;
    // Ids rise with the position: rows are only ever added at the end, and new ids are given in
    // the list's order.
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), id, [](const Row &r, quint64 v) { return r.id < v; });
    // With ids 3, 5 and 9, rowOf(5) lands on 5 and answers 1. rowOf(6) lands on 9, which differs,
    // and answers -1.
    return it != m_rows.end() && it->id == id ? int(it - m_rows.begin()) : -1;
}

const QByteArray &RecordingSession::url(int row) const
{
    return row >= 0 && row < rows() ? rowAt(row).url : kNoText;
}

// A hand-written text is read from m_handTexts. A missing entry there means an empty text, because
// setCellText stores none for an empty one. Otherwise the text is made from the body each time it
// is asked for.
QByteArray RecordingSession::postText(int row) const
{
    if (row < 0 || row >= rows())
        return {};
    const Row &r = rowAt(row);
    if (r.ownText) {
        const auto it = m_handTexts.find(r.id);
        return it != m_handTexts.end() ? it->second : QByteArray();
    }
    return postTextDropsZeroBytes(r.window) ? withoutZeroBytes(r.body) : r.body;
}

// Only the URL and POST columns carry text; any other column reads empty.
QByteArray RecordingSession::cellText(int col, int row) const
{
    return col == UrlColumn ? url(row) : col == PostDataColumn ? postText(row) : QByteArray();
}

// True while the POST cell is made from the body. False once the text has been written by hand or
// imported as its own text.
bool RecordingSession::postTextFollowsBody(int row) const
{
    return row >= 0 && row < rows() && !rowAt(row).ownText;
}

// Rebuilds the record from the row and the side maps; the URL and id are not part of it. Doubt and
// failure are looked up only when the row's flags say an entry exists.
RequestRecord RecordingSession::request(int row) const
{
    RequestRecord request;
    if (row < 0 || row >= rows())
        return request;
    const Row &r = rowAt(row);
    request.method = r.method;
    request.body = r.body;
    request.contentType = r.contentType;
    request.recorded = r.recorded;
    request.window = r.window;
    request.frame = r.frame;
    request.source = r.source;
    request.boundaryRemade = r.boundaryRemade;
    if (r.form)
        request.form = *r.form;
    if (r.hasDoubt)
        request.doubt = doubt(row);
    if (r.hasFailure)
        request.failure = failure(row);
    return request;
}

const QByteArray &RecordingSession::body(int row) const
{
    return row >= 0 && row < rows() ? rowAt(row).body : kNoText;
}

RequestWindow RecordingSession::window(int row) const
{
    return row >= 0 && row < rows() ? rowAt(row).window : RequestWindow::Unknown;
}

QString RecordingSession::doubt(int row) const
{
    if (row < 0 || row >= rows() || !rowAt(row).hasDoubt)
        return {};
    const auto it = m_doubts.find(rowAt(row).id);
    return it != m_doubts.end() ? it->second : QString();
}

LoadFailure RecordingSession::failure(int row) const
{
    if (row < 0 || row >= rows() || !rowAt(row).hasFailure)
        return {};
    const auto it = m_failures.find(rowAt(row).id);
    return it != m_failures.end() ? it->second : LoadFailure();
}

QByteArray RecordingSession::heading(int col) const
{
    return col >= 0 && col < kColumns ? m_headings[size_t(col)] : QByteArray();
}

// A row counts as empty when it has no URL, no method and no POST text. For a row with a
// hand-written text that text decides, and its body is not looked at.
bool RecordingSession::isEmptyRow(const Row &r) const
{
    if (!r.url.isEmpty() || !r.method.isEmpty())
        return false;
    if (!r.ownText)
        return r.body.isEmpty();
    const auto it = m_handTexts.find(r.id);
    return it == m_handTexts.end() || it->second.isEmpty();
}

bool RecordingSession::lastRowIsEmpty() const
{
    return !m_rows.empty() && isEmptyRow(m_rows.back());
}

// ---- writing ---------------------------------------------------------------------------------

RecordingSession::Row RecordingSession::newRow()
{
    // Each row takes the next id from the count that exchanges share, so rows made later carry
    // larger ids, which rowOf's binary search relies on.
    Row r;
    r.id = m_nextId++;
    return r;
}

// Returns the position of the first new row. For a count of zero or less nothing is added or told,
// and the current row count comes back. With 5 rows and a count of 2, followers hear of rows 5 to
// 6 before and after they exist.
int RecordingSession::appendEmptyRows(int count)
{
    const int first = rows();
    if (count <= 0)
        return first;
    tell([first, count](RequestListFollower *f) { f->rowsAboutToBeInserted(first, first + count - 1); });
    for (int i = 0; i < count; ++i)
        m_rows.push_back(newRow());
    tell([first, count](RequestListFollower *f) { f->rowsInserted(first, first + count - 1); });
    return first;
}

// The last row is filled when its URL is empty; otherwise an empty row is added first. The URL
// change is reported together with whatever assign finds changed.
quint64 RecordingSession::recordNavigation(const QByteArray &url, const RequestRecord &request)
{
    if (m_rows.empty() || !m_rows.back().url.isEmpty())
        appendEmptyRows(1);
    const int last = rows() - 1;
    Row &r = rowAt(last);
    r.url = url;
    changed(last, UrlTextChanged | assign(r, request));
    return r.id;
}

bool RecordingSession::attachBody(quint64 id, const CapturedBody &captured)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    // Starting from the row's current record keeps its window, frame and failure; only the body
    // and what describes it are replaced.
    RequestRecord request = this->request(row);
    request.method = "POST";
    request.body = captured.body;
    request.contentType = captured.contentType;
    // bodyContentType is given the request with the captured type already in it, so this order of
    // steps matters.
    request.contentType = bodyContentType(request);
    request.doubt = captured.doubt;
    request.source = captured.source;
    request.boundaryRemade = captured.boundaryRemade;
    request.form = captured.form;
    // The time is set only when the row had no method yet, so a second body for the same row keeps
    // the first time.
    if (rowAt(row).method.isEmpty())
        request.recorded = QDateTime::currentDateTimeUtc();
    return setBody(id, request);
}

// Gives the row a new record and drops any hand-written POST text, so the cell follows the body
// again. The text's change is judged here against the old hand text, because assign only compares
// bodies for rows that are not hand-written.
bool RecordingSession::setBody(quint64 id, const RequestRecord &request)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    Row &r = rowAt(row);
    unsigned changes = 0;
    if (r.ownText) {
        const auto own = m_handTexts.find(r.id);
        const QByteArray before = own != m_handTexts.end() ? own->second : QByteArray();
        if (own != m_handTexts.end())
            m_handTexts.erase(own);
        r.ownText = false;
        // The text changes unless the body's reads the same.
        if (before != postTextOf(request))
            changes |= PostTextChanged;
    }
    changed(row, changes | assign(r, request));
    return true;
}

// Compares each field with the record before writing it, so the returned bits name only what
// differs. The URL, id, script flag and hand-text flag stay as they are. Followers are not told
// here: callers pass the bits to changed() or report the row themselves.
unsigned RecordingSession::assign(Row &r, const RequestRecord &request)
{
    unsigned changes = 0;
    // The map is indexed only when the flag is set, so no empty entry is made for a row without a
    // doubt.
    const QString before = r.hasDoubt ? m_doubts[r.id] : QString();
    if (before != request.doubt || r.boundaryRemade != request.boundaryRemade)
        changes |= DoubtChanged;
    if (r.method != request.method || r.recorded != request.recorded || r.window != request.window
        || r.frame != request.frame)
        changes |= SummaryChanged;
    // For a hand-written text a new body leaves the shown text unchanged, so no bit is set.
    if (!r.ownText && (r.body != request.body || r.window != request.window))
        changes |= PostTextChanged;
    const auto failed = r.hasFailure ? m_failures.find(r.id) : m_failures.end();
    if ((failed != m_failures.end() ? failed->second : LoadFailure()) != request.failure)
        changes |= FailureChanged;
    if ((r.form ? *r.form : FormFacts()) != request.form)
        changes |= FormChanged;
    r.method = request.method;
    r.body = request.body;
    r.contentType = request.contentType;
    r.recorded = request.recorded;
    r.window = request.window;
    r.frame = request.frame;
    r.source = request.source;
    r.boundaryRemade = request.boundaryRemade;
    // The form is rebuilt only when it differs. An empty form is stored as no pointer, which
    // request() reads back as an empty FormFacts.
    if (changes & FormChanged)
        r.form = request.form.isEmpty() ? nullptr : std::make_unique<const FormFacts>(request.form);
    shareCommon(r.method);
    shareCommon(r.contentType);
    r.hasDoubt = !request.doubt.isEmpty();
    if (r.hasDoubt)
        m_doubts[r.id] = request.doubt;
    else
        m_doubts.erase(r.id);
    r.hasFailure = !request.failure.isEmpty();
    if (r.hasFailure)
        m_failures[r.id] = request.failure;
    else
        m_failures.erase(r.id);
    return changes;
}

// The URL column sets the URL. Every other column sets the POST text as hand-written, and the row
// stays hand-written even when the text is empty: it then reads back as empty rather than
// following the body again.
bool RecordingSession::setCellText(quint64 id, int col, const QByteArray &text)
{
    const int row = rowOf(id);
    if (row < 0 || col < 0 || col >= kColumns)
        return false;
    Row &r = rowAt(row);
    if (col == UrlColumn) {
        r.url = text;
        changed(row, UrlTextChanged);
    } else {
        r.ownText = true;
        if (text.isEmpty())
            m_handTexts.erase(r.id);
        else
            m_handTexts[r.id] = text;
        changed(row, PostTextChanged);
    }
    return true;
}

bool RecordingSession::setRequest(quint64 id, const RequestRecord &request)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    // The bits come only from assign, so an unchanged record tells followers nothing.
    changed(row, assign(rowAt(row), request));
    return true;
}

bool RecordingSession::setDoubt(quint64 id, const QString &doubt)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    // Goes through a full record so that assign reports the doubt change. An equal doubt returns
    // true without any notice.
    RequestRecord request = this->request(row);
    if (request.doubt == doubt)
        return true;
    request.doubt = doubt;
    changed(row, assign(rowAt(row), request));
    return true;
}

bool RecordingSession::setFailure(quint64 id, const LoadFailure &failure)
{
    const int row = rowOf(id);
    if (row < 0)
        return false;
    Row &r = rowAt(row);
    // Compares with the stored failure first, so setting the same one again tells no one. Only the
    // failure fields are touched.
    if (this->failure(row) == failure)
        return true;
    r.hasFailure = !failure.isEmpty();
    if (r.hasFailure)
        m_failures[id] = failure;
    else
        m_failures.erase(id);
    changed(row, FailureChanged);
    return true;
}

// Followers hear of it even when the text is unchanged.
void RecordingSession::setHeading(int col, const QByteArray &text)
{
    if (col < 0 || col >= kColumns)
        return;
    m_headings[size_t(col)] = text;
    tell([](RequestListFollower *f) { f->headingsChanged(); });
}

// Drops the row's entries from the side maps. The flags tell which maps hold one, so no lookups
// are made in the others.
void RecordingSession::forget(const Row &r)
{
    if (r.hasDoubt)
        m_doubts.erase(r.id);
    if (r.hasFailure)
        m_failures.erase(r.id);
    if (r.ownText)
        m_handTexts.erase(r.id);
}

// Removes rows first to last, both included. With into, each row and its side entries are moved
// there for putBack; without it, they are only dropped. Followers hear before and after.
void RecordingSession::removeRange(int first, int last, Removed *into)
{
    tell([first, last](RequestListFollower *f) { f->rowsAboutToBeRemoved(first, last); });
    if (into) {
        for (int row = first; row <= last; ++row) {
            Row &r = rowAt(row);
            if (r.hasDoubt)
                into->doubts[r.id] = m_doubts[r.id];
            if (r.hasFailure)
                into->failures[r.id] = m_failures[r.id];
            if (r.ownText) {
                const auto own = m_handTexts.find(r.id);
                if (own != m_handTexts.end())
                    into->ownTexts[r.id] = own->second;
            }
            into->rows.push_back(std::move(r));
        }
    }
    // The pass over the rows is skipped when all three maps are empty.
    if (!m_doubts.empty() || !m_failures.empty() || !m_handTexts.empty()) {
        for (int row = first; row <= last; ++row)
            forget(rowAt(row));
    }
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    tell([first, last](RequestListFollower *f) { f->rowsRemoved(first, last); });
}

// A removal can take the last row; the list is then given an empty one, so it still has a row to
// show.
void RecordingSession::keepOneRow()
{
    if (m_rows.empty())
        appendEmptyRows(1);
}

// Ids not in the list are ignored, and repeats count once. Positions 2, 3, 4 and 7 go as two runs,
// first 7 alone, then 2 to 4, so removing one run does not shift the positions of the next.
RecordingSession::Removed RecordingSession::remove(const QList<quint64> &ids)
{
    std::vector<int> positions;
    positions.reserve(size_t(ids.size()));
    for (quint64 id : ids) {
        const int row = rowOf(id);
        if (row >= 0)
            positions.push_back(row);
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    // Runs of neighbouring rows go at once, from the end, so that the positions still hold.
    std::vector<Removed> runs;
    size_t end = positions.size();
    while (end > 0) {
        size_t begin = end - 1;
        while (begin > 0 && positions[begin - 1] == positions[begin] - 1)
            --begin;
        runs.emplace_back();
        removeRange(positions[begin], positions[end - 1], &runs.back());
        end = begin;
    }
    keepOneRow();
    Removed removed;
    // The runs were taken from the end, so walking them backwards rebuilds the rows in list order,
    // 2, 3, 4, 7, as putBack expects.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        std::move(run->rows.begin(), run->rows.end(), std::back_inserter(removed.rows));
        removed.doubts.merge(run->doubts);
        removed.failures.merge(run->failures);
        removed.ownTexts.merge(run->ownTexts);
    }
    // Exchanges tied to the removed rows, and those of removed script rows, leave with them.
    takeExchanges(removed, false);
    return removed;
}

// Undoes remove or clear. Exchanges go back first, in id order and skipping any already present,
// with their row ties. Then rows go back in runs, each run in one insert between the rows whose
// ids surround it.
void RecordingSession::putBack(Removed removed)
{
    // While script requests are hidden their rows are not restored, though their exchanges still
    // are.
    if (!m_showScripts)
        std::erase_if(removed.rows, [](const Row &r) { return r.script; });
    const bool exchangesBack = !removed.exchanges.empty();
    if (exchangesBack) {
        for (Exchange &e : removed.exchanges) {
            auto at = std::lower_bound(m_exchanges.begin(), m_exchanges.end(), e.id,
                                       [](const Exchange &x, quint64 v) { return x.id < v; });
            if (at != m_exchanges.end() && at->id == e.id)
                continue;
            if (e.rowId)
                m_rowExchanges[e.rowId] = e.id;
            m_exchanges.insert(at, std::move(e));
        }
        exchangesWereReset();
    }
    if (removed.rows.empty()) {
        // With no rows to put back, script rows for the returned exchanges are still made when
        // they are shown.
        if (exchangesBack && m_showScripts)
            syncScriptRows();
        return;
    }
    // The rows taken are in id order, as the list's are: each run of them goes back in one step.
    size_t next = 0;
    while (next < removed.rows.size()) {
        // Where the next row goes among the rows there are, and how many of the taken rows go
        // there together (those before the next row of the list).
        const quint64 id = removed.rows[next].id;
        auto at = std::lower_bound(m_rows.begin(), m_rows.end(), id, [](const Row &r, quint64 v) { return r.id < v; });
        if (at != m_rows.end() && at->id == id) {
            ++next; // already there
            continue;
        }
        // With list ids 1, 5, 9 and taken ids 3, 4, 7: id 3 lands before 5, so 3 and 4 go in
        // together at position 1. Then 7 lands before 9 in 1, 3, 4, 5, 9 and goes in at position
        // 4.
        const int first = int(at - m_rows.begin());
        // Rows come back before the first row of a later id: the list's empty last row, made
        // after them, stays last.
        const quint64 limit = at != m_rows.end() ? at->id : std::numeric_limits<quint64>::max();
        size_t stop = next;
        while (stop < removed.rows.size() && removed.rows[stop].id < limit)
            ++stop;
        const int count = int(stop - next);
        tell([first, count](RequestListFollower *f) { f->rowsAboutToBeInserted(first, first + count - 1); });
        for (size_t i = next; i < stop; ++i) {
            Row &r = removed.rows[i];
            // A set flag means the bundle holds this row's entry.
            if (r.hasDoubt)
                m_doubts[r.id] = removed.doubts[r.id];
            if (r.hasFailure)
                m_failures[r.id] = removed.failures[r.id];
            if (r.ownText) {
                const auto own = removed.ownTexts.find(r.id);
                if (own != removed.ownTexts.end())
                    m_handTexts[r.id] = own->second;
            }
        }
        m_rows.insert(m_rows.begin() + first, std::make_move_iterator(removed.rows.begin() + qsizetype(next)),
                      std::make_move_iterator(removed.rows.begin() + qsizetype(stop)));
        tell([first, count](RequestListFollower *f) { f->rowsInserted(first, first + count - 1); });
        next = stop;
    }
    if (exchangesBack && m_showScripts)
        syncScriptRows();
}

// The list keeps at least one row. Shrinking drops rows from the end for good: 10 rows resized to
// 4 removes rows 4 to 9 with nothing kept.
void RecordingSession::resizeRows(int count)
{
    count = std::max(1, count);
    if (count > rows())
        appendEmptyRows(count - rows());
    else if (count < rows())
        removeRange(count, rows() - 1, nullptr);
}

// Keeps the number of rows but replaces each with a fresh, empty row with a new id, so ids held
// elsewhere no longer find a row. All side maps and exchanges are dropped, and followers hear one
// blanking instead of a change for each row.
void RecordingSession::blankRows()
{
    tell([](RequestListFollower *f) { f->rowsAboutToBeBlanked(); });
    for (Row &r : m_rows)
        r = newRow();
    m_doubts.clear();
    m_failures.clear();
    m_handTexts.clear();
    tell([](RequestListFollower *f) { f->rowsBlanked(); });
    if (!m_exchanges.empty()) {
        m_exchanges.clear();
        m_rowExchanges.clear();
        exchangesWereReset();
    }
}

// Hands back every non-empty row, all side entries and all exchanges for putBack, and leaves a
// single new empty row.
RecordingSession::Removed RecordingSession::clear()
{
    tell([](RequestListFollower *f) { f->rowsAboutToBeBlanked(); });
    Removed removed;
    removed.rows.reserve(m_rows.size());
    for (Row &r : m_rows)
        if (!isEmptyRow(r))
            removed.rows.push_back(std::move(r));
    removed.doubts = std::move(m_doubts);
    removed.failures = std::move(m_failures);
    removed.ownTexts = std::move(m_handTexts);
    takeExchanges(removed, true);
    // A moved-from map is valid but not known to be empty; assigning {} makes it empty before the
    // session uses it again.
    m_doubts = {};
    m_failures = {};
    m_handTexts = {};
    // What is left of the rows (their shells, the texts and bodies moved out above) goes on another
    // thread when there are many.
    std::deque<Row> old = std::move(m_rows);
    // The same for the deque, which then gets the one empty row.
    m_rows = std::deque<Row>();
    m_rows.push_back(newRow());
    const size_t count = old.size();
    freeElsewhere(std::move(old), count);
    tell([](RequestListFollower *f) { f->rowsBlanked(); });
    return removed;
}

// ---- rows read back --------------------------------------------------------------------------

quint64 RecordingSession::beginImport(ImportMode mode)
{
    // Opens a batch and returns its key. firstNewId is the lowest id any row or exchange made by
    // this batch can have, since the count only rises. In Replace mode the rows there now are
    // noted, to go when the batch finishes.
    const quint64 batch = m_nextBatch++;
    Import &import = m_imports[batch];
    import.mode = mode;
    import.firstNewId = m_nextId;
    if (mode == ImportMode::Replace) {
        // The empty last row is not one of them: the batch's first row takes it.
        const int kept = lastRowIsEmpty() ? rows() - 1 : rows();
        import.replaced.reserve(kept);
        for (int row = 0; row < kept; ++row)
            import.replaced.append(rowAt(row).id);
    }
    return batch;
}

// Writes an imported row: the URL and the hand text here, everything else through assign. assign's
// bits are dropped because the caller reports the row itself. A text that follows the body keeps
// no map entry.
void RecordingSession::putRow(int row, const SessionRow &source)
{
    Row &r = rowAt(row);
    r.url = source.url;
    r.ownText = !source.postFollowsBody;
    m_handTexts.erase(r.id);
    if (r.ownText && !source.postText.isEmpty())
        m_handTexts[r.id] = source.postText;
    assign(r, source.request);
}

// Adds one slice of a batch; an unknown batch or an empty slice does nothing. The first row fills
// the list's empty last row when there is one, and the rest are appended in one insert. Each new
// id is noted for cancelImport.
void RecordingSession::importSlice(quint64 batch, QList<SessionRow> slice)
{
    const auto found = m_imports.find(batch);
    if (found == m_imports.end() || slice.isEmpty())
        return;
    Import &import = found->second;
    qsizetype from = 0;
    // Each row's exchange is tied to it once the followers know of the row.
    std::vector<std::pair<quint64, PackedExchange>> ties;
    if (lastRowIsEmpty()) {
        const int last = rows() - 1;
        putRow(last, slice.first());
        import.ids.push_back(rowAt(last).id);
        if (slice.first().exchange)
            ties.emplace_back(rowAt(last).id, std::move(slice.first().exchange));
        // The row was rewritten whole, so every bit is reported.
        changed(last, UrlTextChanged | PostTextChanged | DoubtChanged | SummaryChanged | FailureChanged | FormChanged);
        from = 1;
    }
    const int count = int(slice.size() - from);
    if (count > 0) {
        const int first = rows();
        tell([first, count](RequestListFollower *f) { f->rowsAboutToBeInserted(first, first + count - 1); });
        for (qsizetype i = from; i < slice.size(); ++i) {
            m_rows.push_back(newRow());
            putRow(rows() - 1, slice[i]);
            import.ids.push_back(m_rows.back().id);
            if (slice[i].exchange)
                ties.emplace_back(m_rows.back().id, std::move(slice[i].exchange));
            slice[i] = SessionRow(); // let go of the source's copy now
        }
        tell([first, count](RequestListFollower *f) { f->rowsInserted(first, first + count - 1); });
    }
    // Each exchange gets a new id after the rows' ids. Because its row now exists, addExchange
    // ties it there instead of making it a script row.
    for (auto &[rowId, exchange] : ties) {
        Exchange x = exchange.unpack();
        exchange = {};
        x.rowId = rowId;
        addExchange(std::move(x));
    }
}

// Adds exchanges that belong to no row; addExchange gives them script rows when those are shown.
// Their ids are noted so that cancelImport can drop them.
void RecordingSession::importExchanges(quint64 batch, QList<PackedExchange> exchanges)
{
    const auto found = m_imports.find(batch);
    if (found == m_imports.end())
        return;
    for (PackedExchange &packed : exchanges) {
        Exchange x = packed.unpack();
        packed = {};
        x.rowId = 0;
        found->second.exchanges.push_back(addExchange(std::move(x)));
    }
}

// Removes the exchanges tied to no row for which keep is false; tied ones leave only with their
// rows. remove_if keeps the rest in id order, and the script rows of the removed ones go through
// syncScriptRows.
template<typename Keep>
void RecordingSession::dropOffListExchanges(Keep keep)
{
    const auto before = m_exchanges.size();
    m_exchanges.erase(std::remove_if(m_exchanges.begin(), m_exchanges.end(),
                                     [&keep](const Exchange &x) { return x.rowId == 0 && !keep(x); }),
                      m_exchanges.end());
    if (m_exchanges.size() != before) {
        syncScriptRows();
        exchangesWereReset();
    }
}

// Takes the batch's rows out, with the exchanges tied to them, and then drops the untied exchanges
// it added. The bundle from remove is not kept, so none of it can be put back.
void RecordingSession::cancelImport(quint64 batch)
{
    const auto found = m_imports.find(batch);
    if (found == m_imports.end())
        return;
    const std::vector<quint64> ids = std::move(found->second.ids);
    std::vector<quint64> exchanges = std::move(found->second.exchanges);
    m_imports.erase(found);
    remove(QList<quint64>(ids.begin(), ids.end()));
    if (!exchanges.empty()) {
        std::sort(exchanges.begin(), exchanges.end());
        dropOffListExchanges([&exchanges](const Exchange &x) { return !std::binary_search(exchanges.begin(), exchanges.end(), x.id); });
    }
}

// In Replace mode the rows noted at the start go now. So do the untied exchanges older than the
// batch, whose ids fall below firstNewId. In Add mode nothing is removed.
void RecordingSession::finishImport(quint64 batch)
{
    const auto found = m_imports.find(batch);
    if (found == m_imports.end())
        return;
    const QList<quint64> replaced = std::move(found->second.replaced);
    const bool replace = found->second.mode == ImportMode::Replace;
    const quint64 firstNewId = found->second.firstNewId;
    m_imports.erase(found);
    if (!replaced.isEmpty())
        remove(replaced);
    if (replace)
        dropOffListExchanges([firstNewId](const Exchange &x) { return x.id >= firstNewId; });
}

// A whole import in one step, adding to the list.
void RecordingSession::importRows(QList<SessionRow> rows)
{
    const quint64 batch = beginImport(ImportMode::Add);
    importSlice(batch, std::move(rows));
    finishImport(batch);
}

// ---- followers -------------------------------------------------------------------------------

void RecordingSession::changed(int row, unsigned changes)
{
    // Nothing is told for zero bits; otherwise the row is reported as the range from row to row.
    if (changes == 0)
        return;
    tell([row, changes](RequestListFollower *f) { f->rowsChanged(row, row, changes); });
}

// A null or already listed follower is ignored, so each follower is told once.
void RecordingSession::addFollower(RequestListFollower *follower)
{
    if (follower && std::find(m_followers.begin(), m_followers.end(), follower) == m_followers.end())
        m_followers.push_back(follower);
}

void RecordingSession::removeFollower(RequestListFollower *follower)
{
    std::erase(m_followers, follower);
}

// Assigning the stored copy makes the row share its data through Qt's implicit sharing. Once 64
// values are kept, new ones stay as the row's own copy.
void RecordingSession::shareCommon(QByteArray &bytes)
{
    // Methods and most Content-Types repeat from row to row: every row holds the same copy. A
    // multipart Content-Type names its own boundary, so only the first few are kept.
    constexpr qsizetype kMostShared = 64;
    if (bytes.isEmpty())
        return;
    const auto found = m_common.constFind(bytes);
    if (found != m_common.constEnd())
        bytes = *found;
    else if (m_common.size() < kMostShared)
        m_common.insert(bytes);
}

// Copies the cell data now, so the returned callback reads the list as it was even after the
// session changes; the shared pointer keeps the copy alive. Row 0 holds the headings, and data row
// n is list row n-1. Zero bytes are dropped when a cell is read, so the snapshot shares the bodies
// instead of making each text up front. Hand-written texts are stored as they are.
CellSource RecordingSession::cellsSnapshot() const
{
    struct Snapshot
    {
        std::array<QByteArray, kColumns> headings;
        std::vector<QByteArray> urls;
        std::vector<QByteArray> posts; // the POST text, or the body it is made from
        std::vector<bool> withoutZeros; // the POST text is the body without its zero bytes
    };
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->headings = m_headings;
    snapshot->urls.reserve(m_rows.size());
    snapshot->posts.reserve(m_rows.size());
    snapshot->withoutZeros.reserve(m_rows.size());
    for (int row = 0; row < rows(); ++row) {
        const Row &r = rowAt(row);
        snapshot->urls.push_back(r.url);
        snapshot->posts.push_back(r.ownText ? postText(row) : r.body);
        snapshot->withoutZeros.push_back(!r.ownText && postTextDropsZeroBytes(r.window));
    }
    CellSource cells;
    cells.rowCount = rows() + 1;
    cells.colCount = kColumns;
    cells.cellText = [snapshot](int col, int row) -> QByteArray {
        if (col < 0 || col >= kColumns)
            return {};
        if (row == 0)
            return snapshot->headings[size_t(col)];
        const size_t r = size_t(row - 1);
        if (col == UrlColumn)
            return snapshot->urls[r];
        return snapshot->withoutZeros[r] ? withoutZeroBytes(snapshot->posts[r]) : snapshot->posts[r];
    };
    return cells;
}

// A live view: each read asks the session as it is at that moment. The callback holds a reference
// to the session, so it must not be used after the session is gone. Row 0 reads the headings.
CellSource listCells(const RecordingSession &session)
{
    CellSource cells;
    cells.rowCount = session.rows() + 1;
    cells.colCount = RecordingSession::kColumns;
    cells.cellText = [&session](int col, int row) {
        return row == 0 ? session.heading(col) : session.cellText(col, row - 1);
    };
    return cells;
}

// ---- exchanges -------------------------------------------------------------------------------

int RecordingSession::exchangeIndex(quint64 id) const
{
    // m_exchanges stays in id order. New exchanges go at the end with a new, larger id, and
    // putBack inserts at the searched place.
    auto at = std::lower_bound(m_exchanges.begin(), m_exchanges.end(), id,
                               [](const Exchange &x, quint64 v) { return x.id < v; });
    return at != m_exchanges.end() && at->id == id ? int(at - m_exchanges.begin()) : -1;
}

// The exchange takes the next id from the count that rows share. A tie to a row that no longer
// exists is dropped, and the exchange then gets a script row when those are shown. The byte total
// is updated here unless a full recount is already due.
quint64 RecordingSession::addExchange(Exchange exchange)
{
    exchange.id = m_nextId++;
    if (exchange.rowId) {
        if (rowOf(exchange.rowId) < 0)
            exchange.rowId = 0; // its row went before its response came: a request of its own
        else
            m_rowExchanges[exchange.rowId] = exchange.id;
    }
    const quint64 id = exchange.id;
    const bool offTheRows = exchange.rowId == 0;
    if (!m_keptDirty)
        m_kept += keptBytes(exchange);
    m_exchanges.push_back(std::move(exchange));
    if (offTheRows && m_showScripts)
        insertScriptRows({id});
    emit exchangeChanged(id);
    return id;
}

bool RecordingSession::updateExchange(const Exchange &exchange)
{
    const int at = exchangeIndex(exchange.id);
    if (at < 0)
        return false;
    Exchange &e = m_exchanges[size_t(at)];
    const quint64 rowId = e.rowId; // the tie to a row is the session's to keep
    if (!m_keptDirty)
        m_kept += keptBytes(exchange) - keptBytes(e);
    e = exchange;
    e.rowId = rowId;
    if (rowId == 0 && m_showScripts) {
        // What a script row shows of its request can come after the request (its headers). Its
        // cells are left alone once written by hand.
        if (const int row = rowOf(e.id); row >= 0 && !rowAt(row).ownText)
            changed(row, takeScriptRequest(rowAt(row), e));
    }
    emit exchangeChanged(e.id);
    return true;
}

// Adds a message to an exchange and counts its bytes into the kept total; returns false for an
// unknown id.
bool RecordingSession::appendWebSocketMessage(quint64 id, WebSocketMessage message)
{
    const int at = exchangeIndex(id);
    if (at < 0)
        return false;
    if (!m_keptDirty)
        m_kept += message.data.size();
    m_exchanges[size_t(at)].messages.append(std::move(message));
    emit webSocketMessageAdded(id);
    return true;
}

// Counts response bodies and message data only; request bodies are not in the total.
qint64 RecordingSession::keptBytes(const Exchange &e)
{
    qint64 bytes = e.response.body.size();
    for (const WebSocketMessage &m : e.messages)
        bytes += m.data.size();
    return bytes;
}

// After a reset the total is counted again over all exchanges once, then kept up to date as
// exchanges are added and updated.
qint64 RecordingSession::keptResponseBytes() const
{
    if (m_keptDirty) {
        m_kept = 0;
        for (const Exchange &e : m_exchanges)
            m_kept += keptBytes(e);
        m_keptDirty = false;
    }
    return m_kept;
}

// Marks the byte total for a recount and tells listeners that the exchange list changed as a
// whole.
void RecordingSession::exchangesWereReset()
{
    m_keptDirty = true;
    emit exchangesReset();
}

// The pointer goes stale once exchanges are inserted into or erased from the list.
const Exchange *RecordingSession::exchange(quint64 id) const
{
    const int at = exchangeIndex(id);
    return at < 0 ? nullptr : &m_exchanges[size_t(at)];
}

// A tied row finds its exchange through the map. Otherwise the row's own id is tried, which only
// script rows share with an exchange.
const Exchange *RecordingSession::exchangeOfRow(quint64 rowId) const
{
    const auto it = m_rowExchanges.find(rowId);
    if (it != m_rowExchanges.end())
        return exchange(it->second);
    // Rows and exchanges draw their ids from one count: a row of an exchange's id is its script row.
    return m_showScripts ? exchange(rowId) : nullptr;
}

// Moves out the exchanges of the rows in `into` (all of them when `all`), in id order.
void RecordingSession::takeExchanges(Removed &into, bool all)
{
    if (m_exchanges.empty())
        return;
    if (all) {
        into.exchanges.assign(std::make_move_iterator(m_exchanges.begin()), std::make_move_iterator(m_exchanges.end()));
        m_exchanges.clear();
        m_rowExchanges.clear();
    } else {
        std::vector<quint64> ids;
        for (const Row &r : into.rows) {
            // A script row's exchange has the row's own id.
            if (r.script) {
                ids.push_back(r.id);
                continue;
            }
            const auto it = m_rowExchanges.find(r.id);
            if (it != m_rowExchanges.end()) {
                ids.push_back(it->second);
                m_rowExchanges.erase(it);
            }
        }
        if (ids.empty())
            return;
        std::sort(ids.begin(), ids.end());
        // Taken from the largest id down, then reversed, so the bundle ends up in id order.
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            const int at = exchangeIndex(*it);
            if (at < 0)
                continue;
            into.exchanges.push_back(std::move(m_exchanges[size_t(at)]));
            m_exchanges.erase(m_exchanges.begin() + at);
        }
        std::reverse(into.exchanges.begin(), into.exchanges.end());
    }
    exchangesWereReset();
}

// ---- script rows -----------------------------------------------------------------------------

bool RecordingSession::isScriptRow(int row) const
{
    return row >= 0 && row < rows() && rowAt(row).script;
}

// A script row has its exchange's kind. Any other row is a document when its frame is top-level
// and a frame otherwise.
ExchangeKind RecordingSession::rowKind(int row) const
{
    if (row < 0 || row >= rows())
        return ExchangeKind::Other;
    const Row &r = rowAt(row);
    if (r.script)
        return r.scriptKind;
    return r.frame == RequestFrame::TopLevel ? ExchangeKind::Document : ExchangeKind::Frame;
}

// Builds a script row for an exchange with the same id, URL and start time, using GET when no
// method was recorded, and takes the request body through takeScriptRequest.
RecordingSession::Row RecordingSession::scriptRow(const Exchange &exchange)
{
    Row r;
    r.id = exchange.id;
    r.script = true;
    r.scriptKind = exchange.kind;
    r.url = exchange.url;
    r.method = exchange.method.isEmpty() ? QByteArray("GET") : exchange.method;
    shareCommon(r.method);
    r.recorded = exchange.started;
    r.window = exchange.window;
    r.ownText = false;
    takeScriptRequest(r, exchange);
    return r;
}

// Refreshes a row's body, content type and doubt from the exchange's request and returns what
// changed; nothing is written when nothing differs. The source becomes Network when there is a
// body and None when there is not.
unsigned RecordingSession::takeScriptRequest(Row &r, const Exchange &exchange)
{
    QByteArray contentType = headerValue(exchange.requestHeaders, QLatin1String("content-type"));
    const bool doubt = !exchange.requestBodyDoubt.isEmpty();
    // m_doubts is indexed only when the row already has a doubt and the new one is set, so no
    // empty entry is made.
    const unsigned changes = (r.body != exchange.requestBody ? PostTextChanged : 0u)
                             | (r.hasDoubt != doubt || (doubt && m_doubts[r.id] != exchange.requestBodyDoubt) ? DoubtChanged : 0u)
                             | (r.contentType != contentType ? SummaryChanged : 0u);
    if (changes == 0)
        return 0;
    r.body = exchange.requestBody;
    r.contentType = std::move(contentType);
    shareCommon(r.contentType);
    r.source = r.body.isEmpty() ? BodySource::None : BodySource::Network;
    r.hasDoubt = doubt;
    if (doubt)
        m_doubts[r.id] = exchange.requestBodyDoubt;
    else
        m_doubts.erase(r.id);
    return changes;
}

// Expects ids in rising order. Ids already in the list, or with no exchange, are skipped. The rest
// go in groups, each group placed before the first row of a later id, as in putBack.
void RecordingSession::insertScriptRows(const std::vector<quint64> &exchangeIds)
{
    if (exchangeIds.empty())
        return;
    // The list's empty last row stays last: when it is older than the rows to come, it is made
    // again after them.
    const bool renewLastRow = lastRowIsEmpty() && m_rows.back().id < exchangeIds.back();
    if (renewLastRow)
        removeRange(rows() - 1, rows() - 1, nullptr);
    size_t next = 0;
    while (next < exchangeIds.size()) {
        const quint64 id = exchangeIds[next];
        auto at = std::lower_bound(m_rows.begin(), m_rows.end(), id, [](const Row &r, quint64 v) { return r.id < v; });
        if ((at != m_rows.end() && at->id == id) || exchangeIndex(id) < 0) {
            ++next;
            continue;
        }
        const int first = int(at - m_rows.begin());
        const quint64 limit = at != m_rows.end() ? at->id : std::numeric_limits<quint64>::max();
        std::vector<Row> made;
        // The group holds at least the id checked above, so followers are not told of an empty
        // insert.
        for (; next < exchangeIds.size() && exchangeIds[next] < limit; ++next)
            if (const Exchange *x = exchange(exchangeIds[next]))
                made.push_back(scriptRow(*x));
        const int count = int(made.size());
        tell([first, count](RequestListFollower *f) { f->rowsAboutToBeInserted(first, first + count - 1); });
        m_rows.insert(m_rows.begin() + first, std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
        tell([first, count](RequestListFollower *f) { f->rowsInserted(first, first + count - 1); });
    }
    if (renewLastRow || m_rows.empty())
        appendEmptyRows(1);
}

// Removes script rows that are hidden or whose exchange is gone. Then, when script requests are
// shown, it adds rows for untied exchanges that have none, walking the exchanges in id order as
// insertScriptRows needs.
void RecordingSession::syncScriptRows()
{
    // Runs of rows to go, from the end, so that the positions still hold.
    const auto goes = [this](const Row &r) { return r.script && (!m_showScripts || exchangeIndex(r.id) < 0); };
    for (int row = rows() - 1; row >= 0;) {
        if (!goes(rowAt(row))) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && goes(rowAt(first - 1)))
            --first;
        removeRange(first, row, nullptr);
        row = first - 1;
    }
    keepOneRow();
    if (!m_showScripts)
        return;
    std::vector<quint64> missing;
    for (const Exchange &x : m_exchanges)
        if (x.rowId == 0 && rowOf(x.id) < 0)
            missing.push_back(x.id);
    insertScriptRows(missing);
}

// Does nothing when the setting is unchanged. Otherwise the rows are synced before listeners hear
// of the change.
void RecordingSession::setShowScriptRequests(bool show)
{
    if (show == m_showScripts)
        return;
    m_showScripts = show;
    syncScriptRows();
    emit scriptRequestsShownChanged(show);
}

// Empty while script requests are hidden and for a row without a URL, which includes a position
// out of range, since url() then gives an empty array.
QString kindMark(const RecordingSession &session, int row)
{
    if (!session.showsScriptRequests() || session.url(row).isEmpty())
        return {};
    return exchangeKindName(session.rowKind(row));
}
