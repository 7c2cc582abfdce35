#include "design/AccessibilityActions.h"
#include "design/DesignContext.h"
#include "design/DesignPlatform.h"
#include "app/design/DesignFakes.h"
#include "support/AccessibleEvents.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QAbstractItemView>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

namespace wendril::design {
namespace {

TEST(ColorSchemes, ThePortalsPreferenceAndThePalettesLightness)
{
    EXPECT_EQ(ColorSchemes::fromPortalValue(1), ColorScheme::Dark);
    EXPECT_EQ(ColorSchemes::fromPortalValue(2), ColorScheme::Light);
    EXPECT_EQ(ColorSchemes::fromPortalValue(0), std::nullopt);
    EXPECT_EQ(ColorSchemes::fromPortalValue(7), std::nullopt);

    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    EXPECT_EQ(ColorSchemes::fromPalette(dark), ColorScheme::Dark);
    QPalette light;
    light.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
    light.setColor(QPalette::WindowText, QColor(0x10, 0x10, 0x10));
    EXPECT_EQ(ColorSchemes::fromPalette(light), ColorScheme::Light);
}

TEST(MotionSetting, FollowsThePreferenceReadAfreshEachTime)
{
    MemoryPreferenceStore preferences;
    const MotionSetting motion(&preferences, [] { return std::nullopt; });
    EXPECT_FALSE(motion.reducesMotion());
    preferences.setValue(MotionSetting::key, true);
    EXPECT_TRUE(motion.reducesMotion());
    preferences.setValue(MotionSetting::key, false);
    EXPECT_FALSE(motion.reducesMotion());
    EXPECT_FALSE(MotionSetting(nullptr, {}).reducesMotion());
}

// The desktop's own switch counts at every call: turning animations off on
// the desktop reduces motion at the next animation, with no restart, and
// without asking the portal again: its change signal brings the new value.
TEST(MotionSetting, FollowsTheDesktopsChangesWithoutAskingAgain)
{
    MemoryPreferenceStore preferences;
    int reads = 0;
    PortalSettings portal([&](const QString&, const QString&) -> std::optional<QVariant> {
        ++reads;
        return std::nullopt;
    });
    const MotionSetting motion(&preferences, [&] { return MotionSetting::fromPortalSettings(portal); });
    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    const QString desktop = QStringLiteral("org.gnome.desktop.interface");
    EXPECT_FALSE(motion.reducesMotion()) << "the desktop says nothing";
    EXPECT_EQ(reads, 2) << "each setting is read once";
    portal.settingChanged(desktop, QStringLiteral("enable-animations"), false);
    EXPECT_TRUE(motion.reducesMotion());
    portal.settingChanged(desktop, QStringLiteral("enable-animations"), true);
    EXPECT_FALSE(motion.reducesMotion());
    portal.settingChanged(appearance, QStringLiteral("reduced-motion"), 1u);
    EXPECT_TRUE(motion.reducesMotion());
    portal.settingChanged(appearance, QStringLiteral("reduced-motion"), 0u);
    EXPECT_FALSE(motion.reducesMotion());
    EXPECT_EQ(reads, 2) << "changes come from the signal, not from new reads";
    preferences.setValue(MotionSetting::key, true);
    EXPECT_TRUE(motion.reducesMotion()) << "the preference still reduces";
    preferences.setValue(MotionSetting::key, false);
    qputenv(MotionSetting::environmentVariable, "1");
    EXPECT_TRUE(motion.reducesMotion()) << "and so does the variable for tests";
    qunsetenv(MotionSetting::environmentVariable);
}

// A settings portal of the test's own on a private session bus: answers
// "Read" from its table, on a thread of its own so that the program's
// blocking read gets its answer.
class FakeSettingsPortal : public QDBusVirtualObject {
public:
    std::map<std::pair<QString, QString>, QVariant> values;
    std::atomic<int> reads = 0;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != QStringLiteral("org.freedesktop.portal.Settings")
            || message.member() != QStringLiteral("Read"))
            return false;
        ++reads;
        const QVariantList arguments = message.arguments();
        const auto found = values.find({arguments.value(0).toString(), arguments.value(1).toString()});
        if (found == values.end()) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting")));
            return true;
        }
        // The portal's value comes wrapped in a second variant.
        const QVariant inner = QVariant::fromValue(QDBusVariant(found->second));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }
};

// The same through a real bus: the program reads each setting from the portal
// once, and what the portal's "SettingChanged" announces is the next answer.
TEST(MotionSetting, FollowsARealPortalsSettingChangedSignal)
{
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    ASSERT_TRUE(daemon.waitForStarted()) << "dbus-daemon is missing: run scripts/setup.sh";
    while (!daemon.canReadLine() && daemon.waitForReadyRead()) {
    }
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    const auto stopDaemon = qScopeGuard([&] {
        QDBusConnection::disconnectFromBus(QStringLiteral("wendril-test-portal"));
        QDBusConnection::disconnectFromBus(QStringLiteral("wendril-test-program"));
        daemon.kill();
        daemon.waitForFinished();
    });

    const QString appearance = QStringLiteral("org.freedesktop.appearance");
    const QString desktop = QStringLiteral("org.gnome.desktop.interface");
    FakeSettingsPortal fake;
    fake.values[{appearance, QStringLiteral("reduced-motion")}] = 0u;
    fake.values[{desktop, QStringLiteral("enable-animations")}] = true;
    QThread portalThread;
    portalThread.start();
    const auto stopThread = qScopeGuard([&] {
        portalThread.quit();
        portalThread.wait();
    });
    fake.moveToThread(&portalThread);
    QDBusConnection portalBus = QDBusConnection::connectToBus(address, QStringLiteral("wendril-test-portal"));
    ASSERT_TRUE(portalBus.isConnected());
    ASSERT_TRUE(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(portalBus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &fake));
    const auto unregister
        = qScopeGuard([&] { portalBus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop")); });

    PortalSettings portal(QDBusConnection::connectToBus(address, QStringLiteral("wendril-test-program")));
    const MotionSetting motion(nullptr, [&] { return MotionSetting::fromPortalSettings(portal); });
    // Both were asked for at start; the first animation does not wait for them.
    EXPECT_FALSE(portal.value(appearance, QStringLiteral("reduced-motion"))) << "asking waits for no answer";
    EXPECT_FALSE(motion.reducesMotion()) << "nothing is known yet";
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return portal.value(appearance, QStringLiteral("reduced-motion"))
            && portal.value(desktop, QStringLiteral("enable-animations"));
    }));
    EXPECT_FALSE(motion.reducesMotion()) << "animations are on";
    EXPECT_EQ(fake.reads, 2);

    const auto change = [&](const QString& group, const QString& key, const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        portalBus.send(signal);
    };
    change(desktop, QStringLiteral("enable-animations"), false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return motion.reducesMotion(); }));
    change(desktop, QStringLiteral("enable-animations"), true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !motion.reducesMotion(); }));
    change(appearance, QStringLiteral("reduced-motion"), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return motion.reducesMotion(); }));
    EXPECT_EQ(fake.reads, 2) << "the answers came from the signal, not from new reads";
}

// What the settings portal's two answers mean.
TEST(MotionSetting, ThePortalsReducedMotionThenTheDesktopsEnableAnimations)
{
    struct Case {
        const char* name;
        std::optional<QVariant> reducedMotion;
        std::optional<QVariant> enableAnimations;
        std::optional<bool> reduces;
    };
    const std::vector<Case> cases{
        {"no answer", std::nullopt, std::nullopt, std::nullopt},
        {"reduced motion asked", QVariant(1u), QVariant(true), true},
        {"no preference, animations off", QVariant(0u), QVariant(false), true},
        {"no preference, animations on", QVariant(0u), QVariant(true), false},
        {"no preference alone", QVariant(0u), std::nullopt, false},
        {"only the desktop's switch, off", std::nullopt, QVariant(false), true},
        {"only the desktop's switch, on", std::nullopt, QVariant(true), false},
        {"a switch that is not a yes or no", std::nullopt, QVariant(QStringLiteral("off")), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MotionSetting::fromPortalValues(c.reducedMotion, c.enableAnimations), c.reduces);
    }
}

TEST(DesignContext, ASchemeOrThemeChangeAsksForARedraw)
{
    test::Design design(true, ColorScheme::Light);
    QSignalSpy redraws(&design.context, &DesignContext::appearanceChanged);
    EXPECT_EQ(design.context.color(ThemePalette::minimal().bgPrimary), qtColor(RGBA::hex(0xFAFAFA)));
    design.context.setScheme(ColorScheme::Light);
    EXPECT_EQ(redraws.count(), 0);
    design.context.setScheme(ColorScheme::Dark);
    EXPECT_EQ(redraws.count(), 1);
    EXPECT_EQ(design.context.color(design.context.palette().bgPrimary), qtColor(RGBA::hex(0x09090B)));
    design.themes.setTheme(Theme::Classic);
    EXPECT_EQ(redraws.count(), 2);
    EXPECT_EQ(design.context.color(design.context.palette().bgPrimary), qtColor(RGBA::hex(0x242424)));
    EXPECT_EQ(design.context.duration(100), 0);
    design.reduceMotion = false;
    EXPECT_EQ(design.context.duration(100), 100);
}

// The desktop's scheme as Auto follows it: the portal's "color-scheme" as
// its change signal brings it, each change told; with no preference from the
// portal, the platform's palette, read again when the desktop's theme
// changes, the application's own palette put back at once.
TEST(SystemScheme, FollowsThePortalElseThePlatformsPalette)
{
    const QString group = QStringLiteral("org.freedesktop.appearance");
    const QString key = QStringLiteral("color-scheme");
    PortalSettings portal([](const QString&, const QString&) { return std::optional<QVariant>(QVariant(0u)); });
    SystemScheme scheme(&portal);
    QSignalSpy changes(&scheme, &SystemScheme::changed);
    portal.settingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), true);
    EXPECT_EQ(changes.count(), 0) << "another setting is no change of scheme";
    for (const auto& [value, shown] : {std::pair{1u, ColorScheme::Dark}, std::pair{2u, ColorScheme::Light},
             std::pair{1u, ColorScheme::Dark}}) {
        portal.settingChanged(group, key, QVariant(value));
        EXPECT_EQ(scheme.scheme(), shown) << value;
    }
    EXPECT_EQ(changes.count(), 3);

    // No preference: the platform's palette, as the kit last heard of it.
    const QPalette before = ColorSchemes::platformPalette();
    const auto restore = qScopeGuard([&] { ColorSchemes::setPlatformPalette(before); });
    QPalette dark;
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    ColorSchemes::setPlatformPalette(dark);
    portal.settingChanged(group, key, QVariant(0u));
    EXPECT_EQ(scheme.scheme(), ColorScheme::Dark);

    // The desktop's theme changes: the platform's palette is read again.
    QPalette own = QApplication::palette();
    own.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    QApplication::setPalette(own);
    const auto ownBack = qScopeGuard([] { QApplication::setPalette(QPalette()); });
    QSignalSpy reads(&scheme, &SystemScheme::platformPaletteRead);
    QWidget window;
    QEvent theme(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&window, &theme);
    ASSERT_TRUE(reads.wait(1000) || reads.count() == 1);
    EXPECT_EQ(scheme.scheme(), ColorSchemes::fromPalette(ColorSchemes::platformPalette()));
    EXPECT_NE(ColorSchemes::platformPalette().color(QPalette::Window), Qt::black) << "the platform's palette was not read";
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x12, 0x34, 0x56)) << "the application's palette was lost";
}

// An announcement as a screen reader meets it: an object of the
// notification role, named by the text alone, that comes into view in the
// window holding the keyboard (a sheet or the settings window over the main
// one), one for each announcement; it takes no keyboard and no click, and
// the source says nothing of it.
TEST(Announcements, ShowANotificationNamedByTheTextWhereTheKeyboardIs)
{
    wendril::test::AccessibleEventLog events;
    QWidget main;
    auto* source = new QPushButton(QStringLiteral("Delete"), &main);
    main.resize(400, 300);
    main.show();
    QWidget sheet;
    auto* field = new QLineEdit(&sheet);
    sheet.resize(300, 200);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, 1000));
    events.clear();

    announce(source, QStringLiteral("Moved to Trash"));
    announce(source, QStringLiteral("API key saved"));
    const auto notes = [&] {
        return std::count_if(events.entries().begin(), events.entries().end(), [](const auto& entry) {
            return entry.type == QAccessible::ObjectShow && entry.role == QAccessible::Notification;
        });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes() == 2; }, 3000));

    QStringList shown;
    for (const wendril::test::AccessibleEventLog::Entry& entry : events.entries()) {
        if (entry.type != QAccessible::ObjectShow || entry.role != QAccessible::Notification)
            continue;
        shown << entry.name;
        auto* note = qobject_cast<QWidget*>(entry.object.data());
        ASSERT_TRUE(note);
        EXPECT_EQ(note->window(), &sheet) << "announced behind the window with the keyboard";
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(note);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::Notification);
        EXPECT_FALSE(node->state().invisible);
        EXPECT_FALSE(node->state().focusable);
        EXPECT_TRUE(note->testAttribute(Qt::WA_TransparentForMouseEvents));
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Moved to Trash"), QStringLiteral("API key saved")}));
    EXPECT_TRUE(field->hasFocus()) << "the keyboard stays where it was";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(source)->text(QAccessible::Description), QString());

    // The sheet gone, the main window's.
    sheet.hide();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    events.clear();
    announce(source, QStringLiteral("Added 14 tasks to today"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return notes() == 1; }, 3000));
    const auto note = std::find_if(events.entries().begin(), events.entries().end(), [](const auto& entry) {
        return entry.type == QAccessible::ObjectShow && entry.role == QAccessible::Notification;
    });
    ASSERT_NE(note, events.entries().end());
    EXPECT_EQ(note->name, QStringLiteral("Added 14 tasks to today"));
    EXPECT_EQ(qobject_cast<QWidget*>(note->object.data())->window(), &main);
}

// The key that announces also moves the keyboard (a row trashed, the next
// row focused; a page emptied): the announcement shows after that focus
// change, which a screen reader that has fallen behind keeps, where it
// drops what showed before it.
TEST(Announcements, ShowAfterTheFocusChangeOfTheSameKey)
{
    wendril::test::AccessibleEventLog events;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new QPushButton(QStringLiteral("Look into new CI pipeline"), &window);
    auto* next = new QPushButton(QStringLiteral("Book flights for conference"), &window);
    layout->addWidget(first);
    layout->addWidget(next);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    events.clear();

    announce(first, QStringLiteral("Moved to Trash"));
    QTimer::singleShot(announcementStillMs / 2, next, [next] { next->setFocus(); });
    QTimer::singleShot(announcementStillMs, first, &QObject::deleteLater);

    const auto position = [&](auto matches) {
        const auto& entries = events.entries();
        return std::find_if(entries.begin(), entries.end(), matches) - entries.begin();
    };
    const auto isNote = [](const auto& entry) {
        return entry.type == QAccessible::ObjectShow && entry.role == QAccessible::Notification;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return position(isNote) < std::ptrdiff_t(events.entries().size()); }, 3000));
    const auto focus = position([&](const auto& entry) { return entry.type == QAccessible::Focus && entry.object == next; });
    ASSERT_LT(focus, std::ptrdiff_t(events.entries().size())) << "no focus event for the next row";
    EXPECT_LT(focus, position(isNote)) << "the announcement showed before the focus change";
    EXPECT_EQ(events.entries()[size_t(position(isNote))].name, QStringLiteral("Moved to Trash"))
        << "the source gone, the announcement still shows";
}

// The key that announces a task brings the keyboard to its row (an undo),
// before or after it announces: a screen reader reads the row as the
// keyboard comes, so an announcement of that very text would say it twice.
// Any other text, or a row that held the keyboard before the key (its name
// changed where the reader does not read it again: a redo), is announced.
TEST(Announcements, WhatTheKeyboardComesToIsNotSaidAgain)
{
    enum class Keyboard { Before, After, AllAlong };
    struct Case {
        const char* what;
        Keyboard keyboard;
        QString text;
        bool shown;
    };
    const QString name = QStringLiteral("Ship Wendril v2 design system, scheduled today");
    const std::vector<Case> cases = {
        {"the row the keyboard comes to after, by its name", Keyboard::After, name, false},
        {"the row the keyboard came to just before, by its name", Keyboard::Before, name, false},
        {"the row the keyboard comes to, by another text", Keyboard::After, name + QStringLiteral(", selected"), true},
        {"the row that held the keyboard before the key, by its name", Keyboard::AllAlong, name, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        wendril::test::AccessibleEventLog events;
        installAccessibleEventTap();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* row = new QPushButton(name, &window);
        auto* other = new QPushButton(QStringLiteral("Review client proposal"), &window);
        layout->addWidget(row);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QWidget* first = c.keyboard == Keyboard::AllAlong ? row : other;
        first->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == first; }, 1000));
        events.clear();

        // The key (one that moves nothing itself), then what it does.
        QTest::keyClick(first, Qt::Key_Shift);
        if (c.keyboard == Keyboard::Before)
            row->setFocus(Qt::OtherFocusReason);
        announce(row, c.text);
        if (c.keyboard == Keyboard::After)
            QTimer::singleShot(announcementStillMs / 2, row, [row] { row->setFocus(Qt::OtherFocusReason); });
        // A later announcement of another source shows after it would have.
        QTimer::singleShot(announcementStillMs / 2 + 1, other, [other] { announce(other, QStringLiteral("Moved to Trash")); });
        const auto shown = [&] {
            QStringList names;
            for (const wendril::test::AccessibleEventLog::Entry& entry : events.entries())
                if (entry.type == QAccessible::ObjectShow && entry.role == QAccessible::Notification)
                    names << entry.name;
            return names;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown().contains(QStringLiteral("Moved to Trash")); }, 3000));
        EXPECT_EQ(shown().contains(c.text), c.shown) << shown().join(QStringLiteral(" | ")).toStdString();
    }
}
// A key whose changes go on reaching the screen reader after the keyboard
// has settled (a list's rows named again, the sidebar's counts): the
// announcement shows after the last of them. A reader that has fallen
// behind a burst throws away what showed inside it.
TEST(Announcements, ShowAfterTheLastChangeThatGoesOut)
{
    wendril::test::AccessibleEventLog events(wendril::test::AccessibleEventLog::Also::StateChanges);
    installAccessibleEventTap();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* row = new QPushButton(QStringLiteral("Review client proposal"), &window);
    auto* count = new QPushButton(QStringLiteral("Today, 11 items"), &window);
    layout->addWidget(row);
    layout->addWidget(count);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    row->setFocus();
    events.clear();

    announce(row, QStringLiteral("Ship Wendril v2 design system, completed"));
    // Changes go out, one on each turn, for longer than the keyboard's
    // stillness.
    QElapsedTimer going;
    going.start();
    bool selected = false;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, count, [&] {
        selected = !selected;
        design::setAccessibleSelected(count, selected);
        if (going.elapsed() > 3 * announcementStillMs)
            ticks.stop();
    });
    ticks.start(0);

    const auto isNote = [](const auto& entry) {
        return entry.type == QAccessible::ObjectShow && entry.role == QAccessible::Notification;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::any_of(events.entries().begin(), events.entries().end(), isNote); }, 3000));
    const auto& entries = events.entries();
    const auto note = std::find_if(entries.begin(), entries.end(), isNote) - entries.begin();
    const auto lastChange = std::find_if(entries.rbegin(), entries.rend(), [&](const auto& entry) {
        return entry.type == QAccessible::StateChanged && entry.object == count;
    });
    ASSERT_NE(lastChange, entries.rend()) << "no change reached the reader";
    EXPECT_FALSE(ticks.isActive());
    EXPECT_GT(note, entries.rend() - lastChange - 1) << "the announcement showed amid the changes";
}

// A drop-down opened by the keys (a goal review's month): its list takes
// the keyboard on the choice shown, and that choice is heard as focused,
// then each one the arrows walk to.
TEST(PopupListFocus, ADropDownsListOpensOnItsChoice)
{
    installPopupListFocus();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* month = new QComboBox(&window);
    month->addItems({"January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
        "November", "December"});
    month->setCurrentIndex(7);
    layout->addWidget(month);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    month->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return month->hasFocus(); }, 1000));
    wendril::test::AccessibleEventLog events;

    QTest::keyClick(month, Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return month->view()->isVisible() && month->view()->hasFocus(); }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return events.lastFocusName() == QStringLiteral("August"); }, 2000))
        << events.lastFocusName().toStdString();
    // The list tells its own focus after its choice's: the choice comes
    // again after it, last.
    const auto& entries = events.entries();
    const auto list = std::find_if(entries.rbegin(), entries.rend(), [](const auto& entry) {
        return entry.type == QAccessible::Focus && entry.role == QAccessible::List;
    });
    ASSERT_NE(list, entries.rend()) << "the list's own focus";
    EXPECT_TRUE(std::any_of(entries.rbegin(), list, [](const auto& entry) {
        return entry.type == QAccessible::Focus && entry.name == QStringLiteral("August");
    })) << "the choice after the list";
    QTest::keyClick(month->view(), Qt::Key_Down);
    EXPECT_EQ(events.lastFocusName(), QStringLiteral("September"));
    QTest::keyClick(month->view(), Qt::Key_Return);
    EXPECT_EQ(month->currentText(), QStringLiteral("September"));
}

// A menu popped up over the window by the keys takes the keyboard from the
// window, which stays active: a screen reader is not told the window came
// forward (it reads the window's name over the menu's first item, as if the
// menu had closed), neither as the menu opens nor as it closes. The window
// given up for another and taken back is told each time, as it stands then.
TEST(AccessibleEventTap, AMenuOverTheWindowNeverTellsTheWindowComeForward)
{
    wendril::test::AccessibleEventLog events(wendril::test::AccessibleEventLog::Also::StateChanges);
    installAccessibleEventTap();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Wendril"));
    auto* button = new QPushButton(QStringLiteral("Ship the release"), &window);
    window.setCentralWidget(button);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();
    const auto toldActive = [&] {
        return int(std::count_if(events.entries().begin(), events.entries().end(), [&](const auto& entry) {
            return entry.type == QAccessible::StateChanged && entry.object == &window && entry.changed.active;
        }));
    };
    QTest::qWait(50);
    events.clear();

    QMenu menu(button);
    menu.addAction(QStringLiteral("Complete"));
    menu.addAction(QStringLiteral("Move to Trash"));
    menu.popup(button->mapToGlobal(QPoint(4, 4)));
    menu.setActiveAction(menu.actions().constFirst());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible() && QApplication::activePopupWidget() == &menu; }, 2000));
    QTest::qWait(100);
    EXPECT_EQ(toldActive(), 0) << "the window told come forward as the menu opened";

    EXPECT_EQ(events.lastFocusName(), QStringLiteral("Complete"));
    QTest::keyClick(&menu, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }, 2000));
    QTest::qWait(100);
    EXPECT_EQ(toldActive(), 0) << "the window told come forward as the menu closed";

    // Another window comes forward and goes: each change is told.
    QMainWindow other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.close();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(QTest::qWaitFor([&] { return toldActive() >= 2; }, 2000)) << toldActive();
    std::vector<bool> told;
    for (const auto& entry : events.entries())
        if (entry.type == QAccessible::StateChanged && entry.object == &window && entry.changed.active)
            told.push_back(entry.activeState);
    EXPECT_EQ(told, (std::vector<bool>{false, true})) << "gone back, then come forward";
}

// In a drop-down's open list Space takes the highlighted choice as Return
// does, and Tab (Shift+Tab) takes it and goes on to the next (previous)
// control, where a screen reader hears the keyboard come; none leaves the
// list open with nothing changed.
TEST(PopupListFocus, SpaceAndTabInAnOpenListTakeTheHighlightedChoice)
{
    installPopupListFocus();
    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int keyboardOn;  // 0: the drop-down, 1: the field after it, -1: the one before
    };
    for (const Case& c : {Case{"Space", Qt::Key_Space, Qt::NoModifier, 0}, Case{"Tab", Qt::Key_Tab, Qt::NoModifier, 1},
             Case{"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, -1}}) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* before = new QLineEdit(&window);
        auto* hour = new QComboBox(&window);
        hour->addItems({"5 PM", "6 PM", "7 PM", "8 PM"});
        hour->setCurrentIndex(1);
        auto* after = new QLineEdit(&window);
        layout->addWidget(before);
        layout->addWidget(hour);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        hour->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return hour->hasFocus(); }, 1000));
        QSignalSpy activated(hour, &QComboBox::activated);
        wendril::test::AccessibleEventLog events;

        QTest::keyClick(hour, Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hour->view()->isVisible() && hour->view()->hasFocus(); }, 2000));
        QTest::keyClick(hour->view(), Qt::Key_Down);
        ASSERT_EQ(events.lastFocusName(), QStringLiteral("7 PM"));
        events.clear();
        QTest::keyClick(hour->view(), c.key, c.modifiers);

        EXPECT_TRUE(QTest::qWaitFor([&] { return !hour->view()->isVisible(); }, 2000)) << "the list stayed open";
        EXPECT_EQ(hour->currentText(), QStringLiteral("7 PM"));
        EXPECT_EQ(activated.count(), 1) << "the choice was not made as Return makes it";
        QWidget* expected = c.keyboardOn == 0 ? static_cast<QWidget*>(hour) : c.keyboardOn > 0 ? after : before;
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == expected; }, 2000))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        const std::optional<wendril::test::AccessibleEventLog::Entry> focus = events.lastFocus();
        ASSERT_TRUE(focus.has_value()) << "no focus reached the reader";
        EXPECT_EQ(focus->object, expected);
    }
}

// The arrows on a closed drop-down change its choice; a screen reader is
// told the new one as an announcement (the toolkit's own reports of the
// change reach it as nothing it reads). A change the keys did not make
// there (the program setting a value) says nothing.
TEST(PopupListFocus, TheArrowsOnAClosedDropDownAnnounceTheNewChoice)
{
    installPopupListFocus();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* day = new QComboBox(&window);
    day->addItems({"Thursday", "Friday", "Saturday"});
    day->setCurrentIndex(1);
    auto* other = new QLineEdit(&window);
    layout->addWidget(day);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    day->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return day->hasFocus(); }, 1000));
    wendril::test::AccessibleEventLog events;
    // Of this drop-down's (a test before may leave its own on the way).
    const auto announced = [&] {
        QStringList names;
        for (const wendril::test::AccessibleEventLog::Entry& entry : events.entries())
            if (entry.type == QAccessible::ObjectShow && entry.role == QAccessible::Notification
                && day->findText(entry.name) >= 0)
                names << entry.name;
        return names;
    };
    QTest::keyClick(day, Qt::Key_Down);
    ASSERT_EQ(day->currentText(), QStringLiteral("Saturday"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return announced() == QStringList{QStringLiteral("Saturday")}; }, 3000))
        << announced().join(", ").toStdString();
    QTest::keyClick(day, Qt::Key_Up);
    EXPECT_TRUE(QTest::qWaitFor([&] { return announced().size() == 2; }, 3000));
    EXPECT_EQ(announced().value(1), QStringLiteral("Friday"));

    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }, 1000));
    events.clear();
    day->setCurrentIndex(0);
    QTest::qWait(announcementStillMs * 3);
    EXPECT_TRUE(announced().isEmpty()) << announced().join(", ").toStdString();
}

// What reaches a screen reader of widgets no one has met: a list built
// again names and marks its rows before they show, and a reader that takes
// all of that in falls behind what the key did. A widget on screen, or one
// that was and is hidden now, still reports every change; the focus always.
TEST(AccessibleEventTap, WidgetsNeverShownReportNothingUntilTheyShow)
{
    wendril::test::AccessibleEventLog events(wendril::test::AccessibleEventLog::Also::StateChanges);
    installAccessibleEventTap();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* shown = new QPushButton(QStringLiteral("Inbox, 5 items"), &window);
    auto* hiddenLater = new QPushButton(QStringLiteral("Today, 11 items"), &window);
    layout->addWidget(shown);
    layout->addWidget(hiddenLater);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    hiddenLater->hide();
    QWidget rebuilt;
    auto* fresh = new QPushButton(QStringLiteral("Planner"), &rebuilt);
    events.clear();

    const auto changesOf = [&](QObject* object) {
        return std::count_if(events.entries().begin(), events.entries().end(), [object](const auto& entry) {
            return entry.type == QAccessible::StateChanged && entry.object == object;
        });
    };
    for (QPushButton* button : {shown, hiddenLater, fresh})
        design::setAccessibleSelected(button, true);
    EXPECT_EQ(changesOf(shown), 1);
    EXPECT_EQ(changesOf(hiddenLater), 1) << "a reader may still hold what it read of a widget that was shown";
    EXPECT_EQ(changesOf(fresh), 0) << "a widget never shown reported a change";

    // Shown, it reports as any other.
    layout->addWidget(fresh);
    fresh->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh->isVisible(); }, 1000));
    design::setAccessibleSelected(fresh, false);
    EXPECT_EQ(changesOf(fresh), 1);
}

// A text field taking the keyboard by Tab, as a screen reader hears it:
// nothing of its text, selection or caret is reported ahead of its focus (a
// caret move taken in after the focus landed makes an empty field the
// reader's own without a word; a selection ahead of it has a field's text
// read once before its name and again after it); a field holding text still
// has it selected, right after.
TEST(FieldFocusOrder, AFieldReportsItsFocusAheadOfAnythingOfItsText)
{
    test::Design design;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Power Mode"), &window);
    auto* empty = new QLineEdit(&window);
    empty->setAccessibleName(QStringLiteral("API key"));
    empty->setEchoMode(QLineEdit::Password);
    auto* filled = new QLineEdit(QStringLiteral("40"), &window);
    layout->addWidget(before);
    layout->addWidget(empty);
    layout->addWidget(filled);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    wendril::test::AccessibleEventLog events;

    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(empty->hasFocus());
    const std::optional<QStringList> ahead = wendril::test::reportedAheadOfFocus(events, empty);
    EXPECT_TRUE(ahead) << "no focus event for the field";
    EXPECT_TRUE(ahead.value_or(QStringList()).isEmpty())
        << "reported ahead of the field's focus: events 0x" << ahead.value_or(QStringList()).join(", 0x").toStdString();

    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        SCOPED_TRACE(modifiers ? "Shift+Tab" : "Tab");
        events.clear();
        if (modifiers) {
            filled->deselect();
            QTest::keyClick(filled, Qt::Key_Tab);
            ASSERT_TRUE(before->hasFocus());
            events.clear();
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        ASSERT_TRUE(filled->hasFocus());
        const std::optional<QStringList> filledAhead = wendril::test::reportedAheadOfFocus(events, filled);
        EXPECT_TRUE(filledAhead) << "no focus event for the field";
        EXPECT_TRUE(filledAhead.value_or(QStringList()).isEmpty())
            << "reported ahead of the field's focus: events 0x" << filledAhead.value_or(QStringList()).join(", 0x").toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return filled->selectedText() == QStringLiteral("40"); }, 1000))
            << "a field with text has it selected by Tab";
    }
    QTest::keyClick(filled, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(empty->hasFocus());
    QTest::keyClicks(empty, QStringLiteral("sk-1"));
    EXPECT_EQ(empty->text(), QStringLiteral("sk-1")) << "the field takes typing as before";
}

}  // namespace
}  // namespace wendril::design
