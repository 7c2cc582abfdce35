/*
 * Builds the bar above a day page and keeps it in step with the sidebar and the active day. The
 * constructor lays out the permanent parts once, while `rebuildHeader` replaces the day header and
 * subtitle whenever the today anchor changes. `refreshSidebar` follows the sidebar's visibility,
 * showing or hiding the button and moving the row's left edge. The header's callbacks write to the
 * shared `SidebarState` and do not change `options_.day`, which stays as given at construction.
 */
#include "daypage/DayToolbarView.h"

#include "chrome/StatusIconsView.h"
#include "daypage/DayHeaderView.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/Hover.h"
#include "design/Shortcuts.h"
#include "design/TabOrder.h"
#include "design/Tooltip.h"
#include "design/ViewSubtitle.h"
#include "planning/PastItsDay.h"
#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"
#include "state/SidebarState.h"
#include "state/TaskActions.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/EmptyState.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>

namespace wendril::daypage {

using namespace design;

void setViewedDayPicked(
    SidebarState& sidebar, const stores::TodayViewModel& today, const Calendar& calendar, const QDateTime& picked)
{
    // Both sides are reduced to the start of their day, so the time of a pick does not matter.
    // With the anchor on 9 March, a pick of 9 March 15:30 compares equal and clears the viewed
    // day, while 10 March 15:30 stores the start of 10 March.
    const QDateTime start = calendar.startOfDay(picked);
    if (start == calendar.startOfDay(today.todayAnchor()))
        sidebar.setViewedDay(std::nullopt);
    else
        sidebar.setViewedDay(start);
}

// --- DayStatusIndicators ----------------------------------------------------------

DayStatusIndicators::DayStatusIndicators(
    DesignContext& context, const DayChrome& chrome, std::function<void()> onAddTask, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(StatusIconsView::callerSpacing);
    // The status icons take both sources by reference, so they are built only when neither pointer
    // is null.
    if (chrome.sync && chrome.connections) {
        status_ = new StatusIconsView(context, *chrome.sync, *chrome.connections, chrome.openSettings, this);
        row->addWidget(status_);
    }
    if (onAddTask) {
        add_ = new SymbolButton(QStringLiteral("plus"), 14, context.roleColor(&ThemePalette::textSecondary), this);
        add_->setObjectName(QStringLiteral("addTask"));
        add_->setAccessibleName(QStringLiteral("Add task on this day"));
        iconButtonHover(add_, context);
        tooltip(add_, QStringLiteral("New Task"), ShortcutId::NewTask);
        // The callback is copied into the connection, so it stays valid after the constructor's
        // parameter is gone.
        connect(add_, &QAbstractButton::clicked, this, [onAddTask] { onAddTask(); });
        row->addWidget(add_);
    }
    if (chrome.assistantButton) {
        // The factory may return null even when it is set; then nothing joins the row and
        // `assistantButton()` stays null.
        assistant_ = chrome.assistantButton(this);
        if (assistant_)
            row->addWidget(assistant_);
    }
}

// --- DayToolbarView ---------------------------------------------------------------

DayToolbarView::DayToolbarView(Sources sources, DesignContext& context, DayChrome chrome, Options options, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , context_(context)
    , chrome_(std::move(chrome))
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("DayToolbarView"));
    setFixedHeight(barHeight);
    // The row stands at the top of the bar, as tall as its tallest item,
    // which centres the others on it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row_ = new QHBoxLayout;
    row_->setSpacing(12);
    column->addLayout(row_);
    column->addStretch(1);

    sidebarButton_ = new SymbolButton(QStringLiteral("sidebar.left"), 16, context.roleColor(&ThemePalette::textSecondary), this);
    sidebarButton_->setAccessibleName(QStringLiteral("Toggle sidebar"));
    iconButtonHover(sidebarButton_, context);
    tooltip(sidebarButton_, QStringLiteral("Toggle Sidebar"), ShortcutId::ToggleSidebar);
    connect(sidebarButton_, &QAbstractButton::clicked, this, [this] { sources_.sidebar.toggleSidebar(); });
    row_->addWidget(sidebarButton_);

    titleGroup_ = new QWidget(this);
    // As tall as the header (and its subtitle): the row centres it.
    titleGroup_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Qt sends hover enter and leave events only to widgets with this attribute, and `eventFilter`
    // depends on them to track the pointer over the whole title group.
    titleGroup_->setAttribute(Qt::WA_Hover);
    titleGroup_->installEventFilter(this);
    titleRow_ = new QHBoxLayout(titleGroup_);
    titleRow_->setContentsMargins(0, 0, 0, 0);
    titleRow_->setSpacing(8);
    row_->addWidget(titleGroup_);
    row_->addStretch(1);

    // The "+" adds an untitled task where the user is: the shown day's Other.
    indicators_ = new DayStatusIndicators(context_, chrome_,
        options_.onAddTask ? options_.onAddTask
                           : std::function<void()>(
                               [this] { sources_.actions.createTask(QString(), std::nullopt, QStringLiteral("toolbar_plus")); }),
        this);
    row_->addWidget(indicators_);
    // An earlier day's page is read only: no indicators, nothing to add.
    indicators_->setVisible(options_.showsIndicators);

    // These two calls finish the first layout: the header goes into `titleRow_`, and the row gets
    // its margins. The connections below repeat them on later changes.
    rebuildHeader();
    refreshSidebar();
    connect(&sources_.sidebar, &SidebarState::isSidebarVisibleChanged, this, &DayToolbarView::refreshSidebar);
    connect(&sources_.today, &stores::TodayViewModel::todayAnchorChanged, this, &DayToolbarView::rebuildHeader);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QDateTime DayToolbarView::shownDay() const
{
    return options_.day.value_or(sources_.today.todayAnchor());
}

int DayToolbarView::leadingInset() const
{
    return 24 + (sources_.sidebar.isSidebarVisible() ? 0 : insetWithoutSidebar);
}

void DayToolbarView::refreshSidebar()
{
    // The button and the inset change together: with the sidebar hidden the button appears and the
    // row starts further right, and with it visible the button goes and the plain margin returns.
    sidebarButton_->setVisible(!sources_.sidebar.isSidebarVisible());
    row_->setContentsMargins(leadingInset(), 0, 24, 0);
}

void DayToolbarView::rebuildHeader()
{
    // The subtitle is keyed by its screen, not by the day: a first visit
    // outlives the day's header.
    const bool firstVisit = subtitle_ ? subtitle_->isFirstVisit() : options_.continuesFirstVisit;
    // Both members are `QPointer`s, so deleting the widgets also nulls them, and deleting a null
    // one on the first build is harmless. Without a subtitle option `subtitle_` therefore stays
    // null.
    delete header_;
    delete subtitle_;
    const Calendar calendar = sources_.days.calendar();
    const QDateTime anchor = sources_.today.todayAnchor();
    const QDateTime date = shownDay();
    DayHeaderView::Actions actions;
    actions.onPrevious = [this] { sources_.sidebar.navigateDay(-1); };
    actions.onNext = [this] { sources_.sidebar.navigateDay(1); };
    actions.onJumpToToday = [this] { sources_.sidebar.setViewedDay(std::nullopt); };
    // A forward-only bar leaves `onSelectDate` unset, so the header has no date pick to report.
    // Otherwise the calendar is asked for again at pick time instead of reusing the one read
    // during this build.
    if (!options_.isForwardOnly)
        actions.onSelectDate = [this](const QDateTime& picked) {
            setViewedDayPicked(sources_.sidebar, sources_.today, sources_.days.calendar(), picked);
        };
    // A forward-only bar may step back only while it shows a day after the anchor's. With the
    // anchor on 9 March, showing 10 March allows a step back and showing 9 March does not.
    // Comparing day starts keeps a later hour on the same day from counting as a later day.
    const bool canGoBack = !options_.isForwardOnly || calendar.startOfDay(date) > calendar.startOfDay(anchor);
    header_ = new DayHeaderView(context_, sources_.days, calendar, date, anchor,
        std::move(actions), canGoBack, DayHeaderView::Style::Toolbar, options_.titleNamespace, titleGroup_);
    titleRow_->addWidget(header_, 0, Qt::AlignBottom);
    if (options_.subtitle) {
        subtitle_ = new ViewSubtitle(context_, sources_.preferences, *options_.subtitle, QStringLiteral("planner"),
            titleGroup_);
        subtitle_->setObjectName(QStringLiteral("planner"));
        subtitle_->setAccessibleName(*options_.subtitle);
        if (firstVisit)
            subtitle_->continueFirstVisit();
        // The new subtitle is told the remembered hover state, because a pointer already resting
        // on the title group causes no new enter event.
        subtitle_->setTitleHovered(titleHovered_);
        titleRow_->addWidget(subtitle_, 0, Qt::AlignBottom);
        // The title group's stack stands on the last text baseline.
        subtitle_->standOnBaselineOf(header_->toolbarTitle());
    }
    // The header built afresh goes back between the sidebar button and the
    // indicators.
    followLayoutOrder(this);
}

bool DayToolbarView::eventFilter(QObject* watched, QEvent* event)
{
    // The state is stored even while there is no subtitle, so that `rebuildHeader` can hand it to
    // the next one.
    if (watched == titleGroup_ && (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)) {
        titleHovered_ = event->type() == QEvent::HoverEnter;
        if (subtitle_)
            subtitle_->setTitleHovered(titleHovered_);
    }
    // Returning false lets the title group go on to handle its own events, hover included.
    return false;
}

void DayToolbarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The palette is read on each paint, so the plain `update` connected to `appearanceChanged` is
    // enough to recolour the bar.
    painter.fillRect(rect(), context_.color(context_.palette().bgSecondary));
}

}  // namespace wendril::daypage
