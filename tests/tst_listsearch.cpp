// Finding a text in the list: the byte search against a plain reference, the rows found in both
// columns as the cells show them, the wrap from the starting row, and a list that changes while
// the scan is under way. Qt Core only.
#include "core/listcolumn.h"
#include "core/listsearch.h"
#include "core/recordingsession.h"
#include "core/requestlistmodel.h"

#include <QRandomGenerator>
#include <QtTest>

#include <functional>

namespace {

struct RowSpec
{
    QByteArray url;
    QByteArray body;   // recorded request body (the POST text follows it)
    RequestWindow window = RequestWindow::Main;
    QByteArray handText; // a POST text written by hand instead
};

QList<RowSpec> urlRows(const QList<QByteArray> &urls)
{
    QList<RowSpec> rows;
    for (const QByteArray &u : urls)
        rows << RowSpec{u, {}, RequestWindow::Main, {}};
    return rows;
}

void fill(RecordingSession &model, const QList<RowSpec> &rows)
{
    model.resizeRows(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        model.setCellText(model.idAt(r), UrlColumn, rows[r].url);
        if (!rows[r].body.isNull()) {
            RequestRecord request;
            request.method = "POST";
            request.body = rows[r].body;
            request.window = rows[r].window;
            model.setBody(model.idAt(r), request);
        }
        if (!rows[r].handText.isNull())
            model.setCellText(model.idAt(r), PostDataColumn, rows[r].handText);
    }
}

// What the user expects: the rows whose shown cells hold the needle, whatever the case of A-Z.
QList<int> expectedRows(const RecordingSession &model, const QByteArray &needle)
{
    QList<int> rows;
    if (needle.isEmpty())
        return rows;
    const QByteArray n = needle.toLower();
    for (int r = 0; r < model.rows(); ++r) {
        auto lower = [](QByteArray t) {
            for (char &c : t)
                if (c >= 'A' && c <= 'Z')
                    c = char(c + 32);
            return t;
        };
        if (lower(model.url(r)).contains(n) || lower(model.postText(r)).contains(n))
            rows << r;
    }
    return rows;
}

// Removes count rows from first on, by their ids.
void removeAt(RecordingSession &m, int first, int count)
{
    QList<quint64> ids;
    for (int r = first; r < first + count; ++r)
        ids << m.idAt(r);
    m.remove(ids);
}

// Adds count rows at the end, each with the address url.
void appendRows(RecordingSession &m, int count, const QByteArray &url)
{
    for (int i = 0; i < count; ++i) {
        m.resizeRows(m.rows() + 1);
        m.setCellText(m.idAt(m.rows() - 1), UrlColumn, url);
    }
}

QList<int> found(const ListSearch &search)
{
    QList<int> rows;
    for (int i = 0; i < search.matchCount(); ++i)
        rows << search.matchAt(i);
    return rows;
}

qsizetype naiveFind(const QByteArray &text, const QByteArray &needle, qsizetype from)
{
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
    for (qsizetype i = from; i + needle.size() <= text.size(); ++i) {
        qsizetype j = 0;
        while (j < needle.size() && fold(text[i + j]) == fold(needle[j]))
            ++j;
        if (j == needle.size())
            return i;
    }
    return -1;
}

} // namespace

using Change = std::function<void(RecordingSession &)>;
Q_DECLARE_METATYPE(Change)

class TestListSearch : public QObject
{
    Q_OBJECT
private slots:
    void findFolded_data();
    void findFolded();
    void findFoldedAgainstReference();
    void rows_data();
    void rows();
    void nextAndPrevious();
    void listChangesMidSearch_data();
    void listChangesMidSearch();
    void longerNeedleNarrowsTheScan();
    void aSearchGoneLeavesTheListAlone();
};

void TestListSearch::findFolded_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<qsizetype>("from");
    QTest::addColumn<qsizetype>("at");
    QTest::addColumn<bool>("sawZero");

    const QByteArray pad(40, '.');
    QTest::newRow("upper text, lower needle") << QByteArray("xxHELLOxx") << QByteArray("hello") << qsizetype(0) << qsizetype(2) << false;
    QTest::newRow("mixed case in a long text") << pad + "HeLlO" + pad << QByteArray("hello") << qsizetype(0) << qsizetype(40) << false;
    QTest::newRow("at the very end") << pad + "end" << QByteArray("END") << qsizetype(0) << qsizetype(40) << false;
    QTest::newRow("from skips an earlier one") << "ab" + pad + "ab" << QByteArray("ab") << qsizetype(1) << qsizetype(42) << false;
    QTest::newRow("needle longer than text") << QByteArray("ab") << QByteArray("abc") << qsizetype(0) << qsizetype(-1) << false;
    QTest::newRow("empty needle") << QByteArray("abc") << QByteArray() << qsizetype(1) << qsizetype(1) << false;
    // The letters' case bit must not make other bytes equal: @ is ` and [ is { but for 0x20.
    QTest::newRow("@ is not `") << pad + "@x@" << QByteArray("`x`") << qsizetype(0) << qsizetype(-1) << false;
    QTest::newRow("[ is not {") << pad + "{a[" << QByteArray("[a{") << qsizetype(0) << qsizetype(-1) << false;
    // Beyond ASCII, bytes are compared as they are.
    QTest::newRow("é finds é") << pad + "d\xc3\xa9j\xc3\xa0" << QByteArray("D\xc3\xa9J") << qsizetype(0) << qsizetype(40) << false;
    QTest::newRow("é does not find É") << pad + "\xc3\x89t\xc3\x89" << QByteArray("\xc3\xa9t\xc3\xa9") << qsizetype(0) << qsizetype(-1) << false;
    QTest::newRow("zero early, no match") << QByteArray("a\0b", 3) + pad << QByteArray("zz") << qsizetype(0) << qsizetype(-1) << true;
    QTest::newRow("zero in the tail") << pad + QByteArray("ab\0", 3) << QByteArray("zz") << qsizetype(0) << qsizetype(-1) << true;
    QTest::newRow("no zero") << pad << QByteArray("zz") << qsizetype(0) << qsizetype(-1) << false;
}

void TestListSearch::findFolded()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, needle);
    QFETCH(qsizetype, from);
    QFETCH(qsizetype, at);
    QFETCH(bool, sawZero);
    bool zero = !sawZero;
    QCOMPARE(::findFolded(text, foldAscii(needle), from, &zero), at);
    if (at < 0)
        QCOMPARE(zero, sawZero);
}

void TestListSearch::findFoldedAgainstReference()
{
    // Texts of a few bytes that fold into each other or nearly do, at every length around the
    // block size, every needle length: the fast search and a plain loop agree.
    const char alphabet[] = {'a', 'A', 'b', 'B', '@', '`', '\0', '\xc3'};
    QRandomGenerator rng(7);
    for (int round = 0; round < 3000; ++round) {
        QByteArray text(rng.bounded(0, 70), Qt::Uninitialized);
        for (char &c : text)
            c = alphabet[rng.bounded(int(sizeof alphabet))];
        QByteArray needle(rng.bounded(1, 5), Qt::Uninitialized);
        for (char &c : needle)
            c = alphabet[rng.bounded(int(sizeof alphabet)) % 6];
        const qsizetype from = rng.bounded(0, 4);
        bool zero = false;
        const qsizetype at = ::findFolded(text, foldAscii(needle), from, &zero);
        QCOMPARE(at, naiveFind(text, needle, from));
        if (at < 0)
            QCOMPARE(zero, text.mid(from).contains('\0'));
    }
}

void TestListSearch::rows_data()
{
    QTest::addColumn<QList<RowSpec>>("list");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("origin");
    QTest::addColumn<QList<int>>("matches");
    QTest::addColumn<int>("first");

    const QList<RowSpec> list{
        {"http://Example.com/a", {}, RequestWindow::Main, {}},
        {"http://other.org/", "user=ALICE&pw=x", RequestWindow::Main, {}},
        {"http://example.com/b", QByteArray("na\0me=bob", 9), RequestWindow::Main, {}},
        {"http://third.net/", QByteArray("na\0me=carol", 11), RequestWindow::External, {}},
        {"http://fourth.net/", {}, RequestWindow::Main, "typed Alice note"},
    };
    QTest::newRow("address, any case") << list << QByteArray("EXAMPLE") << 0 << QList<int>{0, 2} << 0;
    QTest::newRow("both columns") << list << QByteArray("alice") << 0 << QList<int>{1, 4} << 1;
    QTest::newRow("from the current row on") << list << QByteArray("example") << 1 << QList<int>{0, 2} << 2;
    QTest::newRow("wraps to the first row") << list << QByteArray("alice") << 2 << QList<int>{1, 4} << 4;
    QTest::newRow("wraps past the end") << list << QByteArray("other") << 3 << QList<int>{1} << 1;
    // The main window's text leaves zero bytes out; the external window's keeps them.
    QTest::newRow("across a left-out zero") << list << QByteArray("name=") << 0 << QList<int>{2} << 2;
    QTest::newRow("text after a zero") << list << QByteArray("me=carol") << 0 << QList<int>{3} << 3;
    QTest::newRow("no match") << list << QByteArray("nowhere") << 2 << QList<int>{} << -1;
    QTest::newRow("empty needle") << list << QByteArray() << 0 << QList<int>{} << -1;
}

void TestListSearch::rows()
{
    QFETCH(QList<RowSpec>, list);
    QFETCH(QByteArray, needle);
    QFETCH(int, origin);
    QFETCH(QList<int>, matches);
    QFETCH(int, first);
    RecordingSession model;
    fill(model, list);
    ListSearch search(&model);
    search.start(needle, origin);
    // One row a slice: the first match is known as soon as the scan has reached it.
    int slices = 0;
    while (!search.step(1))
        ++slices;
    QVERIFY(slices <= list.size() + 1);
    QCOMPARE(found(search), matches);
    QCOMPARE(search.firstFromOrigin(), first);
    QCOMPARE(found(search), expectedRows(model, needle));
}

void TestListSearch::nextAndPrevious()
{
    RecordingSession model;
    fill(model, urlRows({"a", "x", "xa", "b", "ax", "c"}));
    ListSearch search(&model);
    search.start("X", 3);
    // Before the scan passes the end, the first match from row 3 is not known.
    search.step(1);
    QCOMPARE(search.firstFromOrigin(), -1);
    search.step(1);
    QCOMPARE(search.firstFromOrigin(), 4);
    QVERIFY(search.run(std::chrono::seconds(1)));
    QCOMPARE(found(search), (QList<int>{1, 2, 4}));
    QCOMPARE(search.nextMatch(2), 4);
    QCOMPARE(search.nextMatch(4), 1);
    QCOMPARE(search.nextMatch(0), 1);
    QCOMPARE(search.previousMatch(1), 4);
    QCOMPARE(search.previousMatch(4), 2);
    QCOMPARE(search.previousMatch(3), 2);
    QCOMPARE(search.indexOf(4), 2);
    QCOMPARE(search.indexOf(3), -1);
    search.start("nothing", 0);
    QVERIFY(search.run(std::chrono::seconds(1)));
    QCOMPARE(search.nextMatch(0), -1);
    QCOMPARE(search.previousMatch(0), -1);
}


void TestListSearch::listChangesMidSearch_data()
{
    QTest::addColumn<int>("origin");
    QTest::addColumn<int>("scannedFirst");
    QTest::addColumn<Change>("change");

    auto append = [](int count, QByteArray url) {
        return Change([=](RecordingSession &m) { appendRows(m, count, url); });
    };
    // Rows 0..19: every third holds the needle. Rows are only ever added at the end.
    QTest::newRow("rows added at the end") << 5 << 4 << append(3, "hit-new");
    QTest::newRow("rows added at the end, after the wrap") << 15 << 7 << append(2, "hit-new");
    QTest::newRow("many rows added at the end") << 5 << 4 << append(3000, "hit-many");
    QTest::newRow("rows removed around the cursor") << 5 << 4 << Change([](RecordingSession &m) { removeAt(m, 7, 5); });
    QTest::newRow("rows removed across the origin") << 5 << 4 << Change([](RecordingSession &m) { removeAt(m, 3, 4); });
    QTest::newRow("rows removed after the wrap") << 10 << 13 << Change([](RecordingSession &m) { removeAt(m, 0, 2); });
    QTest::newRow("the origin row removed, last") << 19 << 1 << Change([](RecordingSession &m) { removeAt(m, 19, 1); });
    QTest::newRow("a passed row changes to match") << 5 << 4 << Change([](RecordingSession &m) { m.setCellText(m.idAt(7), PostDataColumn, "HIT here"); });
    QTest::newRow("a passed match changes not to") << 5 << 4 << Change([](RecordingSession &m) { m.setCellText(m.idAt(6), UrlColumn, "miss"); });
    QTest::newRow("a body arrives") << 5 << 4 << Change([](RecordingSession &m) {
        RequestRecord r;
        r.method = "POST";
        r.body = "q=hit";
        r.window = RequestWindow::Main;
        m.setBody(m.idAt(8), r);
    });
    QTest::newRow("list cleared") << 5 << 4 << Change([](RecordingSession &m) { m.blankRows(); m.setCellText(m.idAt(2), UrlColumn, "hit"); });
    QTest::newRow("list emptied") << 5 << 4 << Change([](RecordingSession &m) { m.clear(); });
    QTest::newRow("changed after the scan ended") << 5 << 40 << append(1, "hit-late");
}

void TestListSearch::listChangesMidSearch()
{
    QFETCH(int, origin);
    QFETCH(int, scannedFirst);
    QFETCH(Change, change);
    RecordingSession model;
    QList<QByteArray> urls;
    for (int r = 0; r < 20; ++r)
        urls << (r % 3 == 0 ? "row-hit-" : "row-") + QByteArray::number(r);
    fill(model, urlRows(urls));
    ListSearch search(&model);
    search.start("HIT", origin);
    search.step(scannedFirst);
    change(model);
    QVERIFY(search.run(std::chrono::seconds(5)));
    QCOMPARE(found(search), expectedRows(model, "hit"));
    // The matches stay right as the list goes on changing after the scan.
    appendRows(model, 1, "hit-last");
    if (model.rows() > 3)
        removeAt(model, 2, 1);
    QCOMPARE(found(search), expectedRows(model, "hit"));
}

void TestListSearch::longerNeedleNarrowsTheScan()
{
    RecordingSession model;
    fill(model, urlRows({"abc", "ab", "xabcd", "q", "ABCD"}));
    ListSearch search(&model);
    search.start("ab", 0);
    QVERIFY(search.run(std::chrono::seconds(1)));
    search.start("aBc", 0);
    search.step(1);
    // A row that did not hold "ab" now holds "abc": the narrowed scan must still find it.
    model.setCellText(model.idAt(3), UrlColumn, "qABCq");
    QVERIFY(search.run(std::chrono::seconds(1)));
    QCOMPARE(found(search), (QList<int>{0, 2, 3, 4}));
    search.start("abcd", 0);
    QVERIFY(search.run(std::chrono::seconds(1)));
    QCOMPARE(found(search), (QList<int>{2, 4}));
    // A needle that does not hold the last one is searched in every row.
    search.start("q", 0);
    QVERIFY(search.run(std::chrono::seconds(1)));
    QCOMPARE(found(search), (QList<int>{3}));
}

void TestListSearch::aSearchGoneLeavesTheListAlone()
{
    RecordingSession model;
    fill(model, urlRows({"a", "b"}));
    auto search = std::make_unique<ListSearch>(&model);
    search->start("a", 0);
    search.reset();
    appendRows(model, 1, "a");
    removeAt(model, 0, 1);
    model.blankRows();
    QCOMPARE(model.rows(), 2);
}

QTEST_GUILESS_MAIN(TestListSearch)
#include "tst_listsearch.moc"
