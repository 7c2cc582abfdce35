#pragma once

#include "models/WendrilTask.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace wendril {

// The link that opens an imported task in the service it came from: the web
// app of Todoist, TickTick, Linear and Trello, the Things 3 URL scheme on
// this computer. Own tasks, Google Calendar items and tasks without an
// outside id get none.
namespace IntegrationTaskURL {

// The web app hosts; the paths below them are fixed.
struct Hosts {
    QString todoist = QStringLiteral("app.todoist.com");
    QString ticktick = QStringLiteral("ticktick.com");
    QString linear = QStringLiteral("linear.app");
    QString trello = QStringLiteral("trello.com");
};

// `parentProjectIntegrationId` is the outside id of the project holding the
// task; only TickTick links use it, when the task's own data names no
// project. The ids go into the link as they are, so an id (or TickTick
// project id) with anything but letters, digits, "-", "_" and "." gives no
// link rather than a link to some other page.
std::optional<QUrl> url(const WendrilTask& task, const std::optional<QString>& parentProjectIntegrationId,
    const Hosts& hosts = Hosts());

// Whether an outside id may stand in a link unescaped.
bool isLinkSafeId(const QString& id);

}  // namespace IntegrationTaskURL

}  // namespace wendril
