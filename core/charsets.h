#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The charsets of the web, in one table for encoding and decoding: every label a page or a
// Content-Type can give names one encoding, as the WHATWG Encoding Standard maps them ("latin1",
// "iso-8859-1" and "ascii" are windows-1252; "sjis" is Shift_JIS). Qt's converters (ICU on
// Debian) do the work; windows-1252 and x-user-defined, which the web defines its own way, are
// done here.

// The canonical name of an encoding label ("latin1" -> "windows-1252", "sjis" -> "Shift_JIS"),
// or an empty string for a label that names no encoding. Labels are matched without letter case
// and without surrounding white space.
QString canonicalEncodingName(const QString &label);

// The canonical names of the encodings this program can read, in the table's order (UTF-8 first).
QStringList encodingNames();

// The text in the charset (any label); characters the charset cannot hold become "&#N;" with N
// the decimal code point. An unknown charset, and UTF-16, give UTF-8.
QByteArray encodeInCharset(const QString &text, const QString &charset);

// The bytes read in the charset (any label), bytes it cannot read becoming U+FFFD; empty when the
// charset names no encoding this program can read (the caller then picks its own way).
std::optional<QString> decodeWithCharset(const QByteArray &bytes, const QString &charset);
