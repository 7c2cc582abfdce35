/*
 * Builds the outside link of an imported task, adding the parent project's outside id where the
 * task itself lacks one. The database is read only in that case.
 */
#include "services/IntegrationLinks.h"

#include "sql/Database.h"
#include "sql/DatabaseWriter.h"

namespace wendril {

namespace {

std::optional<QString> lookupProjectIntegrationId(const QString& parentId, DatabaseWriter& db)
{
    // A failed read counts as no id, so the link is still attempted without it.
    try {
        return db.read([&](Database& database) {
            return database.fetchValue<QString>(
                QStringLiteral("SELECT integration_id FROM project WHERE id = ?"), {parentId});
        });
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<QUrl> IntegrationLinks::taskURL(
    const WendrilTask& task, DatabaseWriter& db, const IntegrationTaskURL::Hosts& hosts)
{
    std::optional<QString> parentProjectId;
    if (task.integrationType == QLatin1String("ticktick")) {
        // Without metadata this iterator is a mere placeholder: the test below stops at
        // integrationMeta before comparing it.
        const auto own = task.integrationMeta ? task.integrationMeta->find(QStringLiteral("project_id"))
                                              : JsonMap::const_iterator();
        // An empty project_id, or one that yields no string, counts as naming no project.
        const bool namesProject = task.integrationMeta && own != task.integrationMeta->end()
            && !own->second.stringValue().value_or(QString()).isEmpty();
        if (!namesProject && task.parentableType == QLatin1String("Project") && task.parentableId)
            parentProjectId = lookupProjectIntegrationId(*task.parentableId, db);
    }
    return IntegrationTaskURL::url(task, parentProjectId, hosts);
}

}  // namespace wendril
