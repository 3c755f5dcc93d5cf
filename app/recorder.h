#pragma once

#include "core/recordingsession.h"
#include "core/requestrecord.h"
#include "webview/postdata.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <array>
#include <deque>
#include <functional>

// True when the text's first ten characters, with only the letters a to z turned into A to Z,
// are exactly "JAVASCRIPT". Such addresses are never recorded.
bool isScriptAddress(const QByteArray &text);
bool isScriptAddress(const QString &text);

// Joins the windows' views to the recording session. Each window hands it what its view saw, as
// values (the address, the window, the body now or later); it applies the rules they share (the
// script test, a late body to its own row, by id) and tells the session. It knows no widget:
// the windows lay out the list when told that a row was recorded.
class ExchangeChannel;

class Recorder : public QObject
{
    Q_OBJECT
public:
    explicit Recorder(RecordingSession *session, QObject *parent = nullptr);

    // "Add URL": the address as a GET of the main window, unless it is a script address.
    // Returns the row's id, or 0.
    quint64 append(const QByteArray &address);

    // One navigation of a window's view: the address and, when the request has a body, the body
    // now or when it arrives, into that row wherever it stands then (nothing when the row is
    // gone). Returns the row's id, or 0 for a script address, which is not recorded.
    quint64 record(const QByteArray &address, const PostDataRef &postData, RequestWindow window);

    // Records what the page's network inspector reports: the responses of the window's
    // navigations (tied to their rows) and the page scripts' requests and WebSockets. `following`
    // is called once the line follows the page, or could not be made to.
    void followExchanges(ExchangeChannel *channel, RequestWindow window, std::function<void()> following = {});

    // The row recorded for a navigation of the window to this address (top level or a frame's)
    // that no exchange has taken yet: the newest such, from the last minute. Taken once; 0 for none.
    quint64 takeNavigationRow(RequestWindow window, const QByteArray &url, bool topLevel);

    // A load of a window's page failed, at url (where any redirects led). Its row is the newest of
    // the page navigations that window recorded lately at that address: a redirect was recorded
    // as a navigation of its own, and a navigation begun since, to another address, is left
    // alone. Nothing is marked when none matches. Returns the row's id, or 0.
    quint64 loadFailed(const QUrl &url, const LoadFailure &failure, RequestWindow window);

signals:
    // The row of this id was marked with the failure of its load.
    void failureMarked(quint64 id, RequestWindow window);
    // A navigation of the window's view became the row of this id.
    void recorded(quint64 id, RequestWindow window);
    // The body of the row of this id arrived after its navigation.
    void bodyAttached(quint64 id, RequestWindow window);

private:
    quint64 recordRow(const QByteArray &address, RequestWindow window, bool inFrame);

    struct Navigation
    {
        QByteArray key; // the address as the inspector gives it: encoded, without its fragment
        quint64 id = 0;
        RequestWindow window = RequestWindow::Unknown;
        bool topLevel = true;
        QDateTime when;
    };

    std::deque<Navigation> m_navigations; // the newest last

    // A page navigation recorded, until its load has ended in a failure or given way to others.
    struct PageLoad
    {
        quint64 id;
        QByteArray key; // the address without its fragment, as loadKey makes it
    };
    static constexpr size_t kPageLoadsKept = 8;
    static QByteArray loadKey(const QUrl &url);

    QPointer<RecordingSession> m_session;
    // By window (RequestWindow's numbers), oldest first.
    std::array<std::deque<PageLoad>, 3> m_pageLoads;
};

// The body a navigation's capture holds, as the session takes it.
CapturedBody capturedBody(const PostData &postData);
