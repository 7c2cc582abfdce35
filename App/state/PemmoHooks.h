#pragma once

#include "pemmo/PemmoAppHooks.h"

#include <QDateTime>
#include <QObject>

namespace wendril {

class AppState;

// The application's side of the assistant: the hooks the session manager
// reads and calls, and the day change of the assistant's services.
class PemmoHooks : public QObject, public PemmoAppHooks {
    Q_OBJECT

public:
    explicit PemmoHooks(AppState& state);

    // The active day moved on: the running ritual expires unless it streams,
    // the chips and the brief follow the new day.
    void pemmoDayChanged(const QDateTime& activeDay);

    std::optional<QString> lastClosedDay() const override;
    void setLastMorningPlanDay(const QString& day) override;
    void setLastClosedDay(const QString& day) override;
    void setLastWeeklyReviewDay(const QString& day) override;
    bool dayIsStale() const override;
    void acknowledgeStaleDay() override;
    QDateTime todayAnchorDay() const override;
    std::optional<QString> historyStart() const override;
    bool weeklyReviewPending() const override;
    QStringList brokenIntegrationProviders() const override;
    ChipContextStore* chipContexts() const override;
    std::optional<BriefMarkerPayload> briefMarker() const override;

private:
    AppState& state_;
};

}  // namespace wendril
