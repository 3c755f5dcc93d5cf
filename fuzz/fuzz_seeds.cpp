// Writes the fuzzers' seed corpus from the tests' HAR files: each file as it is (har), each of its
// rows' Content-Type and body (body), and its rows in a journal (journal). Usage:
//   fuzz_seeds <tests/data> <fuzz/corpus>
#include "core/harreader.h"
#include "journal/journalfile.h"
#include "journal/journalschema.h"
#include "journal/sqlitedb.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cstdio>

namespace {

// True only when the file opened and every byte was written.
bool writeFile(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A journal as a program leaves it, in one file (no write-ahead log beside it).
bool writeJournal(const QString &fileName, const QList<HarRow> &rows)
{
    // The old file is removed and an empty one is created first, so the journal is built from
    // nothing rather than on an earlier run's seed.
    QFile::remove(fileName);
    if (!writeFile(fileName, {}))
        return false;
    SqliteDb db;
    if (!db.open(fileName) || !db.exec(journalschema::kCreate))
        return false;
    // The format number comes from the schema and the start time is a fixed value, so runs over
    // the same HAR files write the same journal bytes.
    const QByteArray meta = "INSERT INTO meta(name, value) VALUES('format', "
        + QByteArray::number(journalschema::kFormat) + "), ('started', 1700000000000), ('heading0', 'URL'),"
        + " ('heading1', 'POST-DATA')";
    // All rows go in one transaction committed at the end. A failing step returns false without
    // COMMIT.
    if (!db.exec(meta.constData()) || !db.exec("BEGIN"))
        return false;
    SqliteStatement put(db, journalschema::kPutRow);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        JournalRow row;
        row.url = rows[i].url;
        row.request = rows[i].request;
        // Even rows say their POST text follows the body, while odd rows carry a copy of it as
        // their own text, so the seeds cover both kinds of stored row.
        row.postFollowsBody = i % 2 == 0;
        if (!row.postFollowsBody)
            row.postText = rows[i].request.body;
        // The row id starts at 1 while the position starts at 0.
        journalschema::bindRow(put, quint64(i + 1), i, row);
        if (put.step() != SQLITE_DONE)
            return false;
        // The one prepared statement is reset so that it can be bound again for the next row.
        put.reset();
    }
    return db.exec("COMMIT");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <tests/data> <fuzz/corpus>\n");
        return 2;
    }
    const QDir corpus(QString::fromLocal8Bit(argv[2]));
    // The three subfolders match the three fuzzers that read the seeds.
    for (const char *name : {"har", "body", "journal"})
        corpus.mkpath(QString::fromLatin1(name));
    QDirIterator files(QString::fromLocal8Bit(argv[1]), {QStringLiteral("*.har")}, QDir::Files, QDirIterator::Subdirectories);
    int written = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        const QString base = QFileInfo(path).completeBaseName();
        QFile file(path);
        // The first file that cannot be opened or read as HAR stops the run with 1, and the seeds
        // already written stay in place.
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray document = file.readAll();
        const HarReadResult read = readHar(document);
        if (!read.error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(read.error));
            return 1;
        }
        if (!writeFile(corpus.filePath(QStringLiteral("har/%1.har").arg(base)), document)
            || !writeJournal(corpus.filePath(QStringLiteral("journal/%1.db").arg(base)), read.rows))
            return 1;
        written += 2;
        for (const HarRow &row : read.rows) {
            // This is the same layout that fuzz_body splits at its first newline: the Content-Type
            // line, then the body.
            const QByteArray seed = row.request.contentType + '\n' + row.request.body;
            // Named by the first 16 hex digits of the seed's SHA-1, identical seeds from one file
            // share one file name. The count still goes up for each row, so it can exceed the
            // files on disk.
            const QByteArray hash = QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex().left(16);
            if (!writeFile(corpus.filePath(QStringLiteral("body/%1-%2").arg(base, QString::fromLatin1(hash))), seed))
                return 1;
            ++written;
        }
    }
    std::printf("%d seed files written\n", written);
    return 0;
}
