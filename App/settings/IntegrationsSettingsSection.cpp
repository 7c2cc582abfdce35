/*
 * Builds two parts of the settings window: a three-column grid of service cards, and a list of
 * Google Calendar accounts whose rows unfold into one switch per calendar. The integration manager
 * holds the sessions; clicks here become calls into it, and its signals make the calendar section
 * delete its account rows and build new ones. Which accounts stand open therefore lives in a set
 * of session ids shared by the section and its rows. Connecting, reconnecting and disconnecting
 * run as coroutines that wait for the manager, then look at its sessions or error to decide
 * whether a success toast is due.
 */
#include "settings/IntegrationsSettingsSection.h"

#include "integrations/IntegrationManager.h"

#include "design/DesignTokens.h"
#include "design/Motion.h"
#include "viewlogic/ToastManager.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace wendril::settings {

using namespace design;

namespace {

// Takes the place of a missing email in the row's label, its accessible names and its toasts
// alike.
const QString unknownAccount = QStringLiteral("Unknown account");
constexpr AnimationToken expandFadeAnimation{QEasingCurve::InOutQuad, 100};

// A filled dot, its colour read as it paints.
class Dot : public QWidget {
public:
    Dot(const DesignContext& context, std::function<QColor()> color, QWidget* parent) : QWidget(parent), color_(std::move(color))
    {
        setFixedSize(10, 10);
        // A repaint is enough to follow a change of theme, because paintEvent asks color_ again;
        // nothing is cached.
        connect(&context, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With a pen set, the painter would also draw an outline round the fill.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_());
        painter.drawEllipse(QRectF(rect()));
    }

private:
    std::function<QColor()> color_;
};

}  // namespace

// --- The cards ------------------------------------------------------------

IntegrationsSettingsSection::IntegrationsSettingsSection(
    DesignContext& context, IntegrationManager& manager, ToastManager& toasts, QWidget* parent)
    : QWidget(parent), manager_(manager)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new RoleLabel(context, QStringLiteral("Integrations"), DSFont::mdSemibold(),
        context.roleColor(&ThemePalette::textPrimary), this));
    column->addWidget(new RoleLabel(context, QStringLiteral("Sync tasks from your other tools."), DSFont::smRegular(),
        context.roleColor(&ThemePalette::textSecondary), this));
    // A card's line is too narrow for the whole sentence: the section says
    // it once, in full, before any card is tried.
    if (!manager.hasBackend()) {
        auto* line = new RoleLabel(context, IntegrationErrors::noBackend, DSFont::smRegular(),
            context.roleColor(&ThemePalette::textSecondary), this);
        line->setWordWrap(true);
        noBackendLine_ = line;
        column->addWidget(line);
    }
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    int index = 0;
    for (const IntegrationCardInfo& info : integrationCards()) {
        auto* card = new IntegrationCardView(context, info, manager, toasts, this);
        // An explicit minimum replaces the one the card's contents would ask for, so a long line
        // in one card cannot hold its column wide when the window narrows.
        card->setMinimumWidth(10);
        cards_.push_back(card);
        // Fills row by row: index 2 lands in row 0, column 2, and index 3 starts row 1 at column
        // 0.
        grid->addWidget(card, index / 3, index % 3);
        ++index;
    }
    // Equal stretch gives the columns the same share of the width, whatever their cards hold.
    for (int c = 0; c < 3; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);
}

// Returns null when no card carries this provider, so the result needs a check before use.
IntegrationCardView* IntegrationsSettingsSection::card(const QString& provider) const
{
    for (IntegrationCardView* card : cards_) {
        if (card->provider() == provider)
            return card;
    }
    return nullptr;
}

void IntegrationsSettingsSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored.
    // Only a show made by the program itself, such as opening this page, asks for the sessions
    // again.
    if (event->spontaneous())
        return;
    [[maybe_unused]] auto refresh = manager_.refreshSessions();
}

// --- One calendar -----------------------------------------------------------

std::optional<QColor> GoogleCalendarCalendarRow::color(const std::optional<QString>& hex)
{
    // No value means "use the theme's accent": a missing colour and a malformed one both end that
    // way in the row's dot.
    if (!hex)
        return std::nullopt;
    QString digits = *hex;
    // The leading # is optional and only one is dropped: "##12345" becomes "#12345", which has six
    // characters but fails the digit test.
    if (digits.startsWith(QLatin1Char('#')))
        digits.remove(0, 1);
    // Six hexadecimal digits and nothing else: no sign, prefix or spaces.
    const auto isHexDigit = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    // The length test turns away short forms such as "#fff" and eight-digit ones, and also the
    // empty string, which all_of alone would accept.
    if (digits.size() != 6 || !std::all_of(digits.cbegin(), digits.cend(), isHexDigit))
        return std::nullopt;
    // Cannot fail after the check above, and six digits fit in 24 bits. "#0a80ff" gives 0x0a80ff,
    // which the shifts below split into red 10, green 128 and blue 255.
    const uint value = digits.toUInt(nullptr, 16);
    return QColor(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff));
}

GoogleCalendarCalendarRow::GoogleCalendarCalendarRow(DesignContext& context, const IntegrationSession& session,
    const IntegrationSession::IntegrationCalendar& calendar, IntegrationManager& manager, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The calendar's own colour, or the accent of the theme in effect.
    const std::optional<QColor> own = color(calendar.backgroundColor);
    // The calendar's own colour is fixed when the row is built, while the accent is kept as a
    // function, so a dot without its own colour still follows the theme.
    row->addWidget(new Dot(context,
        [own, accent = context.roleColor(&ThemePalette::accentPrimary)] { return own.value_or(accent()); }, this));
    const QString title = calendar.summary.value_or(calendar.id);
    auto* name = new ElidedLabel(title, DSFont::baseRegular(), context.roleColor(&ThemePalette::textPrimary), this);
    row->addWidget(name);
    // "(primary)" right after the title; the flexible space after both.
    if (calendar.primary.value_or(false))
        row->addWidget(new RoleLabel(context, QStringLiteral("(primary)"), DSFont::xsRegular(),
            context.roleColor(&ThemePalette::textTertiary), this));
    row->addStretch(1);
    toggle_ = new ToggleSwitch(context, this);
    // A calendar that does not say whether it is selected shows as off.
    toggle_->setChecked(calendar.selected.value_or(false));
    toggle_->setAccessibleName(title);
    row->addWidget(toggle_);
    // No local state: the switch shows the stored choice once the manager
    // has sent it and read the list again.
    QObject::connect(toggle_, &QAbstractButton::clicked, this,
        [&manager, sessionId = session.id, calendarId = calendar.id, toggle = toggle_](bool checked) {
            // The click has already flipped the switch, so it is put back: from off, checked
            // arrives as true, the switch returns to off, and true is what gets sent. setChecked
            // emits toggled but not clicked, so this handler does not call itself.
            toggle->setChecked(!checked);
            // The ids are copies held by the lambda, since the constructor's references need not
            // last until a click.
            [[maybe_unused]] auto sending = manager.toggleGoogleCalendar(sessionId, calendarId, checked);
        });
}

// --- One account ------------------------------------------------------------

namespace {

// A plain button whose label is the row of views laid out inside it.
class LabelButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    // QPushButton measures its own text and icon, which are not set here, and ignores a layout
    // placed on it. Without these overrides the row of icons and text would be squeezed or cut.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }
    QSize minimumSizeHint() const override
    {
        return layout() ? layout()->minimumSize() : QPushButton::minimumSizeHint();
    }
};

}  // namespace

// The session's status is read once, here, and settles which controls exist: Reconnect and a
// remove cross for a broken account, Disconnect for any other. A later change of status shows only
// through a new row, which the section's rebuild makes.
GoogleCalendarAccountRow::GoogleCalendarAccountRow(DesignContext& context, const IntegrationSession& session,
    IntegrationManager& manager, ToastManager& toasts, std::shared_ptr<QSet<QString>> expanded, QWidget* parent)
    : QWidget(parent), context_(context), session_(session), manager_(manager), toasts_(toasts), expanded_(std::move(expanded))
{
    const bool broken = IntegrationManager::isBrokenStatus(session_.status);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new FilledBox(context, context.roleColor(&ThemePalette::bgInput), 6, this);
    header_ = header;
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(8);
    auto* toggle = new LabelButton(header);
    toggle->setFlat(true);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0; }"));
    toggle->setAccessibleName(accountName());
    auto* label = new QHBoxLayout(toggle);
    label->setContentsMargins(0, 0, 0, 0);
    label->setSpacing(8);
    // Both chevrons are made up front; layoutCalendars shows one and hides the other, so folding
    // never has to swap a symbol.
    chevron_ = new SymbolView(QStringLiteral("chevron.right"), 12, context.roleColor(&ThemePalette::textSecondary), toggle);
    chevronDown_ = new SymbolView(QStringLiteral("chevron.down"), 12, context.roleColor(&ThemePalette::textSecondary), toggle);
    label->addWidget(chevron_);
    label->addWidget(chevronDown_);
    label->addWidget(new SymbolView(broken ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill"),
        12, context.roleColor(broken ? &ThemePalette::accentWarning : &ThemePalette::accentSuccess), toggle));
    auto* email = new ElidedLabel(accountName(), DSFont::smMedium(), context.roleColor(&ThemePalette::textPrimary), toggle);
    // Cutting in the middle keeps the start of the address and its domain readable, which tells
    // similar accounts apart.
    email->setElideMode(Qt::ElideMiddle);
    label->addWidget(email, 1);
    if (broken)
        label->addWidget(new RoleLabel(context, QStringLiteral("Reconnect needed"), DSFont::xsRegular(),
            context.roleColor(&ThemePalette::warningText), toggle));
    // The icons and labels cover the button, so they must let the mouse through for the whole
    // label to act as one target. The loop has to follow the last child added, as it reaches only
    // those that exist by now.
    for (QWidget* child : toggle->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    toggle->setMinimumHeight(18);
    expand_ = toggle;
    // As wide as its label: the space after it opens nothing.
    toggle->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    line->addWidget(toggle);
    line->addStretch(1);
    if (broken) {
        auto* reconnect = new TextButton(QStringLiteral("Reconnect"), DSFont::xsMedium(), context.roleColor(&ThemePalette::accentText), header);
        reconnect->setAccessibleName(QStringLiteral("Reconnect ") + accountName());
        auto* remove = new SymbolButton(QStringLiteral("xmark"), 12, context.roleColor(&ThemePalette::textTertiary), header);
        remove->setToolTip(QStringLiteral("Remove this account"));
        remove->setAccessibleName(QStringLiteral("Remove ") + accountName());
        line->addWidget(reconnect);
        line->addWidget(remove);
        reconnect_ = reconnect;
        remove_ = remove;
        QObject::connect(reconnect, &QAbstractButton::clicked, this, &GoogleCalendarAccountRow::reconnect);
        // The cross runs the same method as the Disconnect button of a working account.
        QObject::connect(remove, &QAbstractButton::clicked, this, &GoogleCalendarAccountRow::disconnect);
    } else {
        auto* disconnect = new TextButton(QStringLiteral("Disconnect"), DSFont::xsMedium(), context.roleColor(&ThemePalette::dangerText), header);
        disconnect->setAccessibleName(QStringLiteral("Disconnect ") + accountName());
        line->addWidget(disconnect);
        disconnect_ = disconnect;
        QObject::connect(disconnect, &QAbstractButton::clicked, this, &GoogleCalendarAccountRow::disconnect);
    }
    column->addWidget(header);
    QObject::connect(toggle, &QAbstractButton::clicked, this, &GoogleCalendarAccountRow::toggleExpand);

    calendars_ = new QWidget(this);
    auto* list = new QVBoxLayout(calendars_);
    list->setContentsMargins(24, 4, 0, 0);
    list->setSpacing(8);
    // An absent list and an empty one both leave calendars_ without rows, and layoutCalendars then
    // keeps it hidden.
    if (session_.integrationCalendars) {
        for (const auto& calendar : *session_.integrationCalendars)
            list->addWidget(new GoogleCalendarCalendarRow(context, session_, calendar, manager_, calendars_));
    }
    column->addWidget(calendars_);
    // Sets the first visibility from the shared set, so an account that was open before a rebuild
    // comes back open.
    layoutCalendars();
}

QString GoogleCalendarAccountRow::accountName() const
{
    return session_.accountEmail.value_or(unknownAccount);
}

bool GoogleCalendarAccountRow::isExpanded() const
{
    // Keyed by session id rather than held in the row, because the row is replaced whenever the
    // section rebuilds.
    return expanded_->contains(session_.id);
}

void GoogleCalendarAccountRow::toggleExpand()
{
    // The accounts open or fold under their old picture, which fades over
    // 0.1 s (ease-in-out); with motion reduced the change stands at once.
    QWidget* host = parentWidget() ? parentWidget() : this;
    // Taken before anything moves, and from the parent rather than this row, since opening one
    // account shifts what lies below it. A hidden host gives a null picture, which skips the fade.
    const QPixmap before = host->isVisible() ? host->grab() : QPixmap();
    // remove() returns whether the id was there, so one call both tests and folds; only an id that
    // was absent is inserted.
    if (!expanded_->remove(session_.id))
        expanded_->insert(session_.id);
    layoutCalendars();
    // The rectangle is in widget units, not pixels: on a screen with a scale of 2, a grab 800
    // pixels wide covers 400 units.
    if (!before.isNull())
        expandFade_ = design::Motion::crossfade(host, QRect(QPoint(), before.deviceIndependentSize().toSize()), before,
            context_, expandFadeAnimation);
}

void GoogleCalendarAccountRow::layoutCalendars()
{
    const bool expanded = isExpanded();
    chevron_->setVisible(!expanded);
    chevronDown_->setVisible(expanded);
    // An open account without calendars turns its chevron down but keeps the list hidden, so no
    // empty indented gap appears under the header.
    calendars_->setVisible(expanded && session_.integrationCalendars && !session_.integrationCalendars->empty());
}

std::vector<GoogleCalendarCalendarRow*> GoogleCalendarAccountRow::calendarRows() const
{
    const auto found = calendars_->findChildren<GoogleCalendarCalendarRow*>(Qt::FindDirectChildrenOnly);
    return {found.begin(), found.end()};
}

void GoogleCalendarAccountRow::reconnect()
{
    // The lambda captures nothing and takes what it needs as parameters, which the coroutine keeps
    // for itself. The row may be deleted during the wait, because a change of the connecting state
    // rebuilds the section, so this must not be used in here. The manager and the toasts are held
    // as plain pointers and have to outlive the wait.
    auto run = [](IntegrationManager* manager, ToastManager* toasts, std::optional<QString> email,
                   QString name) -> QCoro::Task<> {
        auto connecting = manager->connect(IntegrationProviders::googleCalendar);
        co_await connecting;
        // connect() is given only the provider, not this account, so success is judged by the
        // outcome: a connected session with the same email. Signing in with a different account
        // shows no "reconnected" toast.
        for (const IntegrationSession& session : manager->sessions()) {
            if (session.provider == IntegrationProviders::googleCalendar && session.accountEmail == email
                && IntegrationManager::isConnectedStatus(session.status)) {
                toasts->show(name + QStringLiteral(" reconnected"));
                co_return;
            }
        }
    };
    // Not awaited: the task runs up to its first wait and carries on after the handle is dropped,
    // so the click returns without blocking the window.
    [[maybe_unused]] auto started = run(&manager_, &toasts_, session_.accountEmail, accountName());
}

void GoogleCalendarAccountRow::disconnect()
{
    // Takes its values as parameters for the same reason as reconnect(): removing the account can
    // delete this row before the coroutine resumes. The name is passed along because the session
    // may be gone when the toast needs it.
    auto run = [](IntegrationManager* manager, ToastManager* toasts, QString sessionId, QString name) -> QCoro::Task<> {
        auto removing = manager->disconnectGoogleCalendarAccount(sessionId);
        co_await removing;
        // No error standing for Google Calendar after the wait counts as success; otherwise no
        // toast is shown from here.
        if (!manager->error(IntegrationProviders::googleCalendar))
            toasts->show(name + QStringLiteral(" disconnected"));
    };
    [[maybe_unused]] auto started = run(&manager_, &toasts_, session_.id, accountName());
}

// --- The accounts -------------------------------------------------------------

CalendarManagementSection::CalendarManagementSection(
    DesignContext& context, IntegrationManager& manager, ToastManager& toasts, QWidget* parent)
    : QWidget(parent), context_(context), manager_(manager), toasts_(toasts)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new RoleLabel(context, QStringLiteral("Calendar"), DSFont::mdSemibold(),
        context.roleColor(&ThemePalette::textPrimary), this));
    column->addWidget(new RoleLabel(context, QStringLiteral("Choose which calendars to show in the daily planner."),
        DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary), this));
    // The rows get a layout of their own so that rebuild() can empty it without touching the
    // headings or the button below.
    accounts_ = new QVBoxLayout;
    accounts_->setSpacing(12);
    column->addLayout(accounts_);

    auto* button = new QPushButton(this);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; padding: 0 0 0 4px; }"));
    button->setAccessibleName(QStringLiteral("Connect another Google account"));
    auto* label = new QHBoxLayout(button);
    label->setContentsMargins(4, 0, 0, 0);
    label->setSpacing(8);
    connectSpinner_ = new Spinner(context, context.roleColor(&ThemePalette::accentText), button);
    connectPlus_ = new SymbolView(QStringLiteral("plus.circle"), 12, context.roleColor(&ThemePalette::accentText), button);
    label->addWidget(connectSpinner_);
    label->addWidget(connectPlus_);
    label->addWidget(new RoleLabel(context, QStringLiteral("Connect another account"), DSFont::smMedium(),
        context.roleColor(&ThemePalette::accentText), button));
    label->addStretch(1);
    for (QWidget* child : button->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    button->setMinimumHeight(20);
    connectAnother_ = button;
    column->addWidget(button);
    QObject::connect(button, &QAbstractButton::clicked, this, &CalendarManagementSection::connectAnother);
    QObject::connect(&manager_, &IntegrationManager::sessionsChanged, this, &CalendarManagementSection::rebuild);
    // Other services also report through this signal; only Google Calendar's changes the rows or
    // the spinner here.
    QObject::connect(&manager_, &IntegrationManager::connectingChanged, this, [this](const QString& provider) {
        if (provider == IntegrationProviders::googleCalendar)
            rebuild();
    });
    // Has to come last, since it uses accounts_, the spinner, the plus and the button made above.
    rebuild();
}

std::vector<GoogleCalendarAccountRow*> CalendarManagementSection::accountRows() const
{
    std::vector<GoogleCalendarAccountRow*> rows;
    // Walks the layout rather than a separate list, so the rows come in the order shown and cannot
    // go stale after a rebuild.
    for (int i = 0; i < accounts_->count(); ++i) {
        if (auto* row = qobject_cast<GoogleCalendarAccountRow*>(accounts_->itemAt(i)->widget()))
            rows.push_back(row);
    }
    return rows;
}

void CalendarManagementSection::rebuild()
{
    const std::vector<IntegrationSession> sessions = manager_.sessions(IntegrationProviders::googleCalendar);
    // takeAt() hands over only the layout item; the widget is a child of this section and would
    // stay on screen, so both are deleted.
    while (QLayoutItem* item = accounts_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Each new row gets the same expanded_ set, which is what carries the open accounts across the
    // rebuild.
    for (const IntegrationSession& session : sessions)
        accounts_->addWidget(new GoogleCalendarAccountRow(context_, session, manager_, toasts_, expanded_, this));
    const bool connecting = manager_.isConnecting(IntegrationProviders::googleCalendar);
    connectSpinner_->setVisible(connecting);
    connectPlus_->setVisible(!connecting);
    // Stays disabled while a connection is under way, so a second click cannot start another one.
    connectAnother_->setEnabled(!connecting);
    // With no Google account the whole section disappears, button included: "Connect another
    // account" is offered only beside an existing one.
    setVisible(!sessions.empty());
}

void CalendarManagementSection::connectAnother()
{
    auto run = [](IntegrationManager* manager, ToastManager* toasts) -> QCoro::Task<> {
        // Counted before connecting so that the toast reports a real addition: going from 2
        // accounts to 3 shows it, while a failed attempt that leaves 2 does not.
        const std::size_t before = manager->sessions(IntegrationProviders::googleCalendar).size();
        auto connecting = manager->connect(IntegrationProviders::googleCalendar);
        co_await connecting;
        if (manager->sessions(IntegrationProviders::googleCalendar).size() > before)
            toasts->show(QStringLiteral("Google Calendar account connected"));
    };
    [[maybe_unused]] auto started = run(&manager_, &toasts_);
}

}  // namespace wendril::settings
