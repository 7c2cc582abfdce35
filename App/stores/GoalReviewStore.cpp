/*
 * Keeps the window for a half-year goal review current and carries one open review from its first
 * answer to its plan. The store combines observed database values, the stored window state and the
 * active day in `refresh`, which the observer and a finished review both run. The view model takes
 * a single snapshot when built, then works in memory and writes the answers to the preferences as
 * a draft. Its focus list is rebuilt only on going forward from the first step or on resuming a
 * draft.
 */
#include "stores/GoalReviewStore.h"

#include "api/KeychainHelper.h"
#include "days/DayNavigation.h"
#include "goals/GoalQueries.h"
#include "goals/GoalReviewSchedule.h"
#include "models/ClientIds.h"
#include "stores/StoreSupport.h"


namespace wendril {

using namespace stores;

GoalReviewStore::GoalReviewStore(DatabaseManager& db, const QDateTime& activeDay, PreferenceStore& defaults,
    std::function<Calendar()> calendar, QObject* parent)
    : QObject(parent)
    , db_(db)
    , activeDay_(activeDay)
    , defaults_(defaults)
    , calendar_(std::move(calendar))
    , reviewDates_{GoalReviewSchedule::defaultFirstDate, GoalReviewSchedule::defaultSecondDate}
{
    // Each new value (the newest review, whether open goals exist) may open
    // or close the window: the first arrives before this returns.
    auto last = std::make_shared<std::optional<Observed>>();
    observation_ = observeFor<Observed, GoalReviewStore>(
        this, db_.dbWriter(),
        [](Database& db) { return Observed{GoalQueries::latestReviewedAt(db), GoalQueries::hasOpenGoals(db)}; },
        [last](GoalReviewStore& store, const Observed& value) {
            // An empty `last` equals no value, so the first one always passes; a repeat of the
            // same pair stops here.
            if (*last == value)
                return;
            *last = value;
            publish(&store, store.lastReviewedAt_, value.lastReviewedAt, &GoalReviewStore::lastReviewedAtChanged);
            store.hasOpenGoals_ = value.hasOpenGoals;
            store.refresh();
        },
        "GoalReviewStore observation error");
    // Also covers a start in which no first value came: the window is then computed as if there
    // were no review yet and no open goals.
    refresh();
}

void GoalReviewStore::refresh(const std::optional<QDateTime>& activeDay)
{
    if (activeDay)
        activeDay_ = *activeDay;
    const Calendar calendar = calendar_();
    publish(this, reviewDates_, GoalReviewSchedule::reviewDates(defaults_), &GoalReviewStore::reviewDatesChanged);
    const GoalReviewWindowState stored = GoalReviewWindowState::load(defaults_);
    const GoalReviewWindowState opened =
        GoalReviewWindows::opening(activeDay_, reviewDates_, stored, lastReviewedAt_, hasOpenGoals_, calendar);
    // `opening` returns the whole state, so only a real change is written back. The window below
    // is computed from `opened`, not from a second load.
    if (opened != stored)
        opened.save(defaults_);
    const std::optional<GoalReviewWindow> window =
        GoalReviewWindows::window(activeDay_, reviewDates_, opened, lastReviewedAt_, calendar);
    if (window == window_)
        return;
    if (window)
        qCInfo(logStoresUI).noquote() << QStringLiteral("Goal review window open for %1")
                                           .arg(DayNavigation::dayString(window->reviewDate, calendar));
    window_ = window;
    Q_EMIT windowChanged();
}

std::optional<QDateTime> GoalReviewStore::reviewDateForStart()
{
    // Refreshing first saves a window that has just come due, so the load below reads a state that
    // includes it.
    refresh();
    return GoalReviewWindows::reviewDateForStart(
        activeDay_, reviewDates_, GoalReviewWindowState::load(defaults_), lastReviewedAt_, calendar_());
}

std::optional<HalfYearReviewWriter::Outcome> GoalReviewStore::finishReview(
    const HalfYearReview::Plan& plan, const std::optional<QDateTime>& windowDate, const QDateTime& at)
{
    const Calendar calendar = calendar_();
    const std::optional<QString> userId = KeychainHelper::loadUserId();
    std::optional<HalfYearReviewWriter::Outcome> outcome;
    try {
        outcome = db_.dbWriter().write([&](Database& db) {
            return HalfYearReviewWriter::write(plan, at, userId, ClientIds::newId(), ClientIds::newId, calendar, db);
        });
    } catch (const std::exception& error) {
        logStoreError("GoalReviewStore finish error, nothing written", QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    // Reached only after the transaction has returned, so a failed write leaves the window
    // unfinished. An undated review has no window to mark.
    if (windowDate)
        GoalReviewWindows::finishing(*windowDate, GoalReviewWindowState::load(defaults_), calendar).save(defaults_);
    refresh();
    return outcome;
}

GoalReviewViewModel::GoalReviewViewModel(DatabaseManager& db, const std::optional<QDateTime>& windowDate,
    const std::optional<QDateTime>& lastReviewedAt, const QDateTime& activeDay, PreferenceStore& defaults,
    std::function<Calendar()> calendar, QObject* parent)
    : QObject(parent)
    , draftStore{defaults}
    , windowDate_(windowDate)
    , lastReviewedAt_(lastReviewedAt)
    , activeDay_(activeDay)
    , calendar_(std::move(calendar))
{
    const Calendar cal = calendar_();
    draftKey_ = HalfYearReview::draftKey(windowDate_, cal);
    // An undated review is dated by the active day: the title, the candidates' year and the
    // evidence period all follow from this one choice.
    const QDateTime reviewDay = windowDate_.value_or(activeDay_);
    title_ = HalfYearReview::title(lastReviewedAt_, reviewDay, cal, cal.locale());
    nextHalfYear_ = HalfYearReview::nextHalfYear(windowDate_, activeDay_, cal);
    GoalPanelQueries::Snapshot snapshot;
    try {
        snapshot = db.dbWriter().read([](Database& database) { return GoalPanelQueries::snapshot(database); });
    } catch (const std::exception& error) {
        logStoreError("GoalReview snapshot read error", QString::fromUtf8(error.what()));
        // After a failed read the review is built from no goals instead of failing to open.
        snapshot = {};
    }
    allGoals_ = snapshot.goals;
    candidates_ = HalfYearReview::candidates(allGoals_, cal.day(reviewDay).year());
    const QDateTime since = HalfYearReview::periodStart(lastReviewedAt_, reviewDay, cal);
    for (const Goal& goal : candidates_)
        evidence_[goal.id] = HalfYearReview::evidence(goal, snapshot.linkedTasks, snapshot.projects, allGoals_,
            snapshot.linksStartDay, since, activeDay_, cal);
    resumeDraft();
    // Nothing is written yet: the stored draft stays as it was (also after a
    // read that failed and so kept none of its goals) until the user's first
    // change saves over it.
    savesDraft = true;
}

void GoalReviewViewModel::resumeDraft()
{
    const std::optional<HalfYearReview::Draft> loaded = draftStore.load();
    std::set<QString> candidateIds;
    for (const Goal& goal : candidates_)
        candidateIds.insert(goal.id);
    std::set<QString> goalIds;
    for (const Goal& goal : allGoals_)
        goalIds.insert(goal.id);
    const std::optional<HalfYearReview::Draft> draft = HalfYearReview::resume(loaded, draftKey_, candidateIds, goalIds);
    if (!draft) {
        // A stored draft that cannot be resumed here is removed; the answers keep their empty
        // defaults and the step stays at Outcomes.
        if (loaded)
            draftStore.clear();
        return;
    }
    choices = draft->choices;
    starred = draft->starred;
    newGoals = draft->newGoals;
    nextSteps = draft->nextSteps;
    listedLastTime_ = draft->listedLastTime;
    // `listedLastTime_` must be set before this, since `enterFocusStep` reads it to choose between
    // the resumed stars and fresh ones. Step 2 needs the list too, because the draft does not hold
    // it and the third step's rows come from it. `step_` is set directly, so resuming neither
    // saves nor signals.
    if (draft->step == 1 || draft->step == 2) {
        enterFocusStep();
        step_ = draft->step == 1 ? Step::Focus : Step::NextSteps;
    }
}

void GoalReviewViewModel::enterFocusStep()
{
    focusStepGoals_ = HalfYearReview::focusStepGoals(candidates_, choices, allGoals_);
    std::set<QString> listed;
    for (const Goal& goal : focusStepGoals_)
        listed.insert(goal.id);
    std::set<QString> typed;
    for (const HalfYearReview::NewGoal& goal : newGoals)
        typed.insert(goal.key);
    // Coming back keeps the user's stars. Say the last list was A and B, the stars are A and X,
    // and the list is now A, B and C, with B and C focus goals: X is dropped as neither listed nor
    // typed, C is starred as new, and B stays unstarred because it was listed before.
    if (listedLastTime_) {
        std::set<QString> kept;
        for (const QString& key : starred) {
            if (listed.count(key) || typed.count(key))
                kept.insert(key);
        }
        starred = kept;
        // A focus goal new to the list is starred while room is left; one
        // listed before keeps what the user made of it.
        for (const Goal& goal : focusStepGoals_) {
            if (goal.isFocus && !listedLastTime_->count(goal.id) && int(starred.size()) < GoalRules::focusLimit)
                starred.insert(goal.id);
        }
    } else {
        starred = HalfYearReview::initialStars(focusStepGoals_);
    }
    listedLastTime_ = listed;
    capReason_.reset();
}

// The save also stores the stars that `goNext` has just rebuilt, so it must not depend on the step
// having moved. Signals go out only for a real move.
void GoalReviewViewModel::setStep(Step step)
{
    const bool moved = step != step_;
    step_ = step;
    saveDraft();
    if (moved) {
        Q_EMIT stepChanged();
        Q_EMIT changed();
    }
}

void GoalReviewViewModel::setChoice(HalfYearReview::Choice choice, const Goal& goal)
{
    choices[goal.id] = choice;
    answered();
}

void GoalReviewViewModel::toggleStar(const QString& key)
{
    if (starred.count(key)) {
        starred.erase(key);
        capReason_.reset();
        answered();
        return;
    }
    // A refusal changes no answer, so nothing is saved, but `changed` still goes out to show the
    // reason. Unstarring is handled above and so is never refused.
    if (int(starred.size()) >= GoalRules::focusLimit) {
        capReason_ = GoalRules::reason(GoalRuleError::FocusLimitReached);
        Q_EMIT changed();
        return;
    }
    starred.insert(key);
    answered();
}

std::optional<QString> GoalReviewViewModel::starBlockedReason(const QString& key) const
{
    if (starred.count(key) || int(starred.size()) < GoalRules::focusLimit)
        return std::nullopt;
    return GoalRules::reason(GoalRuleError::FocusLimitReached);
}

void GoalReviewViewModel::addGoal(const QString& title, const std::optional<QString>& folderId)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return;
    newGoals.push_back({QStringLiteral("new-") + ClientIds::newId(), trimmed, folderId});
    answered();
}

void GoalReviewViewModel::removeNewGoal(const QString& key)
{
    std::erase_if(newGoals, [&key](const HalfYearReview::NewGoal& goal) { return goal.key == key; });
    // Stars and next steps refer to a new goal by its key, so both entries go with it. The cap
    // reason is cleared only when a star was actually freed.
    if (starred.erase(key))
        capReason_.reset();
    nextSteps.erase(key);
    answered();
}

// Saves on each call but emits no `changed`, unlike the other answers.
void GoalReviewViewModel::setNextStep(const QString& text, const QString& key)
{
    nextSteps[key] = text;
    saveDraft();
}

void GoalReviewViewModel::goNext()
{
    switch (step_) {
    case Step::Outcomes:
        // Built before the step changes, so the draft saved by `setStep` and the slots it signals
        // see the finished list. `goBack` does not rebuild it, so the stars survive a return from
        // the third step.
        enterFocusStep();
        setStep(Step::Focus);
        break;
    case Step::Focus:
        setStep(Step::NextSteps);
        break;
    case Step::NextSteps:
        break;
    }
}

void GoalReviewViewModel::goBack()
{
    switch (step_) {
    case Step::Outcomes:
        break;
    case Step::Focus:
        setStep(Step::Outcomes);
        break;
    case Step::NextSteps:
        setStep(Step::Focus);
        break;
    }
}

void GoalReviewViewModel::discardDraft()
{
    // Switched off first and left off, so a later answer does not write the draft back.
    savesDraft = false;
    draftStore.clear();
}

std::vector<HalfYearReview::FocusItem> GoalReviewViewModel::focusItems() const
{
    return HalfYearReview::focusItems(focusStepGoals_, newGoals, starred);
}

HalfYearReview::Plan GoalReviewViewModel::plan() const
{
    return HalfYearReview::plan(candidates_, choices, allGoals_, starred, newGoals, nextSteps, nextHalfYear_);
}

void GoalReviewViewModel::saveDraft()
{
    if (!savesDraft)
        return;
    HalfYearReview::Draft draft;
    draft.reviewKey = draftKey_;
    // Stored as 0, 1 or 2 and compared with those numbers in `resumeDraft`: renumbering `Step`
    // would change what a kept draft means.
    draft.step = int(step_);
    draft.choices = choices;
    draft.starred = starred;
    draft.newGoals = newGoals;
    draft.nextSteps = nextSteps;
    draft.listedLastTime = listedLastTime_;
    draftStore.save(draft);
}

void GoalReviewViewModel::answered()
{
    saveDraft();
    Q_EMIT changed();
}

}  // namespace wendril
