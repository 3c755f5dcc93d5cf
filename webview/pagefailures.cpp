/*
 * Turns engine reports into what the view shows and emits: status-line sentences for an ended
 * renderer process and a refused certificate, and a LoadFailure for a failed load. loadFailure
 * sorts a failed load by its error domain. HTTP statuses from 400 become status failures. The
 * network domains become network failures unless the load was aborted. The remaining domains fall
 * through to otherFailure.
 */
#include "webview/pagefailures.h"

#include <QUrl>
#include <QWebEngineLoadingInfo>

namespace {
// The engine's number for a load cancelled before it ended, which is no failure of the load.
constexpr int kAborted = -3;
} // namespace

QString renderProcessEndText(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    QString what;
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        what = QStringLiteral("The page's process has ended");
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        what = QStringLiteral("The page's process has ended with exit code %1").arg(exitCode);
        break;
    case QWebEnginePage::CrashedTerminationStatus:
        what = QStringLiteral("The page's process has crashed");
        break;
    case QWebEnginePage::KilledTerminationStatus:
        what = QStringLiteral("The page's process was killed (out of memory, or by another program)");
        break;
    }
    // Every status gets the same reload hint, so a crash reads "The page's process has crashed;
    // reload the page to show it again".
    return what + QStringLiteral("; reload the page to show it again");
}

QString certificateErrorText(const QUrl &url, const QString &description)
{
    return QStringLiteral("The certificate of %1 was refused: %2").arg(url.host(), description);
}

std::optional<LoadFailure> loadFailure(const QWebEngineLoadingInfo &info)
{
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus)
        return std::nullopt;
    const int code = info.errorCode();
    switch (info.errorDomain()) {
    case QWebEngineLoadingInfo::HttpStatusCodeDomain:
        // A status below 400, such as 304, is no failure even when the engine marks the load
        // failed.
        if (code < 400)
            return std::nullopt;
        return httpStatusFailure(code);
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
    case QWebEngineLoadingInfo::CertificateErrorDomain:
    case QWebEngineLoadingInfo::HttpErrorDomain:
    case QWebEngineLoadingInfo::FtpErrorDomain:
    case QWebEngineLoadingInfo::DnsErrorDomain:
        // A load cancelled before it ended (-3) is a stop, so nothing is reported.
        if (code == kAborted)
            return std::nullopt;
        return networkFailure(code, info.errorString());
    // No-error and internal domains leave the switch and reach otherFailure with the engine's own
    // code and text.
    case QWebEngineLoadingInfo::NoErrorDomain:
    case QWebEngineLoadingInfo::InternalErrorDomain:
        break;
    }
    return otherFailure(code, info.errorString());
}
