/*
 * Builds a FormCapture from a capture script's JSON report, gathers the bytes of its file entries
 * as they arrive, and encodes its entries into the body given to the request it is matched with.
 * fromReport checks every entry array and records, for each file, the index of its entry and its
 * announced size. appendFileBytes and filesComplete measure what has arrived against those sizes.
 * deliverTo encodes the entries and then clears them, so a later call encodes an empty list.
 */
#include "webview/formcapture.h"

#include <QJsonArray>

#include <algorithm>

std::shared_ptr<FormCapture> FormCapture::fromReport(const QJsonObject &o, const QString &id, const QString &key,
                                                     qint64 at)
{
    auto c = std::make_shared<FormCapture>();
    c->id = id;
    c->key = key;
    c->enctype = parseFormEnctype(o.value(QLatin1String("enctype")).toString());
    c->charset = formSubmissionCharset(o.value(QLatin1String("acceptCharset")).toString(),
                                       o.value(QLatin1String("charset")).toString());
    c->at = c->lastActivity = at;
    c->weak = c->reportedWeak = o.value(QLatin1String("weak")).toBool();
    c->signature = o.value(QLatin1String("signature")).toString();
    c->form = o.value(QLatin1String("form")).toString();
    // The length of an entry array gives its kind: 2 is a name and value, 3 a _charset_ field, and
    // 5 a file as [name, file index, file name, type, size]. Any other length rejects the whole
    // report.
    for (const QJsonValue &v : o.value(QLatin1String("entries")).toArray()) {
        const QJsonArray e = v.toArray();
        if (e.size() == 2) {
            c->entries.append(FormEntry::text(e.at(0).toString(), e.at(1).toString()));
        } else if (e.size() == 3) {
            // A hidden _charset_ field: the engine sends the name of the charset it encodes in.
            c->entries.append(FormEntry::text(e.at(0).toString(), c->charset));
        } else if (e.size() == 5) {
            // File indexes must run from 0 in order with no gaps, so that position i of fileEntry
            // and fileSize is file i. A report whose first file says index 1 is rejected.
            if (e.at(1).toInt(-1) != c->fileEntry.size())
                return nullptr;
            c->fileEntry.append(c->entries.size());
            c->fileSize.append(qint64(e.at(4).toDouble()));
            // The file's bytes start empty; appendFileBytes fills them later.
            c->entries.append(FormEntry::file(e.at(0).toString(), e.at(2).toString(), e.at(3).toString(), {}));
        } else {
            return nullptr;
        }
    }
    // As the entries' names are sent (line breaks made CR LF), and only those the entry list holds.
    for (const QJsonValue &v : o.value(QLatin1String("passwords")).toArray()) {
        const QString name = normalizeLineBreaks(v.toString());
        // Empty names and names already kept are skipped.
        if (name.isEmpty() || c->passwordFields.contains(name))
            continue;
        // Only text entries count, and both names are compared after line-break normalization, so
        // a reported "a\nb" matches an entry named "a\r\nb".
        const bool sent = std::any_of(c->entries.cbegin(), c->entries.cend(),
                                      [&name](const FormEntry &e) { return !e.isFile && normalizeLineBreaks(e.name) == name; });
        if (sent)
            c->passwordFields.append(name);
    }
    c->m_filesFollow = o.value(QLatin1String("files")).toInt() > 0;
    return c;
}

bool FormCapture::appendFileBytes(int index, const QByteArray &bytes)
{
    if (index < 0 || index >= fileEntry.size())
        return false;
    FormEntry &entry = entries[fileEntry.at(index)];
    // Reserves the announced size on the first chunk, so later chunks do not regrow the buffer.
    if (entry.fileBytes.isEmpty())
        entry.fileBytes.reserve(fileSize.at(index));
    entry.fileBytes += bytes;
    // The bytes are kept even when they overflow. With a size of 10, chunks of 6 and 6 make 12,
    // and the second call returns false.
    return entry.fileBytes.size() <= fileSize.at(index);
}

bool FormCapture::filesComplete() const
{
    for (qsizetype i = 0; i < fileEntry.size(); ++i) {
        // Needs an exact match of sizes. A capture with no files is complete at once.
        if (entries.at(fileEntry.at(i)).fileBytes.size() != fileSize.at(i))
            return false;
    }
    return true;
}

bool FormCapture::fits(const QByteArray &requestContentType) const
{
    const std::optional<FormEnctype> sent = enctypeOfContentType(requestContentType);
    // An unrecognised or absent Content-Type counts as fitting. "text/plain; charset=UTF-8" fits
    // only a TextPlain capture.
    return !sent || *sent == enctype;
}

void FormCapture::deliverTo(PostData &target, const QByteArray &contentType, const QString &doubt)
{
    QByteArray boundary;
    QByteArray sentType;
    bool remade = false;
    if (enctype == FormEnctype::Multipart) {
        boundary = boundaryOfContentType(contentType);
        // Without a boundary from the engine, one is made here and remade is passed on, so the
        // body is marked as not byte-for-byte what was sent.
        if (boundary.isEmpty()) {
            boundary = makeMultipartBoundary();
            remade = true;
        } else {
            sentType = contentType;
        }
    }
    // Non-multipart captures, and multipart ones with a new boundary, get a Content-Type built
    // from the enctype.
    if (sentType.isEmpty())
        sentType = formContentType(enctype, boundary);
    const QByteArray body = encodeFormBody(entries, enctype, charset, boundary);
    entries.clear();
    target.deliver(body, doubt, sentType, BodySource::Script, remade, facts());
}
