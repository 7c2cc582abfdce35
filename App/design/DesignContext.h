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

// What an animation is, for reduce motion, which stops some kinds and keeps
// others: each view names the kind its own rule gives.
enum class MotionKind {
    // Something that moves (a slide, a scroll, a bounce, a turn, a glide
    // between places), and the hover washes and pulses that go with them:
    // none while motion is reduced.
    Movement,
    // A view fading in or out, with the small grow or rise its arrival
    // carries: kept while motion is reduced, since it takes nobody anywhere.
    Fade,
};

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
    // An animation's length, or 0 (no animation) where reduce motion stops
    // its kind.
    int duration(int milliseconds, MotionKind kind = MotionKind::Movement) const
    {
        return kind == MotionKind::Movement && reducesMotion() ? 0 : milliseconds;
    }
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
