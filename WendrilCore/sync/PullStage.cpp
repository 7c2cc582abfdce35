/*
 * Brings the backend's lists into the local database and puts unsent local changes back on top.
 * `run` walks tasks, folders and goals side by side, stores them in a fixed order, then goes
 * through the smaller lists one at a time. The core stores hand their errors back to `run`, which
 * throws them together at the end; the later pulls deal with their own request failures. What the
 * replies show about the backend's abilities is kept in members, which later steps of the same
 * pull and `pushContext` read. The tasks mark and the probe times also carry over from one pull to
 * the next.
 */
#include "sync/PullStage.h"

#include "api/APIError.h"
#include "api/Endpoints.h"
#include "coding/Records.h"
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "database/GoalsModelStart.h"
#include "days/DayNavigation.h"
#include "diagnostics/BestEffort.h"
#include "planning/CalendarEventWindow.h"
#include "platform/Clock.h"
#include "sync/ErrorDetails.h"
#include "sync/FolderProjectPushStage.h"
#include "sync/GoalPushStage.h"
#include "sync/RecurrenceOpQueue.h"
#include "sync/SupportProbes.h"
#include "sync/SyncFailure.h"
#include "sync/SyncRows.h"
#include "writes/DayPlanWrites.h"
#include "writes/FolderProjectWrites.h"

#include <QSet>

namespace wendril {

namespace {

// The pointer leads into a buffer kept per thread and is good only until the next call on that
// thread, so a log line can use it once and nothing may store it.
const char* message(const std::exception_ptr& error)
{
    thread_local QByteArray text;
    text = ErrorDetails::of(error).message.toUtf8();
    return text.constData();
}

}  // namespace

// The two push stages are held by reference and must outlive this one: the pull gives the first
// the server's folder and project copies, and tells the second when goal reviews are missing.
// `activityMonitor` may be null, which counts as not idle.
PullStage::PullStage(SyncServices services, ActivityMonitor* activityMonitor, FolderProjectPushStage& folderProjects,
    GoalReviewPushStage& goalReviews, Hooks hooks)
    : services_(services), activityMonitor_(activityMonitor), folderProjects_(folderProjects),
      goalReviews_(goalReviews), hooks_(std::move(hooks))
{
}

// Passes on the three support values as the pulls so far have left them.
PushContext PullStage::pushContext() const
{
    return PushContext{goalModelSupport_, folderProjectAPISupport_, followUpAPISupport_, {}};
}

QDateTime PullStage::clock() const
{
    return services_.clock.now();
}

// This hook may be left unset; `hooks_.calendar` is called without such a check and has to be
// there.
void PullStage::noteRowsChanged()
{
    if (hooks_.rowsChanged)
        hooks_.rowsChanged();
}

// --- The tasks pull's pages -------------------------------------------------

std::optional<QDateTime> PullStage::tasksDeltaCutoff() const
{
    // With no mark yet there is no cutoff, and the request asks for the tasks without one.
    if (!tasksUpdatedAtHighWater_)
        return std::nullopt;
    // The cutoff lies one second before the mark: for a mark of 12:00:05.300 it is 12:00:04.300.
    // Tasks changed at nearly the same moment as the newest one are thus asked for again rather
    // than missed.
    return tasksUpdatedAtHighWater_->addMSecs(-1000);
}

Request<PullStage::TasksPage> PullStage::tasksPageRequest(
    const std::optional<QString>& cursor, bool idle, const std::optional<QDateTime>& cutoff, double timeout)
{
    return APIEndpoints::fetchTasks(cursor, corePageSize, idle, cutoff).timingOut(timeout);
}

// Idle state, cutoff and timeout are read once and captured, so the pages of one walk all ask the
// same question even if the mark or the activity changes meanwhile. The returned function holds
// `this` and must not outlive the stage.
PullStage::TasksPageFetch PullStage::tasksPageFetch()
{
    const bool idle = activityMonitor_ && activityMonitor_->isIdle();
    const std::optional<QDateTime> cutoff = tasksDeltaCutoff();
    const double timeout = pageTimeout;
    return [this, idle, cutoff, timeout](std::optional<QString> cursor) {
        return awaitCall(services_.api, tasksPageRequest(cursor, idle, cutoff, timeout), services_.guard);
    };
}

// The three core lists are walked concurrently and stored one kind after the
// other, always tasks, pillars, goals; the later steps run whatever failed,
// and only then are the failed core kinds reported together.
QCoro::Task<> PullStage::run()
{
    // Until a complete pillar walk renews them.
    folderProjects_.markServerCopiesStale();
    const double timeout = pageTimeout;
    const TasksPageFetch taskPages = tasksPageFetch();
    const PageFetch<Folder> folderPages = listPages<Folder>([timeout](std::optional<QString> cursor) {
        return APIEndpoints::fetchFolders(cursor, corePageSize).timingOut(timeout);
    });
    const PageFetch<Goal> goalPages = listPages<Goal>([timeout](std::optional<QString> cursor) {
        return APIEndpoints::fetchGoals(cursor, corePageSize).timingOut(timeout);
    });
    // Started together; each runs on the event loop while the others wait.
    QCoro::Task<WalkOutcome<WendrilTask>> tasks = settledWalk<WendrilTask>(walkCorePages<WendrilTask>(taskPages));
    // `settledWalk` delivers a failure as `WalkOutcome::error`, which lets the other kinds still
    // be awaited and stored after one walk has failed.
    QCoro::Task<WalkOutcome<Folder>> folders = settledWalk<Folder>(walkCorePages<Folder>(folderPages));
    QCoro::Task<WalkOutcome<Goal>> goals = settledWalk<Goal>(walkCorePages<Goal>(goalPages));

    std::vector<SyncPullFailure> failures;
    auto noteFailure = [&failures](const QString& entity, const std::exception_ptr& error) {
        // A cancellation is not a failed kind: rethrown here, it leaves `run` at once, so the
        // kinds not yet stored and the later steps are skipped.
        if (SyncFailure::isCancellation(error))
            std::rethrow_exception(error);
        qCCritical(logSync, "Pull %s failed: %s", qUtf8Printable(entity), message(error));
        failures.push_back({entity, error});
    };

    const WalkOutcome<WendrilTask> taskWalk = co_await tasks;
    // The store runs only when the walk brought no error, and its own error then counts as the
    // kind's failure. Folders and goals below follow the same pattern.
    if (std::exception_ptr error = taskWalk.error ? taskWalk.error : storeTasks(taskWalk.walk))
        noteFailure(SyncPullFailure::tasks, error);
    const WalkOutcome<Folder> folderWalk = co_await folders;
    if (std::exception_ptr error = folderWalk.error ? folderWalk.error : storeFolders(folderWalk.walk))
        noteFailure(SyncPullFailure::folders, error);
    const WalkOutcome<Goal> goalWalk = co_await goals;
    if (std::exception_ptr error = goalWalk.error ? goalWalk.error : storeGoals(goalWalk.walk))
        noteFailure(SyncPullFailure::goals, error);

    QCoro::Task<> followUps = pullFollowUps();
    co_await followUps;
    QCoro::Task<> shares = pullShares();
    co_await shares;
    // Has to come after the core stores, since they are what sets `goalModelSupport_` from the
    // pulled records.
    QCoro::Task<> goalsModelStart = recordGoalsModelStartIfNeeded(clock());
    co_await goalsModelStart;
    const QDateTime now = clock();
    // The interval is in seconds and `msecsTo` in milliseconds, hence the factor. Without an
    // earlier answered pull the review is asked for right away.
    if (!lastGoalReviewPull_ || lastGoalReviewPull_->msecsTo(now) >= goalReviewPullInterval * 1000) {
        QCoro::Task<> review = pullLatestGoalReview();
        co_await review;
    }
    QCoro::Task<> rules = pullRecurrenceRules();
    co_await rules;
    QCoro::Task<> calendarEvents = pullCalendarEvents(clock());
    co_await calendarEvents;
    QCoro::Task<> memories = pullAIMemories();
    co_await memories;
    QCoro::Task<> logs = pullActivityLogs();
    co_await logs;
    QCoro::Task<> sessions = pullAISessions();
    co_await sessions;

    if (!failures.empty())
        throw SyncError::pullFailed(std::move(failures));
}

// --- The core kinds ---------------------------------------------------------

std::exception_ptr PullStage::storeTasks(const PageWalk<WendrilTask>& walk)
{
    const QDateTime now = clock();
    const Calendar userCalendar = hooks_.calendar();
    bool changed = false;
    try {
        changed = services_.db.dbWriter().write([&](Database& db) {
            // The change counter is compared before and after the write: 120 and 123 mean that
            // rows changed, 120 and 120 that the pull brought nothing new, and then `rowsChanged`
            // stays quiet.
            const qint64 before = SyncRows::totalChanges(db);
            SyncRows::persistPulledTasks(walk.records, db, now, userCalendar);
            // The order matters: the pulled rows go in first, then the queued repeat edits, then
            // the pending deletes. Earlier, the server's older copy would overwrite the edits or
            // bring back a task deleted here.
            RecurrenceOpQueue::reapplyPending(db, userCalendar);
            SyncRows::applyPendingLocalDeletes(db);
            return SyncRows::totalChanges(db) > before;
        });
    } catch (...) {
        // Leaving before the mark moves means that tasks which could not be saved are asked for
        // again by the next pull.
        return std::current_exception();
    }
    if (changed)
        noteRowsChanged();
    // A walk that stopped early or lost a page on the way may have missed
    // tasks older than the newest it saw: the mark stays, so the next delta
    // pull asks for them again.
    if (walk.complete && !walk.retried)
        advanceTasksHighWater(walk.records);
    goalModelSupport_ = SupportProbes::observing(walk.records, goalModelSupport_);
    return nullptr;
}

// Everything that can be read from the records alone is worked out before the write: id sets,
// server copies and support. The members change only after the write has gone through, so a failed
// write leaves them as they were.
std::exception_ptr PullStage::storeFolders(const PageWalk<Folder>& walk)
{
    const QDateTime now = clock();
    const Calendar userCalendar = hooks_.calendar();
    const bool nestedGoalKey = SupportProbes::nestsGoalIdKey(walk.records);
    const FolderProjectAPISupport support = SupportProbes::observing(walk.records, folderProjectAPISupport_);
    QMap<QString, FolderServerCopy> folderCopies;
    QMap<QString, ProjectServerCopy> projectCopies;
    QSet<QString> folderIds;
    QSet<QString> projectIds;
    for (const Folder& folder : walk.records) {
        folderIds.insert(folder.id);
        folderCopies.insert(folder.id, FolderServerCopies::of(folder));
        // A folder without a project list is treated like one with an empty list; the same holds
        // for missing task lists below.
        for (const Project& project : folder.projects.value_or(std::vector<Project>{})) {
            projectIds.insert(project.id);
            projectCopies.insert(project.id, ProjectServerCopy{project.name, project.folderId});
        }
    }
    // A missing id says something only if the whole list was seen. After a walk that ended on the
    // first of two pages, the folders of the second would look deleted. Support that is unknown or
    // absent rules out pruning as well.
    const bool mayPrune = support == FolderProjectAPISupport::Present && walk.complete;

    bool changed = false;
    try {
        changed = services_.db.dbWriter().write([&](Database& db) {
            const qint64 before = SyncRows::totalChanges(db);
            // The oldest synced Inbox decides whether the list can be trusted;
            // a younger duplicate the server dropped must not block pruning.
            const std::optional<QString> inboxId = FolderProjectWrites::serverInboxFolderId(db);
            QSet<QString> newIds;
            auto storeTask = [&](const WendrilTask& task) {
                // Collects the ids for which `persistPulledTask` reports true; they are placed in
                // the day plan once all folders are through.
                if (SyncRows::persistPulledTask(task, db, now, userCalendar))
                    newIds.insert(task.id);
            };
            for (const Folder& folder : walk.records) {
                // Parents go in before children: the folder, then its projects, each followed by
                // its tasks, and last the tasks directly in the folder. A row's parent is
                // therefore already stored when the row arrives.
                SyncRows::persistPulledFolder(folder, db);
                for (const Project& project : folder.projects.value_or(std::vector<Project>{})) {
                    SyncRows::persistPulledProject(project, db);
                    for (const WendrilTask& task : project.tasks.value_or(std::vector<WendrilTask>{}))
                        storeTask(task);
                }
                for (const WendrilTask& task : folder.tasks.value_or(std::vector<WendrilTask>{}))
                    storeTask(task);
            }
            DayPlanWrites::placeSpawnedOccurrences(db, newIds, now);
            RecurrenceOpQueue::reapplyPending(db, userCalendar);
            // Besides a complete walk, the list must pass the check against the Inbox id, which
            // was read before the pulled folders were stored. Folders missing from the list are
            // then removed, while missing projects are only archived.
            if (mayPrune && SyncRows::folderListIsTrustworthyForPruning(folderIds, inboxId)) {
                SyncRows::removeFoldersMissingFromServer(folderIds, db);
                SyncRows::archiveProjectsMissingFromServer(projectIds, db, now);
            }
            SyncRows::applyPendingLocalDeletes(db);
            // An unknown result records nothing, so an answer recorded by an earlier pull is not
            // overwritten by a list that tells nothing.
            if (support != FolderProjectAPISupport::Unknown)
                BackendCapabilities::record(
                    BackendCapability::FolderProjectAPI, support == FolderProjectAPISupport::Present, db, now);
            return SyncRows::totalChanges(db) > before;
        });
    } catch (...) {
        return std::current_exception();
    }
    if (changed)
        noteRowsChanged();
    // `run` marked the push stage's copies stale before the walk; after a partial walk they stay
    // so, because the maps would lack the folders not seen.
    if (walk.complete) {
        folderProjects_.renewServerCopies(std::move(folderCopies), std::move(projectCopies));
    }
    folderProjectAPISupport_ = support;
    // The nested key can only raise the support to present; without it the value stays as it was.
    if (nestedGoalKey)
        goalModelSupport_ = GoalModelSupport::Present;
    return nullptr;
}

// Saves the goals, drops those a complete list no longer names and applies the pending deletes,
// all in one write. On failure the error is returned and the support value stays untouched.
std::exception_ptr PullStage::storeGoals(const PageWalk<Goal>& walk)
{
    QSet<QString> ids;
    for (const Goal& goal : walk.records)
        ids.insert(goal.id);
    try {
        services_.db.dbWriter().write([&](Database& db) {
            for (const Goal& goal : walk.records)
                SyncRows::persistPulledGoal(goal, db);
            // A walk that stopped early does not list every goal the server has.
            if (walk.complete)
                SyncRows::removeGoalsMissingFromServer(ids, db);
            SyncRows::applyPendingLocalDeletes(db);
        });
    } catch (...) {
        return std::current_exception();
    }
    // Set here, the new value already counts for the goals model step later in the same pull.
    goalModelSupport_ = SupportProbes::observing(walk.records, goalModelSupport_);
    return nullptr;
}

// Finds the newest change stamp among the tasks and moves the mark to it, never back. With stamps
// 10:00 and 10:05 the newest is 10:05; a mark of 10:03 moves there, a mark of 10:10 stays. An
// empty list changes nothing.
void PullStage::advanceTasksHighWater(const std::vector<WendrilTask>& tasks)
{
    std::optional<QDateTime> newest;
    for (const WendrilTask& task : tasks) {
        // `syncUpdatedAt` is preferred and `updatedAt` stands in for it; a task with neither has
        // no say in the mark.
        const std::optional<QDateTime> changed = task.syncUpdatedAt ? task.syncUpdatedAt : task.updatedAt;
        if (changed && (!newest || *changed > *newest))
            newest = changed;
    }
    if (newest && (!tasksUpdatedAtHighWater_ || *newest >= *tasksUpdatedAtHighWater_))
        tasksUpdatedAtHighWater_ = newest;
}

// --- Follow-ups, the goals model, goal reviews ------------------------------

QCoro::Task<> PullStage::pullFollowUps()
{
    PageWalk<FollowUp> walk;
    std::exception_ptr walkError;
    try {
        const PageFetch<FollowUp> pages = listPages<FollowUp>(
            [](std::optional<QString> cursor) { return APIEndpoints::fetchFollowUps(cursor, corePageSize); });
        walk = co_await walkPages<FollowUp>(pages);
    } catch (...) {
        walkError = std::current_exception();
    }
    // Three cases: a cancellation ends the pull silently, a 404 is taken as the answer that the
    // backend has no follow-ups, and any other error is logged without changing what is known
    // about support.
    if (walkError) {
        if (SyncFailure::isCancellation(walkError))
            co_return;
        if (!APIError::isNotFound(walkError)) {
            qCCritical(logSync, "Follow-up pull failed: %s", message(walkError));
            co_return;
        }
        // The request itself is made on each pull, so a backend that gains follow-ups is noticed;
        // only the log line and the record are not repeated while the answer stays 404.
        if (followUpAPISupport_ == FollowUpAPISupport::Absent)
            co_return;
        followUpAPISupport_ = FollowUpAPISupport::Absent;
        qCInfo(logSync, "Follow-ups are not on this backend (404); keeping them local");
        bestEffort(logSync, "Recording that the backend has no follow-ups", [&] {
            const QDateTime now = clock();
            services_.db.dbWriter().write([&](Database& db) {
                BackendCapabilities::record(BackendCapability::FollowUpAPI, false, db, now);
            });
        });
        co_return;
    }

    // Any list that arrives, even an empty one, shows that the backend has follow-ups.
    followUpAPISupport_ = FollowUpAPISupport::Present;
    QSet<QString> ids;
    for (const FollowUp& followUp : walk.records)
        ids.insert(followUp.id);
    try {
        const QDateTime now = clock();
        services_.db.dbWriter().write([&](Database& db) {
            for (const FollowUp& followUp : walk.records)
                SyncRows::persistPulledFollowUp(followUp, db);
            // Follow-ups are removed only after a complete walk; otherwise those on the pages not
            // reached would be lost here.
            if (walk.complete)
                SyncRows::removeFollowUpsMissingFromServer(ids, db);
            BackendCapabilities::record(BackendCapability::FollowUpAPI, true, db, now);
        });
    } catch (...) {
        qCCritical(logSync, "Follow-up pull failed: %s", message(std::current_exception()));
    }
}

// Stores the day on which the backend was seen to have the goals model. The flag is set only after
// the write succeeded, so a failed one is tried again on the next pull, and a successful one is
// not repeated by this stage.
QCoro::Task<> PullStage::recordGoalsModelStartIfNeeded(QDateTime now)
{
    if (goalModelSupport_ != GoalModelSupport::Present || recordedGoalsModelStart_)
        co_return;
    const Calendar userCalendar = hooks_.calendar();
    // The day is the active day in the user's calendar, worked out from the `now` that `run`
    // passed in.
    const QString day = DayNavigation::dayString(DayNavigation::activeDay(now, userCalendar), userCalendar);
    try {
        services_.db.dbWriter().write([&](Database& db) { GoalsModelStart::record(GoalsModelStart::Event::Backend, day, db); });
        recordedGoalsModelStart_ = true;
    } catch (...) {
        qCCritical(logSync, "Recording the goals model start day failed: %s", message(std::current_exception()));
    }
}

// Asks for a single review and stores the first entry of the reply. Nothing is requested until the
// goals model is known to be present, or after a 404 has marked reviews as unavailable.
QCoro::Task<> PullStage::pullLatestGoalReview()
{
    if (goalModelSupport_ != GoalModelSupport::Present || goalReviews_.reviewsUnavailable())
        co_return;
    std::exception_ptr error;
    PaginatedResponse<GoalReview> page;
    try {
        QCoro::Task<PaginatedResponse<GoalReview>> call = awaitCall(services_.api, APIEndpoints::fetchGoalReviews(1), services_.guard);
        page = co_await call;
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        if (SyncFailure::isCancellation(error))
            co_return;
        if (APIError::isNotFound(error)) {
            // The mark lives in the goal review push stage, where the check at the top of this
            // method reads it back.
            goalReviews_.markReviewsUnavailable();
            qCInfo(logSync, "Goal reviews are not on this backend (404); not calling them again this session");
        } else {
            qCCritical(logSync, "Goal review pull failed: %s", message(error));
        }
        co_return;
    }
    // Set as soon as the backend has answered, even with an empty page, so the interval starts
    // here. The failures above return earlier and leave the old time, which lets the next pull try
    // again.
    lastGoalReviewPull_ = clock();
    if (page.data.empty())
        co_return;
    try {
        services_.db.dbWriter().write([&](Database& db) { SyncRows::persistPulledGoalReview(page.data.front(), db); });
    } catch (...) {
        qCCritical(logSync, "Goal review pull failed: %s", message(std::current_exception()));
    }
}

// --- Repeat rules and calendar events ---------------------------------------

QCoro::Task<> PullStage::pullRecurrenceRules()
{
    // A failure here ends in the log and is not reported by `run`; a walk that throws leaves the
    // stored rules as they are.
    try {
        const PageFetch<RecurrenceRule> pages = listPages<RecurrenceRule>(
            [](std::optional<QString> cursor) { return APIEndpoints::fetchRecurrenceRules(cursor, corePageSize); });
        const PageWalk<RecurrenceRule> walk = co_await walkPages<RecurrenceRule>(pages);
        const Calendar userCalendar = hooks_.calendar();
        services_.db.dbWriter().write([&](Database& db) {
            SyncRows::persistPulledRules(walk.records, walk.complete, db);
            // Unsent repeat edits go back on top of the backend's rules.
            RecurrenceOpQueue::reapplyPending(db, userCalendar);
        });
    } catch (...) {
        qCCritical(logSync, "Recurrence rules pull failed: %s", message(std::current_exception()));
    }
}

QCoro::Task<> PullStage::pullCalendarEvents(QDateTime now)
{
    try {
        const Calendar userCalendar = hooks_.calendar();
        // One range serves both ends: its bounds go into the request, and `store` gets the same
        // range with the events, so it knows which stretch of time the reply speaks for.
        const CalendarEventWindow::Range range =
            CalendarEventWindow::range(DayNavigation::activeDay(now, userCalendar), userCalendar);
        QCoro::Task<CalendarEventRangeReply> call =
            awaitCall(services_.api, APIEndpoints::fetchCalendarEventRange(range.fetchStart, range.fetchEnd), services_.guard);
        const CalendarEventRangeReply reply = co_await call;
        const std::vector<CalendarEvent> events = allEvents(reply);
        services_.db.dbWriter().write([&](Database& db) { CalendarEventWindow::store(events, range, userCalendar, db); });
    } catch (...) {
        qCCritical(logSync, "Calendar pull failed: %s", message(std::current_exception()));
    }
}

// --- The assistant's records ------------------------------------------------

QCoro::Task<> PullStage::pullAIMemories()
{
    try {
        const PageFetch<AIMemory> pages = listPages<AIMemory>(
            [](std::optional<QString> cursor) { return APIEndpoints::fetchAIMemories(cursor, corePageSize); });
        const PageWalk<AIMemory> walk = co_await walkPages<AIMemory>(pages);
        // Whatever the walk brought is stored; whether it was complete is not looked at, as
        // nothing is removed on the strength of this list.
        services_.db.dbWriter().write([&](Database& db) { SyncRows::persistPulledMemories(walk.records, db); });
    } catch (...) {
        qCCritical(logSync, "AI memory pull failed: %s", message(std::current_exception()));
    }
}

QCoro::Task<> PullStage::pullActivityLogs()
{
    try {
        // The log is filled once: when a complete walk has been marked as done in the database,
        // later pulls stop here without a request.
        const bool done =
            services_.db.dbWriter().read([](Database& db) { return SyncRows::Fills::isDone(SyncRows::Fills::activityLogs, db); });
        if (done)
            co_return;
        const PageFetch<ActivityLog> pages = listPages<ActivityLog>(
            [](std::optional<QString> cursor) { return APIEndpoints::fetchActivityLogs(cursor, corePageSize); });
        const PageWalk<ActivityLog> walk = co_await walkPages<ActivityLog>(pages);
        const QDateTime now = clock();
        services_.db.dbWriter().write([&](Database& db) {
            SyncRows::persistPulledActivityLogs(walk.records, db);
            // After a partial walk the rows are kept but the fill stays open, and the next pull
            // walks the list again from its first page.
            if (walk.complete)
                SyncRows::Fills::markDone(SyncRows::Fills::activityLogs, db, now);
        });
    } catch (...) {
        qCCritical(logSync, "Activity log pull failed: %s", message(std::current_exception()));
    }
}

// Works in two steps: the session list is filled once, then messages are fetched for the sessions
// that still owe them. The debts are kept in the database, so an interrupted fill carries on in a
// later pull.
QCoro::Task<> PullStage::pullAISessions()
{
    QStringList owing;
    try {
        const bool done =
            services_.db.dbWriter().read([](Database& db) { return SyncRows::Fills::isDone(SyncRows::Fills::sessions, db); });
        if (!done) {
            const PageFetch<AISession> pages = listPages<AISession>(
                [](std::optional<QString> cursor) { return APIEndpoints::fetchAISessions(cursor, corePageSize); });
            const PageWalk<AISession> walk = co_await walkPages<AISession>(pages);
            const QDateTime now = clock();
            services_.db.dbWriter().write([&](Database& db) {
                SyncRows::persistPulledSessions(walk.records, db);
                // Each pulled session owes its messages until they all landed.
                for (const AISession& session : walk.records)
                    SyncRows::Fills::owe(SyncRows::Fills::messages(session.id), db);
                if (walk.complete)
                    SyncRows::Fills::markDone(SyncRows::Fills::sessions, db, now);
            });
        }
        // Read whether or not the list was just fetched, so debts left by earlier pulls are picked
        // up too.
        owing = services_.db.dbWriter().read([](Database& db) { return SyncRows::Fills::sessionsOwingMessages(db); });
    } catch (...) {
        qCCritical(logSync, "AI session/message pull failed: %s", message(std::current_exception()));
        co_return;
    }
    // One session at a time; the first failure ends this pull, and the
    // sessions left over are asked for again on a later one.
    for (const QString& sessionId : owing) {
        // If A, B and C owe messages and B fails, A is settled and C is not tried; the next pull
        // finds B and C still owing.
        QCoro::Task<bool> session = pullMessagesOfSession(sessionId);
        if (!co_await session)
            co_return;
    }
}

// Returns false only when something was thrown, which stops the caller's loop.
QCoro::Task<bool> PullStage::pullMessagesOfSession(QString sessionId)
{
    const QString fill = SyncRows::Fills::messages(sessionId);
    try {
        const QDateTime now = clock();
        const bool sessionExists = services_.db.dbWriter().read([&](Database& db) {
            return Records::fetchByKey<AISession>(db, sessionId).has_value();
        });
        if (!sessionExists) {
            // Deleted here since: nothing is left to fill.
            services_.db.dbWriter().write([&](Database& db) { SyncRows::Fills::markDone(fill, db, now); });
            // Counts as success, so the caller moves on to the next session.
            co_return true;
        }
        const PageFetch<AIMessage> pages = listPages<AIMessage>([sessionId](std::optional<QString> cursor) {
            return APIEndpoints::fetchAIMessages(sessionId, cursor, corePageSize);
        });
        const PageWalk<AIMessage> walk = co_await walkPages<AIMessage>(pages);
        services_.db.dbWriter().write([&](Database& db) {
            SyncRows::persistPulledMessages(walk.records, db);
            // A partial walk saves its messages and leaves the debt open, yet the method still
            // returns true: the other sessions go on, and this one is asked for again later.
            if (walk.complete)
                SyncRows::Fills::markDone(fill, db, now);
        });
    } catch (...) {
        qCCritical(logSync, "AI session/message pull failed: %s", message(std::current_exception()));
        co_return false;
    }
    co_return true;
}

// --- Shares ----------------------------------------------------------------

namespace {

// A row this device wrote while the list was on its way: the list may not
// know of that change yet, so the row wins.
bool isNewerHere(const Share& row, const QDateTime& pullStartedAt)
{
    // With a pull started at 10:00:00, a row touched at 10:00:02 or exactly at 10:00:00 wins over
    // the list, and one touched at 09:59:00 does not. A row without `touchedAt` never wins.
    return row.touchedAt && *row.touchedAt >= pullStartedAt;
}

}  // namespace

// Merges the list into the share table while keeping one link per task and leaving rows changed
// during the request alone. `pullStartedAt` must be the time before the request was sent, and
// `complete` must be true only if the list left nothing out, since it allows deletions.
void PullStage::mergePulledShares(
    const std::vector<Share>& pulled, const QDateTime& pullStartedAt, bool complete, Database& db)
{
    // The ids of rows that must survive the clean-up at the end; every path that keeps a row has
    // to add its id here.
    QSet<QString> kept;
    for (const Share& link : pulled) {
        const std::optional<Share> local = Records::fetchByKey<Share>(db, link.id);
        if (local && isNewerHere(*local, pullStartedAt)) {
            kept.insert(link.id);
            continue;
        }
        // A link turned off elsewhere is not stored; a complete list then
        // removes its row.
        if (link.revokedAt)
            continue;

        const std::vector<Share> others =
            Records::fetchAll<Share>(db, QStringLiteral("WHERE task_id = ? AND id <> ?"), {link.taskId, link.id});
        bool otherIsNewerHere = false;
        for (const Share& other : others) {
            // If task T has row A here and the list brings B, then A is deleted and B saved. If A
            // was touched after the pull started, A is kept and B is not stored.
            if (isNewerHere(other, pullStartedAt)) {
                kept.insert(other.id);
                otherIsNewerHere = true;
            }
        }
        if (otherIsNewerHere)
            continue;
        // One row per task: the pulled link replaces the task's other rows.
        for (const Share& other : others)
            Records::deleteByKey<Share>(db, other.id);

        kept.insert(link.id);
        // A row equal to the pulled link is not written again; its id is already in `kept`.
        if (local && *local == link)
            continue;
        Share stored = link;
        // The local time stamp is carried over, because saving the pulled link as it came would
        // replace it; a link new to this device starts without one.
        stored.touchedAt = local ? local->touchedAt : std::nullopt;
        Records::save(db, stored);
    }
    if (!complete)
        return;
    for (const Share& row : Records::fetchAll<Share>(db, QStringLiteral("ORDER BY id"), {})) {
        // Removes what the full list no longer names, including links it shows as turned off, but
        // spares a row written here since the request began.
        if (!kept.contains(row.id) && !isNewerHere(row, pullStartedAt))
            Records::deleteByKey<Share>(db, row.id);
    }
}

QCoro::Task<> PullStage::pullShares()
{
    // After a 404 no request is made until `shareAbsentRecheck` seconds have passed; then sharing
    // is tried again.
    if (shareProbedAbsentAt_ && shareProbedAbsentAt_->secsTo(clock()) < shareAbsentRecheck)
        co_return;

    // Taken before the request goes out. A later time would make changes written during the wait
    // look old, and the list would overwrite them.
    const QDateTime pullStartedAt = clock();
    DataOrBare<ShareListReply> reply;
    std::exception_ptr error;
    try {
        QCoro::Task<DataOrBare<ShareListReply>> call = awaitCall(services_.api, APIEndpoints::fetchShares(), services_.guard);
        reply = co_await call;
    } catch (...) {
        error = std::current_exception();
    }

    if (error) {
        if (SyncFailure::isCancellation(error))
            co_return;
        if (!APIError::isNotFound(error)) {
            qCCritical(logSync, "Share pull failed: %s", qUtf8Printable(ErrorDetails::of(error).message));
            co_return;
        }
        // The local links stay in the table; the capability hides them.
        shareProbedAbsentAt_ = clock();
        if (hooks_.shareProbeChanged)
            hooks_.shareProbeChanged();
        qCInfo(logSync, "Sharing is not on this backend (404); hiding it");
        bestEffort(logSync, "Recording that the backend has no task sharing", [&] {
            const QDateTime now = clock();
            services_.db.dbWriter().write(
                [&](Database& db) { BackendCapabilities::record(BackendCapability::TaskSharing, false, db, now); });
        });
        co_return;
    }

    // Any successful reply ends the absence; the hook is told only when there was one to end, not
    // on every pull.
    if (shareProbedAbsentAt_) {
        shareProbedAbsentAt_.reset();
        if (hooks_.shareProbeChanged)
            hooks_.shareProbeChanged();
    }
    try {
        const ShareListReply& list = reply.value;
        services_.db.dbWriter().write([&](Database& db) {
            // If the reply skipped even one entry the list counts as incomplete: the readable
            // links are merged, but no row is deleted merely for being absent.
            mergePulledShares(list.shares, pullStartedAt, list.skipped == 0, db);
            BackendCapabilities::record(BackendCapability::TaskSharing, true, db, clock());
        });
    } catch (...) {
        qCCritical(logSync, "Share pull failed: %s", qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
    }
}

}  // namespace wendril
