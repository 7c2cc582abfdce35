#pragma once

#include "coding/KeyList.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// One connected account at an outside service, as the backend lists it.
// Older replies use other key names, so three fields read a second key when
// the first is missing or null (never to recover from a value of the wrong
// kind); they are written under the first. The backend's reply is the only
// source of sessions, and a session has no equality of its own: it is
// identified by `id`.
struct IntegrationSession {
    // One calendar of a calendar account.
    struct IntegrationCalendar {
        QString id;
        std::optional<QString> summary;
        std::optional<bool> selected;  // absent counts as not selected
        std::optional<QString> backgroundColor;
        std::optional<bool> primary;
        std::optional<QString> accessRole;

        static auto keys()
        {
            return std::make_tuple(field("id", &IntegrationCalendar::id),
                field("summary", &IntegrationCalendar::summary), field("selected", &IntegrationCalendar::selected),
                field("background_color", &IntegrationCalendar::backgroundColor),
                field("primary", &IntegrationCalendar::primary),
                field("access_role", &IntegrationCalendar::accessRole));
        }
        friend bool operator==(const IntegrationCalendar&, const IntegrationCalendar&) = default;
    };

    QString id;
    QString provider;  // the service's slug, kept as sent (not checked against the provider list)
    QString status;    // free text: "connected", "active", "broken", "expired", ...
    std::optional<QDateTime> connectedAt;
    std::optional<QString> accountEmail;
    std::optional<std::vector<IntegrationCalendar>> integrationCalendars;

    static auto keys()
    {
        return std::make_tuple(field("id", &IntegrationSession::id),
            aliased("integration_type", "provider", "integration_type", &IntegrationSession::provider),
            field("status", &IntegrationSession::status),
            aliased("created_at", "created_at", "connected_at", &IntegrationSession::connectedAt),
            aliased("integration_email", "integration_email", "account_email", &IntegrationSession::accountEmail),
            field("integration_calendars", &IntegrationSession::integrationCalendars));
    }
};

// The body that registers a TickTick sign-in with the backend.
struct TickTickSessionCreateRequest {
    QString accessToken;
    QString xDevice;
    QDateTime expiredAt;

    static auto keys()
    {
        return std::make_tuple(field("access_token", &TickTickSessionCreateRequest::accessToken),
            field("x_device", &TickTickSessionCreateRequest::xDevice),
            field("expired_at", &TickTickSessionCreateRequest::expiredAt));
    }
    friend bool operator==(const TickTickSessionCreateRequest&, const TickTickSessionCreateRequest&) = default;
};

// Whether one calendar of a calendar account is shown.
struct GoogleCalendarSelection {
    QString id;
    bool selected = false;

    static auto keys()
    {
        return std::make_tuple(field("id", &GoogleCalendarSelection::id),
            field("selected", &GoogleCalendarSelection::selected));
    }
    friend bool operator==(const GoogleCalendarSelection&, const GoogleCalendarSelection&) = default;
};

size_t qHash(const IntegrationSession::IntegrationCalendar& calendar, size_t seed = 0);
size_t qHash(const GoogleCalendarSelection& selection, size_t seed = 0);

// The body that changes which calendars of a calendar account are shown.
struct GoogleCalendarSelectionRequest {
    std::vector<GoogleCalendarSelection> calendars;

    static auto keys() { return std::make_tuple(field("calendars", &GoogleCalendarSelectionRequest::calendars)); }
    friend bool operator==(const GoogleCalendarSelectionRequest&, const GoogleCalendarSelectionRequest&) = default;
};

}  // namespace wendril
