#pragma once

#include "coding/KeyList.h"
#include "coding/Records.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

namespace wendril {

// The user's decision on a suggestion, or the system's when it expires or is
// replaced. Rows and JSON carry its raw text.
enum class SuggestionStatus { Pending, Accepted, Declined, Expired, Superseded };

namespace SuggestionStatuses {

inline constexpr std::array<SuggestionStatus, 5> allCases = {SuggestionStatus::Pending, SuggestionStatus::Accepted,
    SuggestionStatus::Declined, SuggestionStatus::Expired, SuggestionStatus::Superseded};

QString rawValue(SuggestionStatus status);  // "pending", "accepted", "declined", "expired", "superseded"
// The status whose raw text is exactly `raw` (case-sensitive), else absent.
std::optional<SuggestionStatus> fromRawValue(const QString& raw);

}  // namespace SuggestionStatuses

// The day page, the store and the learning loop act on the status, so a
// stored or received text of no status fails the whole suggestion rather
// than being guessed.
template <>
struct ValueCodec<SuggestionStatus> {
    static SuggestionStatus read(const FieldInput& in);
    static SqlValue writeRow(SuggestionStatus v) { return SuggestionStatuses::rawValue(v); }
    static QJsonValue writeJson(SuggestionStatus v) { return SuggestionStatuses::rawValue(v); }
};

// Where a suggestion came from. Stored as text in the suggestion's `source`:
// "brief", "carry_over", "chat", or "connector:" and the connector's id.
class SuggestionSource {
public:
    enum class Kind { Connector, Brief, CarryOver, Chat };

    static SuggestionSource connector(const QString& connectorId) { return {Kind::Connector, connectorId}; }
    static SuggestionSource brief() { return {Kind::Brief, {}}; }
    static SuggestionSource carryOver() { return {Kind::CarryOver, {}}; }
    static SuggestionSource chat() { return {Kind::Chat, {}}; }

    Kind kind() const { return kind_; }
    // The connector's id; empty for every other kind.
    const QString& connectorId() const { return connectorId_; }

    QString rawValue() const;
    // Exact, case-sensitive and untrimmed. "connector:" takes everything
    // after it as the id, colons included, and needs a non-empty id.
    static std::optional<SuggestionSource> fromRawValue(const QString& raw);

    friend bool operator==(const SuggestionSource& a, const SuggestionSource& b)
    {
        return a.kind_ == b.kind_ && a.connectorId_ == b.connectorId_;
    }

    static inline const QString connectorPrefix = QStringLiteral("connector:");

private:
    SuggestionSource(Kind kind, QString connectorId) : kind_(kind), connectorId_(std::move(connectorId)) {}

    Kind kind_;
    QString connectorId_;  // empty unless `kind_` is Connector, so equality stays by kind
};

size_t qHash(const SuggestionSource& source, size_t seed = 0) noexcept;

// One suggested task ("ghost") waiting for the user's decision: a task
// carried over from an earlier day, a morning brief pick, a task proposed in
// a chat or found by a connector. Shown on the day page or in the Inbox until
// accepted (a real task is made), declined, expired or superseded.
//
// One key list serves the row (table "task_suggestion") and the JSON object.
// `source` keeps whatever text it was given or read, so a suggestion from a
// source this build does not know still reads and stores; only `sourceKind`
// is absent for it.
struct TaskSuggestion {
    // The day-plan sections a dated suggestion is meant for.
    struct TargetSection {
        static inline const QString big3 = QStringLiteral("big3");
        static inline const QString other = QStringLiteral("other");
        static inline const QString evening = QStringLiteral("evening");
    };

    QString id;
    std::optional<QString> date;  // "yyyy-MM-dd"; absent for an Inbox suggestion
    QString title;
    std::optional<QString> reason;  // shown to the user
    QString source;                 // a `SuggestionSource` raw value, or any text read
    std::optional<QString> sourceRef;  // carry-over and brief suggestions: the existing task's id
    std::optional<QString> targetSection;  // a `TargetSection`; absent for an undated suggestion
    std::optional<qint64> suggestedTaskType;  // in the task's codes: 0 a note
    std::optional<QString> parentableId;  // the pillar or project to file the new task under
    SuggestionStatus status = SuggestionStatus::Pending;
    QDateTime createdAt;
    std::optional<QDateTime> resolvedAt;  // when it left pending
    std::optional<QString> acceptedTaskId;  // the task made on acceptance
    std::optional<QString> goalId;

    static constexpr const char* tableName = "task_suggestion";
    static auto keys()
    {
        return std::make_tuple(field("id", &TaskSuggestion::id), field("date", &TaskSuggestion::date),
            field("title", &TaskSuggestion::title), field("reason", &TaskSuggestion::reason),
            field("source", &TaskSuggestion::source), field("status", &TaskSuggestion::status),
            field("source_ref", &TaskSuggestion::sourceRef), field("target_section", &TaskSuggestion::targetSection),
            field("suggested_task_type", &TaskSuggestion::suggestedTaskType),
            field("parentable_id", &TaskSuggestion::parentableId), field("created_at", &TaskSuggestion::createdAt),
            field("resolved_at", &TaskSuggestion::resolvedAt),
            field("accepted_task_id", &TaskSuggestion::acceptedTaskId), field("goal_id", &TaskSuggestion::goalId));
    }
    friend bool operator==(const TaskSuggestion&, const TaskSuggestion&) = default;

    // A suggestion from all of its parts, with a typed source stored as its
    // raw value.
    static TaskSuggestion make(const QString& id, const std::optional<QString>& date, const QString& title,
        const std::optional<QString>& reason, const SuggestionSource& source, const std::optional<QString>& sourceRef,
        const std::optional<QString>& targetSection, std::optional<qint64> suggestedTaskType,
        const std::optional<QString>& parentableId, SuggestionStatus status, const QDateTime& createdAt,
        const std::optional<QDateTime>& resolvedAt, const std::optional<QString>& acceptedTaskId,
        const std::optional<QString>& goalId);

    // The source as a `SuggestionSource`; absent when the text is none of its
    // forms.
    std::optional<SuggestionSource> sourceKind() const { return SuggestionSource::fromRawValue(source); }

    // The copy decided as `newStatus` at `time`, with `acceptedTaskId` set to
    // the given id (a stored one is cleared when none is given). Absent when
    // the suggestion is already decided or `newStatus` is pending: a decision
    // is final.
    std::optional<TaskSuggestion> resolving(SuggestionStatus newStatus, const QDateTime& time,
        const std::optional<QString>& acceptedTaskId) const;
};

}  // namespace wendril

WENDRIL_EXTERN_RECORD_FUNCTIONS(wendril::TaskSuggestion);
