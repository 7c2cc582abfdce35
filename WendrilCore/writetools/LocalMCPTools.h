#pragma once

#include "models/FollowUp.h"
#include "writetools/ToolCall.h"
#include "writetools/ToolDescriptor.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// The one door through which a write tool named by text, with its arguments
// as a JSON object, becomes a write to the local database. Both the
// command-line server and the application's tool executor go through it;
// what it knows of each tool comes from the tool registry.
namespace LocalMCPTools {

// Every tool the command-line server serves, in its order: the 24 write
// tools and its 7 read tools, which have no handler here.
const std::vector<ToolDescriptor>& descriptors();

// The 24 write tools (the descriptors with a handler), in table order.
const QStringList& writeTools();
bool isWriteTool(const QString& tool);

// The argument names each tool accepts: the 24 write tools and the server's
// 7 read tools. This table, not the schemas shown to models, decides which
// names a call may carry.
const QHash<QString, QSet<QString>>& knownArguments();

// The argument names of `input` the tool does not accept, in ascending
// order; empty for a tool without an entry.
QStringList unknownArguments(const QString& tool, const QJsonObject& input);
// The "validation" failure text naming those arguments; absent when there
// are none.
std::optional<QString> unknownArgumentsFailure(const QString& tool, const QJsonObject& input);

// The longest text an argument may carry, in UTF-16 code units: a title
// or a name is drawn on one row and searched on every keystroke, notes are
// read in a panel, every other text (ids, days, words of a choice) is short.
// A longer text is refused before anything is read, so no call holds the
// write lock for long, and no row has megabytes to lay out.
inline constexpr qsizetype titleMaximumLength = 1000;
inline constexpr qsizetype notesMaximumLength = 100000;
inline constexpr qsizetype otherTextMaximumLength = 1000;
// The limit of one argument of one tool; nested texts (in arrays and
// objects) are measured by their own member's name.
qsizetype textMaximumLength(const QString& tool, const QString& argument);
// The "validation" failure text for the first argument, in name order,
// holding a text past its limit; absent when there is none.
std::optional<QString> oversizedArgumentFailure(const QString& tool, const QJsonObject& input);
// The refusal of an argument the tool does not accept, else of a text past
// its limit: what every call is checked against before it runs.
std::optional<QString> argumentsFailure(const QString& tool, const QJsonObject& input);

// The open follow-up of every task, by task id; empty when the database has
// no follow-up table. Throws the database's errors.
QHash<QString, FollowUp> openFollowUpsByTaskId(Database& db);
// The open follow-up of one task, or absent (also without a follow-up table).
std::optional<FollowUp> openFollowUp(Database& db, const QString& taskId);

// The answer of a write tool, success or failure, with its failure flag;
// absent for any other name (read tools and unknown names), in which case
// nothing is read or written. Never throws. Blocks while the writer runs the
// write.
std::optional<ToolResult> call(const QString& tool, const QJsonObject& input, const ToolContext& context);
// The text of that answer, for callers that pass the text on as it is.
std::optional<QString> run(const QString& tool, const QJsonObject& input, const ToolContext& context);

}  // namespace LocalMCPTools

}  // namespace wendril
