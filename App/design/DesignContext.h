#pragma once

// What a view of the kit reads from its surroundings while drawing: the
// chosen theme's palette, the colour scheme in effect, the reduce-motion
// setting, whether windows blend and the announcement service. A window
// holds one; the developer program holds one per scheme to show light and
// dark side by side.
//
// Views take every colour through `color(role)` while painting and call
// `update()` on `appearanceChanged`, so a theme or scheme change redraws them.

#include "design/DesignPlatform.h"
#include "design/ThemeStore.h"

#include <QColor>
#include <QObject>

#include <functional>

namespace wendril::design {

// A palette value as Qt draws it: sRGB, alpha as opacity.
QColor qtColor(const RGBA& color);

// What the context asks the platform.
struct DesignHooks {
    // Read afresh at every animation that could run.
    std::function<bool()> reducesMotion = [] { return false; };
    std::function<void(QWidget* source, const QString& text)> announce = design::announce;
    // Asked when a floating window is made.
    std::function<bool()> windowsBlend = design::windowsBlend;
};

class DesignContext : public QObject {
    Q_OBJECT

public:
    using Platform = DesignHooks;

    DesignContext(ThemeStore& themes, ColorScheme scheme, Platform platform = Platform(), QObject* parent = nullptr);

    ThemeStore& themes() const { return themes_; }
    const ThemePalette& palette() const;
    ColorScheme scheme() const { return scheme_; }
    bool isDark() const { return scheme_ == ColorScheme::Dark; }
    void setScheme(ColorScheme scheme);

    // A scheme role's value for the scheme in effect; a fixed role as it is.
    QColor color(const SchemePair& role) const { return qtColor(role.in(isDark())); }
    QColor color(const RGBA& role) const { return qtColor(role); }
    // A palette role as a colour read afresh at each call (at paint time),
    // for the views that take their colour as a function.
    template <class Role>
    std::function<QColor()> roleColor(Role ThemePalette::* role) const
    {
        return [this, role] { return color(palette().*role); };
    }

    bool reducesMotion() const { return platform_.reducesMotion(); }
    // An animation's length, or 0 (no animation) while motion is reduced.
    int duration(int milliseconds) const { return reducesMotion() ? 0 : milliseconds; }
    void announce(QWidget* source, const QString& text) const;
    // Whether a window's transparent pixels show what lies behind it.
    bool windowsBlend() const { return platform_.windowsBlend(); }

Q_SIGNALS:
    // The theme or the scheme changed: redraw.
    void appearanceChanged();

private:
    ThemeStore& themes_;
    ColorScheme scheme_;
    Platform platform_;
};

}  // namespace wendril::design
