/*
 * Works out where the keyboard highlight of the two pickers goes next, and what pointer moves and
 * modifier keys mean to them. The functions keep no state: the caller passes in the present focus
 * and the grid from fourWeeksFrom(), and stores the result. moveFocus() walks the rows and the
 * arrow itself and hands calendar cells to cellMove(), which relies on how that grid is filled.
 */
#include "pickers/PickerFocus.h"

#include <vector>

namespace wendril::pickers {

int weekdayColumn(const QDate& day)
{
    return day.dayOfWeek() - 1;
}

WeekGrid fourWeeksFrom(const QDate& activeDay)
{
    // A Wednesday starts at slot 2, so week 0 holds 5 days, weeks 1 and 2 hold 7 each and week 3
    // holds 6, 25 in all; a Monday gives 27.
    WeekGrid grid{};
    int week = 0;
    int slot = weekdayColumn(activeDay);
    for (int k = 0; k < 28 && week < 4; ++k) {
        if (slot == 7) {
            slot = 0;
            if (++week == 4)
                break;
        }
        // The last Sunday slot stays free for the arrow.
        if (week == 3 && slot == 6)
            break;
        const QDate day = activeDay.addDays(k);
        // An invalid active day makes slot -1; skipping here keeps that from being used as an
        // index, and the grid comes back empty.
        if (!day.isValid())
            continue;
        grid[week][slot++] = day;
    }
    return grid;
}

namespace {

bool holdsDay(const WeekGrid& grid, int week, int day)
{
    return week >= 0 && week < 4 && day >= 0 && day < 7 && grid[week][day].has_value();
}

PickerFocus cellMove(const PickerFocus& focus, ArrowDirection direction, const WeekGrid& grid)
{
    const int w = focus.week;
    const int d = focus.day;
    switch (direction) {
    case ArrowDirection::Up:
        // From week 1 the slot above may lie before the active day and be blank; Up then leaves
        // the calendar, as it does from week 0.
        if (w > 0 && holdsDay(grid, w - 1, d))
            return PickerFocus::onCell(w - 1, d);
        return PickerFocus::onRow(QuickOptionRow::Evening);
    case ArrowDirection::Down:
        // This needs no holdsDay() check: weeks 1 and 2 are full for a valid active day.
        if (w <= 1)
            return PickerFocus::onCell(w + 1, d);
        if (w == 2)
            return d == 6 ? PickerFocus::onArrow() : PickerFocus::onCell(3, d);
        return PickerFocus::onRow(QuickOptionRow::Someday);
    case ArrowDirection::Left:
        return d > 0 && holdsDay(grid, w, d - 1) ? PickerFocus::onCell(w, d - 1) : focus;
    case ArrowDirection::Right:
        if (w == 3 && d == 5)
            return PickerFocus::onArrow();
        return d < 6 && holdsDay(grid, w, d + 1) ? PickerFocus::onCell(w, d + 1) : focus;
    }
    return focus;
}

}  // namespace

std::optional<PickerFocus> moveFocus(const PickerFocus& focus, ArrowDirection direction, const WeekGrid& grid)
{
    const bool vertical = direction == ArrowDirection::Up || direction == ArrowDirection::Down;
    const bool up = direction == ArrowDirection::Up;
    switch (focus.kind) {
    case PickerFocus::Kind::Row:
        if (!vertical)
            return std::nullopt;
        switch (focus.row) {
        case QuickOptionRow::Today:
            return up ? focus : PickerFocus::onRow(QuickOptionRow::Evening);
        case QuickOptionRow::Evening: {
            if (up)
                return PickerFocus::onRow(QuickOptionRow::Today);
            // Week 0 may begin with blanks, so the walk enters at its first day, column 2 for a
            // Wednesday.
            for (int d = 0; d < 7; ++d)
                if (grid[0][d])
                    return PickerFocus::onCell(0, d);
            return focus;
        }
        case QuickOptionRow::Someday:
            return up ? PickerFocus::onArrow() : PickerFocus::onRow(QuickOptionRow::Clear);
        case QuickOptionRow::Clear:
            return up ? PickerFocus::onRow(QuickOptionRow::Someday) : focus;
        }
        return focus;
    case PickerFocus::Kind::Arrow:
        switch (direction) {
        case ArrowDirection::Up:
            // Mirrors cellMove(), which reaches the arrow by Down from (2, 6) and by Right from
            // (3, 5).
            return PickerFocus::onCell(2, 6);
        case ArrowDirection::Down:
            return PickerFocus::onRow(QuickOptionRow::Someday);
        case ArrowDirection::Left:
            return PickerFocus::onCell(3, 5);
        case ArrowDirection::Right:
            return focus;
        }
        return focus;
    case PickerFocus::Kind::Calendar:
        return cellMove(focus, direction, grid);
    }
    return focus;
}

std::optional<DeadlinePickerFocus> moveDeadlineFocus(DeadlinePickerFocus focus, bool down, bool hasDeadline)
{
    using F = DeadlinePickerFocus;
    switch (focus) {
    case F::Today:
        return down ? F::Tomorrow : F::Today;
    case F::Tomorrow:
        return down ? F::NextWeek : F::Today;
    case F::NextWeek:
        return down ? F::InTwoWeeks : F::Tomorrow;
    case F::InTwoWeeks:
        if (!down)
            return F::NextWeek;
        // Whichever row is last hands the keyboard on: this one without a deadline, Clear with
        // one.
        return hasDeadline ? std::optional(F::Clear) : std::nullopt;
    case F::Clear:
        return down ? std::nullopt : std::optional(F::InTwoWeeks);
    }
    return focus;
}

// A Wednesday (3) moves on 5 days, a Sunday (7) only 1.
QDate nextMondayAfter(const QDate& day)
{
    // Qt counts Monday as 1: a Monday goes a whole week on.
    return day.addDays(8 - day.dayOfWeek());
}

bool hoverIsResting(const std::optional<QPoint>& atKeyPress, const QPoint& pointer)
{
    if (!atKeyPress)
        return false;
    const QPoint d = pointer - *atKeyPress;
    // Compares squared distances: a move of (3, 4) gives 25 and still rests, (4, 4) gives 32 and
    // does not.
    return d.x() * d.x() + d.y() * d.y() <= 25;
}

DayChoice dayChoice(Qt::KeyboardModifiers modifiers)
{
    if (!(modifiers & Qt::ShiftModifier))
        return DayChoice::Date;
    return modifiers & Qt::ControlModifier ? DayChoice::Evening : DayChoice::Big3;
}

Qt::KeyboardModifiers modifiersAfterKey(int key, bool pressed, Qt::KeyboardModifiers eventModifiers)
{
    Qt::KeyboardModifiers held = eventModifiers & (Qt::ShiftModifier | Qt::ControlModifier);
    const Qt::KeyboardModifier changed = key == Qt::Key_Shift ? Qt::ShiftModifier
        : key == Qt::Key_Control                             ? Qt::ControlModifier
                                                             : Qt::NoModifier;
    // The key that changed overrides the event: a Shift press reported without Shift still sets
    // the flag, and a release clears it. Other keys leave the masked flags as they came.
    if (changed != Qt::NoModifier)
        held.setFlag(changed, pressed);
    return held;
}

}  // namespace wendril::pickers
