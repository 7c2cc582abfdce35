/*
 * Checks what holds when nothing is configured: Pemmo is on until a real false is stored, and the
 * addresses and keys of outside services are empty.
 */
#include "services/AppUtilities.h"
#include "services/BuildSettings.h"

#include "platform/MemoryPreferenceStore.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

TEST(PemmoAvailability, OnUnlessSwitchedOffWithABool)
{
    MemoryPreferenceStore defaults;
    EXPECT_TRUE(PemmoAvailability::isEnabled(defaults));
    // The text "false" is not a bool, so it must not switch Pemmo off; the bool stored next does.
    defaults.setValue(PemmoAvailability::storageKey, QStringLiteral("false"));
    EXPECT_TRUE(PemmoAvailability::isEnabled(defaults));
    defaults.setValue(PemmoAvailability::storageKey, false);
    EXPECT_FALSE(PemmoAvailability::isEnabled(defaults));
}

TEST(BuildSettings, ABuildWithoutServicesLeavesThemOff)
{
    // Tests are built without an analytics service or an update feed.
    EXPECT_TRUE(BuildSettings::analyticsCaptureUrl().isEmpty());
    EXPECT_TRUE(BuildSettings::analyticsKey().isEmpty());
    EXPECT_TRUE(BuildSettings::updateFeedUrl().isEmpty());
    EXPECT_TRUE(BuildSettings::updatePublicKey().isEmpty());
}

}  // namespace
}  // namespace wendril
