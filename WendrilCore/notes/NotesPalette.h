#pragma once

// Every font, colour and metric the notes editor draws with, as plain
// values; the application turns them into its own fonts and colours. The
// core holds no defaults: the notes page host fills the palette from the
// user's theme for the current appearance.

#include "models/Theme.h"

#include <vector>

namespace wendril {

// The theme's colour value: sRGB, each component from 0 to 1.
using NotesColor = RGBA;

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

enum class NotesAppearance { Light, Dark };

// The palette the notes page host supplies for a theme and an appearance:
// system fonts of 14 (body), 18/16/14 semibold (headings), 13 monospaced
// (code) and 12 points (small), and the editor's fixed metrics.
NotesPalette notesPalette(const ThemePalette& theme, NotesAppearance appearance);

}  // namespace wendril
