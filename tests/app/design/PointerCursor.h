#pragma once

// The pointer's shape at a spot of a window, as the window would show it:
// the cursor of the widget the pointer would land on there (the one that
// takes the mouse, see-through ones left out), or of the first widget above
// it that sets one.

#include <QCursor>
#include <QPoint>
#include <QWidget>

namespace wendril::design::test {

inline Qt::CursorShape cursorShownAt(QWidget* window, QPoint inWindow)
{
    QWidget* under = window->childAt(inWindow);
    return (under ? under : window)->cursor().shape();
}

// The same for a spot of `widget`, in its own coordinates.
inline Qt::CursorShape cursorShownOver(QWidget* widget, QPoint inWidget)
{
    QWidget* window = widget->window();
    return cursorShownAt(window, widget->mapTo(window, inWidget));
}

}  // namespace wendril::design::test
