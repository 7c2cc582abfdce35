#pragma once

#include "coding/KeyList.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

namespace wendril {

// How a morning brief run ended. Rows carry its raw text.
enum class BriefStatus { Generated, SkippedEmpty, Failed };

namespace BriefStatuses {

inline constexpr std::array<BriefStatus, 3> allCases = {BriefStatus::Generated, BriefStatus::SkippedEmpty,
    BriefStatus::Failed};

QString rawValue(BriefStatus status);  // "generated", "skipped_empty", "failed"
// The status whose raw text is exactly `raw` (case-sensitive), else absent.
std::optional<BriefStatus> fromRawValue(const QString& raw);

}  // namespace BriefStatuses

// The brief engine acts on the status, so a row with any other text fails.
template <>
struct ValueCodec<BriefStatus> {
    static BriefStatus read(const FieldInput& in);
    static SqlValue writeRow(BriefStatus v) { return BriefStatuses::rawValue(v); }
    static QJsonValue writeJson(BriefStatus v) { return BriefStatuses::rawValue(v); }
};

// The stored morning brief of one day, written by the brief engine when a
// run ends. The record stays on this device: its key list serves the row
// (table "daily_brief") only.
struct DailyBrief {
    QString date;                    // "yyyy-MM-dd"; the record's identity
    std::optional<QString> content;  // the brief's stored JSON (brief/BriefContent), with "generated" only
    QDateTime generatedAt;           // when the run ended
    std::optional<QString> model;    // absent when the run ended before a model was asked
    BriefStatus status = BriefStatus::Generated;
    std::optional<QString> error;  // the sentence shown for a failed run

    static constexpr const char* tableName = "daily_brief";
    static constexpr const char* primaryKey = "date";
    static auto keys()
    {
        return std::make_tuple(field("date", &DailyBrief::date), field("content", &DailyBrief::content),
            field("model", &DailyBrief::model), field("status", &DailyBrief::status),
            field("error", &DailyBrief::error), field("generated_at", &DailyBrief::generatedAt));
    }
    // Observers of the day's brief are told only when this says it changed.
    friend bool operator==(const DailyBrief&, const DailyBrief&) = default;
};

}  // namespace wendril
