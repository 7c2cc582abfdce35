/*
 * Measures and paints the small marks of a task row: the restore arrow, the marker chips and the
 * goal glyph. Free functions do the painting and the widgets call them, so a mark looks the same
 * drawn directly or shown as a widget. For a group of chips `layoutChips` is the single source of
 * geometry: painting, size hint, hit test and menu position each compute it anew. It centres
 * everything on y = 0, and callers shift the result to their own middle line.
 */
#include "rows/RowMarks.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QToolTip>

namespace wendril::rows {

using namespace design;

namespace {

// Multiplies the alpha already there: at 0.15 an opaque colour ends at 0.15 and a half transparent
// one at 0.075.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

constexpr double chipGap = 4;

}  // namespace

// --- Restore mark ------------------------------------------------------------

void paintRestoreMark(QPainter& painter, const QRectF& rect, const std::optional<QString>& restingSymbol,
    bool rowHovered, bool markHovered, const DesignContext& context)
{
    // Hovering the row puts the undo arrow in place of the resting symbol. With no hover and no
    // resting symbol nothing is painted, though the mark keeps its square.
    const std::optional<QString> symbol = rowHovered ? std::optional(QStringLiteral("arrow.uturn.backward")) : restingSymbol;
    if (!symbol)
        return;
    const QColor color
        = markHovered ? context.color(context.palette().accentPrimary) : context.color(context.palette().textTertiary);
    Symbols::paint(painter, rect, *symbol, color, 12);
}

RestoreMarkView::RestoreMarkView(
    DesignContext& context, std::optional<QString> restingSymbol, std::function<void()> onRestore, QWidget* parent)
    : QWidget(parent), context_(context), restingSymbol_(std::move(restingSymbol)), onRestore_(std::move(onRestore))
{
    setFixedSize(16, 16);
    setToolTip(restoreHelp);
    setAccessibleName(restoreHelp);
    setCursor(Qt::PointingHandCursor);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

// The row has to report its own hover, since this widget only gets enter and leave events for its
// small square. The two flags do different work: row hover picks the symbol, mark hover the
// colour.
void RestoreMarkView::setRowHovered(bool hovered)
{
    rowHovered_ = hovered;
    update();
}

void RestoreMarkView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRestoreMark(painter, QRectF(rect()), restingSymbol_, rowHovered_, hovered_, context_);
}

void RestoreMarkView::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void RestoreMarkView::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

void RestoreMarkView::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the mark and released outside it restores nothing, as with an
    // ordinary button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onRestore_)
        onRestore_();
}

// --- Marker chips ------------------------------------------------------------

QString chipLabel(const MarkerChip& chip)
{
    // This text is measured, painted and read out, so changing it also changes chip widths. A
    // follow-up named "Ann" reads "Follow up · Ann".
    switch (chip.kind) {
    case MarkerChip::Kind::Waiting:
        return QStringLiteral("Waiting \u00B7 ") + chip.name;
    case MarkerChip::Kind::FollowUp:
        return QStringLiteral("Follow up \u00B7 ") + chip.name;
    case MarkerChip::Kind::Action:
        return QStringLiteral("#") + chip.name;
    case MarkerChip::Kind::Person:
        return QStringLiteral("@") + chip.name;
    }
    return chip.name;
}

QColor chipForeground(const MarkerChip& chip, const DesignContext& context)
{
    const ThemePalette& palette = context.palette();
    switch (chip.kind) {
    case MarkerChip::Kind::Waiting:
    case MarkerChip::Kind::FollowUp:
        return context.color(palette.warningText);
    case MarkerChip::Kind::Action:
        return context.color(palette.textTertiary);
    case MarkerChip::Kind::Person:
        return context.color(palette.accentText);
    }
    return context.color(palette.textTertiary);
}

QColor chipBackground(const MarkerChip& chip, const DesignContext& context)
{
    const ThemePalette& palette = context.palette();
    switch (chip.kind) {
    case MarkerChip::Kind::Waiting:
    case MarkerChip::Kind::FollowUp:
        return withAlpha(context.color(palette.accentWarning), 0.15);
    case MarkerChip::Kind::Action:
        return context.color(palette.bgTertiary);
    case MarkerChip::Kind::Person:
        return withAlpha(context.color(palette.accentPrimary), 0.12);
    }
    return context.color(palette.bgTertiary);
}

QSizeF chipSize(const MarkerChip& chip)
{
    const QFontMetricsF metrics(DSFont::xsMedium());
    // Leaves 6 on each side and 2 above and below. Text 40.3 wide and 14.2 high gives a chip of 53
    // by 19; rounding up keeps the text from being clipped and the sizes whole.
    return {std::ceil(metrics.horizontalAdvance(chipLabel(chip))) + 12, std::ceil(metrics.height()) + 4};
}

void paintChip(QPainter& painter, const QRectF& rect, const MarkerChip& chip, const DesignContext& context)
{
    // The render hint, font and pen set below are undone at the end, so the caller's painter comes
    // back as it was.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // A radius of half the height turns both ends into half circles.
    capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    painter.fillPath(capsule, chipBackground(chip, context));
    painter.setFont(DSFont::xsMedium());
    painter.setPen(chipForeground(chip, context));
    painter.drawText(rect, Qt::AlignCenter, chipLabel(chip));
    painter.restore();
}

// Empty up to and including `shownChips`; two chips beyond it give "+2". `layoutChips` relies on
// the empty text to leave the counter out.
QString moreChipsText(qsizetype count)
{
    return count > shownChips ? QStringLiteral("+%1").arg(count - shownChips) : QString();
}

ChipsLayout layoutChips(const std::vector<MarkerChip>& chips)
{
    ChipsLayout layout;
    double x = 0;
    for (qsizetype i = 0; i < qsizetype(chips.size()) && i < shownChips; ++i) {
        const QSizeF size = chipSize(chips[size_t(i)]);
        // The gap goes before each chip but the first, so none trails at the end. Chips 53 and 41
        // wide start at 0 and 57 and make a width of 98.
        if (x > 0)
            x += chipGap;
        // Half of the chip lies above zero and half below, so chips share a middle line whatever
        // their height.
        layout.chips.emplace_back(QPointF(x, -size.height() / 2), size);
        x += size.width();
    }
    const QString more = moreChipsText(qsizetype(chips.size()));
    // The counter is bare text without a capsule, so it gets no padding, only the gap that sets it
    // off from the last chip.
    if (!more.isEmpty()) {
        const QFontMetricsF metrics(DSFont::xsMedium());
        x += chipGap;
        const QSizeF size(std::ceil(metrics.horizontalAdvance(more)), std::ceil(metrics.height()));
        layout.more = QRectF(QPointF(x, -size.height() / 2), size);
        x += size.width();
    }
    // Stays 0 for an empty list, which gives the chips widget an empty size hint.
    layout.width = x;
    return layout;
}

void paintChips(QPainter& painter, const QPointF& origin, const std::vector<MarkerChip>& chips,
    const DesignContext& context)
{
    // `origin` is the left end of the group on its middle line, not its top left corner. The
    // layout keeps the first chips in order, so one index serves both lists.
    const ChipsLayout layout = layoutChips(chips);
    for (size_t i = 0; i < layout.chips.size(); ++i)
        paintChip(painter, layout.chips[i].translated(origin), chips[i], context);
    if (!layout.more.isEmpty()) {
        painter.save();
        painter.setFont(DSFont::xsMedium());
        painter.setPen(context.color(context.palette().textTertiary));
        painter.drawText(layout.more.translated(origin), Qt::AlignCenter, moreChipsText(qsizetype(chips.size())));
        painter.restore();
    }
}

// `onFollowUp` must hold a function, because the items call it without a check. Each item keeps
// its own copy, so the caller's may go before the menu does.
void addFollowUpItems(QMenu& menu, std::function<void(FollowUpRowAction)> onFollowUp)
{
    for (FollowUpRowAction action : FollowUpRowActions::allCases) {
        const QString title = action == FollowUpRowAction::ChaseAgain ? QStringLiteral("Chase again in a week")
                                                                     : FollowUpRowActions::label(action);
        menu.addAction(title, [onFollowUp, action] { onFollowUp(action); });
    }
}

QMenu* openFollowUpMenu(QWidget* owner, const QRectF& rect, std::function<void(FollowUpRowAction)> onFollowUp)
{
    auto* menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("followUpMenu"));
    // `popup` returns at once with the menu still open, and the menu deletes itself when it
    // closes. A caller that keeps the returned pointer must expect it to go stale then.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    addFollowUpItems(*menu, std::move(onFollowUp));
    // `rect` is in the owner's coordinates; the menu opens at its lower left corner.
    menu->popup(owner->mapToGlobal(rect.bottomLeft().toPoint()));
    return menu;
}

MarkerChipView::MarkerChipView(DesignContext& context, MarkerChip chip, QWidget* parent)
    : QWidget(parent), context_(context), chip_(std::move(chip))
{
    setAccessibleName(chipLabel(chip_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize MarkerChipView::sizeHint() const
{
    // `chipSize` has already rounded up to whole numbers, so nothing is lost in the conversion.
    return chipSize(chip_).toSize();
}

void MarkerChipView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintChip(painter, QRectF(rect()), chip_, context_);
}

MarkerChipsView::MarkerChipsView(
    DesignContext& context, std::vector<MarkerChip> chips, std::function<void(FollowUpRowAction)> onFollowUp, QWidget* parent)
    : QWidget(parent), context_(context), chips_(std::move(chips)), onFollowUp_(std::move(onFollowUp))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QStringList names;
    // Names every chip, also those the strip folds into the "+N" counter, which would otherwise
    // not be read out.
    for (const MarkerChip& chip : chips_)
        names << chipLabel(chip);
    setAccessibleName(names.join(QStringLiteral(", ")));
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize MarkerChipsView::sizeHint() const
{
    const ChipsLayout layout = layoutChips(chips_);
    double height = 0;
    // The counter is left out of the height: it uses the chips' font without their padding, so it
    // is lower than any chip.
    for (const QRectF& chip : layout.chips)
        height = std::max(height, chip.height());
    return {int(std::ceil(layout.width)), int(std::ceil(height))};
}

void MarkerChipsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintChips(painter, QPointF(0, height() / 2.0), chips_, context_);
}

// Finds the follow-up chip under a point, using the same vertical shift as `paintEvent` so that
// hits match what is drawn. Other kinds and the "+N" counter never match, and without a handler no
// chip does.
std::optional<qsizetype> MarkerChipsView::menuChipAt(const QPointF& point) const
{
    if (!onFollowUp_)
        return std::nullopt;
    const ChipsLayout layout = layoutChips(chips_);
    for (size_t i = 0; i < layout.chips.size(); ++i) {
        if (chips_[i].kind == MarkerChip::Kind::FollowUp
            && layout.chips[i].translated(0, height() / 2.0).contains(point))
            return qsizetype(i);
    }
    return std::nullopt;
}

void MarkerChipsView::mouseReleaseEvent(QMouseEvent* event)
{
    const auto chip = menuChipAt(event->position());
    // Anything that is not a left click on a follow-up chip goes to the base class, which ignores
    // the event, so it travels on to the parent and the row can treat it as its own click.
    if (event->button() != Qt::LeftButton || !chip)
        return QWidget::mouseReleaseEvent(event);
    const QRectF rect = layoutChips(chips_).chips[size_t(*chip)].translated(0, height() / 2.0);
    menu_ = openFollowUpMenu(this, rect, onFollowUp_);
}

bool MarkerChipsView::event(QEvent* event)
{
    // The help belongs to one chip, not to the whole widget, so it is chosen here by position.
    // Returning true even when there is none keeps the request from passing to the parent's
    // tooltip.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (menuChipAt(help->pos()))
            QToolTip::showText(help->globalPos(), followUpMenuHelp, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// --- Goal mark ---------------------------------------------------------------

QString goalMarkText(const QString& goalName)
{
    return QStringLiteral("Serves %1").arg(goalName);
}

void paintGoalMark(QPainter& painter, const QRectF& rect, const DesignContext& context)
{
    Symbols::paint(painter, rect, QStringLiteral("scope"), context.color(context.palette().textTertiary), 12);
}

GoalMarkView::GoalMarkView(DesignContext& context, const QString& goalName, QWidget* parent)
    : QWidget(parent), context_(context)
{
    setFixedSize(12, 12);
    // The glyph is the same for every goal, so the goal's name appears only in the tooltip and the
    // accessible name. Both are set once, here; another goal needs a new view.
    setToolTip(goalMarkText(goalName));
    setAccessibleName(goalMarkText(goalName));
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void GoalMarkView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGoalMark(painter, QRectF(rect()), context_);
}

}  // namespace wendril::rows
