#pragma once

#include "core/requestrecord.h"

#include <QByteArray>

// A command line that sends the recorded request again with curl: the same method, address,
// Content-Type and body, byte for byte, in any POSIX shell (bash, dash, zsh, busybox sh). A request
// without a body is a plain GET. The command is printable ASCII only: text that is printable ASCII
// goes in single quotes; anything else is written by printf with octal escapes, which every POSIX
// printf reads the same way. A body that is not printable ASCII, or that an argument cannot carry
// (one starting with "@", or very large), is fed to curl on its standard input by printf.
QByteArray curlCommand(const RequestRecord &request, const QByteArray &url);

// The bytes as one shell word: in single quotes when they are printable ASCII, else as the output
// of printf in double quotes ("$(printf '\303\251')"). The shell drops line breaks at the end of
// such an output, so the bytes must not end with one (an address or a header never does).
QByteArray shellQuote(const QByteArray &bytes);
