/*
 * Reads the saved theme when built; a change updates the field, is announced, then is written to
 * the preferences.
 */
#include "design/ThemeStore.h"

namespace wendril::design {

ThemeStore::ThemeStore(PreferenceStore& defaults, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
    , theme_(Themes::fromPersisted(defaults.string(key)))
{
}

void ThemeStore::setTheme(Theme theme)
{
    if (theme == theme_)
        return;
    // Set before the signal, so listeners calling theme() get the new one.
    theme_ = theme;
    Q_EMIT themeChanged(theme);
    defaults_.setValue(key, Themes::rawValue(theme));
}

}  // namespace wendril::design
