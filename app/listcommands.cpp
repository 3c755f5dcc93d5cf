/*
 * Builds the URL list's context menu and runs its commands. Most commands act on the grid the menu
 * was shown for (the popupComponent property) and do nothing when there is none, while the saves
 * write m_list. The save dialog and the request window are made on first use and reused. The save
 * dialog remembers the last file name and the secrets choice, and m_saving turns away a second
 * save while SaveProgress lets events through. Opening a HAR file, finding and replaying are only
 * raised as signals for others to carry out.
 */
#include "app/listcommands.h"

#include "app/replayrequest.h"
#include "app/requestwindow.h"
#include "app/saveprogress.h"
#include "app/usersettings.h"
#include "common/windowmodal.h"
#include "core/curlcommand.h"
#include "core/harwriter.h"
#include "core/listcolumn.h"
#include "core/recordingsession.h"
#include "urllist/clipboardcopy.h"
#include "urllist/listgrid.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QMenu>
#include <QScopeGuard>
#include <QWebEngineHttpRequest>

namespace {
// The request of a row of the list, from the session that holds it.
RequestRecord rowRequest(const TListGrid &list, int row)
{
    // A grid row is mapped to its RowId, then to the session's row, then to that row's request.
    const RecordingSession *session = list.session();
    return session->request(session->rowOf(list.RowId(row)));
}
} // namespace

ListCommands::ListCommands(TListGrid *list, QWidget *window)
    : QObject(window), m_list(list), m_window(window), m_menu(new QMenu(window))
{
    m_menu->setObjectName(QStringLiteral("PopupMenu1"));
    // Each action gets an object name and is connected to its member-function slot.
    auto add = [this](const char *name, const char *caption, void (ListCommands::*command)()) {
        QAction *a = m_menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, command);
    };
    add("CopyAllToClipboard1", "Copy All To Clipboard", &ListCommands::CopyAllToClipboard1Click);
    m_menu->addSeparator()->setObjectName(QStringLiteral("N2"));
    add("CopyURL1", "Copy URL", &ListCommands::CopyURL1Click);
    add("CopyPOSTDATA1", "Copy POSTDATA", &ListCommands::CopyPOSTDATA1Click);
    m_menu->addSeparator()->setObjectName(QStringLiteral("N1"));
    add("SaveToFileCSV1", "Save To File (CSV)", &ListCommands::SaveToFileCSV1Click);
    add("SaveToFileHTM1", "Save To File (HTM)", &ListCommands::SaveToFileHTM1Click);
    m_menu->addSeparator()->setObjectName(QStringLiteral("N3"));
    add("ShowRequest1", "Show Request\u2026", &ListCommands::ShowRequest1Click);
    add("CopyAsCurl1", "Copy As cURL", &ListCommands::CopyAsCurl1Click);
    add("ReplayRequest1", "Replay Request", &ListCommands::ReplayRequest1Click);
    add("SaveToFileHAR1", "Save To File (HAR)", &ListCommands::SaveToFileHAR1Click);
    add("OpenFromFileHAR1", "Open From File (HAR)\u2026", &ListCommands::OpenFromFileHAR1Click);
    add("Find1", "Find\u2026", &ListCommands::Find1Click);
    m_menu->addSeparator()->setObjectName(QStringLiteral("N4"));
    // Page scripts' requests among the navigations, each row marked with its kind; kept between runs.
    QAction *scripts = m_menu->addAction(QStringLiteral("Show Script Requests"));
    scripts->setObjectName(QStringLiteral("ShowScriptRequests1"));
    scripts->setCheckable(true);
    RecordingSession *session = list->session();
    // The stored setting is applied to the session before the check mark is read, so both start
    // out agreeing. The signal at the end keeps the mark in step when the setting changes
    // elsewhere.
    session->setShowScriptRequests(UserSettings::showScriptRequests());
    scripts->setChecked(session->showsScriptRequests());
    connect(scripts, &QAction::toggled, this, [session](bool show) {
        session->setShowScriptRequests(show);
        UserSettings::setShowScriptRequests(show);
    });
    connect(session, &RecordingSession::scriptRequestsShownChanged, scripts, &QAction::setChecked);
    list->setPopupMenu(m_menu);

    // A double click on a POST-DATA cell shows its row's request as "Show Request…" does.
    connect(list, &TListGrid::CellDoubleClick, this, [this](TListGrid *sender, int col, int row) {
        if (col == PostDataColumn)
            showRequest(sender, row);
    });
}

TListGrid *ListCommands::menuList() const
{
    // This is null when the property is unset or names something other than a TListGrid.
    return qobject_cast<TListGrid *>(m_menu->property("popupComponent").value<QObject *>());
}

// Returns an empty string when the dialog is cancelled or yields no file. Overwriting is
// confirmed, and the last name is offered again, taking the new default suffix.
QString ListCommands::runSaveDialog(const QString &defaultSuffix, const QString &filter, bool secretsChoice)
{
    // Made on first use: the dialog lists a folder and watches it, which start-up need not pay for.
    if (!m_saveDialog) {
        m_saveDialog = new QFileDialog(m_window);
        m_saveDialog->setObjectName(QStringLiteral("SaveDialog1"));
        m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
        m_saveDialog->setFileMode(QFileDialog::AnyFile);
        m_saveDialog->setOption(QFileDialog::DontUseNativeDialog, true);
        m_saveDialog->setOption(QFileDialog::DontConfirmOverwrite, false);
        m_saveDialog->setSizeGripEnabled(true);
        makeWindowModal(m_saveDialog);
        // A HAR file leaves secrets out unless this is checked (for the program's run only).
        m_includeSecretsBox = new QCheckBox(QStringLiteral("Include cookies, passwords and tokens"), m_saveDialog);
        m_includeSecretsBox->setObjectName(QStringLiteral("IncludeSecrets1"));
        // The checkbox is added only when the dialog's layout is a grid.
        if (auto *grid = qobject_cast<QGridLayout *>(m_saveDialog->layout()))
            grid->addWidget(m_includeSecretsBox, grid->rowCount(), 0, 1, grid->columnCount());
    }
    m_includeSecretsBox->setVisible(secretsChoice);
    m_includeSecretsBox->setChecked(m_includeSecrets);
    m_saveDialog->setDefaultSuffix(defaultSuffix);
    m_saveDialog->setNameFilter(filter);
    if (!m_lastSaveName.isEmpty())
        m_saveDialog->selectFile(m_lastSaveName);
    if (m_saveDialog->exec() != QDialog::Accepted)
        return {};
    // Only a HAR save updates the secrets choice, so a CSV or HTML save leaves it as it was.
    if (secretsChoice)
        m_includeSecrets = m_includeSecretsBox->isChecked();
    const QStringList files = m_saveDialog->selectedFiles();
    if (files.isEmpty())
        return {};
    m_lastSaveName = files.first();
    return m_lastSaveName;
}

void ListCommands::CopyAllToClipboard1Click()
{
    if (TListGrid *list = menuList())
        list->CopyAllToClipboard();
}

void ListCommands::CopyURL1Click()
{
    // Only the selection's top row is copied.
    if (TListGrid *list = menuList())
        SetClipboardText(list->CellText(UrlColumn, list->Selection().Top));
}

void ListCommands::CopyPOSTDATA1Click()
{
    if (TListGrid *list = menuList())
        SetClipboardText(list->CellText(PostDataColumn, list->Selection().Top));
}

void ListCommands::SaveToFileCSV1Click()
{
    const QString name = runSaveDialog(QStringLiteral("csv"), QStringLiteral("CSV Files (*.csv)"));
    if (!name.isEmpty())
        save(SaveKind::Csv, name);
}

void ListCommands::SaveToFileHTM1Click()
{
    const QString name = runSaveDialog(QStringLiteral("htm"), QStringLiteral("HTML Files (*.htm)"));
    if (!name.isEmpty())
        save(SaveKind::Html, name);
}

void ListCommands::SaveToFileHAR1Click()
{
    const QString name = runSaveDialog(QStringLiteral("har"), QStringLiteral("HAR Files (*.har)"), true);
    if (!name.isEmpty())
        save(SaveKind::Har, name);
}

bool ListCommands::save(SaveKind kind, const QString &fileName)
{
    // The progress lets events through while a file is written; a second save waits for none.
    if (m_saving)
        return false;
    m_saving = true;
    const auto done = qScopeGuard([this] { m_saving = false; });
    const QString title = kind == SaveKind::Csv    ? QStringLiteral("Save To File (CSV)")
                          : kind == SaveKind::Html ? QStringLiteral("Save To File (HTM)")
                                                   : QStringLiteral("Save To File (HAR)");
    SaveProgress progress(m_window, title, fileName, m_progressDelay);
    // The writer throws SaveCancelled when progress is cancelled, which yields false. Other
    // exceptions are not caught here.
    try {
        switch (kind) {
        case SaveKind::Csv:
            m_list->SaveCsv(fileName, progress.ticker());
            break;
        case SaveKind::Html:
            m_list->SaveHtml(fileName, progress.ticker());
            break;
        case SaveKind::Har:
            SaveHar(harRows(*m_list->session()), fileName, progress.ticker(),
                    m_includeSecrets ? HarSecrets::Kept : HarSecrets::LeftOut);
            break;
        }
    } catch (const SaveCancelled &) {
        return false;
    }
    return true;
}

void ListCommands::OpenFromFileHAR1Click()
{
    emit openHarRequested();
}

void ListCommands::Find1Click()
{
    emit findRequested();
}

void ListCommands::ShowRequest1Click()
{
    if (TListGrid *list = menuList())
        showRequest(list, list->Selection().Top);
}

void ListCommands::showRequest(TListGrid *list, int row)
{
    // The window is made once and reused. show, raise and activateWindow bring an already open one
    // to the front with the new request.
    if (!m_requestWindow) {
        m_requestWindow = new TRequestWindow(m_window);
        m_requestWindow->setFont(m_window->font());
    }
    m_requestWindow->setRequest(rowRequest(*list, row), list->CellText(UrlColumn, row));
    m_requestWindow->setExchange(list->session()->exchangeOfRow(list->RowId(row)));
    m_requestWindow->show();
    m_requestWindow->raise();
    m_requestWindow->activateWindow();
}

void ListCommands::CopyAsCurl1Click()
{
    if (TListGrid *list = menuList()) {
        const int row = list->Selection().Top;
        SetClipboardText(curlCommand(rowRequest(*list, row), list->CellText(UrlColumn, row)));
    }
}

void ListCommands::ReplayRequest1Click()
{
    TListGrid *list = menuList();
    const int row = list ? list->Selection().Top : 0;
    // No replay is raised without a grid, for a fixed header row or for a row with no URL.
    if (!list || row < list->FixedRows() || list->CellText(UrlColumn, row).isEmpty())
        return;
    emit replayRequested(replayRequest(rowRequest(*list, row), list->CellText(UrlColumn, row)));
}
