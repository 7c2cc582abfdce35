#include "design/DesignContext.h"
#include "design/DesignPlatform.h"
#include "app/design/DesignFakes.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace wendril::design {
namespace {

TEST(ColorSchemes, ThePortalsPreferenceAndThePalettesLightness)
{
    EXPECT_EQ(ColorSchemes::fromPortalValue(1), ColorScheme::Dark);
    EXPECT_EQ(ColorSchemes::fromPortalValue(2), ColorScheme::Light);
    EXPECT_EQ(ColorSchemes::fromPortalValue(0), std::nullopt);
    EXPECT_EQ(ColorSchemes::fromPortalValue(7), std::nullopt);

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(ColorSchemes::fromPalette(dark), ColorScheme::Dark);
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
    light.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    EXPECT_EQ(ColorSchemes::fromPalette(light), ColorScheme::Light);
}

TEST(MotionSetting, FollowsThePreferenceReadAfreshEachTime)
{
    MemoryPreferenceStore preferences;
    const MotionSetting motion(&preferences);
    EXPECT_FALSE(motion.reducesMotion());
    preferences.setValue(MotionSetting::key, true);
    EXPECT_TRUE(motion.reducesMotion());
    preferences.setValue(MotionSetting::key, false);
    EXPECT_FALSE(motion.reducesMotion());
    EXPECT_FALSE(MotionSetting(nullptr).reducesMotion());
}

TEST(DesignContext, ASchemeOrThemeChangeAsksForARedraw)
{
    test::Design design(true, ColorScheme::Light);
    QSignalSpy redraws(&design.context, &DesignContext::appearanceChanged);
    EXPECT_EQ(design.context.color(ThemePalette::minimal().bgPrimary), qtColor(RGBA::hex(0xFAFAFA)));
    design.context.setScheme(ColorScheme::Light);
    EXPECT_EQ(redraws.count(), 0);
    design.context.setScheme(ColorScheme::Dark);
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(design.context.color(design.context.palette().bgPrimary), qtColor(RGBA::hex(0x09090B)));
    design.themes.setTheme(Theme::Classic);
    EXPECT_EQ(redraws.count(), 2);
    EXPECT_EQ(design.context.color(design.context.palette().bgPrimary), qtColor(RGBA::hex(0x242424)));
    EXPECT_EQ(design.context.duration(100), 0);
    design.reduceMotion = false;
    EXPECT_EQ(design.context.duration(100), 100);
}

}  // namespace
}  // namespace wendril::design
