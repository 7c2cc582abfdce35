#pragma once

#include "models/TaskSuggestion.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// Turns the assistant's proposed captures into undated suggested tasks that
// wait in the Inbox: empty titles are dropped, and so is a proposal whose
// source reference was suggested before (pending, accepted or dismissed), so
// the same outside item is never suggested twice.
namespace CaptureGhostWriter {

struct Proposed {
    QString title;
    std::optional<QString> reason;
    std::optional<QString> sourceRef;  // a stable id of the outside item: a pull request, an issue key, ...

    friend bool operator==(const Proposed&, const Proposed&) = default;
};

// The references no new capture may take: those of undated, section-less
// suggestions that are pending, accepted or declined, from any source.
// Runs in the caller's database access; throws its errors.
QSet<QString> blockedRefs(Database& db);

// The rows to insert, in proposal order: "chat" suggestions with new upper-case
// UUIDs, trimmed titles, the reason as given, and the reference unless empty.
std::vector<TaskSuggestion> rows(
    const std::vector<Proposed>& proposed, const QSet<QString>& blockedRefs, const QDateTime& now);

// Reads the blocked references once, inserts the rows and returns how many
// were written. Runs inside the caller's write transaction; the first failing
// insert throws and nothing is returned.
int write(Database& db, const std::vector<Proposed>& proposed, const QDateTime& now);

}  // namespace CaptureGhostWriter

}  // namespace wendril
