#pragma once

// The two colour themes as plain numbers, with no drawing toolkit behind
// them: each colour role has a light and a dark value, or one fixed value
// for both schemes. Views pick the value for the scheme in effect; the
// user's choice is kept by the application's theme store.

#include <QString>

#include <array>
#include <optional>

namespace wendril {

// One sRGB colour, channels not premultiplied, each from 0 to 1.
struct RGBA {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // From 0xRRGGBB; bits above the low 24 are ignored.
    static constexpr RGBA hex(quint32 rgb, double alpha = 1)
    {
        return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
    }
    static constexpr RGBA white() { return {1, 1, 1, 1}; }

    friend bool operator==(const RGBA&, const RGBA&) = default;
};

// One role in both colour schemes.
struct SchemePair {
    RGBA light;
    RGBA dark;

    const RGBA& in(bool darkScheme) const { return darkScheme ? dark : light; }
    friend bool operator==(const SchemePair&, const SchemePair&) = default;
};

struct ThemePalette {
    // Backgrounds: the page, secondary surfaces, tertiary fills, raised or
    // hovered fills, text inputs.
    SchemePair bgPrimary;
    SchemePair bgSecondary;
    SchemePair bgTertiary;
    SchemePair bgElevated;
    SchemePair bgInput;
    // Text from strongest to weakest, and disabled text.
    SchemePair textPrimary;
    SchemePair textSecondary;
    SchemePair textTertiary;
    SchemePair textDisabled;
    // Hairlines from faint to strong.
    SchemePair borderSubtle;
    SchemePair borderDefault;
    SchemePair borderStrong;
    // Text in the status colours.
    SchemePair accentText;
    SchemePair warningText;
    SchemePair successText;
    SchemePair dangerText;

    // The same in both schemes: solid accent and status fills, and text on them.
    RGBA accentPrimary;
    RGBA accentPrimaryHover;
    RGBA accentSuccess;
    RGBA accentWarning;
    RGBA accentStar;
    RGBA accentDanger;
    RGBA textOnAccent;

    // The opacity of a selected task row's accent outline; 0 draws none.
    double selectionStrokeOpacity = 0;
    // The panel lays the translucent material under its light background.
    bool sidebarUsesVibrancy = false;

    static const ThemePalette& minimal();
    static const ThemePalette& classic();

    struct SchemeToken {
        const char* name;
        SchemePair pair;
    };
    struct FixedToken {
        const char* name;
        RGBA color;
    };
    // The roles by name, in field order, for walking a palette (not for drawing).
    std::array<SchemeToken, 16> schemeTokens() const;
    std::array<FixedToken, 7> fixedTokens() const;

    friend bool operator==(const ThemePalette&, const ThemePalette&) = default;
};

enum class Theme { Minimal, Classic };

namespace Themes {

inline constexpr std::array<Theme, 2> allCases{Theme::Minimal, Theme::Classic};

// "minimal" or "classic", as stored under the "theme" preference.
QString rawValue(Theme theme);
// An exact, case-sensitive match; none for any other text.
std::optional<Theme> fromRawValue(const QString& raw);
// The stored choice: "classic" is Classic, anything else (or nothing) Minimal.
Theme fromPersisted(const std::optional<QString>& stored);
QString displayName(Theme theme);
ThemePalette palette(Theme theme);

}  // namespace Themes

// The WCAG 2 contrast arithmetic.
namespace WCAG {

// `color` blended source-over onto `base`; the result is opaque and the
// base's own alpha is not consulted.
RGBA composite(const RGBA& color, const RGBA& base);
double relativeLuminance(const RGBA& color);
// From 1 to 21. A translucent background is first composited over `base`,
// then a translucent foreground over that background.
double contrastRatio(const RGBA& foreground, const RGBA& background, const RGBA& base);

}  // namespace WCAG

}  // namespace wendril
