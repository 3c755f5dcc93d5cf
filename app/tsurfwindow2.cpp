/*
 * Sets up a separate top-level window that shows pages opened as new windows and records their
 * navigations. Its controls stack in one vertical layout: the address row at index 0, the web
 * view, then the status line. ReplaceWebBrowser swaps a fresh view into the middle slot and binds
 * it to this window's handlers. Those handlers send navigations and load failures to the shared
 * recorder, tagged as the External window. Closing from the title bar is always refused, so the
 * window is only ever hidden.
 */
#include "app/tsurfwindow2.h"

#include "core/ansitext.h"
#include "common/fonts.h"
#include "common/shownaddress.h"
#include "app/recorder.h"
#include "app/surfaccessible.h"
#include "app/webbrowserbinding.h"
#include "webview/browserkeys.h"
#include "webview/twebbrowser.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

// A null parent with Qt::Window makes this a top-level window; m_main is used only to pick the
// screen for the first centring.
Tsurfwindow2::Tsurfwindow2(QWidget *mainWindow, Recorder *recorder, WebProfileRef web)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_main(mainWindow),
      m_recorder(recorder), m_web(std::move(web))
{
    setObjectName(QStringLiteral("surfwindow2"));
    setWindowTitle(QStringLiteral("Trailscribe - External Window"));
    setFont(tahoma8());
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    resize(567, 335);

    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    Panel8 = new QWidget(this);
    Panel8->setObjectName(QStringLiteral("Panel8"));
    Panel8->setFixedHeight(33);
    Panel8->setMinimumWidth(559);
    Label13 = new QLabel(QStringLiteral("URL:"), Panel8);
    Label13->setObjectName(QStringLiteral("Label13"));
    Label13->move(8, 8);
    Label13->adjustSize();
    url1 = new QLineEdit(Panel8);
    url1->setObjectName(QStringLiteral("url1"));
    url1->setReadOnly(true);
    url1->setGeometry(40, 4, 421, 21);
    Bevel1 = new QFrame(Panel8);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::VLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(468, 4, 3, 20);
    Button1 = new QPushButton(QStringLiteral("Close Window"), Panel8);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(476, 4, 79, 21);
    connect(Button1, &QPushButton::clicked, this, &Tsurfwindow2::Button1Click);
    m_layout->addWidget(Panel8);

    // The view of the design; it is never used for browsing and is replaced by the first pop-up.
    WebBrowser2 = new TWebBrowser(m_web, this);
    WebBrowser2->setObjectName(QStringLiteral("WebBrowser2"));
    m_layout->addWidget(WebBrowser2, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    StatusBar1->setSizeGripEnabled(false);
    m_layout->addWidget(StatusBar1);
    describeForAccessibility(this);

    // The key handler gets a lambda instead of the view pointer, so keys reach whichever view
    // ReplaceWebBrowser has made current.
    installBrowserKeys(this, [this] { return WebBrowser2; }, url1);
}

TWebBrowser *Tsurfwindow2::ReplaceWebBrowser()
{
    TWebBrowser *old = WebBrowser2;
    // Once unbound, the old view's late navigations and status changes can no longer reach this
    // window's handlers or the recorder.
    disconnect(old, nullptr, this, nullptr);
    m_layout->removeWidget(old);
    old->hide();
    // Clearing the name means a lookup by "WebBrowser2" finds only the new view, even while the
    // old one still waits for deletion.
    old->setObjectName(QString());
    for (QDialog *dialog : old->findChildren<QDialog *>(Qt::FindDirectChildrenOnly))
        dialog->reject();
    old->deleteLater();

    WebBrowser2 = new TWebBrowser(m_web, this);
    WebBrowser2->setObjectName(QStringLiteral("WebBrowser2"));
    // After the old view is removed, the layout holds Panel8 at 0 and StatusBar1 at 1, so index 1
    // puts the new view between them.
    m_layout->insertWidget(1, WebBrowser2, 1);
    bindWebBrowserHandlers(WebBrowser2, this);
    connect(WebBrowser2, &TWebBrowser::WindowClosing, this, &Tsurfwindow2::WebBrowser2WindowClosing);
    return WebBrowser2;
}

void Tsurfwindow2::showEvent(QShowEvent *event)
{
    // The window is centred only on its first show; later shows keep wherever the user moved it.
    if (!m_centred) {
        m_centred = true;
        // Without a main window the primary screen is used, and with no screen at all the position
        // is left unchanged.
        if (QScreen *screen = m_main ? m_main->screen() : QGuiApplication::primaryScreen()) {
            QRect r = frameGeometry();
            r.moveCenter(screen->availableGeometry().center());
            move(r.topLeft());
        }
    }
    QWidget::showEvent(event);
    // Only shows the program asks for refresh the address; shows from the window system, such as
    // un-minimising, do not.
    if (!event->spontaneous())
        FormShow();
}

void Tsurfwindow2::FormShow()
{
    url1->setText(shownAddress(WebBrowser2->LocationURL()));
}

bool Tsurfwindow2::FormCloseQuery()
{
    return false;
}

void Tsurfwindow2::closeEvent(QCloseEvent *event)
{
    // FormCloseQuery always answers false, so every close request is ignored and "Close Window"
    // only hides the window.
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void Tsurfwindow2::Button1Click()
{
    hide();
}

QWebEnginePage *Tsurfwindow2::WebBrowser2NewWindow2(TWebBrowser *)
{
    return nullptr;
}

void Tsurfwindow2::WebBrowser2StatusTextChange(TWebBrowser *, const QString &text)
{
    StatusBar1->showMessage(QStringLiteral("Status: ") + text);
}

void Tsurfwindow2::WebBrowser2WindowClosing(TWebBrowser *)
{
    // The window is hidden first, then the status line says why, ready for the next time it is
    // shown.
    Button1Click();
    StatusBar1->showMessage(QStringLiteral("The page closed its window"));
}

void Tsurfwindow2::WebBrowser2BeforeNavigate2(TWebBrowser *, const QString &url, const PostDataRef &postData)
{
    url1->setText(shownAddress(url));
    m_recorder->record(toAnsi(url), postData, RequestWindow::External);
}

void Tsurfwindow2::WebBrowser2NavigateError(TWebBrowser *, const QUrl &url, const LoadFailure &failure)
{
    m_recorder->loadFailed(url, failure, RequestWindow::External);
}
