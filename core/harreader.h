#pragma once

#include "core/harwriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// What reading a HAR file gives: every row, or none and the reason.
struct HarReadResult
{
    QList<HarRow> rows; // the rows of the list, each with its exchange where the file gives one
    // The entries that are not rows of the list (page scripts' requests, WebSockets, a browser's
    // other resources), in the file's order; harEntries() puts them back between the rows.
    QList<PackedExchange> exchanges;
    // Entries of another program's file that are not pages and could not be read (no method, no
    // address, no time): passed over, as the file's other resources once were.
    int skipped = 0;
    QString creator; // the name of the program that wrote the file; empty when it gives none
    bool ours = false; // written by Trailscribe: the rows come back with everything it wrote
    // Saved by Trailscribe without secrets: the rows hold "[REDACTED]" where values were taken
    // out, and each row that lost any says so in its doubt.
    bool redacted = false;
    QString error;   // why nothing was read; empty when the file was read
};

// Called now and then while a file is read, with how far the reading has come (done of total;
// the document is walked twice, so total is twice its size in bytes, and done reaches it at the
// end). Returning false stops the reading: nothing is read and the error says so.
using HarReadProgress = std::function<bool(qint64 done, qint64 total)>;

// Reads the rows of a HAR 1.2 document, all or nothing.
//
// A file Trailscribe wrote comes back as it was written: each entry's method, address, body
// (base64 where the entry says so), Content-Type (the request's header), time, window, frame,
// doubt, remade boundary, the failure of its load ("_failure") and a form's facts (the charset of
// postData.mimeType, the names of postData._passwordFields); its rows' bodies come from the file
// (BodySource::HarFile) where the entry has one. An entry saved without its secrets keeps its
// marks, and its doubt says what was taken out.
//
// From another program's file (a browser saves every resource of a page) the pages are the rows:
// the entries marked "_resourceType": "document" when any entry has a "_resourceType", else every
// entry. A body the file gives only as form fields is rebuilt from them; a form body's charset is
// the one its mimeType names. Each row's window and
// frame are unknown, and its doubt says which program wrote the file and, where it was rebuilt,
// that the body was. Its other entries (fetches, XHRs, WebSockets, images...) come back as
// exchanges that are not rows; one that cannot be read is passed over and counted.
//
// Every entry with a response (not "_notObserved") comes with its exchange: the request's
// headers, HTTP version and body, the response's status, headers, body (exact, base64 where the
// file says so), sizes, redirect and server address, the timings, the error, and a WebSocket's
// messages ("_webSocketMessages"). What a file of ours says of them beyond HAR comes back too, so
// that an exchange written and read is the one it was.
//
// A document that is not JSON, has no log of entries, or has an entry without a request method,
// a valid address (another program's must be a URL with a scheme), a valid startedDateTime, or
// with a body that cannot be read, gives no rows and an error naming the entry (counted from 1).
// The document is walked without building it whole, so a large file costs little more memory
// than its rows.
HarReadResult readHar(const QByteArray &document, const HarReadProgress &progress = {});

// readHar() of a file's contents. Its errors name the file.
HarReadResult readHarFile(const QString &fileName, const HarReadProgress &progress = {});
