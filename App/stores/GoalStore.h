#pragma once

#include "database/DatabaseManager.h"
#include "goals/GoalIdRedirects.h"
#include "goals/GoalRules.h"
#include "models/Goal.h"
#include "platform/Clock.h"
#include "sql/DatabaseWriter.h"
#include "writes/GoalWrites.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace wendril {

// The live goals, the one door every goal write of the application goes
// through, and the ids the server gave goals made here (so a held old id
// still reaches its goal). Each write is one transaction; the goal list is
// the database observation's, never patched by a write. Main thread.
class GoalStore : public QObject {
    Q_OBJECT

public:
    // Why a goal write did not happen. `reason` is the sentence the user
    // reads; a missing pillar is named by its name, never by its id.
    struct Failure {
        enum class Kind { Rule, PillarNotFound, NotFound, Database };
        Kind kind = Kind::Database;
        std::optional<GoalRuleError> rule;
        QString pillarId;
        QString reason;

        static Failure ruleFailure(GoalRuleError error);
        static Failure pillarNotFound(const QString& pillarId, const std::optional<QString>& pillarName);
        static Failure notFound();
        static Failure database();

        // The same case with the same payload; the sentence follows from it.
        friend bool operator==(const Failure& a, const Failure& b)
        {
            return a.kind == b.kind && a.rule == b.rule && a.pillarId == b.pillarId;
        }
    };
    using Result = std::variant<GoalWrites::Change, Failure>;

    static inline const QString saveFailedReason = QStringLiteral("The goal could not be saved.");
    static inline const QString thisPillarName = QStringLiteral("this pillar");

    // Starts observing at once: `goals()` is filled when this returns.
    explicit GoalStore(DatabaseManager& db, const Clock& clock = Clock::system(), QObject* parent = nullptr);

    const std::vector<Goal>& goals() const { return goals_; }
    const GoalIdRedirects& idRedirects() const { return idRedirects_; }
    void recordRekey(const QString& from, const QString& to);

    // The new goal's id (a fresh lowercase UUID), or why it was refused.
    std::variant<QString, Failure> createGoal(const QString& description, const std::optional<QString>& folderId,
        GoalStatus status, std::optional<qint64> year, bool isFocus, const std::optional<QString>& notes = std::nullopt,
        const std::optional<double>& sortIndex = std::nullopt);
    // The id may be one the server has since replaced.
    Result update(const QString& id, const GoalChange& change);
    std::variant<Goal, Failure> deleteGoal(const QString& id);
    // Stars or unstars; any failure comes back, so the star can say so.
    std::optional<Failure> setFocus(const QString& id, bool isFocus);

    // Runs one goal write in one transaction. A refusal of the goal writes
    // comes back as its failure; any other error is logged under `name`
    // ("GoalStore update error") and answered `database`; either way
    // nothing is written.
    template <class T>
    std::variant<T, Failure> perform(const QString& name, const std::function<T(Database&)>& body);
    Result perform(const QString& name, const std::function<GoalWrites::Change(Database&)>& body)
    {
        return perform<GoalWrites::Change>(name, body);
    }

Q_SIGNALS:
    void goalsChanged();
    void idRedirectsChanged();

private:
    void startObservation();
    Failure failureOf(const GoalWrites::WriteError& error);
    static void logFailure(const QString& name, const char* error);

    DatabaseManager& db_;
    const Clock& clock_;
    std::vector<Goal> goals_;
    GoalIdRedirects idRedirects_;
    std::optional<Observation> observation_;
};

template <class T>
std::variant<T, GoalStore::Failure> GoalStore::perform(const QString& name, const std::function<T(Database&)>& body)
{
    try {
        return db_.dbWriter().write([&body](Database& db) { return body(db); });
    } catch (const GoalWrites::WriteError& error) {
        return failureOf(error);
    } catch (const std::exception& error) {
        logFailure(name, error.what());
        return Failure::database();
    }
}

}  // namespace wendril
