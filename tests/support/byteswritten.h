#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The bytes the process has written so far, as the kernel counts them; -1 where it does not say.
inline qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
