/*
 * Draws a manager's toasts as cards stacked over a window's content. A container compares the
 * manager's list with its cards, builds cards for new toasts, sends removed ones out and places
 * the rest. Clicks on a card go back to the manager by toast id, and the card leaves only when the
 * manager's list changes. The containers share one static list, oldest first, by which they settle
 * which of them shows the toasts of a common manager. Cards are children of the content rather
 * than of the container, so the container has to show, hide, raise and delete them itself.
 */
#include "chrome/ToastViews.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVariantAnimation>

namespace wendril::design {

namespace {

// The row's margins and heightForWidth() both use these values, so the height that is asked for
// matches the layout.
constexpr int rowPaddingX = 12;
constexpr int rowPaddingY = 8;
constexpr int barHeight = 2;

}  // namespace

// --- One card -------------------------------------------------------------------

ToastItemView::ToastItemView(DesignContext& context, const Toast& toast, std::function<void()> onAction,
    std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , id_(toast.id)
    , hasAction_(bool(toast.action))
    , lifetime_(toast.action ? ToastManager::lifetimeWithAction : ToastManager::lifetime)
    , runDown_(new QVariantAnimation(this))
{

    auto* row = new QHBoxLayout(this);
    // The bar's height is added to the bottom margin so that the text and buttons stay clear of
    // the bar painted there.
    row->setContentsMargins(rowPaddingX, rowPaddingY, rowPaddingX, rowPaddingY + barHeight);
    row->setSpacing(8);

    message_ = new ElidedLabel(
        toast.message, DSFont::baseRegular(), context_.roleColor(&ThemePalette::textPrimary), this);
    message_->setMaxLines(2);
    message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    message_->setAccessibleName(toast.message);
    row->addWidget(message_, 1);

    // The button needs both parts, while the lifetime and the width limit look at the action
    // alone. A toast with an action but no label gets the longer-named limits, yet no button.
    if (toast.actionLabel && toast.action) {
        actionButton_ = new TextButton(
            *toast.actionLabel, DSFont::baseMedium(), context_.roleColor(&ThemePalette::accentText), this);
        actionButton_->setAccessibleName(*toast.actionLabel);
        // Out of the key loop: a toast comes and goes on its own, and the
        // keyboard that fell on its Undo would undo with the next Space.
        actionButton_->setFocusPolicy(Qt::NoFocus);
        connect(actionButton_, &QAbstractButton::clicked, this, [onAction] { onAction(); });
        row->addWidget(actionButton_);
    }

    dismissButton_ = new SymbolButton(
        QStringLiteral("xmark"), 10, context_.roleColor(&ThemePalette::textTertiary), this);
    dismissButton_->setAccessibleName(QStringLiteral("Dismiss"));
    dismissButton_->setFocusPolicy(Qt::NoFocus);
    connect(dismissButton_, &QAbstractButton::clicked, this, [onDismiss] { onDismiss(); });
    row->addWidget(dismissButton_);

    runDown_->setStartValue(1.0);
    runDown_->setEndValue(0.0);
    // The lifetime is in seconds and the animation wants milliseconds, so a lifetime of 5 would
    // give 5000.
    runDown_->setDuration(int(lifetime_ * 1000));
    runDown_->setEasingCurve(QEasingCurve::Linear);
    connect(runDown_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));

    setAttribute(Qt::WA_Hover, false);
    dsShadow(this, DSShadow::elevated());
}

double ToastItemView::progress() const
{
    // Before the first showing the bar counts as full, whatever the animation's own value is.
    if (!started_)
        return 1;
    return runDown_->currentValue().toDouble();
}

bool ToastItemView::isRunningDown() const
{
    return runDown_->state() == QAbstractAnimation::Running;
}

int ToastItemView::heightForWidth(int width) const
{
    // Repeats the row's arithmetic: side margins, one gap of 8 and the cross, then another gap of
    // 8 and the action button if there is one. For a width of 320 and a cross 18 wide, the message
    // gets 320 - 24 - 8 - 18 = 270. A change to the margins or spacing in the constructor must be
    // made here too.
    int inner = width - 2 * rowPaddingX - 8 - dismissButton_->sizeHint().width();
    if (actionButton_)
        inner -= 8 + actionButton_->sizeHint().width();
    // The floor of 10 keeps the label from being asked about a zero or negative width when the
    // content is very narrow.
    const int text = message_->heightForWidth(std::max(inner, 10));
    const int controls = std::max(dismissButton_->sizeHint().height(), actionButton_ ? actionButton_->sizeHint().height() : 0);
    // The taller of text and buttons decides: text 34 high beside buttons 18 high gives 34 + 16 +
    // 2 = 52.
    return std::max(text, controls) + 2 * rowPaddingY + barHeight;
}

void ToastItemView::showEvent(QShowEvent*)
{
    // Runs down once, from the first showing; nothing restarts it.
    if (started_)
        return;
    started_ = true;
    if (context_.reducesMotion()) {
        // No bar is seen for the whole life of the toast.
        runDown_->setCurrentTime(runDown_->duration());
        return;
    }
    runDown_->start();
}

void ToastItemView::paintEvent(QPaintEvent*)
{
    const ThemePalette& palette = context_.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(card, context_.color(palette.bgTertiary));

    // The bar has no track: the run-out part shows the card.
    painter.save();
    // Without the clip the bar's square ends would stick out past the card's rounded bottom
    // corners.
    painter.setClipPath(card);
    QColor bar = context_.color(palette.textTertiary);
    bar.setAlphaF(bar.alphaF() * 0.3f);
    painter.fillRect(QRectF(0, height() - barHeight, width() * progress(), barHeight), bar);
    painter.restore();

    painter.setPen(QPen(context_.color(palette.borderSubtle), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

// --- The container --------------------------------------------------------------

namespace {

// Every container, oldest first.
std::vector<ToastContainerView*>& containers()
{
    static std::vector<ToastContainerView*> all;
    return all;
}

}  // namespace

ToastContainerView::ToastContainerView(DesignContext& context, ToastManager& manager, QWidget* content)
    : QWidget(content)
    , context_(context)
    , manager_(manager)
{
    // The cards are the content's own children, so that only they take
    // clicks: around and between them, and beside a narrower card, a click
    // reaches the page; their shadows and their way in and out are drawn
    // all the same. The container itself only places them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(content->rect());
    content->installEventFilter(this);
    connect(&manager_, &ToastManager::toastsChanged, this, &ToastContainerView::sync);
    // The container must be in the list before settleAll(), which reaches containers only through
    // it. Cards made by sync() just before that are still hidden, as a new child widget is, and
    // settling shows them if this container is the one in front.
    containers().push_back(this);
    sync(false);
    raise();
    settleAll();
}

ToastContainerView::~ToastContainerView()
{
    // The cards belong to the content, so they would outlive the container, and their buttons call
    // back into it. A card that the content has already deleted reads as null here, and deleting
    // null does nothing.
    for (auto& [id, view] : items_)
        delete view.data();
    for (const QPointer<ToastItemView>& view : leaving_)
        delete view.data();
    std::erase(containers(), this);
    // Later: the others show again once this one is gone.
    QTimer::singleShot(0, [] { settleAll(); });
}

bool ToastContainerView::standsBack() const
{
    const std::vector<ToastContainerView*>& all = containers();
    // The search starts at this container's own place, so only ones made later can push it back.
    // With a window's container A and then a sheet's B over the same manager, A stands back while
    // B's content is visible, and B does not.
    for (auto later = std::find(all.begin(), all.end(), this); later != all.end(); ++later) {
        if (*later != this && &(*later)->manager_ == &manager_ && (*later)->parentWidget()->isVisible())
            return true;
    }
    return false;
}

void ToastContainerView::settleAll()
{
    for (ToastContainerView* container : containers())
        container->settle();
}

void ToastContainerView::settle()
{
    const bool back = standsBack();
    // isHidden() tells whether this widget itself was hidden, not whether it can be seen. A
    // container in a window that is not yet on screen therefore still counts as showing, and is
    // not settled again for nothing.
    if (back == isHidden())
        return;
    setVisible(!back);
    for (auto& [id, view] : items_)
        if (view)
            view->setVisible(!back);
    for (const QPointer<ToastItemView>& view : leaving_)
        if (view)
            view->setVisible(!back);
    if (!back)
        raiseCards();
}

void ToastContainerView::raiseCards()
{
    // The container goes up first and the cards after it, so the cards end above it.
    raise();
    for (const auto& [id, view] : items_)
        if (view)
            view->raise();
}

std::vector<ToastItemView*> ToastContainerView::items() const
{
    std::vector<ToastItemView*> result;
    // The manager's list gives the order, since items_ is a map sorted by id. A toast that has no
    // card yet, or whose card was deleted, is passed over.
    for (const Toast& toast : manager_.toasts()) {
        if (ToastItemView* view = item(toast.id))
            result.push_back(view);
    }
    return result;
}

ToastItemView* ToastContainerView::item(const QUuid& id) const
{
    const auto found = items_.find(id);
    return found == items_.end() ? nullptr : found->second.data();
}

bool ToastContainerView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // Cards follow a resize at once; an animation for each step would trail behind the edge
        // being dragged.
        relayout(false);
    }
    // A content coming on screen or leaving it hands the toasts over.
    if (watched == parent() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        QTimer::singleShot(0, this, [] { settleAll(); });
    // The event is only watched, so the content still gets it.
    return false;
}

void ToastContainerView::sync(bool animated)
{
    // Cards for new toasts, entering from below; cards of removed ones leave.
    std::map<QUuid, QPointer<ToastItemView>> kept;
    std::vector<ToastItemView*> entering;
    for (const Toast& toast : manager_.toasts()) {
        if (ToastItemView* existing = item(toast.id)) {
            kept[toast.id] = existing;
            continue;
        }
        // The callbacks hold the id by value, since the card lives on after the loop's reference
        // to the toast has ended.
        const QUuid id = toast.id;
        auto* view = new ToastItemView(context_, toast, [this, id] { manager_.runAction(id); },
            [this, id] { manager_.dismiss(id); }, parentWidget());
        kept[id] = view;
        entering.push_back(view);
    }
    for (auto& [id, view] : items_) {
        if (view && !kept.count(id))
            leave(view, animated);
    }
    // This has to come before items(), which finds cards through items_; otherwise new cards would
    // be missing from the layout and removed ones looked up in vain.
    items_ = std::move(kept);

    const std::vector<ToastItemView*> order = items();
    const std::vector<QRect> targets = targetGeometries(order);
    for (ToastItemView* view : entering) {
        const auto index = size_t(std::find(order.begin(), order.end(), view) - order.begin());
        const QRect target = index < targets.size() ? targets[index] : QRect();
        // An entering card starts with its top on the container's lower edge: in a height of 600
        // with a target top of 532, it is moved down by 68. The relayout() below then brings it
        // up.
        view->setGeometry(animated ? target.translated(0, height() - target.top()) : target);
        // A card made while the container stands back stays hidden until settle() shows it.
        view->setVisible(!isHidden());
        if (animated) {
            // Fades in while it moves up; the shadow comes back once it is in.
            auto* fade = new QGraphicsOpacityEffect(view);
            fade->setOpacity(0);
            // A widget has one graphics effect at a time, so the fade replaces the shadow set in
            // the card's constructor.
            view->setGraphicsEffect(fade);
            auto* opacity = new QPropertyAnimation(fade, "opacity", view);
            opacity->setDuration(DSAnimation::slowAnimation.milliseconds);
            opacity->setEasingCurve(DSAnimation::slowAnimation.curve);
            opacity->setStartValue(0.0);
            opacity->setEndValue(1.0);
            QPointer<ToastItemView> guard(view);
            connect(opacity, &QAbstractAnimation::finished, view, [guard] {
                // That attribute is set by leave(). A card that is already on its way out must
                // keep its leaving fade, which a new shadow would replace.
                if (guard && !guard->testAttribute(Qt::WA_TransparentForMouseEvents))
                    dsShadow(guard, DSShadow::elevated());
            });
            opacity->start(QAbstractAnimation::DeleteWhenStopped);
        }
    }
    relayout(animated);
    raiseCards();
}

std::vector<QRect> ToastContainerView::targetGeometries(const std::vector<ToastItemView*>& order) const
{
    // The stack is as wide as its widest card; narrower cards are centred
    // on it; the oldest card sits lowest.
    const int available = std::max(0, width() - 2 * padding);
    int stackWidth = 0;
    for (ToastItemView* view : order)
        stackWidth = std::max(stackWidth, std::min(view->widthLimit(), available));
    std::vector<QRect> rects(order.size());
    int bottom = height() - padding;
    // Counts down from the last entry, which sits lowest, and does nothing for an empty list. In a
    // height of 600 the lowest card ends at 584; if it is 52 high, the next one ends at 584 - 52 -
    // 8 = 524.
    for (size_t i = order.size(); i-- > 0;) {
        const int cardWidth = std::min(order[i]->widthLimit(), available);
        const int cardHeight = order[i]->heightForWidth(cardWidth);
        rects[i] = QRect(width() - padding - stackWidth + (stackWidth - cardWidth) / 2, bottom - cardHeight,
            cardWidth, cardHeight);
        bottom -= cardHeight + spacing;
    }
    return rects;
}

void ToastContainerView::relayout(bool animated)
{
    const std::vector<ToastItemView*> order = items();
    const std::vector<QRect> targets = targetGeometries(order);
    for (size_t i = 0; i < order.size(); ++i) {
        ToastItemView* view = order[i];
        const QRect target = targets[i];
        if (animated && view->geometry() != target) {
            auto* move = new QPropertyAnimation(view, "geometry", view);
            move->setDuration(DSAnimation::slowAnimation.milliseconds);
            move->setEasingCurve(DSAnimation::slowAnimation.curve);
            // No start value is given, so the move begins from wherever the card is now, even
            // halfway through its way in.
            move->setEndValue(target);
            move->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            view->setGeometry(target);
        }
    }
}

void ToastContainerView::leave(ToastItemView* view, bool animated)
{
    if (!animated) {
        view->hide();
        view->deleteLater();
        return;
    }
    // Out through the bottom edge, fading.
    view->setGraphicsEffect(nullptr);
    auto* fade = new QGraphicsOpacityEffect(view);
    view->setGraphicsEffect(fade);
    auto* group = new QParallelAnimationGroup(view);
    auto* move = new QPropertyAnimation(view, "pos", group);
    move->setDuration(DSAnimation::slowAnimation.milliseconds);
    move->setEasingCurve(DSAnimation::slowAnimation.curve);
    // Only the vertical position changes. The container covers the content from its origin, so its
    // height is also the content's bottom edge in the card's coordinates.
    move->setEndValue(QPoint(view->x(), height()));
    auto* opacity = new QPropertyAnimation(fade, "opacity", group);
    opacity->setDuration(DSAnimation::slowAnimation.milliseconds);
    opacity->setEasingCurve(DSAnimation::slowAnimation.curve);
    opacity->setStartValue(1.0);
    opacity->setEndValue(0.0);
    group->addAnimation(move);
    group->addAnimation(opacity);
    QPointer<ToastItemView> guard(view);
    connect(group, &QAbstractAnimation::finished, view, [guard] {
        if (guard)
            guard->deleteLater();
    });
    // Stops clicks on a card whose toast is gone, and tells a fade-in that is still to finish not
    // to bring the shadow back.
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    group->start();
    // The card is no longer in items_, so this list is how settle() can still hide it and the
    // destructor delete it. An entry turns null once its card is gone.
    leaving_.push_back(view);
}

}  // namespace wendril::design
