/*
 * Draws one suggestion tag in one of three forms chosen by the tag's kind. A goal is handed to a
 * child mark view, while the due chip and the quiet text are painted here. Measuring and painting
 * share the same font and constants, so the two must change together.
 */
#include "suggestions/SuggestionTagView.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"
#include "rows/RowMarks.h"

#include <QHBoxLayout>
#include <QPainter>

namespace wendril::suggestions {

namespace {

constexpr int flagSize = 10;
constexpr int chipGap = 2;
const QSize chipPadding(8, 2);

// Used for both measuring and drawing; a different font in either would clip the text or leave a
// gap.
const QFont& textFont(const TodayHeader::Tag& tag)
{
    return tag.kind == TodayHeader::Tag::Kind::Due ? design::DSFont::xsMedium() : design::DSFont::smRegular();
}

}  // namespace

SuggestionTagView::SuggestionTagView(design::DesignContext& design, const TodayHeader::Tag& tag, QWidget* parent)
    : QWidget(parent), design_(design), tag_(tag)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Clicks on a text tag or chip pass through to the widget beneath; only the goal mark receives
    // the mouse itself.
    setAttribute(Qt::WA_TransparentForMouseEvents, tag.kind != TodayHeader::Tag::Kind::Goal);
    if (tag.kind == TodayHeader::Tag::Kind::Goal) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        goalMark_ = new rows::GoalMarkView(design, tag.text, this);
        layout->addWidget(goalMark_);
    }
    // Colours are read from the design at each paint, so a repaint is enough to follow a new
    // appearance.
    connect(&design_, &design::DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QString SuggestionTagView::text() const
{
    return tag_.label().value_or(QString());
}

QColor SuggestionTagView::textColor() const
{
    const auto& palette = design_.palette();
    return design_.color(isChip() ? palette.dangerText : palette.textTertiary);
}

QColor SuggestionTagView::chipFill() const
{
    // Scales the palette's own alpha instead of replacing it: 1.0 becomes 0.1, and 0.5 becomes
    // 0.05.
    QColor fill = design_.color(design_.palette().accentDanger);
    fill.setAlphaF(fill.alphaF() * 0.1);
    return fill;
}

QSize SuggestionTagView::sizeHint() const
{
    if (goalMark_)
        return goalMark_->sizeHint();
    const QFontMetrics metrics(textFont(tag_));
    const int textWidth = metrics.horizontalAdvance(text());
    if (!isChip())
        return {textWidth, metrics.height()};
    // With text 24 wide and 14 high the chip is 10 + 2 + 24 + 16 = 52 wide and 14 + 4 = 18 high.
    return {flagSize + chipGap + textWidth + 2 * chipPadding.width(),
        std::max(metrics.height(), flagSize) + 2 * chipPadding.height()};
}

void SuggestionTagView::paintEvent(QPaintEvent*)
{
    if (goalMark_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(textFont(tag_));
    if (!isChip()) {
        painter.setPen(textColor());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
        return;
    }
    // A corner radius of half the height makes the ends round.
    const QRectF capsule(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(chipFill());
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    const qreal x = chipPadding.width();
    design::Symbols::paint(painter, QRectF(x, (height() - flagSize) / 2.0, flagSize, flagSize), QStringLiteral("flag.fill"),
        design_.color(design_.palette().accentDanger), flagSize);
    painter.setPen(textColor());
    // Starts after padding, flag and gap, at 8 + 10 + 2 = 20. The width left runs to the chip's
    // edge, so it takes in the right padding.
    painter.drawText(QRectF(x + flagSize + chipGap, 0, width() - x - flagSize - chipGap, height()),
        Qt::AlignLeft | Qt::AlignVCenter, text());
}

}  // namespace wendril::suggestions
