/*
 * Wraps the engine's default profile with body capture and download routing, and makes the channel
 * profile once, on first request.
 */
#include "webview/webprofile.h"

#include "webview/bodycapture.h"
#include "webview/downloads.h"
#include "webview/exchangechannel.h"

#include <QWebEngineProfile>

WebProfile::WebProfile()
    : m_profile(QWebEngineProfile::defaultProfile()), m_capture(std::make_unique<BodyCapture>(m_profile))
{
    routeDownloads(m_profile);
}

WebProfile::~WebProfile() = default;

QWebEngineProfile *WebProfile::channelProfile()
{
    // Made only on the first call; later calls return the same profile, which this object owns and
    // deletes with itself.
    if (!m_channelProfile)
        m_channelProfile.reset(ExchangeChannel::makeChannelProfile(nullptr));
    return m_channelProfile.get();
}
