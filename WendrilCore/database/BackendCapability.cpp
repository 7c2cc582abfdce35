/*
 * Keeps one row per capability in `backend_capability`, keyed by the text `rawValue` gives.
 * Writing and reading both go through that text, so changing it would orphan the rows already
 * stored.
 */
#include "database/BackendCapability.h"

namespace wendril::BackendCapabilities {

QString rawValue(BackendCapability capability)
{
    switch (capability) {
    case BackendCapability::FolderProjectAPI: return QStringLiteral("folder_project_api");
    case BackendCapability::FollowUpAPI: return QStringLiteral("follow_up_api");
    case BackendCapability::TaskSharing: return QStringLiteral("task_sharing");
    }
    return {};
}

std::optional<BackendCapability> fromRawValue(const QString& raw)
{
    // Searching through `rawValue` keeps the two directions in agreement; a text that no
    // capability has gives nullopt.
    for (BackendCapability capability : all) {
        if (rawValue(capability) == raw)
            return capability;
    }
    return std::nullopt;
}

bool isPresent(BackendCapability capability, Database& db)
{
    // A missing row and a stored false both read as absent.
    return db.fetchValue<bool>(QStringLiteral("SELECT present FROM backend_capability WHERE name = ?"),
               {rawValue(capability)})
        .value_or(false);
}

void record(BackendCapability capability, bool present, Database& db, const QDateTime& now)
{
    const QString name = rawValue(capability);
    const std::optional<bool> stored =
        db.fetchValue<bool>(QStringLiteral("SELECT present FROM backend_capability WHERE name = ?"), {name});
    // An empty `stored` equals neither true nor false, so a first probe is written even when it
    // found nothing.
    if (stored == present)
        return;
    db.execute(QStringLiteral("INSERT INTO backend_capability (name, present, seen_at) VALUES (?, ?, ?) "
                              "ON CONFLICT(name) DO UPDATE SET present = excluded.present, seen_at = excluded.seen_at"),
        {name, present, SqlTraits<QDateTime>::encode(now)});
}

}  // namespace wendril::BackendCapabilities
