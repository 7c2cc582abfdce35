#pragma once

#include "models/AIMemory.h"
#include "models/AIMessage.h"
#include "models/AISession.h"
#include "models/CalendarEvent.h"
#include "models/MCPConnector.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// The rows the assistant's session manager, brief and chip store read and
// write: chat sessions and messages, memories, connectors, and the counts of
// a day. Each runs in the caller's read or write and throws the database's
// errors.
namespace AssistantRows {

// Sessions of every kind, the most recently updated first.
std::vector<AISession> recentSessions(Database& db, int limit);
// Any one session of type "task" for the task.
std::optional<AISession> taskSession(Database& db, const QString& taskId);
// The most recently updated session of type "ritual".
std::optional<AISession> newestRitualSession(Database& db);

// The session's messages that are not archived, oldest first.
std::vector<AIMessage> liveMessages(Database& db, const QString& sessionId);
// The session's unarchived messages that are not action rows.
qint64 unarchivedMessageCount(Database& db, const QString& sessionId);
// Stamps the messages archived now (database time), 500 ids per statement;
// a message archived before keeps its time.
inline constexpr int archiveChunkSize = 500;
void archiveMessages(Database& db, const QStringList& ids);

// The newest memory of a type, by creation time.
std::optional<AIMemory> newestMemory(Database& db, const QString& type);
void deleteMemories(Database& db, const QString& type);
// Deletes every row whose id starts with the planning-preference prefix.
void deleteLoopPreferences(Database& db);

// The connector rows in table order. A row that does not read (a value of
// the wrong kind, say) stops no other: it is told in the log and listed
// apart, standing in with the id and name it has, switched on as it was.
struct ConnectorRows {
    struct Unreadable {
        MCPConnector standIn;
        QString problem;
    };
    std::vector<MCPConnector> readable;
    std::vector<Unreadable> unreadable;
};
// The connectors switched on.
ConnectorRows enabledConnectors(Database& db);
// Every connector, in the order they were added; an unreadable one by its
// stand-in, in its place.
std::vector<MCPConnector> allConnectors(Database& db);
std::optional<MCPConnector> connector(Database& db, const QString& id);
// The row with that id as it reads now: readable, unreadable (by its
// stand-in), or neither when there is none.
ConnectorRows storedConnector(Database& db, const QString& id);
// A plain insert: a connector with the same id makes it throw.
void insertConnector(Database& db, const MCPConnector& connector);
// Rewrites every column of the row with the connector's id; throws when
// there is none.
void updateConnector(Database& db, const MCPConnector& connector);
// Turns a connector on or off with the copy the settings hold: a row that
// reads takes the whole copy, as `updateConnector`; one that does not keeps
// every column but its switch and its time of change, since the copy is a
// stand-in that knows nothing of the rest. Throws when there is no row.
void updateConnectorSwitch(Database& db, const MCPConnector& connector);

// Tasks placed into a section of the day [start, end), not trashed, by
// section and then position.
std::vector<WendrilTask> sectionedTasks(Database& db, const QDateTime& start, const QDateTime& end);
qint64 sectionedTaskCount(Database& db, const QDateTime& start, const QDateTime& end);
// Of those, the ones neither completed nor cancelled.
qint64 openSectionedTaskCount(Database& db, const QDateTime& start, const QDateTime& end);
// Of those, the Big 3 places.
qint64 big3FilledCount(Database& db, const QDateTime& start, const QDateTime& end);
// Open tasks (not completed, cancelled, archived or trashed) with a deadline
// before `start`.
qint64 overdueCount(Database& db, const QDateTime& start);
// Open tasks with a deadline in [start, end).
qint64 dueCount(Database& db, const QDateTime& start, const QDateTime& end);
// Pending suggestions of the day.
qint64 pendingSuggestionCount(Database& db, const QString& dayString);
// Timed events starting in [start, end) that are not cancelled (an event
// without a status counts as not cancelled, as everywhere), by start time.
std::vector<CalendarEvent> timedEvents(Database& db, const QDateTime& start, const QDateTime& end);

// Suggestions resolved (status not pending, a resolution time) at or after
// `windowStart`.
qint64 resolvedSuggestionCount(Database& db, const QDateTime& windowStart);
std::vector<TaskSuggestion> resolvedSuggestions(Database& db, const QDateTime& windowStart);

}  // namespace AssistantRows

}  // namespace wendril
