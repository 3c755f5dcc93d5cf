// End to end: form posts made by the real engine against a local server; the body each
// navigation's PostData gets must equal the bytes the server received.
#include "webview/bodycapture.h"
#include "webview/formencoder.h"
#include "webview/requestinterceptor.h"
#include "tests/support/capturedbody.h"
#include "tests/support/httpserver.h"
#include "tests/support/wirebody.h"
#include "webview/twebbrowser.h"
#include "webview/webpage.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineHttpRequest>
#include <QtTest>
#include <memory>
#include <optional>

namespace {

// One record per navigation signal from a view: the view that raised it, the address as a string
// and the post data object. The tests find records by address path and then wait on that object
// for a body that may arrive later.
struct Navigation
{
    // Not owned. Compared with m_view or m_popup to tell which window made the navigation.
    TWebBrowser *view;
    QString url;
    // The same reference the capture later fills, so hasBody() can be polled after the signal.
    // aNewPageAtAnOldAddressGetsNothingOfIts relies on this by keeping its own reference and
    // checking it afterwards.
    PostDataRef postData;
};


// Wraps the fragments in a minimal document, with an empty head by default. For example,
// page("<p>x</p>") gives "<!DOCTYPE html><html><head></head><body><p>x</p></body></html>". Scripts
// such as kHelpers go in head so they are defined before the form's own markup.
QByteArray page(const QByteArray &body, const QByteArray &head = {})
{
    return "<!DOCTYPE html><html><head>" + head + "</head><body>" + body + "</body></html>";
}

// A page whose file chooser picks the given files, as a user would in the dialog.
class ChooserPage : public WebPage
{
public:
    // Built on the profile of the view's current page, so navigations from this page go through
    // the same profile as that page.
    ChooserPage(TWebBrowser *view, QStringList files)
        : WebPage(view->webPage()->webProfile(), view), m_files(std::move(files))
    {
    }
    // Counts calls to chooseFiles. filesFromTheFileChooser waits for it to reach 1 as proof that
    // its mouse click opened the chooser.
    int asked = 0;

protected:
    // The mode, the old files and the accepted types are all ignored. Each call returns the fixed
    // list at once, and no dialog is shown.
    QStringList chooseFiles(FileSelectionMode, const QStringList &, const QStringList &) override
    {
        ++asked;
        return m_files;
    }

private:
    QStringList m_files;
};

} // namespace

// Each slot loads a page from the local HttpServer into one long-lived view, sets off a post, then
// compares the post data that the navigation signal delivered with the body the server recorded.
// Between rows, init drops the popup and clears the recorded requests and navigations.
class TestBodyCapture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before every row. m_view itself is kept across rows, which is why loadPage first waits
    // for the view to go quiet.
    void init();
    void formPosts_data();
    void formPosts();
    void getFormHasNoBody();
    void redirect307ResendsBody_data();
    void redirect307ResendsBody();
    void aRequestTheProgramSendsCarriesItsOwnBody();
    void pageFormDataIsNoSubmission();
    void hostilePageCannotForge();
    void aNewPageAtAnOldAddressGetsNothingOfIts();
    void largeUploadKeepsUiAnswering();
    void filesFromTheFileChooser();
    void aPageAfterAPostToTheSameAddressGetsItsOwnBody_data();
    void aPageAfterAPostToTheSameAddressGetsItsOwnBody();
    void aBodyDeviceIsReadOnceWhole();
    void networkBodiesAcrossTheReadFault_data();
    void networkBodiesAcrossTheReadFault();

private:
    // Creates a view wired to record its navigations and to open recording popups.
    TWebBrowser *newView();
    void loadPage(TWebBrowser *view, const QByteArray &path);
    // Returns once the script has run to its end. Requests it starts may still be in flight, so
    // callers wait on the server afterwards.
    void runScript(TWebBrowser *view, const QString &script);
    QList<Navigation> navigationsTo(const QByteArray &path) const;
    void expectNoOtherBodies(const QByteArray &path) const;

    // Routes are added per test and stay in place. Recorded requests are cleared only by init, or
    // explicitly mid-test.
    HttpServer m_server;
    // A single profile for every view, so all their posts pass through the one body capture whose
    // pairing counts the tests read.
    WebProfileRef m_web = std::make_shared<WebProfile>();
    std::unique_ptr<TWebBrowser> m_view;
    // Holds the window made for the latest new-window request. It is replaced by the next request
    // and dropped by init.
    std::unique_ptr<TWebBrowser> m_popup;
    // Filled by every view made through newView, popups included. Tests clear it just before their
    // trigger, so only that trigger's navigations count.
    QList<Navigation> m_navigations;
};

TWebBrowser *TestBodyCapture::newView()
{
    auto *view = new TWebBrowser(m_web);
    view->resize(800, 600);
    // The sender is recorded so formPosts can check whether the post landed in the main view or in
    // the popup.
    connect(view, &TWebBrowser::BeforeNavigate2, this, [this](TWebBrowser *sender, const QString &url, const PostDataRef &postData) {
        m_navigations.append({sender, url, postData});
    });
    // Popups are made through newView too, so their navigations are recorded and they can open
    // popups of their own.
    view->SetNewWindow([this](TWebBrowser *) {
        // release() hands the old popup off so the reset on the next line does not delete it
        // immediately. deleteLater destroys it later from the event loop.
        if (m_popup)
            m_popup.release()->deleteLater();
        m_popup.reset(newView());
        m_popup->show();
        // The handler answers with the new popup's Application().
        return m_popup->Application();
    });
    return view;
}

void TestBodyCapture::initTestCase()
{
    // Listening once for the whole run keeps the server's address the same across rows, so pages
    // loaded in earlier rows keep their origin.
    QVERIFY(m_server.listen());
    // Covers the paths whose answer depends on the request. Fixed pages are added with route()
    // inside each test.
    m_server.setHandler([](const HttpRequest &r) {
        // A 307 keeps both method and body, so the engine posts the same body again to
        // /sink/after307. Both redirect tests read both requests.
        if (r.path == "/redirect307")
            return HttpResponse::redirect(307, "/sink/after307");
        // A list's action form, then its confirmation page posting to the same address, as a
        // site's bulk delete does; or a form's preview, the same form again with its entries.
        if (r.path == "/confirm" && !r.body.contains("post=yes"))
            return HttpResponse::html(page(
                "<form method=post action='/confirm'><input type=hidden name=token value='second'>"
                "<input type=hidden name=sel value=2><input type=hidden name=sel value=1>"
                "<input type=hidden name=action value=delete><input type=hidden name=post value=yes>"
                "<button id=go>Yes, I'm sure</button></form>"));
        // Every post to /edit gets the same form back, with id=go now on Save. The second click in
        // the "preview, then save" row therefore posts other entries to the same address.
        if (r.path == "/edit")
            return HttpResponse::html(page(
                "<form method=post action='/edit'><textarea name=text>edited</textarea>"
                "<button name='do[preview]' value=1>Preview</button><button id=go name='do[save]' value=1>Save</button></form>"));
        // A confirmation post to /confirm, whose body contains post=yes, ends here along with
        // every /sink/ path.
        if (r.path.startsWith("/sink/") || r.path == "/confirm")
            return HttpResponse::html("<html><body>received</body></html>");
        // Any other path gets a 404 with no body.
        HttpResponse none;
        none.status = 404;
        return none;
    });
    m_view.reset(newView());
    m_view->show();
    // Real mouse clicks in formPosts and filesFromTheFileChooser need a window that has been
    // exposed.
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

void TestBodyCapture::init()
{
    // Frees the previous row's popup, so the next formPosts row compares against a popup made for
    // that row.
    if (m_popup)
        m_popup.release()->deleteLater();
    m_server.clearRequests();
    m_navigations.clear();
}

// Waits until the view has no load going on, so that the next row starts from a quiet page.
static void waitUntilLoaded(TWebBrowser *view)
{
    // Starts false. loadFinished sets it, and loadStarted clears it again, so a load that restarts
    // is waited for to its end.
    bool idle = false;
    // The connections are tied to this local object and go away with it on return, so the lambdas
    // never outlive the locals they capture.
    QObject scope;
    QObject::connect(view, &QWebEngineView::loadFinished, &scope, [&] { idle = true; });
    QObject::connect(view, &QWebEngineView::loadStarted, &scope, [&] { idle = false; });
    // Gives a navigation that is about to start time to begin before isLoading is asked.
    QTest::qWait(50);
    // Waits only when a load is running. A view that is already idle may never report loadFinished
    // again.
    if (view->page()->isLoading())
        QTRY_VERIFY_WITH_TIMEOUT(idle, 15000);
}

void TestBodyCapture::loadPage(TWebBrowser *view, const QByteArray &path)
{
    // A row may end with the view still committing its last navigation (the body after a 307):
    // a load started then can end without ever reporting it finished.
    waitUntilLoaded(view);
    bool ok = false;
    QObject scope;
    connect(view, &QWebEngineView::loadFinished, &scope, [&](bool success) {
        // The address check ignores a late loadFinished from an earlier navigation, such as a
        // previous row's sink page.
        if (success && view->url() == m_server.url(path))
            ok = true;
    });
    view->load(m_server.url(path));
    // On timeout the view's state and every request the server saw are printed before QVERIFY
    // below fails the test.
    if (!QTest::qWaitFor([&] { return ok; }, 15000)) {
        qWarning() << "not loaded:" << path << "showing" << view->url() << "loading" << view->page()->isLoading();
        for (const HttpRequest &r : m_server.requests())
            qWarning() << "  request" << r.method << r.target;
    }
    QVERIFY(ok);
}

void TestBodyCapture::runScript(TWebBrowser *view, const QString &script)
{
    bool done = false;
    view->page()->runJavaScript(script, [&](const QVariant &) { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
}

// Matches on the path alone, so query and fragment are ignored. For example, a navigation to
// "/sink/fa?q=1#frag" is found under "/sink/fa".
QList<Navigation> TestBodyCapture::navigationsTo(const QByteArray &path) const
{
    QList<Navigation> out;
    for (const Navigation &n : m_navigations)
        if (QUrl(n.url).path().toLatin1() == path)
            out.append(n);
    return out;
}

// Any other recorded navigation, such as an iframe load or a redirect's follow-up, must have no
// body. The failure message names the offending address.
void TestBodyCapture::expectNoOtherBodies(const QByteArray &path) const
{
    for (const Navigation &n : m_navigations)
        if (QUrl(n.url).path().toLatin1() != path)
            QVERIFY2(!n.postData->hasBody(), qPrintable(n.url));
}

// Scripts the rows share: files set on an input the way a drop would set them.
static const char kHelpers[] =
    "<script>"
    "function setFiles(input, files) { const dt = new DataTransfer(); for (const f of files) dt.items.add(f); input.files = dt.files; }"
    "function bytes(n) { const a = new Uint8Array(n); for (let i = 0; i < n; ++i) a[i] = (i * 7 + 3) & 255; return a; }"
    "</script>";

// Each row serves html at "/page" plus the sink path and frameHtml at /frame with the given
// charset. Then it either runs trigger or clicks #go with the mouse when userClick is set. inPopup
// says which view must report the post. certain is the certainty expected of a body that was not
// read from the network.
void TestBodyCapture::formPosts_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("frameHtml");
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QByteArray>("sink");
    QTest::addColumn<bool>("inPopup");
    QTest::addColumn<bool>("userClick");
    QTest::addColumn<bool>("certain");

    // Covers reserved characters that urlencoding must escape and unreserved ones it keeps. Only
    // the checked checkbox is sent; the unchecked one is not. The option's value is taken from its
    // text, and an empty textarea and an empty input each still send an entry.
    const QByteArray basicInputs =
        "<input name='t' value='a b&c=d+e%f'><input type=hidden name='h' value='*-._~!'>"
        "<input type=checkbox name='c' value='on' checked><input type=checkbox name='unchecked' value='x'>"
        "<select name='s'><option>one<option selected>two</select>"
        "<textarea name='ta'></textarea><input name='empty'>";
    // Mixes LF, CRLF and a lone CR, so the submission's line-break handling shows in the body. The
    // doubled backslashes reach the script as single escapes.
    const QString fillTextarea = "document.querySelector('textarea').value = 'l1\\nl2\\r\\nl3\\rl4';";

    // The clicked button's own name and value are part of the entries.
    QTest::newRow("urlencoded, submit button clicked")
        << page("<form method=post action='/sink/u'>" + basicInputs + "<button id=go name='btn' value='pressed'>Go</button></form>")
        << QByteArray() << QByteArray("utf-8") << fillTextarea + "document.getElementById('go').click();"
        << QByteArray("/sink/u") << false << false << true;
    // The enctype is given in mixed case to check that it is matched whatever its case.
    QTest::newRow("text/plain")
        << page("<form method=post enctype='TEXT/plain' action='/sink/t'>" + basicInputs + "<input type=submit id=go name='sub' value='Send it'></form>")
        << QByteArray() << QByteArray("utf-8") << fillTextarea + "document.getElementById('go').click();"
        << QByteArray("/sink/t") << false << false << true;
    // f1 carries two files, f2 one binary file with a non-ASCII name, and the third file input
    // none, which still adds an entry to the multipart body.
    QTest::newRow("multipart with files and an empty file input")
        << page("<form method=post enctype='multipart/form-data' action='/sink/m'>" + basicInputs +
                "<input type=file name='f1' multiple><input type=file name='f2'><input type=file name='none'>"
                "<button id=go>Go</button></form>", kHelpers)
        << QByteArray() << QByteArray("utf-8")
        << fillTextarea + "setFiles(document.querySelector('[name=f1]'), [new File([bytes(3000)], 'data.bin'), new File(['text\\r\\nfile\\n'], 'notes.txt', {type: 'text/plain'})]);"
           "setFiles(document.querySelector('[name=f2]'), [new File([new Uint8Array([0, 255, 13, 10, 128])], 'z\\u00e9.png', {type: 'image/png'})]);"
           "document.getElementById('go').click();"
        << QByteArray("/sink/m") << false << false << true;
    // The typed value includes a surrogate pair, so a character outside the Basic Multilingual
    // Plane must be encoded as one character.
    QTest::newRow("utf-8 text")
        << page("<form method=post action='/sink/u8'><input name='v'><input name='\xC3\xA9t\xC3\xA9' value='\xE6\x97\xA5\xE6\x9C\xAC'><button id=go>Go</button></form>", "<meta charset=utf-8>")
        << QByteArray() << QByteArray("utf-8")
        << QString("document.querySelector('[name=v]').value = '\\u00e9\\u20ac\\u65e5\\ud83d\\ude00 x';document.getElementById('go').click();")
        << QByteArray("/sink/u8") << false << false << true;
    // The page's charset cannot hold every typed character. Those characters are replaced during
    // submission, and the captured body must replace them the same way.
    QTest::newRow("windows-1252 page, characters it cannot hold")
        << page("<form method=post action='/sink/w'><input name='v'><input name='caf\xE9' value='\x80\xE9'><button id=go>Go</button></form>")
        << QByteArray() << QByteArray("windows-1252")
        << QString("document.querySelector('[name=v]').value = '\\u00e9\\u20ac\\u65e5\\ud83d\\ude00\\u0081';document.getElementById('go').click();")
        << QByteArray("/sink/w") << false << false << true;
    // The field name, the value and the file name all go through the page's multibyte charset,
    // while the file's contents are sent as they are.
    QTest::newRow("shift_jis page, multipart")
        << page("<form method=post enctype=multipart/form-data action='/sink/sj'><input name='v'><input name='\x96\xBC' value='\x93\xFA\x96\x7B'><input type=file name=f><button id=go>Go</button></form>", kHelpers)
        << QByteArray() << QByteArray("Shift_JIS")
        << QString("document.querySelector('[name=v]').value = '\\u65e5\\u672c\\u20ac\\uff71';"
                   "setFiles(document.querySelector('[name=f]'), [new File(['\\u65e5'], '\\u65e5\\u20ac.txt')]);"
                   "document.getElementById('go').click();")
        << QByteArray("/sink/sj") << false << false << true;
    // The list starts with a label the engine does not know. The empty _charset_ field shows the
    // charset the engine actually chose.
    QTest::newRow("accept-charset and _charset_")
        << page("<form method=post accept-charset='bogus, SJIS utf-8' action='/sink/ac'><input type=hidden name='_charset_'><input name='v'><button id=go>Go</button></form>")
        << QByteArray() << QByteArray("utf-8")
        << QString("document.querySelector('[name=v]').value = '\\u65e5\\u00e9';document.getElementById('go').click();")
        << QByteArray("/sink/ac") << false << false << true;
    // The submitter's own attributes override the form's get, action and enctype. The sink is
    // found by path even though the action has a query and a fragment.
    QTest::newRow("formaction, formmethod, formenctype on the submitter")
        << page("<form method=get action='/wrong'><input name='a' value='1 2'>"
                "<button id=go name='who' value='me' formaction='/sink/fa?q=1#frag' formmethod=post formenctype=multipart/form-data>Go</button></form>")
        << QByteArray() << QByteArray("utf-8") << QString("document.getElementById('go').click();")
        << QByteArray("/sink/fa") << false << false << true;
    // The submitter's formtarget opens a new window, so the navigation must come from m_popup.
    QTest::newRow("formtarget=_blank on the submitter")
        << page("<form method=post action='/sink/ft'><input name='a' value='popup'><button id=go name='b' value='x' formtarget=_blank>Go</button></form>")
        << QByteArray() << QByteArray("utf-8") << QString("document.getElementById('go').click();")
        << QByteArray("/sink/ft") << true << false << true;
    // No trigger: formPosts clicks 13 px right and 7 px below the image's corner. The body must
    // then contain pic.x=13&pic.y=7.
    QTest::newRow("image button clicked by the user")
        << page("<form method=post action='/sink/img'><input name='a' value='1'>"
                "<input type=image id=go name='pic' src='data:image/gif;base64,R0lGODlhAQABAAAAACw=' style='width:40px;height:30px'></form>")
        << QByteArray() << QByteArray("utf-8") << QString() << QByteArray("/sink/img") << false << true << true;
    // submit() adds no submitter entry, so the button's not=sent must not appear.
    QTest::newRow("submit() by script")
        << page("<form method=post action='/sink/s'><input name='a' value='1'><button name='not' value='sent'>Go</button></form>")
        << QByteArray() << QByteArray("utf-8") << QString("document.forms[0].submit();")
        << QByteArray("/sink/s") << false << false << true;
    // Only the named submitter, b2, adds its entry; b1's stays out.
    QTest::newRow("requestSubmit(submitter)")
        << page("<form method=post action='/sink/rs'><input name='a' value='1'><button id=b1 name='one' value='1'>1</button><button id=b2 name='two' value='2'>2</button></form>")
        << QByteArray() << QByteArray("utf-8") << QString("document.forms[0].requestSubmit(document.getElementById('b2'));")
        << QByteArray("/sink/rs") << false << false << true;
    // The frame's form is clicked from the top document, which can reach into it because both come
    // from the same server origin.
    QTest::newRow("form in a frame")
        << page("<iframe src='/frame'></iframe>")
        << page("<form method=post action='/sink/fr'><input name='in' value='frame'><button id=go>Go</button></form>")
        << QByteArray("utf-8") << QString("document.querySelector('iframe').contentDocument.getElementById('go').click();")
        << QByteArray("/sink/fr") << false << false << true;
    // The post navigates a subframe rather than the view's main page, and the view must still
    // report it.
    QTest::newRow("form targeting another frame")
        << page("<form method=post target=other action='/sink/tf'><input name='a' value='there'><button id=go>Go</button></form><iframe name=other></iframe>")
        << QByteArray() << QByteArray("utf-8") << QString("document.getElementById('go').click();")
        << QByteArray("/sink/tf") << false << false << true;
    QTest::newRow("form targeting a new window")
        << page("<form method=post target=_blank enctype=multipart/form-data action='/sink/nw'><input name='a' value='new'><button id=go>Go</button></form>")
        << QByteArray() << QByteArray("utf-8") << QString("document.getElementById('go').click();")
        << QByteArray("/sink/nw") << true << false << true;
    // This row and the next expect the body, unless it was read from the network, to be marked
    // uncertain and to carry a doubt.
    QTest::newRow("submit() into another frame")
        << page("<form method=post target=other action='/sink/sf'><input name='a' value='there'></form><iframe name=other></iframe>")
        << QByteArray() << QByteArray("utf-8") << QString("document.forms[0].submit();")
        << QByteArray("/sink/sf") << false << false << false;
    QTest::newRow("submit() into a new window")
        << page("<form method=post target=_blank action='/sink/sw'><input name='a' value='new'></form>")
        << QByteArray() << QByteArray("utf-8") << QString("document.forms[0].submit();")
        << QByteArray("/sink/sw") << true << false << false;
    // The form's listener adds one entry and the window's listener adds another and deletes 'a'.
    // The wire body shows the list after both, and the capture must match it.
    QTest::newRow("entries added by the page's formdata listeners")
        << page("<form method=post action='/sink/fd'><input name='a' value='1'><button id=go>Go</button></form>"
                "<script>document.forms[0].addEventListener('formdata', e => e.formData.append('added', 'by form'));"
                "window.addEventListener('formdata', e => { e.formData.append('late', 'by window'); e.formData.delete('a'); });</script>")
        << QByteArray() << QByteArray("utf-8") << QString("document.getElementById('go').click();")
        << QByteArray("/sink/fd") << false << false << true;
    // The name, the value and the file name hold a quote, a backslash, CR, LF and NUL. Shared by
    // the multipart and urlencoded rows that follow.
    const QString oddNames =
        "const f = document.forms[0]; const i = f.querySelector('[name=n]');"
        "i.name = 'q\"u\\'o\\\\te\\r\\nlf\\ncr\\rnul\\0end'; i.value = 'v\"\\r\\n\\0\\n';"
        "setFiles(f.querySelector('[type=file]'), [new File(['x'], 'f\"i\\rl\\ne\\0.txt')]);"
        "document.getElementById('go').click();";
    // The file input's own name holds a quote too, which multipart headers must escape.
    QTest::newRow("names and file names with quotes, CR, LF, NUL: multipart")
        << page("<form method=post enctype=multipart/form-data action='/sink/odd'><input name=n><input type=file name='file\"x'><button id=go>Go</button></form>", kHelpers)
        << QByteArray() << QByteArray("utf-8") << oddNames << QByteArray("/sink/odd") << false << false << true;
    // In a urlencoded form the file input contributes its file name, not its contents.
    QTest::newRow("names with quotes, CR, LF, NUL: urlencoded")
        << page("<form method=post action='/sink/oddu'><input name=n><input type=file name='file'><button id=go>Go</button></form>", kHelpers)
        << QByteArray() << QByteArray("utf-8") << oddNames << QByteArray("/sink/oddu") << false << false << true;
    // The button outside the form belongs to it through form=f, and its entry must be sent.
    QTest::newRow("submitter outside its form")
        << page("<form id=f method=post action='/sink/out'><input name='a' value='1'></form><button id=go form=f name='outside' value='yes'>Go</button>")
        << QByteArray() << QByteArray("utf-8") << QString("document.getElementById('go').click();")
        << QByteArray("/sink/out") << false << false << true;
    // The name holds a literal backslash, since HTML does not treat it as an escape. The value
    // starts with two LFs and has lone CRs.
    QTest::newRow("textarea line breaks, multipart")
        << page("<form method=post enctype=multipart/form-data action='/sink/ta'><textarea name='ta\\nx'></textarea><button id=go>Go</button></form>")
        << QByteArray() << QByteArray("utf-8")
        << QString("document.querySelector('textarea').value = '\\n\\nline\\r\\rlast\\r\\n';document.getElementById('go').click();")
        << QByteArray("/sink/ta") << false << false << true;

    // The engine names the charset it encodes in; a page's entry list says UTF-8.
    for (const char *enctype : {"application/x-www-form-urlencoded", "text/plain", "multipart/form-data"}) {
        // The two casings of the hidden field, one with a value of its own, show which entries the
        // engine rewrites in each enctype.
        QTest::newRow(qPrintable(QStringLiteral("_charset_ in a windows-1252 page, %1").arg(QLatin1String(enctype))))
            << page("<form method=post enctype='" + QByteArray(enctype) + "' action='/sink/cs'><input type=hidden name='_charset_'>"
                    "<input type=hidden name='_CHARSET_' value='kept?'><input name='v' value='caf\xE9'><button id=go>Go</button></form>")
            << QByteArray() << QByteArray("windows-1252") << QString("document.getElementById('go').click();")
            << QByteArray("/sink/cs") << false << false << true;
    }
    // The same check with submit(), which skips the submitter and the submit event.
    QTest::newRow("_charset_ in a windows-1252 page, submit()")
        << page("<form method=post action='/sink/cs2'><input type=hidden name='_charset_'><input name='v' value='caf\xE9'></form>")
        << QByteArray() << QByteArray("windows-1252") << QString("document.forms[0].submit();")
        << QByteArray("/sink/cs2") << false << false << true;
    // Documents the engine makes without loading them: a frame without an address, filled by its
    // parent, written or built with DOM calls, in the same task as the submission.
    QTest::newRow("form in a frame its parent wrote")
        << page("<iframe></iframe>") << QByteArray() << QByteArray("utf-8")
        << QString("const d = frames[0].document; d.open();"
                   "d.write(\"<form method=post action='/sink/dw'><input name=a value='written'><button name=b value=x>Go</button></form>\");"
                   "d.close(); d.forms[0].submit();")
        << QByteArray("/sink/dw") << false << false << false;
    QTest::newRow("form built in a new frame with DOM calls")
        << page("<p>x</p>") << QByteArray() << QByteArray("utf-8")
        << QString("const fr = document.createElement('iframe'); document.body.appendChild(fr);"
                   "const d = fr.contentDocument; const f = d.createElement('form'); f.method = 'post'; f.action = '/sink/dom';"
                   "const i = d.createElement('input'); i.name = 'a'; i.value = 'built'; f.appendChild(i); d.body.appendChild(f);"
                   "f.requestSubmit();")
        << QByteArray("/sink/dom") << false << false << false;
    // Reuses the /sink/ta path of the textarea row. init's clearing of requests and navigations
    // keeps the rows apart.
    QTest::newRow("submit() of a form built in a frame that never loaded")
        << page("<iframe></iframe>") << QByteArray() << QByteArray("utf-8")
        << QString("const d = frames[0].document; const f = d.createElement('form'); f.method = 'post'; f.action = '/sink/ta';"
                   "const i = d.createElement('input'); i.name = 'a'; i.value = 'built'; f.appendChild(i); d.body.appendChild(f);"
                   "f.submit();")
        << QByteArray("/sink/ta") << false << false << false;
    // The same written frame as above, but submitted in a later task. Here the row expects a
    // certain body.
    QTest::newRow("form in a written frame, submitted in a later task")
        << page("<iframe></iframe>") << QByteArray() << QByteArray("utf-8")
        << QString("const d = frames[0].document; d.open();"
                   "d.write(\"<form method=post action='/sink/tb'><input name=a value='written'></form>\");"
                   "d.close(); setTimeout(() => d.forms[0].requestSubmit(), 100);")
        << QByteArray("/sink/tb") << false << false << true;
    QTest::newRow("form built in a new frame, submitted in a later task")
        << page("<p>x</p>") << QByteArray() << QByteArray("utf-8")
        << QString("const fr = document.createElement('iframe'); document.body.appendChild(fr);"
                   "setTimeout(() => { const d = fr.contentDocument; const f = d.createElement('form'); f.method = 'post'; f.action = '/sink/tc';"
                   "const i = d.createElement('input'); i.name = 'a'; i.value = 'built'; f.appendChild(i); d.body.appendChild(f);"
                   "f.requestSubmit(); }, 100);")
        << QByteArray("/sink/tc") << false << false << true;
    // formPosts expects exactly one navigation to the sink and compares its body with the first
    // request the server records.
    QTest::newRow("one form submitted twice in one task")
        << page("<form method=post action='/sink/tw'><input name='a' value='first'></form>")
        << QByteArray() << QByteArray("utf-8")
        << QString("const f = document.forms[0]; f.submit(); f.a.value = 'second'; f.submit();")
        << QByteArray("/sink/tw") << false << false << true;
    QTest::newRow("requestSubmit twice in one task")
        << page("<form method=post action='/sink/rw'><input name='a' value='first'><button id=b name=b value=1>Go</button></form>")
        << QByteArray() << QByteArray("utf-8")
        << QString("const f = document.forms[0]; f.requestSubmit(); f.a.value = 'second'; f.requestSubmit(document.getElementById('b'));")
        << QByteArray("/sink/rw") << false << false << true;
    // new FormData(A) runs A's formdata steps with the same action as B, just before B really
    // posts into the frame. The captured body must be B's.
    QTest::newRow("a page's FormData of another form with the same action")
        << page("<form id=A method=post action='/sink/dc'><input name=a value='decoy'></form>"
                "<form id=B method=post target=other action='/sink/dc'><input name=b value='real'></form><iframe name=other src='/frame'></iframe>")
        << page("<p>other</p>") << QByteArray("utf-8")
        << QString("new FormData(document.getElementById('A')); document.getElementById('B').submit();")
        << QByteArray("/sink/dc") << false << false << true;
}

void TestBodyCapture::formPosts()
{
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, frameHtml);
    QFETCH(QByteArray, charset);
    QFETCH(QString, trigger);
    QFETCH(QByteArray, sink);
    QFETCH(bool, inPopup);
    QFETCH(bool, userClick);
    QFETCH(bool, certain);

    // Gives each row its own page address. For example, sink "/sink/u" becomes "/page/sink/u".
    const QByteArray path = "/page" + sink;
    m_server.route(path, HttpResponse::html(html, charset));
    // /frame is routed in every row, with an empty page when the row has no frame.
    m_server.route("/frame", HttpResponse::html(frameHtml, charset));
    loadPage(m_view.get(), path);
    // Waits until the iframe's source was requested, so the frame exists before the trigger
    // reaches into it.
    if (!frameHtml.isEmpty())
        QTRY_VERIFY(!m_server.requestsTo("/frame").isEmpty());
    QTest::qWait(100);
    // Drops the navigations of the page and frame loads, so only the trigger's navigations are
    // checked.
    m_navigations.clear();

    // Finds #go's corner with a script, then clicks 13 px right and 7 px down from it. For
    // example, a rect at (8.4, 8.0) gives a click at (21, 15). The image then reports 13 and 7
    // because the fractions were cut off.
    if (userClick) {
        QVariantList rect;
        bool done = false;
        m_view->page()->runJavaScript("(() => { const r = document.getElementById('go').getBoundingClientRect(); return [r.left, r.top]; })()",
                                      [&](const QVariant &v) { rect = v.toList(); done = true; });
        QTRY_VERIFY(done);
        QCOMPARE(rect.size(), 2);
        const QPoint at(int(rect[0].toDouble()) + 13, int(rect[1].toDouble()) + 7);
        // Clicks go to the focus proxy when the view has one, since that widget receives the
        // view's input.
        QWidget *target = m_view->focusProxy() ? m_view->focusProxy() : m_view.get();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    } else {
        runScript(m_view.get(), trigger);
    }

    QVERIFY(m_server.waitForRequest(sink));
    const HttpRequest request = m_server.requestsTo(sink).first();
    QCOMPARE(request.method, QByteArray("POST"));
    // Exactly one navigation to the sink: a second one would mean the post was reported twice.
    QTRY_COMPARE_WITH_TIMEOUT(navigationsTo(sink).size(), 1, 5000);
    const Navigation nav = navigationsTo(sink).first();
    QCOMPARE(nav.view, inPopup ? m_popup.get() : m_view.get());
    // The body may be delivered after the navigation signal, so it is polled.
    QTRY_VERIFY_WITH_TIMEOUT(nav.postData->hasBody(), 5000);

    compareWithWire(*nav.postData, request);
    // Stops the row as soon as the comparison has failed, so the checks below do not repeat the
    // failure.
    if (QTest::currentTestFailed())
        return;
    const QByteArray wire = request.body;
    QVERIFY(!wire.isEmpty());
    // Where the engine gives no way to be sure, the body is our best guess and says so; engines
    // that hand out bodies without files (Qt 6.7 on) leave no doubt about those.
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    const bool fromNetwork = !request.header("Content-Type").startsWith("multipart/");
#else
    const bool fromNetwork = false;
#endif
    // A body counts as certain when the row says so or when it came from the network, and its
    // doubt is empty exactly then. For example, "submit() into another frame" has certain false,
    // but a network body there must still be certain.
    QCOMPARE(nav.postData->source(), fromNetwork ? BodySource::Network : BodySource::Script);
    QCOMPARE(nav.postData->isCertain(), certain || fromNetwork);
    QCOMPARE(nav.postData->doubt().isEmpty(), certain || fromNetwork);
    // Only the sink's navigation may carry a body.
    expectNoOtherBodies(sink);
    // Lets the sink page finish loading, so the next row starts from a quiet view.
    waitUntilLoaded(m_view.get());
    if (userClick)
        QVERIFY2(wire.contains("pic.x=13&pic.y=7"), wire.constData());
}

// A GET form puts its entries in the query. Its navigation must get no body, even after half a
// second, and no capture may be left waiting.
void TestBodyCapture::getFormHasNoBody()
{
    m_server.route("/page/get", HttpResponse::html(page("<form action='/sink/get'><input name='a' value='1'><button id=go>Go</button></form>")));
    loadPage(m_view.get(), "/page/get");
    m_navigations.clear();
    runScript(m_view.get(), "document.getElementById('go').click();");
    QVERIFY(m_server.waitForRequest("/sink/get"));
    QCOMPARE(m_server.requestsTo("/sink/get").first().target, QByteArray("/sink/get?a=1"));
    QTRY_COMPARE(navigationsTo("/sink/get").size(), 1);
    QTest::qWait(500);
    QVERIFY(!navigationsTo("/sink/get").first().postData->hasBody());
    QCOMPARE(m_web->bodyCapture()->pairing().pendingCaptureCount(), 0);
}

void TestBodyCapture::redirect307ResendsBody_data()
{
    // The enctype is used in the form and, cut to its first four bytes, in the page path:
    // "/page/307mult" and "/page/307appl".
    QTest::addColumn<QByteArray>("enctype");
    QTest::newRow("multipart") << QByteArray("multipart/form-data");
    // Read from the network layer where the engine allows it; the 307's device comes drained.
    QTest::newRow("urlencoded") << QByteArray("application/x-www-form-urlencoded");
}

// Both navigations, the one to /redirect307 and the one after the 307, must carry the body the
// server received on their own request.
void TestBodyCapture::redirect307ResendsBody()
{
    QFETCH(QByteArray, enctype);
    const QByteArray path = "/page/307" + enctype.left(4);
    m_server.route(path, HttpResponse::html(page("<form method=post enctype=" + enctype + " action='/redirect307'><input name='a' value='again'><button id=go>Go</button></form>")));
    loadPage(m_view.get(), path);
    m_navigations.clear();
    runScript(m_view.get(), "document.getElementById('go').click();");
    QVERIFY(m_server.waitForRequest("/sink/after307"));
    const HttpRequest first = m_server.requestsTo("/redirect307").first();
    const HttpRequest second = m_server.requestsTo("/sink/after307").first();
    QCOMPARE(second.method, QByteArray("POST"));
    QTRY_COMPARE(navigationsTo("/redirect307").size(), 1);
    QTRY_COMPARE(navigationsTo("/sink/after307").size(), 1);
    // Pairs each navigation with the request it made, so a mismatch shows which hop was wrong.
    for (const auto &[nav, request] : {std::pair{navigationsTo("/redirect307").first(), first},
                                       std::pair{navigationsTo("/sink/after307").first(), second}}) {
        QTRY_VERIFY_WITH_TIMEOUT(nav.postData->hasBody(), 5000);
        compareWithWire(*nav.postData, request);
        if (QTest::currentTestFailed())
            return;
    }
}

// A POST the program loads itself is reported with its own body at once, certain, and a 307
// redirect of it sends that body again; nothing waits for a capture meanwhile.
void TestBodyCapture::aRequestTheProgramSendsCarriesItsOwnBody()
{
    // Gives the view a loaded page before the program's own request.
    loadPage(m_view.get(), "/sink/start");
    m_navigations.clear();
    // The length is given explicitly because the literal holds a NUL, which would otherwise end
    // it. The six bytes are 'x', '=', NUL, 0xff, CR and LF.
    const QByteArray body("x=\0\xff\r\n", 6);
    QWebEngineHttpRequest request(m_server.url("/redirect307"), QWebEngineHttpRequest::Post);
    request.setPostData(body);
    request.setHeader("Content-Type", "text/plain");
    m_view->LoadRequest(request);
    QVERIFY(m_server.waitForRequest("/sink/after307"));
    // Both hops must carry the identical bytes and content type, which shows that the 307 resent
    // the program's body.
    for (const QByteArray path : {"/redirect307", "/sink/after307"}) {
        const HttpRequest sent = m_server.requestsTo(path).first();
        QCOMPARE(sent.method, QByteArray("POST"));
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("Content-Type"), QByteArray("text/plain"));
    }
    QTRY_COMPARE(navigationsTo("/sink/after307").size(), 1);
    // No polling needed: the first hop was reported before the one after the redirect.
    QCOMPARE(navigationsTo("/redirect307").size(), 1);
    const PostDataRef first = navigationsTo("/redirect307").first().postData;
    // Checked at once, without waiting: the program's own body is already there when its
    // navigation is reported.
    QVERIFY(first->hasBody());
    QCOMPARE(first->body(), body);
    QCOMPARE(first->contentType(), QByteArray("text/plain"));
    QVERIFY(first->isCertain());
    const PostDataRef second = navigationsTo("/sink/after307").first().postData;
    QTRY_VERIFY(second->hasBody());
    QCOMPARE(second->body(), body);
    QVERIFY(second->isCertain());

    // A form posting to the same address right after gets its own body: nothing of the
    // program's request is left waiting to take it.
    m_server.route("/page/known", HttpResponse::html(page(
        "<form method=post action='/redirect307'><input name='a' value='real'><button id=go>Go</button></form>")));
    loadPage(m_view.get(), "/page/known");
    runScript(m_view.get(), "document.getElementById('go').click();");
    // The second navigation to /redirect307 is the form's, after the program's request.
    QTRY_COMPARE(navigationsTo("/redirect307").size(), 2);
    const PostDataRef form = navigationsTo("/redirect307").last().postData;
    QTRY_VERIFY(form->hasBody());
    QCOMPARE(form->body(), QByteArray("a=real"));
    QVERIFY(form->isCertain());

    // Long enough for a navigation waiting for a capture to be given an empty body instead.
    QTest::qWait(3500);
    // The program's bodies are unchanged after the wait, and nothing is left pending for either
    // address.
    QCOMPARE(first->body(), body);
    QCOMPARE(second->body(), body);
    BodyCapture *capture = m_web->bodyCapture();
    QCOMPARE(capture->pairing().pendingCaptureCount(true, m_server.url("/redirect307")), 0);
    QCOMPARE(capture->pairing().pendingCaptureCount(true, m_server.url("/sink/after307")), 0);
}

// new FormData(form) fires formdata as a submission does, but nothing is sent: it can at most
// give an uncertain capture, and the post that follows gets its own body, not the page's FormData.
void TestBodyCapture::pageFormDataIsNoSubmission()
{
    // The page's submit listener also builds a FormData during the real submission.
    m_server.route("/page/nfd", HttpResponse::html(page(
        "<form method=post action='/sink/nfd'><input name='a' value='before'><button id=go name='b' value='1'>Go</button></form>"
        "<script>document.forms[0].addEventListener('submit', e => { new FormData(e.target); });</script>")));
    loadPage(m_view.get(), "/page/nfd");
    BodyCapture *capture = m_web->bodyCapture();
    const QUrl sink = m_server.url("/sink/nfd");
    // A FormData built with no submission, after which the value changes.
    runScript(m_view.get(), "new FormData(document.forms[0]); document.forms[0].a.value = 'x';");
    QTest::qWait(300);
    // After the lone FormData, the count with false is zero and the count with true is one for the
    // sink.
    QCOMPARE(capture->pairing().pendingCaptureCount(false, sink), 0);
    QCOMPARE(capture->pairing().pendingCaptureCount(true, sink), 1);
    m_navigations.clear();
    // The body must reflect the value at the time of the click ('after') and the clicked button's
    // b=1, not the earlier FormData's state.
    runScript(m_view.get(), "new FormData(document.forms[0]); document.forms[0].a.value = 'after'; document.getElementById('go').click();");
    QVERIFY(m_server.waitForRequest("/sink/nfd"));
    QTRY_COMPARE(navigationsTo("/sink/nfd").size(), 1);
    const PostDataRef postData = navigationsTo("/sink/nfd").first().postData;
    QTRY_VERIFY(postData->hasBody());
    QCOMPARE(postData->body(), QByteArray("a=after&b=1"));
    QCOMPARE(m_server.requestsTo("/sink/nfd").first().body, postData->body());
    QTest::qWait(200);
    // Nothing is left pending under false once the real post has been paired.
    QCOMPARE(capture->pairing().pendingCaptureCount(false, sink), 0);
}

// A page freed and a new one made in the same place must not receive a request that its
// predecessor's interceptor reported.
void TestBodyCapture::aNewPageAtAnOldAddressGetsNothingOfIts()
{
    BodyCapture *capture = m_web->bodyCapture();
    const QUrl url = m_server.url("/sink/reused");
    // An optional reuses the same storage, so the second object is built where the first one lay.
    // The check below confirms that the setup really got the same address.
    std::optional<QObject> page;
    page.emplace();
    capture->navigationAccepted(&*page, url, false, PostDataRef::create());
    // The old page's request is left unmatched when the page is destroyed.
    capture->navigationRequested(&*page, url, "POST", false);  // matched to its page later
    QObject *const address = &*page;
    page.reset();
    page.emplace();
    QCOMPARE(&*page, address);
    auto fresh = PostDataRef::create();
    // The new page announces a POST to the same address. Only the old page's request could pair
    // with it.
    capture->navigationAccepted(&*page, url, false, fresh);
    // Taken for the new page's POST, the navigation would get an empty body that says none was
    // captured, once it has waited for one.
    QTest::qWait(3500);
    QVERIFY(!fresh->hasBody());
}

void TestBodyCapture::hostilePageCannotForge()
{
    // Imitations of capture messages in every shape a page could guess, synthetic submit and
    // formdata events with forged entries, then a real post to the same address.
    const QByteArray hostile = page(
        "<form method=post action='/sink/h'><input name='a' value='real'><button id=go>Go</button></form>"
        "<form id=fake method=post action='/sink/h'><input name='evil' value='3'></form>"
        "<script>"
        "const action = new URL('/sink/h', location.href).href;"
        "const forged = JSON.stringify({id: 'x.1', action: action, enctype: 'application/x-www-form-urlencoded', acceptCharset: '', charset: 'UTF-8', entries: [['evil', '1']], files: 0});"
        "function forge() {"
        "  for (const p of ['', ' ', 'S ', '0123456789abcdef0123456789abcdef ', '00000000000000000000000000000000 ', '%SECRET% ', 'SECRET ', 'undefined ', 'null '])"
        "    for (const kind of ['S ', 'C ', 'E ', ''])"
        "      for (const f of [console.log, console.info, console.warn, console.error, console.debug]) f(p + kind + forged);"
        "  const fd = new FormData(); fd.append('evil', '2');"
        "  document.forms[0].dispatchEvent(new FormDataEvent('formdata', {formData: fd, bubbles: true}));"
        "  document.forms[0].dispatchEvent(new FormDataEvent('formdata', {formData: fd, bubbles: true}));"
        "  document.forms[0].dispatchEvent(new SubmitEvent('submit', {bubbles: true, submitter: null}));"
        "  const fake = document.getElementById('fake');"
        "  new FormData(fake); new FormData(fake); setTimeout(() => new FormData(fake), 0);"
        "  new FormData(fake); queueMicrotask(() => new FormData(fake)); setTimeout(Reflect.construct, 0, FormData, [fake]);"
        "}"
        "forge();"
        "document.forms[0].addEventListener('submit', forge);"
        "</script>");
    m_server.route("/page/h", HttpResponse::html(hostile));
    loadPage(m_view.get(), "/page/h");
    BodyCapture *capture = m_web->bodyCapture();
    // Lets the load-time forgeries and their timers finish before the navigations are cleared.
    QTest::qWait(300);
    m_navigations.clear();
    // Forgeries come right before and right after the real click.
    runScript(m_view.get(), "forge(); document.getElementById('go').click(); forge();");
    QVERIFY(m_server.waitForRequest("/sink/h"));
    QTRY_COMPARE(navigationsTo("/sink/h").size(), 1);
    const PostDataRef postData = navigationsTo("/sink/h").first().postData;
    QTRY_VERIFY(postData->hasBody());
    // The decoy form's entries and the forged ones never reach the body.
    QCOMPARE(postData->body(), QByteArray("a=real"));
    QCOMPARE(m_server.requestsTo("/sink/h").first().body, postData->body());
    expectNoOtherBodies("/sink/h");

    // The same with submit(), which the engine announces with no submit event.
    loadPage(m_view.get(), "/page/h");
    QTest::qWait(300);
    // The first post's request to /sink/h would otherwise still be the first one recorded.
    m_server.clearRequests();
    m_navigations.clear();
    runScript(m_view.get(), "forge(); setTimeout(() => { document.forms[0].a.value = 'by submit'; document.forms[0].submit(); forge(); }, 50);");
    QVERIFY(m_server.waitForRequest("/sink/h"));
    QTRY_COMPARE(navigationsTo("/sink/h").size(), 1);
    const PostDataRef second = navigationsTo("/sink/h").first().postData;
    QTRY_VERIFY(second->hasBody());
    // The space in the value is encoded as '+'.
    QCOMPARE(second->body(), QByteArray("a=by+submit"));
    QCOMPARE(m_server.requestsTo("/sink/h").first().body, second->body());
    expectNoOtherBodies("/sink/h");
    Q_UNUSED(capture);
}

void TestBodyCapture::largeUploadKeepsUiAnswering()
{
    // 20 MiB, that is 20,971,520 bytes of file contents.
    const int size = 20 * 1024 * 1024;
    m_server.route("/page/big", HttpResponse::html(page(
        "<form method=post enctype=multipart/form-data action='/sink/big'><input name='a' value='1'><input type=file name=f><button id=go>Go</button></form>", kHelpers)));
    loadPage(m_view.get(), "/page/big");
    // The file is set before the navigations are cleared and the timer starts, so building it is
    // not counted as a stall.
    runScript(m_view.get(), QString("setFiles(document.querySelector('[name=f]'), [new File([bytes(%1)], 'big.bin')]);").arg(size));
    m_navigations.clear();

    // The UI thread's answer time: the longest gap between ticks of a 10 ms timer.
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(10);
    // Each tick records the gap since the previous one. With a 10 ms interval, a gap of 350 ms
    // means the UI thread was blocked for about 340 ms.
    connect(&tick, &QTimer::timeout, this, [&] {
        const qint64 t = clock.elapsed();
        longest = qMax(longest, t - last);
        last = t;
    });
    clock.start();
    tick.start();
    runScript(m_view.get(), "document.getElementById('go').click();");
    QVERIFY(m_server.waitForRequest("/sink/big", 60000));
    QTRY_COMPARE(navigationsTo("/sink/big").size(), 1);
    const PostDataRef postData = navigationsTo("/sink/big").first().postData;
    QTRY_VERIFY_WITH_TIMEOUT(postData->hasBody(), 60000);
    // Measured from the click script onwards, so the time to delivery covers the upload and its
    // capture.
    const qint64 deliveredAfter = clock.elapsed();
    // Keeps ticking briefly after delivery, so a stall just after the body arrives is caught too.
    QTest::qWait(200);
    tick.stop();

    const HttpRequest request = m_server.requestsTo("/sink/big").first();
    // The body is larger than the file because of the multipart headers and the other entry.
    QVERIFY(request.body.size() > size);
    compareWithWire(*postData, request);
    if (QTest::currentTestFailed())
        return;
    qInfo("20 MB upload: body delivered after %lld ms; longest UI thread stall %lld ms", deliveredAfter, longest);
    // The longest gap between ticks must stay under 400 ms.
    QVERIFY2(longest < 400, qPrintable(QString::number(longest)));
}

void TestBodyCapture::filesFromTheFileChooser()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray bytes;
    // 700,000 patterned bytes, so a file read in the wrong order or cut short shows in the
    // comparison.
    for (int i = 0; i < 700000; ++i)
        bytes += char((i * 13 + 5) & 255);
    // The first file's name holds a space and quotes, which the multipart header must carry.
    const QString a = dir.filePath("disk \"file\".bin"), b = dir.filePath("notes.txt");
    for (const auto &[path, content] : {std::pair{a, bytes}, std::pair{b, QByteArray("plain\ntext")}}) {
        // The file is closed when f leaves the scope, so its contents are on disk before the page
        // picks it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // A view of its own, not made through newView. Its navigations are recorded through the
    // chooser page's own signal instead.
    TWebBrowser view(m_web);
    view.resize(400, 300);
    auto *chooser = new ChooserPage(&view, {a, b});
    connect(chooser, &WebPage::navigationStarting, this, [this, &view](const QString &url, const PostDataRef &postData) {
        m_navigations.append({&view, url, postData});
    });
    view.setPage(chooser);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The file input sits at the top-left corner, 200 by 40 px, so a click at (50, 20) hits it.
    // The button is placed below it.
    m_server.route("/page/chooser", HttpResponse::html(page(
        "<form method=post enctype=multipart/form-data action='/sink/chooser'>"
        "<input type=file name=f multiple id=pick style='position:absolute;left:0;top:0;width:200px;height:40px'>"
        "<button id=go style='position:absolute;left:0;top:60px'>Go</button></form>")));
    bool loaded = false;
    // Becomes true once a load succeeds and stays true through later loads.
    connect(chooser, &QWebEnginePage::loadFinished, this, [&](bool ok) { loaded = loaded || ok; });
    chooser->load(m_server.url("/page/chooser"));
    QTRY_VERIFY_WITH_TIMEOUT(loaded, 15000);
    QWidget *target = view.focusProxy() ? view.focusProxy() : &view;
    QTest::qWait(200);
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(50, 20));
    QTRY_COMPARE_WITH_TIMEOUT(chooser->asked, 1, 5000);
    bool picked = false;
    // Each retry runs the query again and then reads picked, which the previous query's callback
    // set, through the comma operator.
    QTRY_VERIFY_WITH_TIMEOUT((chooser->runJavaScript("document.getElementById('pick').files.length",
                                                     [&](const QVariant &v) { picked = v.toInt() == 2; }),
                              picked), 5000);
    m_navigations.clear();
    chooser->runJavaScript("document.getElementById('go').click();");
    QVERIFY(m_server.waitForRequest("/sink/chooser"));
    QTRY_COMPARE(navigationsTo("/sink/chooser").size(), 1);
    const PostDataRef postData = navigationsTo("/sink/chooser").first().postData;
    QTRY_VERIFY_WITH_TIMEOUT(postData->hasBody(), 10000);
    const HttpRequest request = m_server.requestsTo("/sink/chooser").first();
    // The file's full contents must be on the wire.
    QVERIFY(request.body.contains(bytes));
    // Files on disk are never read from the network layer (Qt 6.8 crashes on them).
    QCOMPARE(postData->source(), BodySource::Script);
    compareWithWire(*postData, request);
}

// The second post goes to the address the page before it posted to, with other entries: it must
// get its own body, never the first one's nor a part of it.
void TestBodyCapture::aPageAfterAPostToTheSameAddressGetsItsOwnBody_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("sink");
    QTest::addColumn<bool>("byScript");
    // The server's answer posts back to /confirm with another token, the selections in another
    // order and post=yes.
    QTest::newRow("confirmation page") << page(
        "<form method=post action='/confirm'><input type=hidden name=token value='first'>"
        "<input type=hidden name=action value=delete><input type=hidden name=select_across value=0>"
        "<input type=checkbox name=sel value=2 checked><input type=checkbox name=sel value=1 checked>"
        "<button id=go name=index value=0>Go</button></form>") << QByteArray("/confirm") << false;
    // Preview is clicked first. The server's answer puts id=go on Save, so the second click saves.
    QTest::newRow("preview, then save") << page(
        "<form method=post action='/edit'><textarea name=text>edited</textarea>"
        "<button id=go name='do[preview]' value=1>Preview</button><button name='do[save]' value=1>Save</button></form>")
        << QByteArray("/edit") << false;
    QTest::newRow("requestSubmit") << page(
        "<form method=post action='/confirm'><input name=token value='first'><input name=sel value=2>"
        "<button id=go name=do value=it>Go</button></form>") << QByteArray("/confirm") << true;
}

void TestBodyCapture::aPageAfterAPostToTheSameAddressGetsItsOwnBody()
{
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, sink);
    QFETCH(bool, byScript);
    const QByteArray path = "/page/same" + sink;
    m_server.route(path, HttpResponse::html(html));
    loadPage(m_view.get(), path);
    m_navigations.clear();
    // Each round waits until the server and the navigation list both count this post, then for the
    // answer page to load, so the second click hits the server's page.
    for (int post = 1; post <= 2; ++post) {
        QTest::qWait(300);
        runScript(m_view.get(), byScript && post == 1 ? "document.forms[0].requestSubmit(document.getElementById('go'));"
                                                      : "document.getElementById('go').click();");
        QTRY_COMPARE_WITH_TIMEOUT(m_server.requestsTo(sink).size(), post, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(navigationsTo(sink).size(), post, 5000);
        waitUntilLoaded(m_view.get());
    }
    for (int i = 0; i < 2; ++i) {
        // The i-th navigation is paired with the i-th request, so each post must get its own body.
        const PostDataRef postData = navigationsTo(sink).at(i).postData;
        QTRY_VERIFY_WITH_TIMEOUT(postData->hasBody(), 5000);
        compareWithWire(*postData, m_server.requestsTo(sink).at(i));
        if (QTest::currentTestFailed())
            return;
        // Each body must be certain. On failure, the doubt text is shown.
        QVERIFY2(postData->isCertain(), qPrintable(postData->doubt()));
    }
    // No capture may remain for the address once both posts are paired.
    QCOMPARE(m_web->bodyCapture()->pairing().pendingCaptureCount(true, m_server.url(sink)), 0);
}

// The device as the engine hands it: unopened, read once; open already means read already (the
// engine hands the drained device again after a 307). Nothing beyond the limit is taken.
void TestBodyCapture::aBodyDeviceIsReadOnceWhole()
{
    QByteArray bytes("a=1&b=%00");
    QBuffer device(&bytes);
    // "a=1&b=%00" is 9 bytes, within the limit of 64, and the unopened buffer gives all of them.
    QCOMPARE(RequestInterceptor::readWholeBody(&device, 64), std::optional<QByteArray>(bytes));
    // The device is open after the first read, so a second read gives nothing.
    QCOMPARE(RequestInterceptor::readWholeBody(&device, 64), std::nullopt);
    QBuffer large(&bytes);
    // A limit of 8 for 9 bytes gives nothing rather than a shortened body.
    QCOMPARE(RequestInterceptor::readWholeBody(&large, bytes.size() - 1), std::nullopt);
    QByteArray none;
    QBuffer empty(&none);
    // An empty body gives an empty array rather than nullopt, so it stays distinct from no body.
    QCOMPARE(RequestInterceptor::readWholeBody(&empty, 64), std::optional<QByteArray>(QByteArray()));
    QCOMPARE(RequestInterceptor::readWholeBody(nullptr, 64), std::nullopt);
    // Only urlencoded and text/plain bodies may be read. Multipart and an empty type may not.
    QVERIFY(RequestInterceptor::bodyIsSafeToRead("application/x-www-form-urlencoded"));
    QVERIFY(RequestInterceptor::bodyIsSafeToRead("text/plain"));
    QVERIFY(!RequestInterceptor::bodyIsSafeToRead("multipart/form-data; boundary=x"));
    QVERIFY(!RequestInterceptor::bodyIsSafeToRead(""));
}

// Qt 6.8's request body device is right only when the whole body comes in one read: reads of 16 KiB
// repeat the start of a block from byte 16,385 on. Bodies around that edge and well past it.
void TestBodyCapture::networkBodiesAcrossTheReadFault_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("enctype");
    // 0: a form without entries, whose body is empty.
    for (const int size : {0, 15 * 1024, 16 * 1024, 17 * 1024, 1024 * 1024}) {
        for (const char *enctype : {"application/x-www-form-urlencoded", "text/plain"})
            QTest::addRow("%d bytes, %s", size, enctype) << size << QByteArray(enctype);
    }
}

void TestBodyCapture::networkBodiesAcrossTheReadFault()
{
    QFETCH(int, size);
    QFETCH(QByteArray, enctype);
    // For example, "/page/read16384text" or "/page/read0appl".
    const QByteArray path = "/page/read" + QByteArray::number(size) + enctype.left(4);
    m_server.route(path, HttpResponse::html(page(
        "<form method=post enctype='" + enctype + "' action='/sink/read'><textarea name=t></textarea>"
        "<button id=go>Go</button></form>")));
    loadPage(m_view.get(), path);
    // A value whose bytes all differ from those 16 KiB before them, so a repeated block shows.
    // "t=" and the value; text/plain ends the line with CR LF.
    const int valueSize = size - 2 - (enctype == "text/plain" ? 2 : 0);
    // With the textarea removed, the form has no entries at all.
    if (size == 0)
        runScript(m_view.get(), "document.forms[0].t.remove();");
    else
        runScript(m_view.get(), QString("{ let v = ''; for (let i = 0; v.length < %1; ++i) v += (i % 9973).toString(36) + 'x';"
                                        " document.forms[0].t.value = v.slice(0, %1); }").arg(valueSize));
    m_navigations.clear();
    BodyCapture *capture = m_web->bodyCapture();
    // The pairing's count of encoding differences must not grow during this post.
    const int differencesBefore = capture->pairing().encodingDifferences();
    runScript(m_view.get(), "document.getElementById('go').click();");
    QVERIFY(m_server.waitForRequest("/sink/read"));
    QTRY_COMPARE(navigationsTo("/sink/read").size(), 1);
    const PostDataRef postData = navigationsTo("/sink/read").first().postData;
    QTRY_VERIFY_WITH_TIMEOUT(postData->hasBody(), 5000);
    const HttpRequest request = m_server.requestsTo("/sink/read").first();
    // The wire body has exactly the planned size, which shows that the value was built as
    // intended.
    QCOMPARE(request.body.size(), qsizetype(size));
    compareWithWire(*postData, request);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(postData->isCertain());
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    QCOMPARE(postData->source(), BodySource::Network);
#else
    QCOMPARE(postData->source(), BodySource::Script);
#endif
    // No new encoding difference was counted for this body.
    QCOMPARE(capture->pairing().encodingDifferences(), differencesBefore);
    waitUntilLoaded(m_view.get());
    QTest::qWait(100);
    // Once the page has loaded, nothing may be left pending for the sink.
    QCOMPARE(capture->pairing().pendingCaptureCount(true, m_server.url("/sink/read")), 0);
}

// With QApplication included, QTEST_MAIN creates a QApplication, which the widget views need.
QTEST_MAIN(TestBodyCapture)
#include "tst_bodycapture.moc"
