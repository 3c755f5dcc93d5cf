/*
 * Opens HAR files into the recording session, from a file dialog, from a drop on the list or by
 * name. open() reads the file on a worker thread while a local event loop feeds its progress into
 * a dialog. It then asks whether to add or replace when the session already has rows, and hands
 * the rows to the session in time-limited slices with the window's events run between them.
 * Because those loops deliver events, m_busy turns away a second open, such as a queued drop,
 * until the first returns.
 */
#include "app/haropener.h"

#include "core/recordingsession.h"
#include "urllist/listgrid.h"
#include "common/windowmodal.h"
#include "core/harreader.h"
#include "core/listcolumn.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QThread>
#include <QTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QUrl>

#include <atomic>
#include <memory>

namespace {
const char kOpenTitle[] = "Open From File (HAR)";
// Reading is shown on a 0 to 1000 scale, whatever the file's size, and polled every kPollMs.
constexpr int kProgressSteps = 1000;
constexpr int kPollMs = 30;
} // namespace

// Only local-file URLs are considered, and the first match wins even when more .har files are
// dropped.
QString harFileOf(const QList<QUrl> &urls)
{
    for (const QUrl &url : urls) {
        if (url.isLocalFile() && url.toLocalFile().endsWith(QLatin1String(".har"), Qt::CaseInsensitive))
            return url.toLocalFile();
    }
    return {};
}

// The opener is the window's child, so it lives as long as the window. The list itself is not
// kept: only its viewport's drag events reach this filter.
HarOpener::HarOpener(RecordingSession *session, TListGrid *list, QWidget *window)
    : QObject(window), m_session(session), m_window(window)
{
    // A scroll area gets its drags on its viewport.
    list->setAcceptDrops(true);
    list->viewport()->setAcceptDrops(true);
    list->viewport()->installEventFilter(this);
}

void HarOpener::chooseAndOpen()
{
    // The dialog is made once and reused, and made again if something deletes it, since it is held
    // by a QPointer. ExistingFile allows only files that exist.
    if (!m_openDialog) {
        m_openDialog = new QFileDialog(m_window);
        m_openDialog->setObjectName(QStringLiteral("OpenDialog1"));
        m_openDialog->setAcceptMode(QFileDialog::AcceptOpen);
        m_openDialog->setFileMode(QFileDialog::ExistingFile);
        m_openDialog->setOption(QFileDialog::DontUseNativeDialog, true);
        m_openDialog->setNameFilters({QStringLiteral("HAR Files (*.har)"), QStringLiteral("All Files (*)")});
        m_openDialog->setSizeGripEnabled(true);
        makeWindowModal(m_openDialog);
    }
    if (m_openDialog->exec() != QDialog::Accepted)
        return;
    const QStringList files = m_openDialog->selectedFiles();
    if (!files.isEmpty())
        open(files.first());
}

HarOpener::Choice HarOpener::askAddOrReplace()
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kOpenTitle),
                    QStringLiteral("Add the file's requests to the list, or replace the list?"), QMessageBox::NoButton,
                    m_window);
    box.setObjectName(QStringLiteral("AddOrReplace1"));
    makeWindowModal(&box);
    QPushButton *add = box.addButton(QStringLiteral("Add"), QMessageBox::AcceptRole);
    QPushButton *replace = box.addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(add);
    box.setEscapeButton(cancel);
    box.exec();
    // Escape, closing the box and Cancel all end here as Cancel, since only the Add and Replace
    // buttons map to other choices.
    if (box.clickedButton() == add)
        return Choice::Add;
    if (box.clickedButton() == replace)
        return Choice::Replace;
    return Choice::Cancel;
}

bool HarOpener::open(const QString &fileName)
{
    // The progress dialog lets events through while a file is read; a second file waits for none.
    if (m_busy)
        return false;
    m_busy = true;
    // The guard clears m_busy on every return path, early ones included.
    const auto done = qScopeGuard([this] { m_busy = false; });

    QProgressDialog progress(QStringLiteral("Reading %1\u2026").arg(QDir::toNativeSeparators(fileName)),
                             QStringLiteral("Cancel"), 0, kProgressSteps, m_window);
    progress.setObjectName(QStringLiteral("HarProgress1"));
    progress.setWindowTitle(QString::fromLatin1(kOpenTitle));
    progress.setWindowModality(Qt::WindowModal);
    // The minimum duration keeps short reads from flashing a dialog. With autoClose and autoReset
    // off, the dialog and its canceled state survive reaching the maximum, through both reading
    // and adding.
    progress.setMinimumDuration(m_progressDelay);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    HarReadResult result = read(fileName, progress);
    // A cancelled read returns quietly, and its partial result is dropped.
    if (progress.wasCanceled())
        return false;
    if (!result.error.isEmpty()) {
        progress.close();
        showWindowModalMessage(m_window, QMessageBox::Warning, QString::fromLatin1(kOpenTitle), result.error);
        return false;
    }

    Choice choice = Choice::Add;
    if (m_session && m_session->hasRows()) {
        // The progress dialog is hidden so the question is not under it. add() resets it, so it
        // can appear again.
        progress.hide();
        choice = askAddOrReplace();
        if (choice == Choice::Cancel)
            return false;
    }
    if (!add(std::move(result.rows), std::move(result.exchanges), choice == Choice::Replace, progress))
        return false;
    progress.close();
    emit opened();
    return true;
}

HarReadResult HarOpener::read(const QString &fileName, QProgressDialog &progress)
{
    // Read on a thread of its own, so that the window goes on while a large file is read; the
    // dialog follows it and its Cancel stops it.
    std::atomic<qint64> doneBytes{0};
    std::atomic<qint64> totalBytes{0};
    std::atomic<bool> stop{false};
    HarReadResult result;
    // The lambdas capture locals by reference. That is sound only because wait() below joins the
    // thread before they go out of scope.
    std::unique_ptr<QThread> reader(QThread::create([&] {
        result = readHarFile(fileName, [&](qint64 doneNow, qint64 total) {
            doneBytes.store(doneNow, std::memory_order_relaxed);
            totalBytes.store(total, std::memory_order_relaxed);
            return !stop.load(std::memory_order_relaxed);
        });
    }));
    QEventLoop loop;
    connect(reader.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    poll.setInterval(kPollMs);
    connect(&poll, &QTimer::timeout, &loop, [&] {
        const qint64 total = totalBytes.load(std::memory_order_relaxed);
        if (total > 0)
            progress.setValue(int(doneBytes.load(std::memory_order_relaxed) * kProgressSteps / total));
    });
    connect(&progress, &QProgressDialog::canceled, &loop, [&stop] { stop = true; });
    poll.start();
    reader->start();
    loop.exec();
    // finished can be emitted before the thread has fully stopped. wait() makes sure it has,
    // before the QThread is destroyed and result is read.
    reader->wait();
    return result;
}

bool HarOpener::add(QList<HarRow> rows, QList<PackedExchange> others, bool replace, QProgressDialog &progress)
{
    // A slice at a time, with the window's events between them: a million rows take seconds.
    // The windows go on recording meanwhile; the session puts each slice after what is in the
    // list by then.
    constexpr int kBetweenLooks = 100; // rows added between two looks at the clock
    if (!m_session)
        return false;
    const int rowCount = int(rows.size());
    const int count = rowCount + int(others.size());
    if (count > kBetweenLooks) {
        // Shown again after its minimum duration, also after the question hid it.
        progress.reset();
        progress.setLabelText(QStringLiteral("Adding %1 requests to the list\u2026").arg(QLocale().toString(count)));
        progress.setRange(0, count);
        progress.setValue(0);
    }
    // processEvents can delete the session. The local QPointer is tested after it, and m_session
    // is not used meanwhile.
    QPointer<RecordingSession> session = m_session;
    const quint64 batch = session->beginImport(replace ? RecordingSession::ImportMode::Replace
                                                       : RecordingSession::ImportMode::Add);
    QElapsedTimer slice;
    slice.start();
    // The rows (with their exchanges), then the exchanges that are not rows.
    for (int from = 0, n = 0; from < count; from += n) {
        // A slice never mixes rows and other exchanges. For example, with 250 rows and 30 others
        // (count 280), the slices are rows 0–99, 100–199, 200–249 (n = 50), then others 0–29.
        n = std::min(kBetweenLooks, (from < rowCount ? rowCount : count) - from);
        if (from < rowCount) {
            QList<SessionRow> some;
            some.reserve(n);
            for (int i = 0; i < n; ++i) {
                HarRow &row = rows[from + i];
                some.append({std::move(row.url), std::move(row.request), {}, true, std::move(row.exchange)});
                row = HarRow(); // let go of it now rather than all at the end
            }
            session->importSlice(batch, std::move(some));
        } else {
            session->importExchanges(batch, others.mid(from - rowCount, n));
            for (int i = 0; i < n; ++i)
                others[from - rowCount + i] = {};
        }
        // Events run only after m_sliceMs has passed and never after the last slice, so small
        // files add with no event round.
        if (from + n < count && slice.elapsed() >= m_sliceMs) {
            progress.setValue(from + n);
            QCoreApplication::processEvents();
            if (!session)
                return false;
            if (progress.wasCanceled()) {
                // cancelImport leaves none of this batch in the session. finishImport below
                // commits it.
                session->cancelImport(batch);
                return false;
            }
            slice.restart();
        }
    }
    session->finishImport(batch);
    return true;
}

bool HarOpener::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // A drag is accepted only when it carries a .har file. QDragEnterEvent derives from
        // QDragMoveEvent, so both types share this cast.
        if (!drag->mimeData()->hasUrls() || harFileOf(drag->mimeData()->urls()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString fileName = drop->mimeData()->hasUrls() ? harFileOf(drop->mimeData()->urls()) : QString();
        if (fileName.isEmpty())
            return false;
        drop->acceptProposedAction();
        // Opened once the drop is over: the file's questions must not hold the dragging program.
        QMetaObject::invokeMethod(this, [this, fileName] { open(fileName); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
