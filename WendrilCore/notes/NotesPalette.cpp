/*
 * Fills the notes editor's palette from a theme and an appearance, and derives heading fonts and
 * chip widths from a filled palette. notesPalette resolves the light and dark colour pairs and
 * sets fixed fonts and metrics. headingFont and chipWidth only read those fields, so the palette
 * must be filled first.
 */
#include "notes/NotesPalette.h"

#include <algorithm>

namespace wendril {

// The reference points into this palette and must not outlive it or a change to headingFonts.
const NotesFont& NotesPalette::headingFont(int level) const
{
    if (headingFonts.empty())
        return bodyFont;
    const int count = int(headingFonts.size());
    // With three fonts, level 0 gives index 0 and level 6 gives index 2.
    return headingFonts[size_t(std::min(std::max(level, 1), count) - 1)];
}

double NotesPalette::chipWidth(double nameWidth, bool leavesWendril) const
{
    // With the metrics set below, a name 300 wide counts as 240: 240 + 8 + 8 + 12 = 268, and the
    // arrow brings it to 282.
    double width = std::min(nameWidth, chipMaxNameWidth) + 2 * chipPadding + 2 * chipGap + chipIconSize;
    if (leavesWendril)
        width += chipGap + chipArrowSize;
    return width;
}

NotesPalette notesPalette(const ThemePalette& theme, NotesAppearance appearance)
{
    const bool dark = appearance == NotesAppearance::Dark;
    const auto pick = [dark](const SchemePair& pair) { return pair.in(dark); };
    const NotesFont semibold18{18, NotesFont::Weight::Semibold, false};
    const NotesFont semibold16{16, NotesFont::Weight::Semibold, false};
    const NotesFont semibold14{14, NotesFont::Weight::Semibold, false};

    NotesPalette palette;
    palette.bodyFont = {14, NotesFont::Weight::Regular, false};
    palette.headingFonts = {semibold18, semibold16, semibold14};
    palette.codeFont = {13, NotesFont::Weight::Regular, true};
    palette.smallFont = {12, NotesFont::Weight::Regular, false};
    palette.textPrimary = pick(theme.textPrimary);
    palette.textSecondary = pick(theme.textSecondary);
    palette.textTertiary = pick(theme.textTertiary);
    palette.accentText = pick(theme.accentText);
    // These two are taken from the theme as they are, the same in both appearances.
    palette.accentPrimary = theme.accentPrimary;
    palette.onAccent = theme.textOnAccent;
    palette.codeBackground = pick(theme.bgTertiary);
    palette.boxStroke = pick(theme.borderStrong);
    palette.chipBackground = pick(theme.bgTertiary);
    palette.chipHover = pick(theme.bgElevated);
    palette.boxSize = 13;
    palette.boxRadius = 4;
    palette.boxLineWidth = 1.5;
    palette.checkSize = 10;
    palette.chipRadius = 6;
    palette.chipIconSize = 12;
    palette.chipArrowSize = 10;
    palette.chipMaxNameWidth = 240;
    palette.chipPadding = 4;
    palette.chipGap = 4;
    return palette;
}

}  // namespace wendril
