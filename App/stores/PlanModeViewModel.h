#pragma once

// The Planner's data for one shown day, read in one live observation so the
// backlog, the plan, the names and the pillars' progress never disagree: the
// backlog columns (the Inbox, then one per pillar), the day's plan by
// section, the project and pillar name of each planned task, each pillar's
// progress for the active day's week, and the project groups collapsed in
// the backlog (kept in the preferences). Writes nothing to the database.
// Main thread.

#include "database/DatabaseManager.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "planning/BacklogColumns.h"
#include "planning/DayPlanBuckets.h"
#include "planning/PillarProgress.h"
#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"
#include "sql/DatabaseWriter.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace wendril::stores {

// A pillar's week as its header shows it.
struct PillarProgressDisplay {
    PillarProgress progress;
    QString name;
    double percentage = 0;

    friend bool operator==(const PillarProgressDisplay&, const PillarProgressDisplay&) = default;
};

class PlanModeViewModel : public QObject {
    Q_OBJECT

public:
    static inline const QString collapsedKey = QStringLiteral("plan.collapsed.projectIDs");

    // Reads and starts nothing until `start`.
    PlanModeViewModel(DatabaseManager& db, PreferenceStore& preferences, std::function<Calendar()> calendar,
        const QDateTime& now, QObject* parent = nullptr);

    const std::vector<BacklogColumn>& columns() const { return columns_; }
    const QDateTime& shownDay() const { return shownDay_; }
    const QDateTime& activeDay() const { return activeDay_; }
    const DayPlanBuckets& dayPlan() const { return dayPlan_; }
    const QHash<QString, QString>& projectNames() const { return projectNames_; }
    const QHash<QString, QString>& folderNames() const { return folderNames_; }
    const QHash<QString, PillarProgressDisplay>& pillarProgress() const { return pillarProgress_; }
    const QSet<QString>& collapsedProjectIDs() const { return collapsedProjectIDs_; }
    bool isObserving() const { return observation_ && observation_->isActive(); }

    // (Re)starts the observation for these days: the first snapshot is
    // applied before this returns. The stored collapsed set is read at the
    // first start only. `lastClosedDate` is the day string of the last
    // evening close.
    void start(const QDateTime& activeDay, const QDateTime& shownDay, const std::optional<QString>& lastClosedDate);
    // The page left the screen.
    void stop();

    // Collapses an expanded group, expands a collapsed one; stored.
    void toggleProject(const QString& projectId);
    // Stored on every assignment, an equal set included.
    void setCollapsedProjectIDs(const QSet<QString>& ids);

    // The week's progress of each pillar with a target above 0; empty when
    // no pillar has one.
    static QHash<QString, PillarProgressDisplay> progress(const std::vector<Folder>& folders,
        const std::vector<Project>& projects, const std::vector<WendrilTask>& weekTasks,
        const PillarProgress::Week& week);

Q_SIGNALS:
    void columnsChanged();
    void shownDayChanged();
    void activeDayChanged();
    void dayPlanChanged();
    void projectNamesChanged();
    void folderNamesChanged();
    void pillarProgressChanged();
    void collapsedProjectIDsChanged();
    void observationChanged();

private:
    void loadCollapsed();
    void storeCollapsed();

    DatabaseManager& db_;
    PreferenceStore& preferences_;
    std::function<Calendar()> calendar_;

    std::vector<BacklogColumn> columns_;
    QDateTime shownDay_;
    QDateTime activeDay_;
    DayPlanBuckets dayPlan_;
    QHash<QString, QString> projectNames_;
    QHash<QString, QString> folderNames_;
    QHash<QString, PillarProgressDisplay> pillarProgress_;
    QSet<QString> collapsedProjectIDs_;
    std::optional<Observation> observation_;
    bool hasLoadedCollapsed_ = false;
    bool isLoadingCollapsed_ = false;
};

}  // namespace wendril::stores
