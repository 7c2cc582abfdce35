#pragma once

// A painted grid of days as a screen reader meets it: the grid a table of
// buttons, one per day in view, each named by its date, selected while the
// arrow keys are on it, and pressed to pick the day. While the grid holds
// the keyboard, that day is its focused child and reads as focused. The widget's own
// child widgets follow the days.

#include <QDate>
#include <QPoint>
#include <QRect>

#include <optional>
#include <vector>

class QWidget;

namespace wendril::pickers {

// What a widget that paints days tells the accessibility tree. The widget
// derives from this beside QWidget and calls `installDayGridAccessible()`
// before its interface is first asked for.
class PaintedDays {
public:
    virtual ~PaintedDays() = default;

    // The days a reader reaches, in reading order.
    virtual std::vector<QDate> daysInView() const = 0;
    // Where the day is drawn, in the widget's coordinates.
    virtual QRect dayRect(const QDate& day) const = 0;
    virtual std::optional<QDate> dayAtPoint(const QPoint& point) const = 0;
    // The day the arrow keys are on, if any.
    virtual std::optional<QDate> keyboardFocusedDay() const = 0;
    virtual void pressDay(const QDate& day) = 0;
};

void installDayGridAccessible();

// Makes the day the keys are on what a screen reader follows while
// `holder` (a search field over the grid) keeps the keyboard: the day reads
// as focused, and its coming is announced as the grid's active descendant
// and a focus change to the day, as the field's followed rows are.
void setDayGridFocusHolder(QWidget* grid, QWidget* holder);

// Tells a screen reader that the day's selected state changed; while the
// grid or its holder has the keyboard, that the focus moved to the day the
// keys are on.
void announceDayState(QWidget* grid, const std::optional<QDate>& day);

}  // namespace wendril::pickers
