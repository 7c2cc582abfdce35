#pragma once

#include "models/AIMemory.h"
#include "models/AIMessage.h"
#include "models/AISession.h"
#include "models/ActivityLog.h"

#include <vector>

namespace wendril {

class Database;

// The database side of pushing the assistant's records: which rows wait to
// be sent, and how the rows a bulk request carried are marked sent. Every
// function runs inside a read or write transaction its caller opened and
// throws the first failing statement's error, so the caller's rollback
// leaves a batch either wholly marked or wholly pending.
//
// Memories and sessions can be edited after they were written, so their
// marks compare the sent values and a row edited while its request ran stays
// dirty. History events and messages never change once written and are
// marked by id alone. No read sorts its rows.
namespace AssistantPushRows {

// History events and messages go in batches of at most this many rows, and
// at most `maximumBatches` batches of each go in one push; the rest wait for
// the next push.
inline constexpr int batchSize = 100;
inline constexpr int maximumBatches = 101;

// Every memory with a local change.
std::vector<AIMemory> pendingMemories(Database& db);
// Each sent memory whose type and content are still as sent is clean.
void markMemoriesSent(const std::vector<AIMemory>& sent, Database& db);

// At most `batchSize` history events the backend does not have yet.
std::vector<ActivityLog> pendingActivityLogs(Database& db);
void markActivityLogsSent(const std::vector<ActivityLog>& sent, Database& db);

// Every session with a local change.
std::vector<AISession> pendingSessions(Database& db);
// Each sent session whose type, name, task and week are still as sent is
// clean; a value sent as absent matches only NULL.
void markSessionsSent(const std::vector<AISession>& sent, Database& db);

// At most `batchSize` unsent messages that are complete and have text: a
// reply still streaming, or one that is only white space, is never sent.
std::vector<AIMessage> pendingMessages(Database& db);
void markMessagesSent(const std::vector<AIMessage>& sent, Database& db);

}  // namespace AssistantPushRows

}  // namespace wendril
