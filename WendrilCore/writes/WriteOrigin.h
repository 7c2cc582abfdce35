#pragma once

#include "models/ActivityLog.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril {

// Where a write comes from: who made it (`actor`), in which flow
// (`context`), and when (`now`). The history row a write appends carries all
// three, and every time the write stamps on a row is `now`. Travels as one
// value so a caller cannot swap the actor and the context.
struct WriteOrigin {
    QString actor = ActivityLog::Actor::user;
    QString context = ActivityLog::Context::manual;
    QDateTime now;

    // The person, through any view or command; by hand unless a ritual's
    // flow is named.
    static WriteOrigin user(const QDateTime& now, const QString& context = ActivityLog::Context::manual)
    {
        return {ActivityLog::Actor::user, context, now};
    }
    // The assistant's tools, from whichever chat or server calls them.
    static WriteOrigin assistant(const QDateTime& now, const QString& context = ActivityLog::Context::manual)
    {
        return {ActivityLog::Actor::ai, context, now};
    }

    // The history row of `action` on the task, made here at `now`.
    ActivityLog historyRow(
        const QString& taskId, const QString& action, const std::optional<QString>& details) const
    {
        return ActivityLog::makeLocal(taskId, action, actor, context, details, now);
    }
};

}  // namespace wendril
