/*
 * Stacks the top of a day's page in one column: header row, calendar band, question, goals row.
 * Day navigation goes out through sources_ to the sidebar state and the today model, and the
 * sidebar's visibility signal comes back in through refreshSidebar. The day is fixed at
 * construction, while the band and the goals row can come and go through their setters. Each of
 * those two has its own layout line that stays in the column, so a widget added later still lands
 * in its place.
 */
#include "daypage/DayFirstPageHero.h"

#include "daypage/CalendarStripView.h"
#include "daypage/DayHeaderView.h"
#include "daypage/DayPlanPage.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "design/Shortcuts.h"
#include "design/Tooltip.h"
#include "planning/PastItsDay.h"
#include "planning/TodayHeader.h"
#include "platform/Calendar.h"
#include "state/SidebarState.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/EmptyState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace wendril::daypage {

using namespace design;

DayFirstPageHero::DayFirstPageHero(
    Sources sources, DesignContext& context, const DayChrome& chrome, Options options, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , context_(context)
    , day_(options.day)
    , motion_(options.motion)
{
    setObjectName(QStringLiteral("DayFirstPageHero"));
    // Read once for the header and the question, which are not refreshed here when the active day
    // moves on. The date picker's action and setHasEvents read the calendar afresh.
    const Calendar calendar = sources_.days.calendar();
    const QDateTime anchor = sources_.today.todayAnchor();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);

    topRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(topRow_);
    row->setSpacing(12);
    sidebarButton_ = new SymbolButton(QStringLiteral("sidebar.left"), 16, context.roleColor(&ThemePalette::textSecondary), topRow_);
    sidebarButton_->setAccessibleName(QStringLiteral("Toggle sidebar"));
    iconButtonHover(sidebarButton_, context);
    tooltip(sidebarButton_, QStringLiteral("Toggle Sidebar"), ShortcutId::ToggleSidebar);
    connect(sidebarButton_, &QAbstractButton::clicked, this, [this] { sources_.sidebar.toggleSidebar(); });
    row->addWidget(sidebarButton_, 0, Qt::AlignTop);

    DayHeaderView::Actions actions;
    actions.onPrevious = [this] { sources_.sidebar.navigateDay(-1); };
    actions.onNext = [this] { sources_.sidebar.navigateDay(1); };
    actions.onJumpToToday = [this] { sources_.sidebar.setViewedDay(std::nullopt); };
    actions.onSelectDate = [this](const QDateTime& picked) {
        setViewedDayPicked(sources_.sidebar, sources_.today, sources_.days.calendar(), picked);
    };
    header_ = new DayHeaderView(context, sources_.days, calendar, options.day, anchor,
        std::move(actions), true, DayHeaderView::Style::Hero, options.motion, topRow_);
    row->addWidget(header_, 1, Qt::AlignTop);
    row->addSpacing(12);
    indicators_ = new DayStatusIndicators(context, chrome, options.onAddTask, topRow_);
    row->addWidget(indicators_, 0, Qt::AlignTop);
    column->addWidget(topRow_);

    // The day's calendar band; the settled page shows the same band above
    // its plan, so it glides there when the page settles.
    stripLine_ = new QHBoxLayout;
    stripLine_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(stripLine_);
    // Needs stripLine_ to exist. Without events strip_ is still null, so the call returns at once
    // and the zero margins above stand.
    setHasEvents(options.hasEvents);

    question_ = new ElidedLabel(TodayHeader::question(options.day, anchor, calendar), DSFont::editorialQuestion(),
        context.roleColor(&ThemePalette::textSecondary), this);
    question_->setObjectName(QStringLiteral("question"));
    question_->setAccessibleName(question_->text());
    setAccessibleRole(question_, QAccessible::Heading);
    auto* questionRow = new QHBoxLayout;
    questionRow->setContentsMargins(24, 12, 24, 0);
    questionRow->addWidget(question_);
    column->addLayout(questionRow);

    goalsLine_ = new QHBoxLayout;
    goalsLine_->setContentsMargins(18, 6, 24, 0);
    column->addLayout(goalsLine_);
    setGoalsRow(options.goalsRow);

    // Connecting does not replay the current visibility, so the first state is set by hand.
    refreshSidebar();
    connect(&sources_.sidebar, &SidebarState::isSidebarVisibleChanged, this, &DayFirstPageHero::refreshSidebar);
}

// The old row is deleted at once, so pointers to it are dead after this call. With a null row the
// line keeps no top margin and adds no height to the column.
void DayFirstPageHero::setGoalsRow(QWidget* row)
{
    delete goalsRow_;
    goalsRow_ = row;
    goalsLine_->setContentsMargins(18, row ? 6 : 0, 24, 0);
    if (row) {
        row->setParent(this);
        goalsLine_->addWidget(row);
        row->show();
    }
}

void DayFirstPageHero::setHasEvents(bool hasEvents)
{
    // The band's existence is the state: a repeated true keeps the strip that is there, and a
    // repeated false does nothing.
    if (hasEvents == bool(strip_))
        return;
    delete strip_;
    strip_ = nullptr;
    stripLine_->setContentsMargins(0, hasEvents ? 2 : 0, 0, 0);
    if (!hasEvents)
        return;
    // No due chip here: the deadlines are on the lines' tags.
    CalendarStripView::Inputs inputs;
    const Calendar calendar = sources_.days.calendar();
    // Compared by start of day, so a day_ of 14:00 and an anchor of 09:00 on the same date match.
    // Then inputs.day stays empty and the strip follows the active day; another date pins it.
    if (calendar.startOfDay(day_) != calendar.startOfDay(sources_.today.todayAnchor()))
        inputs.day = day_;
    strip_ = new CalendarStripView(sources_.days.db, sources_.days.clock, sources_.days.calendar, context_, inputs, this);
    strip_->setContentsMargins(12, 0, 12, 0);
    if (motion_)
        strip_->setProperty("sharedFrame", *motion_ + QLatin1Char('/') + DayPlanPage::bandFrameId);
    stripLine_->addWidget(strip_);
    strip_->show();
}

void DayFirstPageHero::refreshSidebar()
{
    sidebarButton_->setVisible(!sources_.sidebar.isSidebarVisible());
    // Only the top row's margin changes, so the band, question and goals below keep their left
    // edge when the sidebar toggles.
    const int leading = 24 + (sources_.sidebar.isSidebarVisible() ? 0 : DayToolbarView::insetWithoutSidebar);
    static_cast<QHBoxLayout*>(topRow_->layout())->setContentsMargins(leading, 0, 24, 0);
}

}  // namespace wendril::daypage
