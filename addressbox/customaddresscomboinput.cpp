// The address box's keys and mouse choice: the key table, type-ahead, Backspace, Enter, the click
// handling and the editing handling.
#include "addressbox/customaddresscombo.h"

#include "addressbox/addresskeys.h"
#include "addressbox/iconindex.h"
#include "addressbox/typedurlhistory.h"
#include "common/errorreport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QCursor>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>

// The button is held in a QPointer, so a destroyed button reads as null, and the suggestion-list
// click branch of eventFilter does nothing without one.
void TCustomAddressCombo::setGoButton(QAbstractButton *button)
{
    m_goButton = button;
}

// Whether the list is open is read at the moment of the key. A key that processKey does not claim
// leaves handled false and goes on to QComboBox's own key handling.
void TCustomAddressCombo::keyPressEvent(QKeyEvent *event)
{
    bool handled = false;
    reportErrors([&] { handled = processKey(event, DroppedDown()); });
    if (handled)
        event->accept();
    else
        QComboBox::keyPressEvent(event);
}

// Events arrive from the combo's list view, its window and viewport, and the completer's popup.
// Each branch claims only its own event type, and anything unclaimed falls through to QComboBox's
// filter.
bool TCustomAddressCombo::eventFilter(QObject *watched, QEvent *event)
{
    const bool fromList = watched == view() || watched == view()->window();
    if (fromList && event->type() == QEvent::ShortcutOverride) {
        // The list's container acts on Enter and Escape already here; the keys of the table are
        // the box's, so they are claimed and come back as key presses.
        auto *key = static_cast<QKeyEvent *>(event);
        const bool alt = key->modifiers().testFlag(Qt::AltModifier);
        // listOpen is passed as true because these events come from the shown list. Accepting the
        // override makes the key arrive as a KeyPress, and returning true keeps the container from
        // acting on it first.
        if (addressKeyAction(key->key(), alt, true) != AddressKeyAction::PassOn) {
            key->accept();
            return true;
        }
        return false;
    }
    if (fromList && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        bool handled = false;
        reportErrors([&] { handled = processKey(key, true); });
        if (handled)
            return true;
        // Printable characters that type-ahead did not match are forwarded to the line edit. Other
        // unclaimed keys are left to the list's own handling.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            // The field has the keyboard while the list is open: unmatched characters are typed.
            QCoreApplication::sendEvent(lineEdit(), key);
            return true;
        }
        return false;
    }
    // Returning false lets the list window still receive its Hide.
    if (watched == view()->window() && event->type() == QEvent::Hide) {
        // However the list was closed, the field takes typing again.
        lineEdit()->setReadOnly(false);
        return false;
    }
    // Only a left-button release on a valid row inside the viewport counts as a choice; any other
    // release is left to the view.
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        const QModelIndex chosen = view()->indexAt(mouse->position().toPoint());
        if (mouse->button() != Qt::LeftButton || !chosen.isValid()
            || !view()->viewport()->rect().contains(mouse->position().toPoint()))
            return false;
        reportErrors([&] {
            // The row is made current first, so Text() is that row's text when clickHandling reads
            // it. clickHandling must also run while the list is still open, before editingHandling
            // hides it, or DroppedDown would be false and no OnUrlSelected would be raised.
            setCurrentIndex(chosen.row());
            clickHandling(mouse->globalPosition().toPoint());
            editingHandling();
        });
        return true;
    }
    if (m_completer && watched == m_completer->popup() && event->type() == QEvent::MouseButtonPress && m_goButton) {
        // The open list takes every click; one outside it would only close it.
        auto *mouse = static_cast<QMouseEvent *>(event);
        QAbstractItemView *suggestions = m_completer->popup();
        const QPoint global = mouse->globalPosition().toPoint();
        QAbstractButton *go = m_goButton;
        // The press is claimed only when every test holds: left button, outside the suggestion
        // list, and inside a visible, enabled Go button.
        if (mouse->button() != Qt::LeftButton || suggestions->rect().contains(suggestions->mapFromGlobal(global))
            || !go->isVisible() || !go->isEnabled() || !go->rect().contains(go->mapFromGlobal(global)))
            return false;
        suggestions->hide();
        // Once this press is done with, so that the list has closed when the button's work starts.
        QTimer::singleShot(0, go, &QAbstractButton::click);
        return true;
    }
    if (m_completer && watched == m_completer->popup() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        QAbstractItemView *suggestions = m_completer->popup();
        // The current suggestion is read before the popup is hidden. Its completion-role text goes
        // into the field, and the key is then processed as on a closed list. The key is consumed
        // whatever processKey returns.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const QModelIndex current = suggestions->currentIndex();
            suggestions->hide();
            if (current.isValid())
                SetText(current.data(m_completer->completionRole()).toString());
            reportErrors([&] { processKey(key, false); });
            return true;
        }
        const bool typed = !key->text().isEmpty() && key->text().at(0).isPrint();
        // Typed characters and Backspace go through the box's own key handling with the list's
        // real state. Those it does not claim are typed into the field, so the popup never edits
        // on its own.
        if (typed || key->key() == Qt::Key_Backspace) {
            bool handled = false;
            reportErrors([&] { handled = processKey(key, DroppedDown()); });
            if (!handled)
                QCoreApplication::sendEvent(lineEdit(), key);
            return true;
        }
        return false;
    }
    return QComboBox::eventFilter(watched, event);
}

// addressKeyAction maps the key, Alt and the list state to an action. Every action except PassOn
// consumes the key, including Next and Previous at the list's ends, where their helper gives no
// index and the selection stays.
bool TCustomAddressCombo::processKey(QKeyEvent *event, bool listOpen)
{
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    switch (addressKeyAction(event->key(), alt, listOpen)) {
    case AddressKeyAction::EnterClosed:
        enterClosed();
        return true;
    case AddressKeyAction::EnterOpen:
        enterOpen();
        return true;
    case AddressKeyAction::CloseList:
        closeListByKey();
        return true;
    case AddressKeyAction::NextEntry:
        if (const std::optional<int> next = nextEntryIndex(selectedIndex()))
            moveSelection(*next);
        return true;
    case AddressKeyAction::PreviousEntry:
        if (const std::optional<int> previous = previousEntryIndex(selectedIndex()))
            moveSelection(*previous);
        return true;
    case AddressKeyAction::OpenList:
        openListByKey();
        return true;
    case AddressKeyAction::Swallow:
        return true;
    case AddressKeyAction::PassOn:
        break;
    }
    if (event->key() == Qt::Key_Backspace) {
        backspaceKey();
        return true;
    }
    return typeAheadKey(event->text());
}

// typeAhead works from the entries, the field's text, its selection and the typed text. For
// example, with match text "example.com" (11 characters) and selectFrom 4, setSelection(11, -7)
// selects "ple.com" backwards, leaving the cursor after "exam".
bool TCustomAddressCombo::typeAheadKey(const QString &typed)
{
    QLineEdit *edit = lineEdit();
    const std::optional<TypeAheadResult> match =
        typeAhead(Items(), edit->text(), edit->selectionStart(), int(edit->selectedText().size()), typed);
    if (!match)
        return false;
    // This is computed before selectEntry changes the selection. Click handling then runs only
    // when the match moves to another entry, so further characters matching the same entry raise
    // no OnClick.
    const bool changed = selectedIndex() != match->entry;
    selectEntry(match->entry);
    edit->setText(match->text);
    const auto selectRest = [edit, &match] {
        edit->setSelection(int(match->text.size()), match->selectFrom - int(match->text.size()));
    };
    selectRest();
    if (changed) {
        clickHandling(QCursor::pos());
        editingHandling();
        // The click handling selects the whole text; the completed rest must stay the selection,
        // or the next typed character would replace what was typed so far.
        selectRest();
    }
    // Suggestions are looked up for the typed part only, not the completed rest.
    showSuggestions(match->text.left(match->selectFrom));
    update();
    return true;
}

// QLineEdit::backspace removes the selected text when there is a selection, so Backspace after
// type-ahead drops the completed rest. The field is read-only while the list was opened by key,
// and then only the selection and the list are affected.
void TCustomAddressCombo::backspaceKey()
{
    QLineEdit *edit = lineEdit();
    if (!edit->isReadOnly())
        edit->backspace();
    selectEntry(-1);
    editingHandling();
}

// enteredAddress builds the address from the field's text, the default protocol and a check that
// the text names an existing file. The address goes to the top of the list without disturbing the
// shown text. When it is the list's only entry, the current index is cleared, again keeping the
// text.
void TCustomAddressCombo::enterClosed()
{
    m_address = enteredAddress(Text(), m_defaultProtocol,
                               [](const QString &path) { return QFileInfo(path).isFile(); });
    const QString address = m_address;
    keepingText([&] { insertItem(0, address); });
    if (count() == 1)
        keepingText([this] { setCurrentIndex(-1); });
    enteredAddressStep();
}

// The chosen entry moves to the top. For example, with entry 3 selected, it is removed and
// re-inserted at 0, and entries 0 to 2 become 1 to 3. Entry 0 is then made current, so Text() and
// Address are the chosen entry.
void TCustomAddressCombo::enterOpen()
{
    const int selected = selectedIndex();
    if (selected < 0 || selected >= count()) {
        // No entry to move up: Enter only closes the list.
        closeListByKey();
        return;
    }
    if (selected > 0) {
        const QString entry = itemText(selected);
        removeItem(selected);
        insertItem(0, entry);
    }
    setCurrentIndex(0);
    m_address = Text();
    hidePopup();
    lineEdit()->setReadOnly(false);
    lineEdit()->selectAll();
    enteredAddressStep();
    drawSelectedIcon();
}

// This undoes the read-only state that openListByKey set.
void TCustomAddressCombo::closeListByKey()
{
    hidePopup();
    lineEdit()->setReadOnly(false);
    lineEdit()->selectAll();
}

void TCustomAddressCombo::moveSelection(int index)
{
    selectEntry(index);
    lineEdit()->deselect();
    lineEdit()->end(false);
    // The open list draws the newly selected entry in the selected state: SelectedIcon is its icon
    // from now on, not only once the list's paint comes round.
    if (DroppedDown() && index >= 0 && index < count())
        m_selectedIcon = IconIndexOf(itemText(index));
    drawSelectedIcon();
}

// The field is read-only while the list is open by key, so keys move the selection instead of
// editing the text.
void TCustomAddressCombo::openListByKey()
{
    QLineEdit *edit = lineEdit();
    edit->setReadOnly(true);
    edit->deselect();
    edit->end(false);
    showPopup();
    if (!DroppedDown())
        edit->setReadOnly(false); // an empty list does not open
}

// The history is written from the whole list in its current order, only when RegistryUpdate is
// set.
void TCustomAddressCombo::enteredAddressStep()
{
    if (m_registryUpdate)
        writeTypedUrls(Items());
    emit OnUrlSelected(this, Text());
}

// OnClick is always raised. The address is taken and OnUrlSelected raised only when the list is
// open and cursor lies in m_droppedRect. Type-ahead passes the mouse position here.
void TCustomAddressCombo::clickHandling(const QPoint &cursor)
{
    emit OnClick(this);
    if (DroppedDown() && droppedRectContains(m_droppedRect, cursor)) {
        m_address = Text();
        drawSelectedIcon();
        emit OnUrlSelected(this, Text());
    }
    lineEdit()->setReadOnly(false);
    lineEdit()->selectAll();
}

// Editing ends the selected-icon display and closes an open list.
void TCustomAddressCombo::editingHandling()
{
    if (DroppedDown())
        hidePopup();
    m_showSelectedIcon = false;
    update();
}

void TCustomAddressCombo::drawSelectedIcon()
{
    m_showSelectedIcon = true;
    update();
}

// Nothing is shown unless this completer is the field's own and in popup mode. complete() runs
// only when at least one completion matches, so no empty popup opens.
void TCustomAddressCombo::showSuggestions(const QString &prefix)
{
    if (!m_completer || lineEdit()->completer() != m_completer
        || m_completer->completionMode() != QCompleter::PopupCompletion)
        return;
    m_completer->setCompletionPrefix(prefix);
    if (m_completer->completionCount() > 0)
        m_completer->complete();
}

