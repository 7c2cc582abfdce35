/*
 * Holds the two colour palettes as literal tables, maps a theme to its stored text and back, and
 * measures contrast between colours. A palette is filled by its maker function on first use, kept
 * in a function-local static and handed out by constant reference; the theme functions choose
 * between the two and return a copy. The contrast functions know nothing of themes: translucent
 * colours are first flattened onto what lies beneath them, then their luminances are compared.
 */
#include "models/Theme.h"

#include <cmath>

namespace wendril {

namespace {

constexpr SchemePair pair(quint32 light, quint32 dark)
{
    return {RGBA::hex(light), RGBA::hex(dark)};
}

// The two schemes take separate alphas because they can differ for one role: Classic's primary
// text is black at 0.87 in light and white at 0.93 in dark.
constexpr SchemePair pair(quint32 light, double lightAlpha, quint32 dark, double darkAlpha)
{
    return {RGBA::hex(light, lightAlpha), RGBA::hex(dark, darkAlpha)};
}

ThemePalette makeMinimal()
{
    // A role left out here still compiles and stays opaque black in both schemes, because that is
    // what a default RGBA holds.
    ThemePalette p;
    p.bgPrimary = pair(0xFAFAFA, 0x09090B);
    p.bgSecondary = pair(0xFFFFFF, 0x18181B);
    p.bgTertiary = pair(0xF4F4F5, 0x27272A);
    p.bgElevated = pair(0xE4E4E7, 0x3F3F46);
    p.bgInput = pair(0xFAFAFA, 0x232326);
    p.textPrimary = pair(0x171717, 0xEDEDED);
    p.textSecondary = pair(0x5F5F69, 0x9F9FA9);
    p.textTertiary = pair(0x6E6E78, 0x8E8E98);
    p.textDisabled = pair(0xD4D4D8, 0x52525C);
    // Borders are translucent, so the colour seen depends on the surface below, and their contrast
    // can only be measured against a given base.
    p.borderSubtle = pair(0x09090B, 0.05, 0xFFFFFF, 0.05);
    p.borderDefault = pair(0x09090B, 0.1, 0xFFFFFF, 0.1);
    p.borderStrong = pair(0x09090B, 0.15, 0xFFFFFF, 0.15);
    p.accentText = pair(0x2860BB, 0x6191DD);
    p.warningText = pair(0x915800, 0xDC8500);
    p.successText = pair(0x00752C, 0x00B242);
    p.dangerText = pair(0xC61A3A, 0xED738A);
    p.accentPrimary = RGBA::hex(0x2860BB);
    p.accentPrimaryHover = RGBA::hex(0x2B7FFF);
    p.accentSuccess = RGBA::hex(0x00A63E);
    p.accentWarning = RGBA::hex(0xFE9A00);
    p.accentStar = RGBA::hex(0xFDC700);
    p.accentDanger = RGBA::hex(0xE53959);
    p.textOnAccent = RGBA::hex(0xFFFFFF);
    p.selectionStrokeOpacity = 0;
    p.sidebarUsesVibrancy = false;
    return p;
}

ThemePalette makeClassic()
{
    ThemePalette p;
    p.bgPrimary = pair(0xF5F4F1, 0x242424);
    p.bgSecondary = pair(0xFFFFFF, 0x1A1A1A);
    p.bgTertiary = pair(0xEEEDEA, 0x2E2E2E);
    p.bgElevated = pair(0xE8E7E4, 0x353535);
    p.bgInput = pair(0xF8F7F5, 0x1E1E21);
    p.textPrimary = pair(0x000000, 0.87, 0xFFFFFF, 0.93);
    p.textSecondary = pair(0x000000, 0.62, 0xFFFFFF, 0.65);
    p.textTertiary = pair(0x000000, 0.55, 0xFFFFFF, 0.5);
    p.textDisabled = pair(0x000000, 0.2, 0xFFFFFF, 0.2);
    p.borderSubtle = pair(0x000000, 0.06, 0xFFFFFF, 0.06);
    p.borderDefault = pair(0x000000, 0.08, 0xFFFFFF, 0.1);
    p.borderStrong = pair(0x000000, 0.12, 0xFFFFFF, 0.12);
    p.accentText = pair(0x205DF0, 0x6C94F5);
    p.warningText = pair(0x875706, 0xE09009);
    p.successText = pair(0x0A6F4D, 0x10B880);
    p.dangerText = pair(0xC21111, 0xF47E7E);
    p.accentPrimary = RGBA::hex(0x336BF1);
    p.accentPrimaryHover = RGBA::hex(0x6B93F5);
    p.accentSuccess = RGBA::hex(0x10B981);
    p.accentWarning = RGBA::hex(0xF59E0B);
    p.accentStar = RGBA::hex(0xF59E0B);
    p.accentDanger = RGBA::hex(0xEF4444);
    p.textOnAccent = RGBA::hex(0xFFFFFF);
    p.selectionStrokeOpacity = 0.3;
    p.sidebarUsesVibrancy = true;
    return p;
}

// Undoes the sRGB transfer curve for one channel from 0 to 1, giving linear light: a short
// straight segment near black, a power curve above it. For example 0.5 becomes (0.555 /
// 1.055)^2.4, about 0.214.
double linearised(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

const ThemePalette& ThemePalette::minimal()
{
    // Built once, on the first call, and the language makes that initialisation safe across
    // threads. The reference stays valid until the program exits.
    static const ThemePalette palette = makeMinimal();
    return palette;
}

const ThemePalette& ThemePalette::classic()
{
    static const ThemePalette palette = makeClassic();
    return palette;
}

std::array<ThemePalette::SchemeToken, 16> ThemePalette::schemeTokens() const
{
    // The list is kept by hand. With a new role, the array size in the header has to grow too: too
    // many entries do not compile, but too few leave trailing entries with a null name.
    return {{{"bgPrimary", bgPrimary}, {"bgSecondary", bgSecondary}, {"bgTertiary", bgTertiary},
        {"bgElevated", bgElevated}, {"bgInput", bgInput}, {"textPrimary", textPrimary},
        {"textSecondary", textSecondary}, {"textTertiary", textTertiary}, {"textDisabled", textDisabled},
        {"borderSubtle", borderSubtle}, {"borderDefault", borderDefault}, {"borderStrong", borderStrong},
        {"accentText", accentText}, {"warningText", warningText}, {"successText", successText},
        {"dangerText", dangerText}}};
}

std::array<ThemePalette::FixedToken, 7> ThemePalette::fixedTokens() const
{
    // Together with schemeTokens() this covers every colour of a palette. The outline opacity and
    // the vibrancy flag are not colours and appear in neither list.
    return {{{"accentPrimary", accentPrimary}, {"accentPrimaryHover", accentPrimaryHover},
        {"accentSuccess", accentSuccess}, {"accentWarning", accentWarning}, {"accentStar", accentStar},
        {"accentDanger", accentDanger}, {"textOnAccent", textOnAccent}}};
}

QString Themes::rawValue(Theme theme)
{
    // This text has to match what fromRawValue and fromPersisted compare with; otherwise a saved
    // Classic would be read back as Minimal.
    return theme == Theme::Classic ? QStringLiteral("classic") : QStringLiteral("minimal");
}

std::optional<Theme> Themes::fromRawValue(const QString& raw)
{
    if (raw == QLatin1String("minimal"))
        return Theme::Minimal;
    if (raw == QLatin1String("classic"))
        return Theme::Classic;
    return std::nullopt;
}

Theme Themes::fromPersisted(const std::optional<QString>& stored)
{
    // An empty optional never equals a string, so a missing preference falls to Minimal without a
    // check of its own.
    return stored == QStringLiteral("classic") ? Theme::Classic : Theme::Minimal;
}

QString Themes::displayName(Theme theme)
{
    return theme == Theme::Classic ? QStringLiteral("Classic") : QStringLiteral("Minimal");
}

ThemePalette Themes::palette(Theme theme)
{
    return theme == Theme::Classic ? ThemePalette::classic() : ThemePalette::minimal();
}

RGBA WCAG::composite(const RGBA& color, const RGBA& base)
{
    // Weighs the encoded sRGB channels directly, not linear light: white at alpha 0.6 over black
    // gives 0.6 in each channel.
    const auto blend = [&](double channel, double under) { return channel * color.alpha + (1 - color.alpha) * under; };
    return {blend(color.red, base.red), blend(color.green, base.green), blend(color.blue, base.blue), 1};
}

double WCAG::relativeLuminance(const RGBA& color)
{
    // The weights add up to 1, so white gives 1 and black 0. Alpha is ignored, which is why
    // translucent colours have to be composited before they come here.
    return 0.2126 * linearised(color.red) + 0.7152 * linearised(color.green) + 0.0722 * linearised(color.blue);
}

double WCAG::contrastRatio(const RGBA& foreground, const RGBA& background, const RGBA& base)
{
    // The background is flattened first because the foreground is then blended onto the result.
    // The base should be opaque, as its alpha is ignored.
    const RGBA bg = background.alpha < 1 ? composite(background, base) : background;
    const RGBA fg = foreground.alpha < 1 ? composite(foreground, bg) : foreground;
    const double a = relativeLuminance(fg);
    const double b = relativeLuminance(bg);
    // Putting the lighter colour on top makes the ratio the same when the two are swapped, and
    // 0.05 keeps the divisor above zero for black. White on black gives 1.05 / 0.05 = 21; equal
    // colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace wendril
