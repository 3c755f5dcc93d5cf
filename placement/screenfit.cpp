#include "placement/screenfit.h"

#include "placement/windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// The window's frame as the window system reports it; nothing before it has framed the window
// (before it is first shown).
QMargins knownFrame(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// The frame, or where it is not known yet an estimate: a title bar of the style's height. A
// window manager puts the title bar above the rectangle asked for.
QMargins likelyFrame(const QWidget *window)
{
    const QMargins known = knownFrame(window);
    if (!known.isNull() || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return known;
    return QMargins(0, window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0, 0);
}

int fitSpan(int start, int length, int availableStart, int availableLength, int *fittedLength)
{
    *fittedLength = std::min(length, availableLength);
    const int end = start + *fittedLength;
    if (end > availableStart + availableLength)
        start = availableStart + availableLength - *fittedLength;
    return std::max(start, availableStart);
}

} // namespace

QRect fitFrameInto(const QRect &frame, const QRect &available)
{
    if (available.isEmpty())
        return frame;
    int width = 0;
    int height = 0;
    const int left = fitSpan(frame.left(), frame.width(), available.left(), available.width(), &width);
    const int top = fitSpan(frame.top(), frame.height(), available.top(), available.height(), &height);
    return QRect(left, top, width, height);
}

QSize fitMinimumSize(const QSize &minimum, const QSize &available, const QMargins &frame)
{
    if (available.isEmpty())
        return minimum;
    const QSize room(std::max(0, available.width() - frame.left() - frame.right()),
                     std::max(0, available.height() - frame.top() - frame.bottom()));
    return minimum.boundedTo(room);
}

namespace {

QRect normalRect(const QWidget *window)
{
    return window->isMaximized() || window->isFullScreen() ? window->normalGeometry() : window->geometry();
}

// The available area of the screen that holds the centre of the window's normal rectangle, or of
// its own screen when none does.
QRect availableArea(const QWidget *window)
{
    const QScreen *screen = QGuiApplication::screenAt(normalRect(window).center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        return QRect();
    QRect area = screen->availableGeometry();
    // At a scale factor such as 1.5 the area is rounded up to whole units: 1024 pixels make 683,
    // which would be 1025 pixels again. One unit less keeps the window on the screen.
    const qreal scale = screen->devicePixelRatio();
    if (scale != std::floor(scale))
        area.adjust(0, 0, -1, -1);
    return area;
}

} // namespace

void fitMinimumToScreen(QWidget *window)
{
    const QSize minimum = fitMinimumSize(window->minimumSize(), availableArea(window).size(), likelyFrame(window));
    if (minimum != window->minimumSize())
        window->setMinimumSize(minimum);
}

void fitWindowToScreen(QWidget *window)
{
    fitMinimumToScreen(window);
    const QRect available = availableArea(window);
    const QRect normal = normalRect(window);
    // A rectangle that fits as far as the window system has told its frame is left alone.
    const QMargins known = knownFrame(window);
    if (available.isEmpty() || fitFrameInto(normal.marginsAdded(known), available) == normal.marginsAdded(known))
        return;
    const QMargins frame = likelyFrame(window);
    applyNormalRect(window, fitFrameInto(normal.marginsAdded(frame), available).marginsRemoved(frame));
}
