/*
 * Maps a JournalRow to and from the rows table: insertRowSql builds the insert, bindRow fills its
 * numbered parameters, and readRow reads a selected row back. A value bound to parameter n is read
 * from result column n − 1 of a select over the same columns, because the id is column 0 there.
 * Invalid or empty values are stored as NULL and come back as invalid or empty ones.
 */
#include "journal/journalschema.h"

#include "core/charsets.h"
#include "core/utctime.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <limits>

namespace journalschema {

QByteArray insertRowSql()
{
    // For a column count of 3 this gives INSERT OR REPLACE INTO rows(<columns>) VALUES(?1, ?2,
    // ?3).
    QByteArray sql = QByteArray("INSERT OR REPLACE INTO rows(") + kRowColumns + ") VALUES(";
    for (int i = 1; i <= kRowColumnCount; ++i)
        sql += (i > 1 ? ", ?" : "?") + QByteArray::number(i);
    return sql + ')';
}

namespace {

// The password fields' names as a JSON array of strings (a name may hold any character); NULL
// when there are none.
QString passwordsText(const QStringList &names)
{
    // An empty list gives a null string; bindRow binds NULL itself in that case.
    if (names.isEmpty())
        return {};
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
}

// What a damaged cell holds is read as far as it is a list of names.
QStringList passwordsOf(const QString &text)
{
    QStringList names;
    if (text.isEmpty())
        return names;
    // Anything that is not a JSON array reads as no names, and non-strings and empty names are
    // dropped, so ["a", 1, ""] gives only "a".
    for (const QJsonValue &v : QJsonDocument::fromJson(text.toUtf8()).array())
        if (v.isString() && !v.toString().isEmpty())
            names.append(v.toString());
    return names;
}

} // namespace

void bindRow(SqliteStatement &s, quint64 id, qint64 pos, const JournalRow &row)
{
    const RequestRecord &r = row.request;
    s.bind(1, qint64(id));
    s.bind(2, pos);
    s.bind(3, qint64(row.postFollowsBody));
    s.bind(4, qint64(r.window));
    s.bind(5, qint64(r.frame));
    s.bind(6, qint64(r.source));
    s.bind(7, qint64(r.boundaryRemade));
    if (r.recorded.isValid())
        s.bind(8, r.recorded.toMSecsSinceEpoch());
    else
        s.bindNull(8);
    s.bind(9, r.method);
    s.bind(10, r.contentType);
    s.bind(11, row.url);
    s.bind(12, r.doubt);
    s.bind(13, qint64(r.failure.kind));
    // With an empty failure the code and text are stored as NULL; readRow fills them only when the
    // failure it reads back is not empty.
    if (r.failure.isEmpty()) {
        s.bindNull(14);
        s.bindNull(15);
    } else {
        s.bind(14, qint64(r.failure.code));
        s.bind(15, r.failure.text);
    }
    s.bind(16, row.postText);
    s.bind(17, r.body);
    if (r.form.charset.isEmpty())
        s.bindNull(18);
    else
        s.bind(18, r.form.charset);
    if (r.form.passwordFields.isEmpty())
        s.bindNull(19);
    else
        s.bind(19, passwordsText(r.form.passwordFields));
}

JournalRow readRow(const SqliteStatement &s)
{
    // A damaged file may hold numbers no version wrote: they are kept within their types.
    const auto within = [&s](int col, qint64 last) { return std::clamp<qint64>(s.integer(col), 0, last); };
    JournalRow row;
    RequestRecord &r = row.request;
    row.postFollowsBody = s.integer(2) != 0;
    r.window = RequestWindow(within(3, qint64(RequestWindow::External)));
    r.frame = RequestFrame(within(4, qint64(RequestFrame::Unknown)));
    r.source = BodySource(within(5, qint64(BodySource::HarFile)));
    r.boundaryRemade = s.integer(6) != 0;
    if (!s.isNull(7))
        r.recorded = utcFromMSecsSinceEpoch(s.integer(7));
    r.method = s.blob(8);
    r.contentType = s.blob(9);
    row.url = s.blob(10);
    r.doubt = s.text(11);
    r.failure.kind = LoadFailure::Kind(within(12, qint64(LoadFailure::Kind::Other)));
    if (!r.failure.isEmpty()) {
        // The stored code is a 64-bit integer, so it is clamped into the range of int before the
        // cast.
        r.failure.code = int(std::clamp<qint64>(s.integer(13), std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
        r.failure.text = s.text(14);
    }
    row.postText = s.blob(15);
    r.body = s.blob(16);
    r.form.charset = canonicalEncodingName(s.text(17));
    r.form.passwordFields = passwordsOf(s.text(18));
    return row;
}

} // namespace journalschema
