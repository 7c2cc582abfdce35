/*
 * Gathers the state of the day, the rituals and the integrations for the suggestion chips, draws a
 * chip and carries out its tap. chipContext collects the engine's inputs, and onChipInputsChanged
 * tells a view when to collect them again. ChipButton keeps its own copy of a chip's state and has
 * no setter for it, so a changed chip needs a new button. performChipAction takes the same state
 * and hands it to a ritual, a chat message, the tomorrow page or the settings. Stores and platform
 * services come in through ChipSources and ChatEnvironment.
 */
#include "chat/ChatKit.h"

#include "design/Boxes.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Surfaces.h"
#include "integrations/IntegrationManager.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/ChipContextStore.h"
#include "providers/OpenAIStreamingProvider.h"
#include "stores/TodayViewModel.h"

#include "assistant/AISessionType.h"
#include "assistant/ChipContext.h"
#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"
#include "services/Analytics.h"
#include "state/DayChange.h"
#include "state/DaySettling.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "viewlogic/EmptyState.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace wendril::chat {

using namespace design;

// Takes the environment by value and fills the gaps, so a caller may set one member and leave the
// rest. modelCatalog stays as given, since null has its own meaning there. After this call the
// five functions can be called without a check for emptiness.
ChatEnvironment ChatEnvironment::withDefaults(ChatEnvironment environment)
{
    if (!environment.copyText)
        environment.copyText = [](const QString& text) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(text);
        };
    if (!environment.openUrl)
        environment.openUrl = [](const QUrl& url) { design::openLink(nullptr, url); };
    // Calling an empty std::function throws std::bad_function_call. With this lambda a settings
    // chip does nothing instead.
    if (!environment.openSettings)
        environment.openSettings = [] {};
    if (!environment.after)
        environment.after = [](int milliseconds, QObject* context, std::function<void()> work) {
            QTimer::singleShot(milliseconds, context, std::move(work));
        };
    // The login is looked up at each call of the function, not once here.
    if (!environment.hasCodexLogin)
        environment.hasCodexLogin = [] { return OpenAIStreamingProvider::codexAuthHeaders().has_value(); };
    return environment;
}

// Reads the three inputs at the moment of the call and keeps nothing, so a view asks again after a
// change.
ChipContext chipContext(const ChipSources& sources)
{
    return sources.chipContext.context(
        sources.dayChange.isDayStale(), sources.today.isWeeklyReviewPending(), sources.integrations.brokenProviders());
}

// Each signal calls `changed` on its own, so one event that moves several inputs may call it
// several times. `sources` is read while connecting and is not kept. An input added to chipContext
// needs its signal here too, or the chips stay as they were until another input moves.
void onChipInputsChanged(const ChipSources& sources, QObject* receiver, const std::function<void()>& changed)
{
    QObject::connect(&sources.dayChange, &DayChange::isDayStaleChanged, receiver, changed);
    for (auto signal : {&DaySettling::lastClosedDateChanged, &DaySettling::lastMorningPlanDateChanged,
             &DaySettling::lastWeeklyReviewDateChanged})
        QObject::connect(&sources.settling, signal, receiver, changed);
    QObject::connect(&sources.chipContext, &ChipContextStore::snapshotChanged, receiver, changed);
    QObject::connect(&sources.chipContext, &ChipContextStore::nowChanged, receiver, changed);
    QObject::connect(&sources.integrations, &IntegrationManager::sessionsChanged, receiver, changed);
    for (auto signal : {&stores::TodayViewModel::lastWeeklyReviewDateChanged,
             &stores::TodayViewModel::historyStartDayChanged, &stores::TodayViewModel::todayAnchorChanged,
             &stores::TodayViewModel::isWeeklyReviewPendingChanged})
        QObject::connect(&sources.today, signal, receiver, changed);
}

// toInt gives 0 for text that is not a number, so such a value falls back like an absent one:
// "abc" gives 2, -3 gives 2, and 5 stays 5.
int weeklyReviewDay(const PreferenceStore& preferences)
{
    const QVariant stored = preferences.value(weeklyReviewDayKey);
    const int day = stored.isValid() ? stored.toInt() : 0;
    return day < 1 ? 2 : day;
}

// Asks for the calendar at each call, so a new engine gets the calendar of that moment.
ChipEngine chipEngine(const ChipSources& sources)
{
    return ChipEngine(sources.calendar());
}

// No colour means no dot: ChipButton then leaves the dot's room out of its width as well.
std::optional<QColor> chipAccentColor(ChipEngine::ChipAccent accent, const DesignContext& context)
{
    const ThemePalette& palette = context.palette();
    switch (accent) {
    case ChipEngine::ChipAccent::None:
        return std::nullopt;
    case ChipEngine::ChipAccent::DayStale:
        return context.color(palette.accentPrimary);
    case ChipEngine::ChipAccent::WeeklyPending:
        return context.color(palette.accentWarning);
    case ChipEngine::ChipAccent::Attention:
        return context.color(palette.accentDanger);
    }
    return std::nullopt;
}

// The dot speaks by colour alone, so its meaning follows the label in words for a screen reader.
QString chipAccessibilityText(const ChipEngine::ChipState& chip)
{
    switch (chip.accent) {
    case ChipEngine::ChipAccent::None:
        return chip.label;
    case ChipEngine::ChipAccent::DayStale:
        return chip.label + QStringLiteral(" — new day available");
    case ChipEngine::ChipAccent::WeeklyPending:
        return chip.label + QStringLiteral(" — weekly review pending");
    case ChipEngine::ChipAccent::Attention:
        return chip.label + QStringLiteral(" — integration needs reconnecting");
    }
    return chip.label;
}

// `sources` is const, but its members are references, so a tap can still change the stores behind
// them.
void performChipAction(const ChipEngine::ChipState& chip, const ChipSources& sources, AISessionManager& manager,
    const ChatEnvironment& environment, bool ensureSession)
{
    // With no getter or no client the event is dropped and the tap goes on.
    const auto track = [&](const QString& event) {
        if (Analytics* analytics = sources.analytics ? sources.analytics() : nullptr)
            analytics->track(event);
    };
    // The branches are chosen at compile time by the action's type. The last one takes whatever
    // type the branches above do not name, so a new kind of action lands in the settings unless it
    // gets a branch of its own.
    std::visit(
        [&](const auto& action) {
            using Action = std::decay_t<decltype(action)>;
            if constexpr (std::is_same_v<Action, ChipEngine::ChipAction::Ritual>) {
                // Morning planning also acknowledges the stale day, while the evening review just
                // records its event. Other ritual types pass both and go straight to the trigger.
                if (action.type == AISessionType::MorningPlanning) {
                    track(QStringLiteral("morning_start_triggered"));
                    sources.dayChange.acknowledgeDayStale();
                } else if (action.type == AISessionType::EveningReview) {
                    track(QStringLiteral("evening_close_triggered"));
                }
                // A ritual runs in the day's ritual session: open it first.
                if (!manager.currentSession())
                    manager.rituals().loadOrCreateRitualSession();
                manager.rituals().triggerRitual(action.type, false, std::nullopt, action.payload);
            } else if constexpr (std::is_same_v<Action, ChipEngine::ChipAction::Message>) {
                // With ensureSession false the message goes to the manager as it stands, whether
                // or not a session is open.
                if (ensureSession && !manager.currentSession()) {
                    if (const std::optional<QString> taskId = sources.selection.selectedTaskId())
                        manager.loadOrCreateTaskSession(*taskId);
                    else
                        manager.rituals().loadOrCreateRitualSession();
                }
                // The chip's label is itself the text of the message.
                manager.turns().sendMessageCancellable(chip.label, false);
            } else if constexpr (std::is_same_v<Action, ChipEngine::ChipAction::PlanTomorrow>) {
                sources.menus.showTomorrowPage();
            } else {
                sources.sidebar.setRequestedSettingsSection(QStringLiteral("integrations"));
                environment.openSettings();
            }
        },
        chip.action.value);
}

// --- Chip button ---------------------------------------------------------------

ChipButton::ChipButton(DesignContext& context, const ChipEngine::ChipState& chip, Style style, QWidget* parent)
    : QAbstractButton(parent)
    , context_(context)
    , chip_(chip)
    , style_(style)
    , fade_(new QVariantAnimation(this))
{
    setText(chip.label);
    setAccessibleName(chipAccessibilityText(chip));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // A layout may narrow the chip down to its least width, where the label
    // ends in an ellipsis; it does not hold the panel open wider.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(style == Style::Welcome ? DSFont::mdRegular() : DSFont::mdMedium());
    // setHovered sets both values and the duration again before it starts a fade; the easing curve
    // is what it keeps from here.
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setEasingCurve(QEasingCurve::OutQuad);
    fade_->setDuration(100);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(&context_, &DesignContext::appearanceChanged, this, [this] { update(); });
}

std::optional<QColor> ChipButton::accentColor() const
{
    return chipAccentColor(chip_.accent, context_);
}

// A running fade gives its own value. At any other time the amount follows hovered_, so a stopped
// or skipped fade still paints the right end state.
double ChipButton::hoverAmount() const
{
    if (fade_->state() == QAbstractAnimation::Running)
        return fade_->currentValue().toDouble();
    return hovered_ ? 1 : 0;
}

// The dot is 6 wide with a gap of 8 after it, so the label starts at 26 with an accent and at 12
// without.
double ChipButton::labelLeft() const
{
    return 12 + (accentColor() ? 6 + 8 : 0);
}

// toSize rounds, which could leave the chip a fraction too narrow, so one more point is added. A
// label 80.2 wide with a dot needs 26 + 80.2 + 12 = 118.2, which rounds to 118 and grows to 119.
QSize ChipButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const double vertical = style_ == Style::Welcome ? 8 : 6;
    return QSizeF(labelLeft() + metrics.horizontalAdvance(chip_.label) + 12, vertical * 2 + metrics.height())
        .toSize()
        .grownBy({0, 0, 1, 0});
}

// Room for the dot, the padding and a stub as wide as "Plan…". The smaller of the two widths is
// taken, so a label shorter than the stub does not get a least width above its sizeHint.
QSize ChipButton::minimumSizeHint() const
{
    const QSize whole = sizeHint();
    const int least = int(std::ceil(labelLeft() + QFontMetricsF(font()).horizontalAdvance(QStringLiteral("Plan…")) + 12));
    return {std::min(whole.width(), least), whole.height()};
}

// The 1 added back makes up for the rounding in sizeHint: at a width of 119 with a dot, 119 - 26 -
// 12 + 1 = 82 is left for a label of 80.2, which therefore shows whole.
QString ChipButton::shownLabel() const
{
    return QFontMetricsF(font()).elidedText(chip_.label, Qt::ElideRight, std::max(0.0, width() - labelLeft() - 12 + 1));
}

void ChipButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = context_.palette();
    const QRectF box = QRectF(rect());
    const QPen outline(context_.color(palette.borderDefault), 1);
    const qreal radius = style_ == Style::Welcome ? 6 : box.height() / 2;
    if (style_ == Style::Welcome) {
        QColor wash = context_.color(palette.bgElevated);
        // The wash reaches half the colour's own alpha: an opaque colour gets 0.25 halfway through
        // the fade and 0.5 at its end.
        wash.setAlphaF(wash.alphaF() * 0.5 * hoverAmount());
        paintBox(painter, box, radius, wash, outline);
    } else {
        paintBox(painter, box, radius, context_.color(palette.bgTertiary), outline);
    }

    double x = 12;
    if (const std::optional<QColor> dot = accentColor()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*dot);
        painter.drawEllipse(QRectF(x, height() / 2.0 - 3, 6, 6));
        x += 6 + 8;
    }
    painter.setFont(font());
    painter.setPen(context_.color(palette.textSecondary));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, shownLabel());
    if (hasFocus()) {
        painter.setPen(QPen(context_.color(palette.accentPrimary), 1.5));
        // The dot may have left its brush set, which would fill the ring's path and cover the
        // label.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outlineShape(box, radius));
    }
}

void ChipButton::enterEvent(QEnterEvent* event)
{
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void ChipButton::leaveEvent(QEvent* event)
{
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

void ChipButton::setHovered(bool hovered)
{
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    const double from = hoverAmount();
    fade_->stop();
    const int duration = context_.duration(100);
    // The fade is already stopped here, so hoverAmount answers from hovered_ and a repaint is
    // enough.
    if (duration <= 0) {
        update();
        return;
    }
    fade_->setStartValue(from);
    fade_->setEndValue(hovered ? 1.0 : 0.0);
    fade_->setDuration(duration);
    fade_->start();
}

}  // namespace wendril::chat
