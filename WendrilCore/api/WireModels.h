#pragma once

#include "api/ResponseEnvelopes.h"
#include "coding/KeyList.h"
#include "models/CalendarEvent.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// Small backend replies that are not records of the data model. Each is its
// key list: required keys fail the reply when missing, null or of the wrong
// kind; optional ones read missing or null as absent and are left out when
// written.

// The assistant configuration the backend hands out; it arrives bare.
struct AIConfig {
    QString apiKey;
    QString model;

    static auto keys()
    {
        return std::make_tuple(jsonOnly("api_key", &AIConfig::apiKey), jsonOnly("model", &AIConfig::model));
    }
    static AIConfig fromJson(const QJsonValue& value) { return Wire::decodeRecord<AIConfig>(value); }
    QJsonObject toJson() const { return Coding::toJson(*this); }
    friend bool operator==(const AIConfig&, const AIConfig&) = default;
};

// The user as the sign-in endpoints return it.
struct UserResponse {
    QString id;
    std::optional<QString> email;

    static auto keys()
    {
        return std::make_tuple(jsonOnly("id", &UserResponse::id), jsonOnly("email", &UserResponse::email));
    }
    static UserResponse fromJson(const QJsonValue& value) { return Wire::decodeRecord<UserResponse>(value); }
    QJsonObject toJson() const { return Coding::toJson(*this); }
    friend bool operator==(const UserResponse&, const UserResponse&) = default;
};

// The user's settings as returned after a change.
struct SettingsResponse {
    std::optional<QString> timezone;
    std::optional<QString> weekStartDay;
    std::optional<QString> defaultIntegrationSystem;

    static auto keys()
    {
        using S = SettingsResponse;
        return std::make_tuple(jsonOnly("timezone", &S::timezone), jsonOnly("week_start_day", &S::weekStartDay),
            jsonOnly("default_integration_system", &S::defaultIntegrationSystem));
    }
    static SettingsResponse fromJson(const QJsonValue& value) { return Wire::decodeRecord<SettingsResponse>(value); }
    QJsonObject toJson() const { return Coding::toJson(*this); }
    friend bool operator==(const SettingsResponse&, const SettingsResponse&) = default;
};

// A feedback entry as the server stored it.
struct FeedbackRecord {
    QString id;
    QString category;
    QString body;

    static auto keys()
    {
        return std::make_tuple(jsonOnly("id", &FeedbackRecord::id), jsonOnly("category", &FeedbackRecord::category),
            jsonOnly("body", &FeedbackRecord::body));
    }
    static FeedbackRecord fromJson(const QJsonValue& value) { return Wire::decodeRecord<FeedbackRecord>(value); }
    QJsonObject toJson() const { return Coding::toJson(*this); }
    friend bool operator==(const FeedbackRecord&, const FeedbackRecord&) = default;
};

// The session the backend opens for the Things 3 integration.
struct ThingsSessionResponse {
    QString id;

    static auto keys() { return std::make_tuple(jsonOnly("id", &ThingsSessionResponse::id)); }
    static ThingsSessionResponse fromJson(const QJsonValue& value)
    {
        return Wire::decodeRecord<ThingsSessionResponse>(value);
    }
    QJsonObject toJson() const { return Coding::toJson(*this); }
    friend bool operator==(const ThingsSessionResponse&, const ThingsSessionResponse&) = default;
};

// The reply of a one-shot Messages API request. Nothing in it is a date, so
// the backend's date rule never comes into play.
struct AnthropicResponse {
    struct ContentBlock {
        QString type;
        std::optional<QString> text;  // absent for blocks that carry none, such as tool use

        static auto keys()
        {
            return std::make_tuple(jsonOnly("type", &ContentBlock::type), jsonOnly("text", &ContentBlock::text));
        }
        friend bool operator==(const ContentBlock&, const ContentBlock&) = default;
    };

    std::vector<ContentBlock> content;

    static auto keys() { return std::make_tuple(jsonOnly("content", &AnthropicResponse::content)); }
    static AnthropicResponse fromJson(const QJsonValue& value) { return Wire::decodeRecord<AnthropicResponse>(value); }
    QJsonObject toJson() const { return Coding::toJson(*this); }
    friend bool operator==(const AnthropicResponse&, const AnthropicResponse&) = default;
};

// The events of a range reply as one list: days in ascending order, each
// event once, from the earliest day that lists it (a multi-day event is
// listed under every day it touches).
std::vector<CalendarEvent> allEvents(const CalendarEventRangeResponse& response);

}  // namespace wendril
