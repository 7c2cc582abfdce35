/*
 * Builds queries for share links as SQL text with bound values and turns them into rows. `live`
 * sets the base condition and order, `filtered` narrows it, and the fetch methods hand the text
 * from `tail` to `Records` with the arguments.
 */
#include "database/ShareLinks.h"

#include "coding/Records.h"

namespace wendril::ShareLinks {

namespace {

QString tail(const Request& request, const QString& limit = {})
{
    QString sql = QStringLiteral("WHERE %1 ORDER BY %2").arg(request.condition, request.ordering);
    if (!limit.isEmpty())
        sql += QLatin1Char(' ') + limit;
    return sql;
}

}  // namespace

Request Request::filtered(const QString& extraCondition, const Arguments& extraArguments) const
{
    Request narrowed = *this;
    // Both sides are wrapped because either may hold an OR, which binds looser than the joining
    // AND. The new arguments go last, as their placeholders do.
    narrowed.condition = QStringLiteral("(%1) AND (%2)").arg(condition, extraCondition);
    narrowed.arguments.insert(narrowed.arguments.end(), extraArguments.begin(), extraArguments.end());
    return narrowed;
}

std::vector<Share> Request::fetchAll(Database& db) const
{
    return Records::fetchAll<Share>(db, tail(*this), arguments);
}

std::optional<Share> Request::fetchFirst(Database& db) const
{
    return Records::fetchOne<Share>(db, tail(*this, QStringLiteral("LIMIT 1")), arguments);
}

Request live(const QDateTime& now)
{
    // Stored timestamps are UTC text of one fixed form, so comparing them with
    // `now` in that form orders them as moments.
    return Request{
        QStringLiteral("revoked_at IS NULL AND (expires_at IS NULL OR expires_at > ?)"),
        {RowTimestamp::format(now)},
        QStringLiteral("created_at DESC, id ASC"),
    };
}

std::optional<Share> live(Database& db, const QString& taskId, const QDateTime& now)
{
    return live(now).filtered(QStringLiteral("task_id = ?"), {taskId}).fetchFirst(db);
}

QHash<QString, Share> liveByTaskId(Database& db, const QDateTime& now)
{
    QHash<QString, Share> newest;
    for (const Share& link : live(now).fetchAll(db)) {
        // Rows arrive newest first, so the first link seen for a task is kept and its older ones
        // are skipped.
        if (!newest.contains(link.taskId))
            newest.insert(link.taskId, link);
    }
    return newest;
}

}  // namespace wendril::ShareLinks
