#pragma once

#include <memory>

#include "webview/postdata.h"
#include "webview/webprofile.h"

#include <QByteArray>
#include <QString>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>

#include <functional>
#include <optional>

// The page of a web view: announces every navigation of the page and its frames, with the
// request body that goes with it, and asks for the page that is to receive a new window.
class ExchangeChannel;

class WebPage : public QWebEnginePage
{
    Q_OBJECT
public:
    // A page of that profile; it reports to the profile's body capture.
    WebPage(WebProfileRef web, QObject *parent);

    ~WebPage() override;

    const WebProfileRef &webProfile() const { return m_web; }
    // The page's line to the engine's network inspector, made when first asked for: a page that
    // nobody records (the external window's design view) costs nothing.
    ExchangeChannel *exchangeChannel();

    // Loads a request the program makes itself. The POST navigation it starts is reported with
    // the request's own body and Content-Type, certain at once: nothing is captured or paired
    // for it.
    void loadRequest(const QWebEngineHttpRequest &request);

    // Makes the page that is to receive a new window the page asks for, or refuses it (null).
    // The engine waits for the answer. Without one, every new window is refused.
    using WindowFactory = std::function<QWebEnginePage *()>;
    void setWindowFactory(WindowFactory factory) { m_windowFactory = std::move(factory); }

signals:
    // Before every navigation of the page and of each of its frames; every one goes ahead.
    void navigationStarting(const QString &url, const PostDataRef &postData);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    // The page's dialogs hold up only the window of its view (see pagedialogs.h).
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override;

private:
    void announceNavigation(const QUrl &url, NavigationType type, bool isMainFrame);

    struct KnownBody
    {
        QString key;  // the pairing key of the request's address
        QByteArray body;
        QByteArray contentType;
    };

    WebProfileRef m_web;
    std::unique_ptr<ExchangeChannel> m_channel; // goes before the profile it was made in
    // The body of the POST that loadRequest started, until its navigation is reported.
    std::optional<KnownBody> m_knownBody;
    WindowFactory m_windowFactory;
};
