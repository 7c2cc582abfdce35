/*
 * Checks the rules of a notice shown to existing installs until it is marked done. The decisions
 * are tested as plain functions of their inputs, and the stored flag through an in-memory
 * preference store, ending with the flag fed back into the launch decision.
 */
#include "planning/PastItsDayNotice.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using PastItsDayNotice::LaunchAction;

// A done flag outranks the run history; without it, an earlier run decides between Pending and
// RecordDone.
TEST(PastItsDayNotice, Decisions)
{
    struct Launch {
        bool isDone;
        bool hasRunBefore;
        LaunchAction action;
    } launches[] = {
        {true, false, LaunchAction::Nothing},
        {true, true, LaunchAction::Nothing},
        {false, true, LaunchAction::Pending},
        {false, false, LaunchAction::RecordDone},  // a fresh install never sees it
    };
    for (const Launch& c : launches)
        EXPECT_EQ(PastItsDayNotice::launchAction(c.isDone, c.hasRunBefore), c.action)
            << "done " << c.isDone << ", run before " << c.hasRunBefore;

    // Only zero settles the notice. A negative count neither settles it nor, as the table below
    // shows, brings up the banner.
    EXPECT_TRUE(PastItsDayNotice::settles(0));
    EXPECT_FALSE(PastItsDayNotice::settles(3));
    EXPECT_FALSE(PastItsDayNotice::settles(-1));

    struct Banner {
        bool pending;
        int count;
        bool otherBanner;
        bool shows;
    } banners[] = {
        {true, 3, false, true},
        {true, 3, true, false},  // another top banner takes precedence
        {true, 0, false, false},
        {false, 3, false, false},
        {true, -2, false, false},
    };
    for (const Banner& c : banners)
        EXPECT_EQ(PastItsDayNotice::showsBanner(c.pending, c.count, c.otherBanner), c.shows)
            << "pending " << c.pending << ", count " << c.count << ", other " << c.otherBanner;

    // The key is spelled out because a changed key would no longer find flags already stored.
    EXPECT_EQ(PastItsDayNotice::doneDefaultsKey, "pastItsDay.upgradeNoticeDone");
    EXPECT_EQ(PastItsDayNotice::reviewLink, QString::fromUtf8("Review \u203A"));
}

TEST(PastItsDayNotice, StoredFlagIsReadAsFalseUntilMarkedDoneAndThenStays)
{
    MemoryPreferenceStore preferences;
    EXPECT_FALSE(PastItsDayNotice::isDone(preferences));
    // Only a stored boolean counts.
    preferences.setValue(PastItsDayNotice::doneDefaultsKey, QStringLiteral("true"));
    // QVariant would convert the string "true" to true, so isDone has to check the stored type and
    // not just convert.
    EXPECT_FALSE(PastItsDayNotice::isDone(preferences));
    EXPECT_EQ(PastItsDayNotice::launchAction(PastItsDayNotice::isDone(preferences), true), LaunchAction::Pending);

    PastItsDayNotice::markDone(preferences);
    EXPECT_EQ(preferences.value(PastItsDayNotice::doneDefaultsKey), QVariant(true));
    EXPECT_TRUE(PastItsDayNotice::isDone(preferences));
    // Both histories are tried because without the flag they would give RecordDone and Pending.
    for (const bool hasRunBefore : {false, true})
        EXPECT_EQ(PastItsDayNotice::launchAction(PastItsDayNotice::isDone(preferences), hasRunBefore),
            LaunchAction::Nothing);
}

}  // namespace
}  // namespace wendril
