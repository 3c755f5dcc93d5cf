#pragma once

#include "core/loadfailure.h"

#include <QWebEnginePage>

#include <optional>

class QUrl;
class QWebEngineLoadingInfo;

// What the status line says when a page's renderer process has ended, and when a certificate
// was refused.
QString renderProcessEndText(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
QString certificateErrorText(const QUrl &url, const QString &description);

// Why a load of the page failed, as the engine tells it; nothing for a load that succeeded, was
// stopped (by the user, or by a navigation that took its place) or has not ended, and for an
// HTTP status below 400.
std::optional<LoadFailure> loadFailure(const QWebEngineLoadingInfo &info);
