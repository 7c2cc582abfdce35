#include "design/DesignPlatform.h"

#include "design/AccessibilityActions.h"
#include "design/ApplicationFilters.h"
#include "design/Controls.h"
#include "design/SecondaryWindow.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QElapsedTimer>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <limits>
#include <memory>

namespace wendril::design {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The value arrives as a variant, sometimes wrapped in a second one.
QVariant unwrapped(QVariant value)
{
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

QDBusMessage readCall(const QString& group, const QString& key)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, QStringLiteral("Read"));
    call << group << key;
    return call;
}

// What the portal's reply to a read says: a value, none, or no answer in time.
struct PortalAnswer {
    std::optional<QVariant> value;
    bool unanswered = false;
};

PortalAnswer answerOf(const QDBusMessage& reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QDBusError::ErrorType error = QDBusError(reply).type();
        return {std::nullopt, error == QDBusError::Timeout || error == QDBusError::NoReply};
    }
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return {unwrapped(reply.arguments().constFirst())};
}

// One setting from the desktop settings portal on `bus`, asked briefly.
PortalAnswer readPortalSetting(QDBusConnection bus, const QString& group, const QString& key)
{
    if (!bus.isConnected())
        return {};
    return answerOf(bus.call(readCall(group, key), QDBus::Block, 300));
}

}  // namespace

// Receives the portal's change signal for a PortalSettings.
class PortalSettingsListener : public QObject {
    Q_OBJECT
public:
    explicit PortalSettingsListener(PortalSettings& settings)
        : settings_(settings)
    {
    }

public Q_SLOTS:
    // SettingChanged(s namespace, s key, v value).
    void settingChanged(const QDBusMessage& message)
    {
        const QVariantList arguments = message.arguments();
        if (arguments.size() == 3)
            settings_.settingChanged(arguments[0].toString(), arguments[1].toString(), unwrapped(arguments[2]));
    }

private:
    PortalSettings& settings_;
};

PortalSettings::PortalSettings(Reader read)
    : read_(std::move(read))
{
}

PortalSettings::PortalSettings(const QDBusConnection& bus)
    : bus_(std::make_unique<QDBusConnection>(bus))
{
    if (!bus.isConnected())
        return;
    // Listening before the first read: a change in between is not missed.
    auto listener = std::make_unique<PortalSettingsListener>(*this);
    QDBusConnection(bus).connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"),
        listener.get(), SLOT(settingChanged(QDBusMessage)));
    listener_ = std::move(listener);
    askWithoutWaiting({QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion")});
    askWithoutWaiting({QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")});
}

PortalSettings::~PortalSettings() = default;

std::optional<QVariant> PortalSettings::value(const QString& group, const QString& key)
{
    const Name name{group, key};
    if (const auto known = values_.find(name); known != values_.end())
        return known->second;
    if (!bus_)
        return values_.emplace(name, read_ ? read_(group, key) : std::nullopt).first->second;
    if (asking_.contains(name))
        return std::nullopt;
    if (unanswered_.contains(name)) {
        askWithoutWaiting(name);
        return std::nullopt;
    }
    const PortalAnswer answer = readPortalSetting(*bus_, group, key);
    if (answer.unanswered)
        unanswered_.insert(name);
    else
        values_.emplace(name, answer.value);
    return answer.value;
}

void PortalSettings::askWithoutWaiting(const Name& name)
{
    if (!listener_)
        return;
    unanswered_.erase(name);
    asking_.insert(name);
    // Long enough for a portal started on demand; nothing waits on it.
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(readCall(name.first, name.second), 5000), listener_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, listener_.get(), [this, name, watcher] {
        watcher->deleteLater();
        asking_.erase(name);
        const PortalAnswer answer = answerOf(watcher->reply());
        if (answer.unanswered)
            unanswered_.insert(name);
        else
            // A change signal that came first is newer than this answer.
            values_.try_emplace(name, answer.value);
    });
}

void PortalSettings::settingChanged(const QString& group, const QString& key, const QVariant& value)
{
    values_[{group, key}] = value;
    std::erase_if(listeners_, [](const auto& listener) { return listener.first.isNull(); });
    // A copy: a listener may add another.
    const auto listeners = listeners_;
    for (const auto& [owner, listener] : listeners)
        if (owner)
            listener(group, key);
}

void PortalSettings::listen(QObject* owner, Listener listener)
{
    listeners_.emplace_back(owner, std::move(listener));
}

PortalSettings* PortalSettings::session()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QThread::currentThread() != application->thread())
        return nullptr;
    // Kept for the program's life; the bus outlives every caller.
    static PortalSettings* const portal = new PortalSettings(QDBusConnection::sessionBus());
    return portal;
}

namespace ColorSchemes {

std::optional<ColorScheme> fromPortalValue(uint value)
{
    switch (value) {
    case 1:
        return ColorScheme::Dark;
    case 2:
        return ColorScheme::Light;
    default:
        return std::nullopt;
    }
}

ColorScheme fromPalette(const QPalette& palette)
{
    const int window = palette.color(QPalette::Window).lightness();
    const int text = palette.color(QPalette::WindowText).lightness();
    return window < text ? ColorScheme::Dark : ColorScheme::Light;
}

std::optional<ColorScheme> fromPortal()
{
    PortalSettings* portal = PortalSettings::session();
    if (!portal)
        return std::nullopt;
    bool ok = false;
    const uint number = portal->value(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"))
                            .value_or(QVariant())
                            .toUInt(&ok);
    return ok ? fromPortalValue(number) : std::nullopt;
}

namespace {

std::optional<QPalette>& platform()
{
    static std::optional<QPalette> palette;
    return palette;
}

}  // namespace

QPalette platformPalette()
{
    return platform().value_or(QApplication::palette());
}

void setPlatformPalette(const QPalette& palette)
{
    platform() = palette;
}

void rememberPlatformPalette(const QPalette& palette)
{
    if (!platform())
        platform() = palette;
}

ColorScheme system()
{
    if (const std::optional<ColorScheme> portal = fromPortal())
        return *portal;
    return fromPalette(platformPalette());
}

}  // namespace ColorSchemes

SystemScheme::SystemScheme(PortalSettings* portal, QObject* parent) : QObject(parent), portal_(portal)
{
    if (portal_) {
        portal_->listen(this, [this](const QString& group, const QString& key) {
            if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
                Q_EMIT changed();
        });
    }
    if (qApp)
        qApp->installEventFilter(this);
}

ColorScheme SystemScheme::scheme() const
{
    if (portal_) {
        bool ok = false;
        const uint number = portal_->value(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"))
                                .value_or(QVariant())
                                .toUInt(&ok);
        if (const std::optional<ColorScheme> scheme = ok ? ColorSchemes::fromPortalValue(number) : std::nullopt)
            return *scheme;
    }
    return ColorSchemes::fromPalette(ColorSchemes::platformPalette());
}

bool SystemScheme::eventFilter(QObject* watched, QEvent* event)
{
    // The desktop's theme changed: every window hears it; read it once.
    if (event->type() == QEvent::ThemeChange && !readingTheme_ && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->isWindow()) {
        readingTheme_ = true;
        QMetaObject::invokeMethod(this, &SystemScheme::platformThemeChanged, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void SystemScheme::platformThemeChanged()
{
    // The platform's palette shows through an application palette that sets
    // no colour; the kit's own is put back at once.
    const QPalette own = QApplication::palette();
    QApplication::setPalette(QPalette());
    ColorSchemes::setPlatformPalette(QApplication::palette());
    QApplication::setPalette(own);
    readingTheme_ = false;
    Q_EMIT platformPaletteRead();
    Q_EMIT changed();
}

std::optional<bool> MotionSetting::fromPortalValues(const std::optional<QVariant>& reducedMotion,
    const std::optional<QVariant>& enableAnimations)
{
    // 1 asks for reduced motion; 0 states no preference, so the desktop's
    // own switch is asked next.
    if (reducedMotion && reducedMotion->toUInt() == 1)
        return true;
    if (enableAnimations && enableAnimations->typeId() == QMetaType::Bool)
        return !enableAnimations->toBool();
    if (reducedMotion && reducedMotion->canConvert<uint>())
        return false;
    return std::nullopt;
}

std::optional<bool> MotionSetting::fromPortalSettings(PortalSettings& portal)
{
    const std::optional<QVariant> reduced
        = portal.value(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("reduced-motion"));
    if (reduced && reduced->toUInt() == 1)
        return true;
    return fromPortalValues(
        reduced, portal.value(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")));
}

std::optional<bool> MotionSetting::fromPortal()
{
    PortalSettings* portal = PortalSettings::session();
    return portal ? fromPortalSettings(*portal) : std::nullopt;
}

bool MotionSetting::reducesMotion() const
{
    if (qEnvironmentVariableIntValue(environmentVariable) == 1)
        return true;
    if (preferences_ && preferences_->boolean(key).value_or(false))
        return true;
    return desktop_ && desktop_().value_or(false);
}

bool windowsBlend()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    // A compositing manager owns the selection "_NET_WM_CM_S<screen>" of the
    // screen it composites; the screen is the display name's after the dot.
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    const qsizetype colon = display.lastIndexOf(':');
    const QByteArray screen = dot > colon ? display.mid(dot + 1) : QByteArrayLiteral("0");
    const QByteArray name = QByteArrayLiteral("_NET_WM_CM_S") + screen;
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()), nullptr),
        &free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr), &free);
    return owner && owner->owner != XCB_WINDOW_NONE;
}

namespace {

class FieldFocusOrder : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        auto* field = qobject_cast<QLineEdit*>(watched);
        if (!field || !field->inputMask().isEmpty())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason && reason != Qt::ShortcutFocusReason)
            return false;
        QFocusEvent plain(QEvent::FocusIn, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(field, &plain);
        // A field holding text has it selected as before, once its focus
        // has been told: the reader reads it whole with its selection, once.
        if (!field->text().isEmpty() && !field->hasSelectedText())
            QTimer::singleShot(0, field, [field] {
                if (field->hasFocus() && !field->hasSelectedText())
                    field->selectAll();
            });
        return true;
    }
};

}  // namespace

void installFieldFocusOrder()
{
    filterTheApplicationOnce<FieldFocusOrder>();
}

namespace {

// The keys of drop-downs, closed and open, as a screen reader and the
// keyboard expect them.
class PopupListFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::KeyPress)
            return false;
        if (auto* closed = qobject_cast<QComboBox*>(watched); closed && event->type() == QEvent::KeyPress) {
            tellChoiceByKey(closed);
            return false;
        }
        auto* list = qobject_cast<QAbstractItemView*>(watched);
        // A drop-down's list lies in the pop-up the drop-down parents.
        QComboBox* box = list && list->window() ? qobject_cast<QComboBox*>(list->window()->parentWidget()) : nullptr;
        if (!box)
            return false;
        if (event->type() == QEvent::KeyPress)
            return chooseByKey(list, box, static_cast<QKeyEvent*>(event));
        // Once the list has taken the keyboard and told so.
        QTimer::singleShot(0, list, [list] {
            const QModelIndex current = list->currentIndex();
            if (!list->hasFocus() || !current.isValid() || !QAccessible::isActive())
                return;
            QAccessibleEvent focus(list, QAccessible::Focus);
            focus.setChild(current.row());
            QAccessible::updateAccessibility(&focus);
        });
        return false;
    }

private:
    // A closed drop-down whose choice a key changes (the arrows, a letter)
    // tells nothing a screen reader reads: the toolkit reports its name
    // (unchanged) and a selection of its own list, which the bridge cannot
    // give. The new choice is announced. A choice taken in the open list is
    // heard as the keyboard comes back to the drop-down.
    static void tellChoiceByKey(QComboBox* box)
    {
        if (box->isEditable() || box->view()->isVisible())
            return;
        const int before = box->currentIndex();
        QPointer<QComboBox> held(box);
        // Once the drop-down has taken the key.
        QTimer::singleShot(0, box, [held, before] {
            if (held && held->currentIndex() != before && held->hasFocus() && !held->view()->isVisible())
                announce(held, held->currentText());
        });
    }

    // Space takes the highlighted choice as Return does; Tab and Shift+Tab
    // take it too and go on to the next or previous control, as they would
    // from the closed drop-down. Left to the list, they do nothing at all.
    static bool chooseByKey(QAbstractItemView* list, QComboBox* box, const QKeyEvent* key)
    {
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        const bool space = key->key() == Qt::Key_Space && modifiers == Qt::NoModifier;
        const bool tab = (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && (modifiers & ~Qt::ShiftModifier) == Qt::NoModifier;
        if (!space && !tab)
            return false;
        const QModelIndex current = list->currentIndex();
        if (current.isValid() && current.flags().testFlag(Qt::ItemIsEnabled)) {
            QKeyEvent choose(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(list, &choose);
        }
        if (box->view()->isVisible())
            box->hidePopup();
        if (tab) {
            const bool back = key->key() == Qt::Key_Backtab || modifiers.testFlag(Qt::ShiftModifier);
            QKeyEvent move(
                QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            QCoreApplication::sendEvent(box, &move);
        }
        return true;
    }
};

}  // namespace

void installPopupListFocus()
{
    filterTheApplicationOnce<PopupListFocus>();
}

namespace {

class DialogHabits : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->spontaneous())
            return false;
        if (event->type() == QEvent::Show) {
            // Before the dialog maps: the window under it still knows where
            // its keyboard was. A sheet given the habit by its maker keeps
            // the one it has.
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow() && dialog->parentWidget()
                && !dialog->findChild<SecondaryWindow*>(QString(), Qt::FindDirectChildrenOnly))
                SecondaryWindow::attach(dialog);
        } else if (event->type() == QEvent::Polish) {
            // As each button first shows, also one a sheet builds later (a
            // step of a review).
            auto* button = qobject_cast<QPushButton*>(watched);
            QWidget* window = button ? button->window() : nullptr;
            if (button && qobject_cast<QDialog*>(window) && !qobject_cast<QMessageBox*>(window)
                && !qobject_cast<QFileDialog*>(window) && button->autoDefault() && !button->isDefault())
                button->setAutoDefault(false);
        }
        return false;
    }
};

}  // namespace

void installDialogHabits()
{
    filterTheApplicationOnce<DialogHabits>();
}

namespace {

// A menu asked for by the keyboard (the Menu key, Shift+F10) opens with its
// first item active, so that the arrows and a screen reader start there:
// left to the toolkit, a menu (ours, or a field's edit menu) opens in
// silence, and the first Down only reaches its first item.
class KeyboardMenuStart : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ContextMenu) {
            if (static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard && !pending_) {
                pending_ = true;
                // The menu shows while its event is handled; one that shows
                // later was not asked for by these keys.
                QTimer::singleShot(0, this, [this] { pending_ = false; });
            }
            return false;
        }
        if (event->type() != QEvent::Show || !pending_)
            return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || !menu->isWindow())
            return false;
        pending_ = false;
        // Once it is up: an item made active while the menu opens is not
        // told (on this display the toolkit marks the first one itself,
        // in silence). One that a key or the pointer chose since stays.
        QTimer::singleShot(0, menu, [menu] {
            if (menu->isVisible() && (!menu->activeAction() || menu->activeAction() == firstItem(menu)))
                startAtFirstItem(menu);
        });
        return false;
    }

private:
    bool pending_ = false;
};

}  // namespace

void installKeyboardMenuStart()
{
    filterTheApplicationOnce<KeyboardMenuStart>();
}

namespace {

// The events that go out to assistive technology, as they go.
QAccessible::UpdateHandler tapPrevious = nullptr;
QElapsedTimer& tapClock()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock;
}
qint64 tapLastSentMs = -1;
// Where the focus last went out to, and whether that came after the last
// press of a key or a button: the two in the order they came.
QPointer<QObject> tapLastFocus;
quint64 happenings = 0;
quint64 tapLastFocusAt = 0;
quint64 lastPressAt = 0;

class PressClock : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // A key that a shortcut takes is offered as an override first.
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
            lastPressAt = ++happenings;
            break;
        default:
            break;
        }
        return false;
    }
};

// A widget that has never been on screen: made and not yet shown, as a
// rebuilt list's rows are while they are named and marked. No reader has met
// it, so nothing it reports can be out of date for one.
bool neverShown(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    // Showing polishes a widget and all it holds, first of all.
    return widget && !widget->isVisible() && !widget->testAttribute(Qt::WA_WState_Polished);
}

// What a text field reports of its text and caret. A field that is not on
// screen holds no caret a reader could follow: filled while hidden (an edit
// about to open), its reports would reach the reader just ahead of its
// focus, which the reader then takes as its own without a word.
bool isTextReport(QAccessible::Event type)
{
    switch (type) {
    case QAccessible::TextCaretMoved:
    case QAccessible::TextInserted:
    case QAccessible::TextRemoved:
    case QAccessible::TextUpdated:
    case QAccessible::TextSelectionChanged:
        return true;
    default:
        return false;
    }
}

bool hiddenNow(const QObject* object)
{
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget && !widget->isVisible();
}

// A window's activation as the toolkit reports it is read from the wrong
// moment: each time the window takes or loses the keyboard, with the
// window's state as it stands then. A window coming forward is reported
// before it counts as active (told as gone back), and a menu or a
// drop-down's list that pops up over the window, taking the keyboard while
// the window stays active, is reported as the window come forward anew: a
// screen reader reads the window's name over the menu's first item, as if
// the menu had closed. Those reports are dropped, and the window's own
// activation and deactivation, once it has taken effect, is reported in
// their place.
bool sendingActivation = false;

bool untimelyActivation(QAccessibleEvent* event)
{
    if (sendingActivation || event->type() != QAccessible::StateChanged
        || !static_cast<QAccessibleStateChangeEvent*>(event)->changedStates().active)
        return false;
    QAccessibleInterface* node = event->accessibleInterface();
    return node && node->isValid() && node->role() == QAccessible::Window;
}

class ActivationReports : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowActivate && event->type() != QEvent::WindowDeactivate)
            return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow() || !QAccessible::isActive())
            return false;
        QAccessible::State changed;
        changed.active = true;
        QAccessibleStateChangeEvent report(window, changed);
        sendingActivation = true;
        QAccessible::updateAccessibility(&report);
        sendingActivation = false;
        return false;
    }
};

// A menu that closes with no choice made (Escape, a press outside it)
// hands the keyboard back to the widget that had it before it opened, and
// the toolkit tells that widget but not assistive technology, which stays
// on an item of the menu that has gone: a screen reader says nothing of
// where the keys are. Once the toolkit has told all it tells of the menu's
// end (and a choice made in it has moved the keyboard), the focus of the
// widget that has the keyboard is told again, unless a focus went out
// since the menu went.
class MenuEndFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Hide || !QAccessible::isActive())
            return false;
        auto* menu = qobject_cast<QMenu*>(watched);
        if (!menu || !menu->isWindow())
            return false;
        const quint64 endedAt = ++happenings;
        // Two turns: the focus the toolkit gives back on the menu's end
        // tells its own stand-in on the next one.
        QTimer::singleShot(0, this, [this, endedAt] {
            QTimer::singleShot(0, this, [endedAt] {
                QWidget* focus = QApplication::focusWidget();
                if (!focus || QApplication::activePopupWidget() || tapLastFocusAt > endedAt
                    || qobject_cast<QMenu*>(focus) || qobject_cast<QMenuBar*>(focus) || !focus->isVisible())
                    return;
                tellAccessibleFocus(focus);
            });
        });
        return false;
    }
};

void tapEvent(QAccessibleEvent* event)
{
    if (untimelyActivation(event))
        return;
    switch (event->type()) {
    case QAccessible::ObjectShow:
    case QAccessible::ObjectHide:
    case QAccessible::ObjectDestroyed:
    case QAccessible::Focus:
        break;
    default:
        if (neverShown(event->object()) || (isTextReport(event->type()) && hiddenNow(event->object())))
            return;
    }
    tapLastSentMs = tapClock().elapsed();
    if (event->type() == QAccessible::Focus) {
        tapLastFocus = event->object();
        tapLastFocusAt = ++happenings;
    }
    if (tapPrevious) {
        tapPrevious(event);
        return;
    }
    // The toolkit has already brought its tables up to date with a model
    // change, and this bridge reads no model change: sending one on again
    // would apply it twice.
    if (event->type() == QAccessible::TableModelChanged)
        return;
    const QAccessible::UpdateHandler self = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(self);
}

}  // namespace

void installAccessibleEventTap()
{
    filterTheApplicationOnce<PressClock>();
    filterTheApplicationOnce<ActivationReports>();
    filterTheApplicationOnce<MenuEndFocus>();
    const QAccessible::UpdateHandler current = QAccessible::installUpdateHandler(&tapEvent);
    if (current != &tapEvent)
        tapPrevious = current;
}

qint64 msSinceLastAccessibleEvent()
{
    return tapLastSentMs < 0 ? std::numeric_limits<qint64>::max() : tapClock().elapsed() - tapLastSentMs;
}

namespace {

// An announcement on its way: shown once the keyboard has kept still for a
// moment and nothing more has gone out to assistive technology for as long.
// A screen reader that falls behind a burst of events (a page's rows
// rebuilt) throws away the objects shown while it catches up, and those
// shown just before a focus move it reaches late; an announcement that
// follows the focus and the burst is kept.
class PendingAnnouncement : public QObject {
public:
    PendingAnnouncement(QWidget* source, const QString& text)
        : QObject(qApp), source_(source), text_(text), timer_(new QTimer(this))
    {
        since_.start();
        // The key that posts it may have brought the keyboard to the source
        // before it: since that key was pressed.
        focusCameToSource_ = tapLastFocus && tapLastFocus == source && tapLastFocusAt > lastPressAt;
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, &PendingAnnouncement::showWhenQuiet);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            focusCameToSource_ = source_ && now == source_.data();
            if (since_.elapsed() < announcementLongestWaitMs)
                timer_->start(announcementStillMs);
        });
        timer_->start(announcementStillMs);
    }

private:
    void showWhenQuiet()
    {
        const qint64 quiet = msSinceLastAccessibleEvent();
        if (quiet < announcementStillMs && since_.elapsed() < announcementLongestWaitMs) {
            timer_->start(int(announcementStillMs - quiet));
            return;
        }
        show();
    }

    void show()
    {
        deleteLater();
        // Where the keyboard is, a screen reader is: a sheet's or the
        // settings window's announcement is heard there, not behind it.
        QWidget* window = QApplication::focusWidget() ? QApplication::focusWidget()->window() : QApplication::activeWindow();
        if (!window && source_)
            window = source_->window();
        if (!window || !window->isVisible())
            return;
        // The keyboard came to the source meanwhile (an undone task's row),
        // and a screen reader read it by this very text as it came.
        if (focusCameToSource_ && source_ && source_->hasFocus())
            if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(source_.data());
                node && node->text(QAccessible::Name) == text_)
                return;
        // One object for each announcement, so that two in a row are two
        // texts: the screen reader reads its name when it shows.
        auto* note = new QWidget(window);
        note->setObjectName(QStringLiteral("announcement"));
        note->setAttribute(Qt::WA_TransparentForMouseEvents);
        note->setFocusPolicy(Qt::NoFocus);
        note->setGeometry(0, 0, 1, 1);
        note->setAccessibleName(text_);
        setAccessibleRole(note, QAccessible::Notification);
        note->lower();
        note->show();
        QTimer::singleShot(announcementLifetimeMs, note, &QObject::deleteLater);
    }

    QPointer<QWidget> source_;
    QString text_;
    QTimer* timer_;
    QElapsedTimer since_;
    bool focusCameToSource_ = false;
};

}  // namespace

void announce(QWidget* source, const QString& text)
{
    if (!source || text.isEmpty() || !QAccessible::isActive())
        return;
    new PendingAnnouncement(source, text);
}

}  // namespace wendril::design

#include "DesignPlatform.moc"
