/*
 * Turns repeat edits into queued writes and keeps an in-memory map of live rules in step with the
 * database. Each edit gathers its arguments on the calling thread, then hands a write body to
 * `queue`, which awaits it on a worker. A commit leads to a sync cycle, a failure to a toast. No
 * edit touches the map itself: a change shows up once the observation has read the committed rules
 * back.
 */
#include "stores/RecurrenceStore.h"

#include "coding/Records.h"
#include "sync/SyncEngine.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>

namespace wendril::stores {

namespace {

// Shared by set and update, so both send the same normalised shape. An interval of 0 or -3 becomes
// 1, while 2 stays 2. An absent weekday, month day, month or end date stays absent instead of
// turning into a zero or an empty string.
RecurrenceOpQueue::Schedule schedule(RecurrenceMode mode, RecurrenceFreq freq, int interval,
    std::optional<int> byWeekday, std::optional<int> byMonthDay, std::optional<int> byMonth,
    const std::optional<LocalDate>& untilDate)
{
    const auto wide = [](std::optional<int> value) -> std::optional<qint64> {
        if (value)
            return qint64(*value);
        return std::nullopt;
    };
    return RecurrenceOpQueue::Schedule(mode, freq, std::max(interval, 1), wide(byWeekday), wide(byMonthDay),
        wide(byMonth), untilDate ? std::optional<QString>(untilDate->iso()) : std::nullopt);
}

QCoro::Task<bool> syncWith(QPointer<SyncEngine> engine)
{
    // The engine may have been destroyed since the callback was made; the answer is then false and
    // no cycle starts.
    if (!engine)
        co_return false;
    // Named before the await: GCC 12 can destroy a temporary inside a
    // `co_await` twice.
    QCoro::Task<bool> cycle = engine->syncNow();
    co_return co_await std::move(cycle);
}

}  // namespace

RecurrenceStore::SyncNow RecurrenceStore::syncNowOf(SyncEngine& engine)
{
    // A coroutine of its own rather than a capturing coroutine lambda: the
    // engine pointer lives in the coroutine's frame, not in the closure.
    return [engine = QPointer<SyncEngine>(&engine)] { return syncWith(engine); };
}

RecurrenceStore::Rules RecurrenceStore::fetch(Database& db)
{
    Rules rules;
    for (RecurrenceRule& rule : RecurrenceRule::live(db)) {
        // The key is copied first, so that it does not depend on a rule being moved from in the
        // same call.
        const QString id = rule.id;
        rules.insert_or_assign(id, std::move(rule));
    }
    return rules;
}

RecurrenceStore::RecurrenceStore(DatabaseManager& db, SyncNow syncNow, ToastManager& toastManager, const Clock& clock,
    std::function<Calendar()> calendar, QObject* parent)
    : QObject(parent)
    , db_(db)
    , syncNow_(std::move(syncNow))
    , toastManager_(&toastManager)
    , clock_(clock)
    , calendar_(std::move(calendar))
{
    startObserving();
}

void RecurrenceStore::startObserving()
{
    // The first rules are applied inside this call, so it belongs in the constructor's body, once
    // the map exists. Nobody can be connected to the signal by then: a view reads `rulesById` for
    // its first value.
    observation_ = observeFor<Rules, RecurrenceStore>(
        this, db_.dbWriter(), &RecurrenceStore::fetch,
        [](RecurrenceStore& store, const Rules& rules) {
            publish(&store, store.rulesById_, rules, &RecurrenceStore::rulesByIdChanged);
        },
        "RecurrenceStore observation error");
}

QCoro::Task<> RecurrenceStore::setRecurrence(const QString& taskId, RecurrenceMode mode, RecurrenceFreq freq,
    int interval, std::optional<int> byWeekday, std::optional<int> byMonthDay, std::optional<int> byMonth,
    const LocalDate& startDate, const std::optional<LocalDate>& untilDate)
{
    const RecurrenceOpQueue::Schedule rule =
        schedule(mode, freq, interval, byWeekday, byMonthDay, byMonth, untilDate);
    // Time and calendar are read now and captured by value, because the body runs later on a
    // worker thread and must not reach back into the store.
    const QDateTime now = clock_.now();
    const Calendar calendar = calendar_();
    return queue(QStringLiteral("Couldn't set repeat"),
        [taskId, rule, start = startDate.iso(), now, calendar](Database& db) {
            RecurrenceOpQueue::set(db, taskId, rule, start, now, calendar);
        });
}

QCoro::Task<> RecurrenceStore::updateRecurrence(const QString& ruleId, RecurrenceMode mode, RecurrenceFreq freq,
    int interval, std::optional<int> byWeekday, std::optional<int> byMonthDay, std::optional<int> byMonth,
    const std::optional<LocalDate>& untilDate)
{
    const RecurrenceOpQueue::Schedule rule =
        schedule(mode, freq, interval, byWeekday, byMonthDay, byMonth, untilDate);
    const QDateTime now = clock_.now();
    const Calendar calendar = calendar_();
    return queue(QStringLiteral("Couldn't update repeat"), [ruleId, rule, now, calendar](Database& db) {
        RecurrenceOpQueue::update(db, ruleId, rule, now, calendar);
    });
}

QCoro::Task<> RecurrenceStore::stopRecurrence(const QString& ruleId, const std::optional<QString>& taskId)
{
    const QDateTime now = clock_.now();
    const Calendar calendar = calendar_();
    return queue(QStringLiteral("Couldn't stop repeat"), [ruleId, taskId, now, calendar](Database& db) {
        RecurrenceOpQueue::stop(db, ruleId, taskId, now, calendar);
    });
}

// Both parameters are taken by value so that they live in the coroutine's frame, where they
// outlast the caller's temporaries across the awaits.
QCoro::Task<> RecurrenceStore::queue(QString fallback, std::function<void(Database&)> body)
{
    // The store may be released while the edit runs: what the rest of the
    // edit needs is held here, not reached through the store.
    DatabaseWriter& writer = db_.dbWriter();
    const SyncNow syncNow = syncNow_;
    const QPointer<ToastManager> toasts = toastManager_;

    // The transaction runs on a worker; the main thread keeps serving the
    // interface meanwhile.
    QFuture<std::exception_ptr> written = QtConcurrent::run([&writer, body] {
        // A failure travels back as a value, and a null pointer means the transaction was
        // committed.
        try {
            writer.write([&](Database& db) { body(db); });
            return std::exception_ptr();
        } catch (...) {
            return std::current_exception();
        }
    });
    const std::exception_ptr failure = co_await written;

    if (!failure) {
        // The cycle starts only after the commit, so that it can find the queued edit. Its answer
        // is dropped: the edit is already stored, and a cycle that did not run is no reason for a
        // toast.
        if (syncNow) {
            QCoro::Task<bool> cycle = syncNow();
            co_await std::move(cycle);
        }
        co_return;
    }

    QString message;
    // A refusal by the queue is shown with its own reason and not logged. Anything else is logged
    // in detail, while the user sees the caller's fallback text.
    try {
        std::rethrow_exception(failure);
    } catch (const RecurrenceOpQueue::WriteError& error) {
        message = error.reason();
    } catch (...) {
        logStoreError("RecurrenceStore write error", std::current_exception());
        message = fallback;
    }
    if (toasts)
        toasts->show(message);
}

}  // namespace wendril::stores
