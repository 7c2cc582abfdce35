#include "days/TimeDisplay.h"

#include "support/TestValues.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

TEST(TimeDisplay, ShortTimeFollowsTheLocalesClock)
{
    const QDateTime moment = test::utc(2025, 3, 10, 14, 5, 0);
    const QTimeZone berlin("Europe/Berlin");
    EXPECT_EQ(TimeDisplay::shortTime(moment, QLocale(QLocale::English, QLocale::UnitedStates), berlin),
        QStringLiteral("3:05 PM"));
    EXPECT_EQ(TimeDisplay::shortTime(moment, QLocale(QLocale::German, QLocale::Germany), berlin), QStringLiteral("15:05"));
    EXPECT_EQ(TimeDisplay::shortTime(test::utc(2025, 3, 10, 7, 9, 0), QLocale(QLocale::English, QLocale::UnitedKingdom),
                  QTimeZone::utc()),
        QStringLiteral("07:09"));
}

}  // namespace
}  // namespace wendril
