#pragma once

#include <functional>

#include "core/loadfailure.h"
#include "webview/postdata.h"
#include "webview/webprofile.h"

#include <QString>
#include <QUrl>
#include <QWebEngineView>

class QWebEngineDownloadRequest;
class QWebEngineHttpRequest;
class QWebEnginePage;
class WebPage;

// The web view of a window: navigation, history, status texts and the events the program
// records from. The engine raises the events from its own code: an error a connected handler
// raises is shown by the general error report, and the view goes on.
//
// It also does what any browser does, the same in every window: asks for a user name and
// password when a server or proxy wants them, saves downloads where the user chooses, says in
// the status line when the page's renderer process has ended or a certificate was refused, and
// stops a load on Escape while it has the focus.
class TWebBrowser : public QWebEngineView
{
    Q_OBJECT
public:
    // A view whose page uses that profile (one for the whole program).
    explicit TWebBrowser(WebProfileRef web, QWidget *parent = nullptr);
    ~TWebBrowser() override;

    // Starts loading the address, made a URL as a browser's address bar does. An empty or
    // unusable address raises TrailscribeError with a message.
    void Navigate(const QString &address);
    // Loads a request the program makes itself; a POST's navigation is reported with the
    // request's own body, certain.
    void LoadRequest(const QWebEngineHttpRequest &request);
    // False when the history cannot move.
    bool GoBack();
    bool GoForward();
    void Stop();
    QString LocationURL() const;
    // The view's page: handed back to the engine as a new window's target.
    QWebEnginePage *Application() const;

    WebPage *webPage() const { return m_page; }

    // What answers the page's asks for a new window: the page that is to receive it (a fresh
    // view's Application()), or null to refuse it. The engine waits for the answer. Without
    // one, every new window is refused.
    void SetNewWindow(std::function<QWebEnginePage *(TWebBrowser *sender)> newWindow);

    // A download the page asked for: asks where to save it, then reports its progress and end
    // in the status line.
    void Download(QWebEngineDownloadRequest *request);

signals:
    // Before every navigation of the page and of each of its frames; every one goes ahead.
    void BeforeNavigate2(TWebBrowser *sender, const QString &url, const PostDataRef &postData);
    void StatusTextChange(TWebBrowser *sender, const QString &text);
    // A load of the page itself failed (a frame's is not told): url is the address it ended at,
    // after any redirects.
    void NavigateError(TWebBrowser *sender, const QUrl &url, const LoadFailure &failure);
    // The page closed its window by script (window.close()).
    void WindowClosing(TWebBrowser *sender);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setStatusText(const QString &text);
    void setLoading(bool loading);

    WebPage *m_page = nullptr;
    bool m_loading = false;
    // Why the current load failed, when the engine knows better than "could not be loaded".
    QString m_failure;
    QString m_hoveredLink; // the link under the mouse as last told, empty for none
};
