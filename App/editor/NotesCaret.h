#pragma once

// The notes editor's caret blink: the view draws the caret itself, so it
// keeps the phase here. Between ticks only the caret's rectangle repaints;
// every move, edit and composition restarts the blink with a whole repaint.

#include <QBasicTimer>
#include <QObject>

class QTextEdit;

namespace wendril::editor {

class NotesCaret : public QObject {
public:
    explicit NotesCaret(QTextEdit& view);

    bool isOn() const { return on_; }
    // Shows the caret and starts the blink again, while the view has focus.
    void restart();
    // Hides the caret until the next restart.
    void stop();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QTextEdit& view_;
    QBasicTimer timer_;
    bool on_ = false;
};

}  // namespace wendril::editor
