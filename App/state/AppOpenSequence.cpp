/*
 * Decides once which situation the user opens into and keeps the answer for readers. Control
 * enters at evaluate, which asks detect for the answer, stores it, announces it by signal and logs
 * it; the switch on the kind does nothing beyond logging. The checks in detect draw on
 * preferences, on the settled-day state held by AppState and on database reads, and a failed read
 * is logged rather than passed on to the caller.
 */
#include "state/AppOpenSequence.h"

#include "database/DatabaseManager.h"
#include "database/LaunchQueries.h"
#include "days/DayNavigation.h"
#include "planning/CarryOverEngine.h"
#include "planning/DayResolutionQueries.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "reviews/WeekReviewSchedule.h"
#include "sql/Database.h"
#include "state/AppState.h"
#include "state/DaySettling.h"
#include "state/StateLogging.h"
#include "state/SessionStatus.h"
#include "stores/TodayViewModel.h"

namespace wendril {

using namespace stores;

namespace {

// A failed count reads as 0, the same as an empty table. With the onboarding flag unset and both
// counts failing, detect therefore reports FirstRun. Only exceptions derived from std::exception
// are caught.
template <class Read>
qint64 countOrZero(DatabaseManager& db, Read read, const char* failure)
{
    try {
        return db.dbWriter().read(read);
    } catch (const std::exception& error) {
        qCCritical(logAppDB).noquote() << failure << error.what();
        return 0;
    }
}

}  // namespace

AppOpenSequence::AppOpenSequence(DatabaseManager& db, QObject* parent) : QObject(parent), db_(db) {}

void AppOpenSequence::evaluate(AppState& appState)
{
    if (hasRun_)
        return;
    // Set before detection and before the signal, so a slot that calls evaluate again returns at
    // once.
    hasRun_ = true;
    if (!appState.session().isPemmoEnabled()) {
        qCInfo(logAppUI) << "AppOpenSequence: Pemmo disabled — sequence skipped";
        return;
    }
    // Stored before the signal goes out, so that slots reading detectedState() find the new value.
    detectedState_ = detect(appState);
    Q_EMIT detectedStateChanged();
    switch (detectedState_->kind) {
    case AppOpenState::Kind::UnclosedDays:
        qCInfo(logAppUI).noquote()
            << QStringLiteral("AppOpenSequence: %1 unresolved day(s) — no auto-trigger").arg(detectedState_->days);
        break;
    case AppOpenState::Kind::WelcomeBack:
        qCInfo(logAppUI).noquote() << QStringLiteral(
            "AppOpenSequence: welcome back (%1 days missed) — no auto-trigger")
                                          .arg(detectedState_->days);
        break;
    case AppOpenState::Kind::FirstRun:
        qCInfo(logAppUI) << "AppOpenSequence: first run detected — no auto-trigger; Today's first page greets it";
        break;
    case AppOpenState::Kind::WeeklyReviewPending:
        qCInfo(logAppUI)
            << "AppOpenSequence: weekly review pending — no auto-trigger; the day sentence offers it";
        break;
    case AppOpenState::Kind::MorningPlanning:
        qCInfo(logAppUI)
            << "AppOpenSequence: morning not planned — no auto-trigger; the day sentence offers it";
        break;
    case AppOpenState::Kind::AlreadyPlanned: qCInfo(logAppUI) << "AppOpenSequence: already planned today"; break;
    }
}

AppOpenState AppOpenSequence::detect(AppState& appState) const
{
    const bool onboarded = appState.preferences().boolean(onboardingCompletedKey).value_or(false);
    const qint64 goals = countOrZero(db_, &LaunchQueries::liveGoalCount, "AppOpenSequence goal count error:");
    const qint64 pillars = countOrZero(db_, &LaunchQueries::pillarCount, "AppOpenSequence folder count error:");
    // All three signs must agree. With the flag unset, no goals and one pillar, the checks below
    // still run.
    if (!onboarded && goals == 0 && pillars == 0)
        return {AppOpenState::Kind::FirstRun, 0};

    const Calendar calendar = appState.calendar();
    // Read once, so that the active day and the review check are judged at the same instant.
    const QDateTime now = appState.clock().now();
    const QDateTime activeDay = DayNavigation::activeDay(now, calendar);
    // Stays empty when the read throws, and detection then goes on as if no day were open.
    std::vector<QDateTime> tail;
    try {
        tail = db_.dbWriter().read([&](Database& db) {
            return DayResolutionQueries::openTail(activeDay, appState.settling().lastClosedDate, db, calendar, lookbackDays,
                [&](const QDateTime& day) {
                    // Runs inside the same read, on the connection the outer lambda was given.
                    return CarryOverEngine::resolvedCarrySuggestionCount(day, activeDay, db, calendar);
                });
        });
    } catch (const std::exception& error) {
        qCCritical(logAppDB).noquote() << "AppOpenSequence open-tail query error:" << error.what();
    }
    // Two open days give UnclosedDays with 2, three give WelcomeBack with 3, and none falls
    // through to the planning checks.
    const int open = int(tail.size());
    if (open >= 1 && open <= 2)
        return {AppOpenState::Kind::UnclosedDays, open};
    if (open >= 3)
        return {AppOpenState::Kind::WelcomeBack, open};

    // Checked before the weekly review, so a due review is not reported once the active day's
    // morning is planned.
    if (appState.settling().lastMorningPlanDate == DayNavigation::dayString(activeDay, calendar))
        return {AppOpenState::Kind::AlreadyPlanned, 0};
    const WeekReviewSchedule schedule = WeekReviewSchedule::stored(appState.preferences());
    if (schedule.isDue(appState.settling().lastWeeklyReviewDate, appState.todayVM().historyStartDay(), now, calendar))
        return {AppOpenState::Kind::WeeklyReviewPending, 0};
    return {AppOpenState::Kind::MorningPlanning, 0};
}

}  // namespace wendril
