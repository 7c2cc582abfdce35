/*
 * Chains coroutines into one sync cycle: runSyncCycle diffs a snapshot, gives the difference to
 * upload, then polls, and both pass write instructions from a reply to handleWriteBack. Bodies go
 * through send, which attaches queued acknowledgements and records the backend's write-back
 * version, so later version checks in the same cycle can already depend on it. handleWriteBack
 * replays the stored queue at most once per cycle, ahead of new renames. Code that resumes after a
 * wait tests a QPointer before it touches members, and what must outlive the bridge is held in
 * local shared pointers.
 */
#include "things/ThingsBridge.h"

#include "things/AppLoggerProxy.h"
#include "things/ThingsDetector.h"
#include "things/ThingsWriteBackRules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

#include <stdexcept>

namespace wendril {

namespace {

QString describeError(const std::exception& error)
{
    // The pointer form of dynamic_cast gives null for other exception types, so those fall through
    // to what().
    if (const auto* call = dynamic_cast<const ThingsCallError*>(&error))
        return call->description();
    return QString::fromUtf8(error.what());
}

QStringList updateUuids(const WriteInstruction& instruction)
{
    QStringList uuids;
    for (const WriteInstructionUpdate& update : instruction.update)
        uuids.append(update.uuid);
    return uuids;
}

std::vector<ThingsTask> ofType(const std::vector<ThingsTask>& tasks, qint64 type)
{
    std::vector<ThingsTask> result;
    for (const ThingsTask& task : tasks) {
        if (task.type == type)
            result.push_back(task);
    }
    return result;
}

// A bridge without a clock is a wiring mistake, found at once.
const Clock& clockOf(const ThingsBridge::Configuration& configuration)
{
    // Called from the constructor's initializer list, so the throw comes before the write queue
    // exists. The returned reference points at the caller's clock, not at a copy.
    if (!configuration.clock)
        throw std::invalid_argument("the Things bridge needs a clock");
    return *configuration.clock;
}

WriteInstruction projectPart(const WriteInstruction& instruction)
{
    WriteInstruction part;
    part.updateProject = instruction.updateProject;
    return part;
}

WriteInstruction todoPart(const WriteInstruction& instruction)
{
    WriteInstruction part;
    part.complete = instruction.complete;
    part.uncomplete = instruction.uncomplete;
    part.update = instruction.update;
    return part;
}

}  // namespace

// Members are initialised in the order the class declares them, so configuration_ is already
// filled when writeQueue_ takes its path and clock from it. Declaring writeQueue_ before
// configuration_ would read an unconstructed object.
ThingsBridge::ThingsBridge(Configuration configuration, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)),
      writeQueue_(std::make_shared<ThingsWriteQueue>(configuration_.writeQueuePath, clockOf(configuration_)))
{
    // Both defaults are filled in here because later code calls the check and dereferences the
    // contract without testing them; an empty std::function would throw when called.
    if (!configuration_.isThingsRunning)
        configuration_.isThingsRunning = [] { return ThingsDetector().isThingsRunning(); };
    if (!configuration_.contract)
        configuration_.contract = ThingsBackendContract::sharedPointer();
    pollTimer_.setInterval(pollInterval);
    // The returned task is dropped on purpose of the call's shape: a QCoro task starts at once and
    // runs on without its handle. A tick that arrives during a cycle ends at the isSyncing_ check.
    connect(&pollTimer_, &QTimer::timeout, this, [this] { runSyncCycle(); });
    // Only project renames outlive a run: to-do writes come again from the
    // backend until they are acknowledged.
    writeQueue_->removeAll(
        [](const WriteQueueItem& item) { return item.action != WriteQueueItem::Action::UpdateProject; });
}

ThingsBridge::~ThingsBridge() = default;

void ThingsBridge::startPolling()
{
    // Calling this again restarts the full interval. The first pass is queued instead of called,
    // so it starts from the event loop after the caller has returned; passes then come at about 0,
    // 15 and 30 seconds.
    pollTimer_.stop();
    pollTimer_.start();
    QMetaObject::invokeMethod(
        this, [this] { runSyncCycle(); }, Qt::QueuedConnection);
}

void ThingsBridge::stopPolling()
{
    // Only stops further ticks. A cycle under way, or a first pass already queued by startPolling,
    // still runs.
    pollTimer_.stop();
}

QCoro::Task<> ThingsBridge::triggerSyncNow()
{
    auto cycle = runSyncCycle();
    co_await cycle;
}

void ThingsBridge::markInitialSyncDone()
{
    // Setting both flags means no later cycle sends the mark body, and the next cycle already
    // counts as one that began after the initial sync, which makes it eligible to reconcile.
    initialSyncDone_ = true;
    markSent_ = true;
}

// --- The cycle --------------------------------------------------------------

QCoro::Task<> ThingsBridge::runSyncCycle()
{
    if (isSyncing_)
        co_return;
    // There is no wait between the check and this line, so two calls on the main thread can't both
    // get past it.
    isSyncing_ = true;
    // The bridge may be deleted while the cycle waits (Things 3 sync
    // stopped or restarted): after every wait it goes on only if it is alive.
    QPointer<ThingsBridge> self(this);
    // Failed cycles count too. The number decides when to reconcile and measures how long ago a
    // to-do was re-reported.
    ++cycleCount_;
    // handleWriteBack can run up to three times in a cycle, after the upload, the poll and the
    // mark; this flag lets only the first one that finds Things running replay the queue.
    triedQueueThisCycle_ = false;
    setStatus(ThingsSyncStatus::syncing());
    try {
        // A throw from here on lands in the catch below, which turns it into the error status and
        // frees isSyncing_ for the next tick.
        const ThingsSnapshot snapshot = configuration_.reader->snapshot();
        const bool initialDoneAtStart = initialSyncDone_;
        ThingsDiff diff = differ_.diff(snapshot, false);

        // Re-reports: unchanged to-dos the backend needs to see again.
        const QSet<QString> requested = reportRequested_;
        // requested is a copy, because write-backs during the upload can add ids to
        // reportRequested_. The set of ids already in the diff keeps a changed to-do from being
        // sent twice.
        if (!requested.isEmpty()) {
            QSet<QString> inDiff;
            for (const ThingsTask& task : diff.created)
                inDiff.insert(task.uuid);
            for (const ThingsTask& task : diff.updated)
                inDiff.insert(task.uuid);
            for (const ThingsTask& task : snapshot.tasks) {
                if (requested.contains(task.uuid) && !inDiff.contains(task.uuid))
                    diff.updated.push_back(task);
            }
        }

        const bool cleanupWasDone = cleanupDone();
        // Template ids are sent as deletions until the stored flag says that this was done. From
        // then on the list stays empty.
        const QStringList cleanupUuids = cleanupWasDone ? QStringList() : snapshot.templateUuids;
        bool uploaded = false;
        // Changed areas or headings alone don't start an upload; the poll body below carries the
        // snapshot's full lists anyway.
        if (diff.created.empty() && diff.updated.empty() && diff.deleted.isEmpty() && cleanupUuids.isEmpty()) {
            // There were no template ids to delete, so the cleanup is finished without a body.
            if (!cleanupWasDone)
                setCleanupDone();
        } else {
            auto uploading = upload(diff, cleanupUuids, !cleanupWasDone);
            co_await uploading;
            if (!self)
                co_return;
            uploaded = true;
        }

        // Reached only if the upload didn't throw. After a failed upload the differ keeps its old
        // baseline, and the next cycle finds the same changes again.
        differ_.advance(snapshot);
        for (const QString& id : requested) {
            // The wait for a Things snapshot is counted from the cycle that carried the re-report.
            // An id that had no row in this snapshot is counted as well, so its wait also comes to
            // an end.
            reportedAt_.insert(id, cycleCount_);
            reportRequested_.remove(id);
        }

        // Sent in each cycle that gets this far, even right after an upload, since the split
        // upload runs only its last reply's instructions.
        ThingsSyncRequestBody poll = emptyBody();
        poll.areas = snapshot.areas;
        poll.headings = snapshot.headings;
        auto polling = send(poll);
        const ThingsSyncResponse pollReply = co_await polling;
        if (!self)
            co_return;
        auto writingBack = handleWriteBack(pollReply.writeToThings);
        co_await writingBack;
        if (!self)
            co_return;

        // Checked after the poll because send has just recorded the version from that reply, so
        // the mark can go out in the very cycle that first learns of it.
        if (!markSent_ && configuration_.executesTodoInstructions
            && configuration_.contract->version() >= ThingsWriteBack::requiredBackendVersion) {
            ThingsSyncRequestBody mark = emptyBody();
            mark.markInitialSyncDone = true;
            auto marking = send(mark);
            const ThingsSyncResponse markReply = co_await marking;
            if (!self)
                co_return;
            auto markWriteBack = handleWriteBack(markReply.writeToThings);
            co_await markWriteBack;
            if (!self)
                co_return;
            // Set only once the mark was accepted and its reply handled. If either throws, the
            // flag stays false and a later cycle sends the mark again.
            markSent_ = true;
        }

        initialSyncDone_ = true;
        // The flag read at the start is used, not the one set just above, so the cycle that
        // finishes the initial sync doesn't reconcile. Cycle 40 does if it uploaded nothing; if it
        // did upload, the next chance is cycle 80.
        if (initialDoneAtStart && !uploaded && cycleCount_ % reconcileEveryNCycles == 0) {
            auto reconciling = reconcile();
            co_await reconciling;
            if (!self)
                co_return;
        }
        setStatus(ThingsSyncStatus::idle());
        isSyncing_ = false;
    } catch (const std::exception& error) {
        // Work done before the throw stays done: when only the poll fails, the differ has already
        // advanced and the upload isn't repeated.
        if (self) {
            setStatus(ThingsSyncStatus::error(describeError(error)));
            AppLoggerProxy::warn(QStringLiteral("ThingsBridge: sync cycle failed: ") + describeError(error));
            isSyncing_ = false;
        }
    }
}

// The parameters are taken by value so that the coroutine's own frame keeps them alive across its
// waits.
QCoro::Task<> ThingsBridge::upload(ThingsDiff diff, QStringList cleanupUuids, bool cleanupPending)
{
    QPointer<ThingsBridge> self(this);
    // Created and updated rows count together, projects included; deletions don't count. 300
    // created and 200 updated fit one body, one more row takes the split path.
    if (diff.created.size() + diff.updated.size() <= size_t(syncBatchSize)) {
        ThingsSyncRequestBody body = emptyBody();
        body.created = diff.created;
        body.updated = diff.updated;
        body.deleted = diff.deleted + cleanupUuids;
        body.areas = diff.areas;
        body.headings = diff.headings;
        auto sending = send(body);
        const ThingsSyncResponse reply = co_await sending;
        if (!self)
            co_return;
        // A refused body throws inside send, so the flag is never stored for deletions that
        // weren't accepted.
        if (cleanupPending)
            setCleanupDone();
        auto writingBack = handleWriteBack(reply.writeToThings);
        co_await writingBack;
        co_return;
    }

    const std::vector<ThingsTask> createdProjects = ofType(diff.created, 1);
    const std::vector<ThingsTask> createdTodos = ofType(diff.created, 0);
    const std::vector<ThingsTask> updatedProjects = ofType(diff.updated, 1);
    const std::vector<ThingsTask> updatedTodos = ofType(diff.updated, 0);
    std::optional<ThingsSyncResponse> last;

    // Structure first: projects, areas and headings, so that the to-dos of
    // the later bodies find their containers.
    if (!createdProjects.empty() || !updatedProjects.empty() || !diff.areas.empty() || !diff.headings.empty()) {
        ThingsSyncRequestBody body = emptyBody();
        body.created = createdProjects;
        body.updated = updatedProjects;
        // Deletions travel with the structure body when there is one.
        body.deleted = diff.deleted + cleanupUuids;
        body.areas = diff.areas;
        body.headings = diff.headings;
        auto sending = send(body);
        last = co_await sending;
        if (!self)
            co_return;
        if (cleanupPending)
            setCleanupDone();
    }

    std::vector<std::vector<ThingsTask>> chunks;
    // 1,200 created to-dos give the ranges 0 to 500, 500 to 1000 and 1000 to 1200.
    for (size_t start = 0; start < createdTodos.size(); start += size_t(syncBatchSize)) {
        const size_t end = std::min(createdTodos.size(), start + size_t(syncBatchSize));
        chunks.emplace_back(createdTodos.begin() + qsizetype(start), createdTodos.begin() + qsizetype(end));
    }
    // Updated to-dos ride on the first chunk, so without created ones an empty chunk is added to
    // give them a body.
    if (chunks.empty() && !updatedTodos.empty())
        chunks.emplace_back();
    for (size_t index = 0; index < chunks.size(); ++index) {
        // Asked again instead of using cleanupPending, because the structure body may have stored
        // the flag a moment ago and the template ids then needn't go twice.
        const bool keyDone = cleanupDone();
        ThingsSyncRequestBody body = emptyBody();
        body.created = chunks[index];
        if (index == 0) {
            body.updated = updatedTodos;
            // Created projects guarantee that the structure body went out with the deletions.
            // Without them there may have been no such body, so the first chunk carries the
            // deletions.
            if (createdProjects.empty())
                body.deleted = diff.deleted + (keyDone ? QStringList() : cleanupUuids);
        }
        auto sending = send(body);
        last = co_await sending;
        if (!self)
            co_return;
        if (index == 0 && !keyDone)
            setCleanupDone();
    }

    // Only the instructions of the last reply are run. The versions in earlier replies still
    // count, as send records them itself.
    if (last) {
        auto writingBack = handleWriteBack(last->writeToThings);
        co_await writingBack;
    }
}

QCoro::Task<ThingsSyncResponse> ThingsBridge::send(ThingsSyncRequestBody body)
{
    QStringList acks;
    if (configuration_.executesTodoInstructions) {
        // The list is a copy of what this body carries. Acknowledgements for other ids that are
        // added during the wait aren't in it and stay for a later body.
        acks = writeQueue_->pendingAcks();
        body.writeBackAcks = acks;
    }
    QPointer<ThingsBridge> self(this);
    // Held here: the call may outlive the bridge.
    const std::shared_ptr<ThingsBridgeAPI> api = configuration_.api;
    auto calling = api->sync(body);
    // A failed call throws here, which skips both the removal of the acknowledgements and the
    // recording of the version.
    ThingsSyncResponse reply = co_await calling;
    // The reply is still returned because the task needs a value; callers test their own pointer
    // before they use it.
    if (!self)
        co_return reply;
    // Only an accepted body delivers its acknowledgements; a failed one
    // leaves them for the next body.
    if (configuration_.executesTodoInstructions)
        writeQueue_->removeAcks(acks);
    configuration_.contract->record(reply.writeBackVersion);
    co_return reply;
}

QCoro::Task<> ThingsBridge::reconcile()
{
    // Outside the try, so a failing reader ends the whole cycle with an error, while a failed
    // backend call below is only logged.
    const ThingsUuids uuids = configuration_.reader->allUuids();
    if (uuids.taskUuids.isEmpty() && uuids.projectUuids.isEmpty())
        co_return;
    ThingsSyncRequestBody body = emptyBody();
    QPointer<ThingsBridge> self(this);
    try {
        const std::shared_ptr<ThingsBridgeAPI> api = configuration_.api;
        auto asking = api->reconcile({configuration_.sessionId, uuids.taskUuids, uuids.projectUuids});
        const ThingsReconcileResponse reply = co_await asking;
        if (!self)
            co_return;
        if (reply.missingTaskUuids.isEmpty() && reply.missingProjectUuids.isEmpty())
            co_return;
        // Read again after the wait: the backend's answer may name rows that have since gone from
        // Things, and those are simply left out.
        const ThingsSnapshot snapshot = configuration_.reader->snapshot();
        // Projects are added before tasks, so containers come first in the created list.
        for (const ThingsTask& project : snapshot.projects) {
            if (reply.missingProjectUuids.contains(project.uuid))
                body.created.push_back(project);
        }
        for (const ThingsTask& task : snapshot.tasks) {
            if (reply.missingTaskUuids.contains(task.uuid))
                body.created.push_back(task);
        }
        if (body.created.empty())
            co_return;
        body.areas = snapshot.areas;
        body.headings = snapshot.headings;
    } catch (const std::exception& error) {
        AppLoggerProxy::warn(QStringLiteral("ThingsBridge: reconcile failed: ") + describeError(error));
        co_return;
    }
    try {
        auto sending = send(body);
        // The reply's write instructions are not run here, and the differ isn't touched.
        co_await sending;
    } catch (const std::exception&) {
        // The next reconcile finds the same rows missing.
    }
}

// --- Write-back -------------------------------------------------------------

QCoro::Task<> ThingsBridge::handleWriteBack(WriteInstruction received)
{
    // An update that comes again was not delivered as done after all.
    writeQueue_->removeAcks(updateUuids(received));

    const qint64 version = configuration_.contract->version();
    const bool executesTodos = executesTodosNow();
    const WriteInstruction runnable = ThingsWriteBack::runnable(received, executesTodos, version);
    // With 5 instructions received and 3 runnable, the log reports 2 dropped.
    if (received.totalCount() > runnable.totalCount()) {
        AppLoggerProxy::warn(QStringLiteral("ThingsBridge: dropped %1 Things instruction(s) the app doesn't run "
                                            "(creates, deletes, or to-dos before write-back version 2)")
                                 .arg(received.totalCount() - runnable.totalCount()));
    }

    const Allowed live = allowed(runnable);
    // These updates will never be written by this bridge, so they are acknowledged to stop the
    // backend from sending them again.
    if (!live.heldBack.isEmpty())
        writeQueue_->addAcks(live.heldBack);
    const WriteInstruction& kept = live.kept;
    if (!kept.isEmpty())
        AppLoggerProxy::info(QStringLiteral("ThingsBridge: write-back received: ") + describe(kept));
    const WriteInstruction projects = projectPart(kept);
    // An empty instruction still goes on while the queue holds something, which is how a plain
    // poll gives waiting renames another try.
    if (kept.isEmpty() && writeQueue_->length() == 0)
        co_return;

    QPointer<ThingsBridge> self(this);
    // The check and the writer are held here: their waits may outlive the bridge.
    const std::function<QCoro::Task<bool>()> isThingsRunning = configuration_.isThingsRunning;
    const std::shared_ptr<ThingsBridgeWriter> writer = configuration_.writer;
    auto checking = isThingsRunning();
    const bool running = co_await checking;
    if (!self)
        co_return;
    if (!running) {
        const QString reason = QString::fromUtf8(ThingsWriteFailure::notRunningSentence);
        // Renames are stored for a replay. To-do writes are only shown as failed and get no
        // acknowledgement, so the backend sends them again.
        wait(projects, reason);
        waitForResend(kept, reason);
        co_return;
    }

    WriteInstruction writes;
    // The replay comes before the new writes so that an older stored rename can't overwrite a
    // newer one.
    if (!triedQueueThisCycle_) {
        triedQueueThisCycle_ = true;
        auto draining = drainWriteQueue();
        const bool drained = co_await draining;
        if (!self)
            co_return;
        if (drained) {
            writes = kept;
        } else {
            // When the replay stopped at a retrying failure, record has just put its sentence into
            // writeProblem_. If another replay held the claim there may be no sentence, and the
            // renames then wait without a shown reason.
            wait(projects, writeProblem_);
            // To-do writes aren't held up by a blocked queue, which keeps only renames from this
            // bridge.
            writes = todoPart(kept);
        }
    } else if (writeQueue_->length() == 0) {
        // The queue was tried earlier in this cycle and is empty now, so nothing stands ahead of
        // the new renames.
        writes = kept;
    } else {
        wait(projects, writeProblem_);
        writes = todoPart(kept);
    }
    if (writes.isEmpty())
        co_return;

    auto writing = writer->executeInstructions(writes);
    const ThingsBatchResult result = co_await writing;
    if (!self)
        co_return;
    record(result);
    const QStringList handled = handledUpdates(writes, result);
    // Stored before the mappings are sent below, so that body can already carry these
    // acknowledgements.
    if (!handled.isEmpty())
        writeQueue_->addAcks(handled);
    followUpSnapshots(writes, result);
    for (const ThingsFailedWrite& failure : result.failures) {
        // Only retrying renames are queued. A retrying to-do update was left out of the
        // acknowledgements and comes again by itself.
        if (failure.failure.retries() && !failure.instruction.updateProject.empty())
            writeQueue_->enqueueInstructions(failure.instruction);
    }
    if (!result.createdMappings.empty()) {
        ThingsSyncRequestBody body = emptyBody();
        body.createdMappings = result.createdMappings;
        try {
            auto sending = send(body);
            // The instructions in this reply aren't run here; calling handleWriteBack again could
            // start a chain of further writes.
            co_await sending;
        } catch (const std::exception&) {
            // Dropped: the backend asks for the create again.
        }
    }
}

ThingsBridge::Allowed ThingsBridge::allowed(const WriteInstruction& instruction) const
{
    // No set means no limit, whereas a set without ids holds everything back. With only A in the
    // set, completes A and B and an update of B give kept with complete A and heldBack with B.
    if (!configuration_.onlyThingsIds)
        return {instruction, {}};
    const QSet<QString>& only = *configuration_.onlyThingsIds;
    Allowed result;
    for (const QString& id : instruction.complete) {
        if (only.contains(id))
            result.kept.complete.append(id);
    }
    for (const QString& id : instruction.uncomplete) {
        if (only.contains(id))
            result.kept.uncomplete.append(id);
    }
    for (const WriteInstructionUpdate& update : instruction.update) {
        if (only.contains(update.uuid))
            result.kept.update.push_back(update);
        else
            result.heldBack.append(update.uuid);
    }
    // A dropped rename isn't put in heldBack, since acknowledgements are made from update ids
    // only.
    for (const WriteInstructionUpdateProject& rename : instruction.updateProject) {
        if (only.contains(rename.uuid))
            result.kept.updateProject.push_back(rename);
    }
    // The log line lists the whole instruction, the kept writes included.
    if (result.kept.totalCount() < instruction.totalCount()) {
        AppLoggerProxy::warn(
            QStringLiteral("ThingsBridge: live check dropped writes to other Things ids: ") + describe(instruction));
    }
    return result;
}

void ThingsBridge::wait(const WriteInstruction& waiting, const std::optional<QString>& reason)
{
    if (waiting.isEmpty())
        return;
    QSet<QString> renamed;
    for (const WriteInstructionUpdateProject& rename : waiting.updateProject)
        renamed.insert(rename.uuid);
    if (!renamed.isEmpty()) {
        // A newer rename of a project replaces a queued older one.
        writeQueue_->removeAll([&](const WriteQueueItem& item) {
            // A payload that can't be read can't be matched to a project, so the item stays;
            // drainWriteQueue drops it later.
            const std::optional<WriteInstruction> queued = instruction(item);
            if (!queued)
                return false;
            for (const WriteInstructionUpdateProject& rename : queued->updateProject) {
                if (renamed.contains(rename.uuid))
                    return true;
            }
            return false;
        });
    }
    // Must follow the removal above, which would otherwise match the new rename too. If P waits to
    // become "A" and now should be "B", only "B" is left.
    writeQueue_->enqueueInstructions(waiting);
    // The instruction is queued either way; without a reason nothing is shown as failed.
    if (!reason)
        return;
    for (const QString& id : waiting.complete)
        setFailedWrite(id, *reason);
    for (const QString& id : waiting.uncomplete)
        setFailedWrite(id, *reason);
    for (const WriteInstructionUpdate& update : waiting.update)
        setFailedWrite(update.uuid, *reason);
    for (const WriteInstructionUpdateProject& rename : waiting.updateProject)
        setFailedWrite(rename.uuid, *reason);
    setWriteProblem(*reason);
}

void ThingsBridge::waitForResend(const WriteInstruction& waiting, const QString& reason)
{
    // Nothing is stored here and renames are passed over, because the caller hands those to wait.
    const QStringList ids = waiting.complete + waiting.uncomplete + updateUuids(waiting);
    if (ids.isEmpty())
        return;
    for (const QString& id : ids)
        setFailedWrite(id, reason);
    setWriteProblem(reason);
}

QCoro::Task<bool> ThingsBridge::drainWriteQueue()
{
    // True tells handleWriteBack that new renames may be written now. False means that something
    // is still ahead of them or that the bridge is gone.
    if (writeQueue_->length() == 0)
        co_return true;
    QPointer<ThingsBridge> self(this);
    const std::shared_ptr<ThingsBridgeWriter> writer = configuration_.writer;
    const std::shared_ptr<ThingsWriteQueue> queue = writeQueue_;
    // Read once before the first wait. allowed, which needs the bridge as well, is only reached
    // after the self check that closes the previous turn.
    const bool executesTodos = executesTodosNow();
    // Each item leaves the stored queue only once it was written or dropped
    // by the rules: a replay cut short (the bridge replaced or stopped, a
    // quit) leaves the rest on disk, in order, for the next one.
    const auto leaves = [&queue](const QString& id) {
        queue->removeAll([&id](const WriteQueueItem& item) { return item.id == id; });
    };
    for (const WriteQueueItem& item : queue->items()) {
        // A newer rename of its project may have replaced it meanwhile.
        const std::vector<WriteQueueItem> current = queue->items();
        if (std::none_of(current.begin(), current.end(), [&](const WriteQueueItem& queued) { return queued.id == item.id; }))
            continue;
        // Stays empty for an action the rules don't run and for an unreadable payload; ids outside
        // the permitted set leave an empty instruction. Such items are dropped below, as they
        // would otherwise block the queue for good.
        std::optional<WriteInstruction> kept;
        if (ThingsWriteBack::runs(item.action, executesTodos)) {
            if (const std::optional<WriteInstruction> queued = instruction(item))
                kept = allowed(*queued).kept;
        }
        // Another bridge's replay, still running, writes it: this one waits
        // for the next replay, with every item after it.
        if (!queue->claim(item.id))
            co_return false;
        // The drop happens under the claim like a write does, and the claim is released on this
        // path too, so no other replay is held up by it.
        if (!kept || kept->isEmpty()) {
            leaves(item.id);
            queue->release(item.id);
            continue;
        }
        auto writing = writer->executeInstructions(*kept);
        const ThingsBatchResult result = co_await writing;
        // From here to the release only locals and a static method are used, so the finished write
        // is noted in the queue even if the bridge went away during the wait.
        const QStringList handled = handledUpdates(*kept, result);
        if (!handled.isEmpty())
            queue->addAcks(handled);
        // A failure that doesn't retry lets the item leave the queue, since another replay would
        // not help it.
        const bool retrying = std::any_of(result.failures.begin(), result.failures.end(),
            [](const ThingsFailedWrite& failure) { return failure.failure.retries(); });
        // It waits for the next replay, with every item after it.
        if (!retrying)
            leaves(item.id);
        queue->release(item.id);
        if (!self)
            co_return false;
        // Runs before the early return so that the failure's sentence is in writeProblem_ when
        // handleWriteBack queues new renames with it.
        record(result);
        if (retrying)
            co_return false;
    }
    co_return true;
}

std::optional<WriteInstruction> ThingsBridge::instruction(const WriteQueueItem& item)
{
    using Action = WriteQueueItem::Action;
    // Malformed JSON gives a document that isn't an object, so it is caught by the same check as a
    // JSON array.
    const QJsonDocument document = QJsonDocument::fromJson(item.payload);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    WriteInstruction result;
    try {
        switch (item.action) {
        case Action::Create: result.create = {WriteInstructionCreate::fromJson(object)}; break;
        case Action::Update: result.update = {WriteInstructionUpdate::fromJson(object)}; break;
        case Action::UpdateProject: result.updateProject = {WriteInstructionUpdateProject::fromJson(object)}; break;
        case Action::Complete:
        case Action::Uncomplete:
        case Action::Delete: {
            // One value that isn't a string rejects the whole payload. {"uuid":"A"} with Complete
            // gives complete A, while {"uuid":"A","n":1} gives nothing.
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (!it.value().isString())
                    return std::nullopt;
            }
            if (!object.contains(QLatin1String("uuid")))
                return std::nullopt;
            const QString uuid = object.value(QLatin1String("uuid")).toString();
            if (item.action == Action::Complete)
                result.complete = {uuid};
            else if (item.action == Action::Uncomplete)
                result.uncomplete = {uuid};
            else
                result.deleteIds = {uuid};
            break;
        }
        }
    } catch (const std::exception&) {
        // The fromJson calls may throw on bad fields; callers get the same empty result as for any
        // other unreadable payload.
        return std::nullopt;
    }
    return result;
}

void ThingsBridge::record(const ThingsBatchResult& result)
{
    // Cleared before the failures are set, so an id that is in both lists ends up as failed.
    for (const QString& id : result.written)
        clearFailedWrite(id);
    std::optional<QString> retrying;
    for (const ThingsFailedWrite& failed : result.failures) {
        if (failed.thingsId)
            setFailedWrite(*failed.thingsId, failed.failure.sentence());
        AppLoggerProxy::warn(QStringLiteral("ThingsBridge: write to Things %1 failed: %2")
                                 .arg(failed.thingsId.value_or(QStringLiteral("(create)")), failed.failure.describe()));
        // With several retrying failures the sentence of the last one is kept.
        if (failed.failure.retries())
            retrying = failed.failure.sentence();
    }
    for (const auto& [id, fields] : result.thingsWon) {
        AppLoggerProxy::info(QStringLiteral("ThingsBridge: left %1 of %2 as Things has it (changed in Things since its "
                                            "last report, or no report yet)")
                                 .arg(fields.join(QStringLiteral(", ")), id));
    }
    // A retrying failure sets the problem even if other writes in the batch went through. A batch
    // with only final failures, or with no writes at all, leaves the earlier problem as it is.
    if (retrying)
        setWriteProblem(retrying);
    else if (!result.written.isEmpty())
        setWriteProblem(std::nullopt);
}

QStringList ThingsBridge::handledUpdates(const WriteInstruction& instruction, const ThingsBatchResult& result)
{
    // With updates A, B and C, where A failed but retries and B needs a snapshot, only C is
    // handled. An update that failed for good counts as handled too, so the backend stops sending
    // it.
    QSet<QString> excluded(result.needsSnapshot.begin(), result.needsSnapshot.end());
    for (const ThingsFailedWrite& failed : result.failures) {
        if (failed.failure.retries() && !failed.instruction.update.empty())
            excluded.insert(failed.instruction.update.front().uuid);
    }
    QStringList handled;
    for (const WriteInstructionUpdate& update : instruction.update) {
        if (!excluded.contains(update.uuid))
            handled.append(update.uuid);
    }
    return handled;
}

void ThingsBridge::followUpSnapshots(const WriteInstruction& instruction, const ThingsBatchResult& result)
{
    // A handled update ends its wait, so a later need for a snapshot starts the count afresh.
    for (const QString& id : handledUpdates(instruction, result)) {
        reportRequested_.remove(id);
        reportedAt_.remove(id);
    }
    for (const QString& id : result.needsSnapshot) {
        const auto reported = reportedAt_.constFind(id);
        if (reported != reportedAt_.cend()) {
            // An id first missed in the poll of cycle 10 is re-reported in cycle 11. Cycles 12 and
            // 13 keep waiting, as 13 - 11 is 2; in cycle 14 the difference is 3 and the change is
            // given up.
            if (cycleCount_ - reported.value() < snapshotWaitCycles)
                continue;
            reportedAt_.remove(id);
            setFailedWrite(id, QString::fromUtf8(ThingsWriteFailure::noReportSentence));
            // The acknowledgement makes the backend stop asking for a change that was never
            // written; the failed-write sentence set above is what remains of it.
            writeQueue_->addAcks({id});
            AppLoggerProxy::warn(QStringLiteral("ThingsBridge: gave up on the change to %1: still no Things snapshot %2 "
                                                "cycles after re-reporting it")
                                     .arg(id)
                                     .arg(snapshotWaitCycles));
            continue;
        }
        // Limits the log to the first request; inserting an id that is already in the set changes
        // nothing.
        if (!reportRequested_.contains(id)) {
            AppLoggerProxy::info(
                QStringLiteral("ThingsBridge: no Things snapshot for %1 yet; re-reporting it on the next upload").arg(id));
        }
        reportRequested_.insert(id);
    }
}

QString ThingsBridge::describe(const WriteInstruction& instruction)
{
    QStringList pieces;
    for (const QString& id : instruction.complete)
        pieces.append(QStringLiteral("complete:") + id);
    for (const QString& id : instruction.uncomplete)
        pieces.append(QStringLiteral("uncomplete:") + id);
    for (const WriteInstructionUpdate& update : instruction.update)
        pieces.append(QStringLiteral("update:") + update.uuid);
    for (const WriteInstructionUpdateProject& rename : instruction.updateProject)
        pieces.append(QStringLiteral("rename:") + rename.uuid);
    return pieces.join(QLatin1Char(','));
}

// --- State ------------------------------------------------------------------

bool ThingsBridge::executesTodosNow() const
{
    // Worked out anew on each call, since any accepted body may bring another version.
    return configuration_.executesTodoInstructions
        && configuration_.contract->version() >= ThingsWriteBack::requiredBackendVersion;
}

bool ThingsBridge::cleanupDone() const
{
    // A missing store and a missing key both read as not done.
    return configuration_.defaults && configuration_.defaults->boolean(QString::fromLatin1(templateCleanupDoneKey)).value_or(false);
}

void ThingsBridge::setCleanupDone()
{
    // Without a store the flag can't be kept, so later cycles send the template ids again.
    if (configuration_.defaults)
        configuration_.defaults->setValue(QString::fromLatin1(templateCleanupDoneKey), true);
}

ThingsSyncRequestBody ThingsBridge::emptyBody() const
{
    ThingsSyncRequestBody body;
    body.sessionId = configuration_.sessionId;
    return body;
}

void ThingsBridge::setStatus(ThingsSyncStatus status)
{
    // An equal status sends no signal. On a change the member is set first, so a slot that reads
    // status() sees the new one.
    if (status_ == status)
        return;
    status_ = std::move(status);
    Q_EMIT statusChanged();
}

void ThingsBridge::setWriteProblem(std::optional<QString> problem)
{
    if (writeProblem_ == problem)
        return;
    writeProblem_ = std::move(problem);
    Q_EMIT writeProblemChanged();
}

void ThingsBridge::setFailedWrite(const QString& id, const QString& sentence)
{
    // value() gives a default string for an unknown id, so contains() is needed to tell a missing
    // entry from one whose sentence is empty.
    if (failedWrites_.value(id) == sentence && failedWrites_.contains(id))
        return;
    failedWrites_.insert(id, sentence);
    Q_EMIT failedWritesChanged();
}

void ThingsBridge::clearFailedWrite(const QString& id)
{
    // remove() returns how many entries it took out, so clearing an id that never failed sends no
    // signal.
    if (failedWrites_.remove(id) > 0)
        Q_EMIT failedWritesChanged();
}

}  // namespace wendril
