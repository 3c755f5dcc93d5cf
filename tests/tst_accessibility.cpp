// The running main window as assistive technology reads it through Qt's accessibility
// interfaces: the recorded list as a table, named toolbar, panels and banner, and the Tab order.

#include "tests/support/apptestsupport.h"
#include "tests/support/httpserver.h"
#include "app/surftoolbar.h"
#include "addressbox/addresscombo.h"
#include "app/tsurfwindow2.h"
#include "banner/tbannerpanel.h"
#include "banner/tbannerpicture.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QWebEngineView>

using namespace apptest;

namespace {

// Every interface under root, depth first; the web page's own tree is left out.
QList<QAccessibleInterface *> walk(QAccessibleInterface *root)
{
    // The root goes in before its children, so the list is depth first. A null root gives an empty
    // list, which ends that branch of the recursion. A web view's own interface is kept but
    // nothing below it, so counts over the tree never include anything from the loaded page.
    QList<QAccessibleInterface *> out;
    if (!root)
        return out;
    out.append(root);
    if (qobject_cast<QWebEngineView *>(root->object()))
        return out;
    for (int i = 0; i < root->childCount(); ++i)
        out += walk(root->child(i));
    return out;
}

// Order is kept from the input list. Interfaces flagged invisible are dropped, so a hidden widget,
// such as a closed banner, never matches a role here.
QList<QAccessibleInterface *> withRole(const QList<QAccessibleInterface *> &all, QAccessible::Role role)
{
    QList<QAccessibleInterface *> out;
    for (QAccessibleInterface *iface : all)
        if (iface->role() == role && !iface->state().invisible)
            out.append(iface);
    return out;
}

// Returns the first visible interface with this role whose Name is exactly the given text, or
// nullptr; callers test the pointer with QVERIFY.
QAccessibleInterface *named(const QList<QAccessibleInterface *> &all, QAccessible::Role role, const QString &name)
{
    for (QAccessibleInterface *iface : withRole(all, role))
        if (iface->text(QAccessible::Name) == name)
            return iface;
    return nullptr;
}

// The column-0 texts of the table's data rows: what is read, and the whole text.
QStringList columnNames(QAccessibleTableInterface *table)
{
    // rowCount of the table interface counts data rows only, so the header row is never read here.
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << table->cellAt(row, 0)->text(QAccessible::Name);
    return out;
}

// Registered as the https handler through QDesktopServices::setUrlHandler, which calls the slot by
// its name "open". Every https address the program opens during the run is recorded here instead
// of starting a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Grows for the whole run, so tests compare against a count taken before they act.
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// One window, server and catcher are shared by all tests, and the tests run in declaration order.
// A navigation adds a list row and the banner test hides the banner, so later tests see that
// state.
class TestAccessibility : public QObject
{
    Q_OBJECT
    std::unique_ptr<TSurfWindow> w;
    HttpServer server;
    UrlCatcher catcher;

    // The tree is walked again on every call, so it reflects changes such as a banner that was
    // just hidden.
    QList<QAccessibleInterface *> tree() { return walk(QAccessible::queryAccessibleInterface(w.get())); }
    QAccessibleTableInterface *listTable()
    {
        // Returns nullptr when the "surfdata" grid has no accessible interface; callers check the
        // result with QVERIFY.
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(child<TListGrid>(&*w, "surfdata"));
        return iface ? iface->tableInterface() : nullptr;
    }

private slots:
    void initTestCase()
    {
        // The server must be listening before routes are added and addresses are built from it.
        QVERIFY(server.listen());
        server.route("/next", HttpResponse::html("<html><body><p>next</p></body></html>"));
        // Installed before the window opens, so any https address opened at any point in the run
        // reaches the catcher.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        w = openWindow();
        QVERIFY(w->isVisible());
    }
    void cleanupTestCase()
    {
        // The handler is removed before the window is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        w.reset();
    }

    void theListIsATableWithTheHomePage()
    {
        const QList<QAccessibleInterface *> all = tree();
        const QList<QAccessibleInterface *> tables = withRole(all, QAccessible::Table);
        // Exactly one visible table in the whole window. Tables inside the web page are never
        // counted, because walk stops at the view.
        QCOMPARE(tables.size(), 1);
        QAccessibleInterface *table = tables.first();
        QCOMPARE(table->object(), child<TListGrid>(&*w, "surfdata"));
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("URL list"));
        QAccessibleTableInterface *t = table->tableInterface();
        QVERIFY(t);
        QCOMPARE(t->columnCount(), 2);
        QStringList headers;
        // Only headers whose parent is this table are taken, so headers of any other view cannot
        // mix in.
        for (QAccessibleInterface *iface : withRole(all, QAccessible::ColumnHeader))
            if (iface->parent() == table)
                headers << iface->text(QAccessible::Name);
        QCOMPARE(headers, (QStringList{QStringLiteral("URL"), QStringLiteral("POST-DATA")}));
        // On failure the message lists every row read, joined with '|'.
        QVERIFY2(columnNames(t).contains(QString::fromLatin1(TSurfWindow::kHomePage)),
                 qPrintable(columnNames(t).join(QLatin1Char('|'))));
        // The table lies in the named list panel.
        QAccessibleInterface *panel = table->parent();
        QCOMPARE(panel->role(), QAccessible::Pane);
        QCOMPARE(panel->text(QAccessible::Name), QStringLiteral("Recorded navigations"));
    }

    void aNavigationAddsARowThatIsRead()
    {
        QAccessibleTableInterface *t = listTable();
        QVERIFY(t);
        // Counting first keeps the test independent of how many rows earlier tests left behind.
        const int before = t->rowCount();
        const QString address = server.urlString("/next");
        child<TAddressCombo>(&*w, "AddressBox")->SetText(address);
        w->gotobutton2Click();
        QVERIFY(waitForLoad(child<TWebBrowser>(&*w, "WebBrowser2")));
        // The row appears only after the page load is recorded, so the count is polled.
        QTRY_COMPARE(t->rowCount(), before + 1);
        QAccessibleInterface *cell = t->cellAt(t->rowCount() - 1, 0);
        // A link reads as the list draws it; its whole address is the description.
        QCOMPARE(cell->text(QAccessible::Name), address.mid(address.indexOf(QLatin1String("://")) + 3));
        QCOMPARE(cell->text(QAccessible::Description), address);
        QVERIFY(cell->state().linked);
        QCOMPARE(cell->tableCellInterface()->columnHeaderCells().first()->text(QAccessible::Name),
                 QStringLiteral("URL"));
        // The cell must also be reachable from the window through walk, so the table has to expose
        // its cells as children.
        QVERIFY(tree().contains(cell));
    }

    void toolbarAndPanelsAreNamed_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        // Each role is carried as an int and cast back to QAccessible::Role in the test function.
        QTest::newRow("toolbar") << int(QAccessible::ToolBar) << "Toolbar";
        QTest::newRow("address row") << int(QAccessible::Pane) << "Address";
        QTest::newRow("web view's panel") << int(QAccessible::Pane) << "Web page";
        QTest::newRow("list panel") << int(QAccessible::Pane) << "Recorded navigations";
        QTest::newRow("Go!") << int(QAccessible::Button) << "Go!";
        QTest::newRow("Back") << int(QAccessible::Button) << "Back";
        QTest::newRow("Save URLs") << int(QAccessible::Button) << "Save URLs";
    }
    void toolbarAndPanelsAreNamed()
    {
        QFETCH(int, role);
        QFETCH(QString, name);
        QVERIFY(named(tree(), QAccessible::Role(role), name));
    }

    void toolbarHoldsItsButtons()
    {
        QAccessibleInterface *bar = named(tree(), QAccessible::ToolBar, QStringLiteral("Toolbar"));
        QVERIFY(bar);
        QCOMPARE(bar->object(), child<SurfToolBar>(&*w, "ToolBar1"));
        QStringList buttons;
        // Only direct children with the Button role are taken, in child order. Any other role
        // among the children is passed over, and the order is part of the comparison.
        for (int i = 0; i < bar->childCount(); ++i)
            if (bar->child(i)->role() == QAccessible::Button)
                buttons << bar->child(i)->text(QAccessible::Name);
        QCOMPARE(buttons, (QStringList{"Back", "Forward", "Stop", "Add URL", "Delete URL", "Clear URLs",
                                       "Save URLs", "Close"}));
        // "Close" ends the program, and says so apart from a banner's "Close".
        QAccessibleInterface *close = named(walk(bar), QAccessible::Button, QStringLiteral("Close"));
        // The Close button is looked up only below the toolbar, so the banner's own "Close" cannot
        // match.
        QVERIFY(close);
        QCOMPARE(close->text(QAccessible::Description), QStringLiteral("Closes Trailscribe"));
    }

    void theShownBannerIsNamedAndWorks()
    {
        // withRole drops invisible groupings, so only a banner that is being shown can be counted.
        const QList<QAccessibleInterface *> groups = withRole(tree(), QAccessible::Grouping);
        QList<QAccessibleInterface *> banners;
        for (QAccessibleInterface *g : groups)
            if (qobject_cast<TBannerPanel *>(g->object()))
                banners << g;
        QCOMPARE(banners.size(), 1); // only the shown one
        QAccessibleInterface *banner = banners.first();
        auto *panel = qobject_cast<TBannerPanel *>(banner->object());
        QVERIFY(panel->isVisible());
        QVERIFY2(banner->text(QAccessible::Name).startsWith(QLatin1String("Sponsored by ")),
                 qPrintable(banner->text(QAccessible::Name)));
        QCOMPARE(banner->text(QAccessible::Description), QStringLiteral("Tavorink Trailscribe is sponsored by:"));

        QAccessibleInterface *link = nullptr;
        QAccessibleInterface *close = nullptr;
        for (int i = 0; i < banner->childCount(); ++i) {
            QAccessibleInterface *c = banner->child(i);
            // indexOfChild must give back the same index that child(i) was called with, for every
            // child.
            QCOMPARE(banner->indexOfChild(c), i);
            // If several links or buttons are present, the last one of each role is the one kept.
            if (c->role() == QAccessible::Link)
                link = c;
            if (c->role() == QAccessible::Button)
                close = c;
        }
        QVERIFY(link);
        QCOMPARE(link->object(), panel->Picture());
        // section takes the text before the first colon: a link named "Name: rest" requires a
        // banner Name ending in "Name".
        QVERIFY(banner->text(QAccessible::Name).endsWith(link->text(QAccessible::Name).section(QLatin1Char(':'), 0, 0)));
        QVERIFY(close);
        QCOMPARE(close->text(QAccessible::Name), QStringLiteral("Close"));
        QCOMPARE(close->text(QAccessible::Description), QStringLiteral("Hides this banner"));
        // The close square lies inside the banner's rectangle, and hit testing at its centre
        // returns it, so pointing at the square reaches that button.
        QVERIFY(banner->rect().contains(close->rect()));
        QCOMPARE(banner->childAt(close->rect().center().x(), close->rect().center().y()), close);

        // Pressing the picture is the banner click; pressing the close square hides the banner.
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Exactly one address is caught, which relies on nothing earlier in the run having opened
        // an https address.
        QCOMPARE(catcher.opened.size(), 1);
        QVERIFY(catcher.opened.first().toString().endsWith(QLatin1String("?Ref=TrailscribeFreeware")));
        close->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // Hiding may take effect later, so the check is polled.
        QTRY_VERIFY(!panel->isVisible());
        for (QAccessibleInterface *g : withRole(tree(), QAccessible::Grouping))
            QVERIFY(!qobject_cast<TBannerPanel *>(g->object()));
    }

    // Without a browser to start (no handler, nothing on the path), a banner click says so.
    void sponsorClickWithoutABrowser()
    {
        // With no handler, PATH pointing nowhere and both browser variables unset, opening the
        // address has nothing to start.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        // qgetenv gives a null array for an unset variable, so the guard puts BROWSER back only
        // when it was set before.
        const QByteArray path = qgetenv("PATH");
        const QByteArray browser = qgetenv("BROWSER");
        qputenv("PATH", "/nonexistent");
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
        // The guard also runs when a failing QCOMPARE returns from the function early, so the
        // environment and the handler are put back either way.
        auto restore = qScopeGuard([&] {
            qputenv("PATH", path);
            if (!browser.isNull())
                qputenv("BROWSER", browser);
            QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        });
        auto *status = child<QStatusBar>(&*w, "StatusBar1");
        status->clearMessage();
        w->BannerPicture1Click(nullptr);
        QCOMPARE(status->currentMessage(),
                 QStringLiteral("No web browser could be started for https://www.tavorink.com/sponsor?Ref=TrailscribeFreeware."));
        // With one, nothing is said.
        restore.dismiss();
        qputenv("PATH", path);
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        status->clearMessage();
        // The count is taken first, so the check below is against exactly one more address.
        const qsizetype opened = catcher.opened.size();
        w->BannerPicture1Click(nullptr);
        QCOMPARE(catcher.opened.size(), opened + 1);
        // An empty message means no failure was reported.
        QCOMPARE(status->currentMessage(), QString());
    }

    void tabOrder()
    {
        // Key events reach the focus widget only in an active window, so the test waits for
        // activation first.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        child<QToolButton>(&*w, "ToolButton1")->setFocus(Qt::TabFocusReason);
        QVERIFY(child<QToolButton>(&*w, "ToolButton1")->hasFocus());
        const QList<QWidget *> expected{child<QToolButton>(&*w, "ToolButton2"), child<QToolButton>(&*w, "ToolButton5"), child<QToolButton>(&*w, "ToolButton10"), child<QToolButton>(&*w, "ToolButton12"),
                                        child<QToolButton>(&*w, "ToolButton13"), child<QToolButton>(&*w, "ToolButton6"), child<QToolButton>(&*w, "ToolButton7"), child<TAddressCombo>(&*w, "AddressBox"),
                                        child<QPushButton>(&*w, "gotobutton")};
        for (QWidget *next : expected) {
            // Each Tab goes to whatever holds the focus at that moment, so the loop follows the
            // real chain.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *f = QApplication::focusWidget();
            // Focus landing inside the expected widget also counts, as when the address box passes
            // it to its edit field.
            QVERIFY2(f == next || next->isAncestorOf(f),
                     qPrintable(QStringLiteral("expected %1, got %2").arg(next->objectName(),
                                                                         f ? f->objectName() : QString())));
        }
        // One more Tab after the "gotobutton" button must reach the web view. The view takes focus
        // asynchronously, so the check is polled.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_VERIFY2(child<TWebBrowser>(&*w, "WebBrowser2")->isAncestorOf(QApplication::focusWidget()),
                     qPrintable(QApplication::focusWidget()->metaObject()->className() + QStringLiteral(" ")
                                + QApplication::focusWidget()->objectName()));

        // Backwards from the list lands in the page.
        child<TListGrid>(&*w, "surfdata")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(child<TListGrid>(&*w, "surfdata"), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(child<TWebBrowser>(&*w, "WebBrowser2")->isAncestorOf(QApplication::focusWidget()));
        // A click on a toolbar button leaves the focus where it was.
        child<TListGrid>(&*w, "surfdata")->setFocus(Qt::TabFocusReason);
        // The list must still hold the focus after the toolbar click.
        QTest::mouseClick(child<QToolButton>(&*w, "ToolButton5"), Qt::LeftButton);
        QVERIFY(child<TListGrid>(&*w, "surfdata")->hasFocus());
    }

    void externalWindowIsNamed()
    {
        w->externalWindow()->show();
        // The window must be exposed before its tree is walked.
        QVERIFY(QTest::qWaitForWindowExposed(w->externalWindow()));
        const QList<QAccessibleInterface *> all = walk(QAccessible::queryAccessibleInterface(w->externalWindow()));

        QVERIFY(named(all, QAccessible::Pane, QStringLiteral("Address")));
        QAccessibleInterface *url = named(all, QAccessible::EditableText, QStringLiteral("URL"));
        QVERIFY(url);
        QCOMPARE(url->object(), child<QLineEdit>(w->externalWindow(), "url1"));
        QVERIFY(named(all, QAccessible::Button, QStringLiteral("Close Window")));
        // At least one visible separator must be present; their number is not checked.
        QVERIFY(!withRole(all, QAccessible::Separator).isEmpty());
        // Hidden again so that tests which run later do not see it.
        w->externalWindow()->hide();
    }
};

TS_APP_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
