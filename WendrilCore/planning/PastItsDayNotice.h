#pragma once

#include <QString>

namespace wendril {

class PreferenceStore;

// The one-time banner that tells users who already had data about the
// past-its-day list. A fresh install records the notice as done at once and
// never shows it; an existing install keeps it pending until the list is
// opened, until the first list read at start-up comes back empty, or until
// the banner is dismissed: each records it as done.
namespace PastItsDayNotice {

// A boolean, true once the notice has been dealt with; missing reads as false.
inline const QString doneDefaultsKey = QStringLiteral("pastItsDay.upgradeNoticeDone");
inline const QString reviewLink = QStringLiteral("Review \u203A");

enum class LaunchAction { Nothing, RecordDone, Pending };

// What start-up does: nothing once done; pending for an install that already
// had a database; otherwise record it done so a new user never sees it.
LaunchAction launchAction(bool isDone, bool hasRunBefore);
// Whether the first list read at start-up settles a pending notice: only an
// empty one does.
bool settles(int firstCount);
bool showsBanner(bool isPending, int count, bool otherBannerShowing);

// The stored boolean; missing or of another type reads as false.
bool isDone(const PreferenceStore& preferences);
// Stores true: from then on nothing makes the notice pending again.
void markDone(PreferenceStore& preferences);

}  // namespace PastItsDayNotice

}  // namespace wendril
