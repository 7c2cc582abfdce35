/*
 * Fills the view with one of three day pages, picked by how the viewed day stands to the active
 * day. A change of either day runs the same routing step, which keeps the current page if it still
 * fits and otherwise deletes it and builds another. Which header control held the keyboard is
 * noted before the deletion, and the matching control of the new page gets the focus on a later
 * turn of the event loop.
 */
#include "daypage/DayView.h"

#include "daypage/DayHeaderView.h"
#include "daypage/FutureDayView.h"
#include "daypage/PastDayView.h"
#include "daypage/TodayView.h"
#include "platform/Calendar.h"
#include "state/SidebarState.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/SidebarPage.h"

#include <QPointer>
#include <QTimer>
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
    // The eyebrow is recased whatever its own case: "IN 3 DAYS" becomes "in 3 days", then "In 3
    // days", and the title follows after a comma.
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
    // No page exists yet, so the early return can't apply and the first page is built here.
    route();
}

void DayView::route()
{
    const Calendar calendar = sources_.calendar();
    const QDateTime viewed = sources_.sidebar.resolvedViewedDay();
    const DayRelation relation = DayNavigation::relation(viewed, sources_.today.todayAnchor(), calendar);
    // Reduced to the start of the day, so two different times on one day compare equal and don't
    // rebuild a past or future page.
    const QDateTime day = calendar.startOfDay(viewed);
    // Today's page stays while the viewed day is the active one; the other
    // pages belong to their day.
    if (page_ && relation == relation_ && (relation == DayRelation::Active || day == shownDay_))
        return;
    relation_ = relation;
    shownDay_ = day;
    // The keyboard on the day header (its date, which opened the month
    // calendar, or a day button) stays on that control of the new day's
    // header, so the next pick or step is one key away.
    enum class HeaderStop { None, Title, Previous, Next, Today };
    HeaderStop held = HeaderStop::None;
    // The window's own: a month calendar that just closed may not have
    // handed the keyboard back yet.
    if (QWidget* focus = window()->focusWidget(); page_ && focus) {
        if (auto* header = page_->findChild<DayHeaderView*>(); header && header->isAncestorOf(focus)) {
            if (focus == header->titleElement())
                held = HeaderStop::Title;
            else if (focus == header->previousButton())
                held = HeaderStop::Previous;
            else if (focus == header->nextButton())
                held = HeaderStop::Next;
            else if (focus == header->todayPill())
                held = HeaderStop::Today;
        }
    }
    // The header's controls die with the page, which is why the held stop is kept as an enum value
    // and not as a pointer.
    delete page_;
    switch (relation) {
    case DayRelation::Active: page_ = new TodayView(sources_.todayPage, context_, chrome_, this); break;
    case DayRelation::Past: page_ = new PastDayView(sources_.pastPage, context_, chrome_, viewed, this); break;
    case DayRelation::Future: page_ = new FutureDayView(sources_.futurePage, context_, chrome_, viewed, this); break;
    }
    layout()->addWidget(page_);
    setAccessibleName(dayPageName(viewed, sources_.today.todayAnchor(), calendar));
    if (held == HeaderStop::None)
        return;
    // Once the new page is on screen.
    QTimer::singleShot(0, this, [page = QPointer<QWidget>(page_), held] {
        auto* header = page ? page->findChild<DayHeaderView*>() : nullptr;
        if (!header || !header->isVisible())
            return;
        // The title is the fallback: stepping with Previous onto a page where that button is
        // disabled or absent leaves the keyboard on the date.
        QWidget* to = header->titleElement();
        if (held == HeaderStop::Previous && header->previousButton() && header->previousButton()->isEnabled())
            to = header->previousButton();
        else if (held == HeaderStop::Next && header->nextButton())
            to = header->nextButton();
        else if (held == HeaderStop::Today && header->todayPill() && header->todayPill()->isVisible())
            to = header->todayPill();
        if (to && to->isVisible() && (to->focusPolicy() & Qt::TabFocus))
            to->setFocus(Qt::OtherFocusReason);
    });
}

}  // namespace wendril::daypage
