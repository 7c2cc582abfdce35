/*
 * Converts palette values to Qt colours and holds the appearance state views draw from. The theme
 * is looked up in the shared store at each call, while the scheme is kept here. A change to either
 * reaches views through appearanceChanged.
 */
#include "design/DesignContext.h"

#include "design/AccessibilityActions.h"
#include "design/SecondaryWindow.h"
#include "design/TabOrder.h"

#include <algorithm>

namespace wendril::design {

QColor qtColor(const RGBA& color)
{
    // Out-of-range components would give an extended or invalid QColor; 1.2 becomes 1.0.
    const auto unit = [](double component) { return float(std::clamp(component, 0.0, 1.0)); };
    return QColor::fromRgbF(unit(color.red), unit(color.green), unit(color.blue), unit(color.alpha));
}

DesignContext::DesignContext(ThemeStore& themes, ColorScheme scheme, Platform platform, QObject* parent)
    : QObject(parent)
    , themes_(themes)
    , scheme_(scheme)
    , platform_(std::move(platform))
{
    installAccessibility();
    installFieldFocusOrder();
    installPopupListFocus();
    installDialogHabits();
    installKeyboardMenuStart();
    installScrollAreaStops();
    // Repeating this for a second context is harmless: the tap never records itself as the
    // previous handler.
    installAccessibleEventTap();
    // A caller may pass empty functions, and calling one throws; announce() checks its own hook
    // instead.
    if (!platform_.reducesMotion)
        platform_.reducesMotion = [] { return false; };
    if (!platform_.windowsBlend)
        platform_.windowsBlend = design::windowsBlend;
    connect(&themes_, &ThemeStore::themeChanged, this, &DesignContext::appearanceChanged);
}

const ThemePalette& DesignContext::palette() const
{
    return themes_.theme() == Theme::Classic ? ThemePalette::classic() : ThemePalette::minimal();
}

void DesignContext::setScheme(ColorScheme scheme)
{
    if (scheme == scheme_)
        return;
    // Stored before the signal, since directly connected slots may read the scheme at once.
    scheme_ = scheme;
    Q_EMIT appearanceChanged();
}

void DesignContext::announce(QWidget* source, const QString& text) const
{
    if (platform_.announce)
        platform_.announce(source, text);
}

}  // namespace wendril::design
