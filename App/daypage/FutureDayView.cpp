/*
 * Shows the plan of one coming day by joining a view model to a DayPlanPage. Data flows one way: a
 * change signal from the model queues a refresh, which reads the whole model into a DayPageData
 * and hands it to the page. Drops and new tasks come back from the page as callbacks and go to the
 * shared actions, stamped with the model's date.
 */
#include "daypage/FutureDayView.h"

#include "database/DatabaseManager.h"
#include "daypage/DayPlanPage.h"
#include "daypage/DayToolbarView.h"
#include "planning/DayPlanBuckets.h"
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

// The view model is built from sources_, not from the moved-from parameter, so sources_ has to be
// declared before viewModel_ in the class.
FutureDayView::FutureDayView(Sources sources, design::DesignContext& context, const DayChrome& chrome,
    const QDateTime& date, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , viewModel_(std::make_unique<stores::FutureDayViewModel>(sources_.db, date, sources_.calendar))
{
    setObjectName(QStringLiteral("FutureDayView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    DayPlanPage::Options options;
    // The chrome is captured by copy, as the page keeps this function beyond the constructor; the
    // context is held by reference and must outlive the page.
    options.toolbar = [this, &context, chrome](const std::optional<QString>& motion, QWidget* parent) -> QWidget* {
        DayToolbarView::Options toolbar;
        toolbar.day = viewModel_->date();
        toolbar.titleNamespace = motion;
        toolbar.onAddTask = [this] { addTask(); };
        return new DayToolbarView(sources_.toolbar, context, chrome, toolbar, parent);
    };
    options.onPageDrop = [this](const QStringList& payload) { return dropOnPage(payload); };
    options.onAddTask = [this] { addTask(); };
    page_ = new DayPlanPage(sources_.page, context, chrome, std::move(options), this);
    column->addWidget(page_);
    const auto later = [this] { utilities::onNextTurn(this, refreshQueued_, [this] { refresh(); }); };
    using VM = stores::FutureDayViewModel;
    // Which signal fired does not matter, because record() reads everything again. One list can
    // hold them all only while their signatures are the same.
    for (auto signal : {&VM::candidatesChanged, &VM::planChanged, &VM::folderNamesChanged, &VM::projectNamesChanged,
             &VM::projectGoalIdsChanged, &VM::hasEventsChanged})
        connect(viewModel_.get(), signal, this, later);
    // Gives the page its first data directly, without waiting for a signal.
    refresh();
}

// Left to QWidget's destructor, the page would be deleted only after the viewModel_ member was
// gone.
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
    return sources_.drops.dropTasks(payload, DayPageSection::other, viewModel_->date());
}

void FutureDayView::addTask()
{
    const std::optional<QString> id
        = sources_.actions.createTask(QString(), NewTaskPlace::onDay(viewModel_->date()), QStringLiteral("future_day"));
    // Without an id no task was created, so there is no title to focus.
    if (!id)
        return;
    SidebarState* sidebar = &sources_.sidebar;
    // The timer belongs to the sidebar and captures nothing of this view, so it still works if the
    // view is replaced within the 150 ms, and it is dropped if the sidebar goes.
    QTimer::singleShot(150, sidebar, [sidebar] {
        if (!sidebar->triggerFocusDetailTitle())
            sidebar->setTriggerFocusDetailTitle(true);
    });
}

}  // namespace wendril::daypage
