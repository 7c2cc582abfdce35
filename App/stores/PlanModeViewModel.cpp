#include "stores/PlanModeViewModel.h"

#include "database/FolderQueries.h"
#include "days/DayNavigation.h"
#include "planning/PastItsDay.h"
#include "planning/PlannerDay.h"
#include "stores/DayContents.h"
#include "stores/StoreSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace wendril::stores {

namespace {

// One pass of the observation: everything the page shows, read together.
struct PlannerSnapshot {
    std::vector<Folder> folders;
    std::vector<Project> projects;
    std::vector<WendrilTask> tasks;
    std::vector<WendrilTask> weekTasks;
    std::vector<WendrilTask> dated;
    std::vector<WendrilTask> pastItsDay;
    DayPlanBuckets plan;
    TaskHomeNames names;
};

}  // namespace

PlanModeViewModel::PlanModeViewModel(DatabaseManager& db, PreferenceStore& preferences,
    std::function<Calendar()> calendar, const QDateTime& now, QObject* parent)
    : QObject(parent)
    , db_(db)
    , preferences_(preferences)
    , calendar_(std::move(calendar))
    , dayPlan_(DayPlanBuckets::empty())
{
    const Calendar current = calendar_();
    activeDay_ = DayNavigation::activeDay(now, current);
    shownDay_ = activeDay_;
}

void PlanModeViewModel::start(
    const QDateTime& activeDay, const QDateTime& shownDay, const std::optional<QString>& lastClosedDate)
{
    if (!hasLoadedCollapsed_) {
        hasLoadedCollapsed_ = true;
        loadCollapsed();
    }
    if (observation_)
        observation_->cancel();
    publish(this, activeDay_, activeDay, &PlanModeViewModel::activeDayChanged);
    publish(this, shownDay_, shownDay, &PlanModeViewModel::shownDayChanged);

    const Calendar calendar = calendar_();
    const PillarProgress::Week week = PillarProgress::week(activeDay, calendar);
    std::function<PlannerSnapshot(Database&)> fetch = [=](Database& db) {
        PlannerSnapshot snapshot;
        snapshot.folders = FolderQueries::livePillarsInOrder(db);
        snapshot.projects = FolderQueries::openProjectsInOrder(db);
        snapshot.tasks = TaskRequests::planBacklogRequest().fetchAll(db);
        snapshot.dated = PlannerDay::datedRequest(shownDay, activeDay, calendar).fetchAll(db);
        const std::vector<WendrilTask> placed = PlannerDay::planRequest(shownDay, calendar).fetchAll(db);
        snapshot.pastItsDay = PastItsDay::fetch(db, activeDay, lastClosedDate, PastItsDay::recentDays, calendar);
        snapshot.weekTasks = PlannerDay::weekTasksRequest(week.start).fetchAll(db);
        snapshot.plan = DayPlanBuckets::pinned(placed);
        // Every row, deleted ones too: a planned task keeps its home's name.
        QHash<QString, QString> pillarNames;
        QHash<QString, DayProject> projects;
        DayContents::fetchHomes(db, pillarNames, projects);
        snapshot.names = homeNames(snapshot.plan, {}, pillarNames, projects);
        return snapshot;
    };
    std::function<void(PlanModeViewModel&, const PlannerSnapshot&)> apply =
        [=](PlanModeViewModel& model, const PlannerSnapshot& snapshot) {
            QSet<QString> pastIds;
            for (const WendrilTask& task : snapshot.pastItsDay)
                pastIds.insert(task.id);
            publish(&model, model.columns_,
                BacklogColumnBuilder::build(snapshot.folders, snapshot.projects, snapshot.tasks, activeDay, shownDay,
                    snapshot.dated, pastIds, calendar),
                &PlanModeViewModel::columnsChanged);
            publish(&model, model.pillarProgress_, progress(snapshot.folders, snapshot.projects, snapshot.weekTasks, week),
                &PlanModeViewModel::pillarProgressChanged);
            publish(&model, model.dayPlan_, snapshot.plan, &PlanModeViewModel::dayPlanChanged);
            publish(&model, model.projectNames_, snapshot.names.projectNames, &PlanModeViewModel::projectNamesChanged);
            publish(&model, model.folderNames_, snapshot.names.folderNames, &PlanModeViewModel::folderNamesChanged);
        };
    observation_ = observeFor<PlannerSnapshot, PlanModeViewModel>(
        this, db_.dbWriter(), std::move(fetch), std::move(apply), "PlanModeVM observation error");
    Q_EMIT observationChanged();
}

void PlanModeViewModel::stop()
{
    if (observation_)
        observation_->cancel();
    observation_.reset();
    Q_EMIT observationChanged();
}

void PlanModeViewModel::toggleProject(const QString& projectId)
{
    QSet<QString> ids = collapsedProjectIDs_;
    if (!ids.remove(projectId))
        ids.insert(projectId);
    setCollapsedProjectIDs(ids);
}

void PlanModeViewModel::setCollapsedProjectIDs(const QSet<QString>& ids)
{
    publish(this, collapsedProjectIDs_, ids, &PlanModeViewModel::collapsedProjectIDsChanged);
    if (!isLoadingCollapsed_)
        storeCollapsed();
}

void PlanModeViewModel::loadCollapsed()
{
    const std::optional<QString> stored = preferences_.string(collapsedKey);
    if (!stored)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return;
    QSet<QString> ids;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return;
        ids.insert(value.toString());
    }
    isLoadingCollapsed_ = true;
    setCollapsedProjectIDs(ids);
    isLoadingCollapsed_ = false;
}

void PlanModeViewModel::storeCollapsed()
{
    QStringList ids(collapsedProjectIDs_.cbegin(), collapsedProjectIDs_.cend());
    ids.sort();
    const QByteArray json = QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact);
    preferences_.setValue(collapsedKey, QString::fromUtf8(json));
}

QHash<QString, PillarProgressDisplay> PlanModeViewModel::progress(const std::vector<Folder>& folders,
    const std::vector<Project>& projects, const std::vector<WendrilTask>& weekTasks, const PillarProgress::Week& week)
{
    QHash<QString, PillarProgressDisplay> result;
    std::optional<double> maxPercentage;
    for (const Folder& folder : folders) {
        if (folder.percentage)
            maxPercentage = std::max(maxPercentage.value_or(*folder.percentage), *folder.percentage);
    }
    if (!maxPercentage || *maxPercentage <= 0)
        return result;
    for (const Folder& folder : folders) {
        if (!folder.percentage || *folder.percentage <= 0)
            continue;
        QSet<QString> projectIds;
        for (const Project& project : projects) {
            if (project.folderId == folder.id)
                projectIds.insert(project.id);
        }
        const PillarProgress::Counts counts = PillarProgress::counts(weekTasks, folder.id, projectIds, week);
        const std::optional<PillarProgress> computed = PillarProgress::compute(
            *folder.percentage, *maxPercentage, counts.planned, counts.done, PillarProgress::tasksPerWeek);
        if (computed)
            result.insert(folder.id, PillarProgressDisplay{*computed, folder.name, *folder.percentage});
    }
    return result;
}

}  // namespace wendril::stores
