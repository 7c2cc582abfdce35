#include "coding/StoredJson.h"

#include <cmath>

namespace wendril::StoredJson {

namespace {

const QDateTime referenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

}  // namespace

double secondsSinceReferenceDate(const QDateTime& moment)
{
    return double(referenceDate.msecsTo(moment)) / 1000.0;
}

std::optional<QDateTime> fromSecondsSinceReferenceDate(double seconds)
{
    // Beyond ±1e14 s (about three million years) no moment is meant, and the
    // milliseconds would overflow.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e14)
        return std::nullopt;
    const QDateTime moment = referenceDate.addMSecs(qint64(std::llround(seconds * 1000.0)));
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

std::optional<int> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number != std::floor(number) || std::abs(number) > 1e9)
        return std::nullopt;
    return int(number);
}

}  // namespace wendril::StoredJson
