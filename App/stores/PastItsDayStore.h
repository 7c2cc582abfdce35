#pragma once

// The live "Past its day" list: open tasks whose day went by without a plan,
// with their ids, the list by day, how many are recent and the pillar and
// project of each. Until a view asks for the list (`keepList`) only the two
// counts are read: the first screen shows nothing more, and the list can run
// to thousands of tasks. The list is bound to the active day and the last
// closed day held when its observation starts; the store restarts it itself
// when either changes. It also keeps the one-time notice that introduces the
// list to users who used the application before it existed. Main thread;
// one store for the signed-in life of the application.

#include "database/DatabaseManager.h"
#include "models/WendrilTask.h"
#include "planning/PastItsDay.h"
#include "platform/Calendar.h"
#include "platform/PreferenceStore.h"
#include "sql/DatabaseWriter.h"
#include "stores/DayContents.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace wendril::stores {

class PastItsDayStore : public QObject {
    Q_OBJECT

public:
    // The preference text of the last day the user closed ("yyyy-MM-dd").
    inline static const QString lastClosedDateKey = QStringLiteral("lastClosedDate");

    // Everything one read gives: the list and the homes' names.
    struct Fetched {
        std::vector<WendrilTask> tasks;
        QHash<QString, QString> folders;      // pillar id to name
        QHash<QString, DayProject> projects;  // project id to name and pillar id

        friend bool operator==(const Fetched&, const Fetched&) = default;
    };

    static Fetched fetch(Database& db, const QDateTime& activeDay, const std::optional<QString>& lastClosedDate,
        const Calendar& calendar);
    static PastItsDay::Counts fetchCounts(Database& db, const QDateTime& activeDay,
        const std::optional<QString>& lastClosedDate, const Calendar& calendar);

    // `activeDay` is the start of the active day; `hasRunBefore` says whether
    // the database existed before this launch. Filled when it returns.
    PastItsDayStore(DatabaseManager& db, const QDateTime& activeDay, bool hasRunBefore, PreferenceStore& preferences,
        std::function<Calendar()> calendar, QObject* parent = nullptr);

    // Reads the whole list, now and on every change from then on, for the
    // views that show or look up its tasks. Once is enough.
    void keepList();
    bool keepsList() const { return keepsList_; }

    // How many tasks are on the list, kept or not.
    int count() const { return count_; }
    // Passed their day within the last week, kept or not.
    int recentCount() const { return recentCount_; }

    // The list and what is drawn from it: empty until `keepList`.
    const std::vector<WendrilTask>& tasks() const { return tasks_; }
    const QSet<QString>& ids() const { return ids_; }
    // Newest day first.
    const std::vector<PastItsDay::DayGroup>& groups() const { return groups_; }
    // Task id to the name of its project, for tasks filed under one.
    const QHash<QString, QString>& projectNames() const { return projectNames_; }
    // Task id to the name of its pillar, directly or through its project.
    const QHash<QString, QString>& folderNames() const { return folderNames_; }
    bool isNoticePending() const { return isNoticePending_; }
    const QDateTime& activeDay() const { return activeDay_; }
    // Never empty text.
    const std::optional<QString>& lastClosedDate() const { return lastClosedDate_; }

    // The ids in the order the list shows them: group after group.
    QStringList orderedIds() const;

    // Empty text counts as none; restarts the list when the day differs.
    void closedDateDidChange(const std::optional<QString>& lastClosedDate);
    void dayDidChange(const QDateTime& activeDay);
    // The notice was seen or is not needed: it never comes back.
    void markNoticeDone();

Q_SIGNALS:
    void countChanged();
    void tasksChanged();
    void idsChanged();
    void groupsChanged();
    void recentCountChanged();
    void projectNamesChanged();
    void folderNamesChanged();
    void isNoticePendingChanged();
    void activeDayChanged();
    void lastClosedDateChanged();

private:
    void startObserving();
    void apply(const Fetched& fetched, const QDateTime& day);
    void applyCounts(const PastItsDay::Counts& counts);

    DatabaseManager& db_;
    PreferenceStore& preferences_;
    std::function<Calendar()> calendar_;

    std::vector<WendrilTask> tasks_;
    QSet<QString> ids_;
    std::vector<PastItsDay::DayGroup> groups_;
    int count_ = 0;
    int recentCount_ = 0;
    QHash<QString, QString> projectNames_;
    QHash<QString, QString> folderNames_;
    bool isNoticePending_ = false;
    QDateTime activeDay_;
    std::optional<QString> lastClosedDate_;

    std::optional<Observation> observation_;
    bool keepsList_ = false;
    bool hasReadOnce_ = false;
};

}  // namespace wendril::stores
