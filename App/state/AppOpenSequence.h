#pragma once

#include "database/DatabaseManager.h"

#include <QObject>

#include <optional>

namespace wendril {

class AppState;

// The situation the user opens the program into, decided once per launch.
struct AppOpenState {
    enum class Kind { UnclosedDays, WelcomeBack, FirstRun, WeeklyReviewPending, MorningPlanning, AlreadyPlanned };
    Kind kind = Kind::MorningPlanning;
    // Unresolved days: 1 or 2 for UnclosedDays, 3 to 7 for WelcomeBack.
    int days = 0;

    friend bool operator==(const AppOpenState&, const AppOpenState&) = default;
};

// Records the launch situation for the assistant's panel; it starts no ritual
// and opens nothing by itself.
class AppOpenSequence : public QObject {
    Q_OBJECT

public:
    static constexpr int lookbackDays = 7;
    static inline const QString onboardingCompletedKey = QStringLiteral("settings.onboardingCompleted");

    explicit AppOpenSequence(DatabaseManager& db, QObject* parent = nullptr);

    const std::optional<AppOpenState>& detectedState() const { return detectedState_; }
    bool hasRun() const { return hasRun_; }

    // Once per launch; with the assistant off nothing is detected, and a
    // later switch-on does not evaluate again.
    void evaluate(AppState& appState);
    // The rules behind `evaluate`; the first that applies wins.
    AppOpenState detect(AppState& appState) const;

Q_SIGNALS:
    void detectedStateChanged();

private:
    DatabaseManager& db_;
    std::optional<AppOpenState> detectedState_;
    bool hasRun_ = false;
};

}  // namespace wendril
