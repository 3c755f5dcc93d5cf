/*
 * Shows a window-modal Cancel dialog for a long save and keeps events flowing while the save runs.
 * The dialog starts with range 0 to 1, appears only after delayMs, and neither closes nor resets
 * itself, so it stays until this object goes. ticker wraps tick in a closure holding this, so this
 * object must outlive every call through it.
 */
#include "app/saveprogress.h"

#include <QCoreApplication>
#include <QDir>

namespace {
// How long the save writes between two rounds of events.
constexpr qint64 kSliceMs = 30;
} // namespace

SaveProgress::SaveProgress(QWidget *window, const QString &title, const QString &fileName, int delayMs)
    : m_dialog(QStringLiteral("Saving %1\u2026").arg(QDir::toNativeSeparators(fileName)), QStringLiteral("Cancel"), 0,
               1, window)
{
    m_dialog.setObjectName(QStringLiteral("SaveProgress1"));
    m_dialog.setWindowTitle(title);
    m_dialog.setWindowModality(Qt::WindowModal);
    m_dialog.setMinimumDuration(delayMs);
    m_dialog.setAutoClose(false);
    m_dialog.setAutoReset(false);
}

SaveTicker SaveProgress::ticker()
{
    return [this](qint64 done, qint64 total) { return tick(done, total); };
}

bool SaveProgress::tick(qint64 done, qint64 total)
{
    // The first call, before the timer is started, always updates; after that only once 30 ms have
    // passed, while every call still answers Cancel. Example: total 0 gives maximum 1 and value 0.
    if (!m_sinceEvents.isValid() || m_sinceEvents.elapsed() >= kSliceMs) {
        // The dialog counts rows; a list has fewer than INT_MAX.
        const int rows = int(qMax<qint64>(1, total));
        if (m_dialog.maximum() != rows)
            m_dialog.setMaximum(rows);
        m_dialog.setValue(int(qBound<qint64>(0, done, total)));
        QCoreApplication::processEvents();
        m_sinceEvents.start();
    }
    return !m_dialog.wasCanceled();
}
