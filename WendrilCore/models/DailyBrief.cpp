/*
 * Converts brief statuses to and from their stored text, and makes decoding fail on text that
 * matches none.
 */
#include "models/DailyBrief.h"


namespace wendril {

namespace BriefStatuses {

QString rawValue(BriefStatus status)
{
    switch (status) {
    case BriefStatus::Generated: return QStringLiteral("generated");
    case BriefStatus::SkippedEmpty: return QStringLiteral("skipped_empty");
    case BriefStatus::Failed: return QStringLiteral("failed");
    }
    return {};
}

std::optional<BriefStatus> fromRawValue(const QString& raw)
{
    // Compares against `rawValue`, so each spelling is written once. A status left out of
    // `allCases` could be written but not read back.
    for (BriefStatus status : allCases) {
        if (rawValue(status) == raw)
            return status;
    }
    return std::nullopt;
}

}  // namespace BriefStatuses

BriefStatus ValueCodec<BriefStatus>::read(const FieldInput& in)
{
    const QString raw = Kinds::text(in);
    if (std::optional<BriefStatus> status = BriefStatuses::fromRawValue(raw))
        return *status;
    in.fail(QStringLiteral("unknown brief status \"%1\"").arg(raw));
}

}  // namespace wendril
