/*
 * Checks how a stored theme name becomes a theme, how colours are built from hex numbers, and that
 * both palettes hold the colours listed for them. The two table tests hand literal rows to
 * expectPalette, which walks the palette's tokens and the rows side by side, so the order of the
 * rows matters as much as their values. The last tests check the contrast arithmetic on known
 * pairs and then use it to hold both palettes to minimum ratios in light and dark.
 */
#include "models/Theme.h"

#include "support/Printers.h"
#include "support/TestValues.h"
#include "support/ThemePrinters.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

struct StoredTheme {
    const char* name;
    // No value means that nothing was stored, which is a different input from an empty string.
    // Both have a row below, and both lead to Minimal.
    std::optional<QString> stored;
    Theme theme;
};

class ThemePersisted : public testing::TestWithParam<StoredTheme> {};

// The stored text must match exactly. Another case or a leading space is enough to fall back to
// Minimal, and no input is reported as an error.
TEST_P(ThemePersisted, OnlyClassicIsNotMinimal)
{
    EXPECT_EQ(Themes::fromPersisted(GetParam().stored), GetParam().theme);
}

// gtest builds test names from the generator passed last, and accepts only letters, digits and
// underscores there, hence names such as leading_space.
INSTANTIATE_TEST_SUITE_P(Stored, ThemePersisted,
    testing::Values(StoredTheme{"classic", QStringLiteral("classic"), Theme::Classic},
        StoredTheme{"minimal", QStringLiteral("minimal"), Theme::Minimal},
        StoredTheme{"capitalised", QStringLiteral("Classic"), Theme::Minimal},
        StoredTheme{"leading_space", QStringLiteral(" classic"), Theme::Minimal},
        StoredTheme{"empty", QString(), Theme::Minimal}, StoredTheme{"dark", QStringLiteral("dark"), Theme::Minimal},
        StoredTheme{"nothing_stored", std::nullopt, Theme::Minimal}),
    test::RowName{});

// fromRawValue is the strict counterpart of fromPersisted: an unknown text gives no value instead
// of Minimal. The display name "Classic" is therefore not usable as a raw value.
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
    // The bytes are split and divided by 255: 0x28 is 40, 0x60 is 96 and 0xBB is 187.
    EXPECT_EQ(RGBA::hex(0x2860BB), (RGBA{40 / 255.0, 96 / 255.0, 187 / 255.0, 1}));
    // The top byte is dropped, not read as alpha. Alpha comes from the second argument alone and
    // is 1 when that is left out.
    EXPECT_EQ(RGBA::hex(0xFF2860BB), RGBA::hex(0x2860BB));
    EXPECT_EQ(RGBA::hex(0x2860BB, 0.5), (RGBA{40 / 255.0, 96 / 255.0, 187 / 255.0, 0.5}));
}

TEST(Theme, PalettesHoldTheirDistinctiveValues)
{
    const ThemePalette& minimal = ThemePalette::minimal();
    const ThemePalette& classic = ThemePalette::classic();
    EXPECT_EQ(minimal.borderStrong.light, RGBA::hex(0x09090B, 0.15));
    EXPECT_EQ(minimal.dangerText.dark, RGBA::hex(0xED738A));
    // The stroke opacity and the vibrancy switch are not among the tokens, so the table tests
    // further down do not cover them.
    EXPECT_EQ(minimal.selectionStrokeOpacity, 0);
    EXPECT_FALSE(minimal.sidebarUsesVibrancy);
    EXPECT_EQ(classic.borderDefault.light.alpha, 0.08);
    EXPECT_EQ(classic.borderDefault.dark.alpha, 0.1);
    // In this palette the star and the warning share one colour; in the minimal one they differ.
    EXPECT_EQ(classic.accentStar, classic.accentWarning);
    EXPECT_EQ(classic.textPrimary.dark, RGBA::hex(0xFFFFFF, 0.93));
    EXPECT_EQ(classic.selectionStrokeOpacity, 0.3);
    EXPECT_TRUE(classic.sidebarUsesVibrancy);
}

// Both palettes, role by role, as the design's tables give them: hex RRGGBB
// and an alpha where one is given.
struct Shade {
    // A row written as {0xFAFAFA} leaves alpha at its default of 1, so only translucent shades
    // need to name it.
    quint32 hex;
    double alpha = 1;
};
struct SchemeRow {
    const char* role;
    Shade light;
    Shade dark;
};
// These colours are the same in light and dark and are compared as opaque, so a row needs neither
// a second shade nor an alpha.
struct FixedRow {
    const char* role;
    quint32 hex;
};

// Compares by position, so a role that is added, removed or moved in the palette needs the same
// change in both tables. A failed ASSERT leaves this helper only, not the calling test; a wrong
// count of scheme tokens thus also skips the fixed ones.
void expectPalette(const ThemePalette& palette, const std::vector<SchemeRow>& scheme, const std::vector<FixedRow>& fixed)
{
    const auto schemeTokens = palette.schemeTokens();
    ASSERT_EQ(schemeTokens.size(), scheme.size());
    for (size_t i = 0; i < scheme.size(); ++i) {
        // Compares the text of the names, not their addresses.
        EXPECT_STREQ(schemeTokens[i].name, scheme[i].role);
        EXPECT_EQ(schemeTokens[i].pair.light, RGBA::hex(scheme[i].light.hex, scheme[i].light.alpha)) << scheme[i].role;
        EXPECT_EQ(schemeTokens[i].pair.dark, RGBA::hex(scheme[i].dark.hex, scheme[i].dark.alpha)) << scheme[i].role;
    }
    const auto fixedTokens = palette.fixedTokens();
    ASSERT_EQ(fixedTokens.size(), fixed.size());
    for (size_t i = 0; i < fixed.size(); ++i) {
        EXPECT_STREQ(fixedTokens[i].name, fixed[i].role);
        EXPECT_EQ(fixedTokens[i].color, RGBA::hex(fixed[i].hex)) << fixed[i].role;
    }
}

TEST(Theme, MinimalHoldsEveryColourOfItsTable)
{
    expectPalette(ThemePalette::minimal(),
        {{"bgPrimary", {0xFAFAFA}, {0x09090B}}, {"bgSecondary", {0xFFFFFF}, {0x18181B}},
            {"bgTertiary", {0xF4F4F5}, {0x27272A}}, {"bgElevated", {0xE4E4E7}, {0x3F3F46}},
            {"bgInput", {0xFAFAFA}, {0x232326}}, {"textPrimary", {0x171717}, {0xEDEDED}},
            {"textSecondary", {0x5F5F69}, {0x9F9FA9}}, {"textTertiary", {0x6E6E78}, {0x8E8E98}},
            {"textDisabled", {0xD4D4D8}, {0x52525C}}, {"borderSubtle", {0x09090B, 0.05}, {0xFFFFFF, 0.05}},
            {"borderDefault", {0x09090B, 0.1}, {0xFFFFFF, 0.1}}, {"borderStrong", {0x09090B, 0.15}, {0xFFFFFF, 0.15}},
            {"accentText", {0x2860BB}, {0x6191DD}}, {"warningText", {0x915800}, {0xDC8500}},
            {"successText", {0x00752C}, {0x00B242}}, {"dangerText", {0xC61A3A}, {0xED738A}}},
        {{"accentPrimary", 0x2860BB}, {"accentPrimaryHover", 0x2B7FFF}, {"accentSuccess", 0x00A63E},
            {"accentWarning", 0xFE9A00}, {"accentStar", 0xFDC700}, {"accentDanger", 0xE53959},
            {"textOnAccent", 0xFFFFFF}});
}

TEST(Theme, ClassicHoldsEveryColourOfItsTable)
{
    // The primary, secondary and tertiary text here is black or white with an alpha, so its
    // visible colour depends on what lies below. This is why the contrast check must composite
    // before it measures.
    expectPalette(ThemePalette::classic(),
        {{"bgPrimary", {0xF5F4F1}, {0x242424}}, {"bgSecondary", {0xFFFFFF}, {0x1A1A1A}},
            {"bgTertiary", {0xEEEDEA}, {0x2E2E2E}}, {"bgElevated", {0xE8E7E4}, {0x353535}},
            {"bgInput", {0xF8F7F5}, {0x1E1E21}}, {"textPrimary", {0x000000, 0.87}, {0xFFFFFF, 0.93}},
            {"textSecondary", {0x000000, 0.62}, {0xFFFFFF, 0.65}}, {"textTertiary", {0x000000, 0.55}, {0xFFFFFF, 0.5}},
            {"textDisabled", {0x000000, 0.2}, {0xFFFFFF, 0.2}}, {"borderSubtle", {0x000000, 0.06}, {0xFFFFFF, 0.06}},
            {"borderDefault", {0x000000, 0.08}, {0xFFFFFF, 0.1}}, {"borderStrong", {0x000000, 0.12}, {0xFFFFFF, 0.12}},
            {"accentText", {0x205DF0}, {0x6C94F5}}, {"warningText", {0x875706}, {0xE09009}},
            {"successText", {0x0A6F4D}, {0x10B880}}, {"dangerText", {0xC21111}, {0xF47E7E}}},
        {{"accentPrimary", 0x336BF1}, {"accentPrimaryHover", 0x6B93F5}, {"accentSuccess", 0x10B981},
            {"accentWarning", 0xF59E0B}, {"accentStar", 0xF59E0B}, {"accentDanger", 0xEF4444},
            {"textOnAccent", 0xFFFFFF}});
}

// Comparing the first and last token with the palette's own fields shows that a name is tied to
// the right colour, not merely listed in the right place.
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

// The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance. Equal colours give 1, and
// black on white gives 1.05 / 0.05 = 21. Swapping two opaque colours changes nothing.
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
    // Half of black over white is 0 * 0.5 + 1 * 0.5 = 0.5 in each channel, and the result is
    // opaque because the base is.
    const RGBA greyOnWhite = WCAG::composite(halfBlack, white);
    EXPECT_DOUBLE_EQ(greyOnWhite.red, 0.5);
    EXPECT_EQ(greyOnWhite.alpha, 1);
    // The background becomes 0.5 grey on white, then the foreground becomes 0.25 on that grey.
    // Laying the foreground straight on white would give 0.5 and no contrast at all.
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
            // The page colour serves as the base under each background, and it has to come from
            // the same light or dark side as the colours measured on it.
            const RGBA page = palette.bgPrimary.in(dark);
            for (const SchemePair& background : {palette.bgPrimary, palette.bgSecondary, palette.bgTertiary}) {
                // 7 and 4.5 are the WCAG minimums for normal text at levels AAA and AA: primary
                // text is held to the stricter one, secondary text to the other.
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
