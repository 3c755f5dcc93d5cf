#include "webview/twebbrowser.h"

#include "core/trailscribeerror.h"
#include "webview/authenticationdialog.h"
#include "webview/downloads.h"
#include "webview/engineedge.h"
#include "webview/pagefailures.h"
#include "webview/webpage.h"

#include <QAuthenticator>
#include <QKeyEvent>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>

TWebBrowser::TWebBrowser(WebProfileRef web, QWidget *parent)
    : QWebEngineView(parent), m_page(new WebPage(std::move(web), this))
{
    setPage(m_page);
    // The page's own events are relayed from its guarded calls; its signals come from the
    // engine and are guarded here.
    connect(m_page, &WebPage::navigationStarting, this, [this](const QString &url, const PostDataRef &postData) {
        // The page's load has begun, though Qt 6.8 tells it (loadStarted) only later, once the
        // server has the request.
        if (!postData->inFrame())
            setLoading(true);
        emit BeforeNavigate2(this, url, postData);
    });
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, fromEngine([this] { emit WindowClosing(this); }));
    // The engine also says "no link" when a page comes in with none hovered; only a change of the
    // hovered link is a status text, so the status line keeps its "Opening page" text meanwhile.
    connect(m_page, &QWebEnginePage::linkHovered, this, fromEngine([this](const QString &url) {
        if (url == m_hoveredLink)
            return;
        m_hoveredLink = url;
        setStatusText(url);
    }));
    connect(m_page, &QWebEnginePage::loadStarted, this, fromEngine([this] {
        if (m_page->holdsRefusedLink())
            return;
        m_failure.clear();
        setLoading(true);
        setStatusText(QStringLiteral("Opening page ") + m_page->requestedUrl().toString());
    }));
    connect(m_page, &QWebEnginePage::loadFinished, this, fromEngine([this](bool ok) {
        if (m_page->holdsRefusedLink())
            return;
        setLoading(false);
        if (ok)
            setStatusText(QStringLiteral("Done"));
        else
            setStatusText(m_failure.isEmpty() ? QStringLiteral("The page could not be loaded") : m_failure);
    }));

    // Measured on Qt 6.4: a network error comes once, as the failed load that shows the engine's
    // error page (isErrorPage); an HTTP error status comes once with the server's page.
    connect(m_page, &QWebEnginePage::loadingChanged, this, fromEngine([this](const QWebEngineLoadingInfo &info) {
        if (m_page->holdsRefusedLink())
            return;
        if (const std::optional<LoadFailure> failure = loadFailure(info))
            emit NavigateError(this, info.url(), *failure);
    }));

    // The page stays as it was in the list and in the history; a reload or Go starts a new
    // renderer process.
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            fromEngine([this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                setLoading(false);
                m_failure = renderProcessEndText(status, exitCode);
                setStatusText(m_failure);
            }));
    // The engine's error page stays: the certificate is refused.
    connect(m_page, &QWebEnginePage::certificateError, this, fromEngine([this](const QWebEngineCertificateError &error) {
        QWebEngineCertificateError refused = error;
        refused.rejectCertificate();
        m_failure = certificateErrorText(error.url(), error.description());
        setStatusText(m_failure);
    }));
    connect(m_page, &QWebEnginePage::authenticationRequired, this,
            fromEngine([this](const QUrl &url, QAuthenticator *auth) {
                AuthenticationDialog::ask(serverAuthenticationMessage(url, auth->realm()), auth, this);
            }));
    connect(m_page, &QWebEnginePage::proxyAuthenticationRequired, this,
            fromEngine([this](const QUrl &, QAuthenticator *auth, const QString &proxyHost) {
                AuthenticationDialog::ask(proxyAuthenticationMessage(proxyHost, auth->realm()), auth, this);
            }));

}

void TWebBrowser::setLoading(bool loading)
{
    m_loading = loading;
    // Escape stops a load while the view has the focus; otherwise the page has the key. The key
    // is taken where it arrives, at the widget the engine draws into (made anew with a new
    // renderer): a shortcut of the view's does not always see it before the engine, which on
    // Qt 6.8 now and then takes the key for the page.
    if (loading && focusProxy())
        focusProxy()->installEventFilter(this);
}

bool TWebBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (m_loading && watched == focusProxy() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Stop();
            return true;
        }
    }
    return QWebEngineView::eventFilter(watched, event);
}

void TWebBrowser::Download(QWebEngineDownloadRequest *request)
{
    saveDownload(request, this, [this](const QString &text) { setStatusText(text); });
}

TWebBrowser::~TWebBrowser()
{
    // The page must go before the view's render widget host.
    setPage(nullptr);
    delete m_page;
}

void TWebBrowser::Navigate(const QString &address)
{
    if (address.trimmed().isEmpty())
        throw TrailscribeError(QStringLiteral("The address is empty"));
    // An address that names its scheme is taken as it stands; anything else is completed as a
    // browser's address bar does ("example.com" -> "http://example.com").
    const QString trimmed = address.trimmed();
    const QUrl url = trimmed.contains(QLatin1String("://")) ? QUrl(trimmed) : QUrl::fromUserInput(trimmed);
    if (!url.isValid() || url.isEmpty())
        throw TrailscribeError(QStringLiteral("The address is not valid"));
    m_page->loadAddress(url);
}

void TWebBrowser::LoadRequest(const QWebEngineHttpRequest &request)
{
    m_page->loadRequest(request);
}

bool TWebBrowser::GoBack()
{
    if (!history()->canGoBack())
        return false;
    back();
    return true;
}

bool TWebBrowser::GoForward()
{
    if (!history()->canGoForward())
        return false;
    forward();
    return true;
}

void TWebBrowser::Stop()
{
    m_page->dropHeldLoad();
    stop();
}

QString TWebBrowser::LocationURL() const
{
    return url().toString(QUrl::FullyEncoded);
}

void TWebBrowser::SetNewWindow(std::function<QWebEnginePage *(TWebBrowser *sender)> newWindow)
{
    if (!newWindow) {
        m_page->setWindowFactory({});
        return;
    }
    m_page->setWindowFactory([this, newWindow = std::move(newWindow)] { return newWindow(this); });
}

QWebEnginePage *TWebBrowser::Application() const
{
    return m_page;
}

void TWebBrowser::setStatusText(const QString &text)
{
    emit StatusTextChange(this, text);
}
