/*
 * Flips a visible phase on a timer and asks the viewport to repaint after each change, as the
 * phase itself draws nothing.
 */
#include "editor/NotesCaret.h"

#include <QApplication>
#include <QTextEdit>
#include <QTimerEvent>

namespace wendril::editor {

NotesCaret::NotesCaret(QTextEdit& view)
    : view_(view)
{
}

void NotesCaret::restart()
{
    on_ = true;
    // The flash time covers one on and one off phase: 1000 ms gives a tick every 500 ms.
    const int flash = QApplication::cursorFlashTime();
    if (view_.hasFocus() && flash > 0)
        timer_.start(flash / 2, this);
    view_.viewport()->update();
}

void NotesCaret::stop()
{
    timer_.stop();
    on_ = false;
    view_.viewport()->update();
}

void NotesCaret::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timer_.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    on_ = !on_;
    view_.viewport()->update(view_.cursorRect().adjusted(-2, -1, 2, 1));
}

}  // namespace wendril::editor
