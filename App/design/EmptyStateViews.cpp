/*
 * Builds what is shown in place of missing content: a message with an optional button, a delayed
 * loading line, one-line rows and a slot for drops. GatedEmptyState swaps between the loading line
 * and a caller-built view when a change to one of its two flags alters what EmptyStateGate
 * answers. LoadingDelayReveal keeps its widget in the layout but transparent until a timer,
 * started by the widget's Show event, runs out. Colours come from the DesignContext, and the texts
 * double as accessible names.
 */
#include "design/EmptyStateViews.h"
#include "design/Boxes.h"
#include "design/AccessibilityActions.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Motion.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace wendril::design {

namespace {

// The widget is the receiver, so Qt drops the connection when it is destroyed. The empty qOverload
// picks the update() without arguments.
void redrawOnAppearance(DesignContext& context, QWidget* widget)
{
    QObject::connect(&context, &DesignContext::appearanceChanged, widget, qOverload<>(&QWidget::update));
}

}  // namespace

// --- EmptyStateView ---------------------------------------------------------------

EmptyStateView::EmptyStateView(DesignContext& context, EmptyState state, Options options, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , state_(std::move(state))
    , options_(std::move(options))
    , block_(new QWidget(this))
{
    auto* column = new QVBoxLayout(block_);
    column->setContentsMargins(24, 0, 24, 0);
    column->setSpacing(0);

    // The head reads as its title: the symbol is decoration.
    auto* head = new QWidget(block_);
    auto* headColumn = new QVBoxLayout(head);
    headColumn->setContentsMargins(0, 0, 0, 0);
    headColumn->setSpacing(12);
    auto* symbol = new SymbolView(state_.symbol, 48, context.roleColor(&ThemePalette::textTertiary), head);
    symbol->setAccessibleName(QString());
    headColumn->addWidget(symbol, 0, Qt::AlignHCenter);
    const QFont& titleFont
        = state_.style == EmptyState::Style::Finish ? DSFont::editorialTitle() : DSFont::lgSemibold();
    title_ = new ElidedLabel(state_.title, titleFont, context.roleColor(&ThemePalette::textSecondary), head);
    title_->setMaxLines(3);
    title_->setTextAlignment(Qt::AlignHCenter);
    headColumn->addWidget(title_);
    head->setAccessibleName(state_.title);
    setAccessibleElement(head);
    column->addWidget(head);

    // The gap belongs to the note, so a state without one leaves no empty space.
    if (state_.note) {
        column->addSpacing(4);
        note_ = new ElidedLabel(*state_.note, DSFont::baseRegular(), context.roleColor(&ThemePalette::textSecondary),
            block_);
        note_->setMaxLines(4);
        note_->setTextAlignment(Qt::AlignHCenter);
        note_->setAccessibleName(*state_.note);
        column->addWidget(note_);
    }
    // Needs both a title and a callback: calling an empty std::function throws, so a title alone
    // gets no button.
    if (state_.actionTitle && options_.action) {
        column->addSpacing(16);
        action_ = new TextButton(*state_.actionTitle, DSFont::baseMedium(), context.roleColor(&ThemePalette::accentText),
            block_);
        action_->setLinkCursor(true);
        connect(action_, &QAbstractButton::clicked, this, [this] { options_.action(); });
        column->addWidget(action_, 0, Qt::AlignHCenter);
    }

    auto* outside = new QVBoxLayout(this);
    outside->setSpacing(0);
    if (options_.fillsSpace) {
        // Equal stretches centre the block in the space above the inset, so an inset of 48 lifts
        // it by 24.
        outside->setContentsMargins(0, 0, 0, options_.bottomInset);
        outside->addStretch(1);
        outside->addWidget(block_);
        outside->addStretch(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    } else {
        outside->setContentsMargins(0, 0, 0, 0);
        outside->addWidget(block_);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    if (options_.fadesIn) {
        // The block starts fully transparent and stays so until showEvent() runs the fade. A
        // widget has one effect at a time, so another set on block_ would delete this one.
        fade_ = new QGraphicsOpacityEffect(block_);
        fade_->setOpacity(0);
        block_->setGraphicsEffect(fade_);
    }
    redrawOnAppearance(context, this);
}

double EmptyStateView::opacity() const
{
    return fade_ ? fade_->opacity() : 1.0;
}

void EmptyStateView::showEvent(QShowEvent*)
{
    // A widget gets a show event each time it reappears; the flag limits the fade and the
    // announcement to the first. A view without fadesIn returns here too and announces nothing.
    if (!options_.fadesIn || hasFadedIn_)
        return;
    hasFadedIn_ = true;
    // The animation's callback may outlive the effect, so it holds a guarded pointer that turns
    // null when the effect is deleted.
    QPointer<QGraphicsOpacityEffect> fade = fade_;
    Motion::animate(block_, context_, 0.0, 1.0, DSAnimation::slowAnimation, [fade](const QVariant& value) {
        if (fade)
            fade->setOpacity(value.toDouble());
    });
    context_.announce(this, state_.title);
}

// --- LoadingDelayReveal -----------------------------------------------------------

LoadingDelayReveal* LoadingDelayReveal::apply(QWidget* content)
{
    // The result is a child of `content` and goes away with it, so the caller need not delete it.
    return new LoadingDelayReveal(content);
}

// Takes the accessible name first, since setRevealed(false) at the end blanks it. Apply it before
// the content is shown: the delay starts on a Show event, not here.
LoadingDelayReveal::LoadingDelayReveal(QWidget* content)
    : QObject(content)
    , content_(content)
    , hide_(new QGraphicsOpacityEffect(content))
    , delay_(new QTimer(this))
    , name_(content->accessibleName())
{
    content->setGraphicsEffect(hide_);
    delay_->setSingleShot(true);
    delay_->setTimerType(Qt::PreciseTimer);
    delay_->setInterval(std::chrono::duration_cast<std::chrono::milliseconds>(EmptyStateGate::loadingLineDelay));
    connect(delay_, &QTimer::timeout, this, [this] { setRevealed(true); });
    content->installEventFilter(this);
    setRevealed(false);
}

bool LoadingDelayReveal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_) {
        // Each show starts the wait over, and hiding stops it, so content that comes and goes
        // within the delay is not seen.
        if (event->type() == QEvent::Show) {
            setRevealed(false);
            delay_->start();
        } else if (event->type() == QEvent::Hide) {
            delay_->stop();
        }
    }
    // Events are just watched; false lets them go on to the widget.
    return false;
}

void LoadingDelayReveal::setRevealed(bool revealed)
{
    const bool changed = isRevealed_ != revealed;
    isRevealed_ = revealed;
    // Shown at once, without a fade.
    hide_->setOpacity(revealed ? 1.0 : 0.0);
    if (revealed) {
        content_->setAccessibleName(name_);
    } else {
        // A repeated call with false finds the name already blank; without this check it would
        // wipe the saved one. The constructor's call and the first Show are such a pair, and the
        // timeout then restores the name.
        if (!content_->accessibleName().isEmpty())
            name_ = content_->accessibleName();
        content_->setAccessibleName(QString());
    }
    // Going back to hidden gives no signal, nor does a repeated reveal.
    if (changed && revealed)
        Q_EMIT this->revealed();
}

// --- LoadingLineView --------------------------------------------------------------

LoadingLineView::LoadingLineView(DesignContext& context, const QString& text, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , line_(new QWidget(this))
{
    auto* row = new QHBoxLayout(line_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new Spinner(context, context.roleColor(&ThemePalette::textSecondary), line_));
    auto* label = new ElidedLabel(text, DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary), line_);
    row->addWidget(label);
    line_->setAccessibleName(text);
    // One element: its name reads the text its label shows.
    setAccessibleElement(line_);
    // Applied after the name is set, since it saves that name and blanks it until the delay ends.
    reveal_ = LoadingDelayReveal::apply(line_);

    auto* outside = new QVBoxLayout(this);
    outside->setContentsMargins(0, 0, 0, 48);
    outside->addStretch(1);
    outside->addWidget(line_, 0, Qt::AlignHCenter);
    outside->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// --- GatedEmptyState --------------------------------------------------------------

GatedEmptyState::GatedEmptyState(DesignContext& context, std::function<QWidget*()> content, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , build_(std::move(content))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Runs last, as refresh() adds to the layout made above.
    refresh();
}

bool GatedEmptyState::isOpen() const
{
    return EmptyStateGate::phase(hasAnswered_, awaitingFirstPull_) == EmptyStateGate::Phase::Empty;
}

void GatedEmptyState::setHasAnswered(bool answered)
{
    if (hasAnswered_ == answered)
        return;
    hasAnswered_ = answered;
    refresh();
}

void GatedEmptyState::setAwaitingFirstPull(bool awaiting)
{
    if (awaitingFirstPull_ == awaiting)
        return;
    awaitingFirstPull_ = awaiting;
    refresh();
}

void GatedEmptyState::refresh()
{
    const bool open = isOpen();
    const bool showsLoading = qobject_cast<LoadingLineView*>(shown_.data()) != nullptr;
    // The view already fits when exactly one of the two holds: open with the built view, or closed
    // with the loading line. Keeping it preserves its state; if both or neither hold, it is
    // replaced. The builder must therefore not return a LoadingLineView, or an open gate would
    // rebuild it on each refresh.
    if (shown_ && open != showsLoading)
        return;
    if (shown_) {
        layout()->removeWidget(shown_);
        // Deletion waits for the event loop, since a refresh may come from a handler of the view
        // being replaced.
        shown_->deleteLater();
    }
    // The builder runs anew each time the gate opens. A null result leaves the space empty, and
    // the next refresh with the gate open asks again.
    shown_ = open ? build_() : new LoadingLineView(context_, EmptyStateCopy::gettingTasks, this);
    if (shown_) {
        // Giving a widget a new parent hides it, hence the show() below.
        shown_->setParent(this);
        layout()->addWidget(shown_);
        shown_->show();
    }
}

// --- NoResultsRow -----------------------------------------------------------------

NoResultsRow::NoResultsRow(DesignContext& context, const QString& text, int glyphWidth, int spacing, QWidget* parent)
    : QWidget(parent)
    , text_(text)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(spacing);
    glyph_ = new QWidget(this);
    // A fixed column keeps the label's start independent of the symbol's size: a width of 16 and a
    // spacing of 8 start it at 12 + 16 + 8 = 36.
    glyph_->setFixedWidth(glyphWidth);
    auto* glyphRow = new QHBoxLayout(glyph_);
    glyphRow->setContentsMargins(0, 0, 0, 0);
    glyphRow->addWidget(new SymbolView(EmptyStateCopy::noResultsSymbol, 12,
                            context.roleColor(&ThemePalette::textTertiary), glyph_),
        0, Qt::AlignCenter);
    row->addWidget(glyph_);
    label_ = new ElidedLabel(text, DSFont::baseRegular(), context.roleColor(&ThemePalette::textSecondary), this);
    row->addWidget(label_);
    row->addStretch(1);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text);
    setAccessibleElement(this);
    redrawOnAppearance(context, this);
}

// --- QuietLine --------------------------------------------------------------------

QuietLine::QuietLine(DesignContext& context, const QString& text, QWidget* parent)
    : QWidget(parent)
    , label_(new ElidedLabel(text, DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    // A minimum rather than a fixed height, so the line may grow with its text.
    setMinimumHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(text);
    setAccessibleElement(this);
    redrawOnAppearance(context, this);
}

QString QuietLine::text() const
{
    return label_->text();
}

// --- EmptySlotView ----------------------------------------------------------------

EmptySlotView::EmptySlotView(DesignContext& context, const QString& accessibilityLabel, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(accessibilityLabel);
    setFont(DSFont::smRegular());
    redrawOnAppearance(context, this);
}

const QString& EmptySlotView::dropHereText()
{
    static const QString text = QStringLiteral("Drop here");
    return text;
}

QString EmptySlotView::labelForSection(int pinnedType)
{
    switch (pinnedType) {
    case 0: return QStringLiteral("Empty Big 3 slot, drop a task here");
    case 1: return QStringLiteral("Empty Other slot, drop a task here");
    case 2: return QStringLiteral("Empty Evening slot, drop a task here");
    default: return QStringLiteral("Empty slot, drop a task here");
    }
}

void EmptySlotView::setRestingOutlineOpacity(double opacity)
{
    // Used while the slot is not a drop target; a target's border takes 0.4 instead.
    restingOutlineOpacity_ = opacity;
    update();
}

void EmptySlotView::setDropTarget(bool target)
{
    // Repeated calls with the same answer cost no repaint.
    if (isDropTarget_ == target)
        return;
    isDropTarget_ = target;
    update();
}

void EmptySlotView::setDragActive(bool active)
{
    if (isDragActive_ == active)
        return;
    isDragActive_ = active;
    update();
}

void EmptySlotView::paintEvent(QPaintEvent*)
{
    // The fixed height of 40 remains when nothing is painted, so the rows around the slot do not
    // move as the outline comes and goes.
    if (!showsOutline())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = context_.palette();
    if (isDropTarget_) {
        QColor tint = context_.color(palette.accentPrimary);
        // Multiplies the accent's own alpha rather than replacing it, so an accent at 0.5 tints at
        // 0.05. The border below is weakened the same way.
        tint.setAlphaF(tint.alphaF() * 0.1f);
        painter.fillPath(boxShape(QRectF(rect()), 6), tint);
    }
    // The border sits inside the edge.
    const QPainterPath path = outlineShape(QRectF(rect()), 6);
    QColor border = isDropTarget_ ? context_.color(palette.accentPrimary) : context_.color(palette.borderDefault);
    border.setAlphaF(border.alphaF() * float(isDropTarget_ ? 0.4 : restingOutlineOpacity_));
    QPen pen(border, 1, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths: at width 1 this draws 5 pixels and skips 3, and a wider
    // pen would stretch both.
    pen.setDashPattern({5, 3});
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.drawPath(path);
    if (showsDropHere()) {
        painter.setFont(font());
        painter.setPen(context_.color(palette.textDisabled));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, dropHereText());
    }
}

}  // namespace wendril::design
