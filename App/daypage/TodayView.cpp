#include "daypage/TodayView.h"

#include "daypage/DayFirstPageHero.h"
#include "daypage/FirstPageLine.h"
#include "daypage/FocusGoalsRow.h"
#include "days/DayNavigation.h"
#include "design/DesignContext.h"
#include "design/EmptyStateViews.h"
#include "design/SectionHeaderView.h"
#include "database/TaskRequests.h"
#include "integrations/IntegrationManager.h"
#include "state/AppState.h"
#include "stores/FollowUpStore.h"
#include "stores/GoalStore.h"
#include "stores/PastItsDayStore.h"
#include "stores/StoreSupport.h"
#include "stores/TodayViewModel.h"
#include "sync/SyncEngine.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/FocusGoals.h"

#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::daypage {

using namespace design;

namespace {

// The settled day until its plan sections come: each section's header over
// its tasks' titles.
QWidget* settledPlanOutline(DesignContext& context, const DayPlanBuckets& plan, QWidget* parent)
{
    auto* outline = new QWidget(parent);
    outline->setObjectName(QStringLiteral("settledPlan"));
    auto* column = new QVBoxLayout(outline);
    column->setContentsMargins(12, 8, 24, 24);
    column->setSpacing(0);
    const std::pair<QString, const std::vector<WendrilTask>*> sections[] = {
        {QStringLiteral("Big 3"), &plan.big3}, {QStringLiteral("Other"), &plan.other},
        {QStringLiteral("Evening"), &plan.evening}};
    for (const auto& [title, tasks] : sections) {
        SectionHeaderView::Options options;
        options.count = int(tasks->size());
        column->addWidget(new SectionHeaderView(context, title, options, outline));
        for (const WendrilTask& task : *tasks) {
            auto* line = new QuietLine(context, task.title.isEmpty() ? QStringLiteral("New task") : task.title, outline);
            line->setContentsMargins(12, 0, 0, 0);
            line->setProperty(ScrollsSelectionIntoView::taskIdProperty, task.id);
            column->addWidget(line);
        }
    }
    column->addStretch(1);
    return outline;
}

class PageBackground : public QWidget {
public:
    PageBackground(DesignContext& context, QWidget* parent)
        : QWidget(parent)
        , context_(context)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), context_.color(context_.palette().bgPrimary));
    }

private:
    DesignContext& context_;
};

}  // namespace

// --- DayPlanPage ------------------------------------------------------------------

DayPlanPage::DayPlanPage(AppState& state, DesignContext& context, DayChrome chrome, Options options, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , context_(context)
    , chrome_(std::move(chrome))
    , options_(std::move(options))
    , arrival_(state.clock().now())
    , goalsModel_(state.db(), [&state] { return state.calendar(); }, state.clock().now())
{
    setObjectName(QStringLiteral("DayPlanPage"));
    goalsModel_.start(state_.todayVM().todayAnchor());
    connect(&state_.todayVM(), &stores::TodayViewModel::todayAnchorChanged, this,
        [this] { goalsModel_.start(state_.todayVM().todayAnchor()); });
    connect(&goalsModel_, &stores::GoalsPanelViewModel::changed, this, &DayPlanPage::refreshGoalsRow);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    list_ = new QScrollArea(this);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column_->addWidget(list_, 1);
    scroller_ = new ScrollsSelectionIntoView(list_, state_.selectedTaskId());
    connect(&state_, &AppState::selectedTaskIdChanged, this,
        [this] { scroller_->setSelectedTaskId(state_.selectedTaskId()); });
    const auto restage = [this] {
        if (hasData_ && resolveStage() != stage_)
            rebuild();
    };
    connect(&state_, &AppState::settledDaysChanged, this, restage);
    connect(&state_, &AppState::focusGoalArmChanged, this, &DayPlanPage::refreshLines);
    connect(&state_, &AppState::isDayOneChanged, this, &DayPlanPage::refreshLines);
    connect(&state_.goalStore(), &GoalStore::goalsChanged, this, &DayPlanPage::refreshLines);
    connect(&state_, &AppState::isDayOneChanged, this, &DayPlanPage::refreshDayOne);
    connect(&state_, &AppState::isAwaitingFirstPullChanged, this, &DayPlanPage::refreshDayOne);
    connect(&state_, &AppState::dayOneImportChanged, this, &DayPlanPage::countImport);
    connect(&state_.integrationManager(), &IntegrationManager::sessionsChanged, this, &DayPlanPage::refreshDayOne);
    connect(&state_.syncEngine(), &SyncEngine::isSyncingChanged, this, &DayPlanPage::refreshDayOne);
    connect(&state_.syncEngine(), &SyncEngine::lastSyncDateChanged, this, &DayPlanPage::refreshDayOne);
    countImport();
}

TodayHeader::Stage DayPlanPage::resolveStage() const
{
    const Calendar calendar = state_.calendar();
    const QString dayString = DayNavigation::dayString(data_.day, calendar);
    const int wrapUp = TodayHeader::wrapUpHour(state_.preferences().integer(TodayHeader::wrapUpHourKey));
    return TodayHeader::stage(data_.day, state_.todayVM().todayAnchor(), int(data_.plan.big3.size()),
        state_.settledDays().contains(dayString), false, arrival_, wrapUp, calendar);
}

void DayPlanPage::setData(const DayPageData& data)
{
    data_ = data;
    const bool first = !hasData_;
    hasData_ = true;
    const TodayHeader::Stage stage = resolveStage();
    if (first || stage != stage_ || builtDay_ != data_.day)
        rebuild();
    else {
        refreshLines();
        refreshDayOne();
        refreshPrompt();
    }
    // Shift-click ranges run over the page's order.
    QStringList visible;
    for (const auto* section : {&data_.plan.big3, &data_.plan.other, &data_.plan.evening}) {
        for (const WendrilTask& task : *section)
            visible.append(task.id);
        if (stage_ == TodayHeader::Stage::FirstPage)
            break;
    }
    state_.setVisibleTaskIds(visible);
    if (stage_ == TodayHeader::Stage::Settled && settled_) {
        // The outline follows the plan until the real sections replace it.
        auto* layout = static_cast<QVBoxLayout*>(listContent_->layout());
        const int at = layout->indexOf(settled_);
        delete settled_;
        settled_ = settledPlanOutline(context_, data_.plan, listContent_);
        layout->insertWidget(at, settled_, 1);
    }
}

void DayPlanPage::rebuild()
{
    stage_ = resolveStage();
    builtDay_ = data_.day;
    delete toolbar_;
    delete listContent_;
    listContent_ = new PageBackground(context_, list_);
    auto* content = new QVBoxLayout(listContent_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    if (stage_ == TodayHeader::Stage::FirstPage) {
        DayFirstPageHero::Options hero;
        hero.day = data_.day;
        hero.hasEvents = data_.hasEvents;
        hero.motion = motionNamespace;
        hero.onAddTask = options_.onAddTask;
        hero_ = new DayFirstPageHero(state_, context_, chrome_, hero, listContent_);
        content->addWidget(hero_);
        lines_ = new FirstPageLines(state_, context_, data_.day, motionNamespace, listContent_);
        lines_->setContentsMargins(12, 8, 24, 0);
        auto* linesRow = new QHBoxLayout;
        linesRow->setContentsMargins(12, 8, 24, 0);
        linesRow->addWidget(lines_);
        content->addLayout(linesRow);
        refreshLines();
        // The first page's lower slot (Day One, suggestions) goes here.
        promptSlot_ = new QWidget(listContent_);
        auto* promptRow = new QVBoxLayout(promptSlot_);
        promptRow->setContentsMargins(12, 8, 24, 0);
        content->addWidget(promptSlot_);
        refreshDayOne();
        refreshPrompt();
        content->addStretch(1);
    } else {
        toolbar_ = options_.toolbar ? options_.toolbar(motionNamespace, this) : nullptr;
        if (toolbar_)
            column_->insertWidget(0, toolbar_);
        settled_ = settledPlanOutline(context_, data_.plan, listContent_);
        content->addWidget(settled_, 1);
    }
    list_->setWidget(listContent_);
}

std::optional<QString> DayPlanPage::armedGoalTitle() const
{
    const std::optional<FocusGoalArm>& arm = state_.focusGoalArm();
    if (!arm || arm->day != DayNavigation::dayString(data_.day, state_.calendar()))
        return std::nullopt;
    for (const Goal& goal : FocusGoals::goals(state_.goalStore().goals())) {
        if (goal.id == arm->goalId)
            return FocusGoals::title(goal);
    }
    return std::nullopt;
}

void DayPlanPage::refreshLines()
{
    if (!lines_)
        return;
    const Calendar calendar = state_.calendar();
    const bool isActive = calendar.startOfDay(data_.day) == calendar.startOfDay(state_.todayVM().todayAnchor());
    const bool hasSuggestions = !data_.leftovers.empty() || !data_.candidates.empty() || !data_.followUps.empty();
    const FirstPageRules::Placeholder placeholder
        = FirstPageRules::placeholder(armedGoalTitle(), state_.isDayOne(), isActive, hasSuggestions);
    const QDateTime dayEnd = DayNavigation::dayWindowEnd(data_.day, calendar);
    const std::vector<Goal> goals = FocusGoals::goals(state_.goalStore().goals());
    const QHash<QString, QString> projectGoalIds = data_.projectGoalIds;
    lines_->setTagFunction([dayEnd, projectGoalIds, goals](const WendrilTask& task) {
        return FirstPageRules::lineTag(task, dayEnd, projectGoalIds, goals);
    });
    lines_->setRows(data_.plan.big3);
    lines_->setPlaceholder(placeholder.text, placeholder.isArmed);
    lines_->setPulseTrigger(pulseTrigger_);
    refreshGoalsRow();
}

void DayPlanPage::refreshGoalsRow()
{
    if (!hero_)
        return;
    const std::vector<Goal> row = FocusGoals::row(state_.goalStore().goals(), stage_);
    std::map<QString, QString> projectGoalIds;
    for (auto it = data_.projectGoalIds.cbegin(); it != data_.projectGoalIds.cend(); ++it)
        projectGoalIds[it.key()] = it.value();
    std::vector<WendrilTask> firstLines(data_.plan.big3.begin(),
        data_.plan.big3.begin() + std::min<size_t>(data_.plan.big3.size(), size_t(TodayHeader::lineCount)));
    FocusGoals::ServedLines served = FocusGoals::servedLines(firstLines, projectGoalIds, row);
    const bool hasEmptyLine = data_.plan.big3.size() < size_t(TodayHeader::lineCount);
    // Rebuilt only when what it shows changes, so a chip keeps its focus.
    QStringList key;
    for (const Goal& goal : row)
        key << goal.id + QLatin1Char('=') + FocusGoals::title(goal);
    for (const auto& [id, lines] : served)
        for (int line : lines)
            key << id + QLatin1Char('@') + QString::number(line);
    key << QString::number(hasEmptyLine);
    const std::map<QString, int>& daysSinceMoved = goalsModel_.daysSinceMovedByGoal();
    for (const Goal& goal : row)
        if (daysSinceMoved.count(goal.id))
            key << goal.id + QLatin1Char('~') + QString::number(daysSinceMoved.at(goal.id));
    if (hero_->goalsRow() && key == goalsRowKey_)
        return;
    if (!hero_->goalsRow() && row.empty())
        return;
    goalsRowKey_ = key;
    hero_->setGoalsRow(row.empty() ? nullptr
                                   : new FocusGoalsRow(state_, context_, data_.day, row, served, hasEmptyLine, daysSinceMoved));
}

void DayPlanPage::refreshPrompt()
{
    if (!promptSlot_ || !lines_)
        return;
    bool planned = false;
    bool finished = true;
    for (const auto* section : {&data_.plan.big3, &data_.plan.other, &data_.plan.evening}) {
        for (const WendrilTask& task : *section) {
            planned = true;
            finished = finished && (task.completed || task.canceled);
        }
    }
    finished = finished && planned;
    const std::optional<DayStateSentence::Prompt> prompt
        = DayStateSentence::resolve(state_.todayVM().isWeeklyReviewPending(), finished, data_.isDayClosed, false);
    // The finish line fades in only when the day has just been finished here.
    const bool fades = FinishFade::fadesIn(wasFinished_, finished, false);
    wasFinished_ = finished;
    if (prompt_ && prompt && prompt_->prompt() == *prompt)
        return;
    delete prompt_;
    if (prompt) {
        prompt_ = new DayPromptLine(state_, context_, *prompt, fades, promptSlot_);
        promptSlot_->layout()->addWidget(prompt_);
    }
}

TodayHeader::DayOne::Slot DayPlanPage::resolveDayOneSlot() const
{
    const Calendar calendar = state_.calendar();
    const bool isActive = calendar.startOfDay(data_.day) == calendar.startOfDay(state_.todayVM().todayAnchor());
    const std::optional<AppState::DayOneImport>& running = state_.dayOneImport();
    // An import has settled once a sync that began after it has ended.
    bool isImportSettled = true;
    if (running) {
        const SyncEngine& sync = state_.syncEngine();
        const std::optional<QDateTime>& last = sync.lastSyncDate();
        isImportSettled = !sync.isSyncing() && last && *last > running->startedAt;
    }
    bool hasConnectedApp = false;
    for (IntegrationProvider provider : TodayHeader::DayOne::providers)
        hasConnectedApp = hasConnectedApp
            || state_.integrationManager().isConnected(IntegrationProviders::rawValue(provider));
    const int suggestionCount = data_.isDayClosed
        ? int(data_.candidates.size())
        : int(data_.leftovers.size() + data_.candidates.size() + data_.followUps.size());
    return TodayHeader::DayOne::slot(state_.isDayOne() && isActive, state_.isAwaitingFirstPull(),
        running ? std::optional(running->provider) : std::nullopt, importedCount_, isImportSettled, hasConnectedApp,
        !data_.plan.big3.empty(), suggestionCount);
}

void DayPlanPage::refreshDayOne()
{
    if (!promptSlot_ || !hasData_)
        return;
    const TodayHeader::DayOne::Slot slot = resolveDayOneSlot();
    if (dayOne_ && dayOne_->slot() == slot)
        return;
    // Later: the change may come from a click inside the old slot.
    if (dayOne_) {
        dayOne_->hide();
        dayOne_->deleteLater();
        dayOne_ = nullptr;
    }
    if (slot.kind == TodayHeader::DayOne::Slot::Kind::Suggestions)
        return;
    dayOne_ = new DayOneSlotView(state_, context_, slot, promptSlot_);
    static_cast<QVBoxLayout*>(promptSlot_->layout())->insertWidget(0, dayOne_);
}

void DayPlanPage::countImport()
{
    // One count per running import's service; none while no import runs.
    const std::optional<AppState::DayOneImport>& running = state_.dayOneImport();
    const std::optional<IntegrationProvider> provider
        = running ? std::optional(running->provider) : std::nullopt;
    if (provider != countedProvider_ || !importCount_) {
        countedProvider_ = provider;
        importCount_.reset();
        importedCount_ = 0;
        if (provider) {
            const QString type = IntegrationProviders::rawValue(*provider);
            importCount_ = stores::observeFor<qint64, DayPlanPage>(
                this, state_.db().dbWriter(),
                [type](Database& db) { return TaskRequests::importedTaskCount(db, type); },
                [](DayPlanPage& page, const qint64& count) {
                    page.importedCount_ = int(count);
                    page.refreshDayOne();
                },
                "Day one import count error");
        }
    }
    refreshDayOne();
}

void DayPlanPage::pulse()
{
    ++pulseTrigger_;
    if (lines_)
        lines_->setPulseTrigger(pulseTrigger_);
}

// --- TodayView --------------------------------------------------------------------

TodayView::TodayView(AppState& state, DesignContext& context, DayChrome chrome, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , viewModel_(state.todayVM())
{
    setObjectName(QStringLiteral("DayView"));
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
    const auto later = [this] {
        if (refreshQueued_)
            return;
        refreshQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            refreshQueued_ = false;
            refresh();
        });
    };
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
        state_.endDayOne(false);
}

}  // namespace wendril::daypage
