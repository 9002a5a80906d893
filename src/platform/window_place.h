#pragma once
// Places top-level windows by their outer frame, as the program's positions
// are meant. A window manager adds the frame only once the window is shown,
// so each placement is made with the best guess of the frame and made again,
// once, when the real frame is known. Create a window (QWidget::create)
// before placing it: Qt then asks the window manager to keep the client area
// where it is put, and Qt's idea of the place stays true; a window placed
// before it exists can end up elsewhere than Qt believes.
#include <QMargins>
#include <QPoint>
#include <QRect>

#include <functional>

class QWidget;

// The frame the window manager gives this window, or, before it has one, the
// frame of another shown top-level window (none without a window manager).
QMargins FrameMargins(const QWidget* window);

// Runs action once, soon after the window is shown with its real frame; a
// window hidden before that drops it.
void WhenFramed(QWidget* window, std::function<void(const QMargins&)> action);

// Puts the window's outer frame's top-left corner at topLeft.
void PlaceFrameAt(QWidget* window, QPoint topLeft);

// Centres the window's outer frame on the centre of area (a frame or a
// screen's free area).
void CentreFrameOn(QWidget* window, const QRect& area);
