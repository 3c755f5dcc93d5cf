/*
 * Tests how BodyPairing pairs form submissions reported by a page script with the engine's
 * navigations and requests, by replaying short text scripts of events against one BodyPairing run
 * on a hand-driven clock. Each data row is a list of steps, and Script reads them in order.
 * Submissions, confirmations and file chunks become the one-letter messages given to
 * scriptMessage. Navigations and requests go through knownNavigation, navigationAccepted and
 * navigationRequested. The body, facts and pending steps then check each navigation's PostData and
 * the count of captures no navigation took. Time moves only in wait steps and at the end of each
 * post step, when ManualClock runs the callbacks BodyPairing scheduled through callAfter.
 */
#include "webview/bodypairing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtTest>

#include <algorithm>

namespace {

// Time that moves only when the test says: the wake-ups due by then are called in order.
class ManualClock : public PairingClock
{
public:
    // The test's own time, in milliseconds; it starts at 1000 and changes only inside advance.
    qint64 now() const override { return m_now; }
    // Only records the callback with its due time; nothing runs until advance reaches that time,
    // so a callback never runs inside the call that scheduled it.
    void callAfter(qint64 ms, QObject *context, std::function<void()> call) override
    {
        // A coarse timer (Qt's for two seconds and more) may fire up to 5 % early.
        const qint64 early = m_wakesEarly && ms >= 2000 ? ms / 20 : 0;
        // The serial rises with each call, so callbacks due at the same time run in the order they
        // were scheduled.
        m_calls.append({m_now + ms - early, ++m_serial, context, std::move(call)});
    }
    void setWakesEarly(bool early) { m_wakesEarly = early; }

    // Runs every call due by now + ms, earliest first, setting the time to each call's due time
    // before running it so the callback reads its own moment. Calls that a callback schedules
    // inside the window also run in this same advance. advance(0) runs only the calls already due.
    void advance(qint64 ms)
    {
        const qint64 end = m_now + ms;
        for (;;) {
            // The whole list is searched again on each pass because a callback may have added
            // calls; the serial breaks ties between equal due times.
            const auto next = std::min_element(m_calls.begin(), m_calls.end(), [](const Call &a, const Call &b) {
                return a.due != b.due ? a.due < b.due : a.serial < b.serial;
            });
            // A call due exactly at the end still runs; any later one waits for the next advance.
            if (next == m_calls.end() || next->due > end)
                break;
            // The call is copied out and erased before it runs, because the callback may add to
            // m_calls, and the erased iterator must not be used afterwards.
            const Call call = *next;
            m_calls.erase(next);
            m_now = call.due;
            // If the context object was destroyed, the QPointer is null and the call is dropped
            // unrun, as happens with a Qt timer bound to a context.
            if (call.context)
                call.call();
        }
        // The clock ends at the requested time even when nothing was due: from 1000, advance(5000)
        // leaves now() at 6000.
        m_now = end;
    }

private:
    // One scheduled callback: its absolute due time, its scheduling order, the object it depends
    // on, and the code to run.
    struct Call
    {
        qint64 due;
        quint64 serial;
        QPointer<QObject> context;
        std::function<void()> call;
    };
    qint64 m_now = 1000;
    bool m_wakesEarly = false;
    quint64 m_serial = 0;
    QList<Call> m_calls;
};

// Every address in the steps is a path on this one origin.
const QString kSite = QStringLiteral("http://forms.test");

QUrl at(const QString &path) { return QUrl(kSite + path); }

// Maps a post step's ct= option to the Content-Type header the request reports; an absent or
// unknown name gives an empty array, so a post without ct= reports no content type. The multipart
// value carries a boundary, as an engine's header would.
QByteArray contentTypeNamed(const QString &name)
{
    if (name == QLatin1String("urlencoded"))
        return "application/x-www-form-urlencoded";
    if (name == QLatin1String("plain"))
        return "text/plain";
    if (name == QLatin1String("multipart"))
        return "multipart/form-data; boundary=----WebKitFormBoundaryFromTheEngine";
    return {};
}

// The engine's events, told to one pairing as the engine tells them. Each step is a line:
//   submit <entries> [weak] [form=F] [sig=S] [plain] [multipart] [to=/path] [charset=C]
//          [accept=A] [pw=a,b]       the script reports a submission s1, s2, ... (entries as
//                                    a=1&b=2, percent-encoded; a file as file:name=filename:size)
//                                    of a document in charset C (UTF-8), a form whose
//                                    accept-charset is A and whose password inputs are named a, b
//   chunk <id> <file> <bytes>, end <id>, abort <id>
//                                    a multipart submission's file bytes, as the script sends them
//   confirm <entries> [to=/path]     a navigation of the engine carried these entries
//   nav [page=P] [to=/path] [redirect] [defer]
//                                    a page accepts a navigation; navigations are numbered from 0
//                                    (with defer, only when told: accept N)
//   known <body> [page=P] [to=/path] the same, for a POST the program sent with that body
//   post N [get] [profile|page] [redirect] [ct=urlencoded|plain|multipart] [net=<bytes>]
//                                    navigation N's request starts: both interceptors report it
//                                    (or only one), and the turn ends; net= is the body the
//                                    network layer gave
//   close P                          page P is gone
//   wait MS                          time passes
//   coarse                           from now on, timers of 2 s and more fire up to 5 % early
//   body N none|empty|<bytes> [missing|stale|unconfirmed|network|program]
//                                    what navigation N has now
//   pending K [to=/path]             captures no navigation took (certain and uncertain)
//   facts N <charset>|- <a,b>|-      the charset and the password fields navigation N's body has
class Script
{
public:
    // The pairing is given the clock's address; m_clock is declared before m_pairing, so the clock
    // is built first and destroyed last.
    Script() : m_pairing(&m_clock) {}

    // Runs steps in order; each step's first word picks the action and the rest are its arguments,
    // as listed in the comment above the class.
    void run(const QStringList &steps)
    {
        for (const QString &step : steps) {
            // Kept so every check can name the step that failed.
            m_step = step;
            QStringList words = step.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString verb = words.takeFirst();
            if (verb == QLatin1String("submit"))
                submit(words);
            else if (verb == QLatin1String("confirm"))
                confirm(words);
            else if (verb == QLatin1String("nav") || verb == QLatin1String("known"))
                navigate(verb == QLatin1String("known"), words);
            else if (verb == QLatin1String("accept"))
                accept(m_navigations.at(words.at(0).toInt()));
            else if (verb == QLatin1String("post"))
                post(words);
            else if (verb == QLatin1String("close"))
                m_pairing.pageClosed(words.at(0).toULongLong());
            else if (verb == QLatin1String("wait"))
                m_clock.advance(words.at(0).toLongLong());
            else if (verb == QLatin1String("coarse"))
                m_clock.setWakesEarly(true);
            else if (verb == QLatin1String("body"))
                checkBody(words);
            else if (verb == QLatin1String("pending"))
                checkPending(words);
            else if (verb == QLatin1String("facts"))
                checkFacts(words);
            else if (verb == QLatin1String("chunk"))
                m_pairing.scriptMessage(QStringLiteral("C %1 %2 %3").arg(words.at(0), words.at(1),
                                                                          QString::fromLatin1(words.at(2).toLatin1().toBase64())));
            else if (verb == QLatin1String("end") || verb == QLatin1String("abort"))
                m_pairing.scriptMessage(QLatin1String(verb == QLatin1String("end") ? "E " : "X ") + words.at(0));
            else
                QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
            // QFAIL, QVERIFY2 and QCOMPARE return only from the helper they are in, so the loop
            // checks for a failure itself and stops there.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Lets a test read counters of the pairing after run, such as encodingDifferences.
    BodyPairing &pairing() { return m_pairing; }
    // The PostData of navigation n, counting nav and known steps from 0.
    PostDataRef navigation(int n) const { return m_navigations.at(n).postData; }

private:
    // What a nav or known step told, kept so that later accept and post steps can repeat the same
    // page and address and check the same PostData.
    struct Navigation
    {
        quint64 page;
        QUrl url;
        bool isRedirect;
        PostDataRef postData;
    };

    // Returns the text after "name=" in the first word that has it, else the fallback:
    // option({"to=/a"}, "to") is "/a". A bare "net=" also yields an empty string, which is why
    // post looks for that word separately.
    static QString option(const QStringList &words, const QString &name, const QString &otherwise = {})
    {
        for (const QString &w : words)
            if (w.startsWith(name + QLatin1Char('=')))
                return w.mid(name.size() + 1);
        return otherwise;
    }

    // Percent-decodes the step's text as UTF-8, so a%0Ab is a, a line feed, then b.
    static QString decoded(const QString &text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

    // Builds the report's entries: [name, value] for a text field, or [name, file index, file
    // name, "text/plain", size] for a file. Example: "f=x.txt&file:up=x.txt:5" gives
    // [["f","x.txt"],["up",0,"x.txt","text/plain",5]].
    QJsonArray entries(const QString &text)
    {
        QJsonArray list;
        for (const QString &pair : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(QLatin1Char('='));
            if (pair.startsWith(QLatin1String("file:"))) {
                // file:name=filename:size
                const QStringList f = pair.mid(5).split(QLatin1Char(':'));
                const QStringList nameAndFile = f.at(0).split(QLatin1Char('='));
                // m_files numbers files from 0 within one submission; chunk steps name a file by
                // this index.
                list.append(QJsonArray{nameAndFile.at(0), m_files++, nameAndFile.at(1), QStringLiteral("text/plain"),
                                       f.at(1).toInt()});
            } else {
                list.append(QJsonArray{decoded(pair.left(eq)), decoded(pair.mid(eq + 1))});
            }
        }
        return list;
    }

    // Sends "S " and a compact JSON report of one submission. The id defaults to s1, s2, … in
    // order of submit steps, and chunk, end and abort steps use it. The signature defaults to the
    // entries text exactly as written, the same text a confirm step sends, so confirm a=1 matches
    // submit a=1.
    void submit(const QStringList &words)
    {
        // Reset before entries() runs, so each submission's files count from 0.
        m_files = 0;
        QJsonObject report;
        report[QLatin1String("id")] = option(words, QStringLiteral("id"), QStringLiteral("s%1").arg(++m_submissions));
        report[QLatin1String("action")] = at(option(words, QStringLiteral("to"), QStringLiteral("/form"))).toString();
        report[QLatin1String("enctype")] = words.contains(QLatin1String("plain"))       ? QStringLiteral("text/plain")
                                           : words.contains(QLatin1String("multipart")) ? QStringLiteral("multipart/form-data")
                                                                                        : QStringLiteral("application/x-www-form-urlencoded");
        report[QLatin1String("charset")] = option(words, QStringLiteral("charset"), QStringLiteral("UTF-8"));
        report[QLatin1String("acceptCharset")] = option(words, QStringLiteral("accept"));
        QJsonArray passwords;
        for (const QString &name : option(words, QStringLiteral("pw")).split(QLatin1Char(','), Qt::SkipEmptyParts))
            passwords.append(decoded(name));
        report[QLatin1String("passwords")] = passwords;
        report[QLatin1String("entries")] = entries(words.at(0));
        // Read only after entries() on the line above has counted the files; a submission not
        // marked multipart reports 0 files even if it lists some.
        report[QLatin1String("files")] = words.contains(QLatin1String("multipart")) ? m_files : 0;
        report[QLatin1String("weak")] = words.contains(QLatin1String("weak"));
        report[QLatin1String("signature")] = option(words, QStringLiteral("sig"), words.at(0));
        report[QLatin1String("form")] = option(words, QStringLiteral("form"));
        m_pairing.scriptMessage(QLatin1String("S ") + QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact)));
    }

    // Sends "N " and a report of entries the engine's own navigation carried: the action address
    // and the entries text undecoded, matched against a submission's signature.
    void confirm(const QStringList &words)
    {
        QJsonObject report;
        report[QLatin1String("action")] = at(option(words, QStringLiteral("to"), QStringLiteral("/form"))).toString();
        report[QLatin1String("signature")] = words.at(0);
        m_pairing.scriptMessage(QLatin1String("N ") + QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact)));
    }

    // Page defaults to 1 and address to /form. A known step fills the PostData with its body as
    // the program's before telling the pairing; a nav step is accepted at once unless marked
    // defer. Both kinds are appended, so N counts them together.
    void navigate(bool known, const QStringList &words)
    {
        Navigation n{option(words, QStringLiteral("page"), QStringLiteral("1")).toULongLong(),
                     at(option(words, QStringLiteral("to"), QStringLiteral("/form"))),
                     words.contains(QLatin1String("redirect")), PostDataRef::create()};
        if (known) {
            n.postData->deliver(words.at(0).toUtf8(), {}, {}, BodySource::Program);
            m_pairing.knownNavigation(n.page, n.url, n.postData);
        } else if (!words.contains(QLatin1String("defer"))) {
            accept(n);
        }
        m_navigations.append(n);
    }

    void accept(const Navigation &n) { m_pairing.navigationAccepted(n.page, n.url, n.isRedirect, n.postData); }

    // Reports the start of navigation N's request. The profile's interceptor reports it as page 0
    // and alone carries the network body; the page's interceptor reports the navigation's page.
    // The final advance(0) ends the turn, running any callbacks due now.
    void post(const QStringList &words)
    {
        const Navigation &n = m_navigations.at(words.at(0).toInt());
        const QByteArray method = words.contains(QLatin1String("get")) ? "GET" : "POST";
        const bool isRedirect = words.contains(QLatin1String("redirect"));
        const QByteArray contentType = contentTypeNamed(option(words, QStringLiteral("ct")));
        std::optional<QByteArray> network;
        // A bare "net=" must still give an empty network body: option returns "" for both it and
        // no net= at all, so the literal word is checked. "net=" gives an engaged empty array; no
        // net= leaves it unset.
        if (words.contains(QLatin1String("net=")) || !option(words, QStringLiteral("net")).isEmpty())
            network = option(words, QStringLiteral("net")).toUtf8();
        // The profile's interceptor is called first; only it reads the body.
        if (!words.contains(QLatin1String("page")))
            m_pairing.navigationRequested(0, n.url, method, isRedirect, contentType, network);
        if (!words.contains(QLatin1String("profile")))
            m_pairing.navigationRequested(n.page, n.url, method, isRedirect, contentType);
        m_clock.advance(0);
    }

    // Checks navigation N's body against none, empty, has:<text> (a substring) or the exact text,
    // then the doubt and source that the optional third word names. With no third word, and with
    // stale or unconfirmed, the source expected is Script; missing and files-failed expect no
    // source.
    void checkBody(const QStringList &words)
    {
        const PostData &d = *navigation(words.at(0).toInt());
        const QString expected = words.at(1);
        const QString said = words.value(2);
        if (expected == QLatin1String("none")) {
            QVERIFY2(!d.hasBody(), qPrintable(m_step + QStringLiteral(": has ") + QString::fromUtf8(d.body())));
            return;
        }
        QVERIFY2(d.hasBody(), qPrintable(m_step));
        if (expected.startsWith(QLatin1String("has:"))) {
            QVERIFY2(d.body().contains(expected.mid(4).toUtf8()), qPrintable(m_step + QStringLiteral(": ") + QString::fromUtf8(d.body())));
        } else {
            // "empty" means a body is present but has no bytes.
            QCOMPARE(QString::fromUtf8(d.body()), expected == QLatin1String("empty") ? QString() : expected);
        }
        // Only these four words give a doubt; network, program or nothing expect no doubt at all.
        const QString doubt = said == QLatin1String("missing")       ? BodyPairing::kMissingDoubt
                              : said == QLatin1String("files-failed") ? BodyPairing::kFilesFailedDoubt
                              : said == QLatin1String("stale")       ? BodyPairing::kStaleDoubt
                              : said == QLatin1String("unconfirmed") ? BodyPairing::kUnconfirmedDoubt
                                                                     : QString();
        QVERIFY2(d.doubt() == doubt, qPrintable(m_step + QStringLiteral(": doubt ") + d.doubt()));
        const BodySource source = said == QLatin1String("network")   ? BodySource::Network
                                  : said == QLatin1String("program") ? BodySource::Program
                                  : said == QLatin1String("missing") ? BodySource::None
                                  : said == QLatin1String("files-failed") ? BodySource::None
                                                                     : BodySource::Script;
        QVERIFY2(d.source() == source, qPrintable(m_step + QStringLiteral(": source %1").arg(int(d.source()))));
    }

    // Checks the charset and password field names kept with navigation N's body; "-" stands for no
    // charset or no fields. Names are percent-decoded, so a%0D%0Ab means a, CR LF, b.
    void checkFacts(const QStringList &words)
    {
        const PostData &d = *navigation(words.at(0).toInt());
        QVERIFY2(d.hasBody(), qPrintable(m_step));
        const QString charset = words.at(1) == QLatin1String("-") ? QString() : words.at(1);
        QStringList passwords;
        if (words.at(2) != QLatin1String("-"))
            for (const QString &name : words.at(2).split(QLatin1Char(',')))
                passwords << decoded(name);
        QVERIFY2(d.form().charset == charset, qPrintable(m_step + QStringLiteral(": charset ") + d.form().charset));
        QVERIFY2(d.form().passwordFields == passwords,
                 qPrintable(m_step + QStringLiteral(": passwords ") + d.form().passwordFields.join(QLatin1Char('|'))));
    }

    // Compares the pairing's count of waiting captures with the expected number; with to= the
    // count is asked for that address, else for an empty QUrl.
    void checkPending(const QStringList &words)
    {
        const QString to = option(words, QStringLiteral("to"));
        const int count = m_pairing.pendingCaptureCount(true, to.isEmpty() ? QUrl() : at(to));
        QVERIFY2(count == words.at(0).toInt(), qPrintable(m_step + QStringLiteral(": %1 pending").arg(count)));
    }

    ManualClock m_clock;
    BodyPairing m_pairing;
    QList<Navigation> m_navigations;
    QString m_step;
    int m_submissions = 0;
    // Files counted in the submission whose entries were built last.
    int m_files = 0;
};

} // namespace

class TestBodyPairing : public QObject
{
    Q_OBJECT
private slots:
    void eventOrders_data();
    void eventOrders();
    void encodingDifferencesAreCounted();
};

void TestBodyPairing::eventOrders_data()
{
    QTest::addColumn<QStringList>("steps");
    const auto row = [](const char *name, const QStringList &steps) { QTest::newRow(name) << steps; };

    // Which comes first.
    row("body, then navigation and request", {"submit a=1", "nav", "post 0", "body 0 a=1", "pending 0"});
    // The request waits with no body until the capture comes, then takes it.
    row("navigation and request, then body", {"nav", "post 0", "body 0 none", "submit a=1", "body 0 a=1", "pending 0"});
    row("navigation, body, request", {"nav", "body 0 none", "submit a=1", "body 0 none", "post 0", "body 0 a=1"});
    // A GET takes nothing, so after 5 s the capture is still waiting.
    row("a GET takes no body", {"submit a=1", "nav", "post 0 get", "wait 5000", "body 0 none", "pending 1"});
    // 3010 ms passes the 3 s wait for a capture, so the navigation gets an empty body marked
    // missing.
    row("another address's body is not taken",
        {"submit a=1 to=/other", "nav", "post 0", "wait 3010", "body 0 empty missing", "pending 1 to=/other"});
    row("the fragment is no part of the address", {"submit a=1 to=/form#top", "nav to=/form#end", "post 0", "body 0 a=1"});

    // Two posts to one address: the oldest capture goes to the first request.
    row("two bodies, then two navigations",
        {"submit a=1", "submit a=2", "nav", "post 0", "nav", "post 1", "body 0 a=1", "body 1 a=2", "pending 0"});
    row("two navigations, then two bodies",
        {"nav", "post 0", "nav", "post 1", "submit a=1", "submit a=2", "body 0 a=1", "body 1 a=2"});
    // post 1 starts first, so navigation 1 gets the older capture a=1 though page 1 accepted
    // navigation 0 first.
    row("in the order the requests start, whichever page accepted first",
        {"submit a=1", "submit a=2", "nav page=1", "nav page=2", "post 1", "post 0", "body 1 a=1", "body 0 a=2"});

    // The two interceptors' reports of one request.
    row("only the page's interceptor", {"submit a=1", "nav", "post 0 page", "body 0 a=1"});
    row("only the profile's: the page that accepted it", {"submit a=1", "nav page=3", "post 0 profile", "body 0 a=1"});
    row("the profile's before any page accepted it (a pop-up)",
        {"submit a=1", "nav page=2 defer", "post 0 profile", "body 0 none", "accept 0", "body 0 a=1", "pending 0"});
    // The profile's report 2001 ms before its page accepts is not paired, so the capture stays
    // pending.
    row("a pop-up's request too long before its page",
        {"submit a=1", "nav page=2 defer", "post 0 profile", "wait 2001", "accept 0", "body 0 none", "pending 1"});
    // Pages 3, 1 and 2 accept 10 ms apart; the profile's report goes to page 3, which accepted
    // first.
    row("only the profile's: the page that accepted it first",
        {"submit a=1", "nav page=3", "wait 10", "nav page=1", "wait 10", "nav page=2", "post 0 profile", "body 0 a=1",
         "body 1 none", "body 2 none"});
    row("a closed page's navigation still gets its body",
        {"nav page=4", "close 4", "wait 1500", "submit a=1", "post 0 profile", "body 0 a=1"});

    // 307 and 308 send the body again.
    row("redirect after the body", {"submit a=1", "nav", "post 0", "nav redirect to=/after", "post 1 redirect",
                                    "body 0 a=1", "body 1 a=1", "pending 0"});
    row("redirect before the body", {"nav", "post 0", "nav redirect to=/after", "post 1 redirect", "body 1 none",
                                     "submit a=1", "body 0 a=1", "body 1 a=1"});
    row("redirect told only by the interceptor", {"submit a=1", "nav", "post 0", "nav to=/after", "post 1 redirect",
                                                  "body 1 a=1"});
    // The redirect comes 15 s after the first POST, so it does not reuse that body and ends
    // missing after 3010 ms.
    row("a redirect long after its POST waits for a body of its own",
        {"submit a=1", "nav", "post 0", "wait 15000", "nav redirect to=/after", "post 1 redirect", "wait 3010",
         "body 1 empty missing"});
    row("a redirect of the program's own POST", {"known k=9", "post 0", "nav redirect to=/after", "post 1 redirect",
                                                 "body 0 k=9 program", "body 1 k=9 program"});
    row("the program's own POST takes no capture",
        {"submit a=1", "known k=9", "post 0", "body 0 k=9 program", "pending 1"});

    // Nothing comes.
    row("no capture: missing after 3 s", {"nav", "post 0", "wait 2999", "body 0 none", "wait 11", "body 0 empty missing"});
    // With coarse timers a 3000 ms wait could fire at 2850, yet the body must still be absent at
    // 2999 ms.
    row("no capture, with a timer that wakes early: missing after 3 s",
        {"coarse", "nav", "post 0", "wait 2999", "body 0 none", "wait 11", "body 0 empty missing"});
    row("a capture too late for its navigation", {"nav", "post 0", "wait 3010", "submit a=1", "body 0 empty missing",
                                                  "pending 1"});
    // Still pending at 14 s, gone by 16 s; the later navigation then finds nothing and ends
    // missing.
    row("a capture no navigation takes is dropped", {"submit a=1", "wait 14000", "pending 1", "wait 2000", "pending 0",
                                                     "nav", "post 0", "wait 3010", "body 0 empty missing"});
    row("a capture for another enctype is not taken",
        {"submit a=1 plain", "nav", "post 0 ct=urlencoded", "wait 3010", "body 0 empty missing", "pending 1"});
    // The request says urlencoded, so the plain capture is skipped for the newer urlencoded one
    // and stays pending.
    row("the enctype the request was sent with", {"submit a=1 plain", "submit a=2", "nav", "post 0 ct=urlencoded",
                                                  "body 0 a=2", "pending 1"});

    // Stale: complete for more than 2 s when its request took it.
    row("a capture 2 s old is not stale", {"submit a=1", "wait 2000", "nav", "post 0", "body 0 a=1"});
    row("a capture older than 2 s is stale", {"submit a=1", "wait 2001", "nav", "post 0", "body 0 a=1 stale"});
    row("a waiting navigation's capture is never stale", {"nav", "post 0", "wait 2500", "submit a=1", "body 0 a=1"});

    // form.submit(): uncertain until the engine confirms the entries.
    row("unconfirmed: taken after 400 ms, with a doubt",
        {"submit a=1 weak", "nav", "post 0", "wait 409", "body 0 none", "wait 1", "body 0 a=1 unconfirmed"});
    row("unconfirmed, coming after 400 ms", {"nav", "post 0", "wait 500", "submit a=1 weak", "body 0 a=1 unconfirmed"});
    row("a certain capture goes before an uncertain older one",
        {"submit b=2 weak", "submit a=1", "nav", "post 0", "body 0 a=1", "pending 1"});
    row("a certain capture coming within 400 ms wins",
        {"submit b=2 weak", "nav", "post 0", "wait 300", "submit a=1", "body 0 a=1", "pending 1"});
    row("an uncertain capture coming within 400 ms waits for a certain one",
        {"nav", "post 0", "wait 100", "submit b=2 weak", "body 0 none", "wait 200", "submit a=1", "body 0 a=1",
         "pending 1"});
    row("confirmed after the capture", {"submit a=1 weak", "confirm a=1", "nav", "post 0", "body 0 a=1"});
    row("confirmed before the capture", {"confirm a=1", "submit a=1 weak", "nav", "post 0", "body 0 a=1"});
    row("confirmed while its navigation waits",
        {"submit a=1 weak", "nav", "post 0", "wait 100", "confirm a=1", "body 0 a=1"});
    row("a confirmation of other entries confirms nothing",
        {"submit a=1 weak", "confirm a=2", "nav", "post 0", "wait 410", "body 0 a=1 unconfirmed"});
    row("a confirmation of another address confirms nothing",
        {"confirm a=1 to=/other", "submit a=1 weak", "nav", "post 0", "wait 410", "body 0 a=1 unconfirmed"});
    // A confirmation older than 2 s no longer confirms, so the capture is taken as unconfirmed.
    row("a confirmation expires after 2 s",
        {"confirm a=1", "wait 2001", "submit a=1 weak", "nav", "post 0", "wait 410", "body 0 a=1 unconfirmed"});
    // The certain submission of form f1 drops its uncertain twin: one capture waits, so the second
    // navigation ends missing.
    row("the form's certain submission drops its own uncertain rebuild",
        {"submit a=1 weak form=f1", "submit a=1 form=f1", "pending 1", "nav", "post 0", "body 0 a=1", "nav", "post 1",
         "wait 3010", "body 1 empty missing"});
    row("another form's uncertain capture stays",
        {"submit a=1 weak form=f1", "submit a=1 form=f2", "pending 2"});

    // Files arrive after the report.
    row("files: the body once every byte is in",
        {"submit f=x.txt&file:up=x.txt:5 multipart", "nav", "post 0 ct=multipart", "chunk s1 0 hel", "body 0 none",
         "chunk s1 0 lo", "body 0 none", "end s1", "body 0 has:hello", "body 0 has:----WebKitFormBoundaryFromTheEngine"});
    row("files: the navigation after the bytes",
        {"submit file:up=x.txt:2 multipart", "chunk s1 0 ab", "end s1", "nav", "post 0 ct=multipart", "body 0 has:ab"});
    // Three bytes against two announced drop the capture; the waiting navigation gets an empty
    // body marked files-failed.
    row("files: more bytes than announced drop the capture",
        {"submit file:up=x.txt:2 multipart", "nav", "post 0 ct=multipart", "chunk s1 0 abc", "end s1", "body 0 empty files-failed"});
    row("files: too few bytes at the end drop the capture",
        {"submit file:up=x.txt:2 multipart", "chunk s1 0 a", "end s1", "pending 0"});
    row("files: aborted", {"submit file:up=x.txt:2 multipart", "nav", "post 0 ct=multipart", "abort s1",
                           "body 0 empty files-failed"});
    // Two waits of 16100 ms with the bytes unfinished: the capture is pruned and the navigation
    // marked files-failed.
    row("files: never finished, pruned", {"submit file:up=x.txt:2 multipart", "nav", "post 0 ct=multipart",
                                          "chunk s1 0 a", "wait 16100", "wait 16100", "body 0 empty files-failed"});

    // The network layer's bytes (engines from Qt 6.7).
    row("network body spends the capture that matches it",
        {"submit a=1", "nav", "post 0 ct=urlencoded net=a=1", "body 0 a=1 network", "pending 0"});
    // The network body spends the first later matching capture (pending 0); a second equal capture
    // stays and goes to the next request.
    row("network body before its capture",
        {"nav", "post 0 ct=urlencoded net=a=1", "body 0 a=1 network", "submit a=1", "pending 0", "submit a=1",
         "pending 1", "nav", "post 1", "body 1 a=1"});
    row("an empty network body", {"nav", "post 0 ct=urlencoded net=", "body 0 empty network"});

    // What the row keeps of the form besides its body: the charset it was sent in, and which of
    // its fields came from password inputs.
    row("facts: the document's charset and the password fields",
        {"submit user=a&pin2=4711 charset=shift_jis pw=pin2", "nav", "post 0", "body 0 user=a&pin2=4711",
         "facts 0 Shift_JIS pin2"});
    // The unknown label x-unknown is passed over and cp1251 from accept-charset is expected as
    // windows-1251, ahead of the document's Shift_JIS.
    row("facts: accept-charset goes before the document's",
        {"submit a=1 charset=Shift_JIS accept=x-unknown,cp1251", "nav", "post 0", "facts 0 windows-1251 -"});
    // gone was not sent and b is listed twice, so only b is expected.
    row("facts: a password input whose field was not sent is not listed, nor one twice",
        {"submit a=1&b=2 pw=gone,b,b", "nav", "post 0", "facts 0 UTF-8 b"});
    // In a plain body the LF in a%0Ab and the CR in c%0Dd are both expected as CR LF.
    row("facts: a password field's name as sent, its line breaks CR LF",
        {"submit a%0Ab=1&c%0Dd=2 pw=a%0Ab,c%0Dd plain", "nav", "post 0", "facts 0 UTF-8 a%0D%0Ab,c%0D%0Ad"});
    row("facts: a multipart body's, after its files",
        {"submit pw1=x&file:up=x.txt:2 multipart pw=pw1", "nav", "post 0 ct=multipart", "chunk s1 0 ab", "end s1",
         "facts 0 UTF-8 pw1"});
    row("facts: a 307's second request has those of the first",
        {"submit a=1 charset=EUC-KR pw=a", "nav", "post 0", "nav redirect to=/after", "post 1 redirect",
         "facts 1 EUC-KR a"});
    row("facts: the network's body has those of the capture it spends",
        {"submit a=1 charset=Big5 pw=a", "nav", "post 0 ct=urlencoded net=a=1", "body 0 a=1 network", "facts 0 Big5 a"});
    row("facts: a network body that differs from its capture has the capture's",
        {"submit a=1 pw=a", "nav", "post 0 ct=urlencoded net=a=2", "body 0 a=2 network", "facts 0 UTF-8 a"});
    row("facts: a network body before any capture has none",
        {"nav", "post 0 ct=urlencoded net=a=1", "body 0 a=1 network", "facts 0 - -"});
}

// Each row runs on a fresh Script, so no clock, capture or navigation carries over between rows.
void TestBodyPairing::eventOrders()
{
    QFETCH(QStringList, steps);
    Script script;
    script.run(steps);
}

// A network body that differs from the capture of its submission is recorded as sent, and the
// capture is spent with it; only a certain, fresh capture counts as that submission's.
void TestBodyPairing::encodingDifferencesAreCounted()
{
    {
        // A certain, fresh capture whose body differs from the network's is spent and counted
        // once.
        Script script;
        script.run({"submit a=1", "nav", "post 0 ct=urlencoded net=a=2", "body 0 a=2 network", "pending 0"});
        QCOMPARE(script.pairing().encodingDifferences(), 1);
    }
    {
        // An uncertain capture is not spent by a differing network body and is not counted.
        Script script;
        script.run({"submit a=1 weak", "nav", "post 0 ct=urlencoded net=a=2", "body 0 a=2 network", "pending 1"});
        QCOMPARE(script.pairing().encodingDifferences(), 0);
    }
    {
        // A capture 2001 ms old counts as stale here, so it stays pending and is not counted.
        Script script;
        script.run({"submit a=1", "wait 2001", "nav", "post 0 ct=urlencoded net=a=2", "pending 1"});
        QCOMPARE(script.pairing().encodingDifferences(), 0);
    }
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestBodyPairing)
#include "tst_bodypairing.moc"
