#pragma once

// What the design system takes from the desktop that Qt 6.4 does not offer:
// the preferred colour scheme, the reduce-motion setting, whether windows
// blend with what lies behind them, and spoken announcements for assistive
// technology.

#include "platform/PreferenceStore.h"

#include <QPalette>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace wendril::design {

enum class ColorScheme { Light, Dark };

namespace ColorSchemes {

// The desktop settings portal's "color-scheme" value: 1 prefers dark, 2
// prefers light, anything else states no preference.
std::optional<ColorScheme> fromPortalValue(uint value);
// Dark when the window colour is darker than its text.
ColorScheme fromPalette(const QPalette& palette);
// Asks the settings portal on the session bus (briefly; no answer is no
// preference).
std::optional<ColorScheme> fromPortal();
// The portal's preference, else the style's palette.
ColorScheme system();

}  // namespace ColorSchemes

// Reduce motion: the desktop's setting, the preference
// "settings.reduceMotion", or the environment variable
// WENDRIL_REDUCE_MOTION=1 (tests and screenshots switch it on). Read afresh
// at every call, so a change takes effect at the next animation.
class MotionSetting {
public:
    inline static const QString key = QStringLiteral("settings.reduceMotion");
    inline static const char* const environmentVariable = "WENDRIL_REDUCE_MOTION";
    // Whether the desktop asks for reduced motion; none when it does not say.
    using DesktopReader = std::function<std::optional<bool>()>;

    explicit MotionSetting(const PreferenceStore* preferences, DesktopReader desktop = &MotionSetting::fromPortal)
        : preferences_(preferences)
        , desktop_(std::move(desktop))
    {
    }
    bool reducesMotion() const;

    // The settings portal's answers: "reduced-motion" of
    // "org.freedesktop.appearance" (1 reduces, 0 says nothing), then the
    // desktop's own "enable-animations" of "org.gnome.desktop.interface".
    static std::optional<bool> fromPortalValues(
        const std::optional<QVariant>& reducedMotion, const std::optional<QVariant>& enableAnimations);
    // Asks the portal on the session bus, briefly.
    static std::optional<bool> fromPortal();

private:
    const PreferenceStore* preferences_;
    DesktopReader desktop_;
};

// Whether a window's transparent pixels show what lies behind it. An X
// display blends only while a compositing manager runs; without one those
// pixels come out black. Other platforms always blend.
bool windowsBlend();

// Reads `text` to assistive technology, through the accessibility bridge's
// alert event from `source`; does nothing when no bridge listens.
void announce(QWidget* source, const QString& text);

}  // namespace wendril::design
