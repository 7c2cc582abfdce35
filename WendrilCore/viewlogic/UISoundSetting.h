#pragma once

#include "platform/PreferenceStore.h"

#include <QString>
#include <QVariant>

namespace wendril {

// Whether the user allows interface sounds (the completion sound; the
// haptic feedback always plays). Read afresh on every call, so a change of
// the setting takes effect at the next sound.
namespace UISoundSetting {

inline const QString key = QStringLiteral("com.apple.sound.uiaudio.enabled");
// The older domain, read when the global one says nothing.
inline const QString legacyDomain = QStringLiteral("com.apple.systemsound");

// `key` in the user's global preference domain, then in the legacy domain;
// on when neither holds a flag.
bool isEnabled(const PreferenceStore& globalDomain, const PreferenceStore& legacyDomain);

// The same decision over values already read: a boolean keeps its value, a
// number is on when it is not zero; any other value (text, none) says
// nothing, and with nothing said sounds are on.
bool isEnabled(const QVariant& globalValue, const QVariant& legacyValue);

}  // namespace UISoundSetting

}  // namespace wendril
