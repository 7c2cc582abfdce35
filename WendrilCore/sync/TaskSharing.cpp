/*
 * Keeps the views' picture of live share links in step with the database and carries out the
 * backend requests that create, turn off and restore a link. An operation never sets that picture
 * itself: it writes the outcome to table "share", and the observation reads it back and signals
 * the change. `requestShare` and `requestStop` start their work through `spawn`, which tracks it
 * until it ends, while `confirmIntro` and `stopSharing` are awaited by their caller. Each link
 * operation checks the capability and the network, claims its task in `busy_`, and after the await
 * tests a QPointer before it touches the controller again.
 */
#include "sync/TaskSharing.h"

#include "api/APIError.h"
#include "api/AwaitCall.h"
#include "api/Endpoints.h"
#include "api/KeychainHelper.h"
#include "coding/Records.h"
#include "database/BackendCapability.h"
#include "database/DatabaseManager.h"
#include "database/ShareLinks.h"
#include "platform/Clock.h"
#include "platform/NetworkState.h"
#include "platform/PreferenceStore.h"
#include "platform/SystemUser.h"
#include "sql/SqlTraits.h"
#include "sync/ErrorDetails.h"

#include <QLoggingCategory>
#include <QPointer>

#include <stdexcept>

namespace wendril {

namespace {

Q_LOGGING_CATEGORY(logSharing, "wendril.core.sharing")

}  // namespace

// --- The application's dependencies ------------------------------------------

TaskSharing::Dependencies TaskSharing::Dependencies::standard(WendrilAPI& api, PreferenceStore& defaults,
    const Clock& clock, std::function<Calendar()> calendar, std::function<void(const QString& text)> copy,
    std::function<void(const QString&, const std::optional<QString>&, ToastAction)> showToast)
{
    Dependencies dependencies;
    WendrilAPI* client = &api;
    dependencies.createShare = [client](QString taskId, std::optional<QString> restoreToken) -> QCoro::Task<Share> {
        // `client` is a capture and lives in the lambda object, not in the coroutine's frame. It
        // is read only here, before the first suspension, so the record may go away while the
        // request runs.
        QCoro::Task<DataOrBare<ShareReply>> call =
            awaitCall(*client, APIEndpoints::createShare(taskId, restoreToken));
        DataOrBare<ShareReply> reply = co_await call;
        co_return reply.value.share;
    };
    dependencies.deleteShare = [client](QString taskId) -> QCoro::Task<> {
        QCoro::Task<EmptyResponse> call = awaitCall(*client, APIEndpoints::deleteShare(taskId));
        co_await call;
    };
    dependencies.saveName = [client](QString name) -> QCoro::Task<> {
        QCoro::Task<EmptyResponse> call = awaitCall(*client, APIEndpoints::updateProfileName(name));
        co_await call;
    };
    dependencies.isOffline = [] { return NetworkState::isOffline(); };
    dependencies.copy = std::move(copy);
    dependencies.showToast = std::move(showToast);
    dependencies.fullName = [] { return SystemUser::fullName(); };
    dependencies.accountId = [] { return KeychainHelper::loadUserId(); };
    dependencies.defaults = &defaults;
    dependencies.clock = &clock;
    dependencies.calendar = std::move(calendar);
    return dependencies;
}

// --- Construction and the observation -----------------------------------------

TaskSharing::TaskSharing(DatabaseManager& db, Dependencies dependencies, QObject* parent)
    : QObject(parent), db_(db), dependencies_(std::move(dependencies))
{
    // Without them no rule could run: a wiring mistake, found at once.
    if (!dependencies_.clock || !dependencies_.calendar)
        throw std::invalid_argument("task sharing needs a clock and a calendar");

    // The observation lives no longer than the controller, so `this` is safe
    // in both functions.
    observation_ = db_.dbWriter().observe<Snapshot>(
        [this](Database& database) {
            // One moment and one database read serve both values, so a snapshot never mixes two
            // states of the tables.
            const QDateTime moment = now();
            return Snapshot{ShareLinks::liveByTaskId(database, moment),
                BackendCapabilities::isPresent(BackendCapability::TaskSharing, database)};
        },
        [this](const Snapshot& snapshot) { apply(snapshot); },
        [](const DatabaseError& error) {
            qCCritical(logSharing, "Share observation error: %s", error.what());
        },
        this);
}

TaskSharing::~TaskSharing()
{
    // Cancelled while all members still exist, because the observation's functions reach them
    // through `this`.
    observation_.cancel();
}

void TaskSharing::apply(const Snapshot& snapshot)
{
    // The first snapshot finds `lastSnapshot_` empty and is always taken in. If it holds no links
    // and no capability, it is remembered but neither signal fires, since both fields already have
    // those values.
    if (lastSnapshot_ && *lastSnapshot_ == snapshot)
        return;
    lastSnapshot_ = snapshot;
    // When both values change, `liveChanged` is emitted before `isCapable_` is updated, so a
    // directly connected slot still reads the old capability until `isCapableChanged` follows.
    setLive(snapshot.live);
    setIsCapable(snapshot.isCapable);
}

void TaskSharing::setLive(const QHash<QString, Share>& live)
{
    // Share equality leaves out `touchedAt`: rewriting a row unchanged is no
    // change for the views.
    if (live == live_)
        return;
    live_ = live;
    Q_EMIT liveChanged();
}

void TaskSharing::setIsCapable(bool capable)
{
    if (capable == isCapable_)
        return;
    isCapable_ = capable;
    Q_EMIT isCapableChanged();
}

void TaskSharing::setIntroTaskId(const std::optional<QString>& taskId)
{
    if (taskId == introTaskId_)
        return;
    introTaskId_ = taskId;
    Q_EMIT introTaskIdChanged();
}

// --- Reads for the views ------------------------------------------------------

std::optional<ShareMenu> TaskSharing::menu(const WendrilTask& task) const
{
    const auto share = live_.constFind(task.id);
    return ShareRules::menu(task, share == live_.cend() ? std::nullopt : std::optional<Share>(*share),
        dependencies_.isOffline(), isCapable_, now());
}

std::optional<QString> TaskSharing::rowText(const WendrilTask& task) const
{
    const auto share = live_.constFind(task.id);
    // Fetched once, so that the text's calendar and its locale belong together.
    const Calendar calendar = dependencies_.calendar();
    return ShareRules::rowText(task, share == live_.cend() ? std::nullopt : std::optional<Share>(*share),
        isCapable_, now(), calendar, calendar.locale());
}

QString TaskSharing::introName() const
{
    return ShareIntro::defaultName(savedName(), dependencies_.fullName());
}

// --- Actions --------------------------------------------------------------------

void TaskSharing::requestShare(const WendrilTask& task)
{
    // The order of the checks matters. An existing link is copied before the network is looked at,
    // so copying works offline, and the introduction opens only when a link could be requested
    // right away.
    if (!readCapability() || !mayShare(task))
        return;
    if (currentShare(task.id)) {
        copyLink(task.id);
        return;
    }
    if (dependencies_.isOffline()) {
        toast(ShareRules::needsConnection);
        return;
    }
    if (ShareIntro::isFirstShare(flag(introSeenKey), hasLiveShares(), flag(nameUnsavedKey))) {
        // The link is made only once the introduction is confirmed.
        setIntroTaskId(task.id);
        return;
    }
    // The lambda keeps its own copy of the task, since the caller's reference may be gone while
    // the operation is still waiting.
    spawn([this, task] { return shareAndCopy(task); });
}

void TaskSharing::copyLink(const QString& taskId)
{
    // Read from the database rather than from `live_`, so a link stored a moment ago is found and
    // an expired one is not copied.
    const std::optional<Share> share = currentShare(taskId);
    if (!share)
        return;
    dependencies_.copy(share->url);
    toast(ShareRules::linkCopiedToast);
}

void TaskSharing::requestStop(const QString& taskId)
{
    spawn([this, taskId] { return stop(taskId, true); });
}

void TaskSharing::dismissIntro()
{
    setIntroTaskId(std::nullopt);
}

QCoro::Task<> TaskSharing::stopSharing(QString taskId)
{
    QCoro::Task<> stopping = stop(taskId, true);
    co_await stopping;
}

QCoro::Task<> TaskSharing::confirmIntro(WendrilTask task, QString name)
{
    // The introduction closes before any check, so it goes away even when nothing can be shared.
    // The early returns below write no flags and leave the introduction's state as it was.
    setIntroTaskId(std::nullopt);
    if (!readCapability() || !mayShare(task))
        co_return;
    if (dependencies_.isOffline()) {
        toast(ShareRules::needsConnection);
        co_return;
    }
    QPointer<TaskSharing> self(this);
    // Compared with the name saved so far, so it must be worked out before `saveByline` stores the
    // new one.
    const std::optional<QString> toSend = ShareIntro::nameToSend(name, savedName());
    // The byline goes out while the link is made; both end before the flags
    // are written.
    QCoro::Task<bool> byline = saveByline(toSend);
    // A QCoro task starts running when it is created, so both requests are already under way
    // before the first await. `sharing` reports its own failure by toast and returns nothing, so
    // the flags below depend on the byline alone.
    QCoro::Task<> sharing = shareAndCopy(task);
    co_await sharing;
    const bool saved = co_await byline;
    if (!self)
        co_return;
    if (saved)
        setFlag(introSeenKey, true);
    // After a failed save the next share request shows the introduction again.
    setFlag(nameUnsavedKey, !saved);
}

QCoro::Task<> TaskSharing::waitUntilIdle()
{
    struct Idle {
        std::vector<std::coroutine_handle<>>& waiters;
        // The loop has just seen pending operations, so the coroutine always suspends here and
        // leaves its handle for `runSpawned` to wake.
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> awaiting) { waiters.push_back(awaiting); }
        void await_resume() const noexcept {}
    };
    // Woken from the loop, so an operation spawned meanwhile is seen here.
    while (!pending_.isEmpty()) {
        Idle idle{idleWaiters_};
        co_await idle;
    }
}

// --- Operations -----------------------------------------------------------------

void TaskSharing::spawn(std::function<QCoro::Task<>()> operation)
{
    const QUuid id = QUuid::createUuid();
    // Entered before the start, because an operation can end without suspending. A stop for a task
    // with no live link, for example, is inserted, run and removed before `spawn` returns;
    // inserted afterwards, its id would stay and `waitUntilIdle` would never finish.
    pending_.insert(id);
    // The coroutine runs on by itself once its task object is dropped.
    runSpawned(id, std::move(operation));
}

QCoro::Task<> TaskSharing::runSpawned(QUuid id, std::function<QCoro::Task<>()> operation)
{
    QPointer<TaskSharing> self(this);
    // `operation` is a parameter and so lives in this coroutine's frame, which keeps its captures
    // alive until the operation has ended.
    QCoro::Task<> running = operation();
    co_await running;
    if (!self)
        co_return;
    pending_.remove(id);
    // Only the last operation wakes the waiters: with two pending, the first to end leaves one id
    // and returns here. The list is emptied as it is taken, so a waiter that has to wait again
    // joins a fresh one.
    if (!pending_.isEmpty())
        co_return;
    // From the loop: a waiter resumed here could end the controller while
    // this operation is still on the stack.
    for (std::coroutine_handle<> waiter : std::exchange(idleWaiters_, {}))
        QMetaObject::invokeMethod(this, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}

QCoro::Task<> TaskSharing::shareAndCopy(WendrilTask task)
{
    // Read again: a link may have arrived, or the network gone, meanwhile.
    if (!readCapability() || !mayShare(task))
        co_return;
    if (currentShare(task.id)) {
        copyLink(task.id);
        co_return;
    }
    if (dependencies_.isOffline()) {
        toast(ShareRules::needsConnection);
        co_return;
    }
    // There is no suspension between this test and the insert, so on the main thread two requests
    // for one task cannot both pass. The second ends without a toast.
    if (busy_.contains(task.id))
        co_return;
    busy_.insert(task.id);

    QPointer<TaskSharing> self(this);
    const QString taskId = task.id;
    std::optional<Share> created;
    std::exception_ptr error;
    try {
        QCoro::Task<Share> call = dependencies_.createShare(taskId, std::nullopt);
        created = co_await call;
    } catch (...) {
        // Carried out of the catch block so that the test for a living controller comes before any
        // logging or toast. Exactly one of `created` and `error` is set from here on.
        error = std::current_exception();
    }
    if (!self)
        co_return;

    if (created) {
        // Stored first, because Undo finds the link by reading this row. `store` only logs a
        // failed write, so the link is copied either way.
        store(*created);
        dependencies_.copy(created->url);
        // The toast may outlive the controller, so its action holds the QPointer and not `this`.
        // Undo stops without announcing, which avoids offering an Undo for the Undo.
        toast(ShareRules::linkCopiedToast, ShareRules::undoLabel, [self, taskId] {
            if (self)
                self->spawn([controller = self.data(), taskId] { return controller->stop(taskId, false); });
        });
    } else {
        qCCritical(logSharing, "Share failed: %s", qUtf8Printable(ErrorDetails::of(error).message));
        toast(ShareRules::failureMessage(error));
    }
    busy_.remove(taskId);
}

QCoro::Task<> TaskSharing::stop(QString taskId, bool announce)
{
    if (!readCapability())
        co_return;
    // Read before the request: the row's id is needed to mark it stopped, and its token to bring
    // the same link back.
    const std::optional<Share> share = currentShare(taskId);
    if (!share)
        co_return;
    if (dependencies_.isOffline()) {
        toast(ShareRules::needsConnection);
        co_return;
    }
    if (busy_.contains(taskId))
        co_return;
    busy_.insert(taskId);

    QPointer<TaskSharing> self(this);
    std::exception_ptr error;
    try {
        QCoro::Task<> call = dependencies_.deleteShare(taskId);
        co_await call;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;

    // A 404: the backend no longer has the link, which is what was asked.
    if (!error || APIError::isNotFound(error)) {
        // After any other error the row is left alone, so the link stays listed as live and can be
        // stopped again.
        markStopped(*share);
        if (announce) {
            const QString token = share->token;
            toast(ShareRules::linkTurnedOffToast, ShareRules::undoLabel, [self, taskId, token] {
                if (self)
                    self->spawn([controller = self.data(), taskId, token] { return controller->restore(taskId, token); });
            });
        }
    } else {
        qCCritical(logSharing, "Stop sharing failed: %s", qUtf8Printable(ErrorDetails::of(error).message));
        toast(ShareRules::stopFailureMessage(error));
    }
    busy_.remove(taskId);
}

QCoro::Task<> TaskSharing::restore(QString taskId, QString token)
{
    if (!readCapability())
        co_return;
    if (dependencies_.isOffline()) {
        toast(ShareRules::needsConnection);
        co_return;
    }
    if (busy_.contains(taskId))
        co_return;
    busy_.insert(taskId);

    QPointer<TaskSharing> self(this);
    std::optional<Share> restored;
    std::exception_ptr error;
    try {
        // The token asks for the turned-off link itself instead of a new one, so the address
        // already handed out is the one that comes back.
        QCoro::Task<Share> call = dependencies_.createShare(taskId, token);
        restored = co_await call;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;

    if (restored) {
        // Success shows no toast and copies nothing; the views learn of it through the observation
        // of the stored row.
        store(*restored);
    } else {
        qCCritical(logSharing, "Restoring the link failed: %s", qUtf8Printable(ErrorDetails::of(error).message));
        toast(ShareRules::failureMessage(error));
    }
    busy_.remove(taskId);
}

QCoro::Task<bool> TaskSharing::saveByline(std::optional<QString> name)
{
    // Nothing to send counts as saved, so confirming an unchanged name still marks the
    // introduction as seen.
    if (!name)
        co_return true;
    QPointer<TaskSharing> self(this);
    std::exception_ptr error;
    try {
        QCoro::Task<> call = dependencies_.saveName(*name);
        co_await call;
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return false;
    if (error) {
        qCCritical(logSharing, "Saving the byline name failed: %s", qUtf8Printable(ErrorDetails::of(error).message));
        co_return false;
    }
    // Kept locally only after the profile took the name, so a failed save leaves the earlier
    // byline as the one to compare with and propose.
    if (dependencies_.defaults)
        dependencies_.defaults->setValue(accountKey(nameKey), *name);
    co_return true;
}

// --- Shared steps ----------------------------------------------------------------

QDateTime TaskSharing::now() const
{
    return dependencies_.clock->now();
}

bool TaskSharing::readCapability() const
{
    // A failed read counts as no capability, and the action then ends silently. The database is
    // asked instead of `isCapable_`, which changes only when the observation reports.
    try {
        return db_.dbWriter().read(
            [](Database& db) { return BackendCapabilities::isPresent(BackendCapability::TaskSharing, db); });
    } catch (...) {
        return false;
    }
}

std::optional<Share> TaskSharing::currentShare(const QString& taskId) const
{
    const QDateTime moment = now();
    // A failed read counts as no link: copying and stopping then do nothing, while a share request
    // goes on as if the task had none.
    try {
        return db_.dbWriter().read([&](Database& db) { return ShareLinks::live(db, taskId, moment); });
    } catch (...) {
        return std::nullopt;
    }
}

bool TaskSharing::hasLiveShares() const
{
    const QDateTime moment = now();
    try {
        return db_.dbWriter().read([&](Database& db) { return ShareLinks::live(moment).fetchFirst(db).has_value(); });
    } catch (...) {
        return false;
    }
}

bool TaskSharing::mayShare(const WendrilTask& task) const
{
    return ShareRules::canShare(task, now());
}

void TaskSharing::store(const Share& share)
{
    // Clearing `revokedAt` makes a restored link count as live again, whatever the reply carried.
    Share stored = share;
    stored.revokedAt.reset();
    stored.touchedAt = now();
    try {
        db_.dbWriter().write([&](Database& db) {
            // One row per task: the stored link replaces the task's others.
            db.execute(QStringLiteral("DELETE FROM share WHERE task_id = ? AND id <> ?"), {stored.taskId, stored.id});
            Records::save(db, stored);
        });
    } catch (...) {
        qCCritical(logSharing, "Storing a share failed: %s", qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
    }
}

void TaskSharing::markStopped(const Share& share)
{
    // The row is kept and marked, with the same moment in both columns. A failed write is only
    // logged, and `stop` still shows its toast.
    const QDateTime moment = now();
    try {
        db_.dbWriter().write([&](Database& db) {
            db.execute(QStringLiteral("UPDATE share SET revoked_at = ?, touched_at = ? WHERE id = ?"),
                {RowTimestamp::bound(moment), RowTimestamp::bound(moment), share.id});
        });
    } catch (...) {
        qCCritical(logSharing, "Marking a share stopped failed: %s", qUtf8Printable(ErrorDetails::of(std::current_exception()).message));
    }
}

void TaskSharing::toast(const QString& message, const std::optional<QString>& actionTitle, ToastAction action)
{
    dependencies_.showToast(message, actionTitle, std::move(action));
}

// --- Per-account preferences -------------------------------------------------------

QString TaskSharing::accountKey(const QString& prefix) const
{
    // With account "42" the introduction flag is "sharing.introSeen.42"; with no account it is the
    // bare prefix. The account is asked for on every call, so the keys follow a change of account.
    return prefix + dependencies_.accountId().value_or(QString());
}

bool TaskSharing::flag(const QString& prefix) const
{
    // A missing store and a flag never written both read as false.
    return dependencies_.defaults && dependencies_.defaults->boolean(accountKey(prefix)).value_or(false);
}

void TaskSharing::setFlag(const QString& prefix, bool value)
{
    if (dependencies_.defaults)
        dependencies_.defaults->setValue(accountKey(prefix), value);
}

std::optional<QString> TaskSharing::savedName() const
{
    if (!dependencies_.defaults)
        return std::nullopt;
    return dependencies_.defaults->string(accountKey(nameKey));
}

}  // namespace wendril
