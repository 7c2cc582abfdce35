#pragma once

// The small row of status icons in the toolbar and on the day page: offline
// or unreachable, syncing, and integrations that need reconnecting. Which
// icons show, in which order, with which symbol and text.

#include <QString>
#include <QStringList>

#include <vector>

namespace wendril {

struct StatusIcon {
    enum class Kind { Offline, Syncing, BrokenConnection };

    Kind kind = Kind::Offline;  // a row never holds two of one kind
    QString symbol;
    QString label;  // the tooltip and the accessible name

    friend bool operator==(const StatusIcon&, const StatusIcon&) = default;
};

namespace StatusIcons {

inline const QString offlineLabel = QStringLiteral("You're offline. Changes sync when you're back online.");
inline const QString unreachableLabel = QStringLiteral("Can't reach Wendril. Changes sync when it's back.");
inline const QString syncingLabel = QStringLiteral("Syncing");
inline const QString reconnectHint = QStringLiteral("Opens Settings, Integrations");
// The settings section the broken-connection icon opens.
inline const QString integrationsSection = QStringLiteral("integrations");

// At most three, in the order offline, syncing, broken connection; offline
// wins over unreachable when both hold.
std::vector<StatusIcon> icons(
    bool networkOffline, bool serverUnreachable, const QStringList& brokenProviders, bool isSyncing);

// "Todoist needs reconnecting", "Todoist and Linear need reconnecting",
// "A, B and C need reconnecting"; ids no provider knows stand as they are;
// empty for no ids.
QString reconnectLabel(const QStringList& providerIds);

}  // namespace StatusIcons

}  // namespace wendril
