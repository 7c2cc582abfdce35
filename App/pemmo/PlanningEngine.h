#pragma once

#include "database/DatabaseManager.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "services/PlanningMetrics.h"

#include <functional>
#include <optional>

namespace wendril {

// Measures the user's recent planning and today's situation for the
// assistant's prompts and the morning brief, and keeps the result for 30
// seconds so a prompt and a brief built together share one computation. Each
// figure that cannot be read is logged and takes its fallback. Main thread.
class PlanningEngine {
public:
    PlanningEngine(DatabaseManager& db, const Clock& clock, std::function<Calendar()> calendar,
        PreferenceStore& preferences);

    static constexpr double cacheTTL = 30;

    PlanningContext computeContext();
    // Empties the cache: the next context is computed afresh.
    void invalidate();
    bool hasCachedContext() const { return cachedContext_.has_value(); }

    // The active day's goal lines; never cached.
    std::vector<GoalContextItem> goalContextItems();
    // The Big 3 window: the 7 calendar days before `now`.
    QDateTime big3WindowStart(const QDateTime& now) const;

private:
    PlanningContext computeContextFromDB();

    DatabaseManager& db_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    PreferenceStore& preferences_;
    std::optional<PlanningContext> cachedContext_;
    std::optional<QDateTime> cacheTimestamp_;
};

// The hour the working day ends: the stored "settings.wrapUpHour", 17 when
// it is missing or below 1.
int wrapUpHour(const PreferenceStore& preferences);

}  // namespace wendril
