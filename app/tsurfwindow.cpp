/*
 * The main window: the constructor stacks toolbar, address row, web view, list panel, banners and
 * status bar in one vertical layout, and ties the recording session, its list model, the undo
 * stack, recorder, journal, list commands and file opener together. Web view events feed the
 * recorder, and the list buttons change the session through calls whose removed rows go onto the
 * undo stack. The first show sets the home address, shows one banner and navigates. Closing
 * finishes the journal and queues quit; the destructor deletes the children while the session and
 * model members still exist.
 */
#include "app/tsurfwindow.h"

#include "core/ansitext.h"
#include "common/errorreport.h"
#include "app/addressrowlayout.h"
#include "common/fonts.h"
#include "core/listcolumn.h"
#include "urllist/findbar.h"
#include "urllist/listgrid.h"
#include "app/haropener.h"
#include "app/listcommands.h"
#include "app/listpanel.h"
#include "app/recorder.h"
#include "webview/webpage.h"
#include "core/listundo.h"
#include "core/recordingsession.h"
#include "core/requestlistmodel.h"
#include "app/surfaccessible.h"
#include "app/surftoolbar.h"
#include "addressbox/addresscombo.h"
#include "addressbox/typedurlhistory.h"
#include "banner/bannerimages.h"
#include "banner/tbannerpanel.h"
#include "banner/tbannerpicture.h"
#include "placement/formplacement.h"
#include "app/toolicons.h"
#include "core/trailscribeerror.h"
#include "app/tsurfwindow2.h"
#include "app/webbrowserbinding.h"
#include "webview/browserkeys.h"
#include "webview/twebbrowser.h"
#include "banner/programrandom.h"
#include "banner/sponsorlink.h"
#include "journal/journal.h"
#include "journal/journalfile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QShortcut>
#include <QVBoxLayout>

// A Qt resource address, put in the address box and loaded on the first show.
const char *const TSurfWindow::kHomePage = "qrc:/home/index.html";

namespace {
constexpr int kClientWidth = 792;
constexpr int kClientHeight = 566;

} // namespace

// m_model is given m_session.get(), so the session must be constructed before the model; member
// declaration order decides that, not the order of this list.
TSurfWindow::TSurfWindow(QWidget *parent)
    : QWidget(parent),
      m_session(std::make_unique<RecordingSession>()),
      m_model(std::make_unique<RequestListModel>(m_session.get())),
      m_undo(std::make_unique<ListUndo>()),
      m_web(std::make_shared<WebProfile>())
{
    setObjectName(QStringLiteral("SurfWindow"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    setFont(tahoma8());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    resize(kClientWidth, kClientHeight);
    setMinimumSize(710, 530);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    createToolBar();
    layout->addWidget(ToolBar1);

    Panel3 = new QWidget(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(31);
    layout->addWidget(Panel3);
    createAddressRow(Panel3);

    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFrameShape(QFrame::Box);
    Panel4->setFrameShadow(QFrame::Plain);
    Panel4->setLineWidth(1);
    auto *p4 = new QVBoxLayout(Panel4);
    p4->setContentsMargins(1, 1, 1, 1);
    // The web view shares m_web with the second window, which FormCreate hands the same profile.
    WebBrowser2 = new TWebBrowser(m_web, Panel4);
    WebBrowser2->setObjectName(QStringLiteral("WebBrowser2"));
    p4->addWidget(WebBrowser2);
    layout->addWidget(Panel4, 1);

    createListPanel();
    layout->addWidget(Panel5);
    recorder = new Recorder(m_session.get(), this);
    // The recorder must exist before this hook; each exchange channel of the main page goes to it
    // tagged as the main window, with the page's continuation passed on.
    WebBrowser2->webPage()->followExchangesFromFirstVisit([this](ExchangeChannel *line, std::function<void()> following) {
        recorder->followExchanges(line, RequestWindow::Main, std::move(following));
    });
    m_listPanel = new ListPanel(surfdata, Panel5, this);
    m_listPanel->follow(recorder);
    // While the find bar is open the list panel grows by the bar's height, and shrinks back when
    // it closes.
    connect(m_findBar, &TFindBar::opened, this, [this] { m_listPanel->setExtra(m_findBar->sizeHint().height()); });
    connect(m_findBar, &TFindBar::closed, this, [this] { m_listPanel->setExtra(0); });
    m_journal = new Journal(m_session.get(), this);

    createBanners();
    for (TBannerPanel *b : m_banners)
        layout->addWidget(b);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(false);
    layout->addWidget(StatusBar1);
    // Recording goes on without the journal, in memory.
    connect(m_journal, &Journal::stopped, StatusBar1, [this](const QString &reason) { StatusBar1->showMessage(reason); });

    m_listCommands = new ListCommands(surfdata, this);
    connect(m_listCommands, &ListCommands::replayRequested, this,
            [this](const QWebEngineHttpRequest &request) { WebBrowser2->LoadRequest(request); });
    m_harOpener = new HarOpener(m_session.get(), surfdata, this);
    // After a file is opened the list is fitted to its new rows.
    connect(m_harOpener, &HarOpener::opened, m_listPanel, &ListPanel::fitList);
    connect(m_listCommands, &ListCommands::openHarRequested, m_harOpener, &HarOpener::chooseAndOpen);
    connect(m_listCommands, &ListCommands::findRequested, m_findBar, &TFindBar::open);

    bindWebBrowserHandlers(WebBrowser2, this);

    FormPlacement1 = new TFormPlacement(this);
    FormPlacement1->SetIniFileName(QStringLiteral("Tavorink\\Trailscribe"));
    FormPlacement1->SetIniSection(QStringLiteral("Tavorink"));
    FormPlacement1->SetUseRegistry(true);

    // FormCreate makes AddressBox, which the accessibility setup and the browser keys both use, so
    // it must run before them.
    FormCreate();
    describeForAccessibility(this);
    installBrowserKeys(this, [this] { return WebBrowser2; }, AddressBox);
}

TSurfWindow::~TSurfWindow()
{
    // The second window goes first. The children are then deleted while the session and model
    // members still exist; QPointer skips any child an earlier deletion already took with it.
    FormDestroy();
    // The widgets and the journal go while the rows they follow are still there.
    QList<QPointer<QObject>> children;
    for (QObject *child : this->children())
        children.append(child);
    for (const QPointer<QObject> &child : children)
        delete child.data();
}

void TSurfWindow::createToolBar()
{
    // Icons 0 to 7 go to the toolbar here; index 8 is the Go! button's icon.
    const QList<QIcon> icons = makeSurfToolIcons();
    ToolBar1 = new SurfToolBar(this);
    ToolButton1 = ToolBar1->addButton(QStringLiteral("ToolButton1"), QStringLiteral("Back"), icons[0]);
    ToolButton2 = ToolBar1->addButton(QStringLiteral("ToolButton2"), QStringLiteral("Forward"), icons[1]);
    ToolButton3 = ToolBar1->addSeparator(QStringLiteral("ToolButton3"));
    ToolButton5 = ToolBar1->addButton(QStringLiteral("ToolButton5"), QStringLiteral("Stop"), icons[2]);
    ToolButton11 = ToolBar1->addSeparator(QStringLiteral("ToolButton11"));
    ToolButton10 = ToolBar1->addButton(QStringLiteral("ToolButton10"), QStringLiteral("Add URL"), icons[3]);
    ToolButton12 = ToolBar1->addButton(QStringLiteral("ToolButton12"), QStringLiteral("Delete URL"), icons[4]);
    ToolButton13 = ToolBar1->addButton(QStringLiteral("ToolButton13"), QStringLiteral("Clear URLs"), icons[6]);
    ToolButton4 = ToolBar1->addSeparator(QStringLiteral("ToolButton4"));
    ToolButton6 = ToolBar1->addButton(QStringLiteral("ToolButton6"), QStringLiteral("Save URLs"), icons[5]);
    ToolButton14 = ToolBar1->addSeparator(QStringLiteral("ToolButton14"), false);
    ToolButton7 = ToolBar1->addButton(QStringLiteral("ToolButton7"), QStringLiteral("Close"), icons[7]);
    ToolButton9 = ToolBar1->addSeparator(QStringLiteral("ToolButton9"), false);

    connect(ToolButton1, &QToolButton::clicked, this, &TSurfWindow::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TSurfWindow::ToolButton2Click);
    connect(ToolButton5, &QToolButton::clicked, this, &TSurfWindow::ToolButton5Click);
    connect(ToolButton10, &QToolButton::clicked, this, &TSurfWindow::ToolButton10Click);
    connect(ToolButton12, &QToolButton::clicked, this, &TSurfWindow::ToolButton12Click);
    connect(ToolButton13, &QToolButton::clicked, this, &TSurfWindow::ToolButton13Click);
    // Save URLs is handled by the list commands, not by a method of this window.
    connect(ToolButton6, &QToolButton::clicked, this, [this] { m_listCommands->SaveToFileCSV1Click(); });
    connect(ToolButton7, &QToolButton::clicked, this, &TSurfWindow::ToolButton7Click);
}

void TSurfWindow::createAddressRow(QWidget *parent)
{
    Label13 = new QLabel(QStringLiteral("URL:"), parent);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->move(8, 8);
    Label13->adjustSize();

    gotobutton = new QPushButton(QStringLiteral("Go!"), parent);
    gotobutton->setObjectName(QStringLiteral("gotobutton"));
    gotobutton->setIcon(makeSurfToolIcons().value(8));
    gotobutton->setIconSize(QSize(16, 16));
    // The address row layout takes over the button's placement; this geometry is only its start.
    gotobutton->setGeometry(737, 3, 50, 25);
    connect(gotobutton, &QPushButton::clicked, this, &TSurfWindow::goByUser);
    // The layout gets the Go! button now and the address box later, in FormCreate.
    m_addressRow = new AddressRowLayout(parent);
    m_addressRow->setGoButton(gotobutton);
}

void TSurfWindow::createListPanel()
{
    Panel5 = new QWidget(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(150);
    auto *l = new QVBoxLayout(Panel5);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    surfdata = new TListGrid(m_model.get(), Panel5);
    surfdata->setObjectName(QStringLiteral("surfdata"));
    l->addWidget(surfdata);
    // Hidden until Ctrl+F on the list or "Find…" opens it: the panel then grows by its height.
    m_findBar = new TFindBar(surfdata, Panel5);
    l->addWidget(m_findBar);
    // WidgetShortcut makes Ctrl+F open the find bar only while the list has the focus.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), surfdata, m_findBar, &TFindBar::open, Qt::WidgetShortcut);
    // In the address box and in a page's text fields, Ctrl+Z undoes typing, as everywhere.
    new QShortcut(QKeySequence::Undo, this, this, &TSurfWindow::undoListChange, Qt::WindowShortcut);
    // The handler answers through the autoHandle pointer, so it has to run before the signal's
    // emit returns; a direct connection makes sure of that.
    connect(surfdata, &TListGrid::AnchorClick, this, &TSurfWindow::surfdataAnchorClick,
            Qt::DirectConnection);
}

void TSurfWindow::createBanners()
{
    const struct {
        TBannerPanel **panel;
        TBannerPicture **picture;
        const char *panelName;
        const char *pictureName;
        const char *image;
    } banners[] = {
        {&BannerPanel1, &BannerPicture2, "BannerPanel1", "BannerPicture2", kBannerPicture2Image},
        {&BannerPanel2, &BannerPicture4, "BannerPanel2", "BannerPicture4", kBannerPicture4Image},
        {&BannerPanel3, &BannerPicture1, "BannerPanel3", "BannerPicture1", kBannerPicture1Image},
    };
    // Every banner starts hidden, FormShow shows one, and all three pictures go to the same click
    // handler.
    for (const auto &b : banners) {
        auto *panel = new TBannerPanel(this);
        panel->setObjectName(QString::fromLatin1(b.panelName));
        panel->setVisible(false);
        TBannerPicture *picture = panel->Picture();
        picture->setObjectName(QString::fromLatin1(b.pictureName));
        picture->LoadFromResource(QString::fromLatin1(b.image));
        connect(picture, &TBannerPicture::OnClick, this, &TSurfWindow::BannerPicture1Click);
        *b.panel = panel;
        *b.picture = picture;
        m_banners.append(panel);
    }
}

void TSurfWindow::FormCreate()
{
    // The second window shares the recorder and the web profile with this one.
    surfwindow2 = new Tsurfwindow2(this, recorder, m_web);
    AddressBox = new TAddressCombo(Panel3);
    AddressBox->setObjectName(QStringLiteral("AddressBox"));
    AddressBox->move(40, 4);
    m_addressRow->setAddressBox(AddressBox);
    AddressBox->setGoButton(gotobutton);
}

void TSurfWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // FormShow runs on the first show only; a later show, such as after a minimize, does nothing
    // more.
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TSurfWindow::FormShow()
{
    AddressBox->SetAddress(QString::fromLatin1(kHomePage));

    // One banner at random; the layout keeps the status line lowest, the banner above it and
    // the list panel above the banner.
    const int n = randomInt(3) + 1;
    // Only the banner whose number equals n is shown; a value outside 1 to 3 would show none.
    BannerPanel1->setVisible(n == 1);
    BannerPanel2->setVisible(n == 2);
    BannerPanel3->setVisible(n == 3);

    m_listPanel->showWholeList();

    // Go comes last, with the bottom controls in place: the web view then makes its page's
    // surface once, at its final size, and the page is not rendered a second time for a resize.
    layout()->activate();
    gotobutton2Click();
}

void TSurfWindow::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // Only an accepted close ends the program. Quit is queued so the close event finishes first.
    if (event->isAccepted()) {
        // Closing the main window ends the program, even while the external window is shown;
        // it is a normal end, so the journal goes.
        m_journal->finish();
        if (surfwindow2)
            surfwindow2->hide();
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

void TSurfWindow::FormDestroy()
{
    // The pointer is cleared after the delete so no later use finds a deleted window.
    if (surfwindow2) {
        surfwindow2->close();  // refused; nothing changes
        delete surfwindow2;
        surfwindow2 = nullptr;
    }
}

bool TSurfWindow::restoreRows(const JournalContents &contents)
{
    // The rows are restored and fitted, and the journal is flushed; the result says whether the
    // journal still records afterwards.
    restoreInto(*m_session, contents);
    m_listPanel->fitList();
    m_journal->flush();
    return m_journal->isRecording();
}

bool TSurfWindow::openHarFile(const QString &fileName)
{
    return m_harOpener->open(fileName);
}

bool TSurfWindow::gotobutton2Click()
{
    const QString text = AddressBox->Text();
    // Navigate reports failure by throwing TrailscribeError; the failure is shown as "Unable to
    // navigate to <text>. <message>." with a beep, and false goes back to the caller.
    try {
        WebBrowser2->Navigate(text);
        return true;
    } catch (const TrailscribeError &e) {
        StatusBar1->showMessage(QStringLiteral("Unable to navigate to ") + text + QStringLiteral(". ") + e.message() +
                                QStringLiteral("."));
        QApplication::beep();
        return false;
    }
}

// Only an address the user sends with "Go!" is a typed address; the start page and clicked
// links are not. Where the program keeps the history itself, the box's list follows at once.
void TSurfWindow::goByUser()
{
    // The text is read before navigating; it is remembered only when navigation started and the
    // program keeps the history itself, and the box's list is then reloaded.
    const QString text = AddressBox->Text();
    if (!gotobutton2Click() || !kProgramKeepsTypedUrls)
        return;
    rememberTypedUrl(text);
    AddressBox->SetItems(loadTypedUrls());
}

// Where the history cannot move, nothing happens.
void TSurfWindow::ToolButton1Click()
{
    WebBrowser2->GoBack();
}

void TSurfWindow::ToolButton2Click()
{
    WebBrowser2->GoForward();
}

void TSurfWindow::ToolButton5Click()
{
    WebBrowser2->Stop();
}

void TSurfWindow::ToolButton7Click()
{
    close();
}

void TSurfWindow::WebBrowser2StatusTextChange(TWebBrowser *, const QString &text)
{
    StatusBar1->showMessage(QStringLiteral("Status: ") + text);
}

void TSurfWindow::Button7Click()
{
    // The address box's text is added to the list as a row through the recorder.
    recorder->append(toAnsi(AddressBox->Text()));
}

// The address box shows every address, script addresses too; the recorder decides what is
// recorded.
void TSurfWindow::WebBrowser2BeforeNavigate2(TWebBrowser *, const QString &url, const PostDataRef &postData)
{
    // The box shows the address before the recorder gets it, whether or not the recorder keeps it.
    AddressBox->SetText(url);
    recorder->record(toAnsi(url), postData, RequestWindow::Main);
}

void TSurfWindow::WebBrowser2NavigateError(TWebBrowser *, const QUrl &url, const LoadFailure &failure)
{
    recorder->loadFailed(url, failure, RequestWindow::Main);
}

QWebEnginePage *TSurfWindow::WebBrowser2NewWindow2(TWebBrowser *)
{
    // The second window swaps in a fresh browser; its page is what the engine fills with the
    // pop-up.
    TWebBrowser *view = surfwindow2->ReplaceWebBrowser();
    // The engine gives the page the pop-up's own contents once this returns; the page's line to
    // the inspector is made after that (a line made now would follow the contents it replaces).
    QTimer::singleShot(0, view, [this, view] {
        recorder->followExchanges(view->webPage()->exchangeChannel(), RequestWindow::External);
    });
    // The second window is shown, raised and given the focus so the pop-up is in front.
    surfwindow2->show();
    surfwindow2->raise();
    surfwindow2->activateWindow();
    return view->Application();
}

void TSurfWindow::ToolButton10Click()
{
    Button7Click();
}

void TSurfWindow::ToolButton12Click()
{
    // The only row left is emptied instead: the session always keeps one.
    m_undo->push(m_session->remove({surfdata->RowId(surfdata->CurrentRow())}));
}

void TSurfWindow::ToolButton13Click()
{
    // The count is read before the removed rows move onto the undo stack; the message shows only
    // when more than one row was cleared.
    RecordingSession::Removed removed = m_session->clear();
    const int count = removed.count();
    m_undo->push(std::move(removed));
    m_listPanel->showWholeList();
    if (count > 1)
        StatusBar1->showMessage(QStringLiteral("Cleared %1 rows. Ctrl+Z brings them back.").arg(QLocale().toString(count)));
}

void TSurfWindow::undoListChange()
{
    // Zero restored rows, as with nothing left to undo, changes nothing on screen.
    const int count = m_undo->undo(*m_session);
    if (count == 0)
        return;
    m_listPanel->fitList();
    StatusBar1->showMessage(count == 1 ? QStringLiteral("Brought back 1 row.")
                                       : QStringLiteral("Brought back %1 rows.").arg(QLocale().toString(count)));
}

void TSurfWindow::surfdataAnchorClick(TListGrid *, int, int, const QByteArray &anchor, bool *autoHandle)
{
    // The anchor is read as ANSI text, and the address box is set before navigating, since the
    // navigation reads its text.
    AddressBox->SetAddress(fromAnsi(anchor));
    gotobutton2Click();
    *autoHandle = false;
}

void TSurfWindow::BannerPicture1Click(QObject *)
{
    const QString link = QString::fromLatin1(kSponsorLink);
    // A link that no system browser opens is reported in the status bar.
    if (!QDesktopServices::openUrl(QUrl(link)))
        StatusBar1->showMessage(QStringLiteral("No web browser could be started for ") + link + QStringLiteral("."));
}
