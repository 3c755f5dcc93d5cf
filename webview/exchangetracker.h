#pragma once

#include "core/exchange.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <algorithm>
#include <functional>
#include <unordered_map>

class RecordingSession;

// Turns what the engine's network inspector says about one page (its events, by request id) into
// the session's exchanges: a navigation's, tied to the row its window recorded for it, and the
// page scripts' requests (fetch, XMLHttpRequest, beacons, EventSource) and WebSockets. Images,
// style sheets, scripts and other sub-resources are left out. Response bodies are asked for once
// a response has finished; a text body the engine hands back decoded is encoded again in its
// charset, and said so where the bytes may differ from the wire's.
//
// Qt Core only: the channel is handed in as a function, so tests drive it with recorded events.
class ExchangeTracker : public QObject
{
    Q_OBJECT
public:
    using Reply = std::function<void(const QJsonObject &result, const QJsonObject &error)>;
    using Send = std::function<void(const QByteArray &method, const QJsonObject &params, Reply reply)>;
    // The id of the row the window recorded for a navigation to this address (top level or a
    // frame's) that has no exchange yet, or 0.
    using RowFinder = std::function<quint64(const QByteArray &url, bool topLevel)>;

    ExchangeTracker(RecordingSession *session, RequestWindow window, Send send, RowFinder rows,
                    QObject *parent = nullptr);
    ~ExchangeTracker() override;

    // The most bytes of a body or WebSocket message kept (kDefaultBodyLimit unless set).
    void setBodyLimit(qint64 limit) { m_bodyLimit = limit; }
    qint64 bodyLimit() const { return m_bodyLimit; }
    // The most bytes of bodies and messages the session keeps in all (kDefaultRecordingLimit
    // unless set): past it, bodies and messages are counted and marked, not kept.
    void setRecordingLimit(qint64 limit) { m_recordingLimit = limit; }
    // The most bytes of one body the engine is asked to hold for us: past it, nothing of the body.
    qint64 engineBodyBuffer() const { return std::max<qint64>(m_bodyLimit * 3, 1024 * 1024); }
    // The inspector's id of the page's main frame: documents of other frames are frames' own.
    void setMainFrame(const QString &frameId) { m_mainFrame = frameId; }

    // Whether the inspector has answered that it reports the page's network events to us.
    bool isFollowing() const { return m_following; }
    void setFollowing() { m_following = true; }

    // Requests whose headers came before the request said what it is, held until it does or ends:
    // none once a page's requests are over.
    qsizetype heldEarlyHeaders() const { return qsizetype(m_earlyRequestInfo.size() + m_earlyResponseInfo.size()); }

    // The parameters of Network.enable that keep bodies up to the limit buffered until asked for.
    QJsonObject networkEnableParams() const;

    // One event of the inspector's Network domain ("Network.requestWillBeSent", ...).
    void handleEvent(const QString &method, const QJsonObject &params);

    // The bytes a body the engine handed back as text had on the wire, as far as they can be told:
    // the text encoded again in the charset of its Content-Type (UTF-8 when it names none). Sets
    // *note when the bytes may differ (characters the engine could not read, a charset unknown).
    static QByteArray bodyBytes(const QString &text, bool base64, const QByteArray &contentType, QString *note);

private:
    struct Live;
    Live *live(const QString &requestId);
    void start(const QString &requestId, const QJsonObject &params, ExchangeKind kind);
    void applyResponse(Live &l, const QJsonObject &response);
    void applyRawHeaders(Live &l, const QJsonObject &extra);
    void finish(const QString &requestId, double timestamp, qint64 encodedLength);
    void fail(const QString &requestId, const QJsonObject &params);
    void fetchBody(const QString &requestId);
    void keepBody(const QString &requestId, QByteArray bytes, QString note);
    // Whether the session has room for this many more bytes of bodies and messages.
    bool roomFor(qint64 bytes) const;
    QString noRoomNote() const;
    void bodyDone(const QString &requestId);
    // Bodies handed back longer than this are made bytes on another thread.
    static constexpr qsizetype kLongBody = 256 * 1024;
    void store(Live &l);
    QDateTime wallClock(double timestamp) const;

    QPointer<RecordingSession> m_session;
    RequestWindow m_window;
    Send m_send;
    RowFinder m_rows;
    qint64 m_bodyLimit = kDefaultBodyLimit;
    qint64 m_recordingLimit = kDefaultRecordingLimit;
    QString m_mainFrame;
    double m_clockOffset = 0; // wall time minus the inspector's clock, in seconds
    bool m_haveClock = false;
    bool m_following = false;
    std::unordered_map<QString, Live> m_live;
    // Headers "as sent" and "as received" may come before the request they belong to.
    std::unordered_map<QString, QJsonObject> m_earlyRequestInfo;
    std::unordered_map<QString, QJsonObject> m_earlyResponseInfo;
};
