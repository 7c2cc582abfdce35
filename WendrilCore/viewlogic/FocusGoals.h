#pragma once

#include "models/Goal.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "planning/TodayHeader.h"
#include "platform/Calendar.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

namespace wendril {

class Database;

// The chips row of focus goals on the day's first page: which goals show,
// which Big 3 lines serve each, and what each chip says. Pure.
namespace FocusGoals {

inline constexpr int limit = 3;

inline const QString onLinePrefix = QStringLiteral("On line ");
inline const QString onLinesPrefix = QStringLiteral("On lines ");
inline const QString armedPlaceholderPrefix = QStringLiteral("A step for ");

// Goal id to the 1-based Big 3 line numbers serving it, ascending.
using ServedLines = std::map<QString, std::vector<int>>;

// The open, titled focus goals in list order, at most 3.
std::vector<Goal> goals(const std::vector<Goal>& goals);
// The chips of the page's stage: none once the day has settled.
std::vector<Goal> row(const std::vector<Goal>& goals, TodayHeader::Stage stage);
QString title(const Goal& goal);

// Which of the first 3 Big 3 lines serve which displayed goal; the project's
// goal comes from the map of project id to goal id.
ServedLines servedLines(const std::vector<WendrilTask>& lines, const std::map<QString, QString>& projectGoalIds,
    const std::vector<Goal>& goals);

// "On line 2", "On lines 1 and 3", "On lines 1, 2 and 3".
QString onLines(const std::vector<int>& lines);
// The lines serving the goal, else the stall text once it stalled, else none.
std::optional<QString> status(const std::vector<int>& servedLines, const std::optional<int>& daysSinceMoved);
QString tooltip(const QString& title, const std::vector<int>& servedLines, const std::optional<int>& daysSinceMoved);
QString accessibilityLabel(
    const QString& title, const std::vector<int>& servedLines, const std::optional<int>& daysSinceMoved);
QString armedPlaceholder(const QString& goalTitle);

}  // namespace FocusGoals

// A one-shot link: a focus goal armed for a day links the next task that
// lands in that day's Big 3, unless the task already serves a goal.
struct FocusGoalArm {
    QString goalId;
    QString day;  // the day string it is armed for

    // A goal link to write to a task.
    struct Link {
        QString taskId;
        QString goalId;

        friend bool operator==(const Link&, const Link&) = default;
    };
    struct Outcome;

    friend bool operator==(const FocusGoalArm&, const FocusGoalArm&) = default;

    // Picking a chip: the armed chip again disarms; another chip arms its goal
    // while the day has a free Big 3 line, and otherwise disarms.
    static std::optional<FocusGoalArm> toggle(
        const std::optional<FocusGoalArm>& current, const QString& goalId, const QString& day, bool hasEmptyLine);
    // The arm while its goal is still in the row.
    static std::optional<FocusGoalArm> kept(const std::optional<FocusGoalArm>& current, const std::vector<Goal>& row);
    // After tasks were placed (in placement order): the first one placed in the
    // armed day's Big 3 ends the arm, and is linked when it serves no goal yet.
    static Outcome placed(const FocusGoalArm& arm, const std::vector<WendrilTask>& placedTasks,
        const std::vector<Project>& projects, const std::vector<Goal>& goals, const Calendar& calendar);
    // The same, reading the placed tasks, their projects and the goals inside
    // the caller's read. Database errors go to the caller.
    static Outcome placed(
        const FocusGoalArm& arm, Database& db, const QStringList& taskIds, const Calendar& calendar);
};

struct FocusGoalArm::Outcome {
    std::optional<Link> link;          // the link to write
    std::optional<FocusGoalArm> arm;  // the arm that remains

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

}  // namespace wendril
