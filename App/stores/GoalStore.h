#pragma once

#include "database/DatabaseManager.h"
#include "goals/GoalIdRedirects.h"
#include "models/Goal.h"
#include "sql/DatabaseWriter.h"
#include "writes/GoalWrites.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace wendril {

// The live goals, the goal writes of the views, and the ids the server gave
// goals made here (so a held old id still reaches its goal). Main thread.
class GoalStore : public QObject {
    Q_OBJECT

public:
    // Why a goal write did not happen, in the words shown to the user.
    struct Failure {
        QString reason;
        friend bool operator==(const Failure&, const Failure&) = default;
    };
    using Result = std::variant<GoalWrites::Change, Failure>;

    static inline const QString saveFailedReason = QStringLiteral("Couldn't save the goal.");

    explicit GoalStore(DatabaseManager& db, QObject* parent = nullptr);

    void startObservation();
    const std::vector<Goal>& goals() const { return goals_; }
    const GoalIdRedirects& idRedirects() const { return idRedirects_; }
    void recordRekey(const QString& from, const QString& to);

    // Runs one goal write in one transaction. A refusal of the goal rules
    // comes back with its sentence; any other failure is logged under
    // `name` and answered with `saveFailedReason`; either way nothing is
    // written.
    Result perform(const QString& name, const std::function<GoalWrites::Change(Database&)>& body);

Q_SIGNALS:
    void goalsChanged();

private:
    DatabaseManager& db_;
    std::vector<Goal> goals_;
    GoalIdRedirects idRedirects_;
    std::optional<Observation> observation_;
};

}  // namespace wendril
