#include "platform/window_place.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace {

QMargins MarginsOf(const QWidget* window)
{
    // Asked of the window system: the widget's own copy can lag behind.
    if (window->isVisible() && window->windowHandle())
        return window->windowHandle()->frameMargins();
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// Watches one window until it is shown with its real frame, then runs the
// action once.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget* window, std::function<void(const QMargins&)> action)
        : QObject(window), window_(window), action_(std::move(action))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || done_)
            return false;
        switch (event->type()) {
        case QEvent::Hide:
            Finish();
            break;
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Paint:
        case QEvent::WindowActivate:
            // Qt learns the frame without always telling by a move event.
            if (window_->isVisible() && !MarginsOf(window_).isNull()) {
                Finish();
                if (event->type() != QEvent::Paint) {
                    action_(MarginsOf(window_));
                    break;
                }
                // Not from inside a paint: soon after it, unless the window
                // was moved in between (by the user or the program).
                const QRect seen = window_->frameGeometry();
                QMetaObject::invokeMethod(
                    window_, [window = window_, action = action_, seen] {
                        if (window && window->isVisible() && window->frameGeometry() == seen)
                            action(MarginsOf(window));
                    },
                    Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Finish()
    {
        done_ = true;
        window_->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWidget> window_;
    std::function<void(const QMargins&)> action_;
    bool done_ = false;
};

void Place(QWidget* window, const std::function<QPoint(const QMargins&)>& target)
{
    const QMargins guess = FrameMargins(window);
    const bool framed = window->isVisible() && !MarginsOf(window).isNull();
    // A window that exists but has no frame yet is placed by its client area.
    const QPoint client = window->testAttribute(Qt::WA_WState_Created) && !framed
        ? QPoint(guess.left(), guess.top()) : QPoint();
    window->move(target(guess) + client);
    // Made again once the window manager has framed the window: only then
    // is the real frame known.
    WhenFramed(window, [window, target](const QMargins& frame) {
        // The client area's place, told as such: Qt's own copy of the frame
        // may not have caught up yet.
        window->setGeometry(QRect(target(frame) + QPoint(frame.left(), frame.top()), window->size()));
    });
}

} // namespace

QMargins FrameMargins(const QWidget* window)
{
    if (window->isVisible()) {
        const QMargins own = MarginsOf(window);
        if (!own.isNull())
            return own;
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible() || other->windowType() == Qt::Popup)
            continue;
        const QMargins margins = MarginsOf(other);
        if (!margins.isNull())
            return margins;
    }
    return {};
}

void WhenFramed(QWidget* window, std::function<void(const QMargins&)> action)
{
    if (window->isVisible() && !MarginsOf(window).isNull()) {
        action(MarginsOf(window));
        return;
    }
    new FrameWatch(window, std::move(action));
}

void PlaceFrameAt(QWidget* window, QPoint topLeft)
{
    Place(window, [topLeft](const QMargins&) { return topLeft; });
}

void CentreFrameOn(QWidget* window, const QRect& area)
{
    const QSize client = window->size();
    Place(window, [client, area](const QMargins& frame) {
        QRect outer(QPoint(0, 0), client.grownBy(frame));
        outer.moveCenter(area.center());
        return outer.topLeft();
    });
}
