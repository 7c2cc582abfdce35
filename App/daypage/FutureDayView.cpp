#include "daypage/FutureDayView.h"

#include "database/DatabaseManager.h"
#include "daypage/DayPlanPage.h"
#include "daypage/DayToolbarView.h"
#include "planning/DayPlanBuckets.h"
#include "state/AppState.h"
#include "state/Drops.h"
#include "state/NewTaskPlace.h"
#include "state/SidebarState.h"
#include "state/TaskActions.h"
#include "stores/FutureDayViewModel.h"
#include "utilities/NextTurn.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::daypage {

FutureDayView::FutureDayView(AppState& state, design::DesignContext& context, const DayChrome& chrome,
    const QDateTime& date, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , viewModel_(std::make_unique<stores::FutureDayViewModel>(state.db(), date, [&state] { return state.calendar(); }))
{
    setObjectName(QStringLiteral("FutureDayView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    DayPlanPage::Options options;
    options.toolbar = [this, &context, chrome](const std::optional<QString>& motion, QWidget* parent) -> QWidget* {
        DayToolbarView::Options toolbar;
        toolbar.day = viewModel_->date();
        toolbar.titleNamespace = motion;
        toolbar.onAddTask = [this] { addTask(); };
        return new DayToolbarView(state_, context, chrome, toolbar, parent);
    };
    options.onPageDrop = [this](const QStringList& payload) { return dropOnPage(payload); };
    options.onAddTask = [this] { addTask(); };
    page_ = new DayPlanPage(state_, context, chrome, std::move(options), this);
    column->addWidget(page_);
    const auto later = [this] { utilities::onNextTurn(this, refreshQueued_, [this] { refresh(); }); };
    using VM = stores::FutureDayViewModel;
    for (auto signal : {&VM::candidatesChanged, &VM::planChanged, &VM::folderNamesChanged, &VM::projectNamesChanged,
             &VM::projectGoalIdsChanged, &VM::hasEventsChanged})
        connect(viewModel_.get(), signal, this, later);
    refresh();
}

FutureDayView::~FutureDayView()
{
    // The page goes first: it still reads the model while it leaves.
    delete page_;
}

DayPageData FutureDayView::record() const
{
    DayPageData data;
    data.day = viewModel_->date();
    data.plan = viewModel_->plan();
    data.candidates = viewModel_->candidates();
    data.projectNames = viewModel_->projectNames();
    data.folderNames = viewModel_->folderNames();
    data.projectGoalIds = viewModel_->projectGoalIds();
    data.hasEvents = viewModel_->hasEvents();
    data.carrySourcePhrase = QStringLiteral("from yesterday");
    return data;
}

void FutureDayView::refresh()
{
    page_->setData(record());
}

bool FutureDayView::dropOnPage(const QStringList& payload)
{
    return state_.drops().dropTasks(payload, DayPageSection::other, viewModel_->date());
}

void FutureDayView::addTask()
{
    const std::optional<QString> id
        = state_.taskActions().createTask(QString(), NewTaskPlace::onDay(viewModel_->date()), QStringLiteral("future_day"));
    if (!id)
        return;
    AppState* state = &state_;
    QTimer::singleShot(150, state, [state] {
        if (!state->sidebar().triggerFocusDetailTitle())
            state->sidebar().setTriggerFocusDetailTitle(true);
    });
}

}  // namespace wendril::daypage
