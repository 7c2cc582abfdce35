#pragma once

// Application-wide key and mouse monitors: a handler sees every key press
// (or mouse press) of the application before the widget it is meant for, and
// swallows it by returning true. Installing gives a token; the monitor lives
// exactly as long as the token.

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>
#include <memory>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace wendril::design {

class EventMonitor;

using MonitorToken = std::unique_ptr<EventMonitor>;

class EventMonitor : public QObject {
    Q_OBJECT

public:
    // `window` is the top-level window the event is for, or null.
    using KeyHandler = std::function<bool(QKeyEvent* event, QWidget* window)>;
    using MouseHandler = std::function<bool(QMouseEvent* event, QWidget* window)>;

    static MonitorToken keyDown(KeyHandler handler);
    static MonitorToken mouseDown(MouseHandler handler);
    ~EventMonitor() override;

    // Whether `receiver` is inside `window` (the host-window test).
    static bool isIn(QObject* receiver, const QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EventMonitor() = default;

    KeyHandler key_;
    MouseHandler mouse_;
    // A key press reaches the filter once per widget on its way up (focus
    // widget, then parents); each event is looked at once.
    // The receivers' chain tells a press on its way up from a new press at
    // the same address.
    const QEvent* lastSeen_ = nullptr;
    QPointer<QObject> lastReceiver_;
    // A mouse press goes up as a copy of itself, and a later press may come
    // at the same address: the press is told by its time, place and button.
    struct MousePress {
        quint64 timestamp = 0;
        QPointF globalPosition;
        int button = 0;
        bool operator==(const MousePress&) const = default;
    };
    MousePress lastPress_;
};

}  // namespace wendril::design
