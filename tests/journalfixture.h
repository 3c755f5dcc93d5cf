#pragma once

// Lists for the journal's tests, made the same way in the test and in the program it kills, and
// a row-by-row comparison that names the first field that differs.
#include "core/listcolumn.h"
#include "core/recordingsession.h"
#include "core/utctime.h"
#include "journal/journalfile.h"

#include <QList>
#include <QString>

namespace journalfixture {

inline RequestRecord record(const QByteArray &method, const QByteArray &body, const QByteArray &type,
                            RequestWindow window, int msOffset)
{
    RequestRecord r;
    r.method = method;
    r.body = body;
    r.contentType = type;
    r.window = window;
    r.recorded = utcDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)).addMSecs(msOffset);
    r.source = body.isEmpty() ? BodySource::None : BodySource::Script;
    return r;
}

// The body of a POST record, as the capture hands it over.
inline CapturedBody bodyOf(const RequestRecord &post)
{
    return {post.body, post.contentType, post.doubt, post.source, post.boundaryRemade, post.form};
}

// A row as the recorder makes it: the address and a GET, then the body, which makes the POST
// text follow it. Returns the row's id.
inline quint64 append(RecordingSession &session, const QByteArray &url, const RequestRecord &post)
{
    RequestRecord get = post;
    get.method = "GET";
    get.body.clear();
    get.contentType.clear();
    get.doubt.clear();
    get.source = BodySource::None;
    get.boundaryRemade = false;
    get.form = {};
    if (post.method != "POST")
        get = post;
    const quint64 id = session.recordNavigation(url, get);
    if (post.method == "POST")
        session.attachBody(id, bodyOf(post));
    return id;
}

// A row added empty at the end, as the list's own row count makes it.
inline quint64 appendEmpty(RecordingSession &session)
{
    session.resizeRows(session.rows() + 1);
    return session.idAt(session.rows() - 1);
}

// A body of n bytes of every value, different for each seed.
inline QByteArray bytes(int n, int seed)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + seed * 13 + i / 251) & 0xff);
    return b;
}

// Every kind of row, and every change the list goes through: rows deleted, a doubt, a body and
// a failed load that come late, a POST text typed over, a large body, rows typed by hand.
inline void fillList(RecordingSession &session)
{
    static const char multipart[] = "--B0und\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\n"
                                    "Content-Type: application/octet-stream\r\n\r\n\x01\x00\xff\r\n--B0und--\r\n";
    const auto main = RequestWindow::Main;
    const QByteArray form = "application/x-www-form-urlencoded";
    session.setHeading(PostDataColumn, "POST-DATA \xe9");
    append(session, "http://example.test/first", record("GET", {}, {}, main, 7));
    append(session, "http://127.0.0.1:8080/", record("GET", {}, {}, main, 1));
    const quint64 form1 = append(session, "http://example.test/form?e=%E9",
                                 record("POST", QByteArray("a=1&b=x+y\0tail", 14), form, main, 2));
    RequestRecord external = record("POST", QByteArray("\0\xff\xe9=1", 5), form, RequestWindow::External, 3);
    external.doubt = QStringLiteral("The body may be another request's.");
    external.source = BodySource::Network;
    append(session, "http://example.test/ext", external);
    const quint64 typed = appendEmpty(session);
    session.setCellText(typed, UrlColumn, "http://h/\xe9\x80");
    const quint64 plain = appendEmpty(session);
    session.setBody(plain, record("POST", "k=v", "text/plain", RequestWindow::External, 8));
    const quint64 requestOnly = appendEmpty(session);
    session.setRequest(requestOnly, record("POST", "r=1", "text/plain", RequestWindow::Main, 8));
    const quint64 gone = append(session, "http://example.test/gone", record("GET", {}, {}, main, 8));
    RequestRecord frame = record("POST", QByteArray(multipart, sizeof(multipart) - 1),
                                 "multipart/form-data; boundary=B0und", main, 4);
    frame.frame = RequestFrame::Frame;
    frame.boundaryRemade = true;
    append(session, "http://example.test/frame", frame);
    // Typed by hand: no request, and a text over a body that reads the same as the body.
    const quint64 mail = appendEmpty(session);
    session.setCellText(mail, UrlColumn, "mailto:x@y.z");
    session.setCellText(mail, PostDataColumn, "{\\rtf1\\ansi hello\\par world}");
    const quint64 over = append(session, "http://example.test/typed-over", record("POST", "same=text", form, main, 5));
    session.setCellText(over, PostDataColumn, "same=text");
    RequestRecord large = record("POST", bytes(2 << 20, 1), "application/octet-stream", main, 6);
    large.source = BodySource::HarFile;
    append(session, "http://example.test/large", large);
    session.remove({gone});
    session.setDoubt(form1, QStringLiteral("late doubt"));
    session.setFailure(form1, networkFailure(-102));
    const quint64 missing = append(session, "http://example.test/missing", record("GET", {}, {}, main, 10));
    session.setFailure(missing, httpStatusFailure(404));
    // A form sent in Shift_JIS with two password inputs, one of them with a line break in its name.
    RequestRecord sjis = record("POST", "id=%83%65&pin2=1234", form, main, 10);
    sjis.form = {QStringLiteral("Shift_JIS"), {QStringLiteral("pin2"), QStringLiteral("\u6697\r\n\"x\"")}};
    append(session, "http://example.test/sjis", sjis);
    const quint64 late = append(session, "http://example.test/late", record("GET", {}, {}, main, 9));
    session.attachBody(late, bodyOf(record("POST", "late=1", form, main, 9)));
    // As read from another program's file: neither window nor frame known.
    RequestRecord noTime = record("GET", {}, {}, RequestWindow::Unknown, 0);
    noTime.frame = RequestFrame::Unknown;
    noTime.recorded = QDateTime();
    append(session, "http://example.test/no-time", noTime);
    appendEmpty(session); // the last row, left empty for the next address
}

// The row as the list holds it.
inline JournalRow rowOf(const RecordingSession &session, int row)
{
    JournalRow r;
    r.url = session.url(row);
    r.request = session.request(row);
    r.postFollowsBody = session.postTextFollowsBody(row);
    if (!r.postFollowsBody)
        r.postText = session.postText(row);
    return r;
}

inline QString shown(const QByteArray &bytes)
{
    return bytes.size() > 40 ? QStringLiteral("%1 bytes").arg(bytes.size()) : QString::fromLatin1(bytes.toHex(' '));
}

// The first field in which two rows differ; empty when they are the same.
inline QString difference(const JournalRow &want, const JournalRow &got)
{
    const RequestRecord &w = want.request, &g = got.request;
    const auto bytesField = [](const char *name, const QByteArray &a, const QByteArray &b) {
        return a == b ? QString() : QStringLiteral("%1: want %2, got %3").arg(QLatin1String(name), shown(a), shown(b));
    };
    const auto field = [](const char *name, qint64 a, qint64 b) {
        return a == b ? QString() : QStringLiteral("%1: want %2, got %3").arg(QLatin1String(name)).arg(a).arg(b);
    };
    const QString diffs[] = {
        bytesField("url", want.url, got.url),
        field("postFollowsBody", want.postFollowsBody, got.postFollowsBody),
        bytesField("postText", want.postText, got.postText),
        bytesField("method", w.method, g.method),
        bytesField("body", w.body, g.body),
        bytesField("contentType", w.contentType, g.contentType),
        field("recorded valid", w.recorded.isValid(), g.recorded.isValid()),
        field("recorded ms", w.recorded.toMSecsSinceEpoch(), g.recorded.toMSecsSinceEpoch()),
        field("recorded UTC", w.recorded.timeSpec() == Qt::UTC, g.recorded.timeSpec() == Qt::UTC),
        w.doubt == g.doubt ? QString() : QStringLiteral("doubt: want '%1', got '%2'").arg(w.doubt, g.doubt),
        field("window", int(w.window), int(g.window)),
        field("frame", int(w.frame), int(g.frame)),
        field("source", int(w.source), int(g.source)),
        field("boundaryRemade", w.boundaryRemade, g.boundaryRemade),
        w.failure == g.failure ? QString()
                               : QStringLiteral("failure: want %1 %2 '%3', got %4 %5 '%6'")
                                     .arg(int(w.failure.kind)).arg(w.failure.code).arg(w.failure.text)
                                     .arg(int(g.failure.kind)).arg(g.failure.code).arg(g.failure.text),
        w.form.charset == g.form.charset ? QString()
                                         : QStringLiteral("charset: want '%1', got '%2'").arg(w.form.charset, g.form.charset),
        w.form.passwordFields == g.form.passwordFields
            ? QString()
            : QStringLiteral("password fields: want '%1', got '%2'")
                  .arg(w.form.passwordFields.join(QLatin1Char('|')), g.form.passwordFields.join(QLatin1Char('|'))),
    };
    for (const QString &d : diffs)
        if (!d.isEmpty())
            return d;
    return {};
}

// The first row, from `first` on, in which the rows read back differ from the list's.
inline QString listDifference(const RecordingSession &session, const QList<JournalRow> &rows, int first = 0,
                              int count = -1)
{
    if (count < 0)
        count = session.rows() - first;
    if (rows.size() < first + count)
        return QStringLiteral("%1 rows read back, want at least %2").arg(rows.size()).arg(first + count);
    for (int r = first; r < first + count; ++r) {
        const QString d = difference(rowOf(session, r), rows[r]);
        if (!d.isEmpty())
            return QStringLiteral("row %1: %2").arg(r).arg(d);
    }
    return {};
}

} // namespace journalfixture
