#pragma once

// The one keyboard highlight of the When and Deadline pickers, the walks
// the arrow keys make through it, the guard that keeps a resting pointer
// from taking it back, and what the held keys make of a chosen day. Pure.

#include "platform/Calendar.h"

#include <QDate>
#include <QPoint>

#include <array>
#include <optional>

namespace wendril::pickers {

// The When picker's fixed rows, top down.
enum class QuickOptionRow { Today, Evening, Someday, Clear };

struct PickerFocus {
    enum class Kind { Row, Calendar, Arrow };
    Kind kind = Kind::Row;
    QuickOptionRow row = QuickOptionRow::Today;
    int week = 0;  // 0…3
    int day = 0;   // 0 Monday … 6 Sunday

    static PickerFocus onRow(QuickOptionRow row) { return {Kind::Row, row, 0, 0}; }
    static PickerFocus onCell(int week, int day) { return {Kind::Calendar, QuickOptionRow::Today, week, day}; }
    static PickerFocus onArrow() { return {Kind::Arrow, QuickOptionRow::Today, 0, 0}; }
    friend bool operator==(const PickerFocus& a, const PickerFocus& b)
    {
        if (a.kind != b.kind)
            return false;
        if (a.kind == Kind::Row)
            return a.row == b.row;
        return a.kind == Kind::Arrow || (a.week == b.week && a.day == b.day);
    }
};

enum class ArrowDirection { Up, Down, Left, Right };

// The inline calendar: four weeks of seven slots, Monday first, from the
// active day's week; blank before the active day and in the last Sunday
// slot, where the "Show full calendar" arrow sits.
using WeekGrid = std::array<std::array<std::optional<QDate>, 7>, 4>;
WeekGrid fourWeeksFrom(const QDate& activeDay);
// The active day's column, 0 Monday … 6 Sunday.
int weekdayColumn(const QDate& day);

// The When picker's walk; none when the key goes on to the search field.
std::optional<PickerFocus> moveFocus(const PickerFocus& focus, ArrowDirection direction, const WeekGrid& grid);

// The Deadline picker's rows, top down; Clear exists only with a deadline.
enum class DeadlinePickerFocus { Today, Tomorrow, NextWeek, InTwoWeeks, Clear };
// Up or down; none hands the keyboard to the month calendar below.
std::optional<DeadlinePickerFocus> moveDeadlineFocus(DeadlinePickerFocus focus, bool down, bool hasDeadline);

// The first Monday strictly after the day.
QDate nextMondayAfter(const QDate& day);

// After an arrow key, a hover within 5 points of where the pointer stood
// does not move the highlight.
bool hoverIsResting(const std::optional<QPoint>& atKeyPress, const QPoint& pointer);

// What a day chosen with these keys held does: Shift places it into the
// Big 3, Shift with Ctrl into the Evening; anything else only dates it.
// Alt plays no part.
enum class DayChoice { Date, Big3, Evening };
DayChoice dayChoice(Qt::KeyboardModifiers modifiers);
// The held Shift and Ctrl after a modifier key went down or up (the key
// event's own modifiers are not yet up to date on every platform).
Qt::KeyboardModifiers modifiersAfterKey(int key, bool pressed, Qt::KeyboardModifiers eventModifiers);

}  // namespace wendril::pickers
