/*
 * Pure decisions about the notice plus one stored flag: only "done" is kept in the preferences,
 * while the pending state comes back from `launchAction` and is handed in again by the caller of
 * `showsBanner`.
 */
#include "planning/PastItsDayNotice.h"

#include "platform/PreferenceStore.h"

namespace wendril::PastItsDayNotice {

LaunchAction launchAction(bool isDone, bool hasRunBefore)
{
    if (isDone)
        return LaunchAction::Nothing;
    return hasRunBefore ? LaunchAction::Pending : LaunchAction::RecordDone;
}

bool settles(int firstCount)
{
    return firstCount == 0;
}

bool showsBanner(bool isPending, int count, bool otherBannerShowing)
{
    return isPending && count > 0 && !otherBannerShowing;
}

bool isDone(const PreferenceStore& preferences)
{
    return preferences.boolean(doneDefaultsKey).value_or(false);
}

void markDone(PreferenceStore& preferences)
{
    preferences.setValue(doneDefaultsKey, true);
}

}  // namespace wendril::PastItsDayNotice
