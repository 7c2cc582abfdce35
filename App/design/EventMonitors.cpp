/*
 * Runs a handler on key or mouse presses before widgets get them, through an event filter on the
 * application object. A press nobody accepts climbs from a widget to its parents and meets the
 * filter again at each step. So the filter keeps the last event, mouse press and receiver, and
 * calls the handler only when a press isn't such a repeat.
 */
#include "design/EventMonitors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace wendril::design {

namespace {

QWidget* windowOf(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window();
    // Native windows aren't widgets, so one is matched to the top-level widget that owns its
    // handle.
    if (auto* window = qobject_cast<QWindow*>(receiver)) {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                return top;
    }
    return nullptr;
}

}  // namespace

MonitorToken EventMonitor::keyDown(KeyHandler handler)
{
    MonitorToken monitor(new EventMonitor);
    monitor->key_ = std::move(handler);
    QCoreApplication::instance()->installEventFilter(monitor.get());
    return monitor;
}

MonitorToken EventMonitor::mouseDown(MouseHandler handler)
{
    MonitorToken monitor(new EventMonitor);
    monitor->mouse_ = std::move(handler);
    QCoreApplication::instance()->installEventFilter(monitor.get());
    return monitor;
}

EventMonitor::~EventMonitor()
{
    // A token may outlive the application object; there is then no filter left to remove.
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool EventMonitor::isIn(QObject* receiver, const QWidget* window)
{
    // The null check matters: a receiver without a window also yields null and would otherwise
    // match.
    return window && windowOf(receiver) == window;
}

bool EventMonitor::eventFilter(QObject* watched, QEvent* event)
{
    // Widgets only: the same press also passes the window object first.
    if (!watched->isWidgetType())
        return false;
    const bool isKey = key_ && event->type() == QEvent::KeyPress;
    const bool isMouse = mouse_ && event->type() == QEvent::MouseButtonPress;
    if (!isKey && !isMouse)
        return false;
    bool samePress = event == lastSeen_;
    if (isMouse) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const MousePress press{mouse->timestamp(), mouse->globalPosition(), int(mouse->button())};
        samePress = press == lastPress_;
        lastPress_ = press;
    }
    // With a label inside a panel, a press reaches the handler at the label; at the panel, an
    // ancestor, it is skipped. A new key event reusing the old address at the same widget still
    // counts, because the receiver hasn't changed.
    const bool passingUp = samePress && lastReceiver_ && watched != lastReceiver_
        && static_cast<QWidget*>(watched)->isAncestorOf(static_cast<QWidget*>(lastReceiver_.data()));
    lastSeen_ = event;
    lastReceiver_ = watched;
    if (passingUp)
        return false;
    if (isKey)
        return key_(static_cast<QKeyEvent*>(event), windowOf(watched));
    return mouse_(static_cast<QMouseEvent*>(event), windowOf(watched));
}

}  // namespace wendril::design
