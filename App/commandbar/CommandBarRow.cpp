/*
 * Paints one result row by hand and turns pointer input into the onSelect and onHover callbacks.
 * The state is handed over at construction, and afterwards only its highlight changes; the rest of
 * the picture is derived from it on each paint. What stands at the trailing end is decided first,
 * the title gets the room that is left, and the tooltip, the shortened title and the painting
 * share that one rectangle. Measuring and drawing therefore use the same fonts and gaps, and a
 * change to one has to be made in the other.
 */
#include "commandbar/CommandBarRow.h"

#include "design/AccessibilityActions.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/StreamingDot.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace wendril::commandbar {

using namespace design;

namespace {

// Pixel metrics shared by titleRect, resizeEvent and paintEvent. The title starts at 12 + 18 + 12
// = 42.
constexpr double inset = 12;
constexpr double spacing = 12;
constexpr double glyphSide = 18;
constexpr double hintSpacing = 8;

}  // namespace

// The spoken label is composed once, with the age as of construction. A later highlight change
// updates the selected state but not this name.
CommandBarRow::CommandBarRow(
    DesignContext& context, State state, std::function<QDateTime()> now, QTimeZone zone, QWidget* parent)
    : QWidget(parent), context_(context), state_(std::move(state)), now_(std::move(now)), zone_(std::move(zone))
{
    setObjectName(QStringLiteral("commandBarRow"));
    // Without tracking, Qt reports movement only while a button is held, and a plain hover would
    // go unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(spokenLabel(state_.item,
        {state_.title, state_.isStreaming, state_.isUnread, state_.isActiveItem, state_.updatedAt}, now_(), zone_));
    // A button pressed as a click presses it, read as one element (its name
    // says what the dot shows), selected while highlighted.
    addAccessibilityAction(this, QAccessible::Button, QAccessibleActionInterface::pressAction(), [this] {
        // Looked up when pressed, because the callback is assigned after the row has been
        // constructed.
        if (onSelect)
            onSelect();
    });
    setAccessibleElement(this);
    setAccessibleSelectedIsHighlight(this);
    setAccessibleSelected(this, state_.isHighlighted);
    if (state_.item.kind == CommandBarItem::Kind::Session) {
        dot_ = new StreamingDot(context_, false, this);
        dot_->setState(state_.isStreaming, state_.isUnread, state_.isActiveItem);
        // The dot lies on top of the row; letting the mouse through keeps clicks and hovers over
        // it with the row.
        dot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize CommandBarRow::sizeHint() const
{
    return {300, minimumHeight};
}

// The highlight swaps the age for the key hints, which changes the room for the title, so the
// tooltip is worked out again as well.
void CommandBarRow::setHighlighted(bool highlighted)
{
    if (state_.isHighlighted == highlighted)
        return;
    state_.isHighlighted = highlighted;
    setAccessibleSelected(this, highlighted);
    updateHelp();
    update();
}

void CommandBarRow::setKeysOnList(bool on)
{
    if (keysOnList_ == on)
        return;
    keysOnList_ = on;
    update();
}

QStringList CommandBarRow::trailingTexts() const
{
    // Actions show neither an age nor a key hint, highlighted or not.
    if (state_.item.isAction())
        return {};
    if (!state_.isHighlighted) {
        if (state_.updatedAt)
            return {RelativeTimeFormatter::shortLabel(*state_.updatedAt, now_(), zone_)};
        return {};
    }
    // The kind is tested before the session is read: an entry of kind Session has to carry one.
    const bool taskSession = state_.item.kind == CommandBarItem::Kind::Session
        && state_.item.session->type == AISession::SessionType::task;
    if (taskSession && state_.canResolveTask)
        return {QStringLiteral("⏎ session"), QStringLiteral("Ctrl ⏎ task")};
    return {QStringLiteral("⏎")};
}

// Works inwards from the right edge. In a row 300 wide with a single trailing text of 20 and no
// capsule, the right end is 300 - 12 - 20 - 12 = 256 and the left is 42, which leaves 214 for the
// title.
QRectF CommandBarRow::titleRect() const
{
    const QFontMetricsF small(DSFont::xsRegular());
    const QFontMetricsF medium(DSFont::xsMedium());
    double right = width() - inset;
    const QStringList trailing = trailingTexts();
    for (qsizetype i = trailing.size() - 1; i >= 0; --i) {
        right -= std::ceil(small.horizontalAdvance(trailing[i]));
        if (i > 0)
            right -= hintSpacing;
    }
    if (!trailing.isEmpty())
        right -= spacing;
    // The 16 is the capsule's inner room, 8 on each side of its text; paintEvent adds the same
    // amount.
    if (state_.stateLabel)
        right -= std::ceil(medium.horizontalAdvance(*state_.stateLabel)) + 16 + spacing;
    const double left = inset + glyphSide + spacing;
    // A row too narrow for its trailing parts gets an empty title area instead of a negative
    // width.
    return QRectF(left, 0, std::max(0.0, right - left), height());
}

QString CommandBarRow::shownTitle() const
{
    return TruncationHelp::line(state_.title, DSFont::mdRegular(), titleRect().width());
}

bool CommandBarRow::isTitleTruncated() const
{
    return TruncationHelp::isCutOff(QFontMetricsF(DSFont::mdRegular()).horizontalAdvance(state_.title), titleRect().width());
}

void CommandBarRow::updateHelp()
{
    setToolTip(isTitleTruncated() ? state_.title : QString());
}

void CommandBarRow::resizeEvent(QResizeEvent* event)
{
    // Only session rows have a dot. It is centred in the cell where other entries draw their
    // symbol.
    if (dot_) {
        const QSize hint = dot_->sizeHint();
        dot_->setGeometry(int(inset + (glyphSide - hint.width()) / 2), (height() - hint.height()) / 2, hint.width(),
            hint.height());
    }
    // The width decides whether the title is cut off, so the tooltip follows each resize.
    updateHelp();
    QWidget::resizeEvent(event);
}

void CommandBarRow::paintEvent(QPaintEvent*)
{
    const ThemePalette& palette = context_.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (state_.isHighlighted) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 4, 4);
        QColor fill = context_.color(palette.bgElevated);
        if (!keysOnList_)
            fill.setAlphaF(fill.alphaF() * 0.4f);
        painter.fillPath(background, fill);
    }

    // The leading glyph, in its 18-pixel cell.
    const QRectF glyph(inset, (height() - glyphSide) / 2, glyphSide, glyphSide);
    if (state_.item.kind == CommandBarItem::Kind::Task) {
        painter.setPen(QPen(context_.color(palette.borderSubtle), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(glyph.center().x() - 5.5, glyph.center().y() - 5.5, 11, 11));
    } else if (const std::optional<QString> symbol = leadingSymbol(state_.item)) {
        Symbols::paint(painter, glyph, *symbol, context_.color(palette.textSecondary), 12);
    }

    // The trailing texts.
    const QStringList trailing = trailingTexts();
    painter.setFont(DSFont::xsRegular());
    painter.setPen(context_.color(palette.textTertiary));
    const QFontMetricsF small(DSFont::xsRegular());
    double right = width() - inset;
    // Drawn from the last text to the first, so that the last one ends at the inset and they still
    // read from left to right.
    for (qsizetype i = trailing.size() - 1; i >= 0; --i) {
        const double w = std::ceil(small.horizontalAdvance(trailing[i]));
        painter.drawText(QRectF(right - w, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter, trailing[i]);
        right -= w + hintSpacing;
    }

    // The title and the state capsule after it.
    const QRectF titleArea = titleRect();
    const QString shown = shownTitle();
    painter.setFont(DSFont::mdRegular());
    painter.setPen(context_.color(state_.item.isAction() ? palette.textSecondary : palette.textPrimary));
    painter.drawText(titleArea, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (state_.stateLabel) {
        const QFontMetricsF medium(DSFont::xsMedium());
        const double textWidth = std::ceil(medium.horizontalAdvance(*state_.stateLabel));
        const double capsuleHeight = std::ceil(medium.height()) + 2;
        // Placed after the title's area, not after its drawn text, so capsules of equal width line
        // up between rows with the same trailing texts.
        const QRectF capsule(titleArea.right() + spacing, (height() - capsuleHeight) / 2, textWidth + 16, capsuleHeight);
        QPainterPath shape;
        shape.addRoundedRect(capsule, capsuleHeight / 2, capsuleHeight / 2);
        painter.fillPath(shape, context_.color(palette.bgTertiary));
        painter.setFont(DSFont::xsMedium());
        painter.setPen(context_.color(palette.textTertiary));
        painter.drawText(capsule, Qt::AlignCenter, *state_.stateLabel);
    }
}

void CommandBarRow::mouseMoveEvent(QMouseEvent* event)
{
    if (onHover)
        onHover();
    QWidget::mouseMoveEvent(event);
}

void CommandBarRow::mousePressEvent(QMouseEvent* event)
{
    // The base handler is not called: it would ignore the press and pass it on to the parent.
    pressed_ = event->button() == Qt::LeftButton;
}

void CommandBarRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A click needs both the press and the release of the left button on this row; releasing
    // outside cancels it.
    const bool clicked = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (clicked && onSelect)
        onSelect();
}

}  // namespace wendril::commandbar
