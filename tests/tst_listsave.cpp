#include "app/listcommands.h"
#include "tests/support/testgrid.h"
#include "common/errorreport.h"
#include "core/csvwriter.h"
#include "core/harwriter.h"
#include "core/htmlwriter.h"
#include "core/listcolumn.h"
#include "core/listgriderror.h"
#include "core/recordingsession.h"
#include "core/requestlistmodel.h"
#include "tests/support/testfiles.h"
#include "urllist/listgrid.h"

#include <QApplication>
#include <QDialog>
#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

Q_DECLARE_METATYPE(ListCommands::SaveKind)

namespace {

// A window with the list and its commands, the list holding form posts.
struct Fixture
{
    QWidget window;
    TListGrid *list = new TestGrid(&window);
    ListCommands commands{list, &window};

    explicit Fixture(int rows)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(list);
        window.resize(600, 400);
        window.show();
        RecordingSession *model = list->session();
        model->resizeRows(rows);
        const QByteArray body = "q=" + QByteArray(2000, 'x') + "&n=\"quoted\", \r\n";
        for (int r = 0; r < rows; ++r) {
            model->setCellText(model->idAt(r), UrlColumn, "http://example.test/p?i=" + QByteArray::number(r));
            RequestRecord request;
            request.method = "POST";
            request.body = body + QByteArray::number(r);
            request.contentType = "application/x-www-form-urlencoded";
            request.window = RequestWindow::Main;
            request.recorded = QDateTime::fromMSecsSinceEpoch(1765000000000 + r, QTimeZone::utc());
            model->setBody(model->idAt(r), request);
        }
    }

    // The file that a save without progress writes (a HAR file without secrets, as the menu's
    // save writes it unless asked otherwise).
    QByteArray plainBytes(ListCommands::SaveKind kind, const QString &name) const
    {
        switch (kind) {
        case ListCommands::SaveKind::Csv:
            list->SaveCsv(name);
            break;
        case ListCommands::SaveKind::Html:
            list->SaveHtml(name);
            break;
        case ListCommands::SaveKind::Har:
            SaveHar(harRows(*list->session()), name, {}, HarSecrets::LeftOut);
            break;
        }
        return readFile(name);
    }

    // Calls onShown once the save's progress dialog is on screen.
    void whenProgressShows(const std::function<void(QProgressDialog *)> &onShown)
    {
        auto *watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, &window, [this, watch, onShown] {
            auto *dialog = window.findChild<QProgressDialog *>(QStringLiteral("SaveProgress1"));
            if (dialog && dialog->isVisible()) {
                watch->stop();
                onShown(dialog);
            }
        });
        watch->start(0);
    }

    // Runs a save command, answering its save dialog with name; tick sets the dialog's "Include
    // cookies, passwords and tokens" first. Gives whether that box was shown, and checked, as the
    // dialog opened.
    std::pair<bool, bool> saveThroughDialog(void (ListCommands::*command)(), const QString &name, bool tick)
    {
        std::pair<bool, bool> shown{false, false};
        auto *watch = new QTimer(&window);
        QObject::connect(watch, &QTimer::timeout, &window, [&, watch] {
            auto *dialog = window.findChild<QFileDialog *>(QStringLiteral("SaveDialog1"));
            if (!dialog || !dialog->isVisible())
                return;
            watch->stop();
            watch->deleteLater();
            auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("IncludeSecrets1"));
            QVERIFY(box);
            shown = {box->isVisible(), box->isChecked()};
            box->setChecked(tick);
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(edit);
            edit->setText(name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        watch->start(10);
        (commands.*command)();
        return shown;
    }
};

// Runs open, which shows a dialog of the active window owner and waits for it, and clicks a
// button of another window of the program while the dialog is up. True when the click got through.
bool otherWindowTakesClicksWhile(QWidget *owner, const std::function<void()> &open)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("other window"));
    auto *button = new QPushButton(QStringLiteral("Click"), &other);
    button->resize(120, 40);
    other.resize(200, 80);
    other.show();
    if (!QTest::qWaitForWindowExposed(&other))
        return false;
    owner->activateWindow();
    if (!QTest::qWaitForWindowActive(owner))
        return false;
    bool clicked = false;
    QObject::connect(button, &QPushButton::clicked, &other, [&clicked] { clicked = true; });
    bool dialogSeen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &other, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        watch.stop();
        dialogSeen = true;
        // Through the window system, as a user's click comes: a blocked window drops it there.
        QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
        QCoreApplication::processEvents();
        dialog->reject();
    });
    watch.start(10);
    open();
    return dialogSeen && clicked;
}

void addKinds()
{
    QTest::addColumn<ListCommands::SaveKind>("kind");
    QTest::newRow("csv") << ListCommands::SaveKind::Csv;
    QTest::newRow("html") << ListCommands::SaveKind::Html;
    QTest::newRow("har") << ListCommands::SaveKind::Har;
}

} // namespace

class TestListSave : public QObject
{
    Q_OBJECT
private slots:
    void completedSaveWritesTheListAsItWas_data() { addKinds(); }
    void completedSaveWritesTheListAsItWas()
    {
        // The progress shows at once, and the list is cleared while the file is written: the
        // file still holds every row, byte for byte as a save without progress writes them.
        QFETCH(ListCommands::SaveKind, kind);
        QTemporaryDir dir;
        Fixture f(2000);
        const QByteArray expected = f.plainBytes(kind, dir.filePath("plain"));
        f.commands.setProgressDelay(0);
        bool shown = false;
        f.whenProgressShows([&](QProgressDialog *) {
            shown = true;
            f.list->ClearRows();
        });
        QVERIFY(f.commands.save(kind, dir.filePath("saved")));
        QVERIFY(shown);
        QCOMPARE(f.list->RowCount(), 2);
        QCOMPARE(readFile(dir.filePath("saved")), expected);
    }

    void cancelLeavesTheOldFile_data() { addKinds(); }
    void cancelLeavesTheOldFile()
    {
        QFETCH(ListCommands::SaveKind, kind);
        QTemporaryDir dir;
        const QString name = dir.filePath("list");
        const QByteArray old("the old file\r\n");
        QVERIFY(writeFile(name, old));
        Fixture f(2000);
        f.commands.setProgressDelay(0);
        f.whenProgressShows([](QProgressDialog *dialog) {
            QPushButton *cancel = dialog->findChild<QPushButton *>();
            QVERIFY(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        QVERIFY(!f.commands.save(kind, name));
        QCOMPARE(readFile(name), old);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("list")});
        // The next save goes ahead.
        f.commands.setProgressDelay(1000);
        QVERIFY(f.commands.save(kind, name));
        QCOMPARE(readFile(name), f.plainBytes(kind, dir.filePath("plain")));
    }

    // A dialog of the main window leaves the program's other windows live.
    void dialogsBelongToTheirWindow_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("save dialog") << QStringLiteral("save dialog");
        QTest::newRow("error report") << QStringLiteral("error report");
    }
    void dialogsBelongToTheirWindow()
    {
        QFETCH(QString, dialog);
        Fixture f(3);
        setErrorReportSink({});
        const auto open = [&] {
            if (dialog == QStringLiteral("save dialog"))
                f.commands.SaveToFileCSV1Click();
            else
                showErrorReport(QStringLiteral("Cannot Create file x"));
        };
        QVERIFY(otherWindowTakesClicksWhile(&f.window, open));
        // It still holds its own window while it is up.
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        bool ownWindowBlocked = false;
        QTimer::singleShot(0, &f.window, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            ownWindowBlocked = modal && modal->windowModality() == Qt::WindowModal && modal->parentWidget()
                && modal->parentWidget()->window() == &f.window;
            if (auto *d = qobject_cast<QDialog *>(modal))
                d->reject();
        });
        open();
        QVERIFY(ownWindowBlocked);
    }

    void harSaveLeavesSecretsOutUnlessAsked()
    {
        QTemporaryDir dir;
        Fixture f(1);
        RecordingSession *session = f.list->session();
        RequestRecord signIn = session->request(0);
        signIn.body = "user=alice&password=sekrit-42";
        session->setBody(session->idAt(0), signIn);
        session->setCellText(session->idAt(0), UrlColumn, "https://id.test/login?access_token=tok-77");
        // Each save's file is read and removed: the dialog selects the last file chosen, and would
        // ask before replacing one that is there.
        const QString har = dir.filePath("list.har");
        QByteArray saved;
        const auto save = [&](void (ListCommands::*command)(), const QString &name, bool tick) {
            const std::pair<bool, bool> shown = f.saveThroughDialog(command, name, tick);
            saved = readFile(name);
            QFile::remove(name);
            return shown;
        };
        const auto secretsIn = [&saved] {
            const bool password = saved.contains("sekrit-42");
            const bool token = saved.contains("tok-77");
            if (password != token)
                qWarning("one secret left out, the other not");
            return password && token;
        };

        // Off at first: the file has neither secret, and says what it left out.
        QCOMPARE(save(&ListCommands::SaveToFileHAR1Click, har, false), std::make_pair(true, false));
        QVERIFY(!secretsIn());
        QVERIFY(saved.contains("\"query: access_token\""));
        QVERIFY(saved.contains("alice"));
        // Checked: they are kept, and the box stays checked for the next save.
        QCOMPARE(save(&ListCommands::SaveToFileHAR1Click, har, true), std::make_pair(true, false));
        QVERIFY(secretsIn());
        QCOMPARE(save(&ListCommands::SaveToFileHAR1Click, har, false), std::make_pair(true, true));
        QVERIFY(!secretsIn());
        // The other saves have no such choice and keep every byte.
        const QString csv = dir.filePath("list.csv");
        QCOMPARE(save(&ListCommands::SaveToFileCSV1Click, csv, false).first, false);
        QCOMPARE(saved, f.plainBytes(ListCommands::SaveKind::Csv, dir.filePath("plain.csv")));
        QVERIFY(saved.contains("sekrit-42"));
    }

    void missingFolderKeepsItsError_data() { addKinds(); }
    void missingFolderKeepsItsError()
    {
        QFETCH(ListCommands::SaveKind, kind);
        QTemporaryDir dir;
        Fixture f(3);
        const QString name = dir.filePath("missing/list");
        try {
            f.commands.save(kind, name);
            QFAIL("the save went ahead");
        } catch (const EListGridError &e) {
            QCOMPARE(e.message(), QStringLiteral("Cannot Create file ") + name);
        }
        QVERIFY(!QFileInfo::exists(dir.filePath("missing")));
        QVERIFY(!f.window.findChild<QProgressDialog *>());
    }
};

QTEST_MAIN(TestListSave)
#include "tst_listsave.moc"
