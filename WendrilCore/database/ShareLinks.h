#pragma once

#include "models/Share.h"
#include "sql/Database.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace wendril::ShareLinks {

// A request of share links, not yet run: a condition over the columns of
// "share" with its bound arguments, and the order of the result. Callers run
// it as it is or narrow it first; each step returns a new request.
struct Request {
    QString condition;
    Arguments arguments;
    QString ordering;

    // The links that also meet `extraCondition` (SQL over the columns of
    // "share", its values as `extraArguments`).
    Request filtered(const QString& extraCondition, const Arguments& extraArguments = {}) const;

    std::vector<Share> fetchAll(Database& db) const;
    std::optional<Share> fetchFirst(Database& db) const;
};

// A link is live at `now` while it is not revoked and has no end, or ends
// after `now`; a link ending exactly at `now` is over. Newest first (by
// creation time), then by id ascending, so each task's first link is the
// one to show.
Request live(const QDateTime& now);

// The task's newest live link, or absent.
std::optional<Share> live(Database& db, const QString& taskId, const QDateTime& now);

// Every task with a live link, each with its newest one.
QHash<QString, Share> liveByTaskId(Database& db, const QDateTime& now);

}  // namespace wendril::ShareLinks
