#include "writetools/LocalMCPTools.h"

#include "database/FollowUpQueries.h"
#include "sql/Database.h"
#include "writes/WriteError.h"
#include "writetools/ToolOutput.h"
#include "writetools/ToolRegistry.h"

#include <algorithm>
#include <utility>

namespace wendril::LocalMCPTools {

namespace {

const QString followUpTable = QStringLiteral("follow_up");

}  // namespace

const std::vector<ToolDescriptor>& descriptors()
{
    static const std::vector<ToolDescriptor> table = [] {
        std::vector<ToolDescriptor> served;
        for (const RegisteredTool& tool : ToolRegistry::tools()) {
            if (tool.server)
                served.push_back(ToolDescriptor{tool.name, tool.arguments, tool.handler});
        }
        return served;
    }();
    return table;
}

const QStringList& writeTools()
{
    static const QStringList tools = [] {
        QStringList names;
        for (const ToolDescriptor& descriptor : descriptors()) {
            if (descriptor.handler)
                names.append(descriptor.name);
        }
        return names;
    }();
    return tools;
}

bool isWriteTool(const QString& tool)
{
    static const QSet<QString> tools(writeTools().cbegin(), writeTools().cend());
    return tools.contains(tool);
}

const QHash<QString, QSet<QString>>& knownArguments()
{
    static const QHash<QString, QSet<QString>> table = [] {
        QHash<QString, QSet<QString>> accepted;
        for (const ToolDescriptor& descriptor : descriptors())
            accepted.insert(descriptor.name, QSet<QString>(descriptor.arguments.cbegin(), descriptor.arguments.cend()));
        return accepted;
    }();
    return table;
}

QStringList unknownArguments(const QString& tool, const QJsonObject& input)
{
    const auto accepted = knownArguments().constFind(tool);
    if (accepted == knownArguments().cend())
        return {};
    QStringList unknown;
    for (const QString& key : input.keys()) {
        if (!accepted->contains(key))
            unknown.append(key);
    }
    std::sort(unknown.begin(), unknown.end());
    return unknown;
}

std::optional<QString> unknownArgumentsFailure(const QString& tool, const QJsonObject& input)
{
    const QStringList unknown = unknownArguments(tool, input);
    if (unknown.isEmpty())
        return std::nullopt;
    const QString noun = unknown.size() == 1 ? QStringLiteral("argument") : QStringLiteral("arguments");
    const QString sentence = tool + QStringLiteral(" does not accept the ") + noun + QLatin1Char(' ')
        + unknown.join(QStringLiteral(", ")) + QLatin1Char('.');
    return ToolJson::failure(sentence, QStringLiteral("validation"), false);
}

QHash<QString, FollowUp> openFollowUpsByTaskId(Database& db)
{
    if (!db.tableExists(followUpTable))
        return {};
    return FollowUpQueries::openByTaskId(db);
}

std::optional<FollowUp> openFollowUp(Database& db, const QString& taskId)
{
    if (!db.tableExists(followUpTable))
        return std::nullopt;
    return FollowUpQueries::open(db, taskId);
}

std::optional<ToolResult> call(const QString& tool, const QJsonObject& input, const ToolContext& context)
{
    // Read tools and unknown names are the caller's: nothing is read here.
    if (!isWriteTool(tool))
        return std::nullopt;
    // A call with a name the tool does not know is refused before any read,
    // so it leaves no trace in the database.
    if (std::optional<QString> refusal = unknownArgumentsFailure(tool, input))
        return ToolResult{std::move(*refusal), true};

    try {
        return ToolRegistry::find(tool)->handler(input, context);
    } catch (...) {
        // The families answer their own errors; this only keeps the promise
        // that nothing escapes a tool call.
        return ToolJson::unexpectedFailure();
    }
}

std::optional<QString> run(const QString& tool, const QJsonObject& input, const ToolContext& context)
{
    std::optional<ToolResult> answer = call(tool, input, context);
    if (!answer)
        return std::nullopt;
    return std::move(answer->text);
}

}  // namespace wendril::LocalMCPTools
