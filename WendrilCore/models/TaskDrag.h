#pragma once

#include <QString>
#include <QStringList>

namespace wendril {

// What a task drag carries: one task id per line of the dropped text.
namespace TaskDrag {

// The task ids in the texts of all dropped items, in order. Each text is
// split at every kind of line break; each piece is trimmed of tabs and
// spaces and dropped when nothing remains. Repeats stay: the receiver
// decides what a repeated id means.
QStringList ids(const QStringList& payloadTexts);

}  // namespace TaskDrag

}  // namespace wendril
