// "Copy As cURL": the command line of a recorded request, run with the real curl against the
// local server by every POSIX shell a user may paste it into, must send the recorded body byte for
// byte.
#include "support/httpserver.h"
#include "core/curlcommand.h"
#include "core/requestrecord.h"
#include "webview/formencoder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <tuple>

// Checks "Copy As cURL" at three levels: how multipartContentType infers a multipart header from a
// body alone, the exact command text curlCommand produces, and whether that command, fed to each
// listed shell running the real curl, delivers the recorded method, target, Content-Type and body
// to a local HttpServer. initTestCase must run first, because it checks the tools and starts the
// server that every sendsTheRecordedBytes row shares; each row clears the server's requests before
// it runs. The metatype declaration lets RequestRecord be used as a QTest column and fetched with
// QFETCH.
Q_DECLARE_METATYPE(RequestRecord)

namespace {

// Only method, body and contentType are checked against what the server receives; the timestamp
// and window just fill out the record.
RequestRecord post(const QByteArray &body, const QByteArray &contentType)
{
    RequestRecord r;
    r.method = "POST";
    r.body = body;
    r.contentType = contentType;
    r.recorded = QDateTime::currentDateTimeUtc();
    r.window = RequestWindow::Main;
    return r;
}

// A form body as the capture records it, with the Content-Type that goes with it.
RequestRecord formPost(const QList<FormEntry> &entries, FormEnctype enctype, const QString &charset)
{
    // The same boundary goes into both the encoded body and the header, so the two agree.
    const QByteArray boundary = makeMultipartBoundary();
    return post(encodeFormBody(entries, enctype, charset, boundary), formContentType(enctype, boundary));
}

// The shells the command must work in; scripts/install-deps installs them all.
const QList<QStringList> kShells{{"bash"}, {"dash"}, {"zsh"}, {"busybox", "sh"}};

// The 256 byte values 0 through 255 in order; char(i) wraps above 127, but the stored byte keeps
// its value.
QByteArray allBytes()
{
    QByteArray b;
    for (int i = 0; i < 256; ++i)
        b += char(i);
    return b;
}

} // namespace

// The data functions build rows, and each test function runs once per row; sendsTheRecordedBytes
// crosses every shell with every case.
class TestCurlCommand : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void multipartType_data();
    void multipartType();
    void commandShape_data();
    void commandShape();
    void sendsTheRecordedBytes_data();
    void sendsTheRecordedBytes();

private:
    // Listens from initTestCase onward, and is shared by all rows of sendsTheRecordedBytes.
    HttpServer m_server;
};

void TestCurlCommand::initTestCase()
{
    // A missing tool fails initTestCase, which stops every test rather than letting some rows
    // pass.
    QVERIFY2(!QStandardPaths::findExecutable("curl").isEmpty(), "curl is needed (scripts/install-deps installs it)");
    for (const QStringList &shell : kShells)
        QVERIFY2(!QStandardPaths::findExecutable(shell.first()).isEmpty(),
                 qPrintable(shell.first() + " is needed (scripts/install-deps installs it)"));
    // The reply does not matter, since curl's output goes to /dev/null; only the captured request
    // is checked.
    m_server.setHandler([](const HttpRequest &) { return HttpResponse::html("ok"); });
    QVERIFY(m_server.listen());
}

void TestCurlCommand::multipartType_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    // The boundary is taken from the first line without its two leading dashes: "--AbC" gives
    // boundary=AbC, and the body must close with "--AbC--".
    QTest::newRow("one part") << QByteArray("--AbC\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--AbC--\r\n")
                              << QByteArray("multipart/form-data; boundary=AbC");
    QTest::newRow("no parts") << QByteArray("--AbC--\r\n") << QByteArray("multipart/form-data; boundary=AbC");
    // Only two dashes are stripped: "------WebKitFormBoundaryx1Y2" yields
    // "----WebKitFormBoundaryx1Y2".
    QTest::newRow("engine's boundary")
        << QByteArray("------WebKitFormBoundaryx1Y2\r\n\r\n\r\n------WebKitFormBoundaryx1Y2--\r\n")
        << QByteArray("multipart/form-data; boundary=----WebKitFormBoundaryx1Y2");
    // From here on, every row expects an empty result: the body is not taken as multipart.
    QTest::newRow("urlencoded") << QByteArray("a=1&b=2") << QByteArray();
    QTest::newRow("text starting with dashes") << QByteArray("--a=1\r\nb=2\r\n") << QByteArray();
    QTest::newRow("closed by another boundary") << QByteArray("--AbC\r\n\r\n\r\n--XyZ--\r\n") << QByteArray();
    QTest::newRow("not closed") << QByteArray("--AbC\r\n\r\nx") << QByteArray();
    QTest::newRow("space in boundary") << QByteArray("--A C\r\n\r\n\r\n--A C--\r\n") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestCurlCommand::multipartType()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    // No Content-Type is given; the function sees only the body.
    QCOMPARE(multipartContentType(body), contentType);
}

// The shapes a reader sees; that each is exact is what sendsTheRecordedBytes shows.
void TestCurlCommand::commandShape_data()
{
    QTest::addColumn<RequestRecord>("request");
    QTest::addColumn<QByteArray>("url");
    QTest::addColumn<QByteArray>("command");
    RequestRecord get;
    get.method = "GET";
    QTest::newRow("GET") << get << QByteArray("http://a.test/x?y=1") << QByteArray("curl 'http://a.test/x?y=1'");
    // A default RecordRequest gets no method option, the same as GET.
    QTest::newRow("row without a request") << RequestRecord() << QByteArray("http://a.test/")
                                           << QByteArray("curl 'http://a.test/'");
    // Once any byte is outside printable ASCII, the whole address is rebuilt by printf octal
    // escapes inside "$(...)": the quote becomes \047 and byte 0xe9 becomes \351.
    QTest::newRow("quote and high byte in the address")
        << get << QByteArray("http://a.test/it's\xe9") << QByteArray("curl \"$(printf 'http://a.test/it\\047s\\351')\"");
    // With printable bytes only, a single quote is written as close quote, escaped quote, reopen:
    // '\''.
    QTest::newRow("quote in the address") << get << QByteArray("http://a.test/it's") << QByteArray("curl 'http://a.test/it'\\''s'");
    // --globoff keeps curl from reading [] as a URL range pattern.
    QTest::newRow("brackets in the address")
        << get << QByteArray("http://a.test/?a[]=1") << QByteArray("curl --globoff 'http://a.test/?a[]=1'");
    // A printable body goes inline in single quotes, with its type as an explicit header.
    QTest::newRow("urlencoded")
        << post("a=1&b=%27", "application/x-www-form-urlencoded") << QByteArray("http://a.test/")
        << QByteArray("curl -H 'Content-Type: application/x-www-form-urlencoded' --data-binary 'a=1&b=%27' 'http://a.test/'");
    // A body with line breaks is piped through printf and read by curl from standard input (@-);
    // an empty recorded type becomes "Content-Type:", which makes curl send no such header.
    QTest::newRow("unknown type, line breaks and a backslash")
        << post("a\r\n\\b", QByteArray()) << QByteArray("http://a.test/")
        << QByteArray("printf 'a\\015\\012\\134b' | curl -H 'Content-Type:' --data-binary @- 'http://a.test/'");
    // The percent sign is also escaped, as \045, so printf does not take it as a directive.
    QTest::newRow("zero byte")
        << post(QByteArray("a\0%", 3), "text/plain") << QByteArray("http://a.test/")
        << QByteArray("printf 'a\\000\\045' | curl -H 'Content-Type: text/plain' --data-binary @- 'http://a.test/'");
}

void TestCurlCommand::commandShape()
{
    QFETCH(RequestRecord, request);
    QFETCH(QByteArray, url);
    QFETCH(QByteArray, command);
    QCOMPARE(curlCommand(request, url), command);
}

void TestCurlCommand::sendsTheRecordedBytes_data()
{
    QTest::addColumn<QStringList>("shell");
    QTest::addColumn<RequestRecord>("request");
    QTest::addColumn<QByteArray>("target");
    // These strings hold characters that shells, history expansion and printf treat specially:
    // quotes, &, $HOME, backticks, !x, %s, a backslash and a newline.
    const QList<FormEntry> text{FormEntry::text("name", QString::fromUtf8("J\u00f6rg O'Neil & \"co\"")),
                                FormEntry::text("note", QString::fromUtf8("line 1\nline 2\\ $HOME `x` !x %s"))};
    RequestRecord get;
    get.method = "GET";
    // Each case pairs a name, a record and the target that must arrive unchanged; the GET target
    // carries brackets, a quote and braces.
    const QList<std::tuple<const char *, RequestRecord, QByteArray>> cases{
        {"urlencoded", formPost(text, FormEnctype::UrlEncoded, "UTF-8"), "/sink/u?x=1"},
        {"text/plain", formPost(text, FormEnctype::TextPlain, "UTF-8"), "/sink/t"},
        {"windows-1252",
         formPost({FormEntry::text("w", QString::fromUtf8("\u20ac \u00e9\u00ff \u201cq\u201d"))}, FormEnctype::TextPlain,
                  "windows-1252"),
         "/sink/w"},
        {"multipart with every byte in a file",
         formPost({FormEntry::text("a", "1"), FormEntry::file("f", "bytes.bin", "application/octet-stream", allBytes())},
                  FormEnctype::Multipart, "UTF-8"),
         "/sink/m"},
        {"zero bytes, type unknown", post(QByteArray("\0a=1\0\0b\xff\0", 9), QByteArray()), "/sink/z"},
        {"escapes printf and echo know as text", post("\\x41 \\101 \\n \\c %d %% $'a' \\\\", "text/plain"), "/sink/esc"},
        {"starts with @", post("@/etc/passwd", "text/plain"), "/sink/at"},
        {"printable, larger than one argument holds", post(QByteArray(100 * 1024, 'a') + "'%\\", "text/plain"), "/sink/bigtext"},
        {"larger than one argument holds",
         post(QByteArray(100 * 1024, '\x80') + allBytes(), "application/octet-stream"), "/sink/big"},
        {"empty body", post(QByteArray(), "application/x-www-form-urlencoded"), "/sink/e"},
        {"Content-Type with a quote and a high byte", post("a=1", "text/plain; charset=\"x\xe9\"; q='1'"), "/sink/ct"},
        {"GET with brackets and a quote", get, "/sink/g?a[0]=it's&b={1}"},
        {"text opening with dashes", post("--x\r\n-n", "text/plain"), "/sink/dash"},
    };
    // 4 shells times 13 cases gives 52 rows, named like "busybox sh: urlencoded".
    for (const QStringList &shell : kShells)
        for (const auto &[name, request, target] : cases)
            QTest::addRow("%s: %s", qPrintable(shell.join(' ')), name) << shell << request << target;
}

void TestCurlCommand::sendsTheRecordedBytes()
{
    QFETCH(QStringList, shell);
    QFETCH(RequestRecord, request);
    QFETCH(QByteArray, target);
    // Cleared so that only this row's request is counted.
    m_server.clearRequests();
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(m_server.port()) + target;
    // -s silences progress output and -o /dev/null discards the reply; both go after the URL.
    const QByteArray command = curlCommand(request, url) + " -s -o /dev/null";
    // The clipboard takes text: nothing but printable ASCII, so that no paste can change a byte.
    for (char c : command)
        QVERIFY2(c >= ' ' && c <= '~', qPrintable(QStringLiteral("byte %1 in the command").arg(int(uchar(c)))));

    // The command goes to the shell as a pasted line would, on its input: as an argument of -c
    // the largest would pass the kernel's limit on one argument.
    QProcess sh;
    // -s makes each shell read its commands from standard input, so busybox runs as "busybox sh
    // -s".
    sh.start(shell.first(), shell.mid(1) + QStringList{"-s"});
    QVERIFY(sh.waitForStarted());
    sh.write(command + '\n');
    // End of input lets the shell exit after the single line.
    sh.closeWriteChannel();
    QVERIFY(sh.waitForFinished(30000));
    // The shell's exit code is curl's, as curl runs last; stderr explains a failure.
    QVERIFY2(sh.exitStatus() == QProcess::NormalExit && sh.exitCode() == 0, sh.readAllStandardError().constData());

    const QList<HttpRequest> got = m_server.requests();
    // Exactly one request: none means the command failed, and two would be a duplicate send.
    QCOMPARE(got.size(), 1);
    const HttpRequest &r = got.first();
    // Any method other than POST, including a default record, is expected to arrive as GET.
    QCOMPARE(r.method, request.method == "POST" ? QByteArray("POST") : QByteArray("GET"));
    QCOMPARE(r.target, target);
    // For records with no type, this passes only if curl sent no Content-Type at all.
    QCOMPARE(r.header("Content-Type"), request.contentType);
    // Comparing sizes first gives a short message when the body is truncated, before the full byte
    // comparison.
    QCOMPARE(r.body.size(), request.body.size());
    QCOMPARE(r.body, request.body);
}


// No GUI is needed; only QProcess and the network are used.
QTEST_GUILESS_MAIN(TestCurlCommand)
#include "tst_curlcommand.moc"
