#pragma once

#include "api/AwaitCall.h"
#include "api/ResponseEnvelopes.h"
#include "api/WendrilAPI.h"
#include "diagnostics/Logging.h"
#include "models/Folder.h"
#include "models/Goal.h"
#include "models/Share.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "sync/ActivityMonitor.h"
#include "sync/PullPageRetry.h"
#include "sync/PushStage.h"
#include "sync/SyncState.h"

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace wendril {

class Database;
class FolderProjectPushStage;
class GoalReviewPushStage;

// The records of one cursor-paged list walked to its end, whether the walk
// reached the last page, and whether any page needed a second try.
template <class T>
struct PageWalk {
    std::vector<T> records;
    bool complete = false;
    bool retried = false;
};

// One page of a cursor-paged list: the first page for no cursor.
template <class T>
using PageFetch = std::function<QCoro::Task<PaginatedResponse<T>>(std::optional<QString> cursor)>;

// The pull: the three core lists (tasks, pillars, goals) walked concurrently
// and stored one kind after the other, then follow-ups, shares, the goals
// model start, the latest goal review, repeat rules, calendar events and
// the assistant's records. Each list is walked page by page in memory and
// written in one transaction. It keeps what it learnt about the backend
// (which APIs it has, the tasks high-water mark) for the push and the next
// pull.
class PullStage {
public:
    using TasksPage = PaginatedResponse<WendrilTask>;
    using TasksPageFetch = std::function<QCoro::Task<TasksPage>(std::optional<QString> cursor)>;
    using RetryDelay = std::function<double(int retry)>;

    struct Hooks {
        std::function<Calendar()> calendar;
        // Storing pulled rows changed the database.
        std::function<void()> rowsChanged;
        // shareProbedAbsentAt changed.
        std::function<void()> shareProbeChanged;
    };

    // Records asked for per page of a core list, and how long one page may take.
    static constexpr qint64 corePageSize = 100;
    static constexpr double corePageTimeout = 60;
    // A walk stops after this many pages, whatever the server says.
    static constexpr int maximumPages = 10001;
    // A goal review is asked for at most this often.
    static constexpr qint64 goalReviewPullInterval = 300;
    // After a 404 from the share list, the list is not asked again for this
    // many seconds.
    static constexpr qint64 shareAbsentRecheck = 600;

    // `activityMonitor` may be null.
    PullStage(SyncServices services, ActivityMonitor* activityMonitor, FolderProjectPushStage& folderProjects,
        GoalReviewPushStage& goalReviews, Hooks hooks);

    // One pull. Throws SyncError::pullFailed naming the core pulls that
    // failed (after the other steps ran), and a cancellation as a
    // cancellation; every later step handles and logs its own failures.
    QCoro::Task<> run();

    // The wait in seconds before a page pull is retried.
    RetryDelay pullRetryDelay = &PullPageRetry::delay;
    // How long one page request of a core list may take.
    double pageTimeout = corePageTimeout;

    // --- What the pulls learnt ----------------------------------------------

    // What the push stages take from it.
    PushContext pushContext() const;
    GoalModelSupport goalModelSupport() const { return goalModelSupport_; }
    // A goal reply may teach the push about the goals model too.
    void setGoalModelSupport(GoalModelSupport support) { goalModelSupport_ = support; }
    FolderProjectAPISupport folderProjectAPISupport() const { return folderProjectAPISupport_; }
    FollowUpAPISupport followUpAPISupport() const { return followUpAPISupport_; }
    const std::optional<QDateTime>& shareProbedAbsentAt() const { return shareProbedAbsentAt_; }
    const std::optional<QDateTime>& lastGoalReviewPull() const { return lastGoalReviewPull_; }
    bool recordedGoalsModelStart() const { return recordedGoalsModelStart_; }
    // The newest task change a complete tasks pull has seen.
    const std::optional<QDateTime>& tasksUpdatedAtHighWater() const { return tasksUpdatedAtHighWater_; }
    void setTasksUpdatedAtHighWater(const std::optional<QDateTime>& mark) { tasksUpdatedAtHighWater_ = mark; }
    // The tasks pull asks only for tasks changed at or after this: the
    // high-water mark less one second, so the last second is fetched again.
    // None until a complete tasks pull has set the mark.
    std::optional<QDateTime> tasksDeltaCutoff() const;
    // Moves the high-water mark to the newest change time among the tasks
    // ("sync_updated_at", else "updated_at"); it never moves back.
    void advanceTasksHighWater(const std::vector<WendrilTask>& tasks);

    // --- The tasks pull's pages ---------------------------------------------

    // The page fetch of one tasks pull: the idle flag and the delta cutoff
    // are taken now and kept for every page of that pull.
    TasksPageFetch tasksPageFetch();
    // One page request of the tasks pull.
    static Request<TasksPage> tasksPageRequest(
        const std::optional<QString>& cursor, bool idle, const std::optional<QDateTime>& cutoff, double timeout);

    // --- The later steps; each handles and logs its own failures ------------

    QCoro::Task<> pullFollowUps();
    QCoro::Task<> recordGoalsModelStartIfNeeded(QDateTime now);
    QCoro::Task<> pullLatestGoalReview();
    QCoro::Task<> pullRecurrenceRules();
    QCoro::Task<> pullCalendarEvents(QDateTime now);
    QCoro::Task<> pullAIMemories();
    // Fill the history and the conversations from the backend until a fill
    // has ended completely once; an unfinished fill is tried again.
    QCoro::Task<> pullActivityLogs();
    QCoro::Task<> pullAISessions();
    // Merges the user's share links into table "share" and records whether
    // the backend offers sharing. Never throws.
    QCoro::Task<> pullShares();
    // The merge of one share list, inside the caller's write transaction.
    // Rows this device touched at or after `pullStartedAt` are kept as they
    // are; each pulled task keeps one row; only a `complete` list removes
    // the rows it does not name.
    static void mergePulledShares(
        const std::vector<Share>& pulled, const QDateTime& pullStartedAt, bool complete, Database& db);

    // --- Walks --------------------------------------------------------------

    // Walks a cursor-paged list from its first page: stops on the last page,
    // an empty page, a missing cursor or after maximumPages.
    template <class T>
    static QCoro::Task<PageWalk<T>> walkPages(std::function<QCoro::Task<PaginatedResponse<T>>(std::optional<QString>)> fetch);
    // The same walk for a core list: a page whose connection was lost is
    // asked for again, at most twice, after `pullRetryDelay`.
    template <class T>
    QCoro::Task<PageWalk<T>> walkCorePages(PageFetch<T> fetch);
    // One REST list page through the client.
    template <class T>
    PageFetch<T> listPages(std::function<Request<PaginatedResponse<T>>(std::optional<QString>)> request);

private:
    template <class T>
    QCoro::Task<PaginatedResponse<T>> fetchCorePage(std::optional<QString> cursor, PageFetch<T> fetch, bool* retried);
    // One core walk: its records, or the error that ended it.
    template <class T>
    struct WalkOutcome {
        PageWalk<T> walk;
        std::exception_ptr error;
    };
    template <class T>
    QCoro::Task<WalkOutcome<T>> settledWalk(QCoro::Task<PageWalk<T>> walk);
    // Storing one core kind; the error when its transaction failed.
    std::exception_ptr storeTasks(const PageWalk<WendrilTask>& walk);
    std::exception_ptr storeFolders(const PageWalk<Folder>& walk);
    std::exception_ptr storeGoals(const PageWalk<Goal>& walk);
    QCoro::Task<bool> pullMessagesOfSession(QString sessionId);
    QDateTime clock() const;
    void noteRowsChanged();

    SyncServices services_;
    ActivityMonitor* activityMonitor_;
    FolderProjectPushStage& folderProjects_;
    GoalReviewPushStage& goalReviews_;
    Hooks hooks_;
    GoalModelSupport goalModelSupport_ = GoalModelSupport::Unknown;
    FolderProjectAPISupport folderProjectAPISupport_ = FolderProjectAPISupport::Unknown;
    FollowUpAPISupport followUpAPISupport_ = FollowUpAPISupport::Unknown;
    std::optional<QDateTime> shareProbedAbsentAt_;
    bool recordedGoalsModelStart_ = false;
    std::optional<QDateTime> lastGoalReviewPull_;
    std::optional<QDateTime> tasksUpdatedAtHighWater_;
};

template <class T>
QCoro::Task<PaginatedResponse<T>> PullStage::fetchCorePage(std::optional<QString> cursor, PageFetch<T> fetch, bool* retried)
{
    constexpr int maximumRetries = 2;
    for (int attempt = 0;; ++attempt) {
        std::exception_ptr error;
        try {
            QCoro::Task<PaginatedResponse<T>> call = fetch(cursor);
            PaginatedResponse<T> page = co_await call;
            if (attempt > 0)
                *retried = true;
            co_return page;
        } catch (...) {
            error = std::current_exception();
        }
        if (attempt >= maximumRetries || !PullPageRetry::isRetryable(error))
            std::rethrow_exception(error);
        const int retry = attempt + 1;
        qCInfo(logSync, "Pull page lost its connection; retry %ld of %ld", long(retry), long(maximumRetries));
        const double seconds = pullRetryDelay ? pullRetryDelay(retry) : 0;
        // The engine may end while it waits (a log-out): then the pull stops here.
        GuardedDelay pause(std::chrono::milliseconds(qint64(seconds * 1000)), services_.guard);
        co_await pause;
    }
}

template <class T>
QCoro::Task<PageWalk<T>> PullStage::walkCorePages(PageFetch<T> fetch)
{
    bool retried = false;
    const PageFetch<T> retrying = [this, fetch, &retried](std::optional<QString> cursor) {
        return fetchCorePage<T>(std::move(cursor), fetch, &retried);
    };
    PageWalk<T> walk = co_await walkPages<T>(retrying);
    walk.retried = retried;
    co_return walk;
}

template <class T>
PageFetch<T> PullStage::listPages(std::function<Request<PaginatedResponse<T>>(std::optional<QString>)> request)
{
    return [this, request](std::optional<QString> cursor) {
        return awaitCall(services_.api, request(std::move(cursor)), services_.guard);
    };
}

template <class T>
QCoro::Task<PullStage::WalkOutcome<T>> PullStage::settledWalk(QCoro::Task<PageWalk<T>> walk)
{
    WalkOutcome<T> outcome;
    try {
        outcome.walk = co_await walk;
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

template <class T>
QCoro::Task<PageWalk<T>> PullStage::walkPages(
    std::function<QCoro::Task<PaginatedResponse<T>>(std::optional<QString>)> fetch)
{
    PageWalk<T> walk;
    std::optional<QString> cursor;
    for (int pages = 1;; ++pages) {
        PaginatedResponse<T> page = co_await fetch(cursor);
        const bool empty = page.data.empty();
        walk.records.insert(walk.records.end(), std::make_move_iterator(page.data.begin()),
            std::make_move_iterator(page.data.end()));
        if (!page.hasMore) {
            walk.complete = true;
            break;
        }
        if (empty || !page.after || pages >= maximumPages)
            break;
        cursor = page.after;
    }
    co_return walk;
}

}  // namespace wendril
