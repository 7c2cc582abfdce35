#pragma once

// The live state of the page of a day after the active day: the tasks placed
// into it, the tasks planned for it, the names of their homes, which projects
// serve a goal and whether the day has calendar events. Bound for life to
// the one day it was made for. Main thread.

#include "database/DatabaseManager.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "platform/Calendar.h"
#include "sql/DatabaseWriter.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace wendril::stores {

class FutureDayViewModel : public QObject {
    Q_OBJECT

public:
    // `date` may carry a time of day: the model shows the day it falls on.
    FutureDayViewModel(DatabaseManager& db, const QDateTime& date, std::function<Calendar()> calendar,
        QObject* parent = nullptr);

    const QDateTime& date() const { return date_; }
    const std::vector<WendrilTask>& candidates() const { return candidates_; }
    const DayPlanBuckets& plan() const { return plan_; }
    const QHash<QString, QString>& folderNames() const { return folderNames_; }
    const QHash<QString, QString>& projectNames() const { return projectNames_; }
    const QHash<QString, QString>& projectGoalIds() const { return projectGoalIds_; }
    bool hasEvents() const { return hasEvents_; }

Q_SIGNALS:
    void candidatesChanged();
    void planChanged();
    void folderNamesChanged();
    void projectNamesChanged();
    void projectGoalIdsChanged();
    void hasEventsChanged();

private:
    void startObserving(const Calendar& calendar);

    DatabaseManager& db_;
    QDateTime date_;

    std::vector<WendrilTask> candidates_;
    DayPlanBuckets plan_;
    QHash<QString, QString> folderNames_;
    QHash<QString, QString> projectNames_;
    QHash<QString, QString> projectGoalIds_;
    bool hasEvents_ = false;

    std::optional<Observation> observation_;
    std::optional<Observation> eventObservation_;
};

}  // namespace wendril::stores
