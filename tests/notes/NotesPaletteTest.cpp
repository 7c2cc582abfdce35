/*
 * Checks how a theme of light and dark colour pairs becomes the flat palette of one appearance,
 * and which fonts, sizes and widths come with it. theme() supplies colours that differ from one
 * pair to the next, so a palette field filled from the wrong pair or the wrong half shows up in
 * the comparison. The later tests take the light palette and probe its heading fonts, chip width
 * and equality.
 */
#include "notes/NotesPalette.h"

#include "notes/NotesPrinters.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// Equal channels at full opacity, so a single number identifies the colour in a failed comparison.
NotesColor grey(double level)
{
    return {level, level, level, 1};
}

// Light values are even tenths, dark ones odd, so a wrong pick shows.
ThemePalette theme()
{
    ThemePalette colors;
    colors.textPrimary = {grey(0.0), grey(0.1)};
    colors.textSecondary = {grey(0.2), grey(0.3)};
    colors.textTertiary = {grey(0.4), grey(0.5)};
    colors.accentText = {grey(0.6), grey(0.7)};
    colors.bgTertiary = {grey(0.8), grey(0.9)};
    // The tenths up to 0.9 are used up by the five pairs above, so these two pairs use pure
    // colours that no grey can equal.
    colors.borderStrong = {{1, 0, 0, 1}, {0, 1, 0, 1}};
    colors.bgElevated = {{0, 0, 1, 1}, {1, 1, 0, 1}};
    // These two are single colours without a dark half, which is why both palettes must agree on
    // them below.
    colors.accentPrimary = {0.2, 0.4, 0.9, 1};
    colors.textOnAccent = {1, 1, 1, 0.9};
    return colors;
}

TEST(NotesPalette, EachAppearanceTakesItsOwnValueOfEveryPair)
{
    const NotesPalette light = notesPalette(theme(), NotesAppearance::Light);
    const NotesPalette dark = notesPalette(theme(), NotesAppearance::Dark);
    EXPECT_EQ(light.textPrimary, grey(0.0));
    EXPECT_EQ(dark.textPrimary, grey(0.1));
    EXPECT_EQ(light.textSecondary, grey(0.2));
    EXPECT_EQ(dark.textSecondary, grey(0.3));
    EXPECT_EQ(light.textTertiary, grey(0.4));
    EXPECT_EQ(dark.textTertiary, grey(0.5));
    EXPECT_EQ(light.accentText, grey(0.6));
    EXPECT_EQ(dark.accentText, grey(0.7));
    // The code background and the chip background both come from bgTertiary, so the same two greys
    // are expected for each.
    EXPECT_EQ(light.codeBackground, grey(0.8));
    EXPECT_EQ(dark.codeBackground, grey(0.9));
    EXPECT_EQ(light.chipBackground, grey(0.8));
    EXPECT_EQ(dark.chipBackground, grey(0.9));
    EXPECT_EQ(light.boxStroke, (NotesColor{1, 0, 0, 1}));
    EXPECT_EQ(dark.boxStroke, (NotesColor{0, 1, 0, 1}));
    EXPECT_EQ(light.chipHover, (NotesColor{0, 0, 1, 1}));
    EXPECT_EQ(dark.chipHover, (NotesColor{1, 1, 0, 1}));
    EXPECT_EQ(light.accentPrimary, dark.accentPrimary);
    EXPECT_EQ(light.onAccent, dark.onAccent);
    // The alpha of 0.9 must come through unchanged and not be reset to opaque.
    EXPECT_EQ(dark.onAccent, (NotesColor{1, 1, 1, 0.9}));
}

TEST(NotesPalette, FontsAndMetricsAreTheEditorsOwn)
{
    const NotesPalette palette = notesPalette(theme(), NotesAppearance::Light);
    EXPECT_EQ(palette.bodyFont, (NotesFont{14, NotesFont::Weight::Regular, false}));
    EXPECT_EQ(palette.codeFont, (NotesFont{13, NotesFont::Weight::Regular, true}));
    EXPECT_EQ(palette.smallFont, (NotesFont{12, NotesFont::Weight::Regular, false}));
    // ASSERT ends the test on a wrong size, so the index below cannot run past the list.
    ASSERT_EQ(palette.headingFonts.size(), 3u);
    EXPECT_EQ(palette.headingFonts[0], (NotesFont{18, NotesFont::Weight::Semibold, false}));
    EXPECT_EQ(palette.boxSize, 13);
    EXPECT_EQ(palette.boxLineWidth, 1.5);
    EXPECT_EQ(palette.chipMaxNameWidth, 240);
}

TEST(NotesPalette, HeadingLevelsPastTheListUseItsLastFont)
{
    const NotesPalette palette = notesPalette(theme(), NotesAppearance::Light);
    const NotesFont semibold14{14, NotesFont::Weight::Semibold, false};
    EXPECT_EQ(palette.headingFont(1).pointSize, 18);
    EXPECT_EQ(palette.headingFont(2).pointSize, 16);
    // The list has three fonts, of 18, 16 and 14 points, so levels 4 to 6 share the third.
    for (int level : {3, 4, 5, 6})
        EXPECT_EQ(palette.headingFont(level), semibold14) << "level " << level;
    // Level 0 lies below the first heading level and is held at the first font.
    EXPECT_EQ(palette.headingFont(0).pointSize, 18);

    NotesPalette bare = palette;
    // With an empty list there is no last font to hold on to, so the body font steps in.
    bare.headingFonts.clear();
    EXPECT_EQ(bare.headingFont(2), bare.bodyFont);
}

TEST(NotesPalette, ChipWidthCapsTheNameAndAddsTheArrowForOutsideChips)
{
    const NotesPalette palette = notesPalette(theme(), NotesAppearance::Light);
    // name + 2 x padding 4 + 2 x gap 4 + icon 12
    EXPECT_EQ(palette.chipWidth(100, false), 100 + 8 + 8 + 12);
    // An outside chip is 14 wider: 142 for a name of 100, against 128.
    EXPECT_EQ(palette.chipWidth(100, true), 100 + 8 + 8 + 12 + 4 + 10);
    // The name is cut to the limit of 240 before the rest is added, so a name of 500 gives 268.
    EXPECT_EQ(palette.chipWidth(500, false), 240 + 8 + 8 + 12);
}

TEST(NotesPalette, OneChangedMetricMakesItUnequal)
{
    const NotesPalette a = notesPalette(theme(), NotesAppearance::Light);
    NotesPalette b = notesPalette(theme(), NotesAppearance::Light);
    EXPECT_EQ(a, b);
    b.chipGap = 5;
    EXPECT_NE(a, b);
    // Resetting b to a leaves the extra font as the only difference in the next check.
    b = a;
    b.headingFonts.push_back(b.bodyFont);
    EXPECT_NE(a, b);
    EXPECT_NE(a, notesPalette(theme(), NotesAppearance::Dark));
}

}  // namespace
}  // namespace wendril
