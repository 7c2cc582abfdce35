/*
 * Serves the registry's assistant tool definitions and a set of their names, which is collected
 * from that list on first use and then kept.
 */
#include "assistant/ToolSchemas.h"

#include "writetools/ToolRegistry.h"

#include <QJsonObject>

namespace wendril::PemmoToolSchemas {

const QJsonArray& all()
{
    return ToolRegistry::assistantDefinitions();
}

const QSet<QString>& names()
{
    static const QSet<QString> toolNames = [] {
        QSet<QString> result;
        for (const QJsonValue& definition : all())
            result.insert(definition.toObject().value(QStringLiteral("name")).toString());
        return result;
    }();
    return toolNames;
}

}  // namespace wendril::PemmoToolSchemas
