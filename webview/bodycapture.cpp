/*
 * Connects a web engine profile to the body pairing. Its script, injected into every frame,
 * carries a random secret made once per object. Console messages that begin with that secret are
 * passed on as script reports. Navigation events are passed on with a serial page number made on
 * the page's first mention; when the page object is destroyed, its number is dropped and the
 * pairing is told the page closed.
 */
#include "webview/bodycapture.h"

#include "webview/requestinterceptor.h"

#include <QFile>
#include <QRandomGenerator>
#include <QWebEngineProfile>
#include <QWebEngineScriptCollection>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a file-scope function.
static void initCaptureResources()
{
    Q_INIT_RESOURCE(bodycapture);
}

namespace {
QString randomSecret()
{
    QByteArray bytes(16, Qt::Uninitialized);
    // The 16 bytes are filled as four 32-bit words from the system generator; hex encoding gives a
    // 32-character secret.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), 4);
    return QString::fromLatin1(bytes.toHex());
}
} // namespace

BodyCapture::BodyCapture(QWebEngineProfile *profile, QObject *parent) : QObject(parent), m_profile(profile)
{
    // The stored prefix ends with a space, while the script receives the secret trimmed. A message
    // must therefore carry the secret followed by a space to be taken as ours.
    m_prefix = randomSecret() + QLatin1Char(' ');
    installScript();
    profile->setUrlRequestInterceptor(new RequestInterceptor(this));
}

BodyCapture::~BodyCapture()
{
    // The profile stops injecting the script into new documents once this object is gone.
    m_profile->scripts()->remove(m_script);
}

void BodyCapture::installScript()
{
    initCaptureResources();
    QFile file(QStringLiteral(":/trailscribe/webview/bodycapture.js"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("The body capture script is missing from the resources");
    QString source = QString::fromUtf8(file.readAll());
    source.replace(QStringLiteral("%SECRET%"), m_prefix.trimmed());

    m_script.setName(QStringLiteral("trailscribe-body-capture"));
    m_script.setSourceCode(source);
    // Injection at document creation runs before any page script; the application world keeps the
    // script's globals apart from the page's.
    m_script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    m_script.setWorldId(QWebEngineScript::ApplicationWorld);
    m_script.setRunsOnSubFrames(true);
    m_profile->scripts()->insert(m_script);
}

bool BodyCapture::handleConsoleMessage(const QString &message)
{
    if (!message.startsWith(m_prefix))
        return false;
    m_pairing.scriptMessage(QStringView(message).mid(m_prefix.size()));
    return true;
}

quint64 BodyCapture::pageId(QObject *page)
{
    auto it = m_pageIds.find(page);
    if (it != m_pageIds.end())
        return *it;
    // Numbers start at 1, so 0 stays free to mean no page (see navigationRequested).
    const quint64 id = ++m_lastPageId;
    m_pageIds.insert(page, id);
    // The page pointer is used only as a hash key here, never dereferenced.
    connect(page, &QObject::destroyed, this, [this, page, id] {
        m_pageIds.remove(page);
        m_pairing.pageClosed(id);
    });
    return id;
}

void BodyCapture::navigationAccepted(QObject *page, const QUrl &url, bool isRedirect, const PostDataRef &postData)
{
    m_pairing.navigationAccepted(pageId(page), url, isRedirect, postData);
}

void BodyCapture::knownNavigation(QObject *page, const QUrl &url, const PostDataRef &postData)
{
    m_pairing.knownNavigation(pageId(page), url, postData);
}

void BodyCapture::navigationRequested(QObject *page, const QUrl &url, const QByteArray &method, bool isRedirect,
                                      const QByteArray &contentType, const std::optional<QByteArray> &networkBody)
{
    // A request from the profile's interceptor has no page and is passed on as page 0.
    m_pairing.navigationRequested(page ? pageId(page) : 0, url, method, isRedirect, contentType, networkBody);
}
