/*
 * Pins down the tool list that the server advertises: its names and order, the shape and wording
 * of the definitions, and its agreement with the dispatcher. The tests share no state; they read
 * the list afresh from toolDefinitions() and compare it as JSON. Three small helpers fetch one
 * definition by name, parse an expected literal and turn an object's keys into a set. The later
 * tests cross-check the list against the tables of LocalMCPTools, so adding, renaming or moving a
 * tool or an argument has to be matched there and in the expected values here.
 */
#include "mcpserver/ServerToolList.h"

#include "mcpserver/ServerTools.h"
#include "support/Printers.h"
#include "writetools/LocalMCPTools.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace wendril {
namespace {

// Names the server answers with a reader of its own. Together with LocalMCPTools::writeTools()
// they must make up the full list; their order here is free, because the comparison sorts both
// sides.
const QStringList readTools = {
    QStringLiteral("list_tasks"),   QStringLiteral("get_task"),      QStringLiteral("search_tasks"),
    QStringLiteral("list_folders"), QStringLiteral("list_projects"), QStringLiteral("list_goals"),
    QStringLiteral("web_search"),
};

// Walks the list from the start and returns the first entry with this name. An unknown name
// records a failure but does not stop the test; the empty object then also fails whatever
// comparison the caller makes.
QJsonObject definition(const QString& name)
{
    for (const QJsonValue& tool : WendrilMCP::toolDefinitions()) {
        if (tool.toObject().value(QStringLiteral("name")).toString() == name)
            return tool.toObject();
    }
    ADD_FAILURE() << "no definition named " << name.toStdString();
    return {};
}

// Turns an expected literal into an object, so that spacing and member order in the literal don't
// count. Broken JSON is reported here with the parser's message instead of surfacing as a puzzling
// mismatch. The literal must be an object at the top: document.object() is empty for an array.
QJsonObject parsed(const char* json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

// A set rather than a list, so callers can test for a subset and subtract one group of names from
// another.
QSet<QString> keySet(const QJsonObject& object)
{
    const QStringList keys = object.keys();
    return QSet<QString>(keys.cbegin(), keys.cend());
}

TEST(ServerToolListTest, ListsTheThirtyOneToolsInTheirFixedOrder)
{
    // Compared as a list, so position counts: swapping two tools fails although the same names are
    // there. Six rows of five and one last name make the 31.
    const QStringList expected = {
        "list_tasks",      "create_task",        "schedule_task",  "complete_task",   "move_task",
        "pin_task",        "unpin_task",         "move_to_someday", "delete_task",    "cancel_task",
        "update_title",    "update_description", "set_deadline",   "convert_type",    "search_tasks",
        "get_task",        "set_waiting_on",     "clear_waiting_on", "list_folders",  "list_projects",
        "list_goals",      "create_goal",        "update_goal",    "delete_goal",     "create_folder",
        "update_folder",   "delete_folder",      "create_project", "update_project",  "delete_project",
        "web_search",
    };
    QStringList names;
    for (const QJsonValue& tool : WendrilMCP::toolDefinitions())
        names.append(tool.toObject().value(QStringLiteral("name")).toString());
    EXPECT_EQ(names, expected);
}

// The agent sees these members and nothing else: no required list, no
// strictness flag, no enums or formats.
TEST(ServerToolListTest, EveryDefinitionHasOnlyTheDocumentedMembers)
{
    // Written as tool.argument, because the same argument name may occur in several tools with its
    // own type in each.
    const QSet<QString> numberArguments = {QStringLiteral("create_folder.percentage"),
                                           QStringLiteral("update_folder.percentage")};
    QSet<QString> seenNumbers;
    for (const QJsonValue& value : WendrilMCP::toolDefinitions()) {
        // toObject() turns anything that isn't an object into an empty one, so the kind is
        // asserted first. A failed ASSERT ends the whole test, not just this round of the loop.
        ASSERT_TRUE(value.isObject());
        const QJsonObject tool = value.toObject();
        const QString name = tool.value(QStringLiteral("name")).toString();
        SCOPED_TRACE(name.toStdString());
        // Equality of sets catches a surplus member as well as a lacking one. The extra
        // parentheses keep the commas inside the braces from being read as macro arguments.
        EXPECT_EQ(keySet(tool), (QSet<QString>{"name", "description", "inputSchema"}));
        EXPECT_FALSE(tool.value(QStringLiteral("description")).toString().isEmpty());

        const QJsonObject schema = tool.value(QStringLiteral("inputSchema")).toObject();
        EXPECT_EQ(keySet(schema), (QSet<QString>{"type", "properties"}));
        EXPECT_EQ(schema.value(QStringLiteral("type")).toString(), QStringLiteral("object"));
        // Without this stop, a properties member of another kind would become an empty object
        // below and the inner loop would pass without checking anything.
        ASSERT_TRUE(schema.value(QStringLiteral("properties")).isObject());

        const QJsonObject properties = schema.value(QStringLiteral("properties")).toObject();
        for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
            // Adds to the trace of the tool name above, so a failure in this loop reports both the
            // tool and the argument.
            SCOPED_TRACE(it.key().toStdString());
            const QJsonObject property = it.value().toObject();
            EXPECT_EQ(keySet(property), (QSet<QString>{"type", "description"}));
            EXPECT_FALSE(property.value(QStringLiteral("description")).toString().isEmpty());
            const QString type = property.value(QStringLiteral("type")).toString();
            const QString qualified = name + QLatin1Char('.') + it.key();
            // Numbers are collected here and judged after the loop; any other type has to be a
            // string.
            if (type == QStringLiteral("number"))
                seenNumbers.insert(qualified);
            else
                EXPECT_EQ(type, QStringLiteral("string"));
        }
    }
    // Needed beside the check in the loop: if create_folder.percentage turned into a string, the
    // loop would accept it, and just this comparison would notice the entry lacking from the set.
    EXPECT_EQ(seenNumbers, numberArguments);
}

TEST(ServerToolListTest, RepresentativeDefinitionsAreExact)
{
    // Written out in full, so a changed word, quote or dash shows up.
    EXPECT_EQ(definition(QStringLiteral("create_task")), parsed(R"json({
        "name": "create_task",
        "description": "Create a new task",
        "inputSchema": {"type": "object", "properties": {
            "title": {"type": "string", "description": "Task title"},
            "folder_id": {"type": "string", "description": "Folder ID"},
            "project_id": {"type": "string", "description": "Project ID"},
            "planned_at": {"type": "string", "description": "Planned date (YYYY-MM-DD)"},
            "description": {"type": "string",
                "description": "Notes/description. Canonical name — matches update_description."},
            "notes": {"type": "string", "description": "Alias for description; both are accepted."}}}
    })json"));

    // The raw literal hands \" to the JSON parser as it stands, and the parser makes a plain quote
    // of it. The description therefore has to hold real quotes around the example title, without
    // backslashes.
    EXPECT_EQ(definition(QStringLiteral("set_waiting_on")), parsed(R"json({
        "name": "set_waiting_on",
        "description": "Mark a task as waiting on a person, with the day to chase them. Use this instead of renaming a task to \"Check with <name>\": the task keeps its title and dates, goes quiet in Today, the Inbox, the Planner and Someday, and comes back on the follow-up day. Calling it again on the same task moves the person and the day.",
        "inputSchema": {"type": "object", "properties": {
            "task_id": {"type": "string", "description": "Task ID"},
            "person_name": {"type": "string", "description": "Who the task is waiting on (max 100 characters)"},
            "follow_up_on": {"type": "string", "description": "The day to chase them, strictly YYYY-MM-DD"}}}
    })json"));

    // A date that can be cleared with null is still advertised as a string.
    EXPECT_EQ(definition(QStringLiteral("schedule_task")), parsed(R"json({
        "name": "schedule_task",
        "description": "Date a task for a day. The date makes it a candidate on that day; it does not put it in the plan (use pin_task). Null clears the date and any placement.",
        "inputSchema": {"type": "object", "properties": {
            "task_id": {"type": "string", "description": "Task ID"},
            "planned_at": {"type": "string", "description": "Date (YYYY-MM-DD) or null to clear"}}}
    })json"));

    // Stands for the tools with a numeric argument: percentage is advertised as a number, while
    // its two neighbours stay strings.
    EXPECT_EQ(definition(QStringLiteral("update_folder")), parsed(R"json({
        "name": "update_folder",
        "description": "Update a folder. The Inbox and Things-area folders can't be renamed.",
        "inputSchema": {"type": "object", "properties": {
            "folder_id": {"type": "string", "description": "Folder ID"},
            "name": {"type": "string", "description": "New name"},
            "percentage": {"type": "number", "description": "New percentage"}}}
    })json"));

    // Compares the description alone. In this C++ literal the \" is resolved by the compiler, not
    // by the JSON parser as in the raw literals above.
    EXPECT_EQ(definition(QStringLiteral("clear_waiting_on")).value(QStringLiteral("description")).toString(),
              QStringLiteral("Take a task back: clear the \"waiting on\" marker. The task itself is unchanged."));
}

TEST(ServerToolListTest, ToolsWithoutArgumentsHaveAnEmptyPropertiesObject)
{
    for (const char* name : {"list_folders", "list_projects", "list_goals"}) {
        SCOPED_TRACE(name);
        const QJsonObject schema = definition(QString::fromLatin1(name)).value(QStringLiteral("inputSchema")).toObject();
        // value() gives an undefined value for a key that isn't there. Asking contains() first
        // tells a dropped properties member apart from one that has gained entries.
        ASSERT_TRUE(schema.contains(QStringLiteral("properties")));
        EXPECT_EQ(schema.value(QStringLiteral("properties")), QJsonValue(QJsonObject{}));
    }
}

// Each listed name must be served: the dispatcher's write tools or the
// server's own read tools, each listed exactly once.
TEST(ServerToolListTest, ListsExactlyTheWriteToolsAndTheReadTools)
{
    // Kept as a list so that duplicates survive: a tool listed twice makes 32 names against 31
    // served ones and fails below, where a set would hide it.
    QStringList listed;
    for (const QJsonValue& tool : WendrilMCP::toolDefinitions())
        listed.append(tool.toObject().value(QStringLiteral("name")).toString());

    // Both sides are sorted because the fixed order is checked by a test of its own; here it
    // matters just which names occur and how often.
    QStringList served = LocalMCPTools::writeTools() + readTools;
    QStringList sortedListed = listed;
    std::sort(sortedListed.begin(), sortedListed.end());
    std::sort(served.begin(), served.end());
    EXPECT_EQ(sortedListed, served);

    // The argument table needs an entry for each listed tool, even one that takes no arguments,
    // and none for a name that isn't listed. Sets are enough, since keys and order are not at
    // issue twice.
    const QStringList tableNames = LocalMCPTools::knownArguments().keys();
    EXPECT_EQ(QSet<QString>(tableNames.cbegin(), tableNames.cend()), QSet<QString>(listed.cbegin(), listed.cend()));
}

// A listed tool without a reader of its own is left to the dispatcher, so it
// must be one of its write tools; a reader beside a write tool would never
// run.
TEST(ServerToolListTest, EveryListedToolIsAnsweredByExactlyOneSide)
{
    // The two flags must differ. A reader with a non-write name passes, and so does a write tool
    // without a reader; both together or neither make the flags equal and fail.
    for (const WendrilMCP::ServerTool& tool : WendrilMCP::tools())
        EXPECT_NE(bool(tool.read), LocalMCPTools::isWriteTool(tool.name)) << tool.name.toStdString();
}

// An advertised argument is never refused as unknown; the table accepts more
// than is advertised for exactly three tools.
TEST(ServerToolListTest, AdvertisedArgumentsAreAcceptedByTheDispatcher)
{
    // The extra names per tool, matched exactly. A tool that isn't a key here yields an empty set
    // from value(), so for it the accepted and the advertised arguments have to be the same.
    const QHash<QString, QSet<QString>> acceptedBeyondTheList = {
        {QStringLiteral("list_projects"), {QStringLiteral("folder_id")}},
        {QStringLiteral("create_goal"),
         {"status", "year", "is_focus", "notes", "sort_index"}},
        {QStringLiteral("update_goal"),
         {"folder_id", "status", "year", "is_focus", "notes", "sort_index"}},
    };
    for (const QJsonValue& value : WendrilMCP::toolDefinitions()) {
        const QJsonObject tool = value.toObject();
        const QString name = tool.value(QStringLiteral("name")).toString();
        SCOPED_TRACE(name.toStdString());
        const QJsonObject properties =
            tool.value(QStringLiteral("inputSchema")).toObject().value(QStringLiteral("properties")).toObject();
        const QSet<QString> advertised = keySet(properties);
        const QSet<QString> accepted = LocalMCPTools::knownArguments().value(name);

        // Tests for a subset: advertised names must all be among the accepted ones.
        EXPECT_TRUE(accepted.contains(advertised));
        // What remains after the subtraction must be the extras above. For list_projects nothing
        // is advertised and folder_id is accepted, so the difference is {folder_id}; one more
        // accepted name would fail.
        EXPECT_EQ(accepted - advertised, acceptedBeyondTheList.value(name));

        // The same promise through the dispatcher's own check: a call that
        // carries every advertised argument draws no validation failure.
        QJsonObject everyArgument;
        // The value is the text x even for percentage, which is advertised as a number, so the
        // check is expected to pass on the names alone.
        for (const QString& argument : advertised)
            everyArgument.insert(argument, QStringLiteral("x"));
        EXPECT_EQ(LocalMCPTools::unknownArgumentsFailure(name, everyArgument), std::nullopt);
    }
}

TEST(ServerToolListTest, EveryCallBuildsTheSameList)
{
    // Compares by content, including the order of the entries, so the test holds whether the list
    // is built anew or kept between calls.
    EXPECT_EQ(WendrilMCP::toolDefinitions(), WendrilMCP::toolDefinitions());
}

TEST(ServerToolListTest, MakeToolBuildsTheDefinitionShape)
{
    const QJsonObject properties{
        {QStringLiteral("query"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("string")},
                     {QStringLiteral("description"), QStringLiteral("Search query")}}}};
    // Checks the builder against a literal written by hand first, so that the comparison below
    // rests on a shape already proven.
    EXPECT_EQ(WendrilMCP::makeTool(QStringLiteral("web_search"), QStringLiteral("Search the web"), properties),
              parsed(R"json({"name": "web_search", "description": "Search the web",
                         "inputSchema": {"type": "object", "properties": {
                             "query": {"type": "string", "description": "Search query"}}}})json"));
    // Ties the builder to the real list. It relies on web_search being the last entry; a tool
    // appended after it breaks this line as well as the order test.
    EXPECT_EQ(WendrilMCP::toolDefinitions().last().toObject(),
              WendrilMCP::makeTool(QStringLiteral("web_search"), QStringLiteral("Search the web"), properties));
}

}  // namespace
}  // namespace wendril
