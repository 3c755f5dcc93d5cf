/*
 * Turns what the windows' views report into rows of the recording session and keeps short
 * histories that tie later events to those rows. record adds a row and attaches the body now, or
 * when PostData later emits bodyReady. It also queues the row in two places: m_navigations, which
 * takeNavigationRow searches for the inspector's exchanges, and the per-window page loads, which
 * loadFailed searches to mark a failure. followExchanges builds an ExchangeTracker on a channel,
 * whose rows callback reaches back into takeNavigationRow.
 */
#include "app/recorder.h"

#include "app/usersettings.h"
#include "core/recordingsession.h"
#include "webview/exchangechannel.h"
#include "webview/exchangetracker.h"

#include <QDateTime>

bool isScriptAddress(const QByteArray &text)
{
    static const char kScript[] = "JAVASCRIPT";
    if (text.size() < 10)
        return false;
    // Compares the first ten bytes against the ten letters, folding only a to z, so shorter text
    // never matches. Example: "javaScript:void(0)" folds to "JAVASCRIPT" and matches, while "
    // javascript:" fails at its leading space.
    for (int i = 0; i < 10; ++i) {
        char c = text.at(i);
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != kScript[i])
            return false;
    }
    return true;
}

bool isScriptAddress(const QString &text)
{
    // Only the ASCII letters are folded, so any non-ASCII character simply fails the comparison.
    return isScriptAddress(text.left(10).toLatin1());
}

CapturedBody capturedBody(const PostData &postData)
{
    return {postData.body(), postData.contentType(), postData.doubt(), postData.source(), postData.boundaryRemade(),
            postData.form()};
}

Recorder::Recorder(RecordingSession *session, QObject *parent) : QObject(parent), m_session(session) {}

quint64 Recorder::append(const QByteArray &address)
{
    return recordRow(address, RequestWindow::Main, false);
}

quint64 Recorder::recordRow(const QByteArray &address, RequestWindow window, bool inFrame)
{
    // A script address and a session that is gone both give 0, which record takes as nothing
    // recorded.
    if (isScriptAddress(address) || !m_session)
        return 0;
    RequestRecord request;
    request.method = "GET";
    request.recorded = QDateTime::currentDateTimeUtc();
    request.window = window;
    request.frame = inFrame ? RequestFrame::Frame : RequestFrame::TopLevel;
    return m_session->recordNavigation(address, request);
}

quint64 Recorder::record(const QByteArray &address, const PostDataRef &postData, RequestWindow window)
{
    const bool inFrame = postData && postData->inFrame();
    const quint64 id = recordRow(address, window, inFrame);
    if (id == 0)
        return 0;
    m_navigations.push_back({loadKey(QUrl::fromEncoded(address)), id, window, !inFrame, QDateTime::currentDateTimeUtc()});
    // At most 64 navigations are kept; the 65th drops the oldest, whatever its age.
    if (m_navigations.size() > 64)
        m_navigations.pop_front();
    if (postData && postData->hasBody()) {
        m_session->attachBody(id, capturedBody(*postData));
    } else if (postData) {
        PostData *source = postData.data();
        // source is held as a raw pointer. Qt drops the connection when its sender is destroyed.
        // attachBody returns false when the row is gone, and then no signal is sent.
        connect(source, &PostData::bodyReady, this, [this, id, window, source] {
            if (m_session && m_session->attachBody(id, capturedBody(*source)))
                emit bodyAttached(id, window);
        });
    }
    // Frame navigations are not kept as page loads, so loadFailed matches only the page's own
    // loads.
    if (!postData || !postData->inFrame()) {
        std::deque<PageLoad> &loads = m_pageLoads[size_t(window)];
        loads.push_back({id, loadKey(QUrl::fromEncoded(address))});
        if (loads.size() > kPageLoadsKept)
            loads.pop_front();
    }
    emit recorded(id, window);
    return id;
}

quint64 Recorder::takeNavigationRow(RequestWindow window, const QByteArray &url, bool topLevel)
{
    const QByteArray key = loadKey(QUrl::fromEncoded(url));
    const QDateTime oldest = QDateTime::currentDateTimeUtc().addSecs(-60);
    // Searches newest first and stops at the first entry older than a minute, since entries are in
    // time order. Erasing std::next(it).base() removes the element it points to, so each row is
    // taken once.
    for (auto it = m_navigations.rbegin(); it != m_navigations.rend(); ++it) {
        if (it->when < oldest)
            break;
        if (it->window == window && it->topLevel == topLevel && it->key == key) {
            const quint64 id = it->id;
            m_navigations.erase(std::next(it).base());
            return id;
        }
    }
    return 0;
}

void Recorder::followExchanges(ExchangeChannel *channel, RequestWindow window, std::function<void()> following)
{
    if (!channel || !m_session) {
        if (following)
            following();
        return;
    }
    QPointer<ExchangeChannel> line(channel);
    // The callbacks hold QPointers, so once the channel or the recorder is destroyed, send does
    // nothing and rows returns 0.
    auto send = [line](const QByteArray &method, const QJsonObject &params, ExchangeTracker::Reply reply) {
        if (line)
            line->send(method, params, std::move(reply));
    };
    QPointer<Recorder> self(this);
    auto rows = [self, window](const QByteArray &url, bool topLevel) -> quint64 {
        return self ? self->takeNavigationRow(window, url, topLevel) : 0;
    };
    auto *tracker = new ExchangeTracker(m_session, window, send, rows, channel);
    tracker->setBodyLimit(UserSettings::bodyLimit());
    tracker->setRecordingLimit(UserSettings::recordingLimit());
    connect(channel, &ExchangeChannel::event, tracker, &ExchangeTracker::handleEvent);
    QPointer<ExchangeTracker> follower(tracker);
    // The main frame's id is read from result.frameTree.frame.id; a missing key gives an empty id.
    channel->send("Page.getFrameTree", {}, [follower](const QJsonObject &result, const QJsonObject &) {
        if (follower)
            follower->setMainFrame(result.value(QLatin1String("frameTree")).toObject().value(QLatin1String("frame"))
                                       .toObject().value(QLatin1String("id")).toString());
    });
    // following runs once, whether Network.enable succeeded or not; the tracker is only switched
    // to following when no error came back.
    channel->send("Network.enable", tracker->networkEnableParams(),
                  [follower, following = std::move(following)](const QJsonObject &, const QJsonObject &error) {
                      if (follower && error.isEmpty())
                          follower->setFollowing();
                      if (following)
                          following();
                  });
}

QByteArray Recorder::loadKey(const QUrl &url)
{
    // Fragments are dropped, so "page#a" and "page#b" share one key.
    return url.toEncoded(QUrl::RemoveFragment);
}

quint64 Recorder::loadFailed(const QUrl &url, const LoadFailure &failure, RequestWindow window)
{
    std::deque<PageLoad> &loads = m_pageLoads[size_t(window)];
    const QByteArray key = loadKey(url);
    // The engine loads one page at a time: the loads recorded before the one that failed have
    // ended too.
    for (auto it = loads.rbegin(); it != loads.rend(); ++it) {
        if (it->key != key)
            continue;
        const quint64 id = it->id;
        // Erasing from the front up to and including the match also drops every older load.
        // Example: with loads A, B, X1, C, a failure at X1's key removes A, B and X1 and leaves C.
        loads.erase(loads.begin(), it.base());
        // When setFailure refuses, the load is still removed, and 0 is returned without a signal.
        if (!m_session || !m_session->setFailure(id, failure))
            return 0;
        emit failureMarked(id, window);
        return id;
    }
    return 0;
}
