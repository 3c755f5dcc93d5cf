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
    bool hasExchangeChannel() const { return bool(m_channel); }

    // Follows the page's exchanges from its first navigation that leaves the program's own pages
    // (qrc: and about:), not before: while the page shows only those, there is nothing the line
    // could record, and the program starts without it. That navigation makes the line, hands it
    // to `follow`, and waits until `follow` calls back that the line follows the page (or a few
    // seconds at most). A load of the program's waits before it starts; a link of the program's
    // own pages is refused and started again as it was, a GET of its address.
    using LineFollower = std::function<void(ExchangeChannel *line, std::function<void()> following)>;
    void followExchangesFromFirstVisit(LineFollower follow);
    // Whether a link refused for the line waits for it: the engine's load signals meanwhile are
    // of that refusal, no load of the page's.
    bool holdsRefusedLink() const { return m_held && m_held->refused; }
    // Stop: the load that waits for the line is not started.
    void dropHeldLoad() { m_held.reset(); }

    // Loads an address, as typed.
    void loadAddress(const QUrl &url);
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
    // Whether a load of this address must wait for the line; the line is then on its way.
    bool waitsForLine(const QUrl &url);
    void lineFollows();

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
    // Until the line follows: who follows it, and the load that waits for it (an address as
    // typed, or a request of the program's).
    enum class Line { Unwanted, Unmade, Coming, Following };
    Line m_line = Line::Unwanted;
    LineFollower m_lineFollower;
    struct Held
    {
        QWebEngineHttpRequest request;
        bool typed;
        bool refused = false;  // a link, refused to the engine
    };
    std::optional<Held> m_held;
};
