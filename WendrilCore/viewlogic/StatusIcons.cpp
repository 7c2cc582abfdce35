/*
 * Turns the sync and connection state into the row of status icons. The order of the checks in
 * icons is the order on screen, and reconnectLabel supplies the text for broken connections.
 */
#include "viewlogic/StatusIcons.h"

#include "models/IntegrationProvider.h"

namespace wendril {

std::vector<StatusIcon> StatusIcons::icons(
    bool networkOffline, bool serverUnreachable, const QStringList& brokenProviders, bool isSyncing)
{
    std::vector<StatusIcon> result;
    // One test covers both causes, so the row gets a single offline icon even when both hold.
    if (networkOffline || serverUnreachable)
        result.push_back({StatusIcon::Kind::Offline, QStringLiteral("cloud.slash"),
            networkOffline ? offlineLabel : unreachableLabel});
    if (isSyncing)
        result.push_back({StatusIcon::Kind::Syncing, QStringLiteral("arrow.triangle.2.circlepath"), syncingLabel});
    if (!brokenProviders.isEmpty())
        result.push_back({StatusIcon::Kind::BrokenConnection, QStringLiteral("exclamationmark.triangle.fill"),
            reconnectLabel(brokenProviders)});
    return result;
}

QString StatusIcons::reconnectLabel(const QStringList& providerIds)
{
    QStringList names;
    for (const QString& id : providerIds) {
        const std::optional<IntegrationProvider> provider = IntegrationProviders::fromRawValue(id);
        names << (provider ? IntegrationProviders::displayName(*provider) : id);
    }
    // Besides giving the empty label, this keeps takeLast below from running on an empty list.
    if (names.isEmpty())
        return QString();
    if (names.size() == 1)
        return names.first() + QStringLiteral(" needs reconnecting");
    // Taken off first so that join sees the others alone: A, B and C become "A, B", then " and ",
    // then "C".
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last + QStringLiteral(" need reconnecting");
}

}  // namespace wendril
