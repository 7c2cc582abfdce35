#pragma once

// Small pieces several views and services share.

#include "platform/PreferenceStore.h"

#include <QHash>
#include <QString>

namespace wendril {

// Whether the assistant is switched on: a stored Bool, else (absent or
// another type) on. Read once when the app state is built.
namespace PemmoAvailability {
inline const QString storageKey = QStringLiteral("settings.pemmoEnabled");
bool isEnabled(const PreferenceStore& defaults);
}  // namespace PemmoAvailability

// The names the plan grid's task rows show for their homes.
struct PlanGridNames {
    QHash<QString, QString> projectNames;  // by project id
    QHash<QString, QString> folderNames;   // by pillar id

    friend bool operator==(const PlanGridNames&, const PlanGridNames&) = default;
};

}  // namespace wendril
