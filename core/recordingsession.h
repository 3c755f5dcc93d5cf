#pragma once

#include "core/cellsource.h"
#include "core/exchange.h"
#include "core/requestlistfollower.h"
#include "core/requestrecord.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

// A body captured for a navigation, as the capture hands it over.
struct CapturedBody
{
    QByteArray body;
    QByteArray contentType;
    QString doubt; // why it may not be the body that was sent; empty when certain
    BodySource source = BodySource::None;
    bool boundaryRemade = false;
    FormFacts form{}; // of a body encoded from a form: its charset, its password fields
};

// A row as it is read back (from a HAR file, from a journal) and put into the session whole.
struct SessionRow
{
    QByteArray url;
    RequestRecord request;
    QByteArray postText;         // a POST text written by hand; used when postFollowsBody is false
    bool postFollowsBody = true; // the POST text is made from the request's body
    // The row's exchange, read back with it: tied to the row when the row goes in. Null for none.
    PackedExchange exchange{};
};

// The recording: every row of the list, and the only thing that changes them. Writers name rows
// by id (an id is never given twice in a session and survives rows removed or added before it);
// the list's views read them by position and are told of every change (RequestListFollower).
//
// A row's POST text is its own (empty at first, or written by hand) until a body is attached;
// from then on it is made from the body (the main window's without zero bytes).
//
// The list always holds at least one row, and its last row may be empty: a navigation or an
// imported row takes an empty last row before rows are added. That rule lives here alone.
//
// Rows are kept in chunks, so that the list grows without ever moving the rows it has. Texts
// are 8-bit, in the local code page.
class RecordingSession : public QObject
{
    Q_OBJECT
    struct Row;

public:
    static constexpr int kColumns = 2;
    enum class ImportMode { Add, Replace };

    explicit RecordingSession(QObject *parent = nullptr);
    ~RecordingSession() override;

    // ---- reading, by position (0 is the first row) -------------------------------------------
    int rows() const { return int(m_rows.size()); }
    quint64 idAt(int row) const; // 0 for no row
    int rowOf(quint64 id) const; // -1 when that row is gone
    // The address as stored (an empty text for no row): valid until the row changes.
    const QByteArray &url(int row) const;
    // The POST text: the body's (the main window's without zero bytes), or one written by hand.
    QByteArray postText(int row) const;
    QByteArray cellText(int col, int row) const;
    bool postTextFollowsBody(int row) const;
    // The request the row was recorded from; empty for rows without one.
    RequestRecord request(int row) const;
    // The request's body alone, without making the whole record (valid until the row changes).
    const QByteArray &body(int row) const;
    RequestWindow window(int row) const;
    QString doubt(int row) const;
    // Why the row's load failed; empty when it did not or it is not known.
    LoadFailure failure(int row) const;
    QByteArray heading(int col) const;
    // Whether the last row holds nothing: the next navigation or imported row takes its place.
    bool lastRowIsEmpty() const;
    // Whether the list holds anything besides one empty row.
    bool hasRows() const { return rows() > 1 || !lastRowIsEmpty(); }

    // The cells as listCells gives them, taken now and kept apart from the session: texts and
    // bodies are shared, not copied, so taking it is quick, and later changes do not reach it.
    CellSource cellsSnapshot() const;

    // ---- writing, by id ----------------------------------------------------------------------
    // A navigation: the address into the last row when its URL cell is empty, else into a new
    // row at the end, with the request as it is known now. Returns the row's id.
    quint64 recordNavigation(const QByteArray &url, const RequestRecord &request);
    // The body of the row's request, which becomes a POST with these exact bytes; the POST text
    // follows the body again. False when the row is gone (deleted, cleared): the body goes nowhere.
    bool attachBody(quint64 id, const CapturedBody &body);
    // A cell written by hand. A POST text written here no longer follows the body.
    bool setCellText(quint64 id, int col, const QByteArray &text);
    // The row's request; its POST text is left alone.
    bool setRequest(quint64 id, const RequestRecord &request);
    // The row's request with its body: the POST text follows the body from now on.
    bool setBody(quint64 id, const RequestRecord &request);
    bool setDoubt(quint64 id, const QString &doubt);
    // The failure of the row's load, as the engine told it; an empty one takes the mark away.
    bool setFailure(quint64 id, const LoadFailure &failure);
    void setHeading(int col, const QByteArray &text);

    // Rows taken out of the list by remove() or clear(), kept whole (ids, bodies, doubts, failures, texts)
    // so that putBack() can bring them back where they were.
    class Removed
    {
    public:
        int count() const { return int(rows.size()); }

    private:
        friend class RecordingSession;
        std::vector<Row> rows; // in the list's order
        std::unordered_map<quint64, QString> doubts;
        std::unordered_map<quint64, LoadFailure> failures;
        std::unordered_map<quint64, QByteArray> ownTexts;
        std::vector<Exchange> exchanges; // the rows' own, and for a clear every other one too
    };

    // Removes the rows of these ids (ids of rows that are gone are skipped), and returns them.
    Removed remove(const QList<quint64> &ids);
    // Puts rows taken out back where they were among the rows there are now (by their ids, which
    // are still theirs), told to the followers as rows inserted. A body on its way to one of them
    // finds it again. The list's empty last row stays last.
    void putBack(Removed removed);
    // The list made this many rows long (at least one): empty rows added at the end, or the last
    // rows dropped.
    void resizeRows(int count);
    // Every row emptied, in one change, with new ids: what was on its way to a row goes nowhere.
    void blankRows();
    // The list emptied down to one empty row with a new id, the rows it held returned.
    Removed clear();

    // ---- rows read back ------------------------------------------------------------------------
    // Rows are imported in batches that can take many turns of the event loop while navigations
    // go on being recorded: each slice goes at the end of the list as it is then, so that a
    // navigation recorded meanwhile keeps its own row. Cancelling removes exactly the batch's
    // rows; finishing a Replace removes the rows that were there when the batch began.
    // A row's exchange (SessionRow::exchange) is tied to the row it goes into; the exchanges of
    // a Replace batch replace those that are not rows' too (page scripts', WebSockets').
    quint64 beginImport(ImportMode mode);
    void importSlice(quint64 batch, QList<SessionRow> slice);
    // Exchanges read back that are not rows of the list (their rowId is not looked at), added as
    // part of the batch: cancelling it takes them out again.
    void importExchanges(quint64 batch, QList<PackedExchange> exchanges);
    void cancelImport(quint64 batch);
    void finishImport(quint64 batch);
    // A whole batch at once (a journal restored), added at the end.
    void importRows(QList<SessionRow> rows);

    // ---- the exchanges: requests with their responses ---------------------------------------
    // A navigation's exchange is tied to its row (rowId) and goes and comes back with it; a page
    // script's request is not in the list's rows. Exchanges are kept in the order they were added.
    // Adds an exchange (its id is given here) and returns its id.
    quint64 addExchange(Exchange exchange);
    // Replaces the exchange of the same id; false when it is gone.
    bool updateExchange(const Exchange &exchange);
    // A message of the WebSocket of this exchange, added in place.
    bool appendWebSocketMessage(quint64 id, WebSocketMessage message);
    // The exchange of this id, or null; valid until the exchanges change.
    const Exchange *exchange(quint64 id) const;
    // The exchange tied to the row of this id (or the one a script row shows), or null.
    const Exchange *exchangeOfRow(quint64 rowId) const;
    const std::deque<Exchange> &exchanges() const { return m_exchanges; }
    // The bytes of response bodies and WebSocket messages the exchanges hold, which the recording
    // keeps within a bound of its own.
    qint64 keptResponseBytes() const;

    // ---- page scripts' requests among the rows --------------------------------------------------
    // Whether the list shows the exchanges that are not rows' (page scripts' requests, WebSockets,
    // documents without a row) as rows of their own among the navigations, in the order they were
    // made. Off at first. Such a script row shows its exchange: its id is the exchange's, its URL
    // and body are the request's, and it goes when its exchange goes or the list stops showing
    // them. The exchange itself stays off the list's rows (its rowId is 0) whatever the list shows.
    void setShowScriptRequests(bool show);
    bool showsScriptRequests() const { return m_showScripts; }
    bool isScriptRow(int row) const;
    // The kind a row is marked with: a script row's exchange's, else a document or a frame.
    ExchangeKind rowKind(int row) const;

    // Followers are told of every change by a plain call; a follower leaves before it goes.
    void addFollower(RequestListFollower *follower);
    void removeFollower(RequestListFollower *follower);

signals:
    // An exchange was added or changed (its request's headers, its response came, it ended, ...).
    void exchangeChanged(quint64 id);
    // A message was added at the end of the messages of this exchange's WebSocket; nothing else
    // of it changed.
    void webSocketMessageAdded(quint64 id);
    // Exchanges went (removed or cleared with their rows) or came back.
    void exchangesReset();
    // The list began or stopped showing script rows (and every row's kind mark).
    void scriptRequestsShownChanged(bool shown);

private:
    struct Row
    {
        quint64 id = 0;
        QByteArray url;
        QByteArray method; // empty for a row that holds no request
        QByteArray body;
        QByteArray contentType;
        QDateTime recorded;
        BodySource source = BodySource::None;
        RequestWindow window = RequestWindow::Unknown;
        RequestFrame frame = RequestFrame::TopLevel;
        bool boundaryRemade = false;
        bool script = false; // a script row: it shows the exchange of its id
        ExchangeKind scriptKind = ExchangeKind::Other;
        std::unique_ptr<const FormFacts> form; // only for a body encoded from a form
        bool hasDoubt = false; // the doubt is in m_doubts
        bool hasFailure = false; // the failure is in m_failures
        // The POST text is the row's own, in m_handTexts (empty when not there), rather than the
        // body's: so for a new row until a body comes, and for a text written by hand.
        bool ownText = true;
    };
    struct Import
    {
        ImportMode mode = ImportMode::Add;
        std::vector<quint64> ids;      // the batch's rows, in order
        QList<quint64> replaced;       // a Replace: the rows there were when it began
        std::vector<quint64> exchanges; // the batch's exchanges that are not rows'
        quint64 firstNewId = 0;         // a Replace: exchanges of ids below it were there before
    };

    Row &rowAt(int row) { return m_rows[size_t(row)]; }
    const Row &rowAt(int row) const { return m_rows[size_t(row)]; }
    bool isEmptyRow(const Row &r) const;
    Row newRow();
    int appendEmptyRows(int count);
    // Writes a request into a row; returns what changed.
    unsigned assign(Row &r, const RequestRecord &request);
    void putRow(int row, const SessionRow &source);
    void removeRange(int first, int last, Removed *into);
    void forget(const Row &r);
    void keepOneRow();
    void shareCommon(QByteArray &bytes);
    void changed(int row, unsigned changes);
    void takeExchanges(Removed &into, bool all);
    // Drops the exchanges that are not rows' and that keep says to.
    template<typename Keep>
    void dropOffListExchanges(Keep keep);
    static qint64 keptBytes(const Exchange &exchange);
    // Exchanges went or came back: what they hold is counted again when next asked.
    void exchangesWereReset();
    int exchangeIndex(quint64 id) const;
    Row scriptRow(const Exchange &exchange);
    // Writes the exchange's request (body, Content-Type, doubt) into its script row; returns what changed.
    unsigned takeScriptRequest(Row &r, const Exchange &exchange);
    // Script rows for these exchanges (in id order), each where its id puts it.
    void insertScriptRows(const std::vector<quint64> &exchangeIds);
    // Script rows of exchanges that are gone (all of them when the list does not show them) go;
    // exchanges off the rows that have no script row get one when it does.
    void syncScriptRows();

    template<typename Call>
    void tell(Call call) const
    {
        for (RequestListFollower *f : m_followers)
            call(f);
    }

    std::deque<Row> m_rows;
    std::unordered_map<quint64, QString> m_doubts;
    std::unordered_map<quint64, LoadFailure> m_failures;
    std::unordered_map<quint64, QByteArray> m_handTexts;
    std::array<QByteArray, kColumns> m_headings{QByteArray("URL"), QByteArray("POST-DATA")};
    std::unordered_map<quint64, Import> m_imports;
    std::vector<RequestListFollower *> m_followers;
    std::deque<Exchange> m_exchanges;                      // in id order
    std::unordered_map<quint64, quint64> m_rowExchanges;   // row id -> exchange id
    mutable qint64 m_kept = 0;       // keptResponseBytes(), while not m_keptDirty
    mutable bool m_keptDirty = false;
    QSet<QByteArray> m_common;
    quint64 m_nextId = 1;
    quint64 m_nextBatch = 1;
    bool m_showScripts = false;
};

// The POST text of a body: one character per byte, nothing decoded; the main window leaves zero
// bytes out, the external window keeps them.
QByteArray postTextOf(const RequestRecord &request);

// The list as the writers and the clipboard copy see it: the heading row, then the rows.
CellSource listCells(const RecordingSession &session);

// The mark the list shows by a row's address while it shows script requests: its kind's name
// ("document", "fetch/XHR", ...) for a row that holds an address. Empty otherwise.
QString kindMark(const RecordingSession &session, int row);
