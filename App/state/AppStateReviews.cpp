// The weekly review sheet: opened when the week has history and no other
// sheet is up, finished by marking the week, or handed to the assistant;
// and the watch of the first day of history that decides "has history".

#include "state/AppState.h"

#include "assistant/ToolPartition.h"
#include "state/StateLogging.h"
#include "stores/StoreSupport.h"

namespace wendril {

using stores::publish;

bool AppState::isGoalReviewPresented() const
{
    return false;
}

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
    if (!weeklyReview_->schedule().isReviewed(lastWeeklyReviewDate, weeklyReview_->now(), calendar()))
        markWeekReviewed(weeklyReview_->review(), now);
    closeWeeklyReview();
}

void AppState::markWeekReviewed(const std::optional<WeekReview>& onScreen, const QDateTime& now)
{
    const QString day = WeeklyReviewMark::reviewedDate(now, calendar());
    if (lastWeeklyReviewDate == day)
        return;
    if (weekMarkedOnScreen_ != onScreen) {
        weekMarkedOnScreen_ = onScreen;
        Q_EMIT weekMarkedOnScreenChanged();
    }
    setLastWeeklyReviewDate(day);
}

void AppState::reviewWeekWithPemmo()
{
    closeWeeklyReview();
    openPemmo();
    // The counts come with the chip context once the assistant's chip
    // store reads them; the ritual needs only the flags here.
    ChipContext context;
    context.isDayStale = isDayStale_;
    context.isWeeklyReviewPending = parts_.todayVM->isWeeklyReviewPending();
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
        std::function<WeekReview(Database&)> fetch = [schedule, now, closed, cal](Database& db) {
            return WeekReview::load(db, schedule, now, closed, cal);
        };
        auto reading = stores::readInBackground<WeekReview>(parts_.db->dbWriter(), fetch);
        co_return co_await reading;
    } catch (const std::exception& error) {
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
                    if (weak)
                        weak->historyObservation_.reset();
                }, Qt::QueuedConnection);
        },
        [](const DatabaseError& error) {
            qCWarning(logAppDB).noquote() << "History start observation error:" << error.message();
        },
        this);
    if (parts_.todayVM->historyStartDay())
        historyObservation_.reset();
}

}  // namespace wendril
