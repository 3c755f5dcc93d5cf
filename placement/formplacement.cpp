/*
 * Saves a top-level widget's position, size, show state and focused control to a store, and
 * restores them through an event filter on the form. A non-spontaneous Show restores; an accepted
 * Close saves; destroying the form saves once more if nothing was saved since the last restore.
 * Position values are written twice, once under a key with the primary screen's size added, and
 * reading prefers that key. A window hook answers min/max-info events with the form's design
 * limits, changed by a TWinMinMaxInfo or pinned to the current size when resizing is prevented.
 * StoreUse keeps one store open across a whole restore or save.
 */
#include "placement/formplacement.h"

#include "common/errorreport.h"
#include "placement/minmaxinfoevent.h"
#include "placement/placementlink.h"
#include "placement/placementstore.h"
#include "placement/placementtext.h"
#include "placement/screenfit.h"
#include "placement/windowhook.h"
#include "placement/windowplacement.h"
#include "placement/winminmaxinfo.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {
// Keys in the form's section. kMinMaxPos and kNormPos also appear with a screen-size suffix.
const QString kFormVersion = QStringLiteral("FormVersion");
const QString kFlags = QStringLiteral("Flags");
const QString kShowCmd = QStringLiteral("ShowCmd");
const QString kPixelsPerInch = QStringLiteral("PixelsPerInch");
const QString kMinMaxPos = QStringLiteral("MinMaxPos");
const QString kNormPos = QStringLiteral("NormPos");
const QString kVisible = QStringLiteral("Visible");
const QString kActiveControl = QStringLiteral("ActiveControl");

// Only a widget that is a window counts as the form. With any other owner, m_form stays null and
// the window methods return early.
QWidget *formOf(QObject *owner)
{
    if (!owner || !owner->isWidgetType())
        return nullptr;
    QWidget *widget = static_cast<QWidget *>(owner);
    return widget->isWindow() ? widget : nullptr;
}
} // namespace

// Opens the store for the time of one restore, save or single value access, unless it is open
// already; closes it again at the end of that time, also when an error ends it early.
class TFormPlacement::StoreUse
{
public:
    // m_opened records whether this use made the store. Nested uses, such as ReadInteger inside
    // RestorePlacement, find it open, inherit the outer access and leave the closing to the outer
    // use.
    StoreUse(TFormPlacement &placement, TPlacementStore::Access access)
        : m_placement(placement), m_opened(!placement.m_store)
    {
        if (m_opened)
            placement.m_store = std::make_unique<TPlacementStore>(
                placement.StoreName(), placement.m_useRegistry, placement.m_registryRoot, access);
    }
    ~StoreUse()
    {
        if (m_opened)
            m_placement.m_store.reset();
    }
    StoreUse(const StoreUse &) = delete;
    StoreUse &operator=(const StoreUse &) = delete;

private:
    TFormPlacement &m_placement;
    bool m_opened;
};

TFormPlacement::TFormPlacement(QObject *owner)
    : QObject(owner),
      m_form(formOf(owner)),
      m_minMaxInfo(new TWinMinMaxInfo(this)),
      m_winHook(new TWindowHook(this))
{
    // State and position are switched on here only for a form.
    if (m_form)
        m_options = TPlacementOptions(fpState) | fpPosition;
    m_winHook->SetAfterMessage([this](QObject *sender, QEvent *msg, bool &handled) {
        winHookAfterMessage(sender, msg, handled);
    });
    // Any change of the limits decides again whether the hook is needed and reapplies them.
    connect(m_minMaxInfo, &TWinMinMaxInfo::Changed, this, [this] { updateWinHook(); });
    if (m_form) {
        m_formClassName = QString::fromLatin1(m_form->metaObject()->className());
        // Our handlers go in front of the form's own show, close and destroy handling.
        m_form->installEventFilter(this);
        // Remembered so that SetPreventResize(false) can give back a maximise button the form was
        // designed with.
        m_defMaximize = hasMaximizeButton(m_form);
        updateWinHook();
    }
}

TFormPlacement::~TFormPlacement()
{
    // While the form deletes its children it has already let go of this one; deleted on its
    // own, the component is still among them and the form lives on without its placement.
    const bool formDestroyed = m_form && parent() && !parent()->children().contains(this);
    // Saves, if still unsaved, as a close would have.
    if (formDestroyed)
        formDestroy();
    m_winHook->UnhookControl();
    if (m_form && !formDestroyed) {
        // Design limits are put back only while the form lives.
        if (m_limitsChanged) {
            m_form->setMinimumSize(m_designMinimumSize);
            m_form->setMaximumSize(m_designMaximumSize);
        }
        m_form->removeEventFilter(this);
    }
}

QString TFormPlacement::StoreName() const
{
    if (!m_iniFileName.isEmpty())
        return m_iniFileName;
    const QFileInfo program(QCoreApplication::applicationFilePath());
    if (m_useRegistry)
        return QStringLiteral("Software\\") + program.completeBaseName();
    return program.completeBaseName() + QStringLiteral(".INI");
}

QString TFormPlacement::StoreSection() const
{
    if (!m_iniSection.isEmpty())
        return m_iniSection;
    return m_formClassName;
}

QString TFormPlacement::StoreLocation() const
{
    if (m_store)
        return m_store->Location();
    // With no store open, a temporary read-only one is made only to ask its location.
    return TPlacementStore(StoreName(), m_useRegistry, m_registryRoot, TPlacementStore::Access::Read).Location();
}

QString TFormPlacement::ReadString(const QString &section, const QString &ident, const QString &defaultValue)
{
    // Opens the store for this one read, unless a restore or save already holds it open.
    StoreUse use(*this, TPlacementStore::Access::Read);
    return m_store->ReadString(section, ident, defaultValue);
}

void TFormPlacement::WriteString(const QString &section, const QString &ident, const QString &value)
{
    StoreUse use(*this, TPlacementStore::Access::Write);
    m_store->WriteString(section, ident, value);
}

int TFormPlacement::ReadInteger(const QString &section, const QString &ident, int defaultValue)
{
    // Reads with an empty default and leaves the conversion, and any fallback to defaultValue, to
    // placementTextToInt.
    return placementTextToInt(ReadString(section, ident, QString()), defaultValue);
}

void TFormPlacement::WriteInteger(const QString &section, const QString &ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TFormPlacement::AddLink(TPlacementLink *link)
{
    // Null and duplicate links are ignored.
    if (link && !m_links.contains(link))
        m_links.append(link);
}

void TFormPlacement::RemoveLink(TPlacementLink *link)
{
    m_links.removeAll(link);
}

void TFormPlacement::RestorePlacement()
{
    // Cleared so that a later destruction saves again.
    m_saved = false;
    {
        StoreUse use(*this, TPlacementStore::Access::Read);
        const QString section = StoreSection();
        // Values are applied only when the stored version is at least m_version. For example,
        // stored 2 with m_version 3 skips them, so raising the version discards older placements.
        const int storedVersion = ReadInteger(section, kFormVersion, 0);
        if (storedVersion >= m_version) {
            RestorePlacementValues();
            m_restored = true;
            if (m_onRestorePlacement)
                m_onRestorePlacement(this);
            if ((m_options & fpActiveControl) && m_form) {
                const QString name = ReadString(section, kActiveControl, QString());
                QWidget *control = name.isEmpty() ? nullptr : m_form->findChild<QWidget *>(name);
                if (control && control->focusPolicy() != Qt::NoFocus && control->isEnabled())
                    control->setFocus();
            }
        }
        // Set even when the version was too old, so SavePlacement writes afterwards; links restore
        // either way.
        m_restored = true;
        // The list is copied, so a link that adds or removes links while restoring cannot disturb
        // the loop.
        const QList<TPlacementLink *> links = m_links;
        for (TPlacementLink *link : links)
            link->RestoreLinked(*this);
    }
    // The maximised-position adjustment has nothing to do here: Qt has no maximised position.
}

void TFormPlacement::RestorePlacementValues()
{
    if (!m_form || !(m_options & (TPlacementOptions(fpState) | fpPosition)))
        return;
    QWidget *form = m_form;
    const QString section = StoreSection();
    // Starts from the form's current placement, so any missing key keeps the current value.
    TWindowPlacement wp = windowPlacement(form);

    if (m_options & fpPosition) {
        wp.flags = ReadInteger(section, kFlags, wp.flags);
        const QString suffix = screenSizeSuffix(primaryScreenSize());
        // The entry saved for the current primary screen size is preferred. The plain key, which
        // holds the last save from any screen size, is the fallback.
        QString minMax = ReadString(section, kMinMaxPos + suffix, QString());
        if (minMax.isEmpty())
            minMax = ReadString(section, kMinMaxPos, QString());
        if (!minMax.isEmpty()) {
            const QStringList words = placementWords(minMax);
            wp.minPosition = QPoint(placementWordAsInt(words, 0, 0), placementWordAsInt(words, 1, 0));
            wp.maxPosition = QPoint(placementWordAsInt(words, 2, 0), placementWordAsInt(words, 3, 0));
        }
        QString norm = ReadString(section, kNormPos + suffix, QString());
        if (norm.isEmpty())
            norm = ReadString(section, kNormPos, QString());
        if (!norm.isEmpty())
            wp.normalRect = normalRectFromText(norm, form->geometry());
        const int ppi = screenPixelsPerInch();
        // Positions count only when some position was read and the stored pixels per inch equal
        // the screen's now. A missing key reads as the current value, so it counts.
        const bool counts = (!minMax.isEmpty() || !norm.isEmpty()) && ReadInteger(section, kPixelsPerInch, ppi) == ppi;
        if (counts) {
            // A form the user cannot size gets back its position only.
            if (isFixedSizeWindow(form))
                wp.normalRect.setSize(form->size());
            // An empty rectangle would make an invisible window; it is not applied either.
            if (wp.normalRect.width() > 0 && wp.normalRect.height() > 0) {
                // A restored position replaces centring, so centreForm() leaves the form where it
                // was put.
                if (m_formPosition == poScreenCenter || m_formPosition == poDesktopCenter)
                    m_formPosition = poDesigned;
                applyNormalRect(form, wp.normalRect);
            }
        }
    }

    if (m_options & fpState) {
        const Qt::WindowStates enlarged = Qt::WindowMaximized | Qt::WindowFullScreen;
        const Qt::WindowStates state = form->windowState();
        // The stored show command picks one of three states, with Normal as the fallback.
        switch (showStateFromShowCmd(ReadInteger(section, kShowCmd, 0), TWindowShowState::Normal)) {
        case TWindowShowState::Minimized:
            // The whole program starts minimised: the form is shown first and minimised right
            // after. It comes back normal, or maximised when it was minimised from there.
            if (wp.flags & kPlacementRestoreToMaximized)
                form->setWindowState((state & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) | Qt::WindowMaximized);
            else
                form->setWindowState(state & ~(Qt::WindowMinimized | enlarged));
            // Queued, so the minimise runs after the show that led to this restore, once control
            // is back in the event loop. The early return also skips the update.
            QMetaObject::invokeMethod(form, [form] { form->showMinimized(); }, Qt::QueuedConnection);
            return;
        case TWindowShowState::Maximized:
            form->setWindowState((state & ~(Qt::WindowMinimized | Qt::WindowFullScreen)) | Qt::WindowMaximized);
            break;
        case TWindowShowState::Normal:
            form->setWindowState(state & ~(Qt::WindowMinimized | enlarged));
            break;
        }
    }
    form->update();
}

void TFormPlacement::SavePlacement()
{
    if (m_active && !m_restored)
        return; // a placement that was never restored never overwrites the stored one
    StoreUse use(*this, TPlacementStore::Access::Write);
    const QString section = StoreSection();
    // The version is written even when no state or position is saved.
    WriteInteger(section, kFormVersion, m_version);
    if (m_options & (TPlacementOptions(fpState) | fpPosition)) {
        SavePlacementValues();
        // 1 only when saving from formDestroy, 0 when saving from a close.
        WriteInteger(section, kVisible, m_destroying ? 1 : 0);
    }
    if ((m_options & fpActiveControl) && m_form) {
        // Only a focused control is recorded; otherwise the previous entry stays.
        if (QWidget *control = m_form->focusWidget())
            WriteString(section, kActiveControl, control->objectName());
    }
    const QList<TPlacementLink *> links = m_links;
    for (TPlacementLink *link : links)
        link->SaveLinked(*this);
    if (m_onSavePlacement)
        m_onSavePlacement(this);
    // Marks the placement saved, so formDestroy does not save again.
    m_saved = true;
}

void TFormPlacement::SavePlacementValues()
{
    if (!m_form)
        return;
    const QString section = StoreSection();
    const TWindowPlacement wp = windowPlacement(m_form);
    const QString suffix = screenSizeSuffix(primaryScreenSize());
    const QString minMax = formatPlacementPoints(wp.minPosition.x(), wp.minPosition.y(), wp.maxPosition.x(),
                                                 wp.maxPosition.y());
    const QString norm = normalRectText(wp.normalRect);
    WriteInteger(section, kFlags, wp.flags);
    WriteInteger(section, kShowCmd, wp.showCmd);
    WriteInteger(section, kPixelsPerInch, screenPixelsPerInch());
    // Each value goes under both the sized key and the plain key, so the plain one holds this
    // latest save.
    WriteString(section, kMinMaxPos + suffix, minMax);
    WriteString(section, kMinMaxPos, minMax);
    WriteString(section, kNormPos + suffix, norm);
    WriteString(section, kNormPos, norm);
}

bool TFormPlacement::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form) {
        // A Show sent by the program restores, while one from the window system does not. A Close
        // first runs through the form's own handling, and is then consumed here so the form does
        // not get it twice.
        if (event->type() == QEvent::Show && !event->spontaneous()) {
            formShow();
        } else if (event->type() == QEvent::Close && !m_inCloseQuery) {
            formCloseQuery(event);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TFormPlacement::formShow()
{
    // A component made while the form itself was still being constructed saw only a base class.
    m_formClassName = QString::fromLatin1(m_form->metaObject()->className());
    if (m_active)
        reportErrors([this] { RestorePlacement(); });
    // Runs after the restore, which may have switched centring off.
    centreForm();
    // Whatever was designed or restored, the window fits the screen it opens on; moved to another
    // screen, it can be made small enough for that one.
    fitWindowToScreen(m_form);
    // Connected once per placement, the first time a native window exists. A later screen change
    // refits only the minimum size.
    if (QWindow *window = m_form->windowHandle(); window && !m_followsScreens) {
        m_followsScreens = true;
        connect(window, &QWindow::screenChanged, this, [this] {
            if (m_form)
                fitMinimumToScreen(m_form);
        });
    }
}

void TFormPlacement::formCloseQuery(QEvent *event)
{
    // The form's own close handling decides first whether the form may close.
    m_inCloseQuery = true;
    // m_inCloseQuery lets this same event through the filter to the form. Its accepted flag
    // afterwards is the form's answer.
    QCoreApplication::sendEvent(m_form, event);
    m_inCloseQuery = false;
    // Saved only when the form accepted closing and has a native window.
    if (event->isAccepted() && m_active && m_form->windowHandle())
        reportErrors([this] { SavePlacement(); });
}

void TFormPlacement::formDestroy()
{
    // Nothing to do when inactive or already saved since the last restore.
    if (!m_active || m_saved)
        return;
    m_destroying = true;
    reportErrors([this] { SavePlacement(); });
    m_destroying = false;
}

void TFormPlacement::centreForm()
{
    // A designed position and a maximised or full-screen window are left alone.
    if (m_formPosition == poDesigned || (m_form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // poDesktopCenter centres on all screens' combined area, anything else on the primary screen.
    // The frame's size is used so the title bar is centred too; for example, an 800×600 frame on a
    // 1920×1080 screen at the origin moves to (560, 240).
    const QRect area = m_formPosition == poDesktopCenter ? screen->virtualGeometry() : screen->geometry();
    QRect frame(QPoint(0, 0), m_form->frameGeometry().size());
    frame.moveCenter(area.center());
    m_form->move(frame.topLeft());
}

void TFormPlacement::SetPreventResize(bool prevent)
{
    if (m_preventResize == prevent)
        return;
    m_preventResize = prevent;
    if (!m_form)
        return;
    // Changing the title bar's buttons hides and shows the form again; that show is no restore.
    const bool wasActive = m_active;
    // Cleared for the duration, so the show caused here does not restore.
    m_active = false;
    if (prevent) {
        // Only a button the form has is removed, and its presence is remembered.
        if (hasMaximizeButton(m_form)) {
            m_defMaximize = true;
            setMaximizeButton(m_form, false);
        }
    } else if (m_defMaximize && (m_form->windowFlags() & Qt::WindowType_Mask) != Qt::Dialog) {
        // Given back only to a form that had it and is not a dialog.
        setMaximizeButton(m_form, true);
    }
    m_active = wasActive;
    // Preventing resize on its own needs the hook, so the hook is decided again.
    updateWinHook();
}

void TFormPlacement::SetMinMaxInfo(const TWinMinMaxInfo &info)
{
    m_minMaxInfo->Assign(info);
}

void TFormPlacement::updateWinHook()
{
    if (!m_form)
        return;
    // The hook is needed when resizing is prevented or the min/max info differs from its default.
    const bool wanted = m_preventResize || !m_minMaxInfo->DefaultMinMaxInfo();
    if (wanted) {
        if (!m_winHook->IsHooked()) {
            // Design limits are captured only before any change of ours, so hooking again after a
            // change keeps the original ones.
            if (!m_limitsChanged) {
                m_designMinimumSize = m_form->minimumSize();
                m_designMaximumSize = m_form->maximumSize();
            }
            m_winHook->SetControl(m_form);
            m_winHook->HookControl();
        }
        updateSizeLimits();
    } else {
        // Unhooked, the form gets its design limits back and the change flag is cleared.
        m_winHook->UnhookControl();
        if (m_limitsChanged) {
            m_form->setMinimumSize(m_designMinimumSize);
            m_form->setMaximumSize(m_designMaximumSize);
            m_limitsChanged = false;
        }
    }
}

void TFormPlacement::updateSizeLimits()
{
    if (!m_winHook->IsHooked())
        return;
    // The window system's answer is the form's own limits; the hook's handlers may change it.
    TMinMaxInfoEvent info;
    // Starts from the design limits and the screen's available area. The event goes to the form,
    // and whatever the handlers leave becomes the form's limits.
    info.minTrackSize = m_designMinimumSize;
    info.maxTrackSize = m_designMaximumSize;
    if (const QScreen *screen = m_form->screen())
        info.maxSize = screen->availableGeometry().size();
    QCoreApplication::sendEvent(m_form, &info);
    // Flagged, so that unhooking or the destructor puts the design limits back.
    m_limitsChanged = true;
    m_form->setMinimumSize(info.minTrackSize);
    m_form->setMaximumSize(info.maxTrackSize);
}

void TFormPlacement::winHookAfterMessage(QObject *, QEvent *msg, bool &)
{
    if (!m_form)
        return;
    if (msg->type() == QEvent::Show) {
        // Each show recomputes the limits, since the maximum comes from the form's current screen.
        updateSizeLimits();
        return;
    }
    if (msg->type() != TMinMaxInfoEvent::eventType())
        return;
    auto *info = static_cast<TMinMaxInfoEvent *>(msg);
    // Pins both limits to the current size, but only once the form is visible with a native
    // window; before that, the limits pass unchanged.
    if (m_preventResize) {
        if (m_form->windowHandle() && m_form->isVisible()) {
            info->minTrackSize = m_form->size();
            info->maxTrackSize = m_form->size();
            info->result = 1;
        }
        return;
    }
    const TWinMinMaxInfo &mm = *m_minMaxInfo;
    // A zero means no override. For example, MinTrackWidth 0 with MinTrackHeight 300 keeps the
    // design minimum width and sets the height to 300.
    if (mm.MinTrackWidth() != 0)
        info->minTrackSize.setWidth(mm.MinTrackWidth());
    if (mm.MinTrackHeight() != 0)
        info->minTrackSize.setHeight(mm.MinTrackHeight());
    if (mm.MaxTrackWidth() != 0)
        info->maxTrackSize.setWidth(mm.MaxTrackWidth());
    if (mm.MaxTrackHeight() != 0)
        info->maxTrackSize.setHeight(mm.MaxTrackHeight());
    if (mm.MaxSizeWidth() != 0)
        info->maxSize.setWidth(mm.MaxSizeWidth());
    if (mm.MaxSizeHeight() != 0)
        info->maxSize.setHeight(mm.MaxSizeHeight());
    if (mm.MaxPosLeft() != 0)
        info->maxPosition.setX(mm.MaxPosLeft());
    if (mm.MaxPosTop() != 0)
        info->maxPosition.setY(mm.MaxPosTop());
    info->result = 1;
}
