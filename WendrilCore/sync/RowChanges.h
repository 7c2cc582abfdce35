#pragma once

#include "coding/Records.h"
#include "sql/Database.h"

#include <QStringList>

namespace wendril::RowChanges {

// Writes `after` over the row of `before` as a change: one UPDATE of the
// columns whose stored values differ, none when nothing differs. Values are
// compared in their row form, so two versions that store the same text are
// the same. Returns whether a statement ran.
template <class Record>
bool update(Database& db, const Record& before, const Record& after)
{
    static const QStringList names = Coding::columns<Record>();
    const Arguments old = Coding::rowValues(before);
    const Arguments fresh = Coding::rowValues(after);
    const QString key = Records::detail::primaryKey<Record>();
    QStringList assignments;
    Arguments values;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i] == key || old[size_t(i)] == fresh[size_t(i)])
            continue;
        assignments << QStringLiteral("\"%1\" = ?").arg(names[i]);
        values.push_back(fresh[size_t(i)]);
    }
    if (assignments.isEmpty())
        return false;
    // Column names come from the key list only; every value is bound.
    values.push_back(old[size_t(names.indexOf(key))]);
    db.execute(QStringLiteral("UPDATE \"%1\" SET %2 WHERE \"%3\" = ?")
                   .arg(QString::fromLatin1(Record::tableName), assignments.join(QLatin1String(", ")), key),
        values);
    return true;
}

}  // namespace wendril::RowChanges
