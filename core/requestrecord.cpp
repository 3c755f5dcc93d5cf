/*
 * Names for the window and frame enums, a Content-Type derived from a multipart body's own
 * delimiters, and the texts of the two list tooltips. Each tooltip is built from a record's fields
 * and joins only the parts that are present, so a record with nothing to say gives an empty
 * string.
 */
#include "core/requestrecord.h"

#include <QStringList>

QString windowName(RequestWindow window)
{
    switch (window) {
    case RequestWindow::Main: return QStringLiteral("main");
    case RequestWindow::External: return QStringLiteral("external");
    case RequestWindow::Unknown: break;
    }
    return {};
}

QString frameName(RequestFrame frame)
{
    switch (frame) {
    case RequestFrame::TopLevel: return QStringLiteral("top-level");
    case RequestFrame::Frame: return QStringLiteral("frame");
    case RequestFrame::Unknown: break;
    }
    return {};
}

QByteArray multipartContentType(const QByteArray &body)
{
    // "--" boundary CRLF ... CRLF "--" boundary "--" CRLF; a form without entries sends only
    // the closing line.
    if (!body.startsWith("--") || !body.endsWith("--\r\n"))
        return {};
    // Both checks above ensure that a CRLF exists, and the first one ends the opening delimiter
    // line.
    const qsizetype lineEnd = body.indexOf("\r\n");
    QByteArray boundary = body.mid(2, lineEnd - 2);
    // The body is only a closing line, e.g. "--xyz--\r\n": lineEnd 5 + 2 == size 7, and the
    // boundary read as "xyz--" loses its "--" to become "xyz".
    if (lineEnd + 2 == body.size())
        boundary.chop(2);
    else if (!body.endsWith("\r\n--" + boundary + "--\r\n"))
        return {};
    // An empty boundary (e.g. from "--\r\n"), one over 70 bytes, or one holding a space, control
    // or non-ASCII byte gives no Content-Type.
    if (boundary.isEmpty() || boundary.size() > 70)
        return {};
    for (char c : boundary)
        if (c <= ' ' || c > '~')
            return {};
    return "multipart/form-data; boundary=" + boundary;
}

QByteArray bodyContentType(const RequestRecord &request)
{
    // A recorded Content-Type always wins; the body is only read when none was recorded.
    return request.contentType.isEmpty() ? multipartContentType(request.body) : request.contentType;
}

QString postDataTip(const RequestRecord &request)
{
    QStringList parts;
    if (!request.doubt.isEmpty())
        parts.append(request.doubt);
    if (request.boundaryRemade)
        parts.append(remadeBoundaryNote());
    return parts.join(QLatin1Char('\n'));
}

QString requestSummary(const RequestRecord &request)
{
    if (request.isEmpty())
        return {};
    static const QString kSeparator = QStringLiteral(" \u00B7 ");
    QStringList parts{QString::fromLatin1(request.method)};
    // A record without a valid time leaves the time part out instead of showing an empty one.
    if (request.recorded.isValid())
        parts << request.recorded.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    parts << (request.window == RequestWindow::Unknown ? QStringLiteral("window unknown")
                                                       : windowName(request.window) + QStringLiteral(" window"));
    parts << (request.frame == RequestFrame::Unknown ? QStringLiteral("frame unknown") : frameName(request.frame));
    return parts.join(kSeparator);
}

QString urlTip(const RequestRecord &request)
{
    QStringList lines;
    // The failure comes first, on its own line, ahead of the summary.
    if (!request.failure.isEmpty())
        lines << failureText(request.failure);
    const QString summary = requestSummary(request);
    if (!summary.isEmpty())
        lines << summary;
    return lines.join(QLatin1Char('\n'));
}
