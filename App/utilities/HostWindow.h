#pragma once

// Which window a widget lives in, and dropping a text editor's undo steps
// once it is gone, so typing in a closed editor cannot be undone from the
// Edit menu afterwards.

#include <QPointer>
#include <QWidget>

#include <functional>

class QTextDocument;

namespace wendril::utilities {

// Calls `onResolve` with the widget's window (none when it is in none) on
// the next turn of the event loop after each time the widget is shown or
// its parent changes: by then it has joined its window. May report the same
// window many times.
void findHostWindow(QWidget* widget, std::function<void(QWidget* window)> onResolve);

// When `editor` is hidden or destroyed, its document's undo and redo steps
// go, and so do those of `windowUndo` (the window's own history), if given.
void dropsTextUndoOnDisappear(QWidget* editor, QTextDocument* document, std::function<void()> windowUndo = {});

}  // namespace wendril::utilities
