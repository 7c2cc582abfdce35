/*
 * Turns suggestion statuses and sources into the text kept in rows and JSON and back, and builds
 * and decides suggestions. The two kinds of text are read with different strictness: an unknown
 * status fails the read, while an unknown source merely gives no typed value. A decision never
 * changes the suggestion it is asked of; it yields a changed copy.
 */
#include "models/TaskSuggestion.h"

namespace wendril {

namespace SuggestionStatuses {

QString rawValue(SuggestionStatus status)
{
    switch (status) {
    case SuggestionStatus::Pending: return QStringLiteral("pending");
    case SuggestionStatus::Accepted: return QStringLiteral("accepted");
    case SuggestionStatus::Declined: return QStringLiteral("declined");
    case SuggestionStatus::Expired: return QStringLiteral("expired");
    case SuggestionStatus::Superseded: return QStringLiteral("superseded");
    }
    // Reached only by a value that is none of the enumerators, which gives a null string.
    return {};
}

std::optional<SuggestionStatus> fromRawValue(const QString& raw)
{
    // Searching through rawValue() keeps each spelling in one place. A new status must also be
    // added to `allCases`, or its text could be written but not read back.
    for (SuggestionStatus status : allCases) {
        if (rawValue(status) == raw)
            return status;
    }
    return std::nullopt;
}

}  // namespace SuggestionStatuses

SuggestionStatus ValueCodec<SuggestionStatus>::read(const FieldInput& in)
{
    const QString raw = Kinds::text(in);
    if (std::optional<SuggestionStatus> status = SuggestionStatuses::fromRawValue(raw))
        return *status;
    // Nothing is returned after this call, so the function relies on fail() not coming back.
    in.fail(QStringLiteral("unknown suggestion status \"%1\"").arg(raw));
}

QString SuggestionSource::rawValue() const
{
    switch (kind_) {
    case Kind::Connector: return connectorPrefix + connectorId_;
    case Kind::Brief: return QStringLiteral("brief");
    case Kind::CarryOver: return QStringLiteral("carry_over");
    case Kind::Chat: return QStringLiteral("chat");
    }
    return {};
}

std::optional<SuggestionSource> SuggestionSource::fromRawValue(const QString& raw)
{
    if (raw == QLatin1String("brief"))
        return brief();
    if (raw == QLatin1String("carry_over"))
        return carryOver();
    if (raw == QLatin1String("chat"))
        return chat();
    if (raw.startsWith(connectorPrefix)) {
        // Only the ten characters of the prefix are cut, so "connector:a:b" gives the id "a:b".
        const QString connectorId = raw.mid(connectorPrefix.size());
        if (connectorId.isEmpty())
            return std::nullopt;
        return connector(connectorId);
    }
    return std::nullopt;
}

size_t qHash(const SuggestionSource& source, size_t seed) noexcept
{
    // Hashes the same two fields that operator== compares, so equal sources get equal hashes.
    return qHashMulti(seed, int(source.kind()), source.connectorId());
}

TaskSuggestion TaskSuggestion::make(const QString& id, const std::optional<QString>& date, const QString& title,
    const std::optional<QString>& reason, const SuggestionSource& source, const std::optional<QString>& sourceRef,
    const std::optional<QString>& targetSection, std::optional<qint64> suggestedTaskType,
    const std::optional<QString>& parentableId, SuggestionStatus status, const QDateTime& createdAt,
    const std::optional<QDateTime>& resolvedAt, const std::optional<QString>& acceptedTaskId,
    const std::optional<QString>& goalId)
{
    // Designated initializers must follow the order in which the struct declares its fields, so
    // reordering them there means reordering them here.
    return TaskSuggestion{.id = id,
        .date = date,
        .title = title,
        .reason = reason,
        .source = source.rawValue(),
        .sourceRef = sourceRef,
        .targetSection = targetSection,
        .suggestedTaskType = suggestedTaskType,
        .parentableId = parentableId,
        .status = status,
        .createdAt = createdAt,
        .resolvedAt = resolvedAt,
        .acceptedTaskId = acceptedTaskId,
        .goalId = goalId};
}

std::optional<TaskSuggestion> TaskSuggestion::resolving(SuggestionStatus newStatus, const QDateTime& time,
    const std::optional<QString>& acceptedTaskId) const
{
    if (status != SuggestionStatus::Pending || newStatus == SuggestionStatus::Pending)
        return std::nullopt;
    TaskSuggestion resolved = *this;
    resolved.status = newStatus;
    resolved.resolvedAt = time;
    // Assigned even when absent, so the copy never keeps an id from before this decision.
    resolved.acceptedTaskId = acceptedTaskId;
    return resolved;
}

}  // namespace wendril

WENDRIL_INSTANTIATE_RECORD_FUNCTIONS(wendril::TaskSuggestion);
