#pragma once

#include "core/exchange.h"
#include "core/requestrecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Leaving secrets out of a request before it is shared in a file: the values of fields, query
// parameters and JSON members whose names say they are secret, of the fields a form's password
// inputs gave, and of the headers that carry credentials. Each value taken out becomes kRedactedMark; a value that is empty holds nothing and
// stays. Everything else is kept byte for byte.

// What a secret value reads as once taken out (in a URL or an urlencoded body, percent-encoded:
// "%5BREDACTED%5D", which decodes to it).
inline constexpr char kRedactedMark[] = "[REDACTED]";

// A field, parameter or member name that says its value is secret (password, token, api_key...,
// in any letter case).
bool isSecretName(QStringView name);
// A header whose value is a credential: Cookie, Set-Cookie, Authorization, Proxy-Authorization and
// their like, and any header with a secret name.
bool isSecretHeader(QByteArrayView name);

// A header's value as it may be shared: the mark for a secret header, else the value itself.
QByteArray sharedHeaderValue(QByteArrayView name, const QByteArray &value);

// An address with the values of its secret query parameters taken out. Each one taken out is
// added to taken as "query: <name>".
QByteArray redactUrl(const QByteArray &url, QStringList *taken);

// A body with the values of its secret fields taken out, read as its Content-Type says:
// urlencoded, multipart/form-data, text/plain (name=value lines) or JSON (members at any depth).
// The fields of a form body that came from its password inputs (form.passwordFields, found by
// their names encoded in form.charset) are secret too, whatever their names. A JSON body that is
// not valid JSON cannot be searched and is taken out whole. Each value taken out is added to taken
// as "body: <name>".
QByteArray redactBody(const QByteArray &body, const QByteArray &contentType, QStringList *taken,
                      const FormFacts &form = {});

// A row's address and request as a file without secrets holds them.
struct RedactedRequest
{
    QByteArray url;
    RequestRecord request;
    QStringList taken; // what was taken out, in the order found; empty when nothing was
};
RedactedRequest redactRequest(const QByteArray &url, const RequestRecord &request);

// An exchange as a file without secrets holds it: a Cookie header keeps its cookies' names and a
// Set-Cookie header its cookie's name and attributes, with the values taken out; an Authorization
// or Proxy-Authorization header keeps its scheme ("Bearer [REDACTED]"); other secret headers are
// taken out whole. The secret parameters of its addresses (its own, a Referer, a Location, the
// redirect) go, and the secret fields of its request body and of a response body that is a form
// or JSON, read as their Content-Types say (the response's sizes then are of the text kept). A
// WebSocket's messages are kept as they are: nothing tells which of their bytes are secret. What
// was taken out is added to taken: "cookie: <name>", "set-cookie: <name>", "header: <name>",
// "response header: <name>", "query: <name>", "body: <name>", "response body: <name>". A request
// body is read as its Content-Type header says, else as contentType (its row's) says; the fields
// that came from password inputs of its row's form (form) are secret in it too.
Exchange redactExchange(const Exchange &exchange, QStringList *taken, const QByteArray &contentType = {},
                        const FormFacts &form = {});
