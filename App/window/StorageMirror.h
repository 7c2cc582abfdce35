#pragma once

// Keeps the main window's stored choices and the application state in step
// while the window is shown. The window copies the stored values into the
// state once (`copyIntoState`), then attaches the mirrors: from then on every
// change of the state is written back, and when one of the day's ritual
// marks (morning planning, evening close, weekly review) becomes a new day,
// the completion is recorded. Attaching after the copy means a launch
// records no ritual of its own.

#include "platform/PreferenceStore.h"

#include <QObject>
#include <QTimer>

#include <functional>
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

    // Where a completed ritual is recorded (the usage events by default).
    using Recorder = std::function<void(Ritual ritual)>;

    StorageMirror(AppState& state, PreferenceStore& preferences, QObject* parent = nullptr);

    void setRecorder(Recorder recorder) { recorder_ = std::move(recorder); }

    // The stored values into the state (run once, when the window shows).
    void copyIntoState();
    // From now on, changes are mirrored; values present now are not.
    void attach();
    bool isAttached() const { return attached_; }

    // The ritual marks are plain values the rituals assign: the mirror looks
    // at them on a short timer (and whenever asked) and acts on a change.
    void checkRitualMarks();

private:
    void ritualMarkChanged(Ritual ritual, const std::optional<QString>& old, const std::optional<QString>& now);
    void record(Ritual ritual);

    AppState& state_;
    PreferenceStore& preferences_;
    Recorder recorder_;
    QTimer poll_;
    bool attached_ = false;
    std::optional<QString> seenMorning_;
    std::optional<QString> seenEvening_;
    std::optional<QString> seenWeekly_;
};

}  // namespace window
}  // namespace wendril
