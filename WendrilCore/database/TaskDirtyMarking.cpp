#include "database/TaskDirtyMarking.h"

#include "coding/Records.h"
#include "sql/Database.h"

namespace wendril::TaskDirtyMarking {

namespace {

struct ColumnChanges {
    QStringList names;
    Arguments values;
};

// Compared as row values, the form they are stored in: two versions that
// store the same text or number are the same, whatever their in-memory form.
ColumnChanges columnChanges(const WendrilTask& before, const WendrilTask& after)
{
    static const QStringList names = Coding::columns<WendrilTask>();
    const Arguments old = Coding::rowValues(before);
    Arguments fresh = Coding::rowValues(after);
    ColumnChanges changes;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i] == QLatin1String("id") || old[size_t(i)] == fresh[size_t(i)])
            continue;
        changes.names << names[i];
        changes.values.push_back(std::move(fresh[size_t(i)]));
    }
    return changes;
}

}  // namespace

QStringList changedColumns(const WendrilTask& before, const WendrilTask& after)
{
    return columnChanges(before, after).names;
}

bool saveChangedColumns(Database& db, const WendrilTask& before, const WendrilTask& after)
{
    ColumnChanges changes = columnChanges(before, after);
    if (changes.names.isEmpty())
        return false;
    // Column names come from the key list only; every value is bound.
    QStringList assignments;
    for (const QString& name : changes.names)
        assignments << QStringLiteral("\"%1\" = ?").arg(name);
    const QString sql = QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"id\" = ?")
                            .arg(QString::fromLatin1(WendrilTask::tableName), assignments.join(QLatin1String(", ")));
    changes.values.push_back(before.id);
    db.execute(sql, changes.values);
    return true;
}

}  // namespace wendril::TaskDirtyMarking
