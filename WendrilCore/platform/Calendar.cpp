#include "platform/Calendar.h"

namespace wendril {

Calendar::Calendar(QTimeZone timeZone) : timeZone_(std::move(timeZone)) {}

Calendar Calendar::current()
{
    return Calendar(QTimeZone::systemTimeZone());
}

std::optional<QDateTime> Calendar::addingDays(const QDateTime& moment, int days) const
{
    const QDateTime local = inZone(moment);
    const QDate target = local.date().addDays(days);
    if (!target.isValid())
        return std::nullopt;
    QDateTime result(target, local.time(), timeZone_);
    if (!result.isValid()) {
        // The wall-clock time does not exist that day (the clocks jumped
        // forward over it): take the same time past the day's first moment.
        result = target.startOfDay(timeZone_).addMSecs(local.time().msecsSinceStartOfDay());
        if (!result.isValid())
            return std::nullopt;
    }
    return result;
}

}  // namespace wendril
