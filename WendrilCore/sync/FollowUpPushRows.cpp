/*
 * Sorts follow-up rows for the push by is_new, is_dirty and deleted_at, so that a row falls into
 * at most one of the delete, create and update lists, and moves rows between them by changing
 * those flags.
 */
#include "sync/FollowUpPushRows.h"

#include "coding/Records.h"
#include "sql/Database.h"

namespace wendril::FollowUpPushRows {

std::vector<FollowUp> deleted(Database& db)
{
    return Records::fetchAll<FollowUp>(db, QStringLiteral("WHERE deleted_at IS NOT NULL"));
}

QSet<QString> unsentTaskIds(Database& db)
{
    QSet<QString> ids;
    for (const QString& id : db.fetchColumn<QString>(QStringLiteral("SELECT id FROM task WHERE is_new = 1")))
        ids.insert(id);
    return ids;
}

std::vector<FollowUp> toCreate(Database& db)
{
    return Records::fetchAll<FollowUp>(db, QStringLiteral("WHERE is_new = 1 AND deleted_at IS NULL"));
}

std::vector<FollowUp> toUpdate(Database& db)
{
    return Records::fetchAll<FollowUp>(db, QStringLiteral("WHERE is_dirty = 1 AND is_new = 0 AND deleted_at IS NULL"));
}

bool markCreateSent(const QString& id, const QDateTime& now, Database& db)
{
    db.execute(QStringLiteral("UPDATE follow_up SET create_sent_at = COALESCE(create_sent_at, ?)\n"
                              "WHERE id = ? AND is_new = 1 AND deleted_at IS NULL"),
        {SqlTraits<QDateTime>::encode(now), id});
    // A row already stamped still counts as changed, so a repeated create gets true as well.
    return db.changes() == 1;
}

void markCreated(const QString& id, Database& db)
{
    // Without is_dirty = 1 a clean row would drop out of both toCreate and toUpdate, and edits
    // made since the lost answer could stay unsent.
    db.execute(QStringLiteral("UPDATE follow_up SET is_new = 0, is_dirty = 1 WHERE id = ?"), {id});
}

void deleteLocally(const QString& id, Database& db)
{
    Records::deleteByKey<FollowUp>(db, id);
}

void markForRecreation(const QString& id, Database& db)
{
    // A row deleted meanwhile keeps its deleted_at, so toCreate still skips it.
    db.execute(QStringLiteral("UPDATE follow_up SET is_new = 1 WHERE id = ?"), {id});
}

}  // namespace wendril::FollowUpPushRows
