/*
 * Turns a task's stored outside type and id into the address that opens it in its service. The
 * type picks the provider, the id is checked character by character, and the provider decides the
 * shape of the link. TickTick alone needs a second id, which is looked up in several places in
 * turn. Each step that comes up short ends in nullopt, so a caller gets either a complete link or
 * none.
 */
#include "viewlogic/IntegrationTaskURL.h"

#include "models/IntegrationProvider.h"

#include <QList>

namespace wendril::IntegrationTaskURL {

namespace {

// A missing key, a value that is not a string and an empty string all come back as nullopt, which
// lets the caller simply try the next key.
std::optional<QString> nonEmptyString(const JsonMap& map, const QString& key)
{
    const auto found = map.find(key);
    if (found == map.end())
        return std::nullopt;
    std::optional<QString> text = found->second.stringValue();
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// First match wins: the task's own "project_id", then the "ticktick"
// object's "inbox_project_id" and "project_id", then the parent project's.
std::optional<QString> ticktickProjectId(const WendrilTask& task, const std::optional<QString>& fallback)
{
    if (task.integrationMeta) {
        if (std::optional<QString> id = nonEmptyString(*task.integrationMeta, QStringLiteral("project_id")))
            return id;
        const auto nested = task.integrationMeta->find(QStringLiteral("ticktick"));
        if (nested != task.integrationMeta->end()) {
            // A "ticktick" entry that is not an object is passed over, and the search goes on to
            // the fallback.
            if (const JsonMap* ticktick = nested->second.dictionaryValue()) {
                if (std::optional<QString> id = nonEmptyString(*ticktick, QStringLiteral("inbox_project_id")))
                    return id;
                if (std::optional<QString> id = nonEmptyString(*ticktick, QStringLiteral("project_id")))
                    return id;
            }
        }
    }
    if (fallback && !fallback->isEmpty())
        return fallback;
    return std::nullopt;
}

std::optional<QUrl> parsed(const QString& text)
{
    // StrictMode makes QUrl refuse malformed text, where the default mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

}  // namespace

bool isLinkSafeId(const QString& id)
{
    if (id.isEmpty())
        return false;
    // Goes through whole code points, because a letter outside the 16-bit range would otherwise be
    // seen as two surrogates and refused. "a-1_b" passes, "a/b" and "a?b" do not.
    for (const char32_t c : id.toUcs4()) {
        if (!(QChar::isLetter(c) || QChar::isDigit(c) || c == U'-' || c == U'_' || c == U'.'))
            return false;
    }
    return true;
}

std::optional<QUrl> url(
    const WendrilTask& task, const std::optional<QString>& parentProjectIntegrationId, const Hosts& hosts)
{
    if (!task.integrationType || !task.integrationId || task.integrationId->isEmpty())
        return std::nullopt;
    const std::optional<IntegrationProvider> provider = IntegrationProviders::fromRawValue(*task.integrationType);
    if (!provider)
        return std::nullopt;
    const QString& id = *task.integrationId;
    if (!isLinkSafeId(id))
        return std::nullopt;
    switch (*provider) {
    case IntegrationProvider::Todoist:
        return parsed(QStringLiteral("https://%1/app/task/%2").arg(hosts.todoist, id));
    case IntegrationProvider::TickTick: {
        const std::optional<QString> project = ticktickProjectId(task, parentProjectIntegrationId);
        // The first project id found is final: if it is "a/b", there is no link, even when the
        // parent project's id would pass.
        if (!project || !isLinkSafeId(*project))
            return std::nullopt;
        return parsed(QStringLiteral("https://%1/webapp/#p/%2/tasks/%3").arg(hosts.ticktick, *project, id));
    }
    case IntegrationProvider::Linear:
        return parsed(QStringLiteral("https://%1/issue/%2").arg(hosts.linear, id));
    case IntegrationProvider::Trello:
        return parsed(QStringLiteral("https://%1/c/%2").arg(hosts.trello, id));
    case IntegrationProvider::Things:
        return parsed(QStringLiteral("things:///show?id=%1").arg(id));
    case IntegrationProvider::GoogleCalendar:
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace wendril::IntegrationTaskURL
