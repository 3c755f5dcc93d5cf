#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// A window must fit the screen it is on, whatever the screen's size and scale factor: a window
// and a minimum size made for a large screen are made smaller, and a window partly off the
// screen is moved onto it, its title bar first.

// The frame rectangle (the window with its title bar and borders) fitted into the available
// area: no wider and no taller than it, moved by the least amount that puts it inside. A
// rectangle that already fits is returned as it is.
QRect fitFrameInto(const QRect &frame, const QRect &available);

// The largest minimum size that still lets the window, with its frame, fit the available area.
QSize fitMinimumSize(const QSize &minimum, const QSize &available, const QMargins &frame);

// Applied to a top-level window, against the available area of the screen that holds the centre
// of its normal rectangle (its own screen when none does): its minimum size, and its normal
// rectangle, which is changed only when it does not fit.
void fitMinimumToScreen(QWidget *window);
void fitWindowToScreen(QWidget *window);
