#pragma once

// What the design system takes from the desktop that Qt 6.4 does not offer:
// the preferred colour scheme, the reduce-motion setting, whether windows
// blend with what lies behind them, and spoken announcements for assistive
// technology.

#include "platform/PreferenceStore.h"

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class QDBusConnection;
class QWidget;

namespace wendril::design {

enum class ColorScheme { Light, Dark };

// The desktop settings portal's values, each read once when first asked and
// then kept current by the portal's change signal, so that asking never
// waits on the bus again, however slow the portal.
class PortalSettings {
public:
    // One value from the portal; none when it does not answer.
    using Reader = std::function<std::optional<QVariant>(const QString& group, const QString& key)>;

    explicit PortalSettings(Reader read);
    // The portal on `bus`: follows its "SettingChanged" signal, asks for the
    // motion settings at once without waiting (the first animation must not
    // wait on the bus) and reads any other value, briefly, the first time it
    // is asked for. Until an answer comes a value is none; one the portal
    // left unanswered is asked for again, without waiting, at the next ask.
    explicit PortalSettings(const QDBusConnection& bus);
    ~PortalSettings();
    PortalSettings(const PortalSettings&) = delete;
    PortalSettings& operator=(const PortalSettings&) = delete;

    std::optional<QVariant> value(const QString& group, const QString& key);
    // What the portal's change signal brings; told to every listener.
    void settingChanged(const QString& group, const QString& key, const QVariant& value);
    // Called with the group and key of each value the portal changes, for as
    // long as `owner` lives.
    using Listener = std::function<void(const QString& group, const QString& key)>;
    void listen(QObject* owner, Listener listener);

    // The session bus's portal, shared by the whole program; none without an
    // application or off its thread.
    static PortalSettings* session();

private:
    using Name = std::pair<QString, QString>;
    void askWithoutWaiting(const Name& name);

    Reader read_;
    std::unique_ptr<QDBusConnection> bus_;
    std::map<Name, std::optional<QVariant>> values_;
    // Asked without waiting, no answer yet.
    std::set<Name> asking_;
    // The portal did not answer in time: asked again at the next ask.
    std::set<Name> unanswered_;
    std::unique_ptr<QObject> listener_;
    std::vector<std::pair<QPointer<QObject>, Listener>> listeners_;
};

namespace ColorSchemes {

// The desktop settings portal's "color-scheme" value: 1 prefers dark, 2
// prefers light, anything else states no preference.
std::optional<ColorScheme> fromPortalValue(uint value);
// Dark when the window colour is darker than its text.
ColorScheme fromPalette(const QPalette& palette);
// The settings portal's preference on the session bus (no answer is no
// preference).
std::optional<ColorScheme> fromPortal();
// The portal's preference, else the platform's palette.
ColorScheme system();
// The palette the platform gives the program, as it was before the kit set
// the application's own (`SurfaceScheme` tells it here first).
QPalette platformPalette();
void setPlatformPalette(const QPalette& palette);
// Sets it when none was told yet.
void rememberPlatformPalette(const QPalette& palette);

}  // namespace ColorSchemes

// The desktop's colour scheme as it changes while the program runs: the
// settings portal's "color-scheme" as its change signal brings it, else the
// scheme of the palette the platform gives the program, read again when the
// desktop's theme changes. `changed` follows each change.
class SystemScheme : public QObject {
    Q_OBJECT

public:
    // Over `portal` (the session's when none is given; none without a bus).
    explicit SystemScheme(PortalSettings* portal, QObject* parent = nullptr);
    ColorScheme scheme() const;

Q_SIGNALS:
    void changed();
    // The platform's palette was read again, through an application palette
    // of its own for a moment: the kit's surfaces must be set again.
    void platformPaletteRead();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void platformThemeChanged();

    PortalSettings* portal_;
    bool readingTheme_ = false;
};

// Reduce motion: the desktop's setting, the preference
// "settings.reduceMotion", or the environment variable
// WENDRIL_REDUCE_MOTION=1 (tests and screenshots switch it on). Asked at
// every call, so a change takes effect at the next animation; the desktop's
// answer comes from the portal's kept values, with no bus call.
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
    // The portal's values as `portal` keeps them.
    static std::optional<bool> fromPortalSettings(PortalSettings& portal);
    // The session bus's portal.
    static std::optional<bool> fromPortal();

private:
    const PreferenceStore* preferences_;
    DesktopReader desktop_;
};

// Whether a window's transparent pixels show what lies behind it. An X
// display blends only while a compositing manager runs; without one those
// pixels come out black. Other platforms always blend.
bool windowsBlend();

// Reads `text` to assistive technology, once: a notification named by the
// text comes into view in the window that holds the keyboard (else the
// window of `source`), and a screen reader speaks a notification as it
// shows. It shows once the keyboard has not moved, and no other event has
// gone out to assistive technology, for `announcementStillMs` (waiting
// `announcementLongestWaitMs` at most), so that it follows the focus change
// and the changes the same key made; it draws nothing, takes no input and goes
// after `announcementLifetimeMs`. Nothing happens when no bridge listens.
inline constexpr int announcementStillMs = 150;
inline constexpr int announcementLongestWaitMs = 1000;
inline constexpr int announcementLifetimeMs = 10000;
void announce(QWidget* source, const QString& text);

// Watches what goes out to assistive technology, once for the
// application (each design context asks): what a widget that has never been
// on screen reports (a rebuilt list's rows named and marked before they
// show) is not sent, so that a screen reader is not flooded by objects no one
// can meet, and the time of the last event sent is kept for
// `msSinceLastAccessibleEvent`. A menu that closes leaving the keyboard
// where it was has that focus told again (the toolkit tells none).
void installAccessibleEventTap();
// How long since the last event went out to assistive technology (the
// largest value before the first).
qint64 msSinceLastAccessibleEvent();

// Makes a text field that takes the keyboard by Tab, Shift+Tab or a
// shortcut report its focus ahead of anything of its text. Such a field
// selects its text as it takes the focus, and reports the selection and a
// caret move (an empty one too) ahead of its focus: a screen reader makes
// an empty field its own without a word, and reads a field's text once
// before its name and again after it. The field is handed its focus as
// focus of another kind, which selects nothing, and a field holding text
// selects it whole right after. Once for the application; each design
// context does it.
void installFieldFocusOrder();

// Makes a drop-down's open list report the choice it opens on as focused:
// the list takes the keyboard with its current row already set, and a
// screen reader then hears a list of so many items and not the choice.
// In the open list Space takes the highlighted choice, as Return does, and
// Tab or Shift+Tab take it and go on to the next or previous control.
// A closed drop-down whose choice the arrows change announces the new one.
// Once for the application; each design context does it.
void installPopupListFocus();

// Makes a menu asked for by the keyboard (the Menu key, Shift+F10) open with
// its first item active: the arrows and a screen reader start there. Our
// own context menus and the fields' edit menus alike. Once for the
// application; each design context does it.
void installKeyboardMenuStart();

}  // namespace wendril::design
