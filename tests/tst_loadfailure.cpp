// A row whose load failed: the failure in words, kept by the session through undo, told to its
// followers, written to the journal and to HAR files and read back from both, while the saved
// lists and the clipboard copy stay as they were. Journals written before failures were kept
// still open.
#include "core/clipboardtext.h"
#include "core/csvwriter.h"
#include "core/harreader.h"
#include "core/harwriter.h"
#include "core/htmlwriter.h"
#include "core/listcolumn.h"
#include "core/listundo.h"
#include "core/recordingsession.h"
#include "core/requestlistfollower.h"
#include "core/utctime.h"
#include "journal/journal.h"
#include "journal/journalfile.h"
#include "journal/journalschema.h"
#include "journal/sqlitedb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>


// Registers LoadFailure with Qt's meta-type system so QTest::addColumn and QFETCH can carry it as
// a column type in the data-driven tests below.
Q_DECLARE_METATYPE(LoadFailure)

namespace {

// The recorded time is a fixed UTC instant plus n seconds, so rows built with different n have
// distinct times in a known order. The failure field stays default-constructed, which the tests
// read as no failure.
RequestRecord get(int n)
{
    RequestRecord r;
    r.method = "GET";
    r.recorded = utcDateTime(QDate(2026, 5, 6), QTime(7, 8, 9)).addSecs(n);
    r.window = RequestWindow::Main;
    return r;
}

// Notes which rows were told of which changes.
struct ChangeLog final : RequestListFollower
{
    // Holds one (row, change flags) pair per row told. A change spanning first..last becomes one
    // entry per row, so a test can compare against an exact list such as {{2, FailureChanged}}.
    QList<QPair<int, unsigned>> changes;
    // Only row changes are recorded. Inserts, removals, heading changes and blanking add nothing,
    // so the recording below sees failure notices alone.
    void rowsInserted(int, int) override {}
    void rowsRemoved(int, int) override {}
    void rowsChanged(int first, int last, unsigned what) override
    {
        for (int row = first; row <= last; ++row)
            changes.append({row, what});
    }
    void headingsChanged() override {}
    void rowsBlanked() override {}
};

// Every output of the list's cells: CSV, HTML and the clipboard copy.
QList<QByteArray> cellOutputs(const RecordingSession &session)
{
    // All three texts are built from one CellSource. Comparing this list before and after a
    // failure is set shows whether the failure leaks into any cell output.
    const CellSource cells = listCells(session);
    return {csvText(cells, CsvOptions{}), htmlDocument(cells), clipboardBlockText(cells)};
}

QJsonObject onlyEntry(const QByteArray &har)
{
    // A missing key or input that is not JSON gives an empty array here.
    const QJsonArray entries = QJsonDocument::fromJson(har)[QStringLiteral("log")][QStringLiteral("entries")].toArray();
    // Any count other than exactly one gives an empty object, so a HAR with no entries or extra
    // entries fails the later field comparisons instead of checking the wrong entry.
    return entries.size() == 1 ? entries.first().toObject() : QJsonObject();
}

QString ours(const QByteArray &entryJson)
{
    // Wraps the entry JSON in a 1.2 log under the creator name that readHar accepts as this
    // program's, which sets read.ours. The entry text is inserted as is, so it must already be
    // valid JSON.
    return QStringLiteral(R"({"log":{"version":"1.2","creator":{"name":"Tavorink Trailscribe","version":"1.0"},"entries":[%1]}})")
        .arg(QString::fromUtf8(entryJson));
}

} // namespace

// Each *_data slot adds named rows, and QTest runs the matching slot once per row with those
// values fetched.
class TstLoadFailure : public QObject
{
    Q_OBJECT
private slots:
    void words_data()
    {
        QTest::addColumn<LoadFailure>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("404") << httpStatusFailure(404) << "Failed: HTTP 404 Not Found";
        QTest::newRow("500") << httpStatusFailure(500) << "Failed: HTTP 500 Internal Server Error";
        // A status with no known reason phrase gives the code alone after "HTTP".
        QTest::newRow("a status without a reason") << httpStatusFailure(599) << "Failed: HTTP 599";
        // For a network code with fixed words, the text passed in is dropped and the fixed words
        // are used.
        QTest::newRow("refused") << networkFailure(-102, QStringLiteral("ignored")) << "Failed: connection refused (net error -102)";
        QTest::newRow("no such name") << networkFailure(-105) << "Failed: the name does not resolve (net error -105)";
        // The rows named first and last known check both ends of the codes that have fixed words.
        QTest::newRow("first known") << networkFailure(-324) << "Failed: the server sent nothing (net error -324)";
        QTest::newRow("last known") << networkFailure(-2) << "Failed: the load failed (net error -2)";
        // An unknown code falls back to the engine's own text, trimmed of surrounding spaces, and
        // appends the code in parentheses.
        QTest::newRow("unknown, the engine's words") << networkFailure(-999, QStringLiteral(" net::ERR_SOMETHING "))
                                                     << "Failed: net::ERR_SOMETHING (net error -999)";
        // With neither fixed words nor engine text, only the code is given.
        QTest::newRow("unknown, no words") << networkFailure(-998) << "Failed: net error -998";
        QTest::newRow("other") << otherFailure(7, QStringLiteral("renderer gone")) << "Failed: renderer gone";
        // An other failure without text falls back to "error" and its code.
        QTest::newRow("other without words") << otherFailure(7, {}) << "Failed: error 7";
        // A default LoadFailure means no failure: the text is empty, not a bare "Failed:".
        QTest::newRow("none") << LoadFailure() << QString();
    }
    void words()
    {
        QFETCH(LoadFailure, failure);
        QFETCH(QString, text);
        QCOMPARE(failureText(failure), text);
    }

    void namesAsBrowsersWriteThem()
    {
        QCOMPARE(networkErrorName(-102), QStringLiteral("net::ERR_CONNECTION_REFUSED"));
        QCOMPARE(networkErrorName(-105), QStringLiteral("net::ERR_NAME_NOT_RESOLVED"));
        QCOMPARE(networkErrorName(-118), QStringLiteral("net::ERR_CONNECTION_TIMED_OUT"));
        // An unknown code and zero both give an empty name rather than a made-up one.
        QCOMPARE(networkErrorName(-999), QString());
        QCOMPARE(networkErrorName(0), QString());
    }

    // One failure of each kind on a row among others, through everything that keeps rows.
    void roundTrip_data()
    {
        QTest::addColumn<LoadFailure>("failure");
        QTest::newRow("HTTP 404") << httpStatusFailure(404);
        QTest::newRow("HTTP 500") << httpStatusFailure(500);
        QTest::newRow("HTTP status without a reason") << httpStatusFailure(599);
        QTest::newRow("connection refused") << networkFailure(-102);
        QTest::newRow("name does not resolve") << networkFailure(-105);
        QTest::newRow("network error unknown here") << networkFailure(-999, QStringLiteral("net::ERR_NEW_ONE"));
        // Non-ASCII characters and a double quote check that journal and HAR escaping bring the
        // text back intact.
        QTest::newRow("other, not ASCII") << otherFailure(3, QStringLiteral("Fehler \u00fc\u2192\"x\""));
    }

    void roundTrip()
    {
        QFETCH(LoadFailure, failure);
        RecordingSession session;
        ChangeLog log;
        session.addFollower(&log);
        QList<quint64> ids;
        // recordNavigation returns each row's id. Rows are later found through these ids, since
        // removal and undo can shift positions.
        for (int i = 0; i < 4; ++i)
            ids << session.recordNavigation("http://f.test/" + QByteArray::number(i), get(i));
        // This snapshot predates any failure. It is compared later to show that setting a failure
        // leaves CSV, HTML and clipboard text unchanged.
        const QList<QByteArray> before = cellOutputs(session);
        // Cleared after the inserts, so only the failure notices that follow are counted.
        log.changes.clear();

        // Set: told as a failure change of that row alone, shown in the URL tooltip.
        QVERIFY(session.setFailure(ids[2], failure));
        // The notice covers row 2 alone, with exactly the FailureChanged flag.
        QCOMPARE(log.changes, (QList<QPair<int, unsigned>>{{2, unsigned(FailureChanged)}}));
        QCOMPARE(session.failure(2), failure);
        QCOMPARE(session.request(2).failure, failure);
        QVERIFY(session.failure(1).isEmpty());
        // The tooltip puts the failure text on its own first line, ahead of the request summary
        // that starts with the method. A row without a failure shows the summary alone.
        QVERIFY(urlTip(session.request(2)).startsWith(failureText(failure) + QLatin1Char('\n') + QStringLiteral("GET")));
        QCOMPARE(urlTip(session.request(1)), requestSummary(session.request(1)));
        // The same again changes nothing.
        QVERIFY(session.setFailure(ids[2], failure));
        // Setting an equal failure still returns true but sends no second notice.
        QCOMPARE(log.changes.size(), 1);
        QCOMPARE(cellOutputs(session), before);

        // A body that comes late keeps it; so does the request set anew with it.
        QVERIFY(session.attachBody(ids[2], {"a=1", "application/x-www-form-urlencoded", {}, BodySource::Script, false}));
        QCOMPARE(session.failure(2), failure);

        // Removed and put back, cleared and put back.
        ListUndo undo;
        // ListUndo keeps the step that remove returns. Once the rows are gone, ids[2] has no row,
        // and setFailure on that id returns false.
        undo.push(session.remove({ids[1], ids[2]}));
        QCOMPARE(session.rowOf(ids[2]), -1);
        QVERIFY(!session.setFailure(ids[2], failure));
        // Undo reports two rows restored. The failure comes back with its row, which is found
        // again through rowOf because its position may have changed.
        QCOMPARE(undo.undo(session), 2);
        QCOMPARE(session.failure(session.rowOf(ids[2])), failure);
        // After clear, no row carries a failure. Undoing it restores the failure on ids[2] only;
        // ids[1] stays without one.
        undo.push(session.clear());
        QVERIFY(session.failure(0).isEmpty());
        undo.undo(session);
        QCOMPARE(session.failure(session.rowOf(ids[2])), failure);
        QVERIFY(session.failure(session.rowOf(ids[1])).isEmpty());

        // The journal: written, read back, restored.
        QTemporaryDir dir;
        QString journalName;
        JournalContents contents;
        {
            // flush is called before readJournal so the session's current rows are in the file
            // when it is read back.
            Journal journal(&session, {dir.path(), {}, 250});
            journal.flush();
            journalName = journal.fileName();
            contents = readJournal(journalName);
        }
        QCOMPARE(contents.error, QString());
        // The rows read back match the session one for one, and each row's failure is compared by
        // position.
        QCOMPARE(contents.rows.size(), session.rows());
        for (int row = 0; row < session.rows(); ++row)
            QCOMPARE(contents.rows[row].request.failure, session.failure(row));
        RecordingSession restored;
        // restoreInto fills a fresh session from the journal contents, and row 2 there must carry
        // the failure.
        restoreInto(restored, contents);
        QCOMPARE(restored.failure(2), failure);

        // A HAR file: written, read back, written again to the same bytes.
        const QByteArray har = harDocument(harRows(session));
        const HarReadResult read = readHar(har);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.rows.size(), 4);
        QCOMPARE(read.rows[2].request.failure, failure);
        QVERIFY(read.rows[1].request.failure.isEmpty());
        QCOMPARE(harDocument(read.rows), har);

        // Taken away again: the mark goes, and everything reads as it did before it came.
        log.changes.clear();
        // An empty LoadFailure clears the mark. It still sends one FailureChanged notice, and the
        // tooltip returns to the plain summary.
        QVERIFY(session.setFailure(ids[2], {}));
        QCOMPARE(log.changes, (QList<QPair<int, unsigned>>{{2, unsigned(FailureChanged)}}));
        QVERIFY(session.request(2).failure.isEmpty());
        QCOMPARE(urlTip(session.request(2)), requestSummary(session.request(2)));
        // log is declared after session, so it is destroyed first. Removing it here keeps session
        // from holding a pointer to a destroyed follower.
        session.removeFollower(&log);
    }

    // What a HAR file says of a failure: the HTTP status in the response as browsers write it, a
    // network error as their "_error", and ours whole in "_failure".
    void harResponse_data()
    {
        QTest::addColumn<LoadFailure>("failure");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("error"); // empty: no "_error"
        QTest::addColumn<QString>("kind");
        QTest::newRow("404") << httpStatusFailure(404) << 404 << "Not Found" << QString() << "http";
        QTest::newRow("503") << httpStatusFailure(503) << 503 << "Service Unavailable" << QString() << "http";
        // A network failure keeps status 0 and an empty statusText, and _error carries the name
        // networkErrorName gives for the code.
        QTest::newRow("refused") << networkFailure(-102) << 0 << "" << "net::ERR_CONNECTION_REFUSED" << "network";
        // With no known name, _error takes the failure's own words followed by the code.
        QTest::newRow("unknown network error") << networkFailure(-999, QStringLiteral("odd"))
                                               << 0 << "" << "odd (net error -999)" << "network";
        // Other failures also put their text in _error.
        QTest::newRow("other") << otherFailure(5, QStringLiteral("gave up")) << 0 << "" << "gave up" << "other";
    }
    void harResponse()
    {
        QFETCH(LoadFailure, failure);
        QFETCH(int, status);
        QFETCH(QString, statusText);
        QFETCH(QString, error);
        QFETCH(QString, kind);
        RequestRecord r = get(0);
        r.failure = failure;
        const QJsonObject e = onlyEntry(harDocument({{"http://f.test/", r}}));
        const QJsonObject response = e[QStringLiteral("response")].toObject();
        // toInt(-1) makes a missing status read as -1, so it cannot pass for the expected 0.
        QCOMPARE(response[QStringLiteral("status")].toInt(-1), status);
        QCOMPARE(response[QStringLiteral("statusText")].toString(), statusText);
        // When no error is expected, _error must be absent, not merely empty.
        QCOMPARE(response.contains(QStringLiteral("_error")), !error.isEmpty());
        QCOMPARE(response[QStringLiteral("_error")].toString(), error);
        // Nothing else of the response was seen.
        QCOMPARE(response[QStringLiteral("_notObserved")], QJsonValue(true));
        QCOMPARE(response[QStringLiteral("headers")].toArray(), QJsonArray());
        // _failure holds the kind as a string, together with the code and text stored in the
        // LoadFailure.
        QCOMPARE(e[QStringLiteral("_failure")].toObject(),
                 (QJsonObject{{"kind", kind}, {"code", failure.code}, {"text", failure.text}}));

        // A request without a failure has no _failure and no _error, and its status is still 0.
        const QJsonObject fine = onlyEntry(harDocument({{"http://f.test/", get(0)}}));
        QVERIFY(!fine.contains(QStringLiteral("_failure")));
        QVERIFY(!fine[QStringLiteral("response")].toObject().contains(QStringLiteral("_error")));
        QCOMPARE(fine[QStringLiteral("response")][QStringLiteral("status")].toInt(-1), 0);
    }

    // Our files' "_failure" as a hand or another version may leave it: what can be read is, what
    // cannot be is no failure. Another program's file is not read for it.
    void harFailureReadBack_data()
    {
        QTest::addColumn<QByteArray>("failureJson");
        QTest::addColumn<LoadFailure>("expected");
        QTest::newRow("whole") << QByteArray(R"({"code":404,"kind":"http","text":"HTTP 404 Not Found"})") << httpStatusFailure(404);
        // A missing text is rebuilt from the code, giving the same failure networkFailure
        // produces.
        QTest::newRow("text left out") << QByteArray(R"({"code":-105,"kind":"network"})") << networkFailure(-105);
        // Text found in the file is kept even where it differs from the standard words.
        QTest::newRow("words of its own")
            << QByteArray(R"({"code":500,"kind":"http","text":"HTTP 500 Oops"})")
            << LoadFailure{LoadFailure::Kind::HttpStatus, 500, QStringLiteral("HTTP 500 Oops")};
        // An unrecognised kind is read as an other failure, keeping its code and text.
        QTest::newRow("kind unknown here") << QByteArray(R"({"code":1,"kind":"future","text":"later"})")
                                           << otherFailure(1, QStringLiteral("later"));
        // The rows from here to "not an object" each break one check on the code: it must be a
        // JSON integer within int range, at least 400 for http and negative for network. Any break
        // drops the whole failure rather than keeping part of it.
        QTest::newRow("status as a string") << QByteArray(R"({"code":"404","kind":"http"})") << LoadFailure();
        QTest::newRow("status with a fraction") << QByteArray(R"({"code":404.5,"kind":"http"})") << LoadFailure();
        QTest::newRow("status below 400") << QByteArray(R"({"code":200,"kind":"http"})") << LoadFailure();
        QTest::newRow("status beyond an int") << QByteArray(R"({"code":99999999999,"kind":"http"})") << LoadFailure();
        QTest::newRow("network error not negative") << QByteArray(R"({"code":102,"kind":"network"})") << LoadFailure();
        QTest::newRow("empty") << QByteArray("{}") << LoadFailure();
        QTest::newRow("not an object") << QByteArray(R"("HTTP 404")") << LoadFailure();
    }
    void harFailureReadBack()
    {
        QFETCH(QByteArray, failureJson);
        QFETCH(LoadFailure, expected);
        // A minimal entry with the fields readHar needs, with the _failure value spliced in raw.
        const QByteArray entry = R"({"_failure":)" + failureJson
            + R"(,"_frame":"top-level","_window":"main","request":{"method":"GET","url":"http://f.test/"},)"
              R"("startedDateTime":"2026-05-06T07:08:09.000Z"})";
        const HarReadResult read = readHar(ours(entry).toUtf8());
        QCOMPARE(read.error, QString());
        // readHar reads _failure only from a file it counts as its own.
        QVERIFY(read.ours);
        QCOMPARE(read.rows.size(), 1);
        QCOMPARE(read.rows[0].request.failure, expected);

        // The same bytes under a different creator name still read, and the row is kept, but
        // _failure is ignored.
        QByteArray other = ours(entry).toUtf8();
        other.replace("Tavorink Trailscribe", "WebInspector");
        const HarReadResult foreign = readHar(other);
        QCOMPARE(foreign.rows.size(), 1);
        QVERIFY(foreign.rows[0].request.failure.isEmpty());
    }

    // A journal written before failures were kept (format 1) opens, its rows whole and unmarked.
    void aJournalOfTheFormerFormatOpens()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("old.db"));
        {
            QFile file(name); // the journal's store opens files that are there
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        {
            SqliteDb db;
            QVERIFY(db.open(name));
            // These tables have format 1's columns, which include no failure column. The row with
            // id 2 has the smaller pos, and the checks below expect it first, so rows come back
            // ordered by pos rather than by id.
            QVERIFY(db.exec(
                "CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID;"
                "CREATE TABLE rows(id INTEGER PRIMARY KEY, pos INTEGER NOT NULL, follows INTEGER NOT NULL,"
                " win INTEGER NOT NULL, frame INTEGER NOT NULL, source INTEGER NOT NULL, remade INTEGER NOT NULL,"
                " recorded INTEGER, method BLOB, type BLOB, url BLOB, doubt TEXT, post BLOB, body BLOB);"
                "INSERT INTO meta(name, value) VALUES('format', 1), ('started', 1700000000000);"
                "INSERT INTO rows VALUES(1, 2000, 1, 1, 0, 1, 0, 1700000000000, 'POST', 'text/plain',"
                " 'http://old.test/', 'the old doubt', NULL, X'6B3D76');"
                "INSERT INTO rows VALUES(2, 1000, 0, 2, 1, 0, 0, NULL, 'GET', NULL, 'http://first.test/', NULL,"
                " 'typed', NULL);"));
        }
        const JournalContents contents = readJournal(name);
        QCOMPARE(contents.error, QString());
        QCOMPARE(contents.rows.size(), 2);
        const JournalRow &first = contents.rows[0];
        QCOMPARE(first.url, QByteArray("http://first.test/"));
        QCOMPARE(first.postText, QByteArray("typed"));
        // The stored win and frame values of the first row must read back as External and Frame.
        QCOMPARE(first.request.window, RequestWindow::External);
        QCOMPARE(first.request.frame, RequestFrame::Frame);
        const JournalRow &second = contents.rows[1];
        QCOMPARE(second.url, QByteArray("http://old.test/"));
        QCOMPARE(second.request.body, QByteArray("k=v"));
        QCOMPARE(second.request.doubt, QStringLiteral("the old doubt"));
        QCOMPARE(second.request.source, BodySource::Script);
        // No row from a format 1 journal carries a failure.
        for (const JournalRow &row : contents.rows)
            QVERIFY(row.request.failure.isEmpty());

        // A format this version does not know is refused, as before.
        {
            SqliteDb db;
            QVERIFY(db.open(name));
            // kFormat + 1 is one past the newest format this code knows, so reading it must fail
            // with an error naming another version.
            const QByteArray later = QByteArray::number(journalschema::kFormat + 1);
            QVERIFY(db.exec(("UPDATE meta SET value = " + later + " WHERE name = 'format'").constData()));
        }
        QVERIFY(readJournal(name).error.contains(QStringLiteral("another version")));
    }
};

// Runs the tests under QCoreApplication with no widgets, since nothing here opens a window.
QTEST_GUILESS_MAIN(TstLoadFailure)
#include "tst_loadfailure.moc"
