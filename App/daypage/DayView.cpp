#include "daypage/DayView.h"

#include "daypage/FutureDayView.h"
#include "daypage/PastDayView.h"
#include "daypage/TodayView.h"
#include "platform/Calendar.h"
#include "state/SidebarState.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/SidebarPage.h"

#include <QVBoxLayout>

namespace wendril::daypage {

QString dayPageName(const QDateTime& day, const QDateTime& activeDay, const Calendar& calendar)
{
    if (DayNavigation::relation(day, activeDay, calendar) == DayRelation::Active)
        return SidebarPages::title(SidebarPage::Today);
    const QString title = DayNavigation::editorialTitle(day, calendar);
    const int away = DayNavigation::daysFromActiveDay(day, activeDay, calendar);
    const std::optional<QString> eyebrow = DayNavigation::eyebrow(day, activeDay, calendar);
    if (!eyebrow || away < -6 || away > 6)
        return title;
    const QString lower = eyebrow->toLower();
    return lower.left(1).toUpper() + lower.mid(1) + QStringLiteral(", ") + title;
}

DayView::DayView(Sources sources, design::DesignContext& context, DayChrome chrome, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , context_(context)
    , chrome_(std::move(chrome))
{
    setObjectName(QStringLiteral("DayView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&sources_.sidebar, &SidebarState::viewedDayChanged, this, &DayView::route);
    connect(&sources_.today, &stores::TodayViewModel::todayAnchorChanged, this, &DayView::route);
    route();
}

void DayView::route()
{
    const Calendar calendar = sources_.calendar();
    const QDateTime viewed = sources_.sidebar.resolvedViewedDay();
    const DayRelation relation = DayNavigation::relation(viewed, sources_.today.todayAnchor(), calendar);
    const QDateTime day = calendar.startOfDay(viewed);
    // Today's page stays while the viewed day is the active one; the other
    // pages belong to their day.
    if (page_ && relation == relation_ && (relation == DayRelation::Active || day == shownDay_))
        return;
    relation_ = relation;
    shownDay_ = day;
    delete page_;
    switch (relation) {
    case DayRelation::Active: page_ = new TodayView(sources_.todayPage, context_, chrome_, this); break;
    case DayRelation::Past: page_ = new PastDayView(sources_.pastPage, context_, chrome_, viewed, this); break;
    case DayRelation::Future: page_ = new FutureDayView(sources_.futurePage, context_, chrome_, viewed, this); break;
    }
    layout()->addWidget(page_);
    setAccessibleName(dayPageName(viewed, sources_.today.todayAnchor(), calendar));
}

}  // namespace wendril::daypage
