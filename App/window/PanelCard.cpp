/*
 * Works out which right-hand panel the application state calls for and runs the card that hosts
 * it. A drag on the handle becomes a ratio that is stored in the preferences, and fitTo reads it
 * back to set the width, so the stored share and the width on screen stay in step. show swaps the
 * content, while setShown brings the card in and out; both hand the keyboard back through the
 * place noted when focus entered the card. fitTo has to be told the window's width before a drag,
 * because the drag reuses it.
 */
#include "window/PanelCard.h"

#include "chat/PemmoPanelView.h"
#include "design/Boxes.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Motion.h"
#include "detail/BatchActionsPanel.h"
#include "detail/DetailPanelView.h"
#include "goalviews/GoalsPanelView.h"
#include "pemmo/AISessionManager.h"
#include "platform/PreferenceStore.h"
#include "providers/ModelCatalog.h"
#include "state/AppState.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "viewlogic/PanelRules.h"
#include "window/ChatViewSources.h"
#include "window/DetailViewSources.h"
#include "window/GoalViewSources.h"
#include "window/MainContentRouter.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPixmap>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace wendril::window {

using namespace design;

namespace PanelLayout {

double available(double windowWidth, bool sidebarVisible)
{
    return sidebarVisible ? windowWidth - sidebarWidth : windowWidth;
}

double width(double windowWidth, bool sidebarVisible, double ratio)
{
    const double a = available(windowWidth, sidebarVisible);
    // The page's minimum is applied last and so wins over the panel's. With 960 available and a
    // ratio of 0.5 the panel gets 480; with 660 available the 330 is raised to 360, then cut to
    // 300 to leave the page its 360.
    return std::min(a - minimumPageWidth, std::max(minimumPanelWidth, a * ratio));
}

double ratioAfterDrag(double startWidth, double translation, double windowWidth, bool sidebarVisible)
{
    const double a = available(windowWidth, sidebarVisible);
    // The panel grows leftwards, so a negative translation widens it: from 480 with 960 available,
    // -100 gives 580 and a ratio of about 0.604, while -200 gives 680, capped at 600, and a ratio
    // of 0.625.
    double w = std::max(minimumPanelWidth, startWidth - translation);
    w = std::min(w, a - minimumPageWidth);
    // Without the test, a window no wider than the sidebar would divide by zero or store a
    // negative ratio.
    return a > 0 ? w / a : defaultRatio;
}

}  // namespace PanelLayout

// Only gathers the facts; which panel wins when several could show is settled in
// PanelVisibility::resolve.
std::optional<PanelVisibility::Content> resolvedPanelContent(const AppState& state)
{
    PanelVisibility::State input;
    input.isMultiSelect = state.selection().selectedTaskIds().size() > 1;
    input.selectedTaskId = state.selection().selectedTaskId();
    input.isPemmoMode = state.sidebar().panelModeRaw() == QLatin1String("pemmo");
    input.isPemmoOpen = state.sidebar().isPemmoOpen();
    input.isPemmoEnabled = state.session().isPemmoEnabled();
    input.isGoalsOpen = state.sidebar().isGoalsOpen();
    return PanelVisibility::resolve(input);
}

ResizeCursorArea::ResizeCursorArea(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::SizeHorCursor);
    setAccessibleName(QStringLiteral("Resize panel"));
}

void ResizeCursorArea::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Global coordinates, because the handle itself moves as the card is resized and a local
    // position would shift under the pointer.
    startX_ = event->globalPosition().x();
    Q_EMIT dragStarted();
}

void ResizeCursorArea::mouseMoveEvent(QMouseEvent* event)
{
    if (!startX_)
        return QWidget::mouseMoveEvent(event);
    // The distance is the total since the press, not the step since the last move, so receivers
    // must add it to the width the drag started with.
    const double translation = event->globalPosition().x() - *startX_;
    // A drag begins once it has moved a point.
    if (std::abs(translation) >= 1)
        Q_EMIT dragged(translation);
}

void ResizeCursorArea::mouseReleaseEvent(QMouseEvent* event)
{
    startX_.reset();
    QWidget::mouseReleaseEvent(event);
}

PanelCard::PanelCard(AppState& state, DesignContext& context, std::optional<double> fixedWidth, QWidget* parent)
    : QWidget(parent), state_(state), context_(context), fixedWidth_(fixedWidth)
{
    setObjectName(QStringLiteral("panelCard"));
    auto* layout = new QVBoxLayout(this);
    // Inside the card: 16 on top; outside it: 12 on the trailing edge and 12
    // above and below.
    layout->setContentsMargins(1, 12 + 16, 12 + 1, 12 + 1);
    handle_ = new ResizeCursorArea(this);
    handle_->setVisible(!fixedWidth_);
    // Kept for the whole drag: adding the total translation to the current width would count
    // earlier movement again.
    connect(handle_, &ResizeCursorArea::dragStarted, this, [this] { dragStartWidth_ = width_; });
    connect(handle_, &ResizeCursorArea::dragged, this, [this](double translation) {
        if (fixedWidth_)
            return;
        const double ratio =
            PanelLayout::ratioAfterDrag(dragStartWidth_, translation, windowWidth_, state_.sidebar().isSidebarVisible());
        // Stored before fitTo runs, since fitTo takes the ratio from the preferences.
        state_.preferences().setValue(PanelLayout::ratioKey, ratio);
        fitTo(windowWidth_);
    });
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    fade_ = new Motion::Glide(
        this, context_, 0, DSAnimation::normalAnimation, [this](double opacity) { applyOpacity(opacity); });
    // Where the keyboard was when it came into the card is where it goes
    // back to when the card or its content goes.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // Only an entry from outside counts. Focus leaving the card, or moving between two widgets
        // inside it, must not overwrite the noted place.
        if (!now || !isAncestorOf(now) || (old && isAncestorOf(old)))
            return;
        if (old && old->window() == window())
            keyboardReturn_.noteWidget(old);
        else
            keyboardReturn_.note(window());
    });
    setVisible(false);
}

// Called with the card itself when it hides and with the old content when that is replaced; a null
// `leaving` is allowed and moves nothing.
void PanelCard::giveKeyboardBack(QWidget* leaving)
{
    // The window's own focus widget, which is known even while the window is not the active one.
    QWidget* focus = window()->focusWidget();
    if (!leaving || !focus || !leaving->isAncestorOf(focus)) {
        // The keyboard is elsewhere, so it stays put. The note is dropped only when the whole card
        // goes; a change of content may still need it later.
        if (leaving == this)
            keyboardReturn_.forget();
        return;
    }
    // Focus can be set in an inactive window without focusChanged being sent, so there may be no
    // note yet.
    if (!keyboardReturn_.isNoted())
        keyboardReturn_.note(window());
    keyboardReturn_.giveBack(Qt::OtherFocusReason, leaving);
}

void PanelCard::setFixedPanelWidth(std::optional<double> fixedWidth)
{
    if (fixedWidth == fixedWidth_)
        return;
    fixedWidth_ = fixedWidth;
    handle_->setVisible(!fixedWidth_);
    // A fade under way goes on in the new place's manner.
    if (graphicsEffect())
        applyOpacity(fade_->value());
    // A proportional width means nothing until the window's width is known; a fixed one can be
    // applied at once.
    if (fixedWidth_ || windowWidth_ > 0)
        fitTo(windowWidth_);
}

void PanelCard::applyOpacity(double opacity)
{
    // The effect draws the card off screen: only while it fades. The
    // planner's card also comes in from the page's trailing edge as it
    // fades in, and goes back there.
    if (opacity >= 1) {
        setGraphicsEffect(nullptr);
    } else if (fixedWidth_) {
        // The cast gives null both when there is no effect and when the other kind is installed.
        // Setting a new effect makes Qt delete the old one, so a change of place during a fade
        // swaps them cleanly.
        auto* effect = qobject_cast<Motion::ShiftFadeEffect*>(graphicsEffect());
        if (!effect) {
            effect = new Motion::ShiftFadeEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
        // At opacity 0.25 a card 360 wide is drawn 270 to the right of its place; at 1 it would be
        // 0.
        effect->setOffset(QPointF((1 - opacity) * width(), 0));
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    }
    // A fade in starts at 0 too, so the card is hidden only when it is meant to go.
    if (opacity <= 0 && !shown_)
        setVisible(false);
}

void PanelCard::setShown(bool shown, bool animated)
{
    // A repeated hide still passes while the card is visible, so that a hide without animation can
    // cut short a fade out under way.
    if (shown == shown_ && (shown || !isVisible()))
        return;
    shown_ = shown;
    // Done before hiding, because Qt moves focus to a widget of its own choosing when the focused
    // one is hidden.
    if (!shown)
        giveKeyboardBack(this);
    if (!animated) {
        fade_->jumpTo(shown ? 1 : 0);
        setVisible(shown);
        return;
    }
    if (shown) {
        // Sets the effect up at the current opacity first; otherwise the card could be painted
        // once at full strength.
        applyOpacity(fade_->value());
        setVisible(true);
    }
    fade_->to(shown ? 1 : 0);
}

void PanelCard::setMotion(AnimationToken token)
{
    fade_->setToken(token);
}

double PanelCard::opacity() const
{
    return fade_->value();
}

double PanelCard::slideOffset() const
{
    const auto* effect = qobject_cast<const Motion::ShiftFadeEffect*>(graphicsEffect());
    return effect ? effect->offset().x() : 0;
}

void PanelCard::show(const PanelVisibility::Content& content, int selectedCount)
{
    QString identity;
    switch (content.kind) {
    case PanelVisibility::Content::Kind::Detail: identity = content.taskId; break;
    // The count is part of the identity: going from 3 selected tasks to 4 turns batch-3 into
    // batch-4 and rebuilds the view.
    case PanelVisibility::Content::Kind::Batch: identity = QStringLiteral("batch-%1").arg(selectedCount); break;
    case PanelVisibility::Content::Kind::Pemmo: identity = QStringLiteral("pemmo"); break;
    case PanelVisibility::Content::Kind::Goals: identity = QStringLiteral("goals"); break;
    }
    // Updated ahead of the early return, so content() is current even when the view is kept.
    content_ = content;
    const std::optional<QString> selected = state_.selection().selectedTaskId();
    const std::optional<QString> shownBefore = std::exchange(shownFor_, selected);
    // True only when the selection has moved to another task and the new content is about the
    // selection, not the assistant or the goals.
    const bool chosen = selected && selected != shownBefore
        && (content.kind == PanelVisibility::Content::Kind::Detail || content.kind == PanelVisibility::Content::Kind::Batch);
    if (view_ && identity == identity_)
        return;
    identity_ = identity;
    // The old panel gives way to the new with a fade.
    QPixmap before;
    QRect area;
    // The picture is taken only if the old view can be seen and motion has a length; a null
    // picture later means no crossfade.
    if (view_ && isVisible() && context_.duration(DSAnimation::normalAnimation.milliseconds) > 0) {
        before = view_->grab();
        area = view_->geometry();
    }
    // The keyboard in the content going: to the row of the task chosen on
    // the page, the one the new content shows, before the content goes (so
    // that it never lands anywhere in between); else back where it was.
    QWidget* focus = window()->focusWidget();
    // toChosenTask_ moves the focus as it answers, so it must come last, after the tests that the
    // keyboard really is in the old content.
    if (chosen && toChosenTask_ && view_ && focus && view_->isAncestorOf(focus) && toChosenTask_())
        keyboardReturn_.forget();
    else
        giveKeyboardBack(view_);
    // The assistant's panel is set aside while another shows, with what was
    // typed in it and not sent, and comes back as it was.
    if (view_ && view_ == pemmoView_)
        view_->hide();
    else
        delete view_;
    view_ = nullptr;
    switch (content.kind) {
    case PanelVisibility::Content::Kind::Detail:
        view_ = new detail::DetailPanelView(detailPanelSources(state_), context_, content.taskId, this);
        break;
    case PanelVisibility::Content::Kind::Batch: view_ = new detail::BatchActionsPanel(batchActionsSources(state_), context_, this); break;
    case PanelVisibility::Content::Kind::Pemmo: {
        // The QPointer turns null if the view is destroyed, in which case a new one is built.
        if (pemmoView_) {
            view_ = pemmoView_;
            break;
        }
        chat::ChatEnvironment environment;
        environment.modelCatalog = state_.modelCatalog();
        view_ = new chat::PemmoPanelView(pemmoPanelSources(state_), state_.aiSessionManager(), context_, std::move(environment), this);
        pemmoView_ = view_;
        break;
    }
    case PanelVisibility::Content::Kind::Goals:
        view_ = new goals::GoalsPanelView(goalsPanelSources(state_), context_, design::BannerDialogs::messageBoxes(), this);
        break;
    }
    view_->setProperty("identity", identity);
    // A view that was set aside never left the layout, so only new ones are added.
    if (layout()->indexOf(view_) < 0)
        static_cast<QVBoxLayout*>(layout())->addWidget(view_);
    view_->show();
    if (!before.isNull())
        Motion::crossfade(this, area, before, context_, DSAnimation::normalAnimation);
}

void PanelCard::fitTo(double windowWidth)
{
    // Remembered even at a fixed width, so that setFixedPanelWidth can return to the proportional
    // width without being told it again.
    windowWidth_ = windowWidth;
    // An unset preference would read as 0 and shrink the panel to its minimum, hence the check for
    // a valid value.
    const double ratio = state_.preferences().value(PanelLayout::ratioKey).isValid()
        ? state_.preferences().value(PanelLayout::ratioKey).toDouble()
        : PanelLayout::defaultRatio;
    width_ = fixedWidth_ ? *fixedWidth_ : PanelLayout::width(windowWidth, state_.sidebar().isSidebarVisible(), ratio);
    // Only the widget's width is rounded; width_ keeps the fraction for the next drag.
    setFixedWidth(int(std::round(width_)));
}

void PanelCard::resizeEvent(QResizeEvent* event)
{
    // Leaves 24 free at each end: a card 700 high gets a handle of 652. A very short card gets 0
    // rather than a negative height.
    handle_->setGeometry(0, 12 + 12, 12, std::max(0, height() - 24 - 24));
    handle_->raise();
    QWidget::resizeEvent(event);
}

void PanelCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset matches the layout's outer 12s; the 1 left over in the margins keeps the content
    // off the border.
    paintBox(painter, QRectF(rect()).adjusted(0, 12, -12, -12), 12, context_.color(context_.palette().bgSecondary),
        QPen(context_.color(context_.palette().borderSubtle), 1));
}

}  // namespace wendril::window
