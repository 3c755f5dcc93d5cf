#pragma once

#include "webview/bodypairing.h"
#include "webview/postdata.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebEngineScript>
#include <optional>

class QWebEngineProfile;

// The request bodies of form posts, which the engine does not hand out: the engine's side of
// the pairing (bodypairing.h). A script of ours in every frame reports each form submission
// that posts, through console messages carrying a secret of this run, so page scripts cannot
// forge one; the profile's request interceptor and each page's tell which requests post, and
// the pages tell each navigation they accept. All of it goes to the pairing, pages by a serial
// number: never by their address, which a later page may reuse.
// One for the profile, shared by every page of it: a form may post into another page's frame
// or into a new window. It installs its script and interceptor into the profile, and takes its
// script out again when it goes.
class BodyCapture : public QObject
{
    Q_OBJECT
public:
    explicit BodyCapture(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~BodyCapture() override;

    // A console message of a page: true when it came from our script (it is then consumed).
    // Any other message, however it looks, changes nothing.
    bool handleConsoleMessage(const QString &message);

    // Called from acceptNavigationRequest, before the navigation is reported.
    void navigationAccepted(QObject *page, const QUrl &url, bool isRedirect, const PostDataRef &postData);
    // Instead of navigationAccepted, for a POST navigation whose body the program gave itself.
    void knownNavigation(QObject *page, const QUrl &url, const PostDataRef &postData);
    // Called by the interceptors when a navigation's request starts: the page's with its page,
    // the profile's with none (see BodyPairing::navigationRequested).
    void navigationRequested(QObject *page, const QUrl &url, const QByteArray &method, bool isRedirect,
                             const QByteArray &contentType = {},
                             const std::optional<QByteArray> &networkBody = std::nullopt);

    BodyPairing &pairing() { return m_pairing; }
    const BodyPairing &pairing() const { return m_pairing; }

private:
    void installScript();
    quint64 pageId(QObject *page);

    QWebEngineProfile *m_profile;
    QString m_prefix;  // the secret and a space
    QWebEngineScript m_script;
    BodyPairing m_pairing;
    QHash<QObject *, quint64> m_pageIds;  // pages alive now
    quint64 m_lastPageId = 0;
};
