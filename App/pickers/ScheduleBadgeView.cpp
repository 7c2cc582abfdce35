/*
 * Decides which mark a task's schedule gets (none, a dot, a section pin or a dated capsule) and
 * draws it. setInputs() stores the inputs and calls refresh(), which resolves them against the
 * clock and calendar and keeps the result in shown_. Sizing and painting read only shown_, so they
 * agree with each other, but the passing of time shows up only after another refresh().
 */
#include "pickers/ScheduleBadgeView.h"

#include "days/DayNavigation.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"
#include "writes/DayPlanWrites.h"

#include <QPainter>
#include <QPainterPath>

namespace wendril::pickers {

namespace {

// Forward uses the planned date alone. Otherwise the completion date wins over the cancellation
// date, and the planned date is the fallback when neither is set.
std::optional<QDateTime> shownDate(const WendrilTask& task, TimelineDirection direction)
{
    if (direction == TimelineDirection::Forward)
        return task.plannedAt;
    if (task.completedAt)
        return task.completedAt;
    if (task.canceledAt)
        return task.canceledAt;
    return task.plannedAt;
}

// Anything but 2, an absent value included, gets the star. sectionColor() and the accessible name
// in refresh() make the same test, so the three must change together.
QString sectionSymbol(std::optional<qint64> pinnedType)
{
    return pinnedType == 2 ? QStringLiteral("moon.fill") : QStringLiteral("star.fill");
}

QColor sectionColor(std::optional<qint64> pinnedType, const design::DesignContext& context)
{
    return pinnedType == 2 ? context.color(context.palette().accentPrimary) : context.color(context.palette().accentStar);
}

// Complete days from `now` to `date` as the calendar counts them: each day
// ends at the same wall-clock time a date later, so one that a clock change
// makes 23 or 25 hours long still counts whole. Negative for earlier dates;
// none when the calendar cannot count.
std::optional<int> wholeDaysBetween(const QDateTime& now, const QDateTime& date, const Calendar& calendar)
{
    const std::optional<int> dates = calendar.daysBetween(now, date);
    if (!dates)
        return std::nullopt;
    int days = *dates;
    if (days == 0)
        return 0;
    // Going `days` dates on from now lands on now's wall-clock time, which may overshoot the
    // target. From Monday 15:00 to Wednesday 09:00 the count starts at 2, but Wednesday 15:00 is
    // past the target, so it becomes 1. Backwards, the step is towards zero in the same way, from
    // -2 to -1.
    const std::optional<QDateTime> reached = calendar.addingDays(now, days);
    if (!reached)
        return std::nullopt;
    if (days > 0 && *reached > date)
        --days;
    else if (days < 0 && *reached < date)
        ++days;
    return days;
}

constexpr int pinSize = 10;
constexpr int capsuleIconSize = 8;

}  // namespace

// The order of the tests is the rule: the first that applies decides, and the two that return no
// mark come before any date is looked at.
BadgeIndicator resolveIndicator(const ScheduleBadgeInputs& inputs, const QDateTime& now, const Calendar& calendar)
{
    const WendrilTask& task = inputs.task;
    const QDate activeDay = calendar.day(DayNavigation::activeDay(now, calendar));
    // A pinned task planned for the active day gets no mark, whatever the other inputs say.
    if (task.pinnedType && task.plannedAt && calendar.day(*task.plannedAt) == activeDay)
        return {};
    if (inputs.placementDay && DayPlanWrites::placement(task, *inputs.placementDay, calendar))
        return {};
    const std::optional<QDateTime> shown = shownDate(task, inputs.timelineDirection);
    if (task.pinnedType) {
        // Tested before mdHideDate, so a pinned task from an earlier day keeps its dot even where
        // dates are hidden. An unpinned one never gets a dot and goes on to the date below.
        if (shown && calendar.day(*shown) < activeDay)
            return {BadgeIndicator::Kind::Dot, {}, {}};
        if (inputs.mdHideDate)
            return {BadgeIndicator::Kind::Pin, {}, task.pinnedType};
    }
    if (!shown || inputs.mdHideDate)
        return {};
    // The pinned type travels with the text so that the capsule can put the section's icon before
    // the date.
    return {BadgeIndicator::Kind::Date, formatScheduleDate(*shown, now, calendar), task.pinnedType};
}

QString formatScheduleDate(const QDateTime& date, const QDateTime& now, const Calendar& calendar)
{
    // Complete days between the two moments, not calendar-day boundaries.
    const std::optional<int> count = wholeDaysBetween(now, date, calendar);
    // Without a count the distance is unknown, and the weekday name is used as for near dates.
    if (!count)
        return calendar.format(date, QStringLiteral("ddd"));
    // Past and future are worded alike: 7 days either way gives the weekday, 8 to 90 the day and
    // month, 91 or more the month and year.
    const int days = std::abs(*count);
    if (days <= 7)
        return calendar.format(date, QStringLiteral("ddd"));
    if (days <= 90)
        return calendar.format(date, QStringLiteral("d MMM"));
    return calendar.format(date, QStringLiteral("MMM yyyy"));
}

ScheduleBadgeView::ScheduleBadgeView(
    design::DesignContext& context, const Clock& clock, std::function<Calendar()> calendar, QWidget* parent)
    : QWidget(parent), context_(context), clock_(clock), calendar_(std::move(calendar))
{
    // Mouse events pass through to whatever lies beneath the badge.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Colours are looked up while painting, so a repaint is enough here; neither the indicator nor
    // the size has to be worked out again.
    connect(&context_, &design::DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void ScheduleBadgeView::setInputs(const ScheduleBadgeInputs& inputs)
{
    inputs_ = inputs;
    refresh();
}

// Resolved afresh on each call, so it can differ from what is on screen until refresh() runs.
BadgeIndicator ScheduleBadgeView::indicator() const
{
    return resolveIndicator(inputs_, clock_.now(), calendar_());
}

void ScheduleBadgeView::refresh()
{
    shown_ = indicator();
    switch (shown_.kind) {
    case BadgeIndicator::Kind::None:
        setAccessibleName(QString());
        break;
    case BadgeIndicator::Kind::Dot:
        setAccessibleName(QStringLiteral("Planned for an earlier day"));
        break;
    case BadgeIndicator::Kind::Pin:
        setAccessibleName(shown_.pinnedType == 2 ? QStringLiteral("Evening") : QStringLiteral("Big 3"));
        break;
    case BadgeIndicator::Kind::Date:
        setAccessibleName(shown_.text);
        break;
    }
    setVisible(shown_.kind != BadgeIndicator::Kind::None);
    // The size policy is fixed and the hint follows the kind and text, so a layout has to be told
    // to ask for it again.
    updateGeometry();
    update();
}

QSize ScheduleBadgeView::sizeHint() const
{
    switch (shown_.kind) {
    case BadgeIndicator::Kind::None:
        return {0, 0};
    case BadgeIndicator::Kind::Dot:
        return {5, 5};
    case BadgeIndicator::Kind::Pin:
        return {pinSize + 2, pinSize + 2};
    case BadgeIndicator::Kind::Date: {
        const QFontMetrics metrics(design::DSFont::smRegular());
        const int icon = shown_.pinnedType ? capsuleIconSize + 2 : 0;
        // Must mirror the offsets in paintEvent(): 4 at each end, plus icon and gap when pinned. A
        // pinned date with 30 pixels of text is 4 + 10 + 30 + 4 = 48 wide; painting starts the
        // text at 14 and leaves it exactly 30.
        return {4 + icon + metrics.horizontalAdvance(shown_.text) + 4, metrics.height() + 2};
    }
    }
    return {};
}

void ScheduleBadgeView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = context_.palette();
    switch (shown_.kind) {
    case BadgeIndicator::Kind::None:
        return;
    case BadgeIndicator::Kind::Dot:
        painter.setPen(Qt::NoPen);
        painter.setBrush(context_.color(palette.accentStar));
        // A radius of 2.5 fills the 5 by 5 size hint.
        painter.drawEllipse(QRectF(rect()).center(), 2.5, 2.5);
        return;
    case BadgeIndicator::Kind::Pin:
        design::Symbols::paint(painter, rect(), sectionSymbol(shown_.pinnedType),
            sectionColor(shown_.pinnedType, context_), pinSize);
        return;
    case BadgeIndicator::Kind::Date: {
        QPainterPath capsule;
        // Corner radii of half the height make both ends semicircles.
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, context_.color(palette.bgTertiary));
        double x = 4;
        if (shown_.pinnedType) {
            design::Symbols::paint(painter, QRectF(x, 0, capsuleIconSize, height()), sectionSymbol(shown_.pinnedType),
                sectionColor(shown_.pinnedType, context_), capsuleIconSize);
            x += capsuleIconSize + 2;
        }
        painter.setFont(design::DSFont::smRegular());
        painter.setPen(context_.color(palette.textTertiary));
        painter.drawText(QRectF(x, 0, width() - x - 4, height()), Qt::AlignVCenter | Qt::AlignLeft, shown_.text);
        return;
    }
    }
}

}  // namespace wendril::pickers
