#pragma once

#include "brief/BriefContent.h"
#include "models/TaskSuggestion.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <vector>

namespace wendril {

class Database;

// Turns a morning brief's Big 3 picks and capture picks into suggested
// ("ghost") tasks: pending `task_suggestion` rows with source "brief", dated
// for the brief's day (Big 3) or undated (capture). A regenerated brief
// supersedes what it no longer proposes, keeps the rows it proposes again,
// and never brings back what the user declined or already accepted.
//
// Both entry points run inside the caller's write transaction and throw the
// first database error unchanged; the caller's rollback undoes the rest.
namespace BriefGhostPlanner {

// Returns the number of ghosts inserted (Big 3 and capture).
int syncGhosts(Database& db, const BriefContent& content, const QString& dayString, const QDateTime& now);

// Expires the pending dated brief ghosts of days before the active day;
// returns the number of rows changed. Undated ghosts stay.
int expireStale(Database& db, const QDateTime& activeDay, const QDateTime& now, const Calendar& calendar);

// Lower-cased, white-space runs collapsed to single spaces, trimmed.
QString titleKey(const QString& title);

// The Big 3 ghosts of the picks, in pick order, skipping declined or
// already pending tasks and new titles accepted that day.
std::vector<TaskSuggestion> rows(const BriefContent& content, const QString& dayString,
    const QSet<QString>& declinedRefs, const QSet<QString>& existingPendingRefs,
    const QSet<QString>& acceptedTitleKeys, const QDateTime& now);

// The undated capture ghosts, in item order, skipping known references.
std::vector<TaskSuggestion> captureRows(const BriefContent& content, const QSet<QString>& declinedRefs,
    const QSet<QString>& existingActiveRefs, const QDateTime& now);

}  // namespace BriefGhostPlanner

}  // namespace wendril
