#pragma once

#include "core/exchange.h"
#include "core/listfile.h"
#include "core/requestrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

class RecordingSession;

// One entry of a HAR file: a row of the list (the URL cell's text and the row's request) with
// what was recorded of its exchange, or a request that is not a row of the list (a page script's,
// a WebSocket's), which is its exchange alone.
struct HarRow
{
    QByteArray url;
    RequestRecord request;
    // The request as it went and what came back; none where only the row is known.
    PackedExchange exchange{};
    // False for a page script's request or a WebSocket: an entry of the file, not a row of the list.
    bool listRow = true;
};

// Whether a HAR file keeps the requests' secrets or leaves them out. Left out (see harredaction.h),
// each value taken out reads "[REDACTED]", the entry lists what was taken out ("_redacted": ["body:
// password", "query: token"]), its sizes are of the text written, and the log says it
// ("_redacted": true and a comment).
enum class HarSecrets { Kept, LeftOut };

// The rows as a HAR 1.2 document (UTF-8 JSON), one entry per row that holds a request, in the
// order given. A body that is valid UTF-8 is written as text; any other body is written as base64
// with "encoding": "base64", so that the exact bytes survive. An
// application/x-www-form-urlencoded body also gets its params. The charset a form was sent in is
// the charset parameter of postData.mimeType, and the fields that came from its password inputs
// are listed in postData._passwordFields.
//
// A row without an exchange says its response was not observed ("_notObserved": true) and
// carries the empty values HAR allows, but for a load that failed: its HTTP status and that
// status's standard reason (status, statusText), or its network error by the name browsers write
// ("_error": "net::ERR_CONNECTION_REFUSED"); a failed row's entry keeps the failure whole
// ("_failure": {"code", "kind": "http"|"network"|"other", "text"}). A row with one gets the exchange's response
// (status, headers, cookies read from Set-Cookie, content as text or base64, redirect, sizes: -1 where
// unknown), its request headers, cookies and HTTP version, "timings" and "time",
// "serverIPAddress", "_resourceType", "_error" (in the response) and "_canceled", and a "comment"
// on a body that was cut or may not be the wire's. A WebSocket's entry is its handshake, with its
// messages in "_webSocketMessages" ({type: "send"|"receive", time, opcode, data}; binary data in
// base64) as the browsers' developer tools write them. What the exchange holds that the row
// does not say (its own address, method or request body where the row's differ, a start time
// other than the row's, timings not measured) goes in members of ours, so that reading the file
// gives back the same exchange. An entry that is not a list row says so ("_listRow": false).
QByteArray harDocument(const QList<HarRow> &rows, HarSecrets secrets = HarSecrets::Kept);

// Every entry of the recording: the rows of the list (each address with the row's request and its
// exchange), and between them the exchanges that are not rows of the list (page scripts'
// requests, WebSockets), each before the first row that started after it.
QList<HarRow> harRows(const RecordingSession &session);

// The same from rows and exchanges held apart (a HAR file read back): the exchanges are put
// between the rows by their start times (a row's is its exchange's, else its request's), the
// rows keeping their order.
QList<HarRow> harEntries(QList<HarRow> rows, const QList<PackedExchange> &others);

// Writes harDocument(harRows(session)) to fileName, as the list's other file writers do: the file
// is replaced only once every byte is written; throws EListGridError("Cannot Create file " +
// fileName) when it cannot be created.
void SaveHar(const RecordingSession &session, const QString &fileName);
// The same from rows taken before (harRows), asking the ticker after each row.
void SaveHar(const QList<HarRow> &rows, const QString &fileName, const SaveTicker &ticker,
             HarSecrets secrets = HarSecrets::Kept);
