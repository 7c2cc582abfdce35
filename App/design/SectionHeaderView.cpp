/*
 * Draws and runs a section's header line, and separately scrolls a list to its selected row. A
 * click on the header goes through `toggleCollapse` to `setCollapsed`, which stores the flag,
 * starts the chevron's turn and emits the signal that owners act on; the header hides nothing
 * itself. Setters that change the text renew the accessible name, the size hint and the picture
 * together. The scrolling helper shares no state with the header and finds rows by a property on
 * them.
 */
#include "design/SectionHeaderView.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"

#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>

namespace wendril::design {

namespace {

// `titleX`, `sizeHint` and `paintEvent` each add these up on their own, so a new element in the
// line has to go into all three.
constexpr int lineHeight = 32;
constexpr int leading = 12;
constexpr int gap = 4;
constexpr int chevronSize = 9;
constexpr int symbolSize = 10;

// The capitals come from the font, so `title_` and the accessible name keep the caller's spelling.
// Measuring has to use this font too, since capitals and spacing widen the text.
QFont titleFont()
{
    QFont font = DSFont::xsSemibold();
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

}  // namespace

// `options` is moved from, so the chevron's angle is read from the member `options_`, which is
// declared, and so initialised, before it. The chevron starts at its resting angle, without a
// turn.
SectionHeaderView::SectionHeaderView(DesignContext& context, const QString& title, Options options, QWidget* parent)
    : QAbstractButton(parent)
    , context_(context)
    , title_(title)
    , options_(std::move(options))
    , chevronAngle_(options_.isCollapsed ? 0 : 90)
    , turn_(new QVariantAnimation(this))
{
    setFixedHeight(lineHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A header that does not fold is a disabled button: it takes no clicks and is no Tab stop.
    setEnabled(options_.isCollapsible);
    setFocusPolicy(options_.isCollapsible ? Qt::TabFocus : Qt::NoFocus);
    nameForAccessibility();
    // A header that folds says whether its section is open.
    if (options_.isCollapsible)
        setAccessibleExpanded(this, !options_.isCollapsed);
    // The chevron turns over 0.15 s even while motion is reduced: only what
    // the section shows or hides changes at once then.
    turn_->setDuration(DSAnimation::normalAnimation.milliseconds);
    turn_->setEasingCurve(DSAnimation::normalAnimation.curve);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        chevronAngle_ = value.toDouble();
        update();
    });
    connect(this, &QAbstractButton::clicked, this, &SectionHeaderView::toggleCollapse);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

// A label wins over the number. Only a missing count hides it: 0 is shown as "(0)".
QString SectionHeaderView::countText() const
{
    if (options_.countLabel)
        return *options_.countLabel;
    if (options_.count)
        return QStringLiteral("(%1)").arg(*options_.count);
    return {};
}

QColor SectionHeaderView::titleColor() const
{
    return context_.color(context_.palette().textTertiary);
}

QColor SectionHeaderView::countColor() const
{
    return options_.countColor.value_or(titleColor());
}

// A plain header starts its title at 12; with chevron and symbol it is 12 + (9 + 4) + (10 + 4) =
// 39.
int SectionHeaderView::titleX() const
{
    int x = leading;
    if (options_.isCollapsible)
        x += chevronSize + gap;
    if (options_.leadingSymbol)
        x += symbolSize + gap;
    return x;
}

// With the title "Today", a count of 3 is read as "Today (3)" and a label "2 of 5" as "Today, 2 of
// 5".
void SectionHeaderView::nameForAccessibility()
{
    // The button is read as its whole label: the title and the count.
    if (options_.countLabel)
        setAccessibleName(QStringLiteral("%1, %2").arg(title_, *options_.countLabel));
    else if (options_.count)
        setAccessibleName(QStringLiteral("%1 %2").arg(title_, countText()));
    else
        setAccessibleName(title_);
}

void SectionHeaderView::setTitle(const QString& title)
{
    if (title_ == title)
        return;
    title_ = title;
    nameForAccessibility();
    updateGeometry();
    update();
}

// While a count label is set the number is kept but not shown; it appears once the label is taken
// away.
void SectionHeaderView::setCount(std::optional<int> count)
{
    options_.count = count;
    nameForAccessibility();
    updateGeometry();
    update();
}

void SectionHeaderView::setCountLabel(std::optional<QString> label)
{
    options_.countLabel = std::move(label);
    nameForAccessibility();
    updateGeometry();
    update();
}

void SectionHeaderView::setCollapsed(bool collapsed)
{
    // Setting the present state again emits nothing, so an owner may write the flag back from
    // `collapsedChanged` without a loop.
    if (options_.isCollapsed == collapsed)
        return;
    options_.isCollapsed = collapsed;
    if (options_.isCollapsible)
        setAccessibleExpanded(this, !collapsed);
    turnChevron();
    Q_EMIT collapsedChanged(collapsed);
}

void SectionHeaderView::toggleCollapse()
{
    if (!options_.isCollapsible)
        return;
    // Carries the coming state while `isCollapsed` still returns the old one. A direct call of
    // `setCollapsed` does not emit it, which tells a press from a change made by code.
    Q_EMIT collapseToggled(!options_.isCollapsed);
    setCollapsed(!options_.isCollapsed);
    // A screen reader hears a header's open state as the keyboard comes to
    // it, never its change: the header that holds the keyboard says it.
    if (hasFocus())
        context_.announce(this, QStringLiteral("%1, %2").arg(accessibleName(),
                                    options_.isCollapsed ? QStringLiteral("collapsed") : QStringLiteral("expanded")));
}

// Starts from the angle now on screen: a header closed and opened again at 40 degrees turns from
// 40 to 90 instead of jumping to 0 first.
void SectionHeaderView::turnChevron()
{
    turn_->stop();
    turn_->setStartValue(chevronAngle_);
    turn_->setEndValue(options_.isCollapsed ? 0.0 : 90.0);
    turn_->start();
}

// With a chevron, no symbol and a count, the width is 25 + title + 4 + count. The count is
// measured in its own font, the one it is painted in.
QSize SectionHeaderView::sizeHint() const
{
    int width = titleX() + QFontMetrics(titleFont()).horizontalAdvance(title_);
    const QString count = countText();
    if (!count.isEmpty())
        width += gap + QFontMetrics(DSFont::xsRegular()).horizontalAdvance(count);
    return {width, lineHeight};
}

void SectionHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QColor tertiary = titleColor();
    int x = leading;
    if (options_.isCollapsible) {
        const QRectF box(x, (lineHeight - chevronSize) / 2.0, chevronSize, chevronSize);
        painter.save();
        // Moving the origin to the box's centre and back makes the chevron turn in place; at 90
        // degrees it points down. The restore keeps the title and count from turning with it.
        painter.translate(box.center());
        painter.rotate(chevronAngle_);
        painter.translate(-box.center());
        Symbols::paint(painter, box, QStringLiteral("chevron.right"), tertiary, chevronSize);
        painter.restore();
        x += chevronSize + gap;
    }
    if (options_.leadingSymbol) {
        Symbols::paint(painter, QRectF(x, (lineHeight - symbolSize) / 2.0, symbolSize, symbolSize), *options_.leadingSymbol,
            tertiary, symbolSize);
        x += symbolSize + gap;
    }
    const QFont title = titleFont();
    painter.setFont(title);
    painter.setPen(tertiary);
    const int titleWidth = QFontMetrics(title).horizontalAdvance(title_);
    painter.drawText(QRect(x, 0, titleWidth + 1, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title_);
    const QString count = countText();
    if (!count.isEmpty()) {
        x += titleWidth + gap;
        painter.setFont(DSFont::xsRegular());
        painter.setPen(countColor());
        // The count gets whatever width is left, so in a header narrower than its hint it is the
        // count that is cut first.
        painter.drawText(QRect(x, 0, width() - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, count);
    }
    // A header that folds is a Tab stop: the ring shows it has the keyboard.
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), context_, 6);
}

// --- ScrollsSelectionIntoView -----------------------------------------------------

const char* const ScrollsSelectionIntoView::taskIdProperty = "taskId";

// The given id counts as already seen: setting it again does not scroll.
ScrollsSelectionIntoView::ScrollsSelectionIntoView(QScrollArea* list, std::optional<QString> selectedTaskId)
    : QObject(list)
    , list_(list)
    , selected_(std::move(selectedTaskId))
{
}

// Searches nested widgets too and returns the first match. The rows are looked up anew at each
// call, so a rebuilt list needs no notice here.
QWidget* ScrollsSelectionIntoView::rowFor(const QString& taskId) const
{
    if (!list_ || !list_->widget())
        return nullptr;
    const auto rows = list_->widget()->findChildren<QWidget*>();
    for (QWidget* row : rows) {
        if (row->property(taskIdProperty).toString() == taskId)
            return row;
    }
    return nullptr;
}

void ScrollsSelectionIntoView::setSelectedTaskId(const std::optional<QString>& id)
{
    if (id == selected_)
        return;
    // Clearing is remembered as well, so choosing the same task after a cleared selection scrolls
    // to it again.
    selected_ = id;
    if (!id)
        return;
    if (QWidget* row = rowFor(*id))
        list_->ensureWidgetVisible(row, 0, 0);
}

}  // namespace wendril::design
