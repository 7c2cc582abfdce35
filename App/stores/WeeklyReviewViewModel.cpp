#include "stores/WeeklyReviewViewModel.h"

#include "stores/StoreSupport.h"

#include "sql/Database.h"

#include <exception>
#include <utility>

namespace wendril::stores {

WeeklyReviewViewModel::WeeklyReviewViewModel(DatabaseManager& db, WeekReview::Schedule schedule, QDateTime now,
    std::optional<QString> lastClosedDate, std::function<void()> onFailure, std::function<Calendar()> calendar,
    int settleMilliseconds, QObject* parent)
    : QObject(parent)
    , db_(db)
    , schedule_(std::move(schedule))
    , now_(std::move(now))
    , lastClosedDate_(std::move(lastClosedDate))
    , onFailure_(std::move(onFailure))
    , calendar_(std::move(calendar))
{
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, &WeeklyReviewViewModel::load);
}

const QStringList& WeeklyReviewViewModel::watchedTables()
{
    return WeekReview::tablesRead();
}

void WeeklyReviewViewModel::start()
{
    if (changes_)
        return;
    // The watch reads no rows: naming each table is enough for every commit
    // that touches one of them to call back. Its first answer, delivered
    // before `observe` returns, finds the model not yet started and is
    // ignored; the load below covers it.
    QPointer<WeeklyReviewViewModel> weak(this);
    changes_ = db_.dbWriter().observe<int>(
        [](Database& db) {
            WeekReview::touchTablesRead(db);
            return 0;
        },
        [weak](const int&) {
            if (weak)
                weak->scheduleReload();
        },
        [](const DatabaseError& error) { logStoreError("WeeklyReview change observation error", error.message()); });
    load();
}

void WeeklyReviewViewModel::stop()
{
    changes_.reset();
    settle_.stop();
    ++generation_;
}

void WeeklyReviewViewModel::scheduleReload()
{
    if (!changes_)
        return;
    ++generation_;
    settle_.start();
}

void WeeklyReviewViewModel::load()
{
    runLoad(QPointer<WeeklyReviewViewModel>(this), generation_);
}

QCoro::Task<> WeeklyReviewViewModel::runLoad(QPointer<WeeklyReviewViewModel> model, quint64 generation)
{
    DatabaseWriter& writer = model->db_.dbWriter();
    const WeekReview::Schedule schedule = model->schedule_;
    const QDateTime now = model->now_;
    const std::optional<QString> lastClosedDate = model->lastClosedDate_;
    const Calendar calendar = model->calendar_();

    std::optional<WeekReview> loaded;
    std::exception_ptr failure;
    try {
        // Built outside the co_await expression: GCC 12 can destroy the
        // temporaries of such an expression twice (here the captured
        // calendar and times), which corrupts the heap.
        std::function<WeekReview(Database&)> read = [=](Database& db) {
            return WeekReview::load(db, schedule, now, lastClosedDate, calendar);
        };
        QCoro::Task<WeekReview> reading = readInBackground<WeekReview>(writer, std::move(read));
        loaded = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        logStoreError("WeeklyReview read error", failure);
        // Only a review that never showed closes the sheet; a later failure
        // leaves the last review on screen.
        if (model && !model->review_ && model->changes_ && model->onFailure_)
            model->onFailure_();
        co_return;
    }
    if (!model || model->generation_ != generation || !model->changes_)
        co_return;  // superseded or stopped meanwhile
    publish(model.data(), model->review_, std::move(loaded), &WeeklyReviewViewModel::reviewChanged);
}

}  // namespace wendril::stores
