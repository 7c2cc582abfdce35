#pragma once

#include "assistant/ChipContext.h"
#include "models/IntegrationProvider.h"
#include "planning/TodayHeader.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace wendril {

class BriefEngine;
class Calendar;
class Clock;
class PreferenceStore;
class TaskActionHistory;
class ToastManager;
namespace stores {
class PastItsDayStore;
class TodayViewModel;
}  // namespace stores

// Which days the user settled, the first-day experience, the rituals' day
// strings and the one-time fix of the stored last close day.
class DaySettling : public QObject {
    Q_OBJECT

public:
    // What the settling reads and writes; the calendar is read afresh.
    struct Sources {
        BriefEngine& briefEngine;
        std::function<Calendar()> calendar;
        // The settled days are pruned against the active day at start.
        const Clock& clock;
        stores::PastItsDayStore& pastItsDay;
        PreferenceStore& preferences;
        ToastManager& toastManager;
        stores::TodayViewModel& todayVM;
        TaskActionHistory& undoHistory;
    };

    // Loads the settled days and decides whether Day One is running.
    DaySettling(Sources sources, bool hasRunBefore);

    const TodayHeader::SettledDays& settledDays() const { return settledDays_; }
    void setSettledDays(const TodayHeader::SettledDays& days);
    // Loads, migrates the old list form once, prunes and stores again.
    static TodayHeader::SettledDays storedSettledDays(
        PreferenceStore& preferences, const QDateTime& now, const Calendar& calendar);
    void settleDay(const QDateTime& day);
    void recordFullBig3(const QDateTime& day, int big3Rows, std::optional<int> undoStep);
    // The history's depth when its newest step changed one of the tasks.
    std::optional<int> undoStep(const QStringList& touching) const;
    void settledDaysAfterUndo();
    void pruneSettledDays();

    bool isDayOne() const { return isDayOne_; }
    // Day One is over once done, or when it never started on a machine where
    // the program ran before. Decides and records the start.
    static bool decideDayOne(PreferenceStore& preferences, bool hasRunBefore);
    void endDayOne(bool announcingFirstBig3);
    struct DayOneImport {
        IntegrationProvider provider;
        QDateTime startedAt;
        friend bool operator==(const DayOneImport&, const DayOneImport&) = default;
    };
    const std::optional<DayOneImport>& dayOneImport() const { return dayOneImport_; }
    void setDayOneImport(const std::optional<DayOneImport>& running);

    // The main window's stored day strings, read by the app-open sequence.
    std::optional<QString> lastClosedDate;
    std::optional<QString> lastWeeklyReviewDate;
    std::optional<QString> lastMorningPlanDate;
    void setLastClosedDate(const std::optional<QString>& day);
    void setLastMorningPlanDate(const std::optional<QString>& day);
    void setLastWeeklyReviewDate(const std::optional<QString>& day);
    std::optional<BriefMarkerPayload> briefMarkerPayload() const;
    static inline const QString lifecycleNormalizedKey = QStringLiteral("lifecycle.v2Normalized");
    static const QString& lastClosedDateKey;
    static inline const QString lastMorningPlanDateKey = QStringLiteral("lastMorningPlanDate");
    static void normalizeLifecycleStateIfNeeded(PreferenceStore& preferences, const QDateTime& now,
        const Calendar& calendar);

Q_SIGNALS:
    void settledDaysChanged();
    void isDayOneChanged();
    void dayOneImportChanged();
    void lastClosedDateChanged();
    void lastMorningPlanDateChanged();
    void lastWeeklyReviewDateChanged();

private:
    void persistSettledDays(const TodayHeader::SettledDays& before);

    Sources sources_;
    TodayHeader::SettledDays settledDays_;
    bool isDayOne_ = false;
    std::optional<DayOneImport> dayOneImport_;
};

}  // namespace wendril
