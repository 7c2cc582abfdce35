#pragma once

#include "goals/GoalRules.h"
#include "models/Goal.h"
#include "writetools/ToolCall.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace wendril {

// How goal fields and a task's goal link are read from tool arguments. The
// assistant's executor and the task writes share these readers, so every
// caller refuses the same values with the same sentences.
namespace PemmoGoalToolInput {

// A goal argument of the wrong kind or value; tools report it as "validation".
struct InputError {
    QString message;

    friend bool operator==(const InputError&, const InputError&) = default;
};

// What a tool asks of a task's goal link.
struct GoalLink {
    enum class Kind { Link, Unchanged, Clear };

    Kind kind = Kind::Unchanged;
    QString goalId;  // for `Link`

    static GoalLink link(const QString& id) { return GoalLink{Kind::Link, id}; }
    static GoalLink unchanged() { return GoalLink{Kind::Unchanged, {}}; }
    static GoalLink clear() { return GoalLink{Kind::Clear, {}}; }

    friend bool operator==(const GoalLink&, const GoalLink&) = default;
};

inline const QString descriptionMessage = QStringLiteral("description must be a string.");
inline const QString folderIdMessage = QStringLiteral("folder_id must be a string or null.");
inline const QString statusMessage = QStringLiteral("status must be one of: open, done, dropped.");
inline const QString yearMessage = QStringLiteral("year must be a whole number, such as 2026, or null for no year.");
inline const QString isFocusMessage = QStringLiteral("is_focus must be true or false.");
inline const QString notesMessage = QStringLiteral("notes must be a string or null.");
inline const QString sortIndexMessage = QStringLiteral("sort_index must be a number or null.");
inline const QString goalIdMessage = QStringLiteral("goal_id must be a goal id string or null.");

// The goal fields of the arguments; the first bad field ends the reading.
std::variant<GoalChange, InputError> change(const QJsonObject& arguments);
// The "goal_id" argument of a task tool.
std::variant<GoalLink, InputError> goalLink(const QJsonObject& arguments);
// Why no task may be linked to `goal` (looked up by `goalId`), or absent
// when it may. The sentences name the goal by the id the caller gave.
std::optional<QString> linkRejection(const QString& goalId, const std::optional<Goal>& goal);

}  // namespace PemmoGoalToolInput

// The write tools that create, change and delete goals.
namespace GoalTools {

inline const QString missingGoalIdMessage = QStringLiteral("Missing goal_id.");
inline const QString nothingToUpdateMessage = QStringLiteral("Nothing to update. Send at least one goal field.");

// The handlers the tool registry names, one per tool: the answer of one
// call, success or failure, in one write transaction.
ToolResult createGoal(const QJsonObject& input, const ToolContext& context);
ToolResult updateGoal(const QJsonObject& input, const ToolContext& context);
ToolResult deleteGoal(const QJsonObject& input, const ToolContext& context);

}  // namespace GoalTools

}  // namespace wendril
