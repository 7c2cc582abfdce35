#include "stores/PastDayViewModel.h"

#include "days/DayNavigation.h"
#include "planning/CarryOverEngine.h"
#include "planning/DayResolutionQueries.h"
#include "stores/StoreSupport.h"

#include <exception>

namespace wendril::stores {

PastDayViewModel::PastDayViewModel(DatabaseManager& db, const QDateTime& date, const Clock& clock,
    std::function<Calendar()> calendar, QObject* parent)
    : QObject(parent)
    , db_(db)
    , date_(date)
    , clock_(clock)
    , calendar_(std::move(calendar))
{
}

PastDayViewModel::Load PastDayViewModel::fetch(Database& db, const QDateTime& date, bool isYesterday,
    const std::optional<QString>& lastClosedDate, const Clock& clock, const Calendar& calendar)
{
    Load load;
    load.record = DayReconstruction::reconstruct(date, db, calendar);
    if (isYesterday) {
        const auto resolvedCount = [&db, &clock, &calendar](const QDateTime& day) {
            const QDateTime activeDay = DayNavigation::activeDay(clock.now(), calendar);
            return CarryOverEngine::resolvedCarrySuggestionCount(day, activeDay, db, calendar);
        };
        load.interactive = !DayResolutionQueries::isResolved(date, lastClosedDate, db, calendar, resolvedCount);
    }
    return load;
}

void PastDayViewModel::reload(const QDateTime& activeDay, const std::optional<QString>& lastClosedDate)
{
    if (loadRunning_)
        return;
    const Calendar calendar = calendar_();
    const std::optional<QDateTime> yesterday = calendar.startOfDayAfter(calendar.startOfDay(activeDay), -1);
    const bool isYesterday = yesterday && calendar.day(*yesterday) == calendar.day(date_);
    loadRunning_ = true;
    // Not kept: a model released meanwhile lets the load finish and drops its result.
    load(QPointer<PastDayViewModel>(this), db_, date_, isYesterday, lastClosedDate, clock_, calendar);
}

QCoro::Task<> PastDayViewModel::load(QPointer<PastDayViewModel> model, DatabaseManager& db, QDateTime date,
    bool isYesterday, std::optional<QString> lastClosedDate, const Clock& clock, Calendar calendar)
{
    // Named before the await: a temporary with state inside a co_await
    // expression is destroyed twice by some compilers.
    std::function<Load(Database&)> read = [=, &clock](Database& database) {
        return fetch(database, date, isYesterday, lastClosedDate, clock, calendar);
    };
    std::optional<Load> loaded;
    try {
        QCoro::Task<Load> reading = readInBackground<Load>(db.dbWriter(), std::move(read));
        loaded = co_await std::move(reading);
    } catch (...) {
        logStoreError("PastDayVM reconstruction error", std::current_exception());
    }
    if (model)
        model->finish(loaded);
}

void PastDayViewModel::finish(const std::optional<Load>& load)
{
    if (load) {
        publish(this, record_, std::optional<PastDayRecord>(load->record), &PastDayViewModel::recordChanged);
        publish(this, isInteractiveYesterday_, load->interactive, &PastDayViewModel::isInteractiveYesterdayChanged);
        publish(this, loadFailed_, false, &PastDayViewModel::loadFailedChanged);
    } else {
        publish(this, loadFailed_, true, &PastDayViewModel::loadFailedChanged);
    }
    publish(this, isLoading_, false, &PastDayViewModel::isLoadingChanged);
    loadRunning_ = false;
}

}  // namespace wendril::stores
