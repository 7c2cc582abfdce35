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
    case QEvent::WindowActivate: holdsKeyboard_ = true; break;
    case QEvent::WindowDeactivate:
        // Another window took the keyboard; a window going away loses it
        // with its closing, and still hands it back.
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
        if (holdsKeyboard() && !event->spontaneous()) {
            holdsKeyboard_ = false;
            // After the platform has taken the keyboard from the closed
            // window; not when it came back, or another window has it.
            QTimer::singleShot(0, opener(), [this, to = QPointer<QWidget>(opener())] {
                const QWindow* focus = QGuiApplication::focusWindow();
                if (!to || !to->isVisible() || window_->isVisible() || (focus && focus != window_->windowHandle()))
                    return;
                to->activateWindow();
            });
        }
        break;
    default: break;
    }
    return false;
}

}  // namespace wendril::design
