#pragma once

// The user's colour theme, kept under the "theme" preference. Views read
// `theme()` while drawing and redraw on `themeChanged`; the settings window
// assigns it. One store serves the whole application.

#include "models/Theme.h"
#include "platform/PreferenceStore.h"

#include <QObject>

namespace wendril::design {

class ThemeStore : public QObject {
    Q_OBJECT

public:
    inline static const QString key = QStringLiteral("theme");

    // Reads the saved choice at once; an unknown value reads as Minimal and
    // stays stored until the user picks a theme.
    explicit ThemeStore(PreferenceStore& defaults, QObject* parent = nullptr);

    Theme theme() const { return theme_; }
    ThemePalette palette() const { return Themes::palette(theme_); }
    // The same theme again changes nothing and writes nothing; another one
    // is announced and written at once.
    void setTheme(Theme theme);

Q_SIGNALS:
    void themeChanged(wendril::Theme theme);

private:
    PreferenceStore& defaults_;
    Theme theme_;
};

}  // namespace wendril::design
