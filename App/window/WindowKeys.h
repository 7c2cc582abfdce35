#pragma once

// The main window's own keys, on top of the menus: arrows move the task
// selection, Ctrl+Z and Ctrl+Shift+Z undo and redo, Ctrl+C copies task
// titles, Ctrl+Return opens a task's title, Ctrl+Backspace deletes, the
// picker chords, Ctrl+←/→ step the viewed day, and the layered Escape. One
// application key monitor sees every press first and either acts and
// swallows it or lets it go on to the focused widget and the menus.

#include "design/EventMonitors.h"

#include <QObject>
#include <QPointer>

class QKeyEvent;

namespace wendril {

class AppState;

namespace window {

class WindowKeys : public QObject {
    Q_OBJECT

public:
    // The delay of a picker request that first switches the panel to the
    // task's details.
    static constexpr int panelSwitchDelay = 150;

    explicit WindowKeys(AppState& state, QObject* parent = nullptr);

    void start();
    void stop();
    bool isStarted() const { return monitor_ != nullptr; }
    void setHostWindow(QWidget* window) { hostWindow_ = window; }

    // One key press; true when it was acted on (and swallowed).
    bool handleKey(QKeyEvent* event, QWidget* window);
    // One step of the Escape chain.
    void handleEscape();
    bool copyTaskTitleToPasteboard();
    bool handleOpenAndFocusTitle();
    // The titles of the tasks that exist, in the given order.
    QStringList fetchTaskTitles(const QStringList& ids) const;
    static bool isTextResponder(QWidget* widget);
    // A text field, or any widget an input method types into.
    static bool takesTypedText(QWidget* widget);

private:
    bool pickerRequest(QChar key);
    void raisePicker(QChar key);

    AppState& state_;
    design::MonitorToken monitor_;
    QPointer<QWidget> hostWindow_;
};

}  // namespace window
}  // namespace wendril
