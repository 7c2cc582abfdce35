#pragma once

#include "sql/Database.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

namespace wendril {

// Optional backend features whose presence the sync engine has probed. A
// feature counts as absent until a pull has seen it.
enum class BackendCapability { FolderProjectAPI, FollowUpAPI, TaskSharing };

namespace BackendCapabilities {

inline constexpr std::array<BackendCapability, 3> all = {
    BackendCapability::FolderProjectAPI, BackendCapability::FollowUpAPI, BackendCapability::TaskSharing};

QString rawValue(BackendCapability capability);  // "folder_project_api", ...
std::optional<BackendCapability> fromRawValue(const QString& raw);

// True only when the feature was probed and found present. Runs in the
// caller's read or write transaction.
bool isPresent(BackendCapability capability, Database& db);

// Stores what a probe found. `seen_at` changes only when presence does.
// Runs in the caller's write transaction.
void record(BackendCapability capability, bool present, Database& db, const QDateTime& now);

}  // namespace BackendCapabilities

}  // namespace wendril
