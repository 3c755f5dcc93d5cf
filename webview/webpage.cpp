#include "webview/webpage.h"

#include "common/errorreport.h"
#include "webview/bodycapture.h"
#include "webview/exchangechannel.h"
#include "webview/pagedialogs.h"
#include "webview/requestinterceptor.h"

#include <QPointer>
#include <QTimer>
#include <QWebEngineView>

#include <utility>

WebPage::WebPage(WebProfileRef web, QObject *parent) : QWebEnginePage(web->profile(), parent), m_web(std::move(web))
{
    setUrlRequestInterceptor(new RequestInterceptor(this, m_web->bodyCapture()));
}

WebPage::~WebPage() = default;

ExchangeChannel *WebPage::exchangeChannel()
{
    if (!m_channel)
        m_channel = std::make_unique<ExchangeChannel>(this, m_web->channelProfile());
    return m_channel.get();
}

void WebPage::followExchangesFromFirstVisit(LineFollower follow)
{
    m_lineFollower = std::move(follow);
    m_line = Line::Unmade;
}

// The overrides are called by the engine: nothing may leave them by an exception (see fromEngine).
bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    bool accepted = true;
    reportErrors([&] {
        // Before the line, only the program's own pages are shown: a link of theirs is started
        // again once it follows. Anything else (a frame's, a form's, the history's) cannot come
        // from them; should it come, it goes ahead unfollowed.
        if (isMainFrame && (type == NavigationTypeLinkClicked || type == NavigationTypeTyped) && waitsForLine(url)) {
            m_held = Held{QWebEngineHttpRequest(url), true, true};
            accepted = false;
            return;
        }
        announceNavigation(url, type, isMainFrame);
    });
    return accepted;
}

namespace {
// The program's own pages: nothing they load goes to the network.
bool isOwnPage(const QUrl &url)
{
    return url.scheme() == QLatin1String("qrc") || url.scheme() == QLatin1String("about");
}

// How long a load waits for the line at most; past it, it goes ahead unfollowed.
constexpr int kLineWaitMs = 5000;
} // namespace

bool WebPage::waitsForLine(const QUrl &url)
{
    if (m_line == Line::Unwanted || m_line == Line::Following || isOwnPage(url))
        return false;
    if (m_line == Line::Unmade) {
        m_line = Line::Coming;
        QPointer<WebPage> self(this);
        m_lineFollower(exchangeChannel(), [self] {
            if (self)
                self->lineFollows();
        });
        // A follower that cannot follow says so at once.
        if (m_line == Line::Following)
            return false;
        QTimer::singleShot(kLineWaitMs, this, [this] { lineFollows(); });
    }
    return true;
}

void WebPage::lineFollows()
{
    if (m_line == Line::Following)
        return;
    m_line = Line::Following;
    if (std::optional<Held> held = std::exchange(m_held, std::nullopt)) {
        if (held->typed)
            loadAddress(held->request.url());
        else
            loadRequest(held->request);
    }
}

void WebPage::loadAddress(const QUrl &url)
{
    if (waitsForLine(url)) {
        m_held = Held{QWebEngineHttpRequest(url), true};
        return;
    }
    m_held.reset();
    m_knownBody.reset();
    load(url);
}

void WebPage::announceNavigation(const QUrl &url, NavigationType type, bool isMainFrame)
{
    auto postData = PostDataRef::create();
    postData->setInFrame(!isMainFrame);
    BodyCapture *capture = m_web->bodyCapture();
    // The first navigation of the page after loadRequest is the one it started; any other takes
    // its place, and the known body is dropped rather than given to the wrong request.
    std::optional<KnownBody> known;
    if (isMainFrame && type != NavigationTypeRedirect)
        known.swap(m_knownBody);
    if (known && known->key == BodyPairing::pairingKey(url)) {
        postData->deliver(known->body, {}, known->contentType, BodySource::Program);
        capture->knownNavigation(this, url, postData);
    } else {
        capture->navigationAccepted(this, url, type == NavigationTypeRedirect, postData);
    }
    const QString address = url.toString(QUrl::FullyEncoded);
    emit navigationStarting(address, postData);
}

void WebPage::loadRequest(const QWebEngineHttpRequest &request)
{
    if (waitsForLine(request.url())) {
        m_held = Held{request, false};
        return;
    }
    m_held.reset();
    m_knownBody.reset();
    if (request.method() == QWebEngineHttpRequest::Post)
        m_knownBody = KnownBody{BodyPairing::pairingKey(request.url()), request.postData(),
                                request.header(QByteArrayLiteral("Content-Type"))};
    load(request);
}

QWebEnginePage *WebPage::createWindow(WebWindowType type)
{
    Q_UNUSED(type);
    QWebEnginePage *target = nullptr;
    if (m_windowFactory)
        reportErrors([&] { target = m_windowFactory(); });
    return target;
}

// Messages of our capture script are consumed; those of page scripts are ignored.
void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                       int lineNumber, const QString &sourceID)
{
    Q_UNUSED(level);
    Q_UNUSED(lineNumber);
    Q_UNUSED(sourceID);
    reportErrors([&] { m_web->bodyCapture()->handleConsoleMessage(message); });
}

void WebPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    if (QWidget *view = QWebEngineView::forPage(this))
        reportErrors([&] { showPageAlert(view, securityOrigin, msg); });
}

bool WebPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    bool confirmed = false;
    if (QWidget *view = QWebEngineView::forPage(this))
        reportErrors([&] { confirmed = askPageConfirm(view, securityOrigin, msg); });
    return confirmed;
}

bool WebPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                               QString *result)
{
    bool answered = false;
    if (QWidget *view = QWebEngineView::forPage(this))
        reportErrors([&] { answered = askPagePrompt(view, securityOrigin, msg, defaultValue, result); });
    return answered;
}

QStringList WebPage::chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                                 const QStringList &acceptedMimeTypes)
{
    Q_UNUSED(acceptedMimeTypes);
    QStringList files;
    if (QWidget *view = QWebEngineView::forPage(this))
        reportErrors([&] { files = choosePageFiles(view, mode, oldFiles); });
    return files;
}
