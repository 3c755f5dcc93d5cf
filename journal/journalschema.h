#pragma once

#include "journal/journalfile.h"
#include "journal/sqlitedb.h"

#include <QString>

// The tables of a journal file, and how a row is written to them and read from them.
namespace journalschema {

// Format 2 added the failure of a row's load (failkind, failcode, failure), a row's form facts
// (charset, passwords) and the exchanges (a table of records, exchangeRecord()). A journal of format 1 is read as well, its rows without either; a journal
// of format 2 is refused by a program that reads format 1 only.
// Format 3 keeps a WebSocket's messages in a table of their own, one record each
// (webSocketMessageRecord()), after those its exchange's record may hold.
constexpr int kFormat = 3;
constexpr int kOldestFormat = 1;

// The columns of a row, small ones first so that a summary reads no body.
inline constexpr char kRowColumns[] = "id, pos, follows, win, frame, source, remade, recorded, method, type, url,"
                                      " doubt, failkind, failcode, failure, post, body, charset, passwords";
inline constexpr int kRowColumnCount = 19;
// The same columns as a journal of format 1 gives them, which had no failures and no form facts.
inline constexpr char kFormat1RowColumns[] = "id, pos, follows, win, frame, source, remade, recorded, method, type, url,"
                                             " doubt, 0, NULL, NULL, post, body, NULL, NULL";

inline constexpr char kCreate[] =
    "CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID;"
    "CREATE TABLE rows(id INTEGER PRIMARY KEY, pos INTEGER NOT NULL, follows INTEGER NOT NULL,"
    " win INTEGER NOT NULL, frame INTEGER NOT NULL, source INTEGER NOT NULL, remade INTEGER NOT NULL,"
    " recorded INTEGER, method BLOB, type BLOB, url BLOB, doubt TEXT, failkind INTEGER NOT NULL DEFAULT 0,"
    " failcode INTEGER, failure TEXT, post BLOB, body BLOB, charset TEXT, passwords TEXT);"
    "CREATE TABLE exchanges(id INTEGER PRIMARY KEY, record BLOB NOT NULL);"
    "CREATE TABLE messages(exchange INTEGER NOT NULL, seq INTEGER NOT NULL, record BLOB NOT NULL,"
    " PRIMARY KEY(exchange, seq)) WITHOUT ROWID;";

// The statement that writes a row: the columns above, bound by bindRow.
QByteArray insertRowSql();

// The columns to select for the rows of a journal of this format.
inline const char *rowColumns(int format)
{
    return format == 1 ? kFormat1RowColumns : kRowColumns;
}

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
