#pragma once

#include "goals/GoalProgress.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// One goal as the assistant's planning context lists it.
struct GoalContextItem {
    QString id;
    QString title;                   // the description, trimmed
    bool isFocus = false;            // in the goals panel's focus section
    std::optional<QString> pillar;   // the pillar's trimmed name; absent: none, unknown or unnamed
    std::optional<qint64> year;
    int daysSinceMoved = 0;          // whole days from `lastMoved.day` to the active day
    GoalProgress::LastMoved lastMoved;

    friend bool operator==(const GoalContextItem&, const GoalContextItem&) = default;
};

// The goals block of the assistant's planning context: every open goal once,
// focus goals first, with the ids the model needs for update_goal and for
// create_task's goal_id. Pure apart from fetchItems.
namespace GoalContext {

inline const QString pemmoHeader = QStringLiteral(
    "Goals (every open goal, focus goals first; ids are ready for update_goal and for create_task's goal_id):");

inline const QString focusMark = QStringLiteral(" [focus]");
inline const QString noPillar = QStringLiteral("no pillar");
inline const QString noYear = QStringLiteral("no year");
inline const QString nothingFinishedYet = QStringLiteral("nothing finished yet");
inline const QString today = QStringLiteral("today");
inline const QString oneDayAgo = QStringLiteral("1 day ago");
inline const QString daysAgoSuffix = QStringLiteral(" days ago");
inline const QString ellipsis = QStringLiteral("\u2026");

// Reads the live goals with their linked projects and tasks, every pillar
// and the goals-model start day, inside the caller's read; database errors
// pass through unchanged.
std::vector<GoalContextItem> fetchItems(Database& db, const QDateTime& activeDay, const Calendar& calendar);

// The items in block order: the focus section, then the other open, live,
// titled goals in list order.
std::vector<GoalContextItem> items(const std::vector<Goal>& goals, const std::vector<Folder>& folders,
    const std::vector<Project>& projects, const std::vector<WendrilTask>& tasks,
    const std::optional<QString>& linksStartDay, const QDateTime& activeDay, const Calendar& calendar);

// The header and one line per item, joined by line feeds; empty without items.
QString formattedBlock(const std::vector<GoalContextItem>& items, const QString& header);

// `- "Title" [focus] (id: …, pillar: …, year: …, last moved: …)`
QString line(const GoalContextItem& item);

// What follows "last moved: ".
QString lastMovedText(const GoalContextItem& item);

// The title with its white space collapsed, cut to whole words within
// `limit` user-perceived characters plus an ellipsis when longer. A first
// word that alone is too long is cut at `limit` characters, never inside one.
QString shortTitle(const QString& title, int limit);

}  // namespace GoalContext

}  // namespace wendril
