/*
 * Drives the find bar over the URL list. Each edit converts the field's text with toAnsi, marks it
 * in the list and restarts a ListSearch from the current data row. A first 20 ms slice runs at
 * once, and a zero-interval timer runs 8 ms slices after it until the search reports it is done.
 * The search's changed signal makes the first match from the origin current, once per edit, and
 * refreshes the count. F3, Enter and Escape reach the bar through an event filter on the field and
 * buttons. The count is told to screen readers through the count label's accessible description
 * and, on Qt 6.8 or later, an announcement event.
 */
#include "urllist/findbar.h"

#include "core/ansitext.h"
#include "core/listcolumn.h"
#include "core/requestlistmodel.h"
#include "urllist/listgrid.h"

#include <QAccessible>
#include <QApplication>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace {
// One slice of the scan between two turns of the event loop: input and painting stay prompt.
constexpr auto kSlice = std::chrono::milliseconds(8);
// The first slice runs at once, so that a match near the current row shows with the keystroke.
constexpr auto kFirstSlice = std::chrono::milliseconds(20);
} // namespace

TFindBar::TFindBar(TListGrid *list, QWidget *parent)
    : QWidget(parent), m_list(list), m_search(list->session()), m_field(new QLineEdit(this)),
      m_previous(new QToolButton(this)), m_next(new QToolButton(this)), m_count(new QLabel(this)),
      m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("FindBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(4);

    auto *caption = new QLabel(QStringLiteral("Find:"), this);
    caption->setBuddy(m_field);
    layout->addWidget(caption);

    m_field->setObjectName(QStringLiteral("FindText"));
    m_field->setAccessibleName(QStringLiteral("Find in the list"));
    m_field->setAccessibleDescription(QStringLiteral("Looks for the text in the addresses and POST data, ignoring case"));
    m_field->setClearButtonEnabled(true);
    // The field's clear button comes with neither text nor name: a screen reader would say nothing.
    for (QToolButton *clear : m_field->findChildren<QToolButton *>()) {
        clear->setAccessibleName(QStringLiteral("Clear the find text"));
        if (QAction *action = clear->defaultAction())
            action->setToolTip(QStringLiteral("Clear the find text"));
    }
    m_field->setMinimumWidth(220);
    layout->addWidget(m_field);

    auto setUp = [this](QToolButton *b, const char *name, const QString &text, const QString &tip) {
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setAccessibleName(text);
        b->setAutoRaise(true);
        // The filter on each button lets F3 and Escape work while a button has the focus; Enter is
        // taken only from the field, so Enter on a focused button keeps its own meaning.
        b->installEventFilter(this);
    };
    setUp(m_previous, "FindPrevious", QStringLiteral("Previous match"), QStringLiteral("Previous match (Shift+F3)"));
    setUp(m_next, "FindNext", QStringLiteral("Next match"), QStringLiteral("Next match (F3)"));
    setUp(m_close, "FindClose", QStringLiteral("Close the find bar"), QStringLiteral("Close (Escape)"));
    m_previous->setArrowType(Qt::UpArrow);
    m_next->setArrowType(Qt::DownArrow);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    layout->addWidget(m_previous);
    layout->addWidget(m_next);

    m_count->setObjectName(QStringLiteral("FindCount"));
    // Sized for a seven-digit "N of M…", so the label's width does not grow as the count does.
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(QStringLiteral("0000000 of 0000000\u2026")));
    layout->addWidget(m_count);
    layout->addStretch(1);
    layout->addWidget(m_close);

    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textEdited, this, &TFindBar::textEdited);
    connect(m_previous, &QToolButton::clicked, this, &TFindBar::findPrevious);
    connect(m_next, &QToolButton::clicked, this, &TFindBar::findNext);
    connect(m_close, &QToolButton::clicked, this, &TFindBar::close);
    connect(&m_search, &ListSearch::changed, this, &TFindBar::searchChanged);
    // A move of the current cell changes N in "N of M"; the label is refreshed without an
    // announcement.
    connect(list, &TListGrid::currentCellChanged, this, [this] { showCount(false); });

    // With interval 0 a slice runs each time the event loop has handled pending events, so the
    // scan is spread between input and painting.
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &TFindBar::runSlice);
    hide();
}

void TFindBar::open()
{
    // Only an open from hidden searches again and emits opened; opening a shown bar just refocuses
    // the field and selects its text.
    const bool wasHidden = isHidden();
    show();
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
    if (wasHidden) {
        // close() emptied the search, so the field's current text is searched again from the
        // current row.
        textEdited(m_field->text());
        emit opened();
    }
}

void TFindBar::close()
{
    m_slices.stop();
    // An empty needle empties the search, so countText() gives an empty count.
    m_search.start({}, 0);
    if (m_list)
        m_list->SetFindText({});
    // closed is emitted only when the bar was shown, so closing a hidden bar is silent apart from
    // clearing the marks.
    const bool wasVisible = !isHidden();
    hide();
    if (m_list)
        m_list->setFocus(Qt::OtherFocusReason);
    if (wasVisible)
        emit closed();
}

void TFindBar::textEdited(const QString &text)
{
    if (!m_list)
        return;
    const QByteArray needle = toAnsi(text);
    m_list->SetFindText(needle);
    // A new text may give a new count, so its finished count may be told again.
    m_announced = false;
    // An empty text has no match to jump to.
    m_jumpPending = !needle.isEmpty();
    // The origin is a model row: grid row minus the heading row, so current grid row 5 starts the
    // scan at model row 4.
    m_search.start(needle, m_list->CurrentRow() - m_list->FixedRows());
    // run() returns whether the scan finished; if the first slice did not finish, the rest goes in
    // kSlice slices from the timer.
    if (!m_search.run(kFirstSlice))
        m_slices.start();
    else
        m_slices.stop();
}

void TFindBar::runSlice()
{
    if (m_search.run(kSlice))
        m_slices.stop();
}

void TFindBar::searchChanged()
{
    if (!m_list)
        return;
    // The jump waits while the scan has found nothing from the origin yet, and is dropped once the
    // scan ends with no match.
    if (m_jumpPending) {
        const int row = m_search.firstFromOrigin();
        if (row >= 0) {
            m_jumpPending = false;
            go(row, false);
        } else if (m_search.isDone()) {
            m_jumpPending = false;
        }
    }
    // The list was cleared: the scan starts again.
    if (!m_search.isDone() && !m_slices.isActive() && !isHidden())
        m_slices.start();
    // A finished count is told when it differs from what was told last, so that typing on in a
    // word that keeps the same matches stays quiet.
    const bool finishedNow = m_search.isDone() && !m_announced && !m_search.needle().isEmpty();
    if (finishedNow)
        m_announced = true;
    // The label is always refreshed; the flag only decides whether the count is told.
    showCount(finishedNow && countText() != m_count->accessibleDescription());
}

void TFindBar::go(int modelRow, bool tell)
{
    if (!m_list || modelRow < 0)
        return;
    // columnOf() can return -1; the current column is then kept.
    const int col = m_search.columnOf(modelRow);
    // Model row to grid row: model row 4 becomes grid row 5.
    m_list->SetCurrentCell(col >= 0 ? col : m_list->CurrentCol(), modelRow + m_list->FixedRows());
    showCount(tell);
}

void TFindBar::findNext()
{
    if (!m_list || m_search.needle().isEmpty())
        return;
    m_jumpPending = false;
    // nextMatch() gives -1 when there is no match; after the beep, go() returns at once and the
    // current cell stays where it is.
    const int row = m_search.nextMatch(m_list->CurrentRow() - m_list->FixedRows());
    if (row < 0)
        QApplication::beep();
    go(row, true);
}

void TFindBar::findPrevious()
{
    if (!m_list || m_search.needle().isEmpty())
        return;
    m_jumpPending = false;
    // Same as findNext(), searching backwards from the current data row.
    const int row = m_search.previousMatch(m_list->CurrentRow() - m_list->FixedRows());
    if (row < 0)
        QApplication::beep();
    go(row, true);
}

QString TFindBar::countText() const
{
    if (m_search.needle().isEmpty() || !m_list)
        return {};
    const int count = m_search.matchCount();
    // "No matches" only once the scan is done; while it runs, nothing found yet reads "0 of 0…".
    if (count == 0 && m_search.isDone())
        return QStringLiteral("No matches");
    // indexOf() of a row that is no match gives 0 here, as the +1 suggests -1 for it; the third
    // match gives "3 of 12".
    const int at = m_search.indexOf(m_list->CurrentRow() - m_list->FixedRows()) + 1;
    QString text = QStringLiteral("%1 of %2").arg(at).arg(count);
    if (!m_search.isDone())
        text += QChar(0x2026);
    return text;
}

void TFindBar::showCount(bool tell)
{
    const QString text = countText();
    if (m_count->text() != text)
        m_count->setText(text);
    // Nothing is told while the bar is hidden or the text is empty.
    if (tell && !isHidden() && !text.isEmpty())
        announce(text);
}

void TFindBar::announce(const QString &text)
{
    // Screen readers read the count label's description when it changes; setting it tells them,
    // and the same count again (a move to the next match of one) is told here.
    if (m_count->accessibleDescription() != text) {
        m_count->setAccessibleDescription(text);
    } else {
        // Setting an unchanged description would raise no event, so the change is reported
        // explicitly and the same count is read again.
        QAccessibleEvent changed(m_count, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // Newer Qt can announce the text directly as well.
    QAccessibleAnnouncementEvent announcement(m_count, text);
    QAccessible::updateAccessibility(&announcement);
#endif
}

bool TFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The keypad flag is dropped, so keypad Enter counts as plain Enter.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool shift = mods == Qt::ShiftModifier;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Escape must be unshifted; F3 and the field's Enter may be plain or shifted.
    const bool ours = (key->key() == Qt::Key_Escape && plain) || (key->key() == Qt::Key_F3 && (plain || shift))
        || (enter && watched == m_field && (plain || shift));
    if (!ours)
        return QWidget::eventFilter(watched, event);
    // Take the key before any shortcut of the window does.
    event->accept();
    // The accepted override keeps the window's shortcuts from taking the key; the action runs on
    // the KeyPress that follows, so it runs once.
    if (event->type() == QEvent::ShortcutOverride)
        return true;
    // Shift here means Shift+F3 or Shift+Enter, since shifted Escape is not taken.
    if (key->key() == Qt::Key_Escape)
        close();
    else if (shift)
        findPrevious();
    else
        findNext();
    return true;
}
