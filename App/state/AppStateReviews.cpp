// The weekly review sheet: opened when the week has history and no other
// sheet is up, finished by marking the week, or handed to the assistant;
// and the watch of the first day of history that decides "has history".

#include "state/AppState.h"

#include "assistant/ToolPartition.h"
#include "state/StateLogging.h"
#include "stores/StoreSupport.h"

#include <utility>

namespace wendril {

using stores::publish;

// Runs two reviews, the half-year goal review and the weekly one, each held by a pointer that is
// null while the review is closed. Opening builds a view model from the stores and preferences;
// finishing writes the result and then drops the model. A goal review that cannot be saved stays
// open with its draft, while a weekly review that cannot be read is closed with a toast. Marking a
// week also keeps the week that was on screen, for one later reader to take. The history watch at
// the end feeds the start day that openWeeklyReview and the Go menu check.
void AppState::startGoalReview()
{
    if (goalReview_)
        return;
    openGoals();
    const QDateTime anchor = parts_.todayVM->todayAnchor();
    goalReviewStore_->refresh(anchor);
    goalReview_ = std::make_unique<GoalReviewViewModel>(*parts_.db, goalReviewStore_->reviewDateForStart(),
        goalReviewStore_->lastReviewedAt(), anchor, environment_.preferences, environment_.calendar);
    Q_EMIT goalReviewChanged();
}

void AppState::dismissGoalReviewWindow()
{
    // Only a review tied to a window records a dismissal. The store is refreshed afterwards
    // because the saved window state has changed under it.
    if (goalReview_ && goalReview_->windowDate()) {
        PreferenceStore& defaults = goalReviewStore_->defaults();
        GoalReviewWindows::dismissing(*goalReview_->windowDate(), GoalReviewWindowState::load(defaults), calendar())
            .save(defaults);
        goalReviewStore_->refresh();
    }
    if (goalReview_) {
        // Saving is switched off before the draft is cleared, so nothing that happens while the
        // model is torn down can write the draft back.
        goalReview_->savesDraft = false;
        goalReview_->draftStore.clear();
    }
    if (goalReview_) {
        goalReview_.reset();
        Q_EMIT goalReviewChanged();
    }
}

void AppState::finishGoalReview()
{
    if (!goalReview_)
        return;
    // A goal may have been given another id since the plan was drafted, so the ids are resolved
    // just before the write.
    const HalfYearReview::Plan plan = resolvingGoalIds(goalReview_->plan(), parts_.goalStore->idRedirects());
    const std::optional<HalfYearReviewWriter::Outcome> outcome =
        goalReviewStore_->finishReview(plan, goalReview_->windowDate(), clock().now());
    // Returning here keeps the model and its draft, so the user can try again.
    if (!outcome) {
        parts_.toastManager->show(QStringLiteral("Couldn't save the review. Nothing was changed."));
        return;
    }
    if (environment_.analytics) {
        for (size_t i = 0; i < outcome->goalIds.size(); ++i)
            environment_.analytics->track(QStringLiteral("goal_created"));
        for (size_t i = 0; i < outcome->taskIds.size(); ++i)
            environment_.analytics->track(QStringLiteral("task_created"), {{QStringLiteral("source"), QStringLiteral("goal_review")}});
    }
    if (!outcome->refusedStars.empty())
        qCInfo(logAppUI).noquote() << QStringLiteral("Goal review: the focus cap refused %1 star(s)")
                                          .arg(outcome->refusedStars.size());
    if (!outcome->skippedSteps.empty())
        qCInfo(logAppUI).noquote() << QStringLiteral("Goal review: skipped %1 next step(s) whose goal was deleted")
                                          .arg(outcome->skippedSteps.size());
    qCInfo(logAppUI).noquote() << QStringLiteral("Goal review finished: %1 goal updates, %2 new goals, %3 next steps")
                                      .arg(plan.updates.size())
                                      .arg(plan.creates.size())
                                      .arg(outcome->taskIds.size());
    goalReview_->savesDraft = false;
    goalReview_->draftStore.clear();
    goalReview_.reset();
    Q_EMIT goalReviewChanged();
}

HalfYearReview::Plan AppState::resolvingGoalIds(HalfYearReview::Plan plan, const GoalIdRedirects& redirects)
{
    for (HalfYearReview::GoalUpdate& update : plan.updates)
        update.goalId = redirects.resolve(update.goalId);
    QSet<QString> newKeys;
    for (const HalfYearReview::GoalCreate& create : plan.creates)
        newKeys.insert(create.key);
    // A step's goalKey names either a goal created in this same plan or an existing one, and only
    // the latter is resolved. With a created key "n1" and a redirect from "g1" to "g2", a step on
    // "n1" stays and a step on "g1" moves to "g2".
    for (HalfYearReview::NextStep& step : plan.nextSteps) {
        if (!newKeys.contains(step.goalKey))
            step.goalKey = redirects.resolve(step.goalKey);
    }
    return plan;
}

// The model exists from the moment of opening, but the sheet counts as presented only once the
// model holds a review.
bool AppState::isWeeklyReviewPresented() const
{
    return weeklyReview_ && weeklyReview_->review().has_value();
}

void AppState::openWeeklyReview()
{
    if (weeklyReview_)
        return;
    const WeekReview::Schedule schedule = WeekReview::Schedule::stored(environment_.preferences);
    if (!schedule.hasHistory(parts_.todayVM->historyStartDay(), clock().now(), calendar()))
        return;
    if (isPastItsDayPresented_ || isGoalReviewPresented() || showWhatsNew_ || showFeedbackSheet_)
        return;
    QPointer<AppState> weak(this);
    auto onFailure = [weak] {
        if (!weak || !weak->weeklyReview_)
            return;
        weak->weeklyReview_->stop();
        weak->setWeeklyReview(nullptr);
        weak->parts_.toastManager->show(QStringLiteral("Couldn't read the week"));
    };
    auto review = std::make_shared<stores::WeeklyReviewViewModel>(*parts_.db,
        WeekReview::Schedule::stored(environment_.preferences), clock().now(), lastClosedDate, onFailure,
        environment_.calendar);
    // Installed and connected before start(), so a result or a failure that arrives at once finds
    // weeklyReview_ set; onFailure does nothing without it.
    setWeeklyReview(review);
    connect(review.get(), &stores::WeeklyReviewViewModel::reviewChanged, this, [this] {
        Q_EMIT isWeeklyReviewPresentedChanged();
    });
    review->start();
}

void AppState::setWeeklyReview(std::shared_ptr<stores::WeeklyReviewViewModel> review)
{
    if (weeklyReview_ == review)
        return;
    if (weeklyReview_)
        weeklyReview_->disconnect(this);
    // Swapped before the signals, so listeners already read the new model, while `old` keeps the
    // previous one alive to the end of this method.
    std::shared_ptr<stores::WeeklyReviewViewModel> old = std::exchange(weeklyReview_, std::move(review));
    Q_EMIT weeklyReviewChanged();
    Q_EMIT isWeeklyReviewPresentedChanged();
    // The view model may be the caller (its failure callback): it is
    // released on the next turn of the event loop, not under its own feet.
    if (old)
        QMetaObject::invokeMethod(this, [old] {}, Qt::QueuedConnection);
}

void AppState::closeWeeklyReview()
{
    if (weeklyReview_)
        weeklyReview_->stop();
    setWeeklyReview(nullptr);
}

void AppState::finishWeeklyReview()
{
    if (!weeklyReview_)
        return;
    const QDateTime now = clock().now();
    // Whether the week is already reviewed is judged at the model's own time, the mark is made at
    // the present time. A sheet left open overnight is thus checked against the moment it stands
    // for.
    if (!weeklyReview_->schedule().isReviewed(lastWeeklyReviewDate, weeklyReview_->now(), calendar()))
        markWeekReviewed(weeklyReview_->review(), now);
    closeWeeklyReview();
}

void AppState::markWeekReviewed(const std::optional<WeekReview>& onScreen, const QDateTime& now)
{
    const QString day = WeeklyReviewMark::reviewedDate(now, calendar());
    // A second mark on the same day changes nothing, not even the week kept from the screen.
    if (lastWeeklyReviewDate == day)
        return;
    // Set before the date, so whoever reacts to the new review date can already take the week.
    if (weekMarkedOnScreen_ != onScreen) {
        weekMarkedOnScreen_ = onScreen;
        Q_EMIT weekMarkedOnScreenChanged();
    }
    setLastWeeklyReviewDate(day);
}

std::optional<WeekReview> AppState::takeWeekMarkedOnScreen()
{
    // Hands the week over once: a second call gets nullopt and emits nothing.
    std::optional<WeekReview> taken = std::exchange(weekMarkedOnScreen_, std::nullopt);
    if (taken)
        Q_EMIT weekMarkedOnScreenChanged();
    return taken;
}

void AppState::reviewWeekWithPemmo()
{
    // Closing does not mark the week as reviewed, so the context built below can still report the
    // review as pending.
    closeWeeklyReview();
    openPemmo();
    const ChipContext context = chipContextStore_->context(
        isDayStale_, parts_.todayVM->isWeeklyReviewPending(), integrationManager_->brokenProviders());
    const RitualChipPayload payload(context, false, 0, std::nullopt, true);
    triggerRitual(AISessionType::MorningPlanning, false, std::nullopt, payload);
}

QCoro::Task<std::optional<WeekReview>> AppState::loadWeekReview()
{
    const WeekReview::Schedule schedule = WeekReview::Schedule::stored(environment_.preferences);
    const std::optional<QString> closed = lastClosedDate;
    const QDateTime now = clock().now();
    const Calendar cal = calendar();
    try {
        // The read runs in the background, so it works on copies taken beforehand and does not
        // touch the state.
        std::function<WeekReview(Database&)> fetch = [schedule, now, closed, cal](Database& db) {
            return WeekReview::load(db, schedule, now, closed, cal);
        };
        auto reading = stores::readInBackground<WeekReview>(parts_.db->dbWriter(), fetch);
        co_return co_await reading;
    } catch (const std::exception& error) {
        // A failed read is logged and looks to the caller like no review at all.
        qCWarning(logAppDB).noquote() << "Week review read error:" << error.what();
        co_return std::nullopt;
    }
}

void AppState::watchHistoryStart()
{
    QPointer<AppState> weak(this);
    const Calendar cal = calendar();
    historyObservation_ = parts_.db->dbWriter().observe<std::optional<QString>>(
        [cal](Database& db) { return WeekReview::historyStartDay(db, cal); },
        [weak](const std::optional<QString>& day) {
            if (!weak)
                return;
            weak->parts_.todayVM->setHistoryStartDay(day);
            // Once history has begun it never un-begins: stop watching.
            if (day)
                QMetaObject::invokeMethod(weak, [weak] {
                    // The reset is queued because the observation is what runs this callback, and
                    // it must not be destroyed during its own call.
                    if (weak)
                        weak->historyObservation_.reset();
                }, Qt::QueuedConnection);
        },
        [](const DatabaseError& error) {
            qCWarning(logAppDB).noquote() << "History start observation error:" << error.message();
        },
        this);
    // A start day that was known before, or that arrived while observe() ran, needs no watch. A
    // reset still in the queue then finds nothing left to release.
    if (parts_.todayVM->historyStartDay())
        historyObservation_.reset();
}

}  // namespace wendril
