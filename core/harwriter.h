#pragma once

#include "core/listfile.h"
#include "core/requestrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

class RecordingSession;

// One row of the list as a HAR entry: the URL cell's text and the row's request.
struct HarRow
{
    QByteArray url;
    RequestRecord request;
};

// Whether a HAR file keeps the requests' secrets or leaves them out. Left out (see harredaction.h),
// each value taken out reads "[REDACTED]", the entry lists what was taken out ("_redacted": ["body:
// password", "query: token"]), its sizes are of the text written, and the log says it
// ("_redacted": true and a comment).
enum class HarSecrets { Kept, LeftOut };

// The rows as a HAR 1.2 document (UTF-8 JSON), one entry per row that holds a request, in the
// order given. Only requests are recorded, so every response says it was not observed
// ("_notObserved": true) and carries the empty values HAR allows, but for a load that failed: its
// HTTP status and that status's standard reason (status, statusText), or its network error by
// the name browsers write ("_error": "net::ERR_CONNECTION_REFUSED"); the entry keeps the failure
// whole ("_failure": {"code", "kind": "http"|"network"|"other", "text"}). A body that is valid UTF-8 is
// written as text; any other body is written as base64 with "encoding": "base64", so that the
// exact bytes survive. An application/x-www-form-urlencoded body also gets its params. The charset
// a form was sent in is the charset parameter of postData.mimeType, and the fields that came from
// its password inputs are listed in postData._passwordFields.
QByteArray harDocument(const QList<HarRow> &rows, HarSecrets secrets = HarSecrets::Kept);

// The rows of the list (each address with the row's request).
QList<HarRow> harRows(const RecordingSession &session);

// Writes harDocument(harRows(session)) to fileName, as the list's other file writers do: the file
// is replaced only once every byte is written; throws EListGridError("Cannot Create file " +
// fileName) when it cannot be created.
void SaveHar(const RecordingSession &session, const QString &fileName);
// The same from rows taken before (harRows), asking the ticker after each row.
void SaveHar(const QList<HarRow> &rows, const QString &fileName, const SaveTicker &ticker,
             HarSecrets secrets = HarSecrets::Kept);
