#pragma once

#include "core/listfile.h"

#include <QElapsedTimer>
#include <QProgressDialog>

class QWidget;

// The progress of a list save that takes long: a window-modal dialog with Cancel, made like the
// HAR opener's, shown once the save has run for the delay. The save runs on the user-interface
// thread in slices; between them the dialog is updated and the events are processed, so the
// window stays live.
class SaveProgress
{
public:
    SaveProgress(QWidget *window, const QString &title, const QString &fileName, int delayMs);

    // Hand this to the writer: it asks it after each row, and it answers false once the user
    // has pressed Cancel.
    SaveTicker ticker();
    bool wasCanceled() const { return m_dialog.wasCanceled(); }

private:
    bool tick(qint64 done, qint64 total);

    QProgressDialog m_dialog;
    QElapsedTimer m_sinceEvents;
};
