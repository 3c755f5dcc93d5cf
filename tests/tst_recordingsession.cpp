// The recording session and its list model, without any window: rows by id, bodies that come
// late or out of order, rows removed and the list cleared while bodies are on their way, imports
// in slices while navigations go on, Qt's model tester over every change, and the bytes every
// writer gives for one list, against files saved before the session existed. It links the core
// library and Qt Core only.
#include "tests/support/testfiles.h"
#include "core/clipboardtext.h"
#include "core/csvwriter.h"
#include "core/curlcommand.h"
#include "core/harwriter.h"
#include "core/htmlwriter.h"
#include "core/listundo.h"
#include "core/listcolumn.h"
#include "core/recordingsession.h"
#include "core/requestlistmodel.h"
#include "core/utctime.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

RequestRecord post(const QByteArray &body, RequestWindow window)
{
    RequestRecord r;
    r.method = "POST";
    r.body = body;
    r.contentType = "application/x-www-form-urlencoded";
    r.window = window;
    r.recorded = utcDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    return r;
}

// One list of every kind of row: a page, forms of each enctype from both windows, zero bytes,
// bytes that are not UTF-8, a doubt, a remade boundary, a frame, rows typed by hand.
struct Fixture
{
    QByteArray url;
    QByteArray method;
    QByteArray body;
    QByteArray contentType;
    RequestWindow window;
    RequestFrame frame;
    QString doubt;
    bool boundaryRemade;
    QByteArray handTyped; // a POST-DATA text written by hand, for rows without a request
};

QList<Fixture> fixtures()
{
    static const char multipart[] = "--B0und\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\n"
                                    "Content-Type: application/octet-stream\r\n\r\n\x01\x00\xff\r\n--B0und--\r\n";
    const auto main = RequestWindow::Main;
    const auto external = RequestWindow::External;
    const auto top = RequestFrame::TopLevel;
    return {
        {"http://127.0.0.1:8080/", "GET", {}, {}, main, top, {}, false, {}},
        {"http://example.test/form?q=a%20b&x=1&e=%E9", "POST", QByteArray("a=1&b=x+y%26z\0tail", 18),
         "application/x-www-form-urlencoded", main, top, {}, false, {}},
        {"http://example.test/ext", "POST", QByteArray("\0\xff\xe9=1&n=\xe9,\"q\"", 14), "application/x-www-form-urlencoded",
         external, top, QStringLiteral("The body may be another request's."), false, {}},
        {"http://example.test/frame", "POST", QByteArray(multipart, sizeof(multipart) - 1),
         "multipart/form-data; boundary=B0und", main, RequestFrame::Frame, {}, true, {}},
        {"http://example.test/plain", "POST", "a=1\r\nb=2\r\n", "text/plain", external, top, {}, false, {}},
        {"not a link, with \"quotes\"; and\ttab", "GET", {}, {}, main, top, {}, false, {}},
        {"mailto:x@y.z", {}, {}, {}, main, top, {}, false, "{\\rtf1\\ansi hello\\par world}"},
        {"http://h/\xe9\x80", {}, {}, {}, main, top, {}, false, "line1\rline2\r\n^~\""},
    };
}

CapturedBody bodyOf(const RequestRecord &r)
{
    return {r.body, r.contentType, r.doubt, r.source, r.boundaryRemade, r.form};
}

// The changes the session tells, in order.
struct ChangeLog final : RequestListFollower
{
    QList<unsigned> changes;
    void rowsInserted(int, int) override {}
    void rowsRemoved(int, int) override {}
    void rowsChanged(int, int, unsigned what) override { changes << what; }
    void headingsChanged() override {}
    void rowsBlanked() override {}
};

RequestRecord get(RequestWindow window = RequestWindow::Main)
{
    RequestRecord r;
    r.method = "GET";
    r.window = window;
    r.recorded = utcDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    return r;
}

// The rows as the recorder writes them: an address and a GET, then the body when it comes.
void fill(RecordingSession &session)
{
    const QList<Fixture> rows = fixtures();
    for (int i = 0; i < rows.size(); ++i) {
        const Fixture &f = rows[i];
        if (f.method.isEmpty()) {
            session.resizeRows(session.rows() + (session.lastRowIsEmpty() ? 0 : 1));
            const quint64 id = session.idAt(session.rows() - 1);
            session.setCellText(id, UrlColumn, f.url);
            session.setCellText(id, PostDataColumn, f.handTyped);
            continue;
        }
        RequestRecord r;
        r.method = "GET";
        r.recorded = utcDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89 + i));
        r.window = f.window;
        r.frame = f.frame;
        const quint64 id = session.recordNavigation(f.url, r);
        if (f.method == "POST")
            session.attachBody(id, {f.body, f.contentType, f.doubt, BodySource::Script, f.boundaryRemade});
    }
}

QList<SessionRow> fileRows(const QByteArray &prefix, int count)
{
    QList<SessionRow> rows;
    for (int i = 0; i < count; ++i) {
        RequestRecord r = post(prefix + "=" + QByteArray::number(i), RequestWindow::Unknown);
        r.source = BodySource::HarFile;
        rows.append({"http://file.test/" + prefix + "/" + QByteArray::number(i), r, {}, true});
    }
    return rows;
}

QByteArrayList urls(const RecordingSession &session)
{
    QByteArrayList list;
    for (int row = 0; row < session.rows(); ++row)
        list.append(session.url(row));
    return list;
}

} // namespace

class TstRecordingSession : public QObject
{
    Q_OBJECT
private slots:
    // Bodies come late and in any order; each finds its own row by id, wherever the row stands
    // by then, and a body for a row that is gone goes nowhere.
    void bodiesFindTheirRows()
    {
        RecordingSession session;
        QCOMPARE(session.rows(), 1);
        QVERIFY(session.lastRowIsEmpty());
        const quint64 a = session.recordNavigation("http://a.test/", get());
        QCOMPARE(session.rows(), 1); // the empty row took it
        const quint64 b = session.recordNavigation("http://b.test/", get(RequestWindow::External));
        const quint64 c = session.recordNavigation("http://c.test/", get());
        QVERIFY(a < b && b < c);
        session.remove({a});
        QVERIFY(session.attachBody(c, {"c=1", "application/x-www-form-urlencoded", {}, BodySource::Script, false}));
        QVERIFY(session.attachBody(b, {QByteArray("b\0=2", 4), {}, QStringLiteral("maybe"), BodySource::Network, false}));
        QVERIFY(!session.attachBody(a, {"a=1", {}, {}, BodySource::Script, false}));
        QCOMPARE(urls(session), QByteArrayList({"http://b.test/", "http://c.test/"}));
        QCOMPARE(session.request(0).body, QByteArray("b\0=2", 4));
        QCOMPARE(session.request(0).method, QByteArray("POST"));
        QCOMPARE(session.request(0).doubt, QStringLiteral("maybe"));
        QCOMPARE(session.request(0).window, RequestWindow::External);
        QCOMPARE(session.postText(0), QByteArray("b\0=2", 4)); // the external window keeps zero bytes
        QCOMPARE(session.request(1).body, QByteArray("c=1"));
        QCOMPARE(session.request(1).contentType, QByteArray("application/x-www-form-urlencoded"));
        QVERIFY(session.doubt(1).isEmpty());

        // Cleared while a body is on its way: the body goes nowhere, the list is one new empty row.
        const quint64 d = session.recordNavigation("http://d.test/", get());
        session.clear();
        QVERIFY(!session.attachBody(d, {"d=1", {}, {}, BodySource::Script, false}));
        QCOMPARE(session.rows(), 1);
        QVERIFY(session.lastRowIsEmpty());
        QVERIFY(!session.hasRows());
        // Emptied rows are new rows too.
        const quint64 e = session.recordNavigation("http://e.test/", get());
        session.blankRows();
        QVERIFY(!session.attachBody(e, {"e=1", {}, {}, BodySource::Script, false}));
        QVERIFY(session.request(0).isEmpty());
        // The last row removed: the list keeps one empty row.
        session.remove({session.idAt(0)});
        QCOMPARE(session.rows(), 1);
        QVERIFY(session.lastRowIsEmpty());
    }

    // A file's rows go in slices while the windows go on recording: each navigation keeps its
    // own row and its own late body; the file's rows are all there, in their order.
    void importInterleavedWithNavigations_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("add") << false << false;
        QTest::newRow("replace") << true << false;
        QTest::newRow("add, cancelled") << false << true;
        QTest::newRow("replace, cancelled") << true << true;
    }
    void importInterleavedWithNavigations()
    {
        QFETCH(bool, replace);
        QFETCH(bool, cancel);
        RecordingSession session;
        const quint64 before = session.recordNavigation("http://before.test/", get());
        session.attachBody(before, {"before=1", {}, {}, BodySource::Script, false});
        session.resizeRows(session.rows() + 1); // an empty last row, as after "Add URL" of nothing
        QList<SessionRow> file = fileRows("f", 30);
        const quint64 batch = session.beginImport(replace ? RecordingSession::ImportMode::Replace
                                                          : RecordingSession::ImportMode::Add);
        QList<quint64> live;
        for (int from = 0; from < 30; from += 10) {
            session.importSlice(batch, file.mid(from, 10));
            // The pop-up records between two slices; its body comes after the next slice.
            live.append(session.recordNavigation("http://popup.test/" + QByteArray::number(from),
                                                 get(RequestWindow::External)));
            if (live.size() > 1)
                QVERIFY(session.attachBody(live[live.size() - 2], {"late=" + QByteArray::number(from), {}, {},
                                                                   BodySource::Script, false}));
        }
        if (cancel)
            session.cancelImport(batch);
        else
            session.finishImport(batch);
        QVERIFY(session.attachBody(live.last(), {"last=1", {}, {}, BodySource::Script, false}));

        QByteArrayList want;
        if (!replace || cancel)
            want << "http://before.test/";
        for (int slice = 0; slice < 3; ++slice) {
            if (!cancel)
                for (int i = slice * 10; i < slice * 10 + 10; ++i)
                    want << "http://file.test/f/" + QByteArray::number(i);
            want << "http://popup.test/" + QByteArray::number(slice * 10);
        }
        QCOMPARE(urls(session), want);
        // Every live row has its own body; every file row its own.
        for (int i = 0; i < live.size(); ++i) {
            const int row = session.rowOf(live[i]);
            QVERIFY(row >= 0);
            QCOMPARE(session.request(row).body, i + 1 < live.size() ? "late=" + QByteArray::number((i + 1) * 10)
                                                                    : QByteArray("last=1"));
            QCOMPARE(session.request(row).window, RequestWindow::External);
        }
        for (int row = 0; row < session.rows(); ++row) {
            const QByteArray url = session.url(row);
            if (url.startsWith("http://file.test/f/"))
                QCOMPARE(session.request(row).body, "f=" + url.mid(19));
        }
        QCOMPARE(session.rowOf(before) >= 0, !replace || cancel);
    }

    // A file's exchanges come in with its rows: a row's tied to the row it went into, the others
    // apart. Cancelling takes out both; a Replace replaces the exchanges that are not rows' too,
    // but not one recorded while the file came in.
    void importedExchanges_data()
    {
        importInterleavedWithNavigations_data();
    }
    void importedExchanges()
    {
        QFETCH(bool, replace);
        QFETCH(bool, cancel);
        const auto exchange = [](const QByteArray &url, quint64 rowId = 0) {
            Exchange x;
            x.url = url;
            x.rowId = rowId;
            x.response.status = 200;
            return x;
        };
        RecordingSession session;
        const quint64 before = session.recordNavigation("http://before.test/", get());
        session.addExchange(exchange("http://before.test/", before));
        session.addExchange(exchange("http://before.test/script"));
        QSignalSpy resets(&session, &RecordingSession::exchangesReset);

        QList<SessionRow> file = fileRows("f", 3);
        file[1].exchange = exchange("http://file.test/f/1", 12345); // the file's own tie means nothing here
        const quint64 batch = session.beginImport(replace ? RecordingSession::ImportMode::Replace
                                                          : RecordingSession::ImportMode::Add);
        session.importSlice(batch, file.mid(0, 2));
        session.addExchange(exchange("http://live.test/script"));
        session.importSlice(batch, file.mid(2));
        session.importExchanges(batch, {exchange("http://file.test/script", 7)});
        if (cancel)
            session.cancelImport(batch);
        else
            session.finishImport(batch);

        QMap<QByteArray, quint64> exchanges; // url -> row id
        for (const Exchange &x : session.exchanges())
            exchanges.insert(x.url, x.rowId);
        const bool kept = !replace || cancel;
        QCOMPARE(exchanges.contains("http://before.test/"), kept);
        QCOMPARE(exchanges.contains("http://before.test/script"), kept);
        QCOMPARE(exchanges.value("http://live.test/script", 1), quint64(0));
        QCOMPARE(exchanges.contains("http://file.test/f/1"), !cancel);
        QCOMPARE(exchanges.contains("http://file.test/script"), !cancel);
        QCOMPARE(exchanges.value("http://file.test/script"), quint64(0));
        QCOMPARE(exchanges.size(), 1 + (kept ? 2 : 0) + (cancel ? 0 : 2));
        if (!cancel) {
            const quint64 row = exchanges.value("http://file.test/f/1");
            QCOMPARE(session.url(session.rowOf(row)), QByteArray("http://file.test/f/1"));
            QCOMPARE(session.exchangeOfRow(row)->url, QByteArray("http://file.test/f/1"));
        }
        QCOMPARE(resets.isEmpty(), !replace && !cancel);
    }

    // What the exchanges hold of bodies and messages is counted as they change, go and come back.
    void keptResponseBytesFollowEveryChange()
    {
        RecordingSession session;
        const auto check = [&session](int line) {
            qint64 sum = 0;
            for (const Exchange &e : session.exchanges()) {
                sum += e.response.body.size();
                for (const WebSocketMessage &m : e.messages)
                    sum += m.data.size();
            }
            QTest::qCompare(session.keptResponseBytes(), sum, "kept", "sum", __FILE__, line);
        };
        Exchange x;
        x.kind = ExchangeKind::FetchXhr;
        x.response.body = "0123456789";
        const quint64 fetch = session.addExchange(x);
        check(__LINE__);
        Exchange socket;
        socket.kind = ExchangeKind::WebSocket;
        const quint64 ws = session.addExchange(socket);
        session.appendWebSocketMessage(ws, {true, 1, 1, "abc", 3});
        check(__LINE__);
        x = *session.exchange(fetch);
        x.response.body = "0123";
        session.updateExchange(x);
        check(__LINE__);
        Exchange page;
        page.rowId = session.recordNavigation("http://a.test/", get());
        page.response.body = "<html>";
        session.addExchange(page);
        check(__LINE__);
        RecordingSession::Removed gone = session.remove({page.rowId});
        check(__LINE__);
        session.appendWebSocketMessage(ws, {false, 2, 2, "de", 2});
        session.putBack(std::move(gone));
        check(__LINE__);
        QCOMPARE(session.keptResponseBytes(), qint64(4 + 3 + 6 + 2));
        gone = session.clear();
        QCOMPARE(session.keptResponseBytes(), qint64(0));
        session.putBack(std::move(gone));
        check(__LINE__);
    }

    // "Show Script Requests": the exchanges off the rows become rows of their own in the order
    // they were made, each marked with its kind, and the list's empty last row stays last. The
    // HAR and the exchanges are the same whatever the list shows. Deleting a script row takes its
    // exchange, and undoing brings both back; hiding them takes the rows only.
    void scriptRequestsAmongTheRows()
    {
        RecordingSession session;
        RequestListModel model(&session);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto script = [&session](const QByteArray &url, ExchangeKind kind, const QByteArray &body = {}) {
            Exchange x;
            x.url = url;
            x.kind = kind;
            x.method = body.isEmpty() ? "GET" : "POST";
            x.requestBody = body;
            x.requestHeaders = {{"Content-Type", "application/json"}};
            return session.addExchange(x);
        };
        const auto shown = [&session] {
            QByteArrayList rows;
            for (int row = 0; row < session.rows(); ++row) {
                if (row > 0)
                    QTest::qVerify(session.idAt(row - 1) < session.idAt(row), "ids rise", "", __FILE__, __LINE__);
                rows << session.url(row) + ' ' + kindMark(session, row).toUtf8();
            }
            return rows.join(", ");
        };
        Exchange page;
        page.rowId = session.recordNavigation("http://a.test/", get());
        page.url = "http://a.test/";
        page.kind = ExchangeKind::Document;
        session.addExchange(page);
        const quint64 fetch = script("http://a.test/api", ExchangeKind::FetchXhr, "{\"n\":1}");
        session.recordNavigation("http://b.test/", get());
        const quint64 socket = script("ws://b.test/ws", ExchangeKind::WebSocket);
        session.resizeRows(session.rows() + 1); // an empty last row, older than what comes next
        const int entries = int(harRows(session).size());
        const auto exchanges = session.exchanges();

        QSignalSpy marks(&model, &QAbstractItemModel::dataChanged);
        session.setShowScriptRequests(true);
        QCOMPARE(shown(), QByteArray("http://a.test/ document, http://a.test/api fetch/XHR, http://b.test/ document, "
                                     "ws://b.test/ws WebSocket,  "));
        QVERIFY(!marks.isEmpty());
        QCOMPARE(model.index(1, UrlColumn).data(RequestListModel::KindRole).toString(), QString("fetch/XHR"));
        QCOMPARE(session.postText(1), QByteArray("{\"n\":1}"));
        QCOMPARE(session.request(1).method, QByteArray("POST"));
        QCOMPARE(session.request(1).contentType, QByteArray("application/json"));
        QCOMPARE(session.exchangeOfRow(fetch)->id, fetch);
        QCOMPARE(int(harRows(session).size()), entries);
        QCOMPARE(session.exchanges(), exchanges);

        // Headers that come later reach the row, unless its text was written by hand.
        Exchange later = *session.exchange(fetch);
        later.requestHeaders = {{"Content-Type", "text/plain"}};
        later.requestBodyDoubt = "not whole";
        session.updateExchange(later);
        QCOMPARE(session.request(1).contentType, QByteArray("text/plain"));
        QCOMPARE(session.doubt(1), QString("not whole"));
        session.setCellText(socket, PostDataColumn, "typed");
        Exchange typedOver = *session.exchange(socket);
        typedOver.requestBody = "from the engine";
        session.updateExchange(typedOver);
        QCOMPARE(session.postText(3), QByteArray("typed"));

        // One made while they show goes before the empty last row.
        script("http://b.test/beacon", ExchangeKind::Beacon, "k=v");
        QCOMPARE(session.url(session.rows() - 2), QByteArray("http://b.test/beacon"));
        QVERIFY(session.lastRowIsEmpty());

        RecordingSession::Removed gone = session.remove({fetch});
        QVERIFY(!session.exchange(fetch));
        QCOMPARE(session.rowOf(fetch), -1);
        session.putBack(std::move(gone));
        QCOMPARE(session.rowOf(fetch), 1);
        QCOMPARE(session.exchange(fetch)->requestBody, QByteArray("{\"n\":1}"));

        // Hidden while one is out, and brought back hidden: the exchange comes back, its row
        // when they show again.
        gone = session.remove({socket});
        session.setShowScriptRequests(false);
        QCOMPARE(shown(), QByteArray("http://a.test/ , http://b.test/ ,  "));
        QCOMPARE(session.exchanges().size(), exchanges.size());
        QVERIFY(!session.exchangeOfRow(fetch));
        session.putBack(std::move(gone));
        QCOMPARE(session.rows(), 3);
        QCOMPARE(session.exchanges().size(), exchanges.size() + 1);
        session.setShowScriptRequests(true);
        QCOMPARE(session.rows(), 6);
        QCOMPARE(session.url(3), QByteArray("ws://b.test/ws"));
    }

    // A whole batch, as a journal is restored: the empty last row gives way to it.
    void importRowsTakesTheEmptyLastRow()
    {
        RecordingSession session;
        session.importRows(fileRows("j", 3));
        QCOMPARE(session.rows(), 3);
        session.recordNavigation("http://after.test/", get());
        QList<SessionRow> typed{{"http://typed.test/", {}, "by hand", false}};
        session.importRows(typed);
        QCOMPARE(session.rows(), 5);
        QCOMPARE(session.postText(4), QByteArray("by hand"));
        QVERIFY(!session.postTextFollowsBody(4));
        QVERIFY(session.request(4).isEmpty());
    }

    // Rows removed (in runs) or cleared come back where they were, whole: ids, bodies, doubts,
    // texts typed by hand; rows recorded since stay, the empty last row stays last, and a body
    // on its way finds its row again.
    void removedRowsComeBack_data()
    {
        QTest::addColumn<bool>("clearAll");
        QTest::newRow("Delete URL, rows in runs") << false;
        QTest::newRow("Clear URLs") << true;
    }
    void removedRowsComeBack()
    {
        QFETCH(bool, clearAll);
        RecordingSession session;
        RequestListModel model(&session);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<quint64> ids;
        for (int i = 0; i < 8; ++i)
            ids << session.recordNavigation("http://u.test/" + QByteArray::number(i), get());
        const FormFacts form{QStringLiteral("Shift_JIS"), {QStringLiteral("pin")}};
        session.attachBody(ids[1], {"b=1", {}, QStringLiteral("doubtful"), BodySource::Script, false, form});
        session.setCellText(ids[2], PostDataColumn, "typed");
        session.resizeRows(session.rows() + 1); // an empty last row
        // Responses tied to rows 1 and 3, and a page script's request tied to none.
        Exchange tied;
        tied.rowId = ids[1];
        tied.response.status = 201;
        const quint64 ofRow1 = session.addExchange(tied);
        tied.rowId = ids[3];
        const quint64 ofRow3 = session.addExchange(tied);
        Exchange script;
        script.url = "http://u.test/api";
        const quint64 scriptId = session.addExchange(script);
        const QByteArray before = csvText(listCells(session), CsvOptions{});
        ListUndo undo;
        undo.push(clearAll ? session.clear() : session.remove({ids[1], ids[2], ids[5], ids[7]}));
        QVERIFY(session.rowOf(ids[1]) < 0);
        QVERIFY(!session.exchange(ofRow1));
        QCOMPARE(!session.exchange(ofRow3), clearAll);
        QCOMPARE(!session.exchange(scriptId), clearAll);
        const quint64 after = session.recordNavigation("http://after.test/", get());
        QCOMPARE(undo.undo(session), clearAll ? 8 : 4);
        QVERIFY(!undo.canUndo());
        QCOMPARE(session.url(session.rowOf(after)), QByteArray("http://after.test/"));
        QCOMPARE(session.rowOf(after), session.rows() - 1); // it took the empty last row
        for (int i = 0; i < 8; ++i)
            QCOMPARE(session.rowOf(ids[i]), i);
        QCOMPARE(session.request(1).doubt, QStringLiteral("doubtful"));
        QCOMPARE(session.request(1).body, QByteArray("b=1"));
        QVERIFY(session.request(1).form == form);
        QCOMPARE(session.postText(2), QByteArray("typed"));
        QVERIFY(!session.postTextFollowsBody(2));
        QVERIFY(session.exchangeOfRow(ids[1]) && session.exchangeOfRow(ids[1])->id == ofRow1);
        QCOMPARE(session.exchangeOfRow(ids[3])->response.status, 201);
        QCOMPARE(session.exchange(scriptId)->url, QByteArray("http://u.test/api"));
        QCOMPARE(int(session.exchanges().size()), 3);
        QVERIFY(std::is_sorted(session.exchanges().begin(), session.exchanges().end(),
                               [](const Exchange &a, const Exchange &b) { return a.id < b.id; }));
        if (!clearAll) {
            // Apart from the row recorded since, the list reads as before.
            session.remove({after});
            session.resizeRows(session.rows() + 1);
            QCOMPARE(csvText(listCells(session), CsvOptions{}), before);
        }
        QVERIFY(session.attachBody(ids[7], {"late=7", {}, {}, BodySource::Script, false}));
        QCOMPARE(session.request(7).body, QByteArray("late=7"));
    }

    // A form's charset and password fields come with its body and go with it: a later body
    // without them leaves none, a change of them alone is told (the journal writes the row), and
    // rows read back keep theirs.
    void formFactsGoWithTheBody()
    {
        RecordingSession session;
        ChangeLog log;
        session.addFollower(&log);
        const FormFacts sjis{QStringLiteral("Shift_JIS"), {QStringLiteral("pin2"), QStringLiteral("credential")}};
        const quint64 id = session.recordNavigation("http://form.test/", get());
        QVERIFY(session.request(0).form.isEmpty());
        QVERIFY(session.attachBody(id, {"a=1", "application/x-www-form-urlencoded", {}, BodySource::Script, false, sjis}));
        QVERIFY(session.request(0).form == sjis);

        RequestRecord changed = session.request(0);
        changed.form.passwordFields = QStringList{QStringLiteral("pin2")};
        log.changes.clear();
        QVERIFY(session.setRequest(id, changed));
        QCOMPARE(log.changes, QList<unsigned>{FormChanged});
        QCOMPARE(session.request(0).form.passwordFields, QStringList{QStringLiteral("pin2")});
        log.changes.clear();
        QVERIFY(session.setRequest(id, changed));
        QCOMPARE(log.changes, QList<unsigned>{}); // nothing changed, nothing told

        QVERIFY(session.attachBody(id, {"a=2", "application/x-www-form-urlencoded", {}, BodySource::Network, false, {}}));
        QVERIFY(session.request(0).form.isEmpty());

        RequestRecord read = post("p=1", RequestWindow::Unknown);
        read.form = sjis;
        session.importRows({{"http://file.test/", read, {}, true}});
        QVERIFY(session.request(session.rows() - 1).form == sjis);
        session.blankRows();
        QVERIFY(session.request(session.rows() - 1).form.isEmpty());
        session.removeFollower(&log);
    }

    // Undo goes back one command per step, as far as the last ten.
    void undoKeepsTheLastTenCommands()
    {
        RecordingSession session;
        ListUndo undo;
        for (int i = 0; i < ListUndo::kSteps + 2; ++i) {
            const quint64 id = session.recordNavigation("http://step.test/" + QByteArray::number(i), get());
            undo.push(session.remove({id}));
        }
        for (int i = 0; i < ListUndo::kSteps; ++i)
            QCOMPARE(undo.undo(session), 1);
        QCOMPARE(undo.undo(session), 0);
        // The two oldest are gone for good; the ten newest are back, in their order.
        QCOMPARE(session.url(0), QByteArray("http://step.test/2"));
        QCOMPARE(session.url(ListUndo::kSteps - 1), QByteArray("http://step.test/11"));
    }

    void modelTesterOverEveryChange()
    {
        RecordingSession session;
        RequestListModel model(&session);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        fill(session);
        QCOMPARE(model.rowCount(), 8);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("URL"));
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("POST-DATA"));
        session.setDoubt(session.idAt(1), QStringLiteral("late doubt"));
        session.attachBody(session.idAt(0), bodyOf(post("late=1", RequestWindow::Main)));
        session.setHeading(0, "Address");
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Address"));
        session.resizeRows(10);
        session.remove({session.idAt(3), session.idAt(4), session.idAt(6), session.idAt(9)});
        QCOMPARE(model.rowCount(), 6);
        const quint64 batch = session.beginImport(RecordingSession::ImportMode::Replace);
        session.importSlice(batch, fileRows("m", 5));
        session.recordNavigation("http://live.test/", get());
        session.importSlice(batch, fileRows("n", 5));
        session.finishImport(batch);
        QCOMPARE(model.rowCount(), 11);
        const quint64 cancelled = session.beginImport(RecordingSession::ImportMode::Add);
        session.importSlice(cancelled, fileRows("o", 5));
        session.cancelImport(cancelled);
        QCOMPARE(model.rowCount(), 11);
        session.blankRows();
        QCOMPARE(model.rowCount(), 11);
        QCOMPARE(model.data(model.index(2, UrlColumn)).toString(), QString());
        session.resizeRows(1);
        session.resizeRows(3);
        session.clear();
        QCOMPARE(model.rowCount(), 1);
        // The model is read-only: a view cannot change the rows.
        QVERIFY(!model.insertRows(0, 1));
        QVERIFY(!model.removeRows(0, 1));
        QVERIFY(!model.setData(model.index(0, 0), QStringLiteral("x")));
    }

    void postTextFollowsTheBody()
    {
        RecordingSession session;
        RequestListModel model(&session);
        session.resizeRows(4);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const QByteArray body("a=1\0b", 5);
        session.setBody(session.idAt(0), post(body, RequestWindow::Main));
        session.setBody(session.idAt(1), post(body, RequestWindow::External));
        // Read from another program's file: in the main window's list, by its rule.
        session.setBody(session.idAt(3), post(body, RequestWindow::Unknown));
        QCOMPARE(session.postText(0), QByteArray("a=1b"));
        QCOMPARE(session.postText(1), body);
        QCOMPARE(session.postText(3), QByteArray("a=1b"));
        QCOMPARE(session.request(0).body, body);
        // Announced as the cell's text, so views and writers see it.
        QVERIFY(std::any_of(changed.cbegin(), changed.cend(), [](const QList<QVariant> &args) {
            return args.at(0).toModelIndex() == args.at(1).toModelIndex()
                && args.at(0).toModelIndex().row() == 0 && args.at(0).toModelIndex().column() == PostDataColumn
                && args.at(2).value<QList<int>>().contains(RequestListModel::CellTextRole);
        }));
        // A body is kept once: the cell's text of a body without zero bytes is the body itself.
        const quint64 id = session.idAt(2);
        // Until a body comes, the row's text is its own: a request alone leaves it empty.
        session.setRequest(id, post("x=1", RequestWindow::Main));
        QCOMPARE(session.postText(2), QByteArray());
        session.setBody(id, post("x=1", RequestWindow::Main));
        QCOMPARE(session.postText(2).constData(), session.request(2).body.constData());
        // A text written by hand stays, whatever the request says later; a body replaces it.
        session.setCellText(id, PostDataColumn, "typed");
        session.setRequest(id, post("y=2", RequestWindow::Main));
        QCOMPARE(session.postText(2), QByteArray("typed"));
        session.attachBody(id, bodyOf(post("z=3", RequestWindow::Main)));
        QCOMPARE(session.postText(2), QByteArray("z=3"));
        QCOMPARE(model.data(model.index(2, PostDataColumn), RequestListModel::CellTextRole).toByteArray(),
                 QByteArray("z=3"));
    }

    // Clearing a long list frees its rows on another thread; a snapshot taken before reads them
    // still, byte for byte, and the list is one empty row that is new.
    void clearingALongListKeepsASnapshot()
    {
        RecordingSession session;
        RequestListModel model(&session);
        constexpr int rows = 50000;
        for (int row = 0; row < rows; ++row) {
            RequestRecord r = get(RequestWindow(row % 3));
            const quint64 id = session.recordNavigation("http://a.test/" + QByteArray::number(row), r);
            session.attachBody(id, {"a=" + QByteArray::number(row) + QByteArray("\0z", 2), {}, {}, BodySource::Script, false});
        }
        session.setCellText(session.idAt(7), PostDataColumn, "typed");
        const QByteArray before = csvText(listCells(session), CsvOptions{});
        const quint64 lastId = session.idAt(rows - 1);
        const CellSource snapshot = session.cellsSnapshot();
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        session.clear();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(session.rows(), 1);
        QCOMPARE(session.cellText(UrlColumn, 0), QByteArray());
        QVERIFY(session.request(0).isEmpty());
        QCOMPARE(session.rowOf(lastId), -1);
        QVERIFY(session.idAt(0) > lastId);
        QCOMPARE(csvText(snapshot, CsvOptions{}), before);
    }

    // The bytes of one list through every writer, as they were before the list had a model
    // (tests/data/outputbytes, saved with the grid that held the cells itself).
    void outputBytesAsBefore()
    {
        RecordingSession session;
        fill(session);
        const QString golden = QFINDTESTDATA("data/outputbytes");
        QVERIFY(!golden.isEmpty());
        QTemporaryDir dir;
        const CellSource cells = listCells(session);

        CsvOptions options;
        SaveCsv(dir.filePath("list.csv"), cells, options);
        QCOMPARE(readFile(dir.filePath("list.csv")), readFile(golden + "/list.csv"));
        options.CsvSeparator = ';';
        options.QuoteEveryCell = true;
        options.CaretTildeStyle = true;
        options.OutputFixedCells = false;
        options.Multilinecells = true;
        options.EmptyCellAsQuotes = false;
        SaveCsv(dir.filePath("list-options.csv"), cells, options);
        QCOMPARE(readFile(dir.filePath("list-options.csv")), readFile(golden + "/list-options.csv"));
        SaveHtml(dir.filePath("list.html"), cells, false);
        QCOMPARE(readFile(dir.filePath("list.html")), readFile(golden + "/list.html"));
        SaveHar(session, dir.filePath("list.har"));
        QCOMPARE(readFile(dir.filePath("list.har")), readFile(golden + "/list.har"));
        QCOMPARE(clipboardBlockText(cells), readFile(golden + "/clipboard.txt"));
        QByteArray curl;
        for (int row = 0; row < session.rows(); ++row)
            if (!session.request(row).isEmpty())
                curl += curlCommand(session.request(row), session.url(row)) + "\n";
        QCOMPARE(curl, readFile(golden + "/curl.txt"));
    }
};

QTEST_GUILESS_MAIN(TstRecordingSession)
#include "tst_recordingsession.moc"
