#include "sync/PermanentDelete.h"

namespace wendril::PermanentDelete {

// TODO(skeleton)
int BatchResult::deletedCount() const { return 0; }
QList<KeepReason> BatchResult::keptReasons() const { return {}; }
Outcome outcomeForResponse(const QJsonObject&) { return Outcome::deleted(); }
Outcome outcomeForError(const std::exception_ptr&) { return Outcome::keptFor(KeepReason::offline()); }
std::optional<QString> message(const Outcome&, const QString&) { return std::nullopt; }
QString message(const BatchResult&) { return {}; }
QString describe(const Outcome&) { return {}; }

}  // namespace wendril::PermanentDelete
