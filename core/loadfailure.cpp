/*
 * Turns the engine's reports of a failed load into LoadFailure values whose text a person can
 * read. HTTP statuses get their standard reason phrase from a switch. Network error numbers are
 * found by binary search in a table kept in rising order of code, which gives both the user's
 * words and the net::ERR_ name. Each builder fills kind, code and text in one step. When nothing
 * better is known it falls back to the engine's own text or the bare number, and failureText adds
 * the "Failed: " prefix for display.
 */
#include "core/loadfailure.h"

#include <algorithm>
#include <iterator>

namespace {

// One row of the lookup table; code is the key netError searches on.
struct NetError
{
    int code;
    const char *name;  // after "net::ERR_"
    const char *words; // what the user reads
};

// The network errors a navigation commonly ends with, by the engine's numbers, in order.
constexpr NetError kNetErrors[] = {
    {-324, "EMPTY_RESPONSE", "the server sent nothing"},
    {-320, "INVALID_RESPONSE", "the server's response is not valid"},
    {-310, "TOO_MANY_REDIRECTS", "too many redirects"},
    {-302, "UNKNOWN_URL_SCHEME", "the address's scheme is unknown"},
    {-301, "DISALLOWED_URL_SCHEME", "the address's scheme is not allowed"},
    {-300, "INVALID_URL", "the address is not valid"},
    {-202, "CERT_AUTHORITY_INVALID", "the certificate's issuer is not trusted"},
    {-201, "CERT_DATE_INVALID", "the certificate has expired or is not yet valid"},
    {-200, "CERT_COMMON_NAME_INVALID", "the certificate is for another name"},
    {-137, "NAME_RESOLUTION_FAILED", "the name could not be looked up"},
    {-118, "CONNECTION_TIMED_OUT", "the connection timed out"},
    {-109, "ADDRESS_UNREACHABLE", "the address is unreachable"},
    {-108, "ADDRESS_INVALID", "the address is not valid"},
    {-107, "SSL_PROTOCOL_ERROR", "the secure connection failed"},
    {-106, "INTERNET_DISCONNECTED", "there is no network connection"},
    {-105, "NAME_NOT_RESOLVED", "the name does not resolve"},
    {-104, "CONNECTION_FAILED", "the connection failed"},
    {-103, "CONNECTION_ABORTED", "the connection was aborted"},
    {-102, "CONNECTION_REFUSED", "connection refused"},
    {-101, "CONNECTION_RESET", "the connection was reset"},
    {-100, "CONNECTION_CLOSED", "the connection was closed"},
    {-21, "NETWORK_CHANGED", "the network changed"},
    {-20, "BLOCKED_BY_CLIENT", "the request was blocked"},
    {-10, "ACCESS_DENIED", "access was denied"},
    {-7, "TIMED_OUT", "the request timed out"},
    {-6, "FILE_NOT_FOUND", "the file was not found"},
    {-3, "ABORTED", "the load was aborted"},
    {-2, "FAILED", "the load failed"},
};

// Finds the table row for a code, or null. lower_bound needs the table sorted by rising code, as
// it is from -324 up to -2; an entry placed out of order would make lookups miss. For -102 the
// search stops on the -102 entry and returns it. For -99 it stops on -21, the first code not below
// -99, and the equality check gives null.
const NetError *netError(int code)
{
    const auto it = std::lower_bound(std::begin(kNetErrors), std::end(kNetErrors), code,
                                     [](const NetError &e, int c) { return e.code < c; });
    return it != std::end(kNetErrors) && it->code == code ? it : nullptr;
}

} // namespace

// Only statuses from 400 up are listed. Any other number, such as 200 or 599, falls to the default
// and yields an empty string, which callers read as no known reason.
QString httpReasonPhrase(int status)
{
    switch (status) {
    case 400: return QStringLiteral("Bad Request");
    case 401: return QStringLiteral("Unauthorized");
    case 402: return QStringLiteral("Payment Required");
    case 403: return QStringLiteral("Forbidden");
    case 404: return QStringLiteral("Not Found");
    case 405: return QStringLiteral("Method Not Allowed");
    case 406: return QStringLiteral("Not Acceptable");
    case 407: return QStringLiteral("Proxy Authentication Required");
    case 408: return QStringLiteral("Request Timeout");
    case 409: return QStringLiteral("Conflict");
    case 410: return QStringLiteral("Gone");
    case 411: return QStringLiteral("Length Required");
    case 412: return QStringLiteral("Precondition Failed");
    case 413: return QStringLiteral("Content Too Large");
    case 414: return QStringLiteral("URI Too Long");
    case 415: return QStringLiteral("Unsupported Media Type");
    case 416: return QStringLiteral("Range Not Satisfiable");
    case 417: return QStringLiteral("Expectation Failed");
    case 421: return QStringLiteral("Misdirected Request");
    case 422: return QStringLiteral("Unprocessable Content");
    case 425: return QStringLiteral("Too Early");
    case 426: return QStringLiteral("Upgrade Required");
    case 428: return QStringLiteral("Precondition Required");
    case 429: return QStringLiteral("Too Many Requests");
    case 431: return QStringLiteral("Request Header Fields Too Large");
    case 451: return QStringLiteral("Unavailable For Legal Reasons");
    case 500: return QStringLiteral("Internal Server Error");
    case 501: return QStringLiteral("Not Implemented");
    case 502: return QStringLiteral("Bad Gateway");
    case 503: return QStringLiteral("Service Unavailable");
    case 504: return QStringLiteral("Gateway Timeout");
    case 505: return QStringLiteral("HTTP Version Not Supported");
    case 511: return QStringLiteral("Network Authentication Required");
    default: return {};
    }
}

// A known code gets the prefix joined to its table name, so -102 gives
// "net::ERR_CONNECTION_REFUSED". An unknown code gives an empty string rather than a made-up name.
QString networkErrorName(int code)
{
    const NetError *e = netError(code);
    return e ? QStringLiteral("net::ERR_") + QLatin1String(e->name) : QString();
}

// The reason phrase is added only when there is one: 404 gives "HTTP 404 Not Found" and 599 gives
// "HTTP 599". The code field keeps the raw status.
LoadFailure httpStatusFailure(int status)
{
    const QString reason = httpReasonPhrase(status);
    QString text = QStringLiteral("HTTP %1").arg(status);
    if (!reason.isEmpty())
        text += QLatin1Char(' ') + reason;
    return {LoadFailure::Kind::HttpStatus, status, text};
}

// The words come from the table for a known code, otherwise from the engine's text with
// surrounding space trimmed. The number follows them in parentheses, or stands alone when no words
// remain. -102 gives "connection refused (net error -102)", and an unknown -999 with engine text "
// " gives "net error -999".
LoadFailure networkFailure(int code, const QString &engineText)
{
    QString words;
    if (const NetError *e = netError(code))
        words = QLatin1String(e->words);
    else
        words = engineText.trimmed();
    const QString number = QStringLiteral("net error %1").arg(code);
    return {LoadFailure::Kind::Network, code, words.isEmpty() ? number : words + QStringLiteral(" (") + number + QLatin1Char(')')};
}

// No number is added when the engine gave text. Text that is blank after trimming falls back to
// "error N", so code 7 with "" gives "error 7".
LoadFailure otherFailure(int code, const QString &engineText)
{
    const QString words = engineText.trimmed();
    return {LoadFailure::Kind::Other, code,
            words.isEmpty() ? QStringLiteral("error %1").arg(code) : words};
}

// A failure of kind None reads as empty. Any other kind gets the prefix even when its text is
// empty.
QString failureText(const LoadFailure &failure)
{
    return failure.isEmpty() ? QString() : QStringLiteral("Failed: ") + failure.text;
}
