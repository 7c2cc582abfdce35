/*
 * Hashes calendars and calendar selections over the same fields their equality compares, so equal
 * values get equal hashes.
 */
#include "models/IntegrationSession.h"

#include <QHashFunctions>

namespace wendril {

namespace {
// Hashing the presence flag too feeds in different data for an absent `selected` (false) and one
// that is present but false (true, false).
template <class T>
size_t combine(size_t seed, const std::optional<T>& value)
{
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}
}  // namespace

size_t qHash(const IntegrationSession::IntegrationCalendar& calendar, size_t seed)
{
    seed = qHashMulti(seed, calendar.id);
    seed = combine(seed, calendar.summary);
    seed = combine(seed, calendar.selected);
    seed = combine(seed, calendar.backgroundColor);
    seed = combine(seed, calendar.primary);
    return combine(seed, calendar.accessRole);
}

size_t qHash(const GoogleCalendarSelection& selection, size_t seed)
{
    return qHashMulti(seed, selection.id, selection.selected);
}

}  // namespace wendril
