#pragma once

#include "sync/SyncState.h"

#include <QString>

#include <optional>

namespace wendril {

// Why a stuck item cannot reach the backend, in plain words.
namespace StuckSyncReason {

inline const QString noTitle = QStringLiteral("it has no title");
inline const QString projectNotOnServer = QStringLiteral("its project hasn't reached the server yet");
inline const QString pillarNotOnServer = QStringLiteral("its pillar hasn't reached the server yet");
inline const QString noInbox = QStringLiteral("there's no Inbox to put it in yet");
inline const QString invalidName = QStringLiteral("its name can't be saved");

// The sentence for a server error text stored with a refused row.
QString plainWords(const std::optional<QString>& text, StuckSyncItem::Kind kind);
// A short form of a server error text: the value of a JSON "code" in it,
// else the text cut to 80 characters.
QString shortCode(const QString& text);

}  // namespace StuckSyncReason

}  // namespace wendril
