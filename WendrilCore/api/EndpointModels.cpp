#include "api/EndpointModels.h"

namespace wendril {

QString wireName(FeedbackCategory category)
{
    switch (category) {
    case FeedbackCategory::Bug:
        return QStringLiteral("bug");
    case FeedbackCategory::Idea:
        return QStringLiteral("idea");
    case FeedbackCategory::Other:
        break;
    }
    return QStringLiteral("other");
}

QMap<QString, QString> FeedbackDiagnostics::payload() const
{
    QMap<QString, QString> map{{QStringLiteral("sync_state"), syncSummary}};
    if (crashSummary)
        map.insert(QStringLiteral("last_crash"), *crashSummary);
    return map;
}

}  // namespace wendril
