#pragma once

#include "goals/GoalRules.h"
#include "models/Goal.h"
#include "sql/Database.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

namespace wendril {

// Every local write of goals. Each runs inside the caller's write transaction
// (never its own), marks the goal dirty for the push, and checks everything
// before it writes a row, so a refusal leaves the database untouched.
// Database errors pass through unchanged.
namespace GoalWrites {

// A refusal with its sentence for the user and its code for tools.
class WriteError : public std::exception {
public:
    enum class Kind { PillarNotFound, Rule, NotFound };

    static inline const QString notFoundReason = QStringLiteral("No goal found with that id.");

    static WriteError pillarNotFound(const QString& pillarId) { return WriteError(Kind::PillarNotFound, pillarId, {}); }
    static WriteError rule(GoalRuleError error) { return WriteError(Kind::Rule, {}, error); }
    static WriteError notFound() { return WriteError(Kind::NotFound, {}, {}); }

    Kind kind() const { return kind_; }
    // The pillar id the caller passed, for `PillarNotFound`.
    const QString& pillarId() const { return pillarId_; }
    // The refusal of the goal rules, for `Rule`.
    std::optional<GoalRuleError> ruleError() const { return ruleError_; }
    const QString& reason() const { return reason_; }
    QString code() const;
    const char* what() const noexcept override { return utf8_.constData(); }

    friend bool operator==(const WriteError& a, const WriteError& b)
    {
        return a.kind_ == b.kind_ && a.pillarId_ == b.pillarId_ && a.ruleError_ == b.ruleError_;
    }

private:
    WriteError(Kind kind, QString pillarId, std::optional<GoalRuleError> ruleError);

    Kind kind_;
    QString pillarId_;
    std::optional<GoalRuleError> ruleError_;
    QString reason_;
    QByteArray utf8_;
};

// The result of an edit: `after` equals `before` when nothing changed.
struct Change {
    Goal before;
    Goal after;
    bool changed = false;

    friend bool operator==(const Change&, const Change&) = default;
};

// Inserts a new goal, open unless `status` says otherwise, starred only when
// `isFocus` is asked and the focus rule allows it.
Goal create(Database& db, const QString& description, const std::optional<QString>& folderId, GoalStatus status,
    std::optional<qint64> year, bool isFocus, const std::optional<QString>& notes, std::optional<double> sortIndex,
    const std::optional<QString>& userId, const QString& id, const QDateTime& now);

// Applies the edit under the goal rules; an edit that changes nothing writes
// nothing and leaves the dirty mark alone.
Change update(Database& db, const QString& id, const GoalChange& change, const QDateTime& now);

// Deletes the goal softly and unlinks its tasks (marked for the push) and its
// projects.
Goal remove(Database& db, const QString& id, const QDateTime& now);

// The goal with that id unless it is deleted, whatever its status or title.
Goal liveGoal(Database& db, const QString& id);

}  // namespace GoalWrites

}  // namespace wendril
