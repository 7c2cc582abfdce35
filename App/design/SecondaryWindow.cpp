#include "design/SecondaryWindow.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

namespace wendril::design {

SecondaryWindow* SecondaryWindow::attach(QWidget* window, QWidget* opener)
{
    return new SecondaryWindow(window, opener);
}

SecondaryWindow::SecondaryWindow(QWidget* window, QWidget* opener)
    : QObject(window), window_(window), opener_(opener)
{
    window->installEventFilter(this);
}

QWidget* SecondaryWindow::opener() const
{
    if (opener_)
        return opener_->window();
    return window_->parentWidget() ? window_->parentWidget()->window() : nullptr;
}

bool SecondaryWindow::holdsKeyboard() const
{
    const QWindow* focus = QGuiApplication::focusWindow();
    return holdsKeyboard_ || window_->isActiveWindow() || (focus && focus == window_->windowHandle());
}

bool SecondaryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (QWidget* to = opener(); to && !event->spontaneous())
            openerFocus_.note(to);
        break;
    case QEvent::WindowActivate: holdsKeyboard_ = true; break;
    case QEvent::WindowDeactivate:
        // Another window took the keyboard (a dialog of this window's own
        // gives it back when it closes, by the same habit); a window going
        // away loses it with its closing, and still hands it back.
        if (window_->isVisible())
            holdsKeyboard_ = false;
        break;
    case QEvent::KeyPress: {
        // Reaches the window only when the focused widget let it go.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !qobject_cast<QDialog*>(window_)) {
            window_->close();
            return true;
        }
        break;
    }
    case QEvent::Close:
    case QEvent::Hide:
        if (!event->spontaneous() && !holdsKeyboard())
            openerFocus_.forget();
        if (holdsKeyboard() && !event->spontaneous()) {
            holdsKeyboard_ = false;
            // After the platform has taken the keyboard from the closed
            // window; not when it came back, or another window has it. The
            // widget that had it when this window opened has it then (a page
            // has put a rebuilt row in a gone one's place by then); the
            // toolkit would pick the first control it finds.
            QTimer::singleShot(0, opener(),
                [back = openerFocus_, closed = QPointer<QWidget>(window_), handle = QPointer<QWindow>(window_->windowHandle()),
                    to = QPointer<QWidget>(opener())]() mutable {
                    const QWindow* focus = QGuiApplication::focusWindow();
                    if (!to || !to->isVisible() || (closed && closed->isVisible()))
                        return;
                    const bool closedHasIt = focus && handle && focus == handle;
                    if (focus && !closedHasIt && focus != to->windowHandle())
                        return;
                    back.giveBack(Qt::ActiveWindowFocusReason);
                    if (!focus || closedHasIt)
                        to->activateWindow();
                });
            openerFocus_.forget();
        }
        break;
    default: break;
    }
    return false;
}

}  // namespace wendril::design
