/*
 * Shows one day's plan as a first page or a settled page, and moves it from the first to the
 * second. setData() takes the day's record and resolveStage() names the stage it calls for; a new
 * stage or day goes to rebuild(), while other changes go through the refresh methods, which update
 * or replace single parts. When the third Big 3 line fills on a first page the user is looking at,
 * a timed beat holds that page, pulses the lines and then settles the day. arrive() and leave()
 * bracket a visit: both end a running beat and clear an armed goal that no longer applies.
 */
#include "daypage/DayPlanPage.h"

#include "brief/DayStateSentence.h"
#include "database/DatabaseManager.h"
#include "database/FollowUpQueries.h"
#include "database/TaskRequests.h"
#include "daypage/CalendarStripView.h"
#include "daypage/DayPlanSectionsView.h"
#include "daypage/FocusGoalsRow.h"
#include "daypage/SettleGlide.h"
#include "days/DayNavigation.h"
#include "design/DesignContext.h"
#include "design/EmptyStateViews.h"
#include "design/Motion.h"
#include "design/SectionHeaderView.h"
#include "goals/GoalReviewWindows.h"
#include "integrations/IntegrationManager.h"
#include "menus/TaskContextMenu.h"
#include "models/Goal.h"
#include "models/IntegrationProvider.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "planning/TodayHeader.h"
#include "planning/TodayHeaderRows.h"
#include "rows/TodayTaskRow.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "sql/Database.h"
#include "state/DaySettling.h"
#include "state/Drops.h"
#include "state/Reviews.h"
#include "state/SelectionState.h"
#include "state/SessionStatus.h"
#include "stores/GoalReviewStore.h"
#include "stores/GoalStore.h"
#include "stores/StoreSupport.h"
#include "stores/SuggestionStore.h"
#include "stores/TodayViewModel.h"
#include "sync/SyncEngine.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/FocusGoals.h"
#include "viewlogic/LeftoversBulk.h"
#include "viewlogic/ToastManager.h"

#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <utility>

namespace wendril::daypage {

using namespace design;

// Keeps the first page up while the beat for a full Big 3 is still due. With the first page shown
// and 3 rows, an unsettled day is held until beatDone turns true; with 2 rows there is nothing to
// hold. An empty shown, as right after arriving, holds nothing either.
bool DayStage::isHolding(std::optional<TodayHeader::Stage> shown, int big3Rows, bool isSettled, bool beatDone)
{
    return shown == TodayHeader::Stage::FirstPage && big3Rows > 2 && !isSettled && !beatDone;
}

namespace {

// Fills the scrolled content with the page colour. The palette is read on each paint, so a repaint
// is enough to take up a changed theme.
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
        painter.fillRect(rect(), context_.color(context_.palette().bgSecondary));
    }

private:
    DesignContext& context_;
};

}  // namespace

// --- DayPlanPage ------------------------------------------------------------------

DayPlanPage::DayPlanPage(Sources sources, DesignContext& context, DayChrome chrome, Options options, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , context_(context)
    , chrome_(std::move(chrome))
    , options_(std::move(options))
    , arrival_(sources_.days.clock.now())
    , goalsModel_(sources_.days.db, sources_.days.calendar, sources_.days.clock.now())
{
    setObjectName(QStringLiteral("DayPlanPage"));
    // The goals model works from the anchor day, so it starts again when that day moves on.
    goalsModel_.start(sources_.today.todayAnchor());
    connect(&sources_.today, &stores::TodayViewModel::todayAnchorChanged, this,
        [this] { goalsModel_.start(sources_.today.todayAnchor()); });
    connect(&goalsModel_, &stores::GoalsPanelViewModel::changed, this, &DayPlanPage::refreshGoalsRow);
    beat_ = new QTimer(this);
    beat_->setSingleShot(true);
    connect(beat_, &QTimer::timeout, this, [this] {
        // Each step may queue the next one on the same timer.
        const std::function<void()> step = std::move(beatStep_);
        // The step is moved out and the member cleared before the call, because the pulse step
        // writes beatStep_ itself. Run from the member, it would destroy its own closure while
        // still executing.
        beatStep_ = nullptr;
        if (step)
            step();
    });
    column_ = new QVBoxLayout(this);
    // Both pages start 18 below the window's top edge.
    column_->setContentsMargins(0, pageTopInset, 0, 0);
    column_->setSpacing(0);
    list_ = new QScrollArea(this);
    list_->setObjectName(QStringLiteral("dayPageScroll"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows and controls inside are the stops; the area itself is none.
    list_->setFocusPolicy(Qt::NoFocus);
    // Tasks dropped anywhere on the page outside the sections' own targets.
    list_->viewport()->setAcceptDrops(true);
    // In a scroll area the drag events arrive at the viewport, so eventFilter() picks them up
    // there.
    list_->viewport()->installEventFilter(this);
    column_->addWidget(list_, 1);
    scroller_ = new ScrollsSelectionIntoView(list_, sources_.selection.selectedTaskId());
    connect(&sources_.selection, &SelectionState::selectedTaskIdChanged, this,
        [this] { scroller_->setSelectedTaskId(sources_.selection.selectedTaskId()); });
    // A hidden page catches up when it is shown again.
    const auto restage = [this] {
        // Before the first data there is no day to resolve. A change to some other settled day
        // leaves the stage as it was, and then nothing is rebuilt.
        if (hasData_ && isVisible() && resolveStage() != stage_)
            rebuild();
    };
    connect(&sources_.settling, &DaySettling::settledDaysChanged, this, restage);
    connect(&sources_.drops, &Drops::focusGoalArmChanged, this, &DayPlanPage::refreshLines);
    connect(&sources_.settling, &DaySettling::isDayOneChanged, this, &DayPlanPage::refreshLines);
    connect(&sources_.goals, &GoalStore::goalsChanged, this, &DayPlanPage::refreshLines);
    connect(&sources_.goals, &GoalStore::goalsChanged, this, &DayPlanPage::focusGoalsChanged);
    connect(&sources_.settling, &DaySettling::isDayOneChanged, this, &DayPlanPage::refreshDayOne);
    connect(&sources_.session, &SessionStatus::isAwaitingFirstPullChanged, this, &DayPlanPage::refreshDayOne);
    // Goes to countImport() and not straight to refreshDayOne(), since another service needs
    // another count; countImport() ends in refreshDayOne() itself.
    connect(&sources_.settling, &DaySettling::dayOneImportChanged, this, &DayPlanPage::countImport);
    connect(&sources_.integrations, &IntegrationManager::sessionsChanged, this, &DayPlanPage::refreshDayOne);
    // resolveDayOneSlot() reads both the running flag and the last sync date to tell whether an
    // import has settled, so a change of either has to ask again.
    connect(&sources_.sync, &SyncEngine::isSyncingChanged, this, &DayPlanPage::refreshDayOne);
    connect(&sources_.sync, &SyncEngine::lastSyncDateChanged, this, &DayPlanPage::refreshDayOne);
    // What the day's sentence reads besides the page's data.
    connect(&sources_.today, &stores::TodayViewModel::lastWeeklyReviewDateChanged, this, &DayPlanPage::refreshPrompt);
    connect(&sources_.today, &stores::TodayViewModel::historyStartDayChanged, this, &DayPlanPage::refreshPrompt);
    connect(&sources_.today, &stores::TodayViewModel::isWeeklyReviewPendingChanged, this, &DayPlanPage::refreshPrompt);
    connect(&sources_.reviews.goalReviewStore(), &GoalReviewStore::windowChanged, this, &DayPlanPage::refreshPrompt);
    // An import may already be running when the page is built, and no signal would announce it.
    countImport();
}

DayPlanPage::~DayPlanPage()
{
    // The routers delete a page without hiding it first: leaving happens
    // here then (the day's armed goal ends, a beat cut short still settles
    // the day). The page does not rebuild itself on the way out.
    if (arrived_ || beat_->isActive()) {
        // leave() writes to both objects, and their signals would otherwise reach refreshLines()
        // and restage on a page that is being destroyed.
        disconnect(&sources_.drops, nullptr, this, nullptr);
        disconnect(&sources_.settling, nullptr, this, nullptr);
        leave();
    }
}

bool DayPlanPage::isActiveDay() const
{
    // Both sides are cut to the start of their day, so 00:00 and 09:30 of one date count as the
    // same day.
    const Calendar calendar = sources_.days.calendar();
    return calendar.startOfDay(data_.day) == calendar.startOfDay(sources_.today.todayAnchor());
}

bool DayPlanPage::isHoldingSettle() const
{
    // Uses shownStage_, the stage the user has seen, and not stage_, the one last built. A day
    // that opens with its Big 3 already full was not seen as a first page on this visit, so it is
    // not held.
    const QString dayString = DayNavigation::dayString(data_.day, sources_.days.calendar());
    return DayStage::isHolding(
        shownStage_, int(data_.plan.big3.size()), sources_.settling.settledDays().contains(dayString), beatDone_);
}

bool DayPlanPage::isBeatRunning() const
{
    return beat_->isActive();
}

TodayHeader::Stage DayPlanPage::resolveStage() const
{
    // Changes nothing; callers compare the result with stage_ and call rebuild() themselves. The
    // hour is taken from arrival_ and not from the clock, so the passing of time alone does not
    // move the page to another stage while it is open.
    const Calendar calendar = sources_.days.calendar();
    const QString dayString = DayNavigation::dayString(data_.day, calendar);
    const int wrapUp = TodayHeader::wrapUpHour(sources_.preferences.integer(TodayHeader::wrapUpHourKey));
    return TodayHeader::stage(data_.day, sources_.today.todayAnchor(), int(data_.plan.big3.size()),
        sources_.settling.settledDays().contains(dayString), isHoldingSettle(), arrival_, wrapUp, calendar);
}

std::optional<QString> DayPlanPage::motion() const
{
    // Without a namespace the parts carry no shared-frame ids, so reduce motion is decided here
    // once for those built with motion().
    if (context_.reducesMotion())
        return std::nullopt;
    return motionNamespace;
}

bool DayPlanPage::isFinished() const
{
    return TodayHeader::isDayFinished(data_.plan);
}

int DayPlanPage::dueCount() const
{
    // Deadlines are counted for the active day alone; another day's page gets 0 and so shows its
    // band for events only.
    return isActiveDay() ? TodayHeader::dueCount(data_.candidates, data_.day, sources_.days.calendar()) : 0;
}

void DayPlanPage::setData(const DayPageData& data)
{
    // builtDay_ is written by rebuild(), so this compares the new record with the day on screen
    // and not with the previous record.
    const bool newDay = !hasData_ || builtDay_ != data.day;
    data_ = data;
    const bool first = !hasData_;
    hasData_ = true;
    // Comes before the stage is resolved, because arrive() resets what resolveStage() reads:
    // arrival_, beatDone_ and shownStage_. A hidden page leaves this to showEvent().
    if (newDay && isVisible())
        arrive();
    const int count = int(data_.plan.big3.size());
    // Only a change within the same day counts as the user filling or clearing a line. It must run
    // before resolveStage(): going from 3 rows to 2 resets beatDone_, and going from 2 to 3 on a
    // shown first page starts the beat that holds that page.
    if (!first && !newDay && count != big3Count_)
        big3RowsChanged(count);
    big3Count_ = count;
    const TodayHeader::Stage stage = resolveStage();
    if (first || stage != stage_ || builtDay_ != data_.day) {
        // A new page: a drop's rows have nowhere to glide from.
        dropBefore_.reset();
        rebuild();
    } else {
        // Same page, new contents. The Day One slot comes before the suggestions, which show only
        // without it, and the sections come before playDropMotion(), which needs the rows in their
        // new places.
        refreshLines();
        refreshDayOne();
        refreshSuggestions();
        refreshSections();
        refreshPrompt();
        refreshBand();
        publishVisibleIds();
        playDropMotion();
    }
}

namespace {

// The plan's rows in their sections, for telling the plan a drop makes
// from the one it was made on.
QStringList planIds(const DayPlanBuckets& plan)
{
    QStringList ids;
    for (const auto* section : {&plan.big3, &plan.other, &plan.evening}) {
        for (const WendrilTask& task : *section)
            ids << task.id;
        // An empty id closes each section, so a move across a border shows even when the order
        // stays the same. Big 3 [a] with other [b] gives a, "", b, "", "", while Big 3 [a, b]
        // gives a, b, "", "", "".
        ids << QString();
    }
    return ids;
}

// How long the page waits for the plan a drop makes before it lets the
// rows simply stand in their new places.
constexpr int dropWaitMs = 1000;

}  // namespace

bool DayPlanPage::dropWithMotion(const std::function<bool()>& drop)
{
    // Under reduce motion the plan simply changes.
    if (context_.reducesMotion() || !sections_)
        return drop();
    // The frames and ids are taken before the drop, while the rows still stand in their old
    // places. They are kept only if the drop was taken, for playDropMotion() to use when setData()
    // brings the new plan; a refused drop leaves an earlier pending one as it was.
    const DropGlide::Frames before = DropGlide::frames(this, planRows());
    const QStringList ids = planIds(data_.plan);
    const bool taken = drop();
    if (taken) {
        dropBefore_ = before;
        dropPlanIds_ = ids;
        dropDeadline_ = QDeadlineTimer(dropWaitMs);
    }
    return taken;
}

std::vector<std::pair<QString, QWidget*>> DayPlanPage::planRows() const
{
    std::vector<std::pair<QString, QWidget*>> rows;
    if (!sections_)
        return rows;
    // Pairs each row with its task's id, so that a row's old frame can be matched to the widget
    // showing the same task later. The widgets belong to the sections view, so the list is for use
    // at once.
    for (int section = 0; section < 3; ++section)
        for (rows::TodayTaskRow* row : sections_->rowsOf(section))
            rows.emplace_back(row->task().id, row);
    return rows;
}

void DayPlanPage::playDropMotion()
{
    if (!dropBefore_)
        return;
    if (dropDeadline_.hasExpired()) {
        dropBefore_.reset();
        return;
    }
    // Another change may come first: wait for the drop's own plan.
    if (planIds(data_.plan) == dropPlanIds_)
        return;
    // Copied out and cleared first, so one drop starts at most one glide, even when the checks
    // below turn it down.
    const DropGlide::Frames before = *dropBefore_;
    dropBefore_.reset();
    // While the settle glide is there it already moves the page, so the rows simply take their new
    // places.
    if (glide_ || !sections_)
        return;
    delete dropGlide_;
    QWidget* viewport = list_->viewport();
    // The glide is handed the scroll area's visible rectangle in the page's own coordinates, since
    // the row frames are measured against the page too.
    dropGlide_ = DropGlide::run(this, QRect(viewport->mapTo(this, QPoint(0, 0)), viewport->size()), before, planRows());
}

void DayPlanPage::publishVisibleIds()
{
    // Keyboard steps and Shift-click ranges run over the page's order.
    QStringList suggested;
    // Goes through header(), so the ids follow the suggestions as the list has them in its present
    // state. Rows without a task and follow-ups are left out.
    for (const TodayHeader::Suggestion& row : header().rows)
        if (row.task && !std::holds_alternative<TodayHeader::Suggestion::FollowUpKind>(row.kind))
            suggested.append(row.task->id);
    QStringList visible;
    for (const WendrilTask& task : data_.plan.big3)
        visible.append(task.id);
    // The suggestions stand between the Big 3 and the other sections on the first page, and after
    // Evening once settled. With Big 3 [a], other [b] and suggestion [s] the order is a, s, b and
    // then a, b, s.
    if (stage_ == TodayHeader::Stage::FirstPage)
        visible << suggested;
    for (const auto* section : {&data_.plan.other, &data_.plan.evening})
        for (const WendrilTask& task : *section)
            visible.append(task.id);
    if (stage_ == TodayHeader::Stage::Settled)
        visible << suggested;
    sources_.selection.setVisibleTaskIds(visible);
}

void DayPlanPage::rebuild()
{
    const TodayHeader::Stage stage = resolveStage();
    const bool stageChanged = stage != stage_;
    stage_ = stage;
    builtDay_ = data_.day;
    // The same stage keeps its scroll position; another stage is a different page and starts at
    // the top.
    const int scroll = stageChanged ? 0 : list_->verticalScrollBar()->value();
    delete toolbar_;
    delete strip_;
    // Forgotten together with the strip. With the old value left in place, refreshBand() would
    // find the count unchanged and build no new band.
    bandDue_.reset();
    delete listContent_;
    // Both widgets lived under listContent_ and went with it. The refresh methods test these
    // pointers, so they must read null until the parts are built again.
    prompt_ = nullptr;
    sectionsHost_ = nullptr;
    listContent_ = new PageBackground(context_, list_);
    auto* content = new QVBoxLayout(listContent_);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    if (stage_ == TodayHeader::Stage::FirstPage) {
        DayFirstPageHero::Options hero;
        hero.day = data_.day;
        hero.hasEvents = data_.hasEvents;
        hero.motion = motion();
        hero.onAddTask = options_.onAddTask;
        hero_ = new DayFirstPageHero(sources_.hero, context_, chrome_, hero, listContent_);
        content->addWidget(hero_);
        lines_ = new FirstPageLines(sources_.state, sources_.lines, context_, data_.day, motion(), listContent_);
        auto* linesRow = new QHBoxLayout;
        linesRow->setContentsMargins(12, 0, 12, 0);
        linesRow->addWidget(lines_);
        content->addLayout(linesRow);
        // Needs hero_ as well as lines_, since it ends in refreshGoalsRow(), which puts the goals
        // into the hero.
        refreshLines();
        // The first page's lower slot (Day One, suggestions) goes here.
        promptSlot_ = new QWidget(listContent_);
        auto* promptRow = new QVBoxLayout(promptSlot_);
        promptRow->setContentsMargins(12, 8, 12, 0);
        content->addWidget(promptSlot_);
        refreshDayOne();
        refreshSuggestions();
        // Draws nothing on the first page; it only brings wasFinished_ up to date.
        refreshPrompt();
        buildSections(content);
    } else {
        promptSlot_ = nullptr;
        toolbar_ = options_.toolbar ? options_.toolbar(motion(), this) : nullptr;
        // The toolbar stands above the scroll area at index 0 of the page's column and does not
        // scroll; refreshBand() puts the strip after it, or first when the caller gives no
        // toolbar.
        if (toolbar_) {
            column_->insertWidget(0, toolbar_);
            toolbar_->show();
        }
        bandDue_.reset();
        refreshBand();
        buildSections(content);
    }
    content->addStretch(1);
    list_->setWidget(listContent_);
    if (scroll > 0) {
        // The scroll bar's range follows the size of the content. Without sizing the new content
        // first, the old position would be cut to a range that does not fit it yet.
        listContent_->adjustSize();
        list_->verticalScrollBar()->setValue(scroll);
    }
    publishVisibleIds();
    focusGoalsChanged();
    // A page rebuilt while hidden has not been seen; showEvent() records its stage when it comes
    // on screen.
    if (shownStage_ != stage_ && isVisible())
        shownStage_ = stage_;
}

void DayPlanPage::scrollToSuggestions()
{
    if (!settledLine_)
        return;
    // The block of suggestions centred in the page, gliding there.
    listContent_->adjustSize();
    QWidget* block = settledLine_->parentWidget();
    QScrollBar* bar = list_->verticalScrollBar();
    const int centre = block->mapTo(listContent_, QPoint(0, block->height() / 2)).y();
    // A block centred at 1000 in a viewport 600 high gives 1000 - 300 = 700. If the bar ends at
    // 650, the page stops at 650.
    const int target = std::clamp(centre - list_->viewport()->height() / 2, bar->minimum(), bar->maximum());
    // An earlier glide is dropped first, or the two would set the same scroll bar in turn.
    delete suggestionsScroll_;
    suggestionsScroll_ = Motion::animate(list_, context_, bar->value(), target, DSAnimation::slowAnimation,
        [bar](const QVariant& value) { bar->setValue(value.toInt()); });
}

void DayPlanPage::buildSections(QVBoxLayout* content)
{
    sectionsHost_ = new QWidget(listContent_);
    auto* row = new QHBoxLayout(sectionsHost_);
    // 16 below the planning block on the first page, 8 under the band once
    // settled.
    row->setContentsMargins(12, stage_ == TodayHeader::Stage::Settled ? 8 : 16, 12, 0);
    content->addWidget(sectionsHost_);
    refreshSections();
}

void DayPlanPage::refreshBand()
{
    if (stage_ == TodayHeader::Stage::FirstPage) {
        if (hero_)
            hero_->setHasEvents(data_.hasEvents);
        return;
    }
    // The band shows while the day has events or deadlines due; it is
    // rebuilt only when that or the due count changes.
    const TodayHeader::Header header = TodayHeader::resolve(stage_, data_.day, sources_.today.todayAnchor(),
        data_.hasEvents, dueCount(), {}, TodayHeader::ListState::AtRest, std::nullopt, 0, sources_.days.calendar());
    // -1 stands for no band and 0 for a band with events but no deadlines. An empty bandDue_
    // equals neither, so the first call after a rebuild goes through.
    const int due = header.status ? header.status->dueCount : -1;
    if (bandDue_ == due)
        return;
    bandDue_ = due;
    delete strip_;
    if (header.status) {
        CalendarStripView::Inputs inputs;
        if (!isActiveDay())
            inputs.day = data_.day;
        inputs.dueCount = header.status->dueCount;
        inputs.onDueTap = [this] {
            // The due tasks are listed in the suggestions under Evening:
            // open them, then bring them into view once they exist.
            isListOpen_ = true;
            refreshSuggestions();
            publishVisibleIds();
            QTimer::singleShot(0, this, [this] { scrollToSuggestions(); });
        };
        strip_ = new CalendarStripView(
            sources_.days.db, sources_.days.clock, sources_.days.calendar, context_, inputs, this);
        strip_->setContentsMargins(12, 0, 12, 0);
        if (const std::optional<QString> ns = motion())
            strip_->setProperty("sharedFrame", *ns + QLatin1Char('/') + bandFrameId);
        column_->insertWidget(toolbar_ ? 1 : 0, strip_);
        strip_->show();
    }
}

void DayPlanPage::refreshSections()
{
    if (!sectionsHost_)
        return;
    const bool settled = stage_ == TodayHeader::Stage::Settled;
    DayPlanSectionsView::Inputs inputs;
    inputs.day = data_.day;
    inputs.plan = data_.plan;
    inputs.projectNames = data_.projectNames;
    inputs.folderNames = data_.folderNames;
    const std::vector<Goal> goals = sources_.goals.goals();
    const QHash<QString, QString> projectGoalIds = data_.projectGoalIds;
    // The closure holds its own copies, so it stays usable after this call and answers from the
    // goals and projects as they were at this refresh.
    inputs.focusGoalTitle = [goals, projectGoalIds](const WendrilTask& task) {
        return TodayHeader::focusGoalTitle(task, projectGoalIds, goals);
    };
    inputs.showsBig3 = settled;
    inputs.rowNamespace = motion();
    inputs.withDropMotion = [this](const std::function<bool()>& drop) { return dropWithMotion(drop); };
    // The same page takes each new plan into the rows it shows: a row
    // keeps its task's box, hover and place across the change.
    if (sections_ && sections_->inputs().showsBig3 == settled) {
        sections_->setInputs(std::move(inputs));
        // The settled suggestions are brought up to date in place; they are
        // built again only when their line comes or goes.
        if (settled && bool(settledLine_) != bool(header().settledLine))
            sections_->setAfterEvening(settledList());
        return;
    }
    delete sections_;
    sections_ = new DayPlanSectionsView(sources_.sections, context_, inputs, sectionsHost_);
    sectionsHost_->layout()->addWidget(sections_);
    // On screen now, not a turn later: a drop's rows glide from here.
    sections_->show();
    if (settled) {
        // The day's sentence stands right above the Big 3 header; the slot
        // shows only while it holds one.
        promptSlot_ = new QWidget;
        promptSlot_->setObjectName(QStringLiteral("dayPromptSlot"));
        auto* promptRow = new QVBoxLayout(promptSlot_);
        promptRow->setContentsMargins(0, 0, 0, 0);
        promptSlot_->hide();
        sections_->setAboveBig3(promptSlot_);
        refreshPrompt();
        sections_->setAfterEvening(settledList());
    }
}

std::vector<TodayHeader::Suggestion> DayPlanPage::suggestionRows() const
{
    // Worked out afresh on each call from data_ and the goals, with nothing cached. header(),
    // refreshLines() and resolveDayOneSlot() therefore count the same rows as long as neither
    // changes in between.
    const std::vector<Goal> goals = sources_.goals.goals();
    const QHash<QString, QString> projectGoalIds = data_.projectGoalIds;
    const TodayHeader::FocusGoalTitle focusGoal = [goals, projectGoalIds](const WendrilTask& task) {
        return TodayHeader::focusGoalTitle(task, projectGoalIds, goals);
    };
    // A closed day offers no leftovers and no follow-ups.
    return TodayHeader::suggestions(data_.isDayClosed ? std::vector<TodayHeader::Leftover>{} : data_.leftovers,
        data_.candidates, data_.isDayClosed ? std::vector<WaitingEntry>{} : data_.followUps, focusGoal, data_.day,
        sources_.today.todayAnchor(), sources_.days.calendar());
}

TodayHeader::Header DayPlanPage::header() const
{
    // On the settled page a closed list is at rest even if isListExpanded_ is set. On the first
    // page the list has no closed state, so it is either at rest or expanded, and isListOpen_ is
    // not looked at.
    TodayHeader::ListState list = TodayHeader::ListState::AtRest;
    if (stage_ == TodayHeader::Stage::Settled)
        list = !isListOpen_ ? TodayHeader::ListState::AtRest
            : isListExpanded_ ? TodayHeader::ListState::Expanded
                              : TodayHeader::ListState::Open;
    else if (isListExpanded_)
        list = TodayHeader::ListState::Expanded;
    // A closed day passes 0 for the tasks past their day, in line with suggestionRows(), which
    // then drops leftovers and follow-ups.
    return TodayHeader::resolve(stage_, data_.day, sources_.today.todayAnchor(), data_.hasEvents, dueCount(),
        suggestionRows(), list, std::nullopt, data_.isDayClosed ? 0 : data_.pastItsDayCount, sources_.days.calendar());
}

suggestions::SuggestionListContent DayPlanPage::listContent(const TodayHeader::Header& header, bool withSettle)
{
    suggestions::SuggestionListContent content;
    content.day = data_.day;
    content.rows = header.rows;
    content.foot = header.foot;
    content.showsPastItsDayRow = header.showsPastItsDayRow;
    content.pastItsDayCount = data_.pastItsDayCount;
    content.dropRefusedIds = data_.dropRefusedIds;
    if (const std::optional<QString> label
        = TodayHeader::bringAllLabel(int(data_.leftovers.size()), data_.carrySourcePhrase)) {
        std::vector<TaskSuggestion> carries;
        for (const TodayHeader::Leftover& leftover : data_.leftovers)
            carries.push_back(leftover.suggestion);
        stores::SuggestionStore* store = &sources_.suggestionStore;
        ToastManager* toasts = &sources_.toasts;
        // Holds a copy of the suggestions and no pointer to the page, so the action brings the
        // leftovers the label was made for. A toast shows only when bringToast() has something to
        // say.
        content.bringAll = suggestions::SuggestionBringAll{*label, [store, toasts, carries] {
            if (const std::optional<QString> toast = LeftoversBulk::bringToast(store->acceptAll(carries)))
                toasts->show(*toast);
        }};
    }
    // The first page asks for this button; the settled page has nothing left to settle and passes
    // false.
    if (withSettle)
        content.settle = suggestions::SettleAction{
            TodayHeader::settleLabel(int(data_.plan.big3.size())), [this] { settle(); }};
    return content;
}

void DayPlanPage::setListExpanded(bool expanded)
{
    isListExpanded_ = expanded;
    // Later: the change comes from a click inside the list.
    QTimer::singleShot(0, this, [this] {
        refreshSuggestions();
        publishVisibleIds();
    });
}

void DayPlanPage::refreshSuggestions()
{
    const TodayHeader::Header resolved = header();
    if (stage_ == TodayHeader::Stage::FirstPage) {
        if (!promptSlot_)
            return;
        // A Day One view and the suggestion list exclude each other on the first page. With the
        // view there, the list is deleted and only its foot with the settle button stays; without
        // it the foot goes and the list carries the button.
        const bool shows = !dayOne_;
        if (!shows) {
            delete suggestionList_;
            // The Day One slot keeps the settle button under it, labelled by
            // the lines filled so far (built again when that changes).
            const QString settleLabel = TodayHeader::settleLabel(int(data_.plan.big3.size()));
            if (footLine_ && footLine_->settleButton() && footLine_->settleButton()->text() != settleLabel) {
                // Hidden at once but deleted only when control is back in the event loop, so a
                // click still running in its button can finish.
                footLine_->hide();
                footLine_->deleteLater();
                footLine_ = nullptr;
            }
            if (!footLine_) {
                footLine_ = new suggestions::SuggestionFootLine(
                    context_, std::nullopt, listContent(resolved, true).settle, [] {}, [] {}, promptSlot_);
                // Index 1 puts the foot under the Day One view, which refreshDayOneSlot() inserts
                // at 0.
                static_cast<QVBoxLayout*>(promptSlot_->layout())->insertWidget(1, footLine_);
            }
            return;
        }
        delete footLine_;
        if (suggestionList_) {
            // An existing list takes new content in place and is not built again. Expansion is set
            // before the content, which was resolved for that same state.
            suggestionList_->setExpanded(isListExpanded_);
            suggestionList_->setContent(listContent(resolved, true));
        } else {
            suggestionList_ = newSuggestionList(listContent(resolved, true), promptSlot_);
            static_cast<QVBoxLayout*>(promptSlot_->layout())->insertWidget(0, suggestionList_);
        }
        return;
    }
    // No settled line means no suggestion block on the page, so there is nothing to update.
    if (!settledLine_)
        return;
    if (resolved.settledLine)
        settledLine_->setText(*resolved.settledLine);
    settledLine_->setOpen(isListOpen_);
    if (isListOpen_) {
        if (suggestionList_) {
            suggestionList_->setExpanded(isListExpanded_);
            suggestionList_->setContent(listContent(resolved, false));
        } else {
            // The line's parent is the box made by settledList(), so the opened list lands
            // directly below the line.
            QWidget* box = settledLine_->parentWidget();
            suggestionList_ = newSuggestionList(listContent(resolved, false), box);
            box->layout()->addWidget(suggestionList_);
            fadeSettledList(suggestionList_, true);
        }
    } else if (suggestionList_) {
        // The pointer is given up right away while the old list fades out on its own. Opening
        // again during the fade then builds a new list instead of reviving the fading one.
        fadeSettledList(suggestionList_, false);
        suggestionList_ = nullptr;
    }
}

void DayPlanPage::fadeSettledList(QWidget* list, bool in)
{
    // The opened list fades in; a closed one fades out, then goes.
    if (context_.reducesMotion()) {
        if (!in)
            delete list;
        return;
    }
    auto* shade = new QGraphicsOpacityEffect(list);
    shade->setOpacity(in ? 0.0 : 1.0);
    list->setGraphicsEffect(shade);
    // A list that is on its way out must not take another click.
    if (!in)
        list->setAttribute(Qt::WA_TransparentForMouseEvents);
    QVariantAnimation* fade = Motion::animate(list, context_, in ? 0.0 : 1.0, in ? 1.0 : 0.0,
        DSAnimation::normalAnimation, [shade](const QVariant& value) { shade->setOpacity(value.toDouble()); });
    // A rebuild can delete the list before the fade ends; the guard then reads null and nothing is
    // done.
    QPointer<QWidget> guarded = list;
    connect(fade, &QAbstractAnimation::finished, this, [guarded, in] {
        if (!guarded)
            return;
        // Taking the effect off after the fade in also deletes it. Left on at full opacity, it
        // would still have the list drawn through an extra buffer.
        if (in)
            guarded->setGraphicsEffect(nullptr);
        else
            guarded->deleteLater();
    });
}

suggestions::SuggestionListView* DayPlanPage::newSuggestionList(suggestions::SuggestionListContent content, QWidget* parent)
{
    auto* list = new suggestions::SuggestionListView(
        sources_.suggestions, context_, std::move(content), isListExpanded_,
        [this](bool expanded) { setListExpanded(expanded); }, parent);
    // A leftover's menu adds its own ways out to its task's menu.
    list->setMenuProvider([this](QMenu& menu, const WendrilTask& task, const suggestions::SuggestionMenuEdits& edits) {
        // Keeps its own copy of the edits for the menu's actions. When changesMenu is false the
        // task's usual menu stays untouched, and the bring-all entry is set only together with its
        // label.
        const auto configure = [edits](menus::ContextMenuActions& actions) {
            if (!edits.changesMenu)
                return;
            if (edits.bringAllLabel) {
                actions.bringAllLabel = edits.bringAllLabel;
                actions.onBringAll = edits.onBringAll;
            }
            actions.onSomeday = edits.onSomeday;
            actions.onDropLeftover = edits.onDropLeftover;
        };
        menus::MultiSelectContextMenu::fill(menu, task, sources_.state, &context_, configure);
    });
    return list;
}

QWidget* DayPlanPage::settledList()
{
    const TodayHeader::Header resolved = header();
    // Null means that the page has no suggestion block, and settledLine_ is not created. Otherwise
    // the returned box has no parent yet; the caller hands it to the sections view.
    if (!resolved.settledLine)
        return nullptr;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("day-page-suggestions"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    settledLine_ = new suggestions::SettledSuggestionsLine(context_, *resolved.settledLine, isListOpen_, [this] {
        isListOpen_ = !isListOpen_;
        // Closing also folds the list.
        if (!isListOpen_)
            isListExpanded_ = false;
        // Waits a turn, because this runs inside a click on the line itself. The flags have
        // already changed, so header() gives the new state in the meantime.
        QTimer::singleShot(0, this, [this] {
            refreshSuggestions();
            publishVisibleIds();
        });
    }, box);
    column->addWidget(settledLine_);
    // A page built with the list open holds it from the start, without the fade of one opened by a
    // click.
    if (isListOpen_) {
        suggestionList_ = newSuggestionList(listContent(resolved, false), box);
        column->addWidget(suggestionList_);
    }
    return box;
}

bool DayPlanPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter: {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            // A drag without text is not the page's; false passes the event on to the usual
            // handling.
            if (!drag->mimeData()->hasText())
                return false;
            // Qt sends the later move and drop events only to a target that accepted the enter
            // event.
            drag->acceptProposedAction();
            if (sections_)
                sections_->setPageDropTargeted(true);
            return true;
        }
        case QEvent::DragMove:
            static_cast<QDragMoveEvent*>(event)->acceptProposedAction();
            return true;
        case QEvent::DragLeave:
            if (sections_)
                sections_->setPageDropTargeted(false);
            return true;
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            // Leave and drop both end the highlight, since a drag that ends in a drop sends no
            // leave event.
            if (sections_)
                sections_->setPageDropTargeted(false);
            // The text is passed on whole as one entry. No text gives an empty list, which the
            // handler still gets to judge.
            const QStringList payload = drop->mimeData()->hasText() ? QStringList{drop->mimeData()->text()} : QStringList{};
            // Without a handler the page refuses the drop.
            if (options_.onPageDrop && dropWithMotion([&] { return options_.onPageDrop(payload); }))
                drop->acceptProposedAction();
            else
                drop->ignore();
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- the stage: arriving, leaving, the beat ---------------------------------------------

void DayPlanPage::paintEvent(QPaintEvent*)
{
    // The top inset and the toolbar's surroundings are the page too.
    QPainter painter(this);
    painter.fillRect(rect(), context_.color(context_.palette().bgSecondary));
}

void DayPlanPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!arrived_ && hasData_) {
        arrived_ = true;
        arrive();
        // arrive() takes a new arrival time and may settle the day, so the page built while hidden
        // can be of the wrong stage by now.
        if (resolveStage() != stage_)
            rebuild();
    }
    // From here on the user has seen this stage. isHoldingSettle() and big3RowsChanged() rely on
    // it to tell a line filled in front of the user from one that was already there.
    shownStage_ = stage_;
}

void DayPlanPage::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimising a window also sends a hide event, but isVisible() stays true then, so that does
    // not count as leaving the day.
    if (arrived_ && !isVisible()) {
        arrived_ = false;
        leave();
    }
}

void DayPlanPage::arrive()
{
    const QString dayString = DayNavigation::dayString(data_.day, sources_.days.calendar());
    // An arm belongs to one day; one left over from another day ends when this page is arrived on.
    // leave() does the reverse and ends this day's own.
    if (const std::optional<FocusGoalArm>& arm = sources_.drops.focusGoalArm(); arm && arm->day != dayString)
        sources_.drops.setFocusGoalArm(std::nullopt);
    arrival_ = sources_.days.clock.now();
    // What this day's plan was as the user arrived: the finish line fades
    // in only when it is finished after that.
    wasFinished_ = isFinished();
    isListExpanded_ = false;
    isListOpen_ = false;
    beatDone_ = false;
    cancelBeat();
    // Cleared before the full Big 3 is recorded below, along with the beat's state. That call may
    // change the settled days and so run the restage check, which must not find the page still
    // held.
    shownStage_.reset();
    // A day that already holds its Big 3 opens settled.
    sources_.settling.recordFullBig3(data_.day, int(data_.plan.big3.size()), std::nullopt);
}

void DayPlanPage::leave()
{
    const QString dayString = DayNavigation::dayString(data_.day, sources_.days.calendar());
    if (const std::optional<FocusGoalArm>& arm = sources_.drops.focusGoalArm(); arm && arm->day == dayString)
        sources_.drops.setFocusGoalArm(std::nullopt);
    if (beat_->isActive()) {
        // The beat is stopped, but its result is not lost: the line below records the full Big 3
        // at once, with the undo step noted when the beat began.
        cancelBeat();
        sources_.settling.recordFullBig3(data_.day, int(data_.plan.big3.size()), beatFillStep_);
    }
}

void DayPlanPage::cancelBeat()
{
    beat_->stop();
    // The waiting step goes with the timer, so a later start cannot run an old one.
    beatStep_ = nullptr;
}

void DayPlanPage::big3RowsChanged(int count)
{
    // Three lines on the active day end the first day, and the method then goes on to settle the
    // day like any other.
    if (sources_.settling.isDayOne() && isActiveDay() && count >= 3)
        sources_.settling.endDayOne(true);
    else if (count < 3) {
        // A line was cleared before the day settled. Going 3, 2, 3 therefore stops the first beat
        // and starts a full new one on the second fill.
        cancelBeat();
        beatDone_ = false;
        return;
    }
    const QString dayString = DayNavigation::dayString(data_.day, sources_.days.calendar());
    if (sources_.settling.settledDays().contains(dayString) || beat_->isActive() || beatDone_)
        return;
    // The beat is for a first page the user is looking at. Otherwise there is nothing to play, and
    // the full Big 3 is recorded right away without an undo step.
    if (shownStage_ == TodayHeader::Stage::FirstPage)
        holdThenSettle();
    else
        sources_.settling.recordFullBig3(data_.day, count, std::nullopt);
}

void DayPlanPage::holdThenSettle()
{
    cancelBeat();
    QStringList ids;
    for (const WendrilTask& task : data_.plan.big3)
        ids << task.id;
    // Looked up at the moment the lines fill and carried to the end of the beat, because other
    // steps may be added while the beat runs.
    beatFillStep_ = sources_.settling.undoStep(ids);
    const auto settleStep = [this] { settleWithMotion([this] { finishBeat(beatFillStep_); }); };
    if (context_.reducesMotion()) {
        beatStep_ = settleStep;
        beat_->start(DayStage::reducedBeatMs);
        return;
    }
    // Two waits on one timer: pulseAfterMs until the pulse, then settleAfterPulseMs until the page
    // settles. Reduce motion has returned above with a single wait and no pulse.
    beatStep_ = [this, settleStep] {
        pulse();
        beatStep_ = settleStep;
        beat_->start(DayStage::settleAfterPulseMs);
    };
    beat_->start(DayStage::pulseAfterMs);
}

void DayPlanPage::finishBeat(std::optional<int> step)
{
    // Set before the day is recorded, since recording can run the restage check, and isHolding()
    // would still keep the first page if the beat did not count as done.
    beatDone_ = true;
    sources_.settling.recordFullBig3(data_.day, int(data_.plan.big3.size()), step);
}

void DayPlanPage::settleWithMotion(const std::function<void()>& body)
{
    // The settle button can be pressed while a beat runs; stopping the beat keeps it from settling
    // a second time.
    cancelBeat();
    delete glide_;
    // The closure refers to body and does not copy it, so it may be used only while this call is
    // still running.
    glide_ = SettleGlide::run(this, context_.reducesMotion(), [this, &body] {
        body();
        // A list the user expanded on the first page stays open once settled.
        isListOpen_ = isListExpanded_;
        if (hasData_ && resolveStage() != stage_)
            rebuild();
    });
}

void DayPlanPage::settle()
{
    // Takes the day as it stands, with fewer than three lines too, and needs no beat.
    settleWithMotion([this] { sources_.settling.settleDay(data_.day); });
}

void DayPlanPage::focusGoalsChanged()
{
    if (!hasData_)
        return;
    const std::vector<Goal> row = FocusGoals::row(sources_.goals.goals(), stage_);
    QStringList ids;
    for (const Goal& goal : row)
        ids << goal.id;
    // The first look only notes the row's goals, with nothing to compare them to, and leaves an
    // existing arm alone. Later calls act only if the ids or their order differ.
    const bool first = !focusGoalIds_;
    if (!first && *focusGoalIds_ == ids)
        return;
    focusGoalIds_ = ids;
    // The day's arm goes with its goal: finished, unstarred, deleted, or the
    // row gone once the day settled.
    const std::optional<FocusGoalArm>& arm = sources_.drops.focusGoalArm();
    if (!first && arm && arm->day == DayNavigation::dayString(data_.day, sources_.days.calendar())
        && !FocusGoalArm::kept(arm, row))
        sources_.drops.setFocusGoalArm(std::nullopt);
}

std::optional<QString> DayPlanPage::armedGoalTitle() const
{
    // Gives a title only when the arm is for this day and its goal is still among the focus goals;
    // otherwise the open line falls back to its plain placeholder.
    const std::optional<FocusGoalArm>& arm = sources_.drops.focusGoalArm();
    if (!arm || arm->day != DayNavigation::dayString(data_.day, sources_.days.calendar()))
        return std::nullopt;
    for (const Goal& goal : FocusGoals::goals(sources_.goals.goals())) {
        if (goal.id == arm->goalId)
            return FocusGoals::title(goal);
    }
    return std::nullopt;
}

void DayPlanPage::refreshLines()
{
    if (!lines_)
        return;
    const Calendar calendar = sources_.days.calendar();
    const bool isActive = calendar.startOfDay(data_.day) == calendar.startOfDay(sources_.today.todayAnchor());
    const bool hasSuggestions = !suggestionRows().empty();
    const FirstPageRules::Placeholder placeholder
        = FirstPageRules::placeholder(armedGoalTitle(), sources_.settling.isDayOne(), isActive, hasSuggestions);
    const QDateTime dayEnd = DayNavigation::dayWindowEnd(data_.day, calendar);
    const std::vector<Goal> goals = sources_.goals.goals();
    const QHash<QString, QString> projectGoalIds = data_.projectGoalIds;
    // The function gets copies of the goals and projects, so it is made again on each refresh to
    // keep the tags current.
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
    const std::vector<Goal> row = FocusGoals::row(sources_.goals.goals(), stage_);
    std::map<QString, QString> projectGoalIds;
    for (auto it = data_.projectGoalIds.cbegin(); it != data_.projectGoalIds.cend(); ++it)
        projectGoalIds[it.key()] = it.value();
    // The plan may hold more Big 3 tasks than the page has lines; just the first lineCount of them
    // can serve a goal here.
    std::vector<WendrilTask> firstLines(data_.plan.big3.begin(),
        data_.plan.big3.begin() + std::min<size_t>(data_.plan.big3.size(), size_t(TodayHeader::lineCount)));
    // A line serves the goal it resolves to among all goals, so a task's own
    // goal outside the row keeps the line from its project's focus goal.
    FocusGoals::ServedLines served = FocusGoals::servedLines(firstLines, projectGoalIds, sources_.goals.goals());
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
    // No row on screen and no goals to show: nothing to build, and the old key stays.
    if (!hero_->goalsRow() && row.empty())
        return;
    goalsRowKey_ = key;
    hero_->setGoalsRow(row.empty()
            ? nullptr
            : new FocusGoalsRow(sources_.goals, sources_.drops, sources_.sidebar, sources_.toasts,
                sources_.days.calendar, context_, data_.day, row, served, hasEmptyLine, daysSinceMoved));
}

void DayPlanPage::refreshPrompt()
{
    // What the plan was at the last look follows it on either page, so a
    // plan finished on the first page is no news once the day settles.
    const bool finished = isFinished();
    // Gives back the last value and stores the new one, ahead of the early return below. A plan
    // going from open to finished reads false then true once; the next call reads true and true,
    // which is no longer news.
    const std::optional<bool> wasFinished = std::exchange(wasFinished_, finished);
    // The day's sentence belongs to the settled page.
    if (!promptSlot_ || !isActiveDay() || stage_ != TodayHeader::Stage::Settled)
        return;
    const std::optional<GoalReviewWindow>& window = sources_.reviews.goalReviewStore().window();
    const std::optional<DayStateSentence::Prompt> prompt = DayStateSentence::resolve(
        sources_.today.isWeeklyReviewPending(), finished, data_.isDayClosed, window && window->showsDaySentence);
    // The finish line fades in only when the day has just been finished
    // here, and not by a sync that brought the last tick.
    const bool fades = FinishFade::fadesIn(wasFinished, finished, sources_.sync.isSyncing());
    // The same sentence keeps its widget, so an ordinary refresh does not start its fade again.
    if (prompt_ && prompt && prompt_->prompt() == *prompt)
        return;
    delete prompt_;
    if (prompt) {
        prompt_ = new DayPromptLine(sources_.reviews, context_, *prompt, fades, promptSlot_);
        promptSlot_->layout()->addWidget(prompt_);
    }
    promptSlot_->setVisible(prompt_ != nullptr);
}

TodayHeader::DayOne::Slot DayPlanPage::resolveDayOneSlot() const
{
    const Calendar calendar = sources_.days.calendar();
    const bool isActive = calendar.startOfDay(data_.day) == calendar.startOfDay(sources_.today.todayAnchor());
    const std::optional<DaySettling::DayOneImport>& running = sources_.settling.dayOneImport();
    // An import has settled once a sync that began after it has ended.
    bool isImportSettled = true;
    if (running) {
        const SyncEngine& sync = sources_.sync;
        // Needs a last sync later than the click and no sync under way. For an import started at
        // 10:00, a last sync of 09:58 or none at all does not count, and one of 10:01 does once
        // syncing has stopped. With no import the flag stays true.
        const std::optional<QDateTime>& last = sync.lastSyncDate();
        isImportSettled = !sync.isSyncing() && last && *last > running->startedAt;
    }
    bool hasConnectedApp = false;
    for (IntegrationProvider provider : TodayHeader::DayOne::providers)
        hasConnectedApp = hasConnectedApp
            || sources_.integrations.isConnected(IntegrationProviders::rawValue(provider));
    const int suggestionCount = int(suggestionRows().size());
    return TodayHeader::DayOne::slot(sources_.settling.isDayOne() && isActive, sources_.session.isAwaitingFirstPull(),
        running ? std::optional(running->provider) : std::nullopt, importedCount_, isImportSettled, hasConnectedApp,
        !data_.plan.big3.empty(), suggestionCount);
}

void DayPlanPage::refreshDayOne()
{
    if (!promptSlot_ || !hasData_ || stage_ != TodayHeader::Stage::FirstPage)
        return;
    const TodayHeader::DayOne::Slot slot = resolveDayOneSlot();
    // The same slot keeps its view, and so its buttons and focus. When the slot is for suggestions
    // there is no view, so the call goes on and refreshes the list.
    if (dayOne_ && dayOne_->slot() == slot)
        return;
    refreshDayOneSlot(slot);
    refreshSuggestions();
}

void DayPlanPage::refreshDayOneSlot(const TodayHeader::DayOne::Slot& slot)
{
    // Later: the change may come from a click inside the old slot.
    if (dayOne_) {
        dayOne_->hide();
        dayOne_->deleteLater();
        dayOne_ = nullptr;
    }
    if (slot.kind == TodayHeader::DayOne::Slot::Kind::Suggestions)
        return;
    dayOne_ =
        new DayOneSlotView(sources_.integrations, sources_.settling, sources_.days.clock, context_, slot, promptSlot_);
    // Index 0 keeps the view above the foot line with the settle button.
    static_cast<QVBoxLayout*>(promptSlot_->layout())->insertWidget(0, dayOne_);
}

void DayPlanPage::countImport()
{
    // One count per running import's service; none while no import runs.
    const std::optional<DaySettling::DayOneImport>& running = sources_.settling.dayOneImport();
    const std::optional<IntegrationProvider> provider
        = running ? std::optional(running->provider) : std::nullopt;
    // Another import of the same service keeps its running count. With no import there is no
    // observation either, so this resets to 0 again, which does no harm.
    if (provider != countedProvider_ || !importCount_) {
        countedProvider_ = provider;
        // The old service's observation ends before the count goes back to 0 and a new one starts,
        // so two services do not write to the same number.
        importCount_.reset();
        importedCount_ = 0;
        if (provider) {
            const QString type = IntegrationProviders::rawValue(*provider);
            importCount_ = stores::observeFor<qint64, DayPlanPage>(
                this, sources_.days.db.dbWriter(),
                [type](Database& db) { return TaskRequests::importedTaskCount(db, type); },
                [](DayPlanPage& page, const qint64& count) {
                    page.importedCount_ = int(count);
                    page.refreshDayOne();
                },
                "Day one import count error");
        }
    }
    // Runs even when the service is the same, because the import may have a new start time and
    // resolveDayOneSlot() reads it.
    refreshDayOne();
}

void DayPlanPage::pulse()
{
    // A running count and not a flag, so each pulse gives the lines a value different from the
    // last. refreshLines() passes the same number on, which keeps newly built lines in step.
    ++pulseTrigger_;
    if (lines_)
        lines_->setPulseTrigger(pulseTrigger_);
}

}  // namespace wendril::daypage
