// The journal of the list: what it writes comes back row for row, after a normal run and after
// the program was killed; damaged files give what is intact; the files are the user's alone and
// a cleared list leaves none of its bytes in them; faults stop the journal, once and plainly.
#include "journal/journal.h"
#include "journal/journalschema.h"
#include "journal/sqlitedb.h"
#include "journalfixture.h"
#include "journalsupport.h"
#include "tests/support/byteswritten.h"

#include <QElapsedTimer>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

using namespace journalfixture;
using namespace journalsupport;

namespace {

constexpr int kLargeRows = 100000;

// Address of the n-th row the fixture mode streams; restoresAfterTheProgramWasKilled expects the
// row at fixed + n to carry streamUrl(n), so the recorder and the test must build it the same way.
QByteArray streamUrl(int n)
{
    return "http://stream.test/" + QByteArray::number(n);
}

// Gives each of the large rows its own address from n alone, so the test can rebuild rows 0, 1,
// 4097 and others in its own process and compare them cell for cell.
QByteArray largeUrl(int n)
{
    return "http://www.example.com/path/" + QByteArray::number(n) + "/form.html?q=" + QByteArray::number(n * 7919);
}

// The test takes the recorded time of largeRecord(kLargeRows - 1) as the journal's last address,
// so whatever record derives from n has to come out the same in the killed program and in the
// test.
RequestRecord largeRecord(int n)
{
    return record("POST", bytes(1000, n), "application/x-www-form-urlencoded", RequestWindow::Main, n);
}

// The program the crash tests kill: it records a list into a journal and says how far it got on
// its standard output. "fixture": the fixture list, then a row every 20 ms; "large": 100,000
// rows with 1,000-byte bodies.
int recordUntilKilled(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // main only comes here with exactly five arguments, so argv[2] (mode), argv[3] (folder) and
    // argv[4] (file name) always exist.
    const QString mode = QString::fromLocal8Bit(argv[2]);
    RecordingSession session;
    // Built with the same kind of settings the in-process tests use (folder, file name, 250), so
    // the killed program journals just as they do.
    Journal journal(&session, {QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]), 250});
    // Declared outside the branch so the timer, and the lambda it drives, live on through
    // app.exec().
    QTimer stream;
    // Captured by reference: after each tick it is one past the row just appended, and the printed
    // number is that row's index.
    int n = 0;
    if (mode == QLatin1String("large")) {
        // All rows go in at once, with no event loop running, and the flush after them puts them
        // in the file before "filled" is printed; restoresALargeList kills the program right after
        // that line, so it relies on this order.
        for (int i = 0; i < kLargeRows; ++i)
            append(session, largeUrl(i), largeRecord(i));
        journal.flush();
    } else {
        fillList(session);
        // The row is appended before its number is printed, so a "row n" line means the row was in
        // the list at that moment, not that it was in the file.
        QObject::connect(&stream, &QTimer::timeout, [&] {
            append(session, streamUrl(n), record("POST", bytes(1000, n), "text/plain", RequestWindow::Main, n));
            std::printf("row %d\n", n++);
            // Standard output to a pipe is block-buffered; without the flush the test would see no
            // line until the buffer filled or the program ended, and a killed program never ends
            // normally.
            std::fflush(stdout);
        });
        // One row every 20 ms: by "row 60", row 0 is about 1.2 s old, so the kill test always
        // finds rows more than a second old.
        stream.start(20);
    }
    // Printed in both modes once the list is set up; in fixture mode this comes before any
    // streamed row, because the timer only fires once the event loop runs.
    std::printf("filled\n");
    std::fflush(stdout);
    // The event loop runs until the test kills the process; the tests never let it return.
    return app.exec();
}

// The same list rebuilt in a session of its own.
QString rebuiltDifference(const RecordingSession &session, const JournalContents &contents)
{
    // The rows are restored into a fresh session, so nothing of the original session can leak into
    // what is compared.
    RecordingSession rebuilt;

    restoreInto(rebuilt, contents);
    // Row counts are checked first, so the loops below only index rows both sessions have.
    if (rebuilt.rows() != session.rows())
        return QStringLiteral("%1 rows rebuilt of %2").arg(rebuilt.rows()).arg(session.rows());
    // Visible cell text is compared before the whole row, so a failure names the first cell that
    // shows something else; the first mismatch found is returned as text.
    for (int r = 0; r < session.rows(); ++r) {
        for (int col = 0; col < RecordingSession::kColumns; ++col)
            if (rebuilt.cellText(col, r) != session.cellText(col, r))
                return QStringLiteral("cell %1,%2 shows %3").arg(col).arg(r).arg(shown(rebuilt.cellText(col, r)));
        const QString d = difference(rowOf(session, r), rowOf(rebuilt, r));
        if (!d.isEmpty())
            return QStringLiteral("row %1: %2").arg(r).arg(d);
    }
    // Headings are compared after the rows; the column headings are part of what a restore must
    // give back.
    for (int col = 0; col < RecordingSession::kColumns; ++col)
        if (rebuilt.heading(col) != session.heading(col))
            return QStringLiteral("heading %1: %2").arg(col).arg(shown(rebuilt.heading(col)));
    // An empty string means no difference; callers test it with isEmpty and print it otherwise.
    return {};
}

// How damagedJournals spoils its copy: LogCut and LogGarbage touch the -wal log, every other value
// the main file after the log has gone into it.
enum class Damage { LogCut, LogGarbage, FileGarbage, BadPage, FileCut, NotADatabase, Empty };
// What the reader must return for each damage: every row, the rows of whole commits before a cut,
// some rows with damage reported, some rows including the first and last, or no rows and an error.
enum class Expect { All, Prefix, Part, BothEnds, Nothing };
// The faults stopsOnceAndTheListGoesOn sets up before the journal starts: a folder path that runs
// through a plain file, a read-only mount, or a lock already held.
enum class Fault { FolderUnderAFile, ReadOnlyFolder, Locked };
enum class Script {
    Fixture,
    RowsRemovedInRuns,
    ClearedAndRecordedAgain,
    GoneBeforeCommitted,
    LateBodyAfterCommit,
    RowsAroundTheRowBeingWritten,
};

// Puts the session into the state each readsBackTheList row names; the journal is passed only so a
// script can flush part way, which decides which changes are already in the file when the later
// ones come.
void runScript(Script script, RecordingSession &session, Journal &journal)
{
    switch (script) {
    case Script::Fixture:
        fillList(session);
        break;
    case Script::RowsRemovedInRuns:
        // Rows go in runs from the middle and both ends while rows are still being written.
        for (int i = 0; i < 70; ++i) {
            append(session, "row-" + QByteArray::number(i), record("GET", {}, {}, RequestWindow::Main, i));
            // Flushing at i == 40 commits rows 0 to 40; rows 41 to 69 are still only in the
            // session when the removals below come.
            if (i == 40)
                journal.flush();
        }
        // Seven rows go: the run 0 and 1 at the front, the run 30 to 32 in the middle, both
        // already committed, and 50 and 69 (the last), not yet written.
        session.remove({session.idAt(0), session.idAt(1), session.idAt(30), session.idAt(31), session.idAt(32),
                        session.idAt(50), session.idAt(69)});
        // A row after the removals, so the file must also take a new last row after a gap at the
        // end.
        append(session, "after", record("GET", {}, {}, RequestWindow::Main, 0));
        break;
    case Script::ClearedAndRecordedAgain:
        fillList(session);
        // The flush puts the whole fixture list in the file first, so the removals and blankRows
        // change rows that were already written.
        journal.flush();
        session.remove({session.idAt(2), session.idAt(3), session.idAt(4)});
        session.blankRows();
        // Two rows recorded after the clearing, one in the Main window and one in External, must
        // follow whatever blankRows left.
        append(session, "http://after.test/1", record("POST", "p=1", "text/plain", RequestWindow::Main, 1));
        append(session, "http://after.test/2", record("GET", {}, {}, RequestWindow::External, 2));
        break;
    case Script::GoneBeforeCommitted: {
        fillList(session);
        QList<quint64> ids;
        // Every row but the last two is removed before any flush, so these rows never reach the
        // file; the journal must not give them back.
        for (int row = 0; row < session.rows() - 2; ++row)
            ids.append(session.idAt(row));
        session.remove(ids);
        break;
    }
    case Script::RowsAroundTheRowBeingWritten: {
        // Rows taken away around the row whose changes are still coming.
        const quint64 a = append(session, "http://a.test/", record("GET", {}, {}, RequestWindow::Main, 1));
        const quint64 b = append(session, "http://b.test/", record("GET", {}, {}, RequestWindow::Main, 2));
        const quint64 c = append(session, "http://c.test/", record("GET", {}, {}, RequestWindow::Main, 3));
        // Of a, b and c only b is left at the end, with the address typed over it, the body
        // attached and the doubt "b again", all set while its neighbours were being removed.
        session.setDoubt(b, QStringLiteral("b"));
        session.remove({a});
        session.setCellText(b, UrlColumn, "http://b-typed-over.test/");
        session.setDoubt(c, QStringLiteral("c"));
        session.attachBody(b, bodyOf(record("POST", "b=1", "text/plain", RequestWindow::Main, 2)));
        session.remove({c});
        session.setDoubt(b, QStringLiteral("b again"));
        break;
    }
    case Script::LateBodyAfterCommit: {
        const quint64 id = append(session, "http://late.test/", record("GET", {}, {}, RequestWindow::Main, 1));
        // The row is committed before its body and doubt arrive, so the journal has to update a
        // row already in the file instead of writing it once.
        journal.flush();
        session.attachBody(id, bodyOf(record("POST", bytes(5000, 3), "application/octet-stream", RequestWindow::Main, 1)));
        session.setDoubt(id, QStringLiteral("came late"));
        break;
    }
    }
}

} // namespace

// Each slot builds its own session and journal in a temporary folder; the crash tests instead run
// the recording program that main starts for --record.
class TstJournal : public QObject
{
    Q_OBJECT
private slots:
    void readsBackTheList_data()
    {
        QTest::addColumn<Script>("script");
        QTest::newRow("every kind of row") << Script::Fixture;
        QTest::newRow("rows removed in runs") << Script::RowsRemovedInRuns;
        QTest::newRow("cleared and recorded again") << Script::ClearedAndRecordedAgain;
        QTest::newRow("rows deleted before they were committed") << Script::GoneBeforeCommitted;
        QTest::newRow("a body after the row was committed") << Script::LateBodyAfterCommit;
        QTest::newRow("rows around the row being written") << Script::RowsAroundTheRowBeingWritten;
    }
    void readsBackTheList()
    {
        QFETCH(Script, script);
        QTemporaryDir dir;
        RecordingSession session;
        QString fileName;
        {
            // The journal lives in this block so its destructor runs before the final check that a
            // normal end leaves no journal files.
            Journal journal(&session, {dir.path(), {}, 250});
            runScript(script, session, journal);
            // Flushed before reading so everything the script did is in the file; isRecording then
            // shows no fault stopped the journal on the way.
            journal.flush();
            QVERIFY2(journal.isRecording(), qPrintable(journal.errorText()));
            fileName = journal.fileName();
            // Read while the journal still has the file open, as a restore would read another
            // program's journal.
            const JournalContents contents = readJournal(fileName);
            QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
            QVERIFY(contents.damage.isEmpty());
            // The count is compared first, so listDifference and the rebuild below work on equal
            // lengths.
            QCOMPARE(contents.rows.size(), session.rows());
            QVERIFY2(listDifference(session, contents.rows).isEmpty(), qPrintable(listDifference(session, contents.rows)));
            QVERIFY2(rebuiltDifference(session, contents).isEmpty(), qPrintable(rebuiltDifference(session, contents)));
            // A running program's journal is not one left behind.
            QVERIFY(unfinishedJournals(dir.path()).isEmpty());
        }
        // A normal end leaves nothing.
        QCOMPARE(journalFiles(dir.path()), QStringList());
    }

    void restoresAfterTheProgramWasKilled()
    {
        QTemporaryDir dir;
        Recorder first, second;
        // Two recording programs in one folder, each with its own file name, so the test can check
        // that a running program's journal is not offered.
        first.start(QStringLiteral("fixture"), dir.path(), QStringLiteral("first.db"));
        QTRY_VERIFY_WITH_TIMEOUT(first.said("filled"), 30000);
        second.start(QStringLiteral("fixture"), dir.path(), QStringLiteral("second.db"));
        QTRY_VERIFY_WITH_TIMEOUT(second.said("filled"), 30000);
        // By "row 60" at least 61 rows have been streamed after the fixture list.
        QTRY_VERIFY_WITH_TIMEOUT(first.said("row 60"), 30000);
        // killedAt is read from the same clock that timed each output line, so at and killedAt can
        // be compared directly.
        const qint64 killedAt = first.clock.elapsed();
        first.kill();
        // Every row the program had for a second before it was killed.
        int committed = -1;
        // Lines are kept in the order they came, so the last match is the highest row number older
        // than a second.
        for (const auto &[at, line] : std::as_const(first.lines))
            if (line.startsWith("row ") && at < killedAt - 1000)
                committed = line.mid(4).toInt();
        QVERIFY(committed >= 0);

        // The other program still runs: its journal is not offered.
        QList<JournalInfo> left = unfinishedJournals(dir.path());
        QCOMPARE(left.size(), 1);
        QCOMPARE(QFileInfo(left[0].fileName).fileName(), QStringLiteral("first.db"));

        RecordingSession expected;
        fillList(expected);
        // The fixture's empty last row took the first row streamed after it.
        const int fixed = expected.rows() - 1;
        const JournalContents contents = readJournal(left[0].fileName);
        QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
        // Only rows 0 to fixed - 1 are compared with the fixture; the rows after it are checked
        // one by one below.
        QVERIFY2(listDifference(expected, contents.rows, 0, fixed).isEmpty(),
                 qPrintable(listDifference(expected, contents.rows, 0, fixed)));
        QCOMPARE(contents.headings[1], expected.heading(1));
        const int streamed = int(contents.rows.size()) - fixed;
        // Rows 0 to committed make committed + 1 rows, so streamed > committed means every row
        // that was a second old came back.
        QVERIFY2(streamed > committed, qPrintable(QStringLiteral("%1 rows back, %2 were a second old")
                                                     .arg(streamed).arg(committed + 1)));
        // Counts rows with a non-empty address, the fixture's included, to match the addresses
        // count the unfinished journal reports.
        qint64 addresses = 0;
        for (int i = 0; i < contents.rows.size(); ++i) {
            addresses += contents.rows[i].url.isEmpty() ? 0 : 1;
            if (i < fixed)
                continue;
            const int n = i - fixed;
            // Each streamed row must be back at its own place with its own address and body: no
            // row lost in the middle and none out of order.
            QCOMPARE(contents.rows[i].url, streamUrl(n));
            QCOMPARE(contents.rows[i].request.body, bytes(1000, n));
        }
        QCOMPARE(left[0].addresses, addresses);
        // The time offered is the recorded time of the last row read back.
        QCOMPARE(left[0].lastAddress, contents.rows.last().request.recorded);
        // The question shows the count and the last address in local time, formatted as yyyy-MM-dd
        // HH:mm:ss.
        QCOMPARE(restoreQuestion(left[0]),
                 QStringLiteral("Trailscribe did not close normally. Restore the list it was recording? "
                                "(%1 addresses, the last at %2)")
                     .arg(addresses)
                     .arg(left[0].lastAddress.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));

        // Both gone: both offered, the older first. Discarding one leaves the other.
        second.kill();
        // With both programs gone both journals are offered, first.db before second.db.
        left = unfinishedJournals(dir.path());
        QCOMPARE(left.size(), 2);
        QCOMPARE(QFileInfo(left[0].fileName).fileName(), QStringLiteral("first.db"));
        QCOMPARE(QFileInfo(left[1].fileName).fileName(), QStringLiteral("second.db"));
        QVERIFY(discardJournal(left[0].fileName));
        // The joined listing is searched, so any file whose name holds first.db, -wal and -shm
        // included, counts as left behind.
        QVERIFY(!journalFiles(dir.path()).join(' ').contains(QLatin1String("first.db")));
        left = unfinishedJournals(dir.path());
        QCOMPARE(left.size(), 1);
        QCOMPARE(QFileInfo(left[0].fileName).fileName(), QStringLiteral("second.db"));
    }

    void aRowASecondOldIsInTheFile()
    {
        QTemporaryDir dir;
        RecordingSession session;
        // No flush in this test: only what the journal writes on its own reaches the file.
        Journal journal(&session, {dir.path(), {}, 250});
        append(session, "http://quiet.test/", record("POST", "q=1", "text/plain", RequestWindow::Main, 1));
        session.setDoubt(session.idAt(0), QStringLiteral("nothing else happens after this"));
        // qWait runs the event loop for a second, so the journal's own timers can fire and write
        // the row and its doubt.
        QTest::qWait(1000);
        const JournalContents contents = readJournal(journal.fileName());
        QVERIFY2(listDifference(session, contents.rows).isEmpty(), qPrintable(listDifference(session, contents.rows)));
    }

    void twoJournalsInOneFolder()
    {
        QTemporaryDir dir;
        RecordingSession one, two;
        // Both journals are given no file name; the check below requires them to choose different
        // files in the same folder.
        Journal a(&one, {dir.path(), {}, 250});
        Journal b(&two, {dir.path(), {}, 250});
        QVERIFY(a.fileName() != b.fileName());
        append(one, "http://one.test/", record("POST", "one=1", "text/plain", RequestWindow::Main, 1));
        append(two, "http://two.test/", record("POST", "two=2", "text/plain", RequestWindow::External, 2));
        a.flush();
        b.flush();
        QVERIFY(a.isRecording() && b.isRecording());
        // Each journal holds a lock file named after its own database file.
        QVERIFY(QFile::exists(a.fileName() + ".lock") && QFile::exists(b.fileName() + ".lock"));
        QVERIFY(listDifference(one, readJournal(a.fileName()).rows).isEmpty());
        QVERIFY(listDifference(two, readJournal(b.fileName()).rows).isEmpty());
        // Held by a running program: neither offered nor deleted.
        QVERIFY(unfinishedJournals(dir.path()).isEmpty());
        // A journal whose lock is held is refused for discarding, and its file stays.
        QVERIFY(!discardJournal(a.fileName()));
        QVERIFY(QFile::exists(a.fileName()));
    }

    void damagedJournals_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<Expect>("expect");
        QTest::newRow("log cut off") << Damage::LogCut << Expect::Prefix;
        QTest::newRow("garbage after the log") << Damage::LogGarbage << Expect::All;
        QTest::newRow("garbage after the file") << Damage::FileGarbage << Expect::All;
        QTest::newRow("a bad page") << Damage::BadPage << Expect::BothEnds;
        QTest::newRow("file cut in half") << Damage::FileCut << Expect::Part;
        QTest::newRow("not a database") << Damage::NotADatabase << Expect::Nothing;
        QTest::newRow("an empty file") << Damage::Empty << Expect::Nothing;
    }
    void damagedJournals()
    {
        QFETCH(Damage, damage);
        QFETCH(Expect, expect);
        QTemporaryDir dir;
        RecordingSession session;
        const QString name = dir.filePath(QStringLiteral("left.db"));
        const QString wal = name + "-wal";
        {
            // 3,000 rows in 30 commits, copied as a killed program leaves its files (the index
            // in -shm is rebuilt from the log).
            Journal journal(&session, {dir.filePath(QStringLiteral("live")), {}, 250});
            for (int i = 0; i < 3000; ++i) {
                append(session, "http://torn.test/" + QByteArray::number(i),
                       record("POST", bytes(300, i), "text/plain", RequestWindow::Main, i));
                if (i % 100 == 99)
                    journal.flush();
            }
            // Copied while the journal is still open, so the -wal copy still holds the commits; no
            // -shm is copied.
            QVERIFY(QFile::copy(journal.fileName(), name));
            QVERIFY(QFile::copy(journal.fileName() + "-wal", wal));
        }
        const bool inLog = damage == Damage::LogCut || damage == Damage::LogGarbage;
        if (!inLog) {
            // Read once, the log goes into the file: the damage is to the file itself.
            QCOMPARE(readJournal(name).rows.size(), 3000);
            QVERIFY(!QFile::exists(wal));
        }
        QFile file(inLog ? wal : name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // A fixed seed gives the same garbage on every run, so a failure repeats.
        QRandomGenerator random(7);
        QByteArray garbage(64 * 1024, Qt::Uninitialized);
        // fillRange fills whole 32-bit words: 64 KiB is 16,384 of them.
        random.fillRange(reinterpret_cast<quint32 *>(garbage.data()), garbage.size() / 4);
        const qint64 size = file.size();
        switch (damage) {
        case Damage::LogCut:
        case Damage::FileCut:
            // Cutting the log keeps only the commits that lie wholly before the cut, hence Prefix;
            // cutting the file loses pages, hence Part.
            QVERIFY(file.resize(size / 2));
            break;
        case Damage::LogGarbage:
        case Damage::FileGarbage:
            // Garbage after the end: every row must still come back, with no damage reported.
            file.seek(size);
            file.write(garbage);
            break;
        case Damage::BadPage:
            // The offset is rounded down to a 4,096-byte boundary in the middle: for a
            // 1,000,000-byte file, 1,000,000 / 4096 = 244, / 2 = 122, * 4096 = 499,712, and one
            // block of garbage goes there.
            file.seek(size / 4096 / 2 * 4096);
            file.write(garbage.left(4096));
            break;
        case Damage::NotADatabase:
            // The file is emptied and filled with garbage only, so nothing in it can be read as a
            // database.
            file.resize(0);
            file.write(garbage);
            break;
        case Damage::Empty:
            file.resize(0);
            break;
        }
        // Closed before reading, so all the damage has been written to the file.
        file.close();

        const JournalContents contents = readJournal(name);
        const QList<JournalRow> &rows = contents.rows;
        // No rows: the error must name the file and begin as a journal that cannot be read.
        if (expect == Expect::Nothing) {
            QVERIFY(rows.isEmpty());
            QVERIFY2(contents.error.startsWith(QStringLiteral("The journal %1 cannot be read: ").arg(name)),
                     qPrintable(contents.error));
            return;
        }
        QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
        if (expect == Expect::All) {
            QVERIFY(contents.damage.isEmpty());
            QVERIFY2(listDifference(session, rows).isEmpty(), qPrintable(listDifference(session, rows)));
            QCOMPARE(rows.size(), session.rows());
            return;
        }
        // A partial read must give some rows but fewer than the list had; the count is printed on
        // failure.
        QVERIFY2(!rows.isEmpty() && rows.size() < session.rows(), qPrintable(QString::number(rows.size())));
        if (expect == Expect::Prefix) {
            // The log keeps whole commits: the rows of the commits before the cut.
            QVERIFY(contents.damage.isEmpty());
            QVERIFY2(listDifference(session, rows, 0, int(rows.size())).isEmpty(),
                     qPrintable(listDifference(session, rows, 0, int(rows.size()))));
            return;
        }
        // What comes back is intact, in order, and the reader says rows were lost.
        QVERIFY(!contents.damage.isEmpty());
        int at = 0;
        for (const JournalRow &row : rows) {
            const int n = row.url.mid(int(qstrlen("http://torn.test/"))).toInt();
            // at is one past the last index seen, so this demands strictly rising indexes while
            // allowing gaps where rows were lost.
            QVERIFY2(n >= at, "out of order");
            QVERIFY2(difference(rowOf(session, n), row).isEmpty(), qPrintable(difference(rowOf(session, n), row)));
            at = n + 1;
        }
        // A bad block in the middle must still leave the very first and the very last row
        // readable.
        if (expect == Expect::BothEnds) {
            QCOMPARE(rows.first().url, session.url(0));
            QCOMPARE(rows.last().url, session.url(session.rows() - 1));
        }
    }

    // A journal of the format before rows kept their form's charset and password fields opens, its
    // rows whole but for those; one of a later format is refused; form facts that make no sense in
    // a damaged file read as none.
    void journalsOfOtherFormats_data()
    {
        QTest::addColumn<QByteArray>("sql");     // what is done to a journal of the fixture list
        QTest::addColumn<QString>("error");      // empty: it reads
        QTest::addColumn<QString>("charset");    // what the Shift_JIS row's facts read as
        QTest::addColumn<QStringList>("passwords");
        // The Shift_JIS row's expected password fields, a CR LF and quotes included.
        const QStringList sjisPasswords{QStringLiteral("pin2"), QStringLiteral("\u6697\r\n\"x\"")};
        QTest::newRow("as written") << QByteArray() << QString() << QStringLiteral("Shift_JIS") << sjisPasswords;
        // Rebuilds rows with only the listed columns, dropping charset, passwords and everything
        // else newer, and marks the file as format 1.
        QTest::newRow("format 1")
            << QByteArray("CREATE TABLE old(id INTEGER PRIMARY KEY, pos INTEGER NOT NULL, follows INTEGER NOT NULL,"
                          " win INTEGER NOT NULL, frame INTEGER NOT NULL, source INTEGER NOT NULL, remade INTEGER NOT NULL,"
                          " recorded INTEGER, method BLOB, type BLOB, url BLOB, doubt TEXT, post BLOB, body BLOB);"
                          "INSERT INTO old SELECT id, pos, follows, win, frame, source, remade, recorded, method, type, url,"
                          " doubt, post, body FROM rows;"
                          "DROP TABLE rows; ALTER TABLE old RENAME TO rows;"
                          "UPDATE meta SET value = 1 WHERE name = 'format';")
            << QString() << QString() << QStringList();
        // Format 2 differs only in having no messages table; its rows keep their form facts.
        QTest::newRow("format 2") << QByteArray("DROP TABLE messages; UPDATE meta SET value = 2 WHERE name = 'format';")
                                  << QString() << QStringLiteral("Shift_JIS") << sjisPasswords;
        // One above the format this build writes, whatever that number is, so the test follows the
        // schema.
        QTest::newRow("a later format") << ("UPDATE meta SET value = " + QByteArray::number(journalschema::kFormat + 1) + " WHERE name = 'format';")
                                        << QStringLiteral("it was written by another version of Trailscribe") << QString()
                                        << QStringList();
        // An unknown charset and a passwords object instead of a list: both must read as no form
        // facts at all.
        QTest::newRow("damaged cells")
            << QByteArray("UPDATE rows SET charset = 'no such charset', passwords = '{\"pin2\": 1}' WHERE charset IS NOT NULL;")
            << QString() << QString() << QStringList();
        // "sjis" must read as Shift_JIS, and only the non-empty strings of the list count:
        // ["pin2", 7, "", null, "b"] gives pin2 and b.
        QTest::newRow("a list of names and more")
            << QByteArray("UPDATE rows SET charset = 'sjis', passwords = '[\"pin2\", 7, \"\", null, \"b\"]'"
                          " WHERE charset IS NOT NULL;")
            << QString() << QStringLiteral("Shift_JIS") << QStringList{QStringLiteral("pin2"), QStringLiteral("b")};
    }
    void journalsOfOtherFormats()
    {
        QFETCH(QByteArray, sql);
        QFETCH(QString, error);
        QFETCH(QString, charset);
        QFETCH(QStringList, passwords);
        QTemporaryDir dir;
        RecordingSession session;
        const QString name = dir.filePath(QStringLiteral("left.db"));
        {
            // Written in a "live" subfolder and copied while open, as a killed program leaves its
            // files.
            Journal journal(&session, {dir.filePath(QStringLiteral("live")), {}, 250});
            fillList(session);
            journal.flush();
            QVERIFY(QFile::copy(journal.fileName(), name));
            QVERIFY(QFile::copy(journal.fileName() + "-wal", name + "-wal"));
        }
        // Reading once moves the log into the file, so the SQL below changes the main file only.
        QCOMPARE(readJournal(name).rows.size(), session.rows()); // the log goes into the file
        if (!sql.isEmpty()) {
            SqliteDb db;
            QVERIFY(db.open(name));
            // The database's own error message is printed if the SQL fails.
            QVERIFY2(db.exec(sql.constData()), qPrintable(db.errorMessage()));
        }

        const JournalContents contents = readJournal(name);
        if (!error.isEmpty()) {
            // A refused format gives no rows, and the error ends with the reason and a full stop.
            QVERIFY(contents.rows.isEmpty());
            QVERIFY2(contents.error.endsWith(error + QLatin1Char('.')), qPrintable(contents.error));
            return;
        }
        QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
        QCOMPARE(contents.rows.size(), session.rows());
        int withFacts = 0;
        for (int r = 0; r < session.rows(); ++r) {
            JournalRow want = rowOf(session, r);
            // Only rows that had form facts expect the charset and passwords of this data row; the
            // others must come back unchanged.
            if (!want.request.form.isEmpty()) {
                ++withFacts;
                want.request.form = {charset, passwords};
            }
            // Format 1 had no failure column, so failures read back empty.
            if (QTest::currentDataTag() == QByteArrayView("format 1"))
                want.request.failure = {}; // format 1 had no failures either
            const QString d = difference(want, contents.rows[r]);
            QVERIFY2(d.isEmpty(), qPrintable(QStringLiteral("row %1: %2").arg(r).arg(d)));
        }
        QCOMPARE(withFacts, 1); // the fixture's Shift_JIS form
    }

    void stopsOnceAndTheListGoesOn_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder cannot be made") << Fault::FolderUnderAFile
                                               << QStringLiteral("its folder %1 cannot be made");
        QTest::newRow("folder cannot be written") << Fault::ReadOnlyFolder
                                                  << QStringLiteral("its folder %1 cannot be written");
        QTest::newRow("locked by another program") << Fault::Locked
                                                   << QStringLiteral("its file is locked by another program");
    }
    void stopsOnceAndTheListGoesOn()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QString folder = dir.filePath(QStringLiteral("journals"));
        std::unique_ptr<Mount> mount;
        std::unique_ptr<QLockFile> otherProgram;
        switch (fault) {
        // Creating the file is enough: a folder path below a plain file can never be made.
        case Fault::FolderUnderAFile: {
            QFile file(dir.filePath(QStringLiteral("a-file")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            folder = dir.filePath(QStringLiteral("a-file/journals"));
            break;
        }
        case Fault::ReadOnlyFolder:
            // The owner may write anywhere when root: only a read-only mount keeps it out.
            if (!root())
                QSKIP("needs root to mount a read-only file system");
            QVERIFY(QDir().mkdir(folder));
            // A tmpfs mounted on the folder and then remounted read-only.
            mount = std::make_unique<Mount>(folder, QStringLiteral("size=1m,mode=0700"));
            if (!mount->mounted)
                QSKIP("tmpfs cannot be mounted here");
            QVERIFY(mount->remount(QStringLiteral("ro")));
            break;
        case Fault::Locked:
            QVERIFY(QDir().mkpath(folder));
            // Same folder and name as the journal will take at construction, so its lock is
            // already held; tryLock(0) does not wait.
            otherProgram = std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("taken.db.lock")));
            QVERIFY(otherProgram->tryLock(0));
            break;
        }
        RecordingSession session;
        // A row exists before the journal is made; the list must keep it even though the journal
        // stops.
        append(session, "http://before.test/", record("POST", "b=1", "text/plain", RequestWindow::Main, 1));
        Journal journal(&session, {folder, QStringLiteral("taken.db"), 100});
        // The spy connects after construction, so a stop emitted inside the constructor would be
        // missed; QTRY_COMPARE waits for one that comes from the event loop.
        QSignalSpy stopped(&journal, &Journal::stopped);
        QTRY_COMPARE(stopped.count(), 1);
        // Reasons with %1 get the folder filled in; the locked reason has none.
        const QString text = QStringLiteral("The journal stopped: %1.").arg(reason.contains('%') ? reason.arg(folder) : reason);
        QCOMPARE(stopped.at(0).at(0).toString(), text);
        QCOMPARE(journal.errorText(), text);
        QVERIFY(!journal.isRecording());
        // Twenty rows after the stop, a flush and a wait: the journal must not signal again.
        for (int i = 0; i < 20; ++i)
            append(session, "http://after.test/" + QByteArray::number(i),
                   record("POST", bytes(100, i), "text/plain", RequestWindow::Main, i));
        journal.flush();
        QTest::qWait(300);
        QCOMPARE(stopped.count(), 1);
        // 1 row before the journal plus 20 after, and the last carries the body of i = 19.
        QCOMPARE(session.rows(), 21);
        QCOMPARE(session.request(20).body, bytes(100, 19));
        // The journal must leave the other program's lock file where it is.
        if (otherProgram)
            QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("taken.db.lock"))));
    }

    void stopsWhenTheDiskIsFull()
    {
        if (!root())
            QSKIP("needs root to mount a small file system");
        QTemporaryDir dir;
        // A 1 MiB tmpfs: 100 bodies of 32 KiB make about 3.2 MB, far more than fits.
        Mount disk(dir.path(), QStringLiteral("size=1m"));
        if (!disk.mounted)
            QSKIP("tmpfs cannot be mounted here");
        const QString folder = dir.filePath(QStringLiteral("journals"));
        RecordingSession session;
        Journal journal(&session, {folder, {}, 100});
        QSignalSpy stopped(&journal, &Journal::stopped);
        for (int i = 0; i < 100; ++i) {
            append(session, "http://full.test/" + QByteArray::number(i),
                   record("POST", bytes(32 * 1024, i), "text/plain", RequestWindow::Main, i));
            // A flush every 8 rows writes about 256 KiB at a time, so the disk fills after a few
            // flushes.
            if (i % 8 == 7)
                journal.flush();
        }
        // The journal must report the full disk once, and the list keeps all 100 rows with their
        // bodies.
        QTRY_COMPARE(stopped.count(), 1);
        QCOMPARE(stopped.at(0).at(0).toString(), QStringLiteral("The journal stopped: the disk is full."));
        journal.flush();
        QTest::qWait(300);
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(session.rows(), 100);
        QCOMPARE(session.request(99).body, bytes(32 * 1024, 99));
        // What was written goes, and frees the disk.
        QCOMPARE(journalFiles(folder), QStringList());
    }

    void clearingOverwritesTheClearedRows_data()
    {
        // false empties every row with blankRows; true calls clear.
        QTest::addColumn<bool>("clearRows");
        QTest::newRow("every row emptied") << false;
        QTest::newRow("Clear URLs: one empty row left") << true;
    }
    void clearingOverwritesTheClearedRows()
    {
        QFETCH(bool, clearRows);
        QTemporaryDir dir;
        RecordingSession session;
        Journal journal(&session, {dir.path(), {}, 250});
        // A random base-36 value, different on each run, so it cannot be in the files by chance.
        const QByteArray secret = "pw=" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        for (int i = 0; i < 30; ++i)
            append(session, "http://login.test/" + QByteArray::number(i),
                   record("POST", "user=u&" + secret + "&n=" + QByteArray::number(i), "text/plain",
                          RequestWindow::Main, i));
        // Bodies over many pages, and the secret in an address and a text typed by hand.
        for (int i = 0; i < 3; ++i)
            append(session, "http://upload.test/", record("POST", bytes(300000, i) + secret + bytes(5000, i),
                                                        "application/octet-stream", RequestWindow::Main, i));
        append(session, "http://x.test/?" + secret, record("GET", {}, {}, RequestWindow::Main, 0));
        // The secret typed by hand into the last row's post data cell.
        session.setCellText(session.idAt(session.rows() - 1), PostDataColumn, "typed " + secret);
        // A response and a page script's request that hold it too.
        Exchange response;
        response.rowId = session.idAt(0);
        response.response.body = "token " + secret;
        session.addExchange(response);
        Exchange script;
        script.url = "http://api.test/";
        script.requestBody = secret;
        session.addExchange(script);
        journal.flush();
        // The database, its log and its index are all searched, since the secret could remain in
        // any of them.
        const QStringList files{journal.fileName(), journal.fileName() + "-wal", journal.fileName() + "-shm"};
        QByteArray before;
        for (const QString &f : files)
            before += fileBytes(f);
        // At least the 30 login bodies must be found before clearing, which shows the search sees
        // the bytes at all.
        QVERIFY(before.count(secret) >= 30);

        if (clearRows)
            session.clear();
        else
            session.blankRows();
        // A row recorded and flushed after clearing, so the journal has written again before the
        // files are searched.
        append(session, "http://after.test/", record("POST", "a=1", "text/plain", RequestWindow::Main, 1));
        journal.flush();
        for (const QString &f : files)
            QVERIFY2(!fileBytes(f).contains(secret), qPrintable(f));
        const JournalContents contents = readJournal(journal.fileName());
        // What is left after clearing must still read back as the list.
        QVERIFY2(listDifference(session, contents.rows).isEmpty(), qPrintable(listDifference(session, contents.rows)));
    }

    // The exchanges go into the journal as they change, and come back with their rows: a row's
    // tied to it again, the page scripts' requests and WebSockets on their own; those of a row
    // deleted go with it. A list that shows the scripts' requests as rows keeps them once, as
    // exchanges: the rows made from them are not the journal's.
    void exchangesComeBackWithTheirRows_data()
    {
        QTest::addColumn<bool>("scriptRows");
        QTest::newRow("navigations") << false;
        QTest::newRow("script requests shown") << true;
    }
    void exchangesComeBackWithTheirRows()
    {
        QFETCH(bool, scriptRows);
        QTemporaryDir dir;
        RecordingSession session;
        // Set before the journal is made, so the journal starts on a session that already shows
        // script requests as rows, or does not.
        session.setShowScriptRequests(scriptRows);
        Journal journal(&session, {dir.path(), {}, 250});
        QList<quint64> rows;
        for (int i = 0; i < 3; ++i)
            rows << append(session, "http://x.test/" + QByteArray::number(i), record("GET", {}, {}, RequestWindow::Main, i));
        Exchange page;
        page.rowId = rows[1];
        page.kind = ExchangeKind::Document;
        page.url = "http://x.test/1";
        page.response.received = true;
        page.response.status = 404;
        // Two headers of the same name and a body with a NUL and 0xff byte; the length 7 is given
        // because the literal starts with NUL.
        page.response.headers = {{"Set-Cookie", "a=1"}, {"Set-Cookie", "b=2"}};
        page.response.body = QByteArray("\x00\xff body", 7);
        page.response.bodyKnown = true;
        page.finished = true;
        session.addExchange(page);
        // A copy of the page tied to row 2, which is removed later with its exchange.
        Exchange gone = page;
        gone.rowId = rows[2];
        session.addExchange(gone);
        // Tied to no row: a page script's WebSocket.
        Exchange socket;
        socket.kind = ExchangeKind::WebSocket;
        socket.url = "ws://x.test/echo";
        socket.started = utcFromMSecsSinceEpoch(1700000000123);
        const quint64 socketId = session.addExchange(socket);
        // Written once, so the messages and the removal below are changes to records already in
        // the file.
        journal.flush();
        // Changes after the first write, and a row deleted with its exchange.
        session.appendWebSocketMessage(socketId, {true, 1700000000.5, 1, "hello", 5});
        session.appendWebSocketMessage(socketId, {false, 1700000001.0, 2, QByteArray("\x01\x02", 2), 2});
        session.remove({rows[2]});
        journal.flush();

        const JournalContents contents = readJournal(journal.fileName());
        QVERIFY2(contents.error.isEmpty() && contents.damage.isEmpty(), qPrintable(contents.error + contents.damage));
        // Two exchanges: the page and the socket; the one of the deleted row is gone.
        QCOMPARE(contents.exchanges.size(), 2);
        RecordingSession restored;
        restoreInto(restored, contents);
        QCOMPARE(restored.rows(), 2);
        // Restored index 1 is the old rows[1], since rows[2] was deleted.
        const Exchange *tied = restored.exchangeOfRow(restored.idAt(1));
        QVERIFY(tied);
        Exchange want = page;
        // Ids may differ in the restored session, so they are taken from it before the whole
        // exchange is compared.
        want.id = tied->id;
        want.rowId = tied->rowId;
        QCOMPARE(*tied, want);
        QVERIFY(!restored.exchangeOfRow(restored.idAt(0)));
        const Exchange *ws = nullptr;
        for (const Exchange &e : restored.exchanges())
            if (e.kind == ExchangeKind::WebSocket)
                ws = &e;
        QVERIFY(ws);
        // A row id of 0 marks an exchange tied to no row.
        QCOMPARE(ws->rowId, quint64(0));
        QCOMPARE(ws->started, socket.started);
        QCOMPARE(ws->messages.size(), 2);
        QCOMPARE(ws->messages[1].data, QByteArray("\x01\x02", 2));
        QVERIFY(ws->messages[0].sent);
        // Shown as rows, the script requests add the socket as a third row, pointing at the same
        // exchange.
        restored.setShowScriptRequests(true);
        QCOMPARE(restored.rows(), 3);
        QCOMPARE(restored.url(2), socket.url);
        QCOMPARE(restored.exchangeOfRow(restored.idAt(2)), ws);
    }

    // A WebSocket open for long writes each message once: its record is not written again whole
    // with every message that comes (which grew the writes with the square of the messages). The
    // bytes the process wrote are counted by the kernel.
    void aLongWebSocketWritesEachMessageOnce()
    {
        QTemporaryDir dir;
        RecordingSession session;
        Journal journal(&session, {dir.path(), {}, 250});
        Exchange socket;
        socket.kind = ExchangeKind::WebSocket;
        socket.url = "ws://x.test/feed";
        socket.response.received = true;
        socket.response.status = 101;
        // The socket is written once before the messages, so every later write is for a message.
        const quint64 id = session.addExchange(socket);
        journal.flush();

        constexpr int kMessages = 300;
        constexpr int kSize = 8 * 1024;
        // The bytes this process has written so far; a negative value fails the test.
        const qint64 before = bytesWritten();
        QVERIFY(before >= 0);
        for (int i = 0; i < kMessages; ++i) {
            QByteArray data(kSize, char('a' + i % 26));
            data[0] = char(i); // binary, and each one its own
            // Each message alternates sent and received and is flushed on its own, so each one is
            // a separate write.
            QVERIFY(session.appendWebSocketMessage(id, {i % 2 == 0, 1700000000.0 + i, 2, data, kSize}));
            journal.flush();
        }
        const qint64 written = bytesWritten() - before;
        qInfo("%d messages of %d bytes: %lld bytes written", kMessages, kSize, written);
        // The bound is 300 * 8,192 * 8 = 19,660,800 bytes, eight times the 2,457,600 bytes of
        // payload; writing the whole record again each time would come to about 300 * 301 / 2 *
        // 8,192 = 369,868,800.
        QVERIFY2(written < qint64(kMessages) * kSize * 8, qPrintable(QString::number(written)));

        // The exchange itself changes after its messages; they stay, in their order.
        Exchange ended = *session.exchange(id);
        ended.finished = true;
        QVERIFY(session.updateExchange(ended));
        journal.flush();
        const JournalContents contents = readJournal(journal.fileName());
        QVERIFY2(contents.error.isEmpty() && contents.damage.isEmpty(), qPrintable(contents.error + contents.damage));
        QCOMPARE(contents.exchanges.size(), 1);
        Exchange back = contents.exchanges[0];
        // The id read back can differ from the session's, so it is set before the whole exchange
        // is compared.
        back.id = ended.id;
        QCOMPARE(back.messages.size(), kMessages);
        QCOMPARE(back, ended);
    }

    // A record that is not one gives nothing, never a part of an exchange.
    void damagedExchangeRecordsAreRefused()
    {
        Exchange e;
        e.url = "http://x.test/";
        e.requestHeaders = {{"A", "1"}};
        e.messages = {{true, 1.5, 1, "m", 1}};
        // A record of an exchange with headers and a message must come back equal.
        const QByteArray record = exchangeRecord(e);
        QCOMPARE(exchangeFromRecord(record), std::optional<Exchange>(e));
        // Every strict prefix, the empty one at cut 0 included, must be refused.
        for (qsizetype cut = 0; cut < record.size(); ++cut)
            QVERIFY2(!exchangeFromRecord(record.left(cut)), qPrintable(QString::number(cut)));
        // One byte too many is refused as well.
        QVERIFY(!exchangeFromRecord(record + "x"));
        QByteArray huge = record;
        huge[4] = char(0x7f); // another version
        QVERIFY(!exchangeFromRecord(huge));

        // A WebSocket message's record alike; neither is taken for the other.
        const WebSocketMessage m{false, 2.5, 2, QByteArray("\x00\xff", 2), 9};
        const QByteArray message = webSocketMessageRecord(m);
        QCOMPARE(webSocketMessageFromRecord(message), std::optional<WebSocketMessage>(m));
        for (qsizetype cut = 0; cut < message.size(); ++cut)
            QVERIFY2(!webSocketMessageFromRecord(message.left(cut)), qPrintable(QString::number(cut)));
        QVERIFY(!webSocketMessageFromRecord(message + "x"));
        // Each decoder refuses the other's record.
        QVERIFY(!webSocketMessageFromRecord(record));
        QVERIFY(!exchangeFromRecord(message));
    }

    void filesAreTheUsersAlone()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("journals"));
        QVERIFY(QDir().mkdir(folder));
        // The folder starts open to group and others, so the journal itself has to narrow it.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7755)));
        // With umask 0 the modes checked below can only come from what the journal sets.
        const mode_t saved = ::umask(0); // nothing left to the umask
        RecordingSession session;
        Journal journal(&session, {folder, {}, 250});
        append(session, "http://p.test/", record("POST", "pw=1", "text/plain", RequestWindow::Main, 1));
        journal.flush();
        ::umask(saved);
        QVERIFY(journal.isRecording());
        QCOMPARE(modeOf(folder), 0700);
        // The database, its log and its index must each exist and be readable and writable by the
        // owner only.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QVERIFY2(QFile::exists(journal.fileName() + suffix), qPrintable(suffix));
            QCOMPARE(modeOf(journal.fileName() + suffix), 0600);
        }
    }

    void restoresALargeList()
    {
        QTemporaryDir dir;
        Recorder program;
        program.start(QStringLiteral("large"), dir.path(), QStringLiteral("large.db"));
        // Up to 180 s for all rows and the flush; the program is killed as soon as it reports
        // them.
        QTRY_VERIFY_WITH_TIMEOUT(program.said("filled"), 180000);
        program.kill();
        const QList<JournalInfo> left = unfinishedJournals(dir.path());
        QCOMPARE(left.size(), 1);
        // Every large row has an address, so the count equals kLargeRows.
        QCOMPARE(left[0].addresses, kLargeRows);
        QCOMPARE(left[0].lastAddress, largeRecord(kLargeRows - 1).recorded);

        QList<QPair<qint64, qint64>> calls;
        QElapsedTimer clock;
        clock.start();
        // Records every progress call; returning true lets the read go on.
        const JournalContents contents = readJournal(left[0].fileName, [&](qint64 done, qint64 total) {
            calls.append({done, total});
            return true;
        });
        const qint64 ms = clock.elapsed();
        qInfo("%d rows with 1,000-byte bodies read back in %lld ms", kLargeRows, ms);
        QVERIFY2(contents.error.isEmpty(), qPrintable(contents.error));
        QCOMPARE(contents.rows.size(), kLargeRows);
        // The first rows, one past 4,096, the middle and the last are rebuilt and compared.
        for (int i : {0, 1, 4097, kLargeRows / 2, kLargeRows - 1}) {
            RecordingSession one;
            append(one, largeUrl(i), largeRecord(i));
            QVERIFY2(difference(rowOf(one, 0), contents.rows[i]).isEmpty(), qPrintable(QString::number(i)));
        }
        // More than ten calls, each with done no greater than total and done never going back.
        QVERIFY(calls.size() > 10);
        for (int i = 0; i < calls.size(); ++i) {
            QVERIFY(calls[i].first <= calls[i].second);
            QVERIFY(i == 0 || calls[i].first >= calls[i - 1].first);
        }
        // The last call reports every row done.
        QCOMPARE(calls.last(), qMakePair(qint64(kLargeRows), qint64(kLargeRows)));
        QVERIFY2(ms < 10000, "far over the 3 s the restore may take");

        // Returning false on the first call stops the read: it is marked canceled, gives no rows
        // and carries an error.
        const JournalContents canceled = readJournal(left[0].fileName, [](qint64, qint64) { return false; });
        QVERIFY(canceled.canceled);
        QVERIFY(canceled.rows.isEmpty());
        QVERIFY(!canceled.error.isEmpty());
    }
};

int main(int argc, char **argv)
{
    // Exactly five arguments with --record run the recording program instead of the tests: mode,
    // folder and file name follow.
    if (argc == 5 && qstrcmp(argv[1], "--record") == 0)
        return recordUntilKilled(argc, argv);
    // For the tests, QTest::qExec runs every private slot of TstJournal, each data row on its own.
    QCoreApplication app(argc, argv);
    TstJournal test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journal.moc"
