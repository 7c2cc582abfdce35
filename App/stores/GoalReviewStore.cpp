#include "stores/GoalReviewStore.h"

#include "goals/GoalQueries.h"
#include "goals/GoalReviewSchedule.h"
#include "models/ClientIds.h"
#include "stores/StoreSupport.h"

namespace wendril {

using namespace stores;

GoalReviewStore::GoalReviewStore(DatabaseManager& db, const QDateTime& activeDay, PreferenceStore& defaults,
    std::function<Calendar()> calendar, QObject* parent)
    : QObject(parent), db_(db), activeDay_(activeDay), defaults_(defaults), calendar_(std::move(calendar))
{
}

void GoalReviewStore::refresh(const std::optional<QDateTime>& activeDay)
{
    if (activeDay)
        activeDay_ = *activeDay;
    bool hasOpenGoals = false;
    try {
        std::tie(lastReviewedAt_, hasOpenGoals) = db_.dbWriter().read([](Database& db) {
            bool open = false;
            for (const Goal& goal : GoalQueries::live(db))
                open = open || goal.status == GoalStatus::Open;
            return std::pair{GoalQueries::latestReviewedAt(db), open};
        });
    } catch (const std::exception& error) {
        logStoreError("GoalReviewStore refresh error", QString::fromUtf8(error.what()));
        return;
    }
    const Calendar calendar = calendar_();
    const std::vector<ReviewMonthDay> dates = GoalReviewSchedule::reviewDates(defaults_);
    const GoalReviewWindowState stored = GoalReviewWindowState::load(defaults_);
    const GoalReviewWindowState opened =
        GoalReviewWindows::opening(activeDay_, dates, stored, lastReviewedAt_, hasOpenGoals, calendar);
    if (opened != stored)
        opened.save(defaults_);
    publish(this, window_, GoalReviewWindows::window(activeDay_, dates, opened, lastReviewedAt_, calendar),
        &GoalReviewStore::windowChanged);
}

std::optional<QDateTime> GoalReviewStore::reviewDateForStart() const
{
    return GoalReviewWindows::reviewDateForStart(activeDay_, GoalReviewSchedule::reviewDates(defaults_),
        GoalReviewWindowState::load(defaults_), lastReviewedAt_, calendar_());
}

std::optional<HalfYearReviewWriter::Outcome> GoalReviewStore::finishReview(
    const HalfYearReview::Plan& plan, const std::optional<QDateTime>& windowDate, const QDateTime& at)
{
    const Calendar calendar = calendar_();
    std::optional<HalfYearReviewWriter::Outcome> outcome;
    try {
        outcome = db_.dbWriter().write([&](Database& db) {
            return HalfYearReviewWriter::write(plan, at, std::nullopt, ClientIds::newId(), ClientIds::newId, calendar, db);
        });
    } catch (const std::exception& error) {
        logStoreError("GoalReviewStore finish error", QString::fromUtf8(error.what()));
        return std::nullopt;
    }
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
    try {
        allGoals_ = db.dbWriter().read([](Database& database) { return GoalQueries::fetchOrdered(database); });
    } catch (const std::exception& error) {
        logStoreError("GoalReviewViewModel read error", QString::fromUtf8(error.what()));
    }
    candidates_ = HalfYearReview::candidates(allGoals_, calendar_().day(activeDay_).year());
}

HalfYearReview::Plan GoalReviewViewModel::plan() const
{
    const int year = HalfYearReview::nextHalfYear(windowDate_, activeDay_, calendar_());
    return HalfYearReview::plan(candidates_, choices, allGoals_, starred, newGoals, nextSteps, year);
}

}  // namespace wendril
