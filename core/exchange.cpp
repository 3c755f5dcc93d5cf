#include "core/exchange.h"

QByteArray exchangeKindResourceType(ExchangeKind kind, bool xhr)
{
    switch (kind) {
    case ExchangeKind::Document:
    case ExchangeKind::Frame: return QByteArrayLiteral("document");
    case ExchangeKind::FetchXhr: return xhr ? QByteArrayLiteral("xhr") : QByteArrayLiteral("fetch");
    case ExchangeKind::Beacon: return QByteArrayLiteral("ping");
    case ExchangeKind::EventSource: return QByteArrayLiteral("eventsource");
    case ExchangeKind::WebSocket: return QByteArrayLiteral("websocket");
    case ExchangeKind::Other: break;
    }
    return QByteArrayLiteral("other");
}

ExchangeKind exchangeKindFromResourceType(const QByteArray &resourceType)
{
    const QByteArray type = resourceType.toLower();
    if (type == "document")
        return ExchangeKind::Document;
    if (type == "fetch" || type == "xhr")
        return ExchangeKind::FetchXhr;
    if (type == "ping")
        return ExchangeKind::Beacon;
    if (type == "eventsource")
        return ExchangeKind::EventSource;
    if (type == "websocket")
        return ExchangeKind::WebSocket;
    return ExchangeKind::Other;
}

QString exchangeKindName(ExchangeKind kind)
{
    switch (kind) {
    case ExchangeKind::Document: return QStringLiteral("document");
    case ExchangeKind::Frame: return QStringLiteral("frame");
    case ExchangeKind::FetchXhr: return QStringLiteral("fetch/XHR");
    case ExchangeKind::Beacon: return QStringLiteral("beacon");
    case ExchangeKind::EventSource: return QStringLiteral("EventSource");
    case ExchangeKind::WebSocket: return QStringLiteral("WebSocket");
    case ExchangeKind::Other: break;
    }
    return QStringLiteral("other");
}
