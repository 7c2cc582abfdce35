#pragma once

#include <QString>

namespace wendril {

class PreferenceStore;

// The id rules shared with the backend, which knows every record by a UUID
// written in lowercase.
namespace ClientIds {

// Preference keys under which views remember ids.
inline const QString sidebarSelectionKey = QStringLiteral("sidebar.selection");  // "folder:<id>", "project:<id>", ...
inline const QString collapsedFolderIdsKey = QStringLiteral("collapsed.folderIDs");  // JSON array text of ids
inline const QString collapsedProjectIdsKey = QStringLiteral("plan.collapsed.projectIDs");  // JSON array text of ids

// A new random id in the backend's shape: a lowercase UUID.
QString newId();
// A new random UUID in capitals: the shape of task history event ids and of
// the tasks the assistant's tools create.
QString newUppercaseId();

// True for the standard 36-character UUID text (8-4-4-4-12 hexadecimal
// digits), letters in either case, and nothing else.
bool isUUID(const QString& id);

// True when the id is a UUID in lowercase, as the backend makes them.
bool isServerShaped(const QString& id);

// The lowercase form of a UUID; any other id unchanged.
QString lowercasedIfUUID(const QString& id);

// Brings the ids remembered under the three keys to lowercase, so they keep
// matching rows whose ids were lowercased. Writes only keys whose value
// changes; leaves missing or unreadable values alone. Never fails.
void lowercaseStoredIds(PreferenceStore& store);

}  // namespace ClientIds

}  // namespace wendril
