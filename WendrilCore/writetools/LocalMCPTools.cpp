/*
 * Selects the registered tools to serve, checks the arguments of a call and runs the write tools.
 * Control enters through call, or through run for the text alone: a tool that is not a write tool
 * gives no answer, unknown or oversized arguments are refused, and then the registry's handler
 * runs. The lookup tables are built once, on first use, and all go back to descriptors, so a later
 * change in the registry would not reach them. The follow-up lookups stand apart from this path.
 */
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

// The texts with a limit of their own; the tool is empty where a row holds
// for every tool. A goal's description is its title.
struct TextLimit {
    QLatin1StringView tool;
    QLatin1StringView argument;
    qsizetype maximum;
};

// The first matching row wins, so rows for one tool must stay above the general ones:
// "description" has the title limit for create_goal but the notes limit for a tool without a row
// of its own.
constexpr TextLimit textLimits[] = {
    {QLatin1StringView("create_goal"), QLatin1StringView("description"), titleMaximumLength},
    {QLatin1StringView("update_goal"), QLatin1StringView("description"), titleMaximumLength},
    {{}, QLatin1StringView("title"), titleMaximumLength},
    {{}, QLatin1StringView("name"), titleMaximumLength},
    {{}, QLatin1StringView("query"), titleMaximumLength},
    {{}, QLatin1StringView("description"), notesMaximumLength},
    {{}, QLatin1StringView("notes"), notesMaximumLength},
};

// The name of the first text under `value` (itself named `name`) longer than
// its limit.
std::optional<QString> oversizedText(const QString& tool, const QString& name, const QJsonValue& value)
{
    // size() counts UTF-16 units, so most emoji count as two. A text exactly at the limit passes.
    if (value.isString())
        return value.toString().size() > textMaximumLength(tool, name) ? std::optional(name) : std::nullopt;
    if (value.isArray()) {
        // Items have no name of their own and are measured under the array's name, while members
        // of an object are measured under their own key: in {"items": [{"title": "..."}]} the text
        // gets the limit for "title".
        for (const QJsonValue& item : value.toArray()) {
            if (std::optional<QString> found = oversizedText(tool, name, item))
                return found;
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto member = object.begin(); member != object.end(); ++member) {
            if (std::optional<QString> found = oversizedText(tool, member.key(), member.value()))
                return found;
        }
    }
    // Numbers, booleans and null have no length and end up here.
    return std::nullopt;
}

}  // namespace

qsizetype textMaximumLength(const QString& tool, const QString& argument)
{
    for (const TextLimit& limit : textLimits) {
        if ((limit.tool.isEmpty() || limit.tool == tool) && limit.argument == argument)
            return limit.maximum;
    }
    return otherTextMaximumLength;
}

std::optional<QString> oversizedArgumentFailure(const QString& tool, const QJsonObject& input)
{
    for (auto member = input.begin(); member != input.end(); ++member) {
        if (const std::optional<QString> name = oversizedText(tool, member.key(), member.value())) {
            // The name found may belong to a nested member, so the limit is looked up by that name
            // and not by the top-level key.
            const QString sentence = QStringLiteral("%1 is too long: at most %2 characters.")
                                         .arg(*name)
                                         .arg(textMaximumLength(tool, *name));
            return ToolJson::failure(sentence, QStringLiteral("validation"), false);
        }
    }
    return std::nullopt;
}

std::optional<QString> argumentsFailure(const QString& tool, const QJsonObject& input)
{
    // Unknown names come first, so a text that is too long under an unknown key is reported as an
    // unknown argument.
    if (std::optional<QString> unknown = unknownArgumentsFailure(tool, input))
        return unknown;
    return oversizedArgumentFailure(tool, input);
}

const std::vector<ToolDescriptor>& descriptors()
{
    // A function-local static is initialised once even when threads race for the first call, and
    // the returned reference stays valid until the program exits.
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
            // A tool without a handler stays in descriptors but is left out here, which makes call
            // return no answer for it.
            if (descriptor.handler)
                names.append(descriptor.name);
        }
        return names;
    }();
    return tools;
}

bool isWriteTool(const QString& tool)
{
    // Both iterators must belong to one list, which holds because writeTools returns a reference
    // to its static list and not a copy.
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
    // A tool that is not served has no entry and reports nothing, so an empty result does not
    // prove that the tool exists.
    if (accepted == knownArguments().cend())
        return {};
    QStringList unknown;
    // Only top-level keys are compared; names inside nested objects are not checked.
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
    // With "foo" and "bar" unknown to update_goal, the sentence is "update_goal does not accept
    // the arguments bar, foo."
    const QString noun = unknown.size() == 1 ? QStringLiteral("argument") : QStringLiteral("arguments");
    const QString sentence = tool + QStringLiteral(" does not accept the ") + noun + QLatin1Char(' ')
        + unknown.join(QStringLiteral(", ")) + QLatin1Char('.');
    return ToolJson::failure(sentence, QStringLiteral("validation"), false);
}

QHash<QString, FollowUp> openFollowUpsByTaskId(Database& db)
{
    // A database may lack this table; the result is then empty and the query is not run.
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
    // A call with a name the tool does not know, or a text past its limit,
    // is refused before any read, so it leaves no trace in the database.
    if (std::optional<QString> refusal = argumentsFailure(tool, input))
        return ToolResult{std::move(*refusal), true};

    try {
        // isWriteTool has passed only names taken from the registry with a handler, so the result
        // of find is used without a check.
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
    // Only the text is handed on; the error flag of the result is dropped.
    return std::move(answer->text);
}

}  // namespace wendril::LocalMCPTools
