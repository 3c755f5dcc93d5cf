#pragma once

#include <QString>
#include <QtGlobal>

// Why the load a row recorded failed, as the engine told it: an HTTP status of 400 or more, or a
// network error (a refused connection, a name that does not resolve). The engine tells the page's
// own loads only, so a frame's row is never marked; a stopped load is not a failure.
struct LoadFailure
{
    // Journals store these numbers: new kinds go at the end.
    enum class Kind : quint8 {
        None,
        HttpStatus, // code is the HTTP status
        Network,    // code is the engine's network error number (negative)
        Other,      // anything else the engine gave up for; code is its own
    };

    Kind kind = Kind::None;
    int code = 0;
    QString text; // what failed, in words: "HTTP 404 Not Found", "connection refused (net error -102)"

    bool isEmpty() const { return kind == Kind::None; }
    friend bool operator==(const LoadFailure &, const LoadFailure &) = default;
};

// A response with this status, in words with the status's standard reason ("HTTP 404 Not Found";
// "HTTP 599" for a status without one).
LoadFailure httpStatusFailure(int status);
// The engine's network error of this number, in words where it is a common one ("connection
// refused (net error -102)"), else in the engine's own text, else by its number alone.
LoadFailure networkFailure(int code, const QString &engineText = {});
// A failure the engine gave for neither reason, in its own text.
LoadFailure otherFailure(int code, const QString &engineText);

// The standard reason phrase of an HTTP status ("Not Found"); empty for a status without one.
QString httpReasonPhrase(int status);
// The engine's name of a network error as browsers write it into HAR files ("net::ERR_CONNECTION_REFUSED");
// empty for a number this program does not know.
QString networkErrorName(int code);
// The failure as the list's tooltip and the request window say it ("Failed: HTTP 404 Not Found");
// empty when there is none.
QString failureText(const LoadFailure &failure);
