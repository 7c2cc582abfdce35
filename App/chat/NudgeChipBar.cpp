/*
 * Shows one suggestion chip for the current session and animates both the row's coming and going
 * and the chip's hop. Changes to the session, messages, task, active queries or chip inputs run
 * refresh(), which compares the chip from activeChip() with the drawn one and rebuilds only on a
 * difference. The presence glide drives present(), which fades, shifts and finally collapses the
 * row, while the spring drives offset_, which placeChip() turns into a position. button_ is the
 * live chip and leaving_ the one fading out, so a widget handed to leaving_ must be cleared from
 * button_.
 */
#include "chat/NudgeChipBar.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Motion.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/ChipContextStore.h"

#include "assistant/ActionHistory.h"
#include "models/AIMessage.h"
#include "models/AISession.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "state/DayChange.h"
#include "state/DaySettling.h"
#include "viewlogic/EmptyState.h"

#include <QTimer>
#include <QVariantAnimation>

namespace wendril::chat {

using namespace design;

PemmoNudgeChipBar::PemmoNudgeChipBar(const ChipSources& sources, AISessionManager& manager, DesignContext& context,
    const ChatEnvironment& environment, QWidget* parent)
    : QWidget(parent)
    , sources_(sources)
    , manager_(manager)
    , context_(context)
    , environment_(environment)
    , bounce_(new QTimer(this))
    , spring_(new QVariantAnimation(this))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    bounce_->setSingleShot(true);
    // The timer is single-shot; setLifted() rearms it after each flip, which keeps the hop
    // repeating.
    connect(bounce_, &QTimer::timeout, this, [this] { setLifted(!lifted_); });
    // The hop: a spring of response 0.4 s and damping fraction 0.4, which
    // overshoots and settles in a few swings.
    const Motion::Spring hop = Motion::spring<0.4, 0.4>();
    spring_->setEasingCurve(hop.curve);
    spring_->setDuration(hop.milliseconds);
    connect(spring_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        offset_ = value.toDouble();
        placeChip();
    });
    // The row fades and rises in also while motion is reduced; only the
    // chip's bounce stops.
    presence_ = new Motion::Glide(
        this, context, 0, DSAnimation::normalAnimation, [this](double shown) { present(shown); }, MotionKind::Fade);
    const auto again = [this] { refresh(); };
    connect(&manager_, &AISessionManager::currentSessionChanged, this, again);
    connect(&manager_, &AISessionManager::messagesChanged, this, again);
    connect(&manager_, &AISessionManager::contextTaskChanged, this, again);
    connect(&manager_.turns(), &AITurns::activeQueriesChanged, this, again);
    onChipInputsChanged(sources_, this, again);
    // Comes last because refresh() reads presence_, so the glide has to exist by now.
    refresh();
}

std::optional<ChipEngine::ChipState> PemmoNudgeChipBar::activeChip() const
{
    const std::optional<AISession>& session = manager_.currentSession();
    if (!session)
        return std::nullopt;
    const QList<AIMessage>& messages = manager_.messages();
    const bool hasMessages = !messages.isEmpty();
    const AIMessage* last = nullptr;
    // Action rows are passed over for the age and the pending text, yet still count in
    // hasMessages: a session holding nothing else has messages but no age.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        if (!PemmoActionHistory::isActionRow(messages[i])) {
            last = &messages[i];
            break;
        }
    }
    const QDateTime now = sources_.clock.now();
    // In seconds: a message stamped 90,000 ms ago gives 90.0.
    const std::optional<double> age
        = last ? std::optional<double>(last->timestamp.msecsTo(now) / 1000.0) : std::nullopt;
    // Set only while the user's message is the latest one, so a reply after it clears it.
    const std::optional<QString> pending
        = last && last->role == AIMessage::Role::user ? std::optional<QString>(last->content) : std::nullopt;
    const ChipEngine engine = chipEngine(sources_);
    if (session->type == AISession::SessionType::ritual)
        return engine.floatingNudgeChip(session->type, hasMessages, age, pending, chipContext(sources_),
            sources_.settling.lastMorningPlanDate, sources_.settling.lastClosedDate, sources_.settling.lastWeeklyReviewDate, weeklyReviewDay(sources_.preferences), now);
    if (session->type == AISession::SessionType::task) {
        const bool overdue = manager_.contextTask() && manager_.contextTask()->isOverdue(now, sources_.calendar());
        return engine.taskSessionChip(hasMessages, age, overdue);
    }
    return std::nullopt;
}

void PemmoNudgeChipBar::handleChipTap(const ChipEngine::ChipState& chip)
{
    performChipAction(chip, sources_, manager_, environment_, /*ensureSession=*/false);
}

bool PemmoNudgeChipBar::isBouncing() const
{
    // The timer also runs while the chip rests between hops, so this holds for the whole cycle.
    return bounce_->isActive() || lifted_;
}

void PemmoNudgeChipBar::refresh()
{
    std::optional<ChipEngine::ChipState> chip = activeChip();
    if (manager_.turns().isCurrentSessionStreaming())
        chip.reset();
    // An unchanged chip is left alone; rebuilding it on every message change would restart its
    // hop.
    const bool same = chip && button_ && button_->chip().label == chip->label && button_->chip().accent == chip->accent
        && button_->chip().isInsistent == chip->isInsistent && button_->chip().action == chip->action;
    if (same)
        return;
    if (!chip && !button_) {
        // Nothing shown, or already going.
        if (!leaving_ && presence_->value() <= 0)
            present(0);
        return;
    }
    // The row comes in from the bottom edge fading in, and goes the same
    // way; one chip giving way to another changes in place.
    const bool arriving = presence_->target() == 0;
    // A chip still fading out goes at once. The glide's value is not reset, so its successor takes
    // over at the presence left, say 0.4.
    dropLeaving();
    if (button_) {
        if (!chip && presence_->value() > 0) {
            // It stays drawn, deaf to the pointer, until it has gone.
            leaving_ = button_;
            leaving_->setAttribute(Qt::WA_TransparentForMouseEvents);
        } else {
            // The chip may be going while its own click is still being handled.
            button_->hide();
            button_->setParent(nullptr);
            button_->deleteLater();
        }
        // present() collapses the row only while button_ is null, so this must be cleared before
        // the glide gets back to 0.
        button_ = nullptr;
    }
    bounce_->stop();
    spring_->stop();
    lifted_ = false;
    offset_ = 0;
    if (!chip) {
        if (presence_->value() > 0)
            presence_->to(0);
        else
            present(0);
        return;
    }
    button_ = new ChipButton(context_, *chip, ChipButton::Style::Nudge, this);
    connect(button_, &QAbstractButton::clicked, this, [this, tapped = *chip] { handleChipTap(tapped); });
    // 8 above and 8 below: a chip 28 high makes a row of 44, and the lift of 4 stays within the
    // upper margin.
    setFixedHeight(button_->sizeHint().height() + 16);
    show();
    button_->show();
    placeChip();
    if (arriving)
        present(presence_->value());
    presence_->to(1);
    // The bounce reads reduce motion when it starts.
    if (chip->isInsistent && !context_.reducesMotion())
        setLifted(true);
}

void PemmoNudgeChipBar::setLifted(bool lifted)
{
    spring_->stop();
    // Motion reduced since the bounce began: the chip stands still at rest.
    if (context_.duration(spring_->duration()) <= 0) {
        lifted_ = false;
        offset_ = 0;
        placeChip();
        // Returning without rearming the timer ends the bounce.
        return;
    }
    lifted_ = lifted;
    // Starts from where the chip is now, so a flip in mid-swing doesn't make it jump.
    spring_->setStartValue(offset_);
    spring_->setEndValue(lifted ? -4.0 : 0.0);
    spring_->start();
    bounce_->start(lifted ? liftMs : restMs);
}

void PemmoNudgeChipBar::dropLeaving()
{
    if (!leaving_)
        return;
    leaving_->hide();
    leaving_->setParent(nullptr);
    leaving_->deleteLater();
    leaving_ = nullptr;
}

void PemmoNudgeChipBar::present(double shown)
{
    auto* effect = qobject_cast<Motion::ShiftFadeEffect*>(graphicsEffect());
    // Zero with a live button_ is the start of an arrival: the row keeps its height and is drawn
    // at opacity 0.
    if (shown <= 0 && !button_) {
        setGraphicsEffect(nullptr);
        dropLeaving();
        setFixedHeight(0);
        hide();
        return;
    }
    if (shown >= 1) {
        // Qt deletes the installed effect here, so `effect` must not be used afterwards.
        setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new Motion::ShiftFadeEffect(this);
        setGraphicsEffect(effect);
    }
    effect->setOpacity(shown);
    // In a row 44 high, 0.25 shown puts it 33 down, and the shift shrinks to nothing as it nears
    // 1.
    effect->setOffset(QPointF(0, (1 - shown) * height()));
}

double PemmoNudgeChipBar::presence() const
{
    return presence_->value();
}

double PemmoNudgeChipBar::presenceOffset() const
{
    const auto* effect = qobject_cast<const Motion::ShiftFadeEffect*>(graphicsEffect());
    return effect ? effect->offset().y() : 0;
}

void PemmoNudgeChipBar::placeChip()
{
    if (!button_)
        return;
    const QSize size = button_->sizeHint();
    const int x = std::max(12, (width() - size.width()) / 2);
    // A 200 wide chip sits at x 50 in a 300 wide bar; in a 150 wide bar it starts at 12 and is cut
    // to 126.
    button_->setGeometry(x, 8 + int(std::lround(offset_)), std::min(size.width(), std::max(0, width() - 24)), size.height());
}

void PemmoNudgeChipBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChip();
}

}  // namespace wendril::chat
