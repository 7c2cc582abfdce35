#pragma once

#include <QHash>
#include <QString>

namespace wendril {

// Where ids went when the backend re-keyed records made here, so that a held
// old id (an open editor, a picker's choice, a selection) still reaches its
// record. In memory only; one instance for goal ids, one for task ids.
struct GoalIdRedirects {
    QHash<QString, QString> forward;  // old id to the id that replaced it

    friend bool operator==(const GoalIdRedirects&, const GoalIdRedirects&) = default;

    // A later re-key of the same old id replaces the earlier target.
    void record(const QString& from, const QString& to);
    // The current id: the end of the chain from `id`. A cycle stops at the
    // last id before it would repeat.
    QString resolve(const QString& id) const;
    // The first id of the chain that leads to `id`, so a listed row keeps
    // its identity across re-keys. A cycle stops as `resolve` does.
    QString originalId(const QString& id) const;
};

}  // namespace wendril
