#pragma once

#include "coding/Codecs.h"

#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace wendril {

// The outside services the backend connects on the user's behalf. Rows, JSON
// and the backend's paths name a service by its slug (its raw value).
enum class IntegrationProvider { Todoist, TickTick, Linear, Trello, Things, GoogleCalendar };

namespace IntegrationProviders {

inline constexpr std::array<IntegrationProvider, 6> allCases = {IntegrationProvider::Todoist,
    IntegrationProvider::TickTick, IntegrationProvider::Linear, IntegrationProvider::Trello,
    IntegrationProvider::Things, IntegrationProvider::GoogleCalendar};

// "todoist", "ticktick", "linear", "trello", "things", "google_calendar".
QString rawValue(IntegrationProvider provider);
// The name shown to the user: "Todoist", ..., "Things 3", "Google Calendar".
QString displayName(IntegrationProvider provider);
// The provider whose slug is exactly `raw` (case-sensitive), else absent.
std::optional<IntegrationProvider> fromRawValue(const QString& raw);

// Older rows and replies name a service by a number: 0 Todoist, 1 TickTick,
// 2 Linear, 3 Trello, 4 Things. Google Calendar never had one.
std::optional<IntegrationProvider> fromLegacyInt(qint64 code);
std::optional<int> legacyInt(IntegrationProvider provider);

// Whether edits made here are written back to the service.
bool supportsWriteBack(IntegrationProvider provider);

}  // namespace IntegrationProviders

// Keys of the free "integration_meta" maps that rules read.
namespace IntegrationMetaKeys {
// Set on pillars mirroring a Things 3 area and on projects inside one.
inline const QString thingsAreaUuid = QStringLiteral("things_area_uuid");
}  // namespace IntegrationMetaKeys

// A provider is its slug in both forms; a slug of no listed service fails.
template <>
struct ValueCodec<IntegrationProvider> {
    static IntegrationProvider read(const FieldInput& in);
    static SqlValue writeRow(IntegrationProvider v) { return IntegrationProviders::rawValue(v); }
    static QJsonValue writeJson(IntegrationProvider v) { return IntegrationProviders::rawValue(v); }
};

// A record's integration type, given as slug text or as a legacy number.
// Never fails:
// - text stays exactly as read (unknown slugs and the empty text included),
//   unless it reads entirely as a decimal integer: then it is a legacy code;
// - a number (when the value is not text) is a legacy code;
// - a legacy code 0 to 4 gives that provider's slug, any other code absent;
// - a missing key, null or a value of another kind gives absent.
std::optional<QString> decodeIntegrationTypeSlug(const FieldInput& in);
std::optional<QString> decodeIntegrationTypeSlug(const QJsonObject& object, const QString& key);

// The field codec of "integration_type": read leniently as above, written as
// optional text (NULL in a row, left out of JSON when absent).
struct IntegrationTypeSlugCodec {
    using Value = std::optional<QString>;
    static Value read(const FieldInput& in) { return decodeIntegrationTypeSlug(in); }
    static SqlValue writeRow(const Value& v) { return Optional<QString>::writeRow(v); }
    static std::optional<QJsonValue> writeJson(const Value& v) { return Optional<QString>::writeJson(v); }
};

}  // namespace wendril
