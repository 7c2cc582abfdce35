#pragma once

#include <QSet>
#include <QString>

namespace wendril::ToolPartition {

// The built-in tools that only read, so several of them may run at once.
// Built once on first use; any thread may read it.
const QSet<QString>& defaultSafeTools();

}  // namespace wendril::ToolPartition
