/*
 * Draws one card for each task or calendar service and lets the user connect, reconnect or remove
 * it. IntegrationCardView keeps no connection state of its own: it asks the IntegrationManager
 * each time, and the manager's signals lead to refresh, which sets the line under the tile, the
 * spinner and the enabled state. IntegrationCardButton is the tile itself; it reports hover to the
 * card and takes its colours, name and fade from it while painting. Clicks start coroutines on the
 * manager, whose outcome comes back by the same signals, plus a toast on success. The manager and
 * the toasts must outlive the card and those coroutines.
 */
#include "settings/IntegrationCardView.h"

#include "integrations/IntegrationManager.h"

#include "design/Boxes.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Surfaces.h"
#include "design/Symbols.h"
#include "viewlogic/ToastManager.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QResizeEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace wendril::settings {

namespace {
// What a card's line says of a run without a backend.
const QString noBackendOnCard = QStringLiteral("Needs the backend");
}  // namespace

using namespace design;

const std::vector<IntegrationCardInfo>& integrationCards()
{
    // Built on the first call and kept for the whole run, so references into the list stay valid.
    // Each entry names a logo and a general symbol; the tile paints the symbol when the logo is
    // not available.
    static const std::vector<IntegrationCardInfo> cards = {
        {IntegrationProviders::things, QStringLiteral("Things 3"), QStringLiteral("cube.box"), QStringLiteral("ThingsGlyph")},
        {IntegrationProviders::todoist, QStringLiteral("Todoist"), QStringLiteral("checkmark.circle"),
            QStringLiteral("TodoistGlyph")},
        {IntegrationProviders::ticktick, QStringLiteral("TickTick"), QStringLiteral("checklist"),
            QStringLiteral("TickTickLogo"), true},
        {IntegrationProviders::linear, QStringLiteral("Linear"), QStringLiteral("line.3.horizontal"),
            QStringLiteral("LinearLogo"), true},
        {IntegrationProviders::trello, QStringLiteral("Trello"), QStringLiteral("rectangle.split.3x3"),
            QStringLiteral("TrelloLogo")},
        {IntegrationProviders::googleCalendar, QStringLiteral("Google Calendar"), QStringLiteral("calendar"),
            QStringLiteral("GoogleCalendarLogo")},
    };
    return cards;
}

namespace {

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Mixes each channel in a straight line, opacity included: amount 0 gives from, 1 gives to, and
// 0.25 between 0.2 and 0.6 gives 0.3. The amount is not clamped, so callers have to keep it within
// 0 and 1.
QColor blend(const QColor& from, const QColor& to, double amount)
{
    const auto mix = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
        mix(from.alphaF(), to.alphaF()));
}

}  // namespace

IntegrationCardSyncLine::IntegrationCardSyncLine(DesignContext& context, QWidget* parent)
    : QWidget(parent)
    , symbol_(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12,
          context.roleColor(&ThemePalette::accentWarning), this))
    , text_(new ElidedLabel(QString(), DSFont::xsRegular(), context.roleColor(&ThemePalette::warningText), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addStretch(1);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    row->addWidget(text_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    QObject::connect(&context, &DesignContext::appearanceChanged, this, [this] {
        symbol_->update();
        text_->update();
    });
}

// The label shortens a long message to its width, so the tool tip carries the whole of it.
void IntegrationCardSyncLine::setMessage(const QString& message)
{
    text_->setText(message);
    setToolTip(QStringLiteral("Sync error: ") + message);
}

QString IntegrationCardSyncLine::message() const
{
    return text_->text();
}

// The button reads its card through a reference whenever it paints or is hovered, so it must not
// outlive the card. Being the card's child, it is deleted along with it.
IntegrationCardButton::IntegrationCardButton(IntegrationCardView& card, QWidget* parent)
    : QAbstractButton(parent), card_(card)
{
    setText(card.info().name);
    setAccessibleName(card.info().name);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    design::ringWhileFocused(this, card.context(), 8);
}

// The base class handles the event first; the card then decides whether the hover counts, as it
// refuses one while the provider is unavailable.
void IntegrationCardButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    card_.setHovered(true);
}

void IntegrationCardButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    card_.setHovered(false);
}

void IntegrationCardButton::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The spinner stays in the middle of the icon zone.
    for (auto* spinner : findChildren<Spinner*>(Qt::FindDirectChildrenOnly))
        spinner->setGeometry(width() / 2 - 7, 12 + 24 - 7, 14, 14);
}

void IntegrationCardButton::paintEvent(QPaintEvent*)
{
    DesignContext& context = card_.context();
    const auto& palette = context.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = boxShape(QRectF(rect()), 8);
    painter.fillPath(shape, card_.backgroundColor());

    // A connected card trades its icon and badge for the remove mark as the
    // hover eases in.
    const bool loading = card_.isLoading();
    const bool connected = card_.isConnected();
    const double hover = card_.hoverAmount();
    // Only a connected card that is not loading offers the remove mark. At a hover of 0.25 the
    // icon is drawn at 0.75 and the mark at 0.25; at either end just one of them is drawn. While
    // loading neither is, which leaves the zone to the spinner.
    const double removeShown = !loading && connected ? hover : 0;
    const QRectF iconZone(width() / 2.0 - 24, 12, 48, 48);
    if (!loading && removeShown < 1) {
        painter.setOpacity(1 - removeShown);
        if (Symbols::exists(card_.info().brandImage))
            Symbols::paint(painter, iconZone, card_.info().brandImage, card_.logoColor(), 28);
        else
            Symbols::paint(painter, iconZone, card_.info().icon, card_.iconColor(), 24);
    }
    if (removeShown > 0) {
        painter.setOpacity(removeShown);
        Symbols::paint(painter, iconZone, QStringLiteral("xmark.circle.fill"), context.color(palette.accentDanger), 24);
    }
    painter.setOpacity(1);

    const QRectF nameRect(4, 12 + 48 + 8, width() - 8, 16);
    const auto [nameFont, name] = card_.nameLine(nameRect.width());
    painter.setFont(nameFont);
    painter.setPen(context.color(palette.textPrimary));
    painter.drawText(nameRect, Qt::AlignHCenter | Qt::AlignVCenter, name);

    // The check leaves with the hover; the warning stays.
    std::optional<QString> badge;
    // The badge follows the hover amount and not the hover flag, so the check fades at the same
    // pace as the icon.
    double badgeShown = 1;
    if (connected) {
        badge = QStringLiteral("checkmark.circle.fill");
        badgeShown = 1 - hover;
    } else if (card_.isBroken()) {
        badge = QStringLiteral("exclamationmark.triangle.fill");
    }
    if (badge && badgeShown > 0) {
        // The badge circle reaches past the tile's corner, so it is clipped to the rounded shape.
        // restore lifts the clip and brings the opacity back to 1, which the border below relies
        // on. Drawn last, the border runs over the badge.
        painter.save();
        painter.setClipPath(shape);
        painter.setOpacity(badgeShown);
        const QColor color = context.color(connected ? palette.accentSuccess : palette.accentWarning);
        const QRectF circle = IntegrationCardView::badgeCircle(width());
        painter.setPen(Qt::NoPen);
        painter.setBrush(context.color(palette.bgTertiary));
        painter.drawEllipse(circle);
        Symbols::paint(painter, circle, *badge, color, 14);
        painter.restore();
    }
    // The border sits inside the edge.
    painter.setPen(QPen(card_.borderColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outlineShape(QRectF(rect()), 8));
}

IntegrationCardView::IntegrationCardView(DesignContext& context, const IntegrationCardInfo& info,
    IntegrationManager& manager, ToastManager& toasts, QWidget* parent)
    : QWidget(parent), context_(context), info_(info), manager_(manager), toasts_(toasts)
    , hoverFade_(new QVariantAnimation(this))
{
    hoverFade_->setObjectName(QStringLiteral("hoverFade"));
    // Start and end are both 0 so that hoverAmount has a value to read before the first hover.
    hoverFade_->setStartValue(0.0);
    hoverFade_->setEndValue(0.0);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    button_ = new IntegrationCardButton(*this, this);
    // The button paints from hoverAmount, so each step of the fade has to repaint it; without this
    // the change would be seen only at the next repaint.
    QObject::connect(hoverFade_, &QVariantAnimation::valueChanged, button_, qOverload<>(&QWidget::update));
    column->addWidget(button_);
    spinner_ = new Spinner(context, context.roleColor(&ThemePalette::textSecondary), button_);
    spinner_->hide();

    // The space under the tile has a fixed height and holds three widgets, of which refresh shows
    // one at a time. A message that comes or goes therefore does not move the cards around it.
    slot_ = new QWidget(this);
    slot_->setFixedHeight(32);
    auto* slotColumn = new QVBoxLayout(slot_);
    slotColumn->setContentsMargins(0, 0, 0, 0);
    slotColumn->setSpacing(0);
    slotColor_ = context.roleColor(&ThemePalette::textTertiary);
    // The label asks for its colour through slotColor_, so refresh can swap the role without
    // building a new label. slotColor_ has to be set before the label can paint.
    slotLine_ = new ElidedLabel(QString(), DSFont::xsRegular(), [this] { return slotColor_(); }, slot_);
    slotLine_->setTextAlignment(Qt::AlignHCenter);
    // Ignored takes the text's length out of the layout's reckoning, so a long error cannot widen
    // the card.
    slotLine_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    slotColumn->addWidget(slotLine_);
    syncLine_ = new IntegrationCardSyncLine(context, slot_);
    syncLine_->hide();
    slotColumn->addWidget(syncLine_);
    reconnectRow_ = new QWidget(slot_);
    auto* row = new QHBoxLayout(reconnectRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    reconnect_ = new TextButton(QStringLiteral("Reconnect"), DSFont::xsMedium(), context.roleColor(&ThemePalette::accentText), reconnectRow_);
    reconnect_->setAccessibleName(QStringLiteral("Reconnect"));
    remove_ = new SymbolButton(QStringLiteral("xmark"), 12, context.roleColor(&ThemePalette::textTertiary), reconnectRow_);
    remove_->setAccessibleName(QStringLiteral("Remove connection"));
    remove_->setToolTip(QStringLiteral("Remove connection"));
    row->addStretch(1);
    row->addWidget(reconnect_);
    row->addWidget(remove_);
    row->addStretch(1);
    slotColumn->addWidget(reconnectRow_);
    slotColumn->addStretch(1);
    column->addWidget(slot_);

    QObject::connect(button_, &QAbstractButton::clicked, this, &IntegrationCardView::click);
    QObject::connect(reconnect_, &QAbstractButton::clicked, this, &IntegrationCardView::reconnect);
    QObject::connect(remove_, &QAbstractButton::clicked, this, &IntegrationCardView::askToDisconnect);
    // Both signals name a provider, and a card reacts only to its own. sessionsChanged below is
    // connected without such a test, so it refreshes each card.
    for (auto changed : {&IntegrationManager::connectingChanged, &IntegrationManager::errorsChanged}) {
        QObject::connect(&manager_, changed, this, [this](const QString& provider) {
            if (provider == info_.provider)
                refresh();
        });
    }
    QObject::connect(&manager_, &IntegrationManager::sessionsChanged, this, &IntegrationCardView::refresh);
    QObject::connect(&manager_, &IntegrationManager::thingsBridgeChanged, this, [this] {
        if (ThingsBridge* bridge = manager_.thingsBridge()) {
            // The signal can come again for the same bridge, and UniqueConnection then keeps
            // refresh from being connected twice. It works for member functions but not for
            // lambdas, so the slot has to stay a plain method.
            QObject::connect(bridge, &ThingsBridge::statusChanged, this, &IntegrationCardView::refresh, Qt::UniqueConnection);
            QObject::connect(bridge, &ThingsBridge::writeProblemChanged, this, &IntegrationCardView::refresh,
                Qt::UniqueConnection);
        }
        refresh();
    });
    QObject::connect(&context_, &DesignContext::appearanceChanged, this, &IntegrationCardView::refresh);
    refresh();
}

IntegrationCardView::State IntegrationCardView::state() const
{
    // No session, and a session whose status counts neither as connected nor as broken, both read
    // as NotConnected.
    const auto session = manager_.session(info_.provider);
    if (!session)
        return State::NotConnected;
    if (IntegrationManager::isConnectedStatus(session->status))
        return State::Connected;
    if (IntegrationManager::isBrokenStatus(session->status))
        return State::Broken;
    return State::NotConnected;
}

bool IntegrationCardView::isLoading() const
{
    return manager_.isConnecting(info_.provider);
}

bool IntegrationCardView::isAvailable() const
{
    if (info_.provider == IntegrationProviders::things)
        return manager_.isThingsInstalled();
    // A provider that offers no sign-in still counts as available while it has a session. Its card
    // then stays enabled and the connection can be removed.
    return IntegrationManager::offersSignIn(info_.provider) || manager_.session(info_.provider).has_value();
}

// Text for the line under a disabled card; for providers without a special reason it is empty, and
// so is the line.
QString IntegrationCardView::unavailableMessage() const
{
    if (info_.provider == IntegrationProviders::things)
        return QStringLiteral("Not installed");
    if (info_.provider == IntegrationProviders::ticktick)
        return QStringLiteral("Not available on this computer");
    return QString();
}

void IntegrationCardView::setHovered(bool hovered)
{
    // Only entering is refused. Leaving must still get through, or a card that became unavailable
    // under the pointer could keep its hover.
    if (hovered && !isAvailable())
        return;
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    // hovered_ changes at once while the colours follow over the fade. click and badgeSymbol go by
    // the flag, painting goes by hoverAmount.
    fadeTo(hoverFade_, hovered ? 1 : 0, context_.duration(DSAnimation::fastAnimation.milliseconds));
    button_->update();
}

double IntegrationCardView::hoverAmount() const
{
    return hoverFade_->currentValue().toDouble();
}

bool IntegrationCardView::isHoverAnimating() const
{
    return hoverFade_->state() == QAbstractAnimation::Running;
}

QColor IntegrationCardView::backgroundColor() const
{
    const auto& palette = context_.palette();
    return blend(context_.color(palette.bgInput), context_.color(palette.bgElevated), hoverAmount());
}

std::optional<QString> IntegrationCardView::thingsSyncProblem() const
{
    if (info_.provider != IntegrationProviders::things)
        return std::nullopt;
    const ThingsBridge* bridge = manager_.thingsBridge();
    if (!bridge)
        return std::nullopt;
    // A failed sync takes precedence over a failed write, so just one message is shown. Without a
    // bridge there is nothing to report.
    if (bridge->status().kind == ThingsSyncStatus::Kind::Error)
        return bridge->status().message;
    return bridge->writeProblem();
}

QColor IntegrationCardView::logoColor() const
{
    const SchemePair& ink = context_.palette().textPrimary;
    if (!context_.isDark())
        return context_.color(ink);
    if (!info_.invertInDarkMode)
        return context_.color(ink);
    // For a logo marked for inversion, the light scheme's ink is turned round instead of taking
    // the dark scheme's own. A channel of 0.1 becomes 0.9, and the opacity is kept.
    QColor light = context_.color(ink.in(false));
    return QColor::fromRgbF(1 - light.redF(), 1 - light.greenF(), 1 - light.blueF(), light.alphaF());
}

// Shrinks a name that is too wide, to no less than 0.8 of its size, and then cuts what still does
// not fit. In 80 of width at a font of 15 pixels, a name 90 wide is scaled by 0.89 to 13 pixels;
// one 200 wide stops at 0.8, so 12 pixels, and ends in an ellipsis. Rounding down keeps the font
// from ending up larger than the scale allows.
std::pair<QFont, QString> IntegrationCardView::nameLine(double width) const
{
    QFont font = DSFont::smMedium();
    const double whole = QFontMetricsF(font).horizontalAdvance(info_.name);
    if (whole > width && whole > 0) {
        const double scale = std::max(0.8, width / whole);
        font.setPixelSize(std::max(1, int(std::floor(DSFont::smMedium().pixelSize() * scale))));
    }
    return {font, QFontMetricsF(font).elidedText(info_.name, Qt::ElideRight, width)};
}

QRectF IntegrationCardView::badgeCircle(int tileWidth)
{
    // The 14-point symbol with 4 points around it.
    constexpr double side = 14 + 2 * 4;
    // The side is 22. In a tile 100 wide the circle runs from 82 to 104 across and from -4 to 18
    // down, so its outer 4 points lie past the corner and the symbol in its middle just touches
    // the top and right edges.
    return QRectF(tileWidth - side + 4, -4, side, side);
}

QColor IntegrationCardView::iconColor() const
{
    const auto& palette = context_.palette();
    // A connected card's symbol turns from the success to the danger colour with the hover,
    // matching the remove mark that replaces it.
    if (isConnected())
        return blend(context_.color(palette.accentSuccess), context_.color(palette.accentDanger), hoverAmount());
    if (isBroken())
        return context_.color(palette.accentWarning);
    return context_.color(palette.textSecondary);
}

// The first reason that applies wins: an error, then a sync problem, a broken session, a
// connection. A connected card whose last action failed is therefore outlined in the danger colour
// and not in the success one.
QColor IntegrationCardView::borderColor() const
{
    const auto& palette = context_.palette();
    if (manager_.error(info_.provider))
        return withAlpha(context_.color(palette.accentDanger), 0.5);
    if (thingsSyncProblem())
        return withAlpha(context_.color(palette.accentWarning), 0.5);
    if (isBroken())
        return withAlpha(context_.color(palette.accentWarning), 0.5);
    if (isConnected())
        return withAlpha(context_.color(palette.accentSuccess), 0.4);
    return context_.color(palette.borderSubtle);
}

std::optional<QString> IntegrationCardView::badgeSymbol() const
{
    // Answers for the state the card is heading to: the check is gone as soon as the hover begins,
    // while paintEvent still fades it out.
    if (isConnected() && !hovered_)
        return QStringLiteral("checkmark.circle.fill");
    if (isBroken())
        return QStringLiteral("exclamationmark.triangle.fill");
    return std::nullopt;
}

QString IntegrationCardView::slotText() const
{
    // isHidden tells what refresh chose even when the page is not on screen. isVisible would be
    // false for all of these widgets as long as a parent is not shown.
    if (!syncLine_->isHidden())
        return syncLine_->message();
    return slotLine_->isHidden() ? QString() : slotLine_->text();
}

bool IntegrationCardView::showsReconnectRow() const
{
    return !reconnectRow_->isHidden();
}

QAbstractButton* IntegrationCardView::reconnectButton() const
{
    return reconnect_;
}

QAbstractButton* IntegrationCardView::removeButton() const
{
    return remove_;
}

// Sets the whole card anew from the manager and can be called at any time, and repeatedly. It
// first puts the line below the tile back to its plain form, so that each branch need only change
// what differs and nothing stays over from the previous state.
void IntegrationCardView::refresh()
{
    const auto& palette = context_.palette();
    const bool available = isAvailable();
    const std::optional<QString> error = manager_.error(info_.provider);
    const std::optional<QString> problem = thingsSyncProblem();
    slotLine_->setToolTip(QString());
    reconnectRow_->hide();
    syncLine_->hide();
    slotLine_->show();
    // The reason a provider cannot be used, or a failure, may take a second
    // line in a narrow card; every other text keeps to one.
    slotLine_->setMaxLines(available && !error ? 1 : 2);
    // The order settles which text is shown when several apply: unavailable, broken, error, sync
    // problem. A broken session with an error shows the reconnect row, and the error goes into
    // that row's tool tip.
    if (!available) {
        slotColor_ = context_.roleColor(&ThemePalette::textTertiary);
        slotLine_->setText(unavailableMessage());
    } else if (isBroken()) {
        slotLine_->hide();
        slotLine_->setText(QString());
        reconnectRow_->show();
        // TickTick cannot sign in here: only its removal is offered.
        reconnect_->setVisible(info_.provider != IntegrationProviders::ticktick);
        reconnectRow_->setToolTip(error.value_or(QStringLiteral("Session expired \u2014 reconnect to resume syncing")));
    } else if (error) {
        slotColor_ = context_.roleColor(&ThemePalette::dangerText);
        // The whole sentence of a run without a backend stands above the
        // cards and would not fit the line: the card says it short.
        slotLine_->setText(*error == IntegrationErrors::noBackend ? noBackendOnCard : *error);
        slotLine_->setToolTip(*error);
    } else if (problem) {
        // The label is emptied as well as hidden, so no older text is left in it for the next time
        // it is shown.
        slotLine_->hide();
        slotLine_->setText(QString());
        syncLine_->setMessage(*problem);
        syncLine_->show();
    } else {
        slotLine_->setText(QString());
    }
    slotLine_->update();

    const bool loading = isLoading();
    spinner_->setVisible(loading);
    // Placed here as well as in the button's resizeEvent, because showing the spinner does not
    // resize the button.
    spinner_->setGeometry(button_->width() / 2 - 7, 12 + 24 - 7, 14, 14);
    button_->setEnabled(available);
    if (!available) {
        // An effect already on the button is reused, so repeated refreshes do not create new ones.
        // The button owns its effect, and setting it to null below deletes it.
        auto* dim = qobject_cast<QGraphicsOpacityEffect*>(button_->graphicsEffect());
        if (!dim) {
            dim = new QGraphicsOpacityEffect(button_);
            button_->setGraphicsEffect(dim);
        }
        dim->setOpacity(0.4);
        // The hover ends at once, with a duration of 0, because setHovered refuses to start one on
        // an unavailable card and the remove mark must not stay behind.
        hovered_ = false;
        fadeTo(hoverFade_, 0, 0);
    } else if (button_->graphicsEffect()) {
        button_->setGraphicsEffect(nullptr);
    }
    QString description;
    switch (state()) {
    case State::Connected: description = QStringLiteral("Connected"); break;
    case State::Broken: description = QStringLiteral("Needs reconnecting"); break;
    case State::NotConnected: description = QStringLiteral("Not connected"); break;
    }
    // The reason replaces the connection state, so a screen reader hears why the button is
    // disabled.
    if (!available)
        description = unavailableMessage();
    button_->setAccessibleDescription(description);
    Q_UNUSED(palette);
    button_->update();
}

// What a click does depends on the state, tested in this order: it cancels a sign-in under way,
// does nothing when unavailable, asks to remove a connection, and otherwise connects. A broken
// card takes the last path too, like its Reconnect button.
void IntegrationCardView::click()
{
    if (isLoading()) {
        // The browser sign-in has no cancel of its own: asking again ends it.
        manager_.cancelSignIn(info_.provider);
        return;
    }
    if (!isAvailable())
        return;
    if (isConnected()) {
        // On a connected card the click counts only under the pointer, when the remove mark is
        // what the user sees. Pressing the button from the keyboard without a hover does nothing.
        if (hovered_)
            askToDisconnect();
        return;
    }
    // The lambda captures nothing and takes its data as parameters, because a coroutine copies its
    // parameters into its own frame while captures would vanish with the lambda object. The card
    // may be deleted during the wait: after it, only the manager, the toasts and the copied
    // strings are used.
    auto run = [](QPointer<IntegrationCardView> self, IntegrationManager* manager, ToastManager* toasts,
                   QString provider, QString name) -> QCoro::Task<> {
        auto connecting = manager->connect(provider);
        co_await connecting;
        // connect returning does not mean success, so the manager is asked again. After a failure
        // there is no toast; an error the manager reports reaches the card through errorsChanged.
        if (manager->isConnected(provider))
            toasts->show(name + QStringLiteral(" connected"));
        Q_UNUSED(self);
    };
    [[maybe_unused]] auto started = run(this, &manager_, &toasts_, info_.provider, info_.name);
}

void IntegrationCardView::reconnect()
{
    // Unlike click, a second press here does not cancel the sign-in; it is ignored.
    if (isLoading())
        return;
    auto run = [](IntegrationManager* manager, ToastManager* toasts, QString provider, QString name) -> QCoro::Task<> {
        auto connecting = manager->connect(provider);
        co_await connecting;
        if (manager->isConnected(provider))
            toasts->show(name + QStringLiteral(" reconnected"));
    };
    // Dropping the returned task does not stop the coroutine; it goes on when connect finishes.
    [[maybe_unused]] auto started = run(&manager_, &toasts_, info_.provider, info_.name);
}

void IntegrationCardView::askToDisconnect()
{
    // Keeps a second question from opening while the first is still there, as both the tile and
    // the remove button lead here.
    if (dialog_)
        return;
    auto* dialog = design::askQuestion(window(), {QMessageBox::NoIcon, QStringLiteral("Disconnect %1?").arg(info_.name),
        QStringLiteral("Your tasks will remain but won't sync.")});
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* disconnect = dialog->addButton(QStringLiteral("Disconnect"), QMessageBox::DestructiveRole);
    dialog->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    dialog_ = dialog;
    // Only this button disconnects; Cancel or closing the dialog changes nothing. With the card as
    // context, the handler is dropped if the card is deleted while the question is open.
    QObject::connect(disconnect, &QPushButton::clicked, this, [this] {
        auto run = [](IntegrationManager* manager, ToastManager* toasts, QString provider, QString name) -> QCoro::Task<> {
            auto disconnecting = manager->disconnect(provider);
            co_await disconnecting;
            // Success is read from the absence of an error for this provider. If there is one, no
            // toast appears and the card's line tells of it.
            if (!manager->error(provider))
                toasts->show(name + QStringLiteral(" disconnected"));
        };
        [[maybe_unused]] auto started = run(&manager_, &toasts_, info_.provider, info_.name);
    });
    // open shows the dialog and returns at once, so the answer arrives through the connection
    // above, which therefore has to be made first.
    dialog->open();
}

}  // namespace wendril::settings
