#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace wendril {

// The kinds of record a push sends, by the names its failure accounting
// files them under.
namespace PushKinds {
inline const QString folders = QStringLiteral("folders");
inline const QString projects = QStringLiteral("projects");
inline const QString goals = QStringLiteral("goals");
inline const QString goalReviews = QStringLiteral("goal reviews");
inline const QString followUps = QStringLiteral("follow-ups");
inline const QString tasks = QStringLiteral("tasks");
inline const QString repeats = QStringLiteral("repeats");
inline const QString memories = QStringLiteral("AI memories");
inline const QString activityLogs = QStringLiteral("activity logs");
inline const QString sessions = QStringLiteral("AI sessions");
inline const QString messages = QStringLiteral("AI messages");

// Every kind, in the order the cycle accounting walks them.
inline const QStringList& all()
{
    static const QStringList kinds{folders, projects, goals, goalReviews, followUps, tasks, repeats, memories,
        activityLogs, sessions, messages};
    return kinds;
}
}  // namespace PushKinds

// What one push filed as failing: the kinds, and per kind the reason of its
// last failure (a later failure of the same kind replaces the text).
struct PushLedger {
    QSet<QString> failedKinds;
    QMap<QString, QString> reasons;

    void file(const QString& kind, const QString& reason)
    {
        failedKinds.insert(kind);
        reasons.insert(kind, reason);
    }
    // A step's result: nothing to file when it returned no reason.
    void file(const QString& kind, const std::optional<QString>& reason)
    {
        if (reason)
            file(kind, *reason);
    }
};

}  // namespace wendril
