#pragma once

// Every font, colour and metric the notes editor draws with, as plain
// values; the application turns them into its own fonts and colours. The
// core holds no defaults: the notes page host fills the palette from the
// user's theme for the current appearance.

#include <vector>

namespace wendril {

// One colour in sRGB, each component from 0 to 1.
struct NotesColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    friend bool operator==(const NotesColor&, const NotesColor&) = default;
};

// The system typeface (or its monospaced face) at a size and weight.
struct NotesFont {
    enum class Weight { Regular, Semibold };

    double pointSize = 14;
    Weight weight = Weight::Regular;
    bool monospaced = false;

    friend bool operator==(const NotesFont&, const NotesFont&) = default;
};

struct NotesPalette {
    NotesFont bodyFont;
    std::vector<NotesFont> headingFonts;  // by level, the first for level 1
    NotesFont codeFont;
    NotesFont smallFont;
    NotesColor textPrimary;
    NotesColor textSecondary;
    NotesColor textTertiary;
    NotesColor accentText;
    NotesColor accentPrimary;
    NotesColor onAccent;
    NotesColor codeBackground;
    NotesColor boxStroke;
    NotesColor chipBackground;
    NotesColor chipHover;
    double boxSize = 0;
    double boxRadius = 0;
    double boxLineWidth = 0;
    double checkSize = 0;
    double chipRadius = 0;
    double chipIconSize = 0;
    double chipArrowSize = 0;
    double chipMaxNameWidth = 0;
    double chipPadding = 0;
    double chipGap = 0;

    // An equal palette changes nothing; any other restyles the whole note.
    friend bool operator==(const NotesPalette&, const NotesPalette&) = default;

    // The font of a heading of `level`: levels past the list use its last
    // font, and an empty list falls back to the body font.
    const NotesFont& headingFont(int level) const;

    // A chip's width: its name (measured in the small font, capped at the
    // widest name), both paddings, both gaps and the icon, plus a gap and the
    // arrow when clicking it leaves the app.
    double chipWidth(double nameWidth, bool leavesWendril) const;
};

// The theme colours the palette is filled from: pairs by appearance, and the
// accent colours that are the same in both.
struct NotesThemeColors {
    struct Pair {
        NotesColor light;
        NotesColor dark;
    };

    Pair textPrimary;
    Pair textSecondary;
    Pair textTertiary;
    Pair accentText;
    Pair bgTertiary;
    Pair borderStrong;
    Pair bgElevated;
    NotesColor accentPrimary;
    NotesColor textOnAccent;
};

enum class NotesAppearance { Light, Dark };

// The palette the notes page host supplies for a theme and an appearance:
// system fonts of 14 (body), 18/16/14 semibold (headings), 13 monospaced
// (code) and 12 points (small), and the editor's fixed metrics.
NotesPalette notesPalette(const NotesThemeColors& theme, NotesAppearance appearance);

}  // namespace wendril
