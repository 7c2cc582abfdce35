#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace wendril {

// What a task drag carries: one task id per line of the dropped text.
namespace TaskDrag {

// The ids a drag of `dragged` carries: the whole selection when the row is
// part of a selection of several (in the list's order, then the selected ids
// the list lacks in scalar order), else the row alone.
QStringList ids(const QString& dragged, const QSet<QString>& selection, const QStringList& order);

// The drag text: the ids one per line, with no line break at the end.
QString payload(const QStringList& ids);

// What the dragged image says: the dragged task's title for one id, else
// the count and " tasks".
QString label(const QStringList& ids, const QString& draggedTitle);

// The task ids in the texts of all dropped items, in order. Each text is
// split at every kind of line break; each piece is trimmed of tabs and
// spaces and dropped when nothing remains. Repeats stay: the receiver
// decides what a repeated id means.
QStringList ids(const QStringList& payloadTexts);

}  // namespace TaskDrag

}  // namespace wendril
