/*
 * Answers questions about a set of selected tasks by counting matching rows in the task table, and
 * words the toast for what a batch action changed. Both checks settle an empty set before touching
 * the database and share one note-counting query. The toast is worded from its arguments alone.
 */
#include "planning/BatchSelectionRules.h"

#include "sql/SqlText.h"

namespace wendril::BatchSelectionRules {

namespace {

// A note is a task of type 0; any other type, or none, is an ordinary task.
constexpr int noteTaskType = 0;

// The ids travel as one JSON parameter that json_each unpacks, so the same SQL text serves a set
// of any size.
qint64 noteCount(Database& db, const QString& idsJson)
{
    static const QString sql = QStringLiteral(
        "SELECT COUNT(*) FROM task WHERE id IN (SELECT value FROM json_each(?)) AND task_type = ?");
    return db.fetchValue<qint64>(sql, {idsJson, noteTaskType}).value_or(0);
}

}  // namespace

bool includesNote(Database& db, const QSet<QString>& ids)
{
    if (ids.isEmpty())
        return false;
    return noteCount(db, SqlText::jsonArray(ids)) > 0;
}

bool allNotes(Database& db, const QSet<QString>& ids)
{
    if (ids.isEmpty())
        return false;
    const QString idsJson = SqlText::jsonArray(ids);
    static const QString existingSql =
        QStringLiteral("SELECT COUNT(*) FROM task WHERE id IN (SELECT value FROM json_each(?))");
    const qint64 existing = db.fetchValue<qint64>(existingSql, {idsJson}).value_or(0);
    // Three ids with two rows in the table give 2 against 3 and so false, even if both rows are
    // notes.
    if (existing == 0 || existing != ids.size())
        return false;
    return noteCount(db, idsJson) == existing;
}

QString pickerToast(Picker picker, qint64 changed, bool allNotes)
{
    // The notes flag matters only in this branch; once something changed, the wording ignores it.
    if (changed <= 0) {
        switch (picker) {
        case Picker::When:
            return allNotes ? notesHaveNoDay : alreadyOnThatDay;
        case Picker::Deadline:
            return allNotes ? notesHaveNoDeadline : alreadyDueThatDay;
        case Picker::Move:
            return alreadyThere;
        }
        return alreadyThere;
    }
    QString prefix;
    switch (picker) {
    case Picker::When:
        prefix = QStringLiteral("Scheduled ");
        break;
    case Picker::Deadline:
        prefix = QStringLiteral("Set deadline on ");
        break;
    case Picker::Move:
        prefix = QStringLiteral("Moved ");
        break;
    }
    const QString count = changed == 1 ? QStringLiteral("1 task") : QString::number(changed) + QStringLiteral(" tasks");
    return prefix + count;
}

}  // namespace wendril::BatchSelectionRules
