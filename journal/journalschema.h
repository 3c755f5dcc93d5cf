#pragma once

#include "journal/journalfile.h"
#include "journal/sqlitedb.h"

#include <QString>

// The tables of a journal file, and how a row is written to them and read from them.
namespace journalschema {

// Format 2 added a row's form facts (charset, passwords); a journal of format 1 is read as
// holding none.
constexpr int kFormat = 2;
constexpr int kOldestFormat = 1;

// The columns of a row, small ones first so that a summary reads no body.
inline constexpr char kRowColumns[] =
    "id, pos, follows, win, frame, source, remade, recorded, method, type, url, doubt, post, body, charset, passwords";
// The same from a journal of format 1, which has no form facts.
inline constexpr char kRowColumnsFormat1[] =
    "id, pos, follows, win, frame, source, remade, recorded, method, type, url, doubt, post, body, NULL, NULL";

inline constexpr char kCreate[] =
    "CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID;"
    "CREATE TABLE rows(id INTEGER PRIMARY KEY, pos INTEGER NOT NULL, follows INTEGER NOT NULL,"
    " win INTEGER NOT NULL, frame INTEGER NOT NULL, source INTEGER NOT NULL, remade INTEGER NOT NULL,"
    " recorded INTEGER, method BLOB, type BLOB, url BLOB, doubt TEXT, post BLOB, body BLOB,"
    " charset TEXT, passwords TEXT);";

// Writes a row: bindRow() gives its parameters.
inline constexpr char kPutRow[] =
    "INSERT OR REPLACE INTO rows(id, pos, follows, win, frame, source, remade, recorded, method, type, url, doubt,"
    " post, body, charset, passwords) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)";

// Binds a row to a statement whose parameters are the columns above, in that order.
void bindRow(SqliteStatement &statement, quint64 id, qint64 pos, const JournalRow &row);
// Reads a row from a statement that selects the columns above, in that order.
JournalRow readRow(const SqliteStatement &statement);

// The lock that tells a running program's journal from one left behind.
inline QString lockName(const QString &fileName)
{
    return fileName + QStringLiteral(".lock");
}

// The files SQLite keeps beside the journal in WAL mode.
inline QStringList companionNames(const QString &fileName)
{
    return {fileName + QStringLiteral("-wal"), fileName + QStringLiteral("-shm")};
}

} // namespace journalschema
