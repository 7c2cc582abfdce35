/*
 * Turns changes in the view model and stores into a redrawn day page. Signals from these sources
 * ask for a refresh on the next turn, which builds a whole new record and hands it to the page, so
 * no partial updates are kept. A separate path watches for an earlier Big 3 and tells the day
 * settling directly, without a redraw.
 */
#include "daypage/TodayView.h"

#include "database/TaskRequests.h"
#include "daypage/DayFirstPageHero.h"
#include "daypage/FirstPageLine.h"
#include "daypage/FocusGoalsRow.h"
#include "days/DayNavigation.h"
#include "design/DesignContext.h"
#include "design/EmptyStateViews.h"
#include "design/SectionHeaderView.h"
#include "integrations/IntegrationManager.h"
#include "platform/Clock.h"
#include "state/DaySettling.h"
#include "stores/FollowUpStore.h"
#include "stores/GoalStore.h"
#include "stores/PastItsDayStore.h"
#include "stores/StoreSupport.h"
#include "stores/TodayViewModel.h"
#include "sync/SyncEngine.h"
#include "utilities/NextTurn.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/FocusGoals.h"

#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::daypage {

using namespace design;

// --- TodayView --------------------------------------------------------------------

TodayView::TodayView(Sources sources, DesignContext& context, DayChrome chrome, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , viewModel_(sources_.today)
{
    setObjectName(QStringLiteral("TodayView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    DayPlanPage::Options options;
    // The toolbar stands for the active day.
    options.toolbar = [this, &context, chrome](const std::optional<QString>& motion, QWidget* parent) -> QWidget* {
        DayToolbarView::Options toolbar;
        toolbar.titleNamespace = motion;
        // `parent` is the factory caller's, shadowing the constructor's, so the toolbar belongs to
        // whoever asked for it. `context` is captured by reference and must outlive the page.
        return new DayToolbarView(sources_.toolbar, context, chrome, toolbar, parent);
    };
    page_ = new DayPlanPage(sources_.page, context, chrome, std::move(options), this);
    column->addWidget(page_);

    // Everything the record reads redraws the page, once per turn.
    const auto later = [this] { utilities::onNextTurn(this, refreshQueued_, [this] { refresh(); }); };
    using VM = stores::TodayViewModel;
    // The braced list needs one common pointer type, so a signal with other parameters needs its
    // own `connect`, as the stores below have.
    for (auto signal : {&VM::todayAnchorChanged, &VM::planChanged, &VM::candidatesChanged,
             &VM::carrySuggestionsChanged, &VM::carryTasksChanged, &VM::carriedDaysChanged, &VM::projectNamesChanged,
             &VM::folderNamesChanged, &VM::projectGoalIdsChanged, &VM::hasEventsChanged, &VM::dropRefusedIdsChanged,
             &VM::carrySourcePhraseChanged, &VM::lastClosedDateChanged})
        connect(&viewModel_, signal, this, later);
    connect(&sources_.followUps, &stores::FollowUpStore::entriesChanged, this, later);
    connect(&sources_.followUps, &stores::FollowUpStore::activeDayChanged, this, later);
    connect(&sources_.pastItsDay, &stores::PastItsDayStore::recentCountChanged, this, later);
    connect(&viewModel_, &VM::hasEarlierBig3Changed, this, &TodayView::watchEarlierBig3);
    // Signals tell only of later changes, so the first record is set here.
    refresh();
    // The flag may already be true before the connection above, and then no change would announce
    // it.
    watchEarlierBig3();
}

DayPageData TodayView::record() const
{
    // Clock and calendar are asked on every call, so the record fits the moment it is built.
    return TodayPage::record(viewModel_, sources_.followUps, sources_.pastItsDay.recentCount(), sources_.clock.now(),
        sources_.calendar());
}

void TodayView::refresh()
{
    page_->setData(record());
}

// Can run `endDayOne` more than once: at construction, then whenever the signal comes with the
// flag true.
void TodayView::watchEarlierBig3()
{
    // A Big 3 placed on an earlier day ends the first-day experience quietly.
    if (viewModel_.hasEarlierBig3())
        sources_.settling.endDayOne(false);
}

}  // namespace wendril::daypage
