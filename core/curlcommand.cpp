#include "core/curlcommand.h"

namespace {

// A single argument must stay well below the kernel's limit on one argument string (128 KiB).
constexpr qsizetype kLargestArgumentBody = 64 * 1024;

bool isPrintableAscii(char c)
{
    return c >= ' ' && c <= '~';
}

bool allPrintableAscii(const QByteArray &bytes)
{
    for (char c : bytes)
        if (!isPrintableAscii(c))
            return false;
    return true;
}

// A printf format, in single quotes, that writes exactly the given bytes.
QByteArray printfFormat(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out += '\'';
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // "%" and "\" mean something to printf, "'" ends the quotes, and a format opening with
        // "-" would be read as an option: those go as escapes too.
        if (isPrintableAscii(c) && c != '%' && c != '\\' && c != '\'' && !(i == 0 && c == '-')) {
            out += c;
            continue;
        }
        // Always three digits, so that a digit after the escape is never read as part of it.
        const auto b = static_cast<unsigned char>(c);
        out += '\\';
        out += char('0' + (b >> 6));
        out += char('0' + ((b >> 3) & 7));
        out += char('0' + (b & 7));
    }
    out += '\'';
    return out;
}

} // namespace

QByteArray shellQuote(const QByteArray &bytes)
{
    if (!allPrintableAscii(bytes))
        return "\"$(printf " + printfFormat(bytes) + ")\"";
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out += '\'';
    for (char c : bytes) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

QByteArray curlCommand(const RequestRecord &request, const QByteArray &url)
{
    QByteArray urlArgs;
    // curl reads [] and {} in an address as patterns unless told not to.
    if (url.contains('[') || url.contains(']') || url.contains('{') || url.contains('}'))
        urlArgs += "--globoff ";
    if (url.startsWith('-'))
        urlArgs += "--url ";
    urlArgs += shellQuote(url);

    if (request.method != "POST")
        return "curl " + urlArgs;

    // Without a known Content-Type curl would send its own; an empty header value drops it.
    const QByteArray header = request.contentType.isEmpty()
                                  ? QByteArray("-H 'Content-Type:'")
                                  : "-H " + shellQuote("Content-Type: " + request.contentType);
    const QByteArray &body = request.body;
    const bool throughInput = !allPrintableAscii(body) || body.startsWith('@') || body.size() > kLargestArgumentBody;
    if (throughInput)
        return "printf " + printfFormat(body) + " | curl " + header + " --data-binary @- " + urlArgs;
    return "curl " + header + " --data-binary " + shellQuote(body) + ' ' + urlArgs;
}
