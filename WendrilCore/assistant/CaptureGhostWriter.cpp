#include "assistant/CaptureGhostWriter.h"

#include "coding/Records.h"
#include "sql/Database.h"

#include <QUuid>

namespace wendril::CaptureGhostWriter {

namespace {

const QString blockingQuery = QStringLiteral(
    "SELECT DISTINCT source_ref FROM task_suggestion\n"
    "WHERE date IS NULL AND target_section IS NULL AND source_ref IS NOT NULL\n"
    "  AND status IN ('declined', 'pending', 'accepted')");

}  // namespace

QSet<QString> blockedRefs(Database& db)
{
    const std::vector<QString> refs = db.fetchColumn<QString>(blockingQuery);
    return QSet<QString>(refs.cbegin(), refs.cend());
}

std::vector<TaskSuggestion> rows(
    const std::vector<Proposed>& proposed, const QSet<QString>& blockedRefs, const QDateTime& now)
{
    std::vector<TaskSuggestion> result;
    for (const Proposed& proposal : proposed) {
        const QString title = proposal.title.trimmed();
        if (title.isEmpty())
            continue;
        std::optional<QString> sourceRef = proposal.sourceRef;
        if (sourceRef && sourceRef->isEmpty())
            sourceRef.reset();
        if (sourceRef && blockedRefs.contains(*sourceRef))
            continue;
        TaskSuggestion row;
        row.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        row.title = title;
        row.reason = proposal.reason;
        row.source = SuggestionSource::chat().rawValue();
        row.sourceRef = sourceRef;
        row.status = SuggestionStatus::Pending;
        row.createdAt = now;
        result.push_back(std::move(row));
    }
    return result;
}

int write(Database& db, const std::vector<Proposed>& proposed, const QDateTime& now)
{
    const std::vector<TaskSuggestion> built = rows(proposed, blockedRefs(db), now);
    for (const TaskSuggestion& row : built)
        Records::insert(db, row);
    return int(built.size());
}

}  // namespace wendril::CaptureGhostWriter
