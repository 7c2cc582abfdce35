#pragma once

#include "models/Goal.h"
#include "models/WendrilTask.h"

#include <QString>

#include <array>
#include <variant>
#include <vector>

namespace wendril {

// Whether a task command of the menus may run on the current selection.
namespace TaskMenuAvailability {

enum class Command { Complete, Cancel, Delete, AddToToday, ToggleBig3, ToggleEvening, When, Move, Deadline, WaitingOn };

inline constexpr std::array<Command, 10> allCommands = {Command::Complete, Command::Cancel, Command::Delete,
    Command::AddToToday, Command::ToggleBig3, Command::ToggleEvening, Command::When, Command::Move, Command::Deadline,
    Command::WaitingOn};

struct Selection {
    qsizetype count = 0;
    bool showsDetails = false;  // one task, shown in the detail panel
    bool includesNote = false;  // at least one selected task is a note
    friend bool operator==(const Selection&, const Selection&) = default;
};

// A single note may be completed or cancelled; a multi-selection holding a
// note may not.
bool isEnabled(Command command, const Selection& selection);

}  // namespace TaskMenuAvailability

// A property of the task detail panel.
enum class TaskProperty { Move, When, Deadline, Repeat, Goal, Waiting, Shared };

namespace TaskProperties {

inline constexpr std::array<TaskProperty, 7> allCases = {TaskProperty::Move, TaskProperty::When,
    TaskProperty::Deadline, TaskProperty::Repeat, TaskProperty::Goal, TaskProperty::Waiting, TaskProperty::Shared};

// "move", "when", "deadline", "repeat", "goal", "waiting", "shared".
QString rawValue(TaskProperty property);
std::optional<TaskProperty> fromRawValue(const QString& raw);

}  // namespace TaskProperties

enum class RepeatPropertyState {
    Set,          // the task repeats
    Unset,        // a repeat rule could be given
    Unavailable,  // no repeat can be set here
};

// Which properties the detail panel shows as full rows and which it offers
// as small add chips.
struct TaskPropertyLayout {
    std::vector<TaskProperty> rows;
    std::vector<TaskProperty> chips;
    friend bool operator==(const TaskPropertyLayout&, const TaskPropertyLayout&) = default;

    // Rows always begin with move and when; rows and chips keep the order
    // deadline, repeat, goal, waiting (and shared, a row only).
    static TaskPropertyLayout resolve(bool hasDeadline, RepeatPropertyState repeatState, bool hasGoal, bool isWaiting,
        bool canWait, bool isShared);
    // `goals`: the goal store's; `isWaiting`: the task has an open follow-up;
    // `isShared`: task sharing shows a share line for it.
    static TaskPropertyLayout resolve(
        const WendrilTask& task, const std::vector<Goal>& goals, bool isWaiting, bool isShared);
    static RepeatPropertyState repeatState(const WendrilTask& task);
    // Whether the task may be marked as waiting on someone: open, not in the
    // Trash and no note.
    static bool canWait(const WendrilTask& task);
};

// What an edited title does when the edit ends.
namespace TitleCommit {

struct Save {
    QString title;
    friend bool operator==(const Save&, const Save&) = default;
};
struct Revert {
    friend bool operator==(const Revert&, const Revert&) = default;
};
struct NoChange {
    friend bool operator==(const NoChange&, const NoChange&) = default;
};
using Outcome = std::variant<Save, Revert, NoChange>;

// An emptied title never saves: the old one comes back. `existing` is
// compared untrimmed.
Outcome resolve(const QString& input, const QString& existing);

}  // namespace TitleCommit

}  // namespace wendril
