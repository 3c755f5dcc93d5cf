#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QCheckBox;
class QFileDialog;
class QMenu;
class QWebEngineHttpRequest;
class QWidget;
class TListGrid;
class TRequestWindow;

// The URL list's pop-up menu and its commands: copy, save (CSV, HTML, HAR), open a HAR file, show a row's request,
// copy it as a curl command and send it again. The saves write the window's list; the other
// commands act on the list the menu was opened on, at its current row. Its windows (the save dialog, the request window) belong to
// the window the list sits in.
class ListCommands : public QObject
{
    Q_OBJECT
public:
    // Builds the menu (PopupMenu1), a child of window, and sets it on the list. The save dialog
    // (SaveDialog1, also the window's) is made when first needed.
    ListCommands(TListGrid *list, QWidget *window);

    QMenu *menu() const { return m_menu; }

    void CopyAllToClipboard1Click();
    void CopyURL1Click();
    void CopyPOSTDATA1Click();
    void SaveToFileCSV1Click();
    void SaveToFileHTM1Click();
    void SaveToFileHAR1Click();
    void OpenFromFileHAR1Click();
    void Find1Click();
    // The request of the row, whole, in the request window (made when first needed).
    void ShowRequest1Click();
    void CopyAsCurl1Click();
    void ReplayRequest1Click();
    void showRequest(TListGrid *list, int row);

    enum class SaveKind { Csv, Html, Har };
    // Writes the window's list to fileName as the save commands do once a name is chosen (a HAR
    // file without secrets unless the save dialog's IncludeSecrets1 was checked last time). A save
    // that runs longer than the progress delay shows its progress with Cancel; a cancelled save
    // leaves the file as it was. The list may change meanwhile: the rows are written as they were
    // when the save began. Failures throw as the writers do. Returns false when the user
    // cancelled or another save is still running.
    bool save(SaveKind kind, const QString &fileName);
    // How long a save runs before its progress shows; 1 s unless changed.
    void setProgressDelay(int ms) { m_progressDelay = ms; }

signals:
    // "Replay Request": the request to load in the window's web view.
    void replayRequested(const QWebEngineHttpRequest &request);
    // "Open From File (HAR)…": the window asks for a file and opens it.
    void openHarRequested();
    // "Find…": the window opens the list's find bar.
    void findRequested();

private:
    // The list the menu was opened on, if any.
    TListGrid *menuList() const;
    // Runs the save dialog; returns the chosen file name, or an empty text when cancelled.
    // secretsChoice: the dialog shows "Include cookies, passwords and tokens" (IncludeSecrets1),
    // which keeps its state for later saves.
    QString runSaveDialog(const QString &defaultSuffix, const QString &filter, bool secretsChoice = false);

    TListGrid *m_list;
    QWidget *m_window;
    QMenu *m_menu;
    QPointer<QFileDialog> m_saveDialog;
    QCheckBox *m_includeSecretsBox = nullptr; // the save dialog's
    bool m_includeSecrets = false;
    QPointer<TRequestWindow> m_requestWindow;
    QString m_lastSaveName;
    int m_progressDelay = 1000;
    bool m_saving = false;
};
