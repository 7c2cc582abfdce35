#pragma once

#include "assistant/CarryLeftovers.h"
#include "database/TaskSearch.h"
#include "models/WendrilTask.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace wendril {

class Database;

// The sections of the Inbox page, in their order.
enum class InboxGroup { ToSort, Scheduled, Untouched, FinishedToday };

namespace InboxGroups {

inline constexpr std::array<InboxGroup, 4> allCases = {
    InboxGroup::ToSort, InboxGroup::Scheduled, InboxGroup::Untouched, InboxGroup::FinishedToday};

// Days without a touch before a task counts as untouched: the staleness
// query's own number.
inline constexpr int untouchedDays = TaskStaleness::staleAfterDays;

// Where the page keeps the user's fold state of the two folding sections.
inline const QString untouchedFoldedKey = QStringLiteral("inbox.stale.collapsed");
inline const QString finishedFoldedKey = QStringLiteral("inbox.completed.collapsed");

// "To sort", "Scheduled", "Untouched 60+ days", "Finished today".
QString title(InboxGroup group);
bool startsFolded(InboxGroup group);
// The number the section's header shows: only the folding sections count.
std::optional<int> headerCount(InboxGroup group, int taskCount);

}  // namespace InboxGroups

// The planner's words for cancelling a task and for bringing it back. Every
// view, menu and toast that lets go of a task or restores it takes them
// from here.
namespace LetGoWording {

inline const QString action = QStringLiteral("Let go");
inline const QString menuItem = QStringLiteral("Let Go");
inline const QString undoAction = QStringLiteral("Bring back");
inline const QString undoMenuItem = QStringLiteral("Bring Back");
inline const QString state = QStringLiteral("Let go");

// "Let go of 3 tasks", the count in plain digits.
QString toast(int count);

}  // namespace LetGoWording

// Letting go of the Inbox's untouched tasks at once, and undoing it.
namespace InboxLetGo {

// The tasks a bulk let-go applies to, in order: not notes, and not owned by
// an app that refuses cancelling here.
QStringList ids(const std::vector<WendrilTask>& tasks);
// The same with the refusal of cancelling given.
QStringList ids(const std::vector<WendrilTask>& tasks, const std::function<bool(const WendrilTask&)>& refusesCancel);

// "Let go of 1,234 tasks", the count grouped for the locale.
QString toast(int count, const QLocale& locale);

// How many of the distinct ids are not brought back: still cancelled, or
// with no task at all. Runs in the caller's read; throws the database's
// error (the caller then counts every id as not brought back).
int notBroughtBackCount(Database& db, const QStringList& ids);

// "Couldn't bring it back" for a let-go of one task, else "Couldn't bring
// back " and the missing count grouped for the locale.
QString undoFailure(int missing, int of, const QLocale& locale);

}  // namespace InboxLetGo

// Suggested tasks waiting in the Inbox for an answer.
namespace PendingCaptures {

// Pending suggestions with no day and no section, newest first (of two made
// at the same instant, the one stored later first). Not yet run.
CarryLeftovers::RowsRequest request();

}  // namespace PendingCaptures

}  // namespace wendril
