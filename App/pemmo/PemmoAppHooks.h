#pragma once

#include "assistant/ChipContext.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace wendril {

class ChipContextStore;

// What the assistant's session manager reads from and tells the
// application state: the ritual days, the stale-day mark, the today page's
// anchor and history, the chip figures and today's brief. The application
// state implements it; the manager reaches it through a weak reference and
// does without it once it is gone.
class PemmoAppHooks {
public:
    virtual ~PemmoAppHooks() = default;

    virtual std::optional<QString> lastClosedDay() const = 0;
    virtual void setLastMorningPlanDay(const QString& day) = 0;
    virtual void setLastClosedDay(const QString& day) = 0;
    virtual void setLastWeeklyReviewDay(const QString& day) = 0;

    virtual bool dayIsStale() const = 0;
    virtual void acknowledgeStaleDay() = 0;

    // The today page's active day, its first day with history and whether
    // the weekly review is due.
    virtual QDateTime todayAnchorDay() const = 0;
    virtual std::optional<QString> historyStart() const = 0;
    virtual bool weeklyReviewPending() const = 0;

    virtual QStringList brokenIntegrationProviders() const = 0;
    virtual ChipContextStore* chipContexts() const = 0;
    // Today's brief in the short form a morning ritual carries; none unless
    // it was generated and parses.
    virtual std::optional<BriefMarkerPayload> briefMarker() const = 0;
};

}  // namespace wendril
