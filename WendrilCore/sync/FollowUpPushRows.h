#pragma once

#include "models/FollowUp.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <vector>

namespace wendril {

class Database;

// The database side of the follow-up push: which rows go, and the local
// changes its replies lead to. Every function runs inside a read or write
// transaction its caller opened and throws the first failing statement's
// error. No read sorts its rows. A sent row settles through
// SyncRows::settleFollowUpPush, which keeps edits made while it was sent.
namespace FollowUpPushRows {

// Rows deleted here whose deletion the backend has not confirmed.
std::vector<FollowUp> deleted(Database& db);
// Tasks the backend has not seen yet: their follow-ups wait for them.
QSet<QString> unsentTaskIds(Database& db);
// Live rows never created on the backend.
std::vector<FollowUp> toCreate(Database& db);
// Live rows the backend has, with unsent changes.
std::vector<FollowUp> toUpdate(Database& db);

// Marks, before its create goes, that the backend may have the row from
// now on; the first time stays. False when it is no longer a live new row.
bool markCreateSent(const QString& id, const QDateTime& now, Database& db);
// The backend already has the row under its id (an earlier create's answer
// was lost): from now on its changes go as updates.
void markCreated(const QString& id, Database& db);
// Removes the row for good (nothing when there is none).
void deleteLocally(const QString& id, Database& db);
// The backend lost the row: the next push creates it again under its id.
void markForRecreation(const QString& id, Database& db);

}  // namespace FollowUpPushRows

}  // namespace wendril
