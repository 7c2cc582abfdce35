#pragma once

// The live state of the active day's page: its plan, the candidates, the
// carry-over leftovers, the names of every shown task's home, whether the
// day has calendar events, and the day markers other parts keep current.
// Three observations, all bound to the active day captured when they
// started; a day change restarts them. One model for the signed-in life of
// the application; main thread.

#include "database/DatabaseManager.h"
#include "models/TaskSuggestion.h"
#include "models/WendrilTask.h"
#include "planning/DayPlanBuckets.h"
#include "planning/LongCarry.h"
#include "planning/TodayHeaderRows.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "sql/DatabaseWriter.h"
#include "stores/DayContents.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace wendril::stores {

class TodayViewModel : public QObject {
    Q_OBJECT

public:
    // What the day-contents observation reads.
    struct Contents {
        DayContents day;
        bool hasEarlierBig3 = false;
        friend bool operator==(const Contents&, const Contents&) = default;
    };

    // What the carry-over observation reads.
    struct Carry {
        std::vector<TaskSuggestion> suggestions;  // pending, oldest first
        std::vector<WendrilTask> tasks;           // those the suggestions point to
        LongCarry::CarryCounts carriedDays;
        QSet<QString> dropRefusedIds;
        friend bool operator==(const Carry&, const Carry&) = default;
    };

    // `preferences` holds the weekly review's schedule.
    TodayViewModel(DatabaseManager& db, const Clock& clock, std::function<Calendar()> calendar,
        const PreferenceStore& preferences, QObject* parent = nullptr);

    // Each runs in the caller's read; database errors go to the caller.
    static Contents fetchContents(
        Database& db, const QDateTime& dayStart, const QDateTime& dayEnd, const Calendar& calendar);
    static Carry fetchCarry(Database& db, const QString& dayString, const Calendar& calendar);

    const std::vector<WendrilTask>& candidates() const { return candidates_; }
    const DayPlanBuckets& plan() const { return plan_; }
    const std::vector<TaskSuggestion>& carrySuggestions() const { return carrySuggestions_; }
    const QString& carrySourcePhrase() const { return carrySourcePhrase_; }
    const LongCarry::CarryCounts& carriedDays() const { return carriedDays_; }
    const QSet<QString>& dropRefusedIds() const { return dropRefusedIds_; }
    const QHash<QString, WendrilTask>& carryTasks() const { return carryTasks_; }
    const QHash<QString, QString>& projectGoalIds() const { return projectGoalIds_; }
    bool hasEvents() const { return hasEvents_; }
    bool hasEarlierBig3() const { return hasEarlierBig3_; }
    const std::optional<QString>& historyStartDay() const { return historyStartDay_; }
    const std::optional<QString>& lastMorningPlanDate() const { return lastMorningPlanDate_; }
    const std::optional<QString>& lastWeeklyReviewDate() const { return lastWeeklyReviewDate_; }
    const std::optional<QString>& lastClosedDate() const { return lastClosedDate_; }
    const QDateTime& todayAnchor() const { return todayAnchor_; }
    const QHash<QString, QString>& folderNames() const { return folderNames_; }
    const QHash<QString, QString>& projectNames() const { return projectNames_; }

    // The carry suggestions whose task is known, in order.
    std::vector<TodayHeader::Leftover> leftovers() const;
    // Whether the weekly review is due now. It changes with the last review
    // date, the history's start, the day and the review's schedule in the
    // preferences; `isWeeklyReviewPendingChanged` tells of each change.
    bool isWeeklyReviewPending() const;

    // The day markers ("yyyy-MM-dd"), kept current by the application.
    void setHistoryStartDay(const std::optional<QString>& day);
    void setLastMorningPlanDate(const std::optional<QString>& day);
    void setLastWeeklyReviewDate(const std::optional<QString>& day);
    void setLastClosedDate(const std::optional<QString>& day);

    // Moves to the active day of the clock's moment and restarts the
    // observations, unless that is still the day shown.
    void dayDidChange();

Q_SIGNALS:
    void candidatesChanged();
    void planChanged();
    void carrySuggestionsChanged();
    void carrySourcePhraseChanged();
    void carriedDaysChanged();
    void dropRefusedIdsChanged();
    void carryTasksChanged();
    void projectGoalIdsChanged();
    void hasEventsChanged();
    void hasEarlierBig3Changed();
    void historyStartDayChanged();
    void lastMorningPlanDateChanged();
    void lastWeeklyReviewDateChanged();
    void lastClosedDateChanged();
    void todayAnchorChanged();
    void folderNamesChanged();
    void projectNamesChanged();
    void isWeeklyReviewPendingChanged();

private:
    void startObserving();
    void refreshWeeklyReviewPending();
    void processTasks(const std::vector<WendrilTask>& placed, const std::vector<WendrilTask>& candidates,
        const QHash<QString, QString>& pillarNames, const QHash<QString, DayProject>& projects);
    void applyContents(const Contents& contents);
    void applyCarry(const Carry& carry, const QDateTime& anchor, const Calendar& calendar);

    DatabaseManager& db_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    const PreferenceStore& preferences_;

    std::vector<WendrilTask> candidates_;
    DayPlanBuckets plan_;
    std::vector<TaskSuggestion> carrySuggestions_;
    QString carrySourcePhrase_;
    LongCarry::CarryCounts carriedDays_;
    QSet<QString> dropRefusedIds_;
    QHash<QString, WendrilTask> carryTasks_;
    QHash<QString, QString> projectGoalIds_;
    bool hasEvents_ = false;
    bool hasEarlierBig3_ = false;
    std::optional<QString> historyStartDay_;
    std::optional<QString> lastMorningPlanDate_;
    std::optional<QString> lastWeeklyReviewDate_;
    std::optional<QString> lastClosedDate_;
    QDateTime todayAnchor_;
    QHash<QString, QString> folderNames_;
    QHash<QString, QString> projectNames_;
    // The pending state last told.
    bool weeklyReviewPending_ = false;

    std::optional<Observation> taskObservation_;
    std::optional<Observation> eventObservation_;
    std::optional<Observation> suggestionObservation_;
};

}  // namespace wendril::stores
