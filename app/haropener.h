#pragma once

#include "core/harreader.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QFileDialog;
class QProgressDialog;
class QWidget;
class RecordingSession;
class TListGrid;

// Opens HAR files into the window's list: one chosen in a file dialog, one named on the command
// line, one dropped on the list. Reading that takes more than a second shows its progress and
// can be cancelled. A file that cannot be read leaves the list as it was and says why; when the
// list already holds rows, the user chooses whether the file's rows are added or replace them.
class HarOpener : public QObject
{
    Q_OBJECT
public:
    // The file's rows go into the session; list takes dropped files; window owns the dialogs.
    HarOpener(RecordingSession *session, TListGrid *list, QWidget *window);

    // Asks for a file (the window's OpenDialog1) and opens it.
    void chooseAndOpen();
    // Returns whether the list took the file's rows.
    bool open(const QString &fileName);
    // How long reading or adding rows goes on before its progress is shown (1 s; tests shorten it).
    void setProgressDelay(int ms) { m_progressDelay = ms; }
    // How long rows are added before the window's events run again (20 ms; tests shorten it).
    void setSliceTime(int ms) { m_sliceMs = ms; }

signals:
    // The file's rows are in the list.
    void opened();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Choice { Add, Replace, Cancel };
    Choice askAddOrReplace();
    HarReadResult read(const QString &fileName, QProgressDialog &progress);
    // Returns false when cancelled: then none of the file's rows or exchanges are in the session.
    // A Replace drops the rows there were before (and the exchanges that are not rows') only once
    // all of the file's are in.
    bool add(QList<HarRow> rows, QList<PackedExchange> others, bool replace, QProgressDialog &progress);

    QPointer<RecordingSession> m_session;
    QWidget *m_window;
    QPointer<QFileDialog> m_openDialog;
    bool m_busy = false;
    int m_progressDelay = 1000;
    int m_sliceMs = 20;
};

// The first local file among urls whose name ends in ".har" (any case); empty when none does.
QString harFileOf(const QList<QUrl> &urls);
