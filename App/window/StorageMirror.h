#pragma once

// Keeps the main window's stored choices and the application state in step
// while the window is shown. The window copies the stored values into the
// state once (`copyIntoState`), then attaches the mirrors: from then on every
// change of the state is written back, and when one of the day's ritual
// marks (morning planning, evening close, weekly review) becomes a new day,
// the completion is played and recorded. Attaching after the copy means a
// launch records no ritual of its own.

#include "platform/PreferenceStore.h"

#include <QObject>

#include <optional>

namespace wendril {

class AppState;

namespace window {

class StorageMirror : public QObject {
    Q_OBJECT

public:
    inline static const QString lastClosedDateKey = QStringLiteral("lastClosedDate");
    inline static const QString lastWeeklyReviewDateKey = QStringLiteral("lastWeeklyReviewDate");
    inline static const QString lastMorningPlanDateKey = QStringLiteral("lastMorningPlanDate");
    inline static const QString powerModeKey = QStringLiteral("settings.powerMode");
    inline static const QString pemmoEnabledKey = QStringLiteral("settings.pemmoEnabled");

    enum class Ritual { MorningPlan, EveningClose, WeeklyReview };

    StorageMirror(AppState& state, PreferenceStore& preferences, QObject* parent = nullptr);

    // The stored values into the state (run once, when the window shows).
    void copyIntoState();
    // From now on, changes are mirrored; values present now are not.
    void attach();
    bool isAttached() const { return attached_; }

private:
    void ritualMarkChanged(Ritual ritual);
    void record(Ritual ritual);

    AppState& state_;
    PreferenceStore& preferences_;
    bool attached_ = false;
    // Each mark as last mirrored, to tell a new day from the same one.
    std::optional<QString> seenMorning_;
    std::optional<QString> seenEvening_;
    std::optional<QString> seenWeekly_;
};

}  // namespace window
}  // namespace wendril
