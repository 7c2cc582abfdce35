#include "models/Theme.h"

#include "support/Printers.h"
#include "support/TestValues.h"
#include "support/ThemePrinters.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

struct StoredTheme {
    const char* name;
    std::optional<QString> stored;
    Theme theme;
};

class ThemePersisted : public testing::TestWithParam<StoredTheme> {};

TEST_P(ThemePersisted, OnlyClassicIsNotMinimal)
{
    EXPECT_EQ(Themes::fromPersisted(GetParam().stored), GetParam().theme);
}

INSTANTIATE_TEST_SUITE_P(Stored, ThemePersisted,
    testing::Values(StoredTheme{"classic", QStringLiteral("classic"), Theme::Classic},
        StoredTheme{"minimal", QStringLiteral("minimal"), Theme::Minimal},
        StoredTheme{"capitalised", QStringLiteral("Classic"), Theme::Minimal},
        StoredTheme{"leading_space", QStringLiteral(" classic"), Theme::Minimal},
        StoredTheme{"empty", QString(), Theme::Minimal}, StoredTheme{"dark", QStringLiteral("dark"), Theme::Minimal},
        StoredTheme{"nothing_stored", std::nullopt, Theme::Minimal}),
    test::RowName{});

TEST(Theme, RawValuesNamesAndPalettes)
{
    EXPECT_EQ(Themes::allCases, (std::array{Theme::Minimal, Theme::Classic}));
    for (const Theme theme : Themes::allCases)
        EXPECT_EQ(Themes::fromRawValue(Themes::rawValue(theme)), theme);
    EXPECT_EQ(Themes::fromRawValue(QStringLiteral("Classic")), std::nullopt);
    EXPECT_EQ(Themes::displayName(Theme::Minimal), QStringLiteral("Minimal"));
    EXPECT_EQ(Themes::displayName(Theme::Classic), QStringLiteral("Classic"));
    EXPECT_EQ(Themes::palette(Theme::Classic), ThemePalette::classic());
    EXPECT_EQ(Themes::palette(Theme::Minimal), ThemePalette::minimal());
    EXPECT_NE(ThemePalette::minimal(), ThemePalette::classic());
}

TEST(Theme, HexColoursKeepTheLow24BitsAndTheGivenAlpha)
{
    EXPECT_EQ(RGBA::hex(0x2860BB), (RGBA{40 / 255.0, 96 / 255.0, 187 / 255.0, 1}));
    EXPECT_EQ(RGBA::hex(0xFF2860BB), RGBA::hex(0x2860BB));
    EXPECT_EQ(RGBA::hex(0x2860BB, 0.5), (RGBA{40 / 255.0, 96 / 255.0, 187 / 255.0, 0.5}));
}

TEST(Theme, PalettesHoldTheirDistinctiveValues)
{
    const ThemePalette& minimal = ThemePalette::minimal();
    const ThemePalette& classic = ThemePalette::classic();
    EXPECT_EQ(minimal.borderStrong.light, RGBA::hex(0x09090B, 0.15));
    EXPECT_EQ(minimal.dangerText.dark, RGBA::hex(0xED738A));
    EXPECT_EQ(minimal.selectionStrokeOpacity, 0);
    EXPECT_FALSE(minimal.sidebarUsesVibrancy);
    EXPECT_EQ(classic.borderDefault.light.alpha, 0.08);
    EXPECT_EQ(classic.borderDefault.dark.alpha, 0.1);
    EXPECT_EQ(classic.accentStar, classic.accentWarning);
    EXPECT_EQ(classic.textPrimary.dark, RGBA::hex(0xFFFFFF, 0.93));
    EXPECT_EQ(classic.selectionStrokeOpacity, 0.3);
    EXPECT_TRUE(classic.sidebarUsesVibrancy);
}

TEST(Theme, TokensWalkTheRolesInFieldOrder)
{
    const ThemePalette& palette = ThemePalette::classic();
    const auto scheme = palette.schemeTokens();
    EXPECT_STREQ(scheme.front().name, "bgPrimary");
    EXPECT_EQ(scheme.front().pair, palette.bgPrimary);
    EXPECT_STREQ(scheme.back().name, "dangerText");
    EXPECT_EQ(scheme.back().pair, palette.dangerText);
    const auto fixed = palette.fixedTokens();
    EXPECT_STREQ(fixed.front().name, "accentPrimary");
    EXPECT_STREQ(fixed[1].name, "accentPrimaryHover");
    EXPECT_STREQ(fixed.back().name, "textOnAccent");
    EXPECT_EQ(fixed.back().color, palette.textOnAccent);
}

TEST(Theme, ContrastFollowsWcag2)
{
    const RGBA black{0, 0, 0, 1};
    const RGBA white = RGBA::white();
    EXPECT_DOUBLE_EQ(WCAG::contrastRatio(white, white, black), 1);
    EXPECT_DOUBLE_EQ(WCAG::contrastRatio(black, white, black), 21);
    const RGBA blue = RGBA::hex(0x2860BB);
    EXPECT_DOUBLE_EQ(WCAG::contrastRatio(blue, white, black), WCAG::contrastRatio(white, blue, black));

    // A translucent background lies on the base first; the foreground on that.
    const RGBA halfBlack{0, 0, 0, 0.5};
    const RGBA greyOnWhite = WCAG::composite(halfBlack, white);
    EXPECT_DOUBLE_EQ(greyOnWhite.red, 0.5);
    EXPECT_EQ(greyOnWhite.alpha, 1);
    EXPECT_DOUBLE_EQ(WCAG::contrastRatio(halfBlack, halfBlack, white),
        WCAG::contrastRatio(WCAG::composite(halfBlack, greyOnWhite), greyOnWhite, white));
    // An opaque background ignores the base.
    EXPECT_DOUBLE_EQ(WCAG::contrastRatio(halfBlack, white, black), WCAG::contrastRatio(greyOnWhite, white, white));
}

TEST(Theme, PrimaryTextIsLegibleOnEveryBackground)
{
    for (const Theme theme : Themes::allCases) {
        const ThemePalette palette = Themes::palette(theme);
        for (const bool dark : {false, true}) {
            const RGBA page = palette.bgPrimary.in(dark);
            for (const SchemePair& background : {palette.bgPrimary, palette.bgSecondary, palette.bgTertiary}) {
                EXPECT_GE(WCAG::contrastRatio(palette.textPrimary.in(dark), background.in(dark), page), 7)
                    << Themes::rawValue(theme).toStdString() << (dark ? " dark" : " light");
                EXPECT_GE(WCAG::contrastRatio(palette.textSecondary.in(dark), background.in(dark), page), 4.5)
                    << Themes::rawValue(theme).toStdString() << (dark ? " dark" : " light");
            }
        }
    }
}

}  // namespace
}  // namespace wendril
