#pragma once

#include "database/DatabaseManager.h"
#include "goals/GoalProgress.h"
#include "goals/GoalQueries.h"
#include "goals/GoalSections.h"
#include "platform/Calendar.h"
#include "sql/DatabaseWriter.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace wendril::stores {

// What the goals panel draws for the active day: the four sections, and the
// week dots, last-moved line and days since moved of each focus goal. It
// observes the goals panel's snapshot while started and recomputes
// everything from each new one. Main thread.
class GoalsPanelViewModel : public QObject {
    Q_OBJECT

public:
    GoalsPanelViewModel(DatabaseManager& db, std::function<Calendar()> calendar, const QDateTime& now,
        QObject* parent = nullptr);

    const GoalSections& sections() const { return sections_; }
    // True once a first snapshot arrived; never false again.
    bool hasAnswered() const { return hasAnswered_; }
    const std::map<QString, std::vector<GoalDot>>& dotsByGoal() const { return dotsByGoal_; }
    const std::map<QString, QString>& lastMovedByGoal() const { return lastMovedByGoal_; }
    const std::map<QString, int>& daysSinceMovedByGoal() const { return daysSinceMovedByGoal_; }
    const QDateTime& activeDay() const { return activeDay_; }
    int currentYear() const;

    // Observes for the day; again for the same day while running does
    // nothing, another day restarts. The first snapshot is applied before
    // this returns.
    void start(const QDateTime& activeDay);
    // Ends the observation; the next start begins afresh.
    void stop();
    bool isStarted() const { return observation_.has_value(); }
    const std::optional<QDateTime>& observedDay() const { return observedDay_; }

Q_SIGNALS:
    // Sections, dots or lines changed.
    void changed();
    void hasAnsweredChanged();

private:
    void apply(const GoalPanelQueries::Snapshot& snapshot);

    DatabaseManager& db_;
    std::function<Calendar()> calendar_;
    GoalSections sections_;
    bool hasAnswered_ = false;
    std::map<QString, std::vector<GoalDot>> dotsByGoal_;
    std::map<QString, QString> lastMovedByGoal_;
    std::map<QString, int> daysSinceMovedByGoal_;
    QDateTime activeDay_;
    std::optional<GoalPanelQueries::Snapshot> snapshot_;
    std::optional<Observation> observation_;
    std::optional<QDateTime> observedDay_;
};

}  // namespace wendril::stores
