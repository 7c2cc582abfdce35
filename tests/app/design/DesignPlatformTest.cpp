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
    const MotionSetting motion(&preferences, [] { return std::nullopt; });
    EXPECT_FALSE(motion.reducesMotion());
    preferences.setValue(MotionSetting::key, true);
    EXPECT_TRUE(motion.reducesMotion());
    preferences.setValue(MotionSetting::key, false);
    EXPECT_FALSE(motion.reducesMotion());
    EXPECT_FALSE(MotionSetting(nullptr, {}).reducesMotion());
}

// The desktop's own switch counts, asked at every call: turning animations
// off on the desktop reduces motion at the next animation, with no restart.
TEST(MotionSetting, TheDesktopsSettingIsAskedAtEveryCall)
{
    MemoryPreferenceStore preferences;
    std::optional<bool> desktop;
    int asked = 0;
    const MotionSetting motion(&preferences, [&] {
        ++asked;
        return desktop;
    });
    EXPECT_FALSE(motion.reducesMotion()) << "the desktop says nothing";
    desktop = true;
    EXPECT_TRUE(motion.reducesMotion());
    desktop = false;
    EXPECT_FALSE(motion.reducesMotion());
    EXPECT_EQ(asked, 3);
    preferences.setValue(MotionSetting::key, true);
    EXPECT_TRUE(motion.reducesMotion()) << "the preference still reduces";
    preferences.setValue(MotionSetting::key, false);
    qputenv(MotionSetting::environmentVariable, "1");
    EXPECT_TRUE(motion.reducesMotion()) << "and so does the variable for tests";
    qunsetenv(MotionSetting::environmentVariable);
}

// What the settings portal's two answers mean.
TEST(MotionSetting, ThePortalsReducedMotionThenTheDesktopsEnableAnimations)
{
    struct Case {
        const char* name;
        std::optional<QVariant> reducedMotion;
        std::optional<QVariant> enableAnimations;
        std::optional<bool> reduces;
    };
    const std::vector<Case> cases{
        {"no answer", std::nullopt, std::nullopt, std::nullopt},
        {"reduced motion asked", QVariant(1u), QVariant(true), true},
        {"no preference, animations off", QVariant(0u), QVariant(false), true},
        {"no preference, animations on", QVariant(0u), QVariant(true), false},
        {"no preference alone", QVariant(0u), std::nullopt, false},
        {"only the desktop's switch, off", std::nullopt, QVariant(false), true},
        {"only the desktop's switch, on", std::nullopt, QVariant(true), false},
        {"a switch that is not a yes or no", std::nullopt, QVariant(QStringLiteral("off")), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MotionSetting::fromPortalValues(c.reducedMotion, c.enableAnimations), c.reduces);
    }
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
