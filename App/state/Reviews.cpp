// The weekly review sheet: opened when the week has history and no other
// sheet is up, finished by marking the week, or handed to the assistant;
// and the watch of the first day of history that decides "has history".

#include "state/Reviews.h"

#include "state/AppState.h"
#include "state/DayChange.h"
#include "state/MenuCommands.h"
#include "state/DaySettling.h"
#include "state/SidebarState.h"

#include "assistant/AISessionType.h"
#include "assistant/ChipContext.h"
#include "assistant/ToolPartition.h"
#include "database/DatabaseManager.h"
#include "goals/GoalIdRedirects.h"
#include "goals/GoalReviewWindows.h"
#include "goals/HalfYearReview.h"
#include "integrations/IntegrationManager.h"
#include "pemmo/ChipContextStore.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "reviews/WeekReview.h"
#include "services/Analytics.h"
#include "sql/Database.h"
#include "sql/DatabaseError.h"
#include "state/StateLogging.h"
#include "stores/GoalReviewStore.h"
#include "stores/GoalStore.h"
#include "stores/StoreSupport.h"
#include "stores/TodayViewModel.h"
#include "stores/WeeklyReviewViewModel.h"
#include "viewlogic/ToastManager.h"
#include "writes/HalfYearReviewWriter.h"

#include <utility>

namespace wendril {

using stores::publish;

// Runs two separate flows, each open while its view model pointer is set. A goal review is built
// from the store's refreshed dates and ends by finishing, dismissing or plain closing, which
// differ in what happens to the draft. A weekly review is swapped in and out through one setter
// that sends the signals, and it loads after it has been installed. The history watch feeds the
// today view model, whose start day in turn decides whether the weekly sheet may open.
Reviews::Reviews(AppState& state)
    : state_(state),
      goalReviewStore_(std::make_unique<GoalReviewStore>(
          state.db(), state.todayVM().todayAnchor(), state.preferences(), state.calendarSource()))
{
}

// Defined here because the header only forward-declares the types its smart pointers own, and
// destroying a unique_ptr needs the complete type.
Reviews::~Reviews() = default;

void Reviews::startGoalReview()
{
    if (goalReview_)
        return;
    state_.sidebar().openGoals();
    const QDateTime anchor = state_.todayVM().todayAnchor();
    // The store was built with the anchor of its construction time. It has to move to today's
    // anchor before the two review dates are read from it below.
    goalReviewStore_->refresh(anchor);
    goalReview_ = std::make_unique<GoalReviewViewModel>(state_.db(), goalReviewStore_->reviewDateForStart(),
        goalReviewStore_->lastReviewedAt(), anchor, state_.preferences(), state_.calendarSource());
    Q_EMIT goalReviewChanged();
}

void Reviews::dismissGoalReviewWindow()
{
    // A review without a window date has no window to dismiss; only its draft is dropped.
    if (goalReview_ && goalReview_->windowDate()) {
        PreferenceStore& defaults = goalReviewStore_->defaults();
        GoalReviewWindows::dismissing(*goalReview_->windowDate(), GoalReviewWindowState::load(defaults), state_.calendar())
            .save(defaults);
        goalReviewStore_->refresh();
    }
    if (goalReview_) {
        // Saving goes off before the draft is cleared, so that the view model does not store it
        // again afterwards.
        goalReview_->savesDraft = false;
        goalReview_->draftStore.clear();
    }
    if (goalReview_) {
        goalReview_.reset();
        Q_EMIT goalReviewChanged();
    }
}

void Reviews::finishGoalReview()
{
    if (!goalReview_)
        return;
    const HalfYearReview::Plan plan = resolvingGoalIds(goalReview_->plan(), state_.goalStore().idRedirects());
    const std::optional<HalfYearReviewWriter::Outcome> outcome =
        goalReviewStore_->finishReview(plan, goalReview_->windowDate(), state_.clock().now());
    if (!outcome) {
        state_.toastManager().show(QStringLiteral("Couldn't save the review. Nothing was changed."));
        return;
    }
    if (state_.analytics()) {
        // Events are counted from the writer's outcome, not from the plan: two goal ids and three
        // task ids send five events.
        for (size_t i = 0; i < outcome->goalIds.size(); ++i)
            state_.analytics()->track(QStringLiteral("goal_created"));
        for (size_t i = 0; i < outcome->taskIds.size(); ++i)
            state_.analytics()->track(QStringLiteral("task_created"), {{QStringLiteral("source"), QStringLiteral("goal_review")}});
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

HalfYearReview::Plan Reviews::resolvingGoalIds(HalfYearReview::Plan plan, const GoalIdRedirects& redirects)
{
    for (HalfYearReview::GoalUpdate& update : plan.updates)
        update.goalId = redirects.resolve(update.goalId);
    QSet<QString> newKeys;
    for (const HalfYearReview::GoalCreate& create : plan.creates)
        newKeys.insert(create.key);
    for (HalfYearReview::NextStep& step : plan.nextSteps) {
        // A next step names either a goal created in this same plan or an existing one, and only
        // the latter has an id to follow. With a new goal "k1" and a redirect from "a" to "b", a
        // step on "k1" is left alone while a step on "a" moves to "b".
        if (!newKeys.contains(step.goalKey))
            step.goalKey = redirects.resolve(step.goalKey);
    }
    return plan;
}

bool Reviews::isWeeklyReviewPresented() const
{
    return weeklyReview_ && weeklyReview_->review().has_value();
}

void Reviews::openWeeklyReview()
{
    if (weeklyReview_)
        return;
    const WeekReview::Schedule schedule = WeekReview::Schedule::stored(state_.preferences());
    // The start day comes from the today view model, which watchHistoryStart fills; no database
    // read happens here.
    if (!schedule.hasHistory(state_.todayVM().historyStartDay(), state_.clock().now(), state_.calendar()))
        return;
    const SidebarState& sheets = state_.sidebar();
    if (sheets.isPastItsDayPresented() || isGoalReviewPresented() || sheets.showWhatsNew() || sheets.showFeedbackSheet())
        return;
    // The callback holds a weak pointer because it may run after this object is gone. It also does
    // nothing if the sheet has been closed in the meantime.
    QPointer<Reviews> weak(this);
    auto onFailure = [weak] {
        if (!weak || !weak->weeklyReview_)
            return;
        weak->weeklyReview_->stop();
        weak->setWeeklyReview(nullptr);
        weak->state_.toastManager().show(QStringLiteral("Couldn't read the week"));
    };
    auto review = std::make_shared<stores::WeeklyReviewViewModel>(state_.db(),
        WeekReview::Schedule::stored(state_.preferences()), state_.clock().now(), state_.settling().lastClosedDate, onFailure,
        state_.calendarSource());
    // Installed and connected before start, so that a failure or a result reported during start
    // already finds the sheet in place. Were it installed later, an early failure would be ignored
    // by the callback's check and the sheet would stay open.
    setWeeklyReview(review);
    // Being presented depends on the loaded week as well as on the pointer, so a change inside the
    // view model has to be announced too.
    connect(review.get(), &stores::WeeklyReviewViewModel::reviewChanged, this, [this] {
        Q_EMIT isWeeklyReviewPresentedChanged();
    });
    review->start();
}

void Reviews::setWeeklyReview(std::shared_ptr<stores::WeeklyReviewViewModel> review)
{
    if (weeklyReview_ == review)
        return;
    // A view model that is no longer held must not go on announcing changes of presentation.
    if (weeklyReview_)
        weeklyReview_->disconnect(this);
    // The member changes before the signals go out, so slots that read it back see the new value.
    std::shared_ptr<stores::WeeklyReviewViewModel> old = std::exchange(weeklyReview_, std::move(review));
    Q_EMIT weeklyReviewChanged();
    Q_EMIT isWeeklyReviewPresentedChanged();
    // The view model may be the caller (its failure callback): it is
    // released on the next turn of the event loop, not under its own feet.
    if (old)
        QMetaObject::invokeMethod(this, [old] {}, Qt::QueuedConnection);
}

void Reviews::closeWeeklyReview()
{
    // With no review open the setter finds nothing to change, so closing twice sends no signals.
    if (weeklyReview_)
        weeklyReview_->stop();
    setWeeklyReview(nullptr);
}

void Reviews::finishWeeklyReview()
{
    if (!weeklyReview_)
        return;
    const QDateTime now = state_.clock().now();
    // The check uses the view model's own time, while the mark below takes the clock at the moment
    // of finishing. Marking comes before closing because the week on screen is read from the view
    // model that closing lets go.
    if (!weeklyReview_->schedule().isReviewed(state_.settling().lastWeeklyReviewDate, weeklyReview_->now(), state_.calendar()))
        markWeekReviewed(weeklyReview_->review(), now);
    closeWeeklyReview();
}

void Reviews::markWeekReviewed(const std::optional<WeekReview>& onScreen, const QDateTime& now)
{
    const QString day = WeeklyReviewMark::reviewedDate(now, state_.calendar());
    // A second mark on the same day changes nothing and leaves the stored week as it is.
    if (state_.settling().lastWeeklyReviewDate == day)
        return;
    // The week is stored before the date is set, so code that reacts to the new date can already
    // take it. An empty value replaces a week that nobody took.
    if (weekMarkedOnScreen_ != onScreen) {
        weekMarkedOnScreen_ = onScreen;
        Q_EMIT weekMarkedOnScreenChanged();
    }
    state_.settling().setLastWeeklyReviewDate(day);
}

std::optional<WeekReview> Reviews::takeWeekMarkedOnScreen()
{
    // Emptied before the signal, so a slot sees it gone; taking again returns nothing and sends no
    // signal.
    std::optional<WeekReview> taken = std::exchange(weekMarkedOnScreen_, std::nullopt);
    if (taken)
        Q_EMIT weekMarkedOnScreenChanged();
    return taken;
}

void Reviews::reviewWeekWithPemmo()
{
    // This only closes the sheet; it does not mark the week as reviewed.
    closeWeeklyReview();
    state_.sidebar().openPemmo();
    const ChipContext context = state_.chipContextStore().context(
        state_.dayChange().isDayStale(), state_.todayVM().isWeeklyReviewPending(), state_.integrationManager().brokenProviders());
    const RitualChipPayload payload(context, false, 0, std::nullopt, true);
    state_.menus().triggerRitual(AISessionType::MorningPlanning, false, std::nullopt, payload);
}

QCoro::Task<std::optional<WeekReview>> Reviews::loadWeekReview()
{
    const WeekReview::Schedule schedule = WeekReview::Schedule::stored(state_.preferences());
    const std::optional<QString> closed = state_.settling().lastClosedDate;
    const QDateTime now = state_.clock().now();
    const Calendar cal = state_.calendar();
    try {
        // The read runs in the background, so it works on copies taken beforehand and does not
        // touch this object or the application state.
        std::function<WeekReview(Database&)> fetch = [schedule, now, closed, cal](Database& db) {
            return WeekReview::load(db, schedule, now, closed, cal);
        };
        auto reading = stores::readInBackground<WeekReview>(state_.db().dbWriter(), fetch);
        // Awaited inside the try block, so that a failed read is caught here and becomes an empty
        // result.
        co_return co_await reading;
    } catch (const std::exception& error) {
        qCWarning(logAppDB).noquote() << "Week review read error:" << error.what();
        co_return std::nullopt;
    }
}

void Reviews::watchHistoryStart()
{
    QPointer<Reviews> weak(this);
    const Calendar cal = state_.calendar();
    historyObservation_ = state_.db().dbWriter().observe<std::optional<QString>>(
        [cal](Database& db) { return WeekReview::historyStartDay(db, cal); },
        [weak](const std::optional<QString>& day) {
            if (!weak)
                return;
            weak->state_.todayVM().setHistoryStartDay(day);
            // Once history has begun it never un-begins: stop watching.
            if (day)
                QMetaObject::invokeMethod(weak, [weak] {
                    // Runs on a later turn of the event loop, because resetting at once would
                    // destroy the observation while its own callback is running. The object may be
                    // gone by then, hence the second check.
                    if (weak)
                        weak->historyObservation_.reset();
                }, Qt::QueuedConnection);
        },
        [](const DatabaseError& error) {
            qCWarning(logAppDB).noquote() << "History start observation error:" << error.message();
        },
        this);
    // Covers a start day that was already known or arrived while the observation was being set up.
    // A queued reset that follows finds it empty and does nothing.
    if (state_.todayVM().historyStartDay())
        historyObservation_.reset();
}

void Reviews::closeGoalReview()
{
    if (!goalReview_)
        return;
    // Unlike finishing and dismissing, this leaves draft saving on and the stored draft untouched.
    goalReview_.reset();
    Q_EMIT goalReviewChanged();
}

}  // namespace wendril
