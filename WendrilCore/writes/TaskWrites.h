#pragma once

#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "writes/WriteError.h"
#include "writes/WriteOrigin.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace wendril {

class Database;
class DatabaseWriter;

// Every local write to one task row goes through `TaskWrites::write`: read
// the row, ask the task's home, change a copy, mark it for sync, save only
// the changed columns, keep its follow-up in step and append one history
// row. The writes run inside the caller's write transaction and never commit
// or roll back by themselves; `run` alone opens a transaction of its own.
// The individual writes live beside this file (`TaskStateWrites.h`, ...).
namespace TaskWrites {

using WriteError = wendril::WriteError;

// What a write did. `before` is the row as read; `after` the row as saved,
// equal to `before` when nothing changed.
struct Change {
    WendrilTask before;
    WendrilTask after;
    bool changed = false;
    // The home's note on an allowed change (with a note, or in Wendril only).
    std::optional<QString> caveat;
    // The follow-up that the change closed by finishing the task.
    std::optional<QString> closedFollowUpId;

    // The (before, after) pairs for the undo history; none when unchanged.
    std::vector<std::pair<WendrilTask, WendrilTask>> undoPairs() const
    {
        if (!changed)
            return {};
        return {{before, after}};
    }
};

// Sentences shared by the writes and by their callers.
inline const QString noteCantComplete = QStringLiteral("A note can't be completed. Convert it to a task first.");
inline const QString noteCantDrop = QStringLiteral("Only a task can be let go. Convert the note to a task first.");
inline const QString blankTitle = QStringLiteral("A task needs a title.");

// Changes the copy in place; may throw (as a rule a `WriteError`), which the
// write passes on unchanged.
using Mutation = std::function<void(WendrilTask&)>;
// The history row's details text from (before, after); absent for none.
using Details = std::function<std::optional<QString>(const WendrilTask&, const WendrilTask&)>;

// The task row with that id; `taskNotFound` for an empty id (no query is
// made) and for an id of no row.
WendrilTask fetch(Database& db, const QString& id);

// The shared core of every task write. `field` picks the home's answer (a
// refusal is thrown before anything is written); `action` is the history
// row's action, absent for a write that keeps no history. A mutation that
// changes no stored field writes nothing at all and drops the home's note.
// A finished task's follow-up closes. The mutation must keep the title.
Change write(Database& db, const QString& id, TaskHome::Field field, const std::optional<QString>& action,
    const Details& details, const WriteOrigin& origin, const Mutation& mutation);
// The same for a mutation that may change the title: a waiting marker in the
// old or new title opens, moves or closes its follow-up, on days of the
// caller's calendar.
Change write(Database& db, const QString& id, TaskHome::Field field, const std::optional<QString>& action,
    const Details& details, const WriteOrigin& origin, const Calendar& calendar, const Mutation& mutation);

// The outcome of `run`: the change, or the error for the user.
using Result = std::variant<Change, WriteError>;

// Runs `body` inside one write transaction of `writer` (committed when it
// returns, rolled back when it throws) and never throws: a `WriteError` comes
// back as it is, anything else as `failed`. Blocks until the writer grants
// its serialized write access, so call it off the main thread; `body` runs on
// the writer's thread and must capture only plain values.
Result run(DatabaseWriter& writer, const std::function<Change(Database&)>& body);

}  // namespace TaskWrites

}  // namespace wendril
