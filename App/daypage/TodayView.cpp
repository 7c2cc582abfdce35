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
#include "state/AppState.h"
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

TodayView::TodayView(AppState& state, DesignContext& context, DayChrome chrome, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , viewModel_(state.todayVM())
{
    setObjectName(QStringLiteral("TodayView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    DayPlanPage::Options options;
    // The toolbar stands for the active day.
    options.toolbar = [this, &context, chrome](const std::optional<QString>& motion, QWidget* parent) -> QWidget* {
        DayToolbarView::Options toolbar;
        toolbar.titleNamespace = motion;
        return new DayToolbarView(state_, context, chrome, toolbar, parent);
    };
    page_ = new DayPlanPage(state_, context, chrome, std::move(options), this);
    column->addWidget(page_);

    // Everything the record reads redraws the page, once per turn.
    const auto later = [this] { utilities::onNextTurn(this, refreshQueued_, [this] { refresh(); }); };
    using VM = stores::TodayViewModel;
    for (auto signal : {&VM::todayAnchorChanged, &VM::planChanged, &VM::candidatesChanged,
             &VM::carrySuggestionsChanged, &VM::carryTasksChanged, &VM::carriedDaysChanged, &VM::projectNamesChanged,
             &VM::folderNamesChanged, &VM::projectGoalIdsChanged, &VM::hasEventsChanged, &VM::dropRefusedIdsChanged,
             &VM::carrySourcePhraseChanged, &VM::lastClosedDateChanged})
        connect(&viewModel_, signal, this, later);
    connect(&state_.followUpStore(), &stores::FollowUpStore::entriesChanged, this, later);
    connect(&state_.followUpStore(), &stores::FollowUpStore::activeDayChanged, this, later);
    connect(&state_.pastItsDay(), &stores::PastItsDayStore::recentCountChanged, this, later);
    connect(&viewModel_, &VM::hasEarlierBig3Changed, this, &TodayView::watchEarlierBig3);
    refresh();
    watchEarlierBig3();
}

DayPageData TodayView::record() const
{
    return TodayPage::record(viewModel_, state_.followUpStore(), state_.pastItsDay().recentCount(),
        state_.clock().now(), state_.calendar());
}

void TodayView::refresh()
{
    page_->setData(record());
}

void TodayView::watchEarlierBig3()
{
    // A Big 3 placed on an earlier day ends the first-day experience quietly.
    if (viewModel_.hasEarlierBig3())
        state_.settling().endDayOne(false);
}

}  // namespace wendril::daypage
