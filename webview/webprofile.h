#pragma once

#include <memory>

class BodyCapture;
class QWebEngineProfile;

// The program's web profile as every view's page uses it: downloads routed to the views, and
// the body capture installed. Made once by the main window and handed to each view it makes;
// each page keeps it alive while the page lives. Its capture's script leaves the profile with
// it. The engine's profile has one request interceptor: of two alive at once, the later one's
// capture gets the profile's reports.
class WebProfile
{
public:
    WebProfile();
    ~WebProfile();
    WebProfile(const WebProfile &) = delete;
    WebProfile &operator=(const WebProfile &) = delete;

    QWebEngineProfile *profile() const { return m_profile; }
    BodyCapture *bodyCapture() const { return m_capture.get(); }
    // The profile of the pages that carry each page's exchange channel (see ExchangeChannel),
    // made when first asked for.
    QWebEngineProfile *channelProfile();

private:
    QWebEngineProfile *m_profile;
    std::unique_ptr<BodyCapture> m_capture;
    std::unique_ptr<QWebEngineProfile> m_channelProfile;
};

using WebProfileRef = std::shared_ptr<WebProfile>;
