#pragma once

// HAR files for the benchmarks that open or read one: rows with a 100-byte address each, written as
// Trailscribe writes them.
#include "core/harwriter.h"
#include "core/utctime.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>

inline QByteArray benchAddress(qint64 i)
{
    QByteArray a = "http://www.example.com/path/" + QByteArray::number(i) + "/page.html?q=";
    return a + QByteArray(100 - a.size(), char('a' + i % 26));
}

// entries rows; each a GET, or with bodySize > 0 a urlencoded POST of that many bytes.
inline bool writeBenchHar(const QString &fileName, int entries, int bodySize)
{
    QList<HarRow> rows;
    rows.reserve(entries);
    for (int i = 0; i < entries; ++i) {
        RequestRecord request;
        request.method = "GET";
        if (bodySize > 0) {
            request.method = "POST";
            request.body = "field=" + QByteArray(std::max(0, bodySize - 6), char('a' + i % 26));
            request.contentType = "application/x-www-form-urlencoded";
        }
        request.recorded = utcFromMSecsSinceEpoch(1700000000000 + i);
        request.window = RequestWindow::Main;
        request.source = BodySource::Network;
        rows.append({benchAddress(i), request});
    }
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(harDocument(rows)) >= 0;
}
