/*
 * Checks how the interface sound switch is decided from a global and a legacy preference. One
 * overload judges two given values, the other reads both from their stores under the same key.
 */
#include "viewlogic/UISoundSetting.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

struct SoundCase {
    std::string name;
    QVariant global;
    QVariant legacy;
    bool enabled;
};

// A boolean or number in the global value decides, and zero means off; 0.5 is on, so it isn't cut
// down to an integer first. Text and lists decide nothing, even "false", and pass the question on
// to the legacy value. If that doesn't decide either, sounds are on.
const std::vector<SoundCase> soundCases = {
    {"GlobalFalseWins", false, true, false},
    {"GlobalTrueWins", true, false, true},
    {"LegacyIntegerZero", QVariant(), 0, false},
    {"LegacyIntegerOne", QVariant(), qint64(1), true},
    {"GlobalNumberZero", 0.0, true, false},
    {"GlobalNumberNonZero", 0.5, false, true},
    {"NeitherValue", QVariant(), QVariant(), true},
    {"TextInBoth", QStringLiteral("false"), QStringLiteral("0"), true},
    {"TextThenLegacyFlag", QStringLiteral("no"), false, false},
    {"ListSaysNothing", QStringList{"0"}, QVariant(), true},
};

class UISoundSettingValues : public testing::TestWithParam<SoundCase> {};

TEST_P(UISoundSettingValues, DecidesFromTheTwoDomains)
{
    const SoundCase& c = GetParam();
    EXPECT_EQ(UISoundSetting::isEnabled(c.global, c.legacy), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Table, UISoundSettingValues, testing::ValuesIn(soundCases), test::RowName());

TEST(UISoundSetting, ReadsTheKeyFromBothStoresEveryTime)
{
    MemoryPreferenceStore global, legacy;
    EXPECT_TRUE(UISoundSetting::isEnabled(global, legacy));
    legacy.setValue(UISoundSetting::key, false);
    EXPECT_FALSE(UISoundSetting::isEnabled(global, legacy));
    global.setValue(UISoundSetting::key, true);
    EXPECT_TRUE(UISoundSetting::isEnabled(global, legacy));
    // A value under a different key must not count. With the global value removed, the legacy
    // false applies again, which shows that the earlier answer wasn't remembered.
    global.setValue(QStringLiteral("another.key"), false);
    global.remove(UISoundSetting::key);
    EXPECT_FALSE(UISoundSetting::isEnabled(global, legacy));
}

}  // namespace
}  // namespace wendril
