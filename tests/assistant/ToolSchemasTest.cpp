/*
 * Holds the tool definitions offered to the model against a table written by hand. Small helpers
 * look up a definition by name, reach into its properties and pass its schema through JSON text
 * and back. The tests start with the list as a whole, go on to the shape of each definition, then
 * pin details such as null types, integer bounds, nested items and exact wording. The last one
 * compares names and arguments with the server's own list. Adding or changing a tool therefore
 * usually means changing the table and several fixed counts as well.
 */
#include "assistant/ToolSchemas.h"
#include "mcpserver/ServerToolList.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QStringList>

#include <optional>

using namespace wendril;

namespace {

// What the model must be offered, written out independently of the
// definitions themselves: a slip in either shows up as a mismatch.
struct ExpectedTool {
    QString name;
    std::optional<QStringList> required;  // nullopt: no "required" key at all
    QStringList properties;               // in the documented order
    QStringList nullable;                 // typed [<type>, "null"]
    QMap<QString, QStringList> enums;
};

// Shared by the rows whose only required argument is the task id; optional arguments of those
// tools appear in the properties column alone.
const QStringList taskId{"task_id"};

const std::vector<ExpectedTool>& expectedTools()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid. Rows stand in the same order as the definitions, because the tests pair the two lists
    // by index.
    static const std::vector<ExpectedTool> tools{
        {"list_tasks", std::nullopt, {"folder_id", "project_id", "status", "pinned"}, {},
         {{"status", {"active", "completed", "someday"}}}},
        {"create_task", QStringList{"title"},
         {"title", "folder_id", "project_id", "planned_at", "goal_id", "description", "notes"}, {"goal_id"}, {}},
        {"suggest_tasks", QStringList{"suggestions"}, {"suggestions"}, {}, {}},
        {"schedule_task", taskId, {"task_id", "planned_at"}, {}, {}},
        {"complete_task", taskId, {"task_id"}, {}, {}},
        {"move_task", taskId, {"task_id", "folder_id", "project_id"}, {}, {}},
        {"list_folders", std::nullopt, {}, {}, {}},
        {"list_projects", std::nullopt, {"folder_id"}, {}, {}},
        {"list_goals", std::nullopt, {}, {}, {}},
        {"create_goal", QStringList{"description"},
         {"description", "folder_id", "status", "year", "is_focus", "notes", "sort_index"}, {"year"},
         {{"status", {"open", "done", "dropped"}}}},
        {"pin_task", QStringList{"task_id", "section"}, {"task_id", "section", "date"}, {},
         {{"section", {"big3", "other", "evening"}}}},
        {"unpin_task", taskId, {"task_id"}, {}, {}},
        {"move_to_someday", taskId, {"task_id"}, {}, {}},
        {"delete_task", QStringList{"task_id", "confirmation_received"}, {"task_id", "confirmation_received"}, {}, {}},
        {"cancel_task", taskId, {"task_id"}, {}, {}},
        {"update_title", QStringList{"task_id", "title"}, {"task_id", "title"}, {}, {}},
        {"update_description", QStringList{"task_id", "description"}, {"task_id", "description"}, {}, {}},
        {"set_deadline", taskId, {"task_id", "due_at"}, {}, {}},
        {"convert_type", taskId, {"task_id"}, {}, {}},
        {"search_tasks", QStringList{"query"}, {"query"}, {}, {}},
        {"set_task_goal", QStringList{"task_id", "goal_id"}, {"task_id", "goal_id"}, {"goal_id"}, {}},
        {"set_waiting_on", QStringList{"task_id", "person_name", "follow_up_on"},
         {"task_id", "person_name", "follow_up_on"}, {}, {}},
        {"clear_waiting_on", taskId, {"task_id"}, {}, {}},
        {"get_task", taskId, {"task_id"}, {}, {}},
        {"update_goal", QStringList{"goal_id"},
         {"goal_id", "description", "folder_id", "status", "year", "is_focus", "notes", "sort_index"},
         {"folder_id", "year", "notes", "sort_index"}, {{"status", {"open", "done", "dropped"}}}},
        {"delete_goal", QStringList{"goal_id", "confirmation_received"}, {"goal_id", "confirmation_received"}, {}, {}},
        {"create_folder", QStringList{"name"}, {"name", "percentage"}, {}, {}},
        {"update_folder", QStringList{"folder_id"}, {"folder_id", "name", "percentage"}, {}, {}},
        {"delete_folder", QStringList{"folder_id", "confirmation_received"}, {"folder_id", "confirmation_received"},
         {}, {}},
        {"create_project", QStringList{"name"}, {"name", "folder_id"}, {}, {}},
        {"update_project", QStringList{"project_id"}, {"project_id", "name", "folder_id"}, {}, {}},
        {"delete_project", QStringList{"project_id", "confirmation_received"},
         {"project_id", "confirmation_received"}, {}, {}},
        {"get_calendar_events", QStringList{}, {}, {}, {}},
        {"get_time_stats", QStringList{}, {"period"}, {}, {}},
        {"batch_update_tasks", QStringList{"updates"}, {"updates"}, {}, {}},
        {"read_knowledge_file", QStringList{"path"}, {"path"}, {}, {}},
        {"list_knowledge_files", QStringList{}, {"subfolder", "pattern"}, {}, {}},
        {"write_knowledge_file", QStringList{"path", "content"}, {"path", "content"}, {}, {}},
        {"edit_knowledge_file", QStringList{"path", "old_string", "new_string"}, {"path", "old_string", "new_string"},
         {}, {}},
        {"search_knowledge", QStringList{"query"}, {"query"}, {}, {}},
        {"log_energy", QStringList{"level"}, {"level"}, {}, {{"level", {"high", "medium", "low", "empty"}}}},
        {"create_note", QStringList{"title"}, {"title", "description", "folder_id"}, {}, {}},
        {"convert_to_note", taskId, {"task_id"}, {}, {}},
        {"invoke_skill", QStringList{"name"}, {"name"}, {}, {}},
        {"mark_ritual_complete", QStringList{"ritual"}, {"ritual", "day"}, {},
         {{"ritual", {"morning_planning", "evening_review", "weekly_review", "onboarding"}}}},
        {"send_feedback", QStringList{"category", "body"}, {"category", "body", "confirmation_received"}, {},
         {{"category", {"bug", "idea", "other"}}}},
        {"set_wrap_up_time", QStringList{"hour"}, {"hour"}, {}, {}},
    };
    return tools;
}

QStringList toStrings(const QJsonValue& value)
{
    // A value that is missing or not an array gives an empty list, and an item that is not text
    // gives an empty string. Callers that must tell a missing list from an empty one check isArray
    // themselves.
    QStringList result;
    for (const QJsonValue& item : value.toArray())
        result << item.toString();
    return result;
}

QJsonObject definition(const QString& name)
{
    for (const QJsonValue& value : PemmoToolSchemas::all()) {
        if (value.toObject().value("name").toString() == name)
            return value.toObject();
    }
    // A wrong name is reported but does not stop the test. The empty object returned below makes
    // further lookups yield empty values, so other messages after this one may only be
    // consequences of it.
    ADD_FAILURE() << "no definition named " << name.toStdString();
    return {};
}

QJsonObject properties(const QString& name)
{
    // Each step gives an empty object when a key is missing, so the chain needs no checks in
    // between; a tool without arguments and a missing schema look the same here.
    return definition(name).value("input_schema").toObject().value("properties").toObject();
}

// The compact text a reader gets from the platform serialiser, read back:
// what survives serialisation is what the model sees.
QJsonObject serialisedSchema(const QJsonObject& tool)
{
    const QByteArray text = QJsonDocument(tool.value("input_schema").toObject()).toJson(QJsonDocument::Compact);
    QJsonParseError error{};
    const QJsonDocument reread = QJsonDocument::fromJson(text, &error);
    // The text is added to the message so that a parse failure shows what was written. After a
    // failure the caller gets an empty object, and its own checks fail too.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return reread.object();
}

}  // namespace

TEST(ToolSchemas, ListParsesIntoTheFortySevenToolsInOrder)
{
    const QJsonArray& tools = PemmoToolSchemas::all();
    // These two stop the test at once. A wrong length would make the comparison of names below
    // hard to read, and the second check ties the fixed count to the table.
    ASSERT_EQ(tools.size(), 47);
    ASSERT_EQ(tools.size(), qsizetype(expectedTools().size()));

    QStringList names;
    for (const QJsonValue& value : tools)
        names << value.toObject().value("name").toString();
    QStringList expectedNames;
    for (const ExpectedTool& tool : expectedTools())
        expectedNames << tool.name;
    EXPECT_EQ(names, expectedNames);

    const QSet<QString> distinct(names.begin(), names.end());
    // The set would shrink if two definitions had the same name, which a comparison with an
    // equally mistaken table could miss.
    EXPECT_EQ(distinct.size(), 47);
    EXPECT_EQ(PemmoToolSchemas::names(), distinct);

    // Built once: every access hands out the same list.
    EXPECT_EQ(&PemmoToolSchemas::all(), &tools);
}

TEST(ToolSchemas, EveryDefinitionMatchesItsDocumentedShape)
{
    const QJsonArray& tools = PemmoToolSchemas::all();
    // The loop below reads the table by the index of the definition, so unequal lengths must end
    // the test here before anything is read past the end.
    ASSERT_EQ(tools.size(), qsizetype(expectedTools().size()));
    // The only keys an argument may use at its top level. A new schema keyword has to be listed
    // here first, even when it is right.
    const QStringList nestedKeysAllowed{"type", "enum", "description", "items", "minimum", "maximum"};

    for (qsizetype i = 0; i < tools.size(); ++i) {
        const ExpectedTool& expected = expectedTools()[size_t(i)];
        // Failures inside the loop would otherwise give only a line and two values; the trace adds
        // the tool, and a second one further down adds the argument.
        SCOPED_TRACE(expected.name.toStdString());
        ASSERT_TRUE(tools[i].isObject());
        const QJsonObject tool = tools[i].toObject();

        QStringList keys = tool.keys();
        keys.sort();
        // An exact list, so a further top-level key fails as surely as a missing one.
        EXPECT_EQ(keys, (QStringList{"description", "input_schema", "name", "strict"}));
        EXPECT_TRUE(tool.value("description").isString());
        EXPECT_FALSE(tool.value("description").toString().isEmpty());
        EXPECT_EQ(tool.value("strict"), QJsonValue(true));

        const QJsonObject schema = serialisedSchema(tool);
        EXPECT_EQ(schema.value("type"), QJsonValue("object"));
        EXPECT_EQ(schema.value("additionalProperties"), QJsonValue(false));
        QStringList schemaKeys = schema.keys();
        schemaKeys.sort();
        // A definition without any required key and one with an empty list are different shapes,
        // and the table keeps them apart as nullopt and an empty list.
        const QStringList expectedSchemaKeys = expected.required
            ? QStringList{"additionalProperties", "properties", "required", "type"}
            : QStringList{"additionalProperties", "properties", "type"};
        EXPECT_EQ(schemaKeys, expectedSchemaKeys);

        if (expected.required) {
            ASSERT_TRUE(schema.value("required").isArray());
            EXPECT_EQ(toStrings(schema.value("required")), *expected.required);
        }

        ASSERT_TRUE(schema.value("properties").isObject());
        const QJsonObject props = schema.value("properties").toObject();
        QStringList names = props.keys();
        QStringList expectedNames = expected.properties;
        // QJsonObject does not keep the order in which keys were inserted, so the documented order
        // in the table cannot be compared. Both sides are sorted and only the set of names is
        // checked.
        names.sort();
        expectedNames.sort();
        EXPECT_EQ(names, expectedNames);

        for (auto it = props.begin(); it != props.end(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            const QJsonObject property = it.value().toObject();
            for (const QString& key : property.keys())
                EXPECT_TRUE(nestedKeysAllowed.contains(key)) << key.toStdString();
            // Only the schema of the whole tool forbids further properties; the flag is not
            // repeated on single arguments.
            EXPECT_FALSE(property.contains("additionalProperties"));
            EXPECT_TRUE(property.value("description").isString());

            const QJsonValue type = property.value("type");
            if (expected.nullable.contains(it.key())) {
                // A nullable argument lists exactly two types with null in second place. The
                // assertion comes first because the checks after it read the value as an array.
                ASSERT_TRUE(type.isArray());
                EXPECT_EQ(type.toArray().size(), 2);
                EXPECT_EQ(type.toArray().at(1), QJsonValue("null"));
                EXPECT_NE(type.toArray().at(0), QJsonValue("null"));
            } else {
                EXPECT_TRUE(type.isString());
            }

            if (expected.enums.contains(it.key())) {
                // An argument with fixed choices must be plain text. It therefore cannot be
                // nullable as well: the goal status offers open, done and dropped, but not null.
                EXPECT_EQ(type, QJsonValue("string"));
                EXPECT_EQ(toStrings(property.value("enum")), expected.enums.value(it.key()));
            } else {
                EXPECT_FALSE(property.contains("enum"));
            }
            // Checks both directions at once: an array must describe its items, and nothing but an
            // array may do so.
            EXPECT_EQ(property.contains("items"), type == QJsonValue("array"));
            // set_wrap_up_time has a single argument, the hour, so comparing the tool's name is
            // enough to pick out the one bounded value.
            EXPECT_EQ(property.contains("minimum"), expected.name == "set_wrap_up_time");
        }
    }
}

TEST(ToolSchemas, NullableTypesSerialiseAsTwoNameArrays)
{
    const auto typeText = [](const QString& tool, const QString& argument) {
        // A JSON document needs an object or array at its top level, and a plain type is just a
        // text. Wrapping it under one key lets both forms be printed the same way.
        const QJsonObject type{{"t", properties(tool).value(argument).toObject().value("type")}};
        return QJsonDocument(type).toJson(QJsonDocument::Compact);
    };
    EXPECT_EQ(typeText("create_task", "goal_id"), R"({"t":["string","null"]})");
    EXPECT_EQ(typeText("create_goal", "year"), R"({"t":["integer","null"]})");
    EXPECT_EQ(typeText("update_goal", "folder_id"), R"({"t":["string","null"]})");
    EXPECT_EQ(typeText("update_goal", "year"), R"({"t":["integer","null"]})");
    EXPECT_EQ(typeText("update_goal", "notes"), R"({"t":["string","null"]})");
    EXPECT_EQ(typeText("update_goal", "sort_index"), R"({"t":["number","null"]})");
    // The same argument is nullable in update_goal, where null can be sent for it, but is a plain
    // number in create_goal.
    EXPECT_EQ(typeText("create_goal", "sort_index"), R"({"t":"number"})");

    // Nullable and still required: the model must send a goal id or null.
    const QJsonObject schema = serialisedSchema(definition("set_task_goal"));
    EXPECT_EQ(toStrings(schema.value("required")), (QStringList{"task_id", "goal_id"}));
    EXPECT_EQ(schema.value("properties").toObject().value("goal_id").toObject().value("type"),
              (QJsonArray{"string", "null"}));
}

TEST(ToolSchemas, RequiredIsAbsentOrEmptyExactlyWhereDocumented)
{
    for (const QString name : {"list_tasks", "list_folders", "list_projects", "list_goals"}) {
        EXPECT_FALSE(definition(name).value("input_schema").toObject().contains("required")) << name.toStdString();
    }
    for (const QString name : {"get_calendar_events", "get_time_stats", "list_knowledge_files"}) {
        // Both checks are needed, because toArray on a missing value is empty as well and would
        // hide the difference between an absent and an empty list.
        const QJsonValue required = definition(name).value("input_schema").toObject().value("required");
        EXPECT_TRUE(required.isArray()) << name.toStdString();
        EXPECT_TRUE(required.toArray().isEmpty()) << name.toStdString();
    }
    int withArguments = 0;
    for (const QJsonValue& tool : PemmoToolSchemas::all()) {
        // A missing list turns into an empty array, so the four tools without the key and the
        // three with an empty list are both skipped: 47 - 4 - 3 = 40.
        if (!tool.toObject().value("input_schema").toObject().value("required").toArray().isEmpty())
            ++withArguments;
    }
    EXPECT_EQ(withArguments, 40);

    // Tools without arguments still carry an empty "properties" object.
    for (const QString name : {"list_folders", "list_goals", "get_calendar_events"}) {
        const QJsonObject schema = serialisedSchema(definition(name));
        EXPECT_TRUE(schema.value("properties").isObject()) << name.toStdString();
        EXPECT_TRUE(schema.value("properties").toObject().isEmpty()) << name.toStdString();
    }
    // The exact text can be compared because QJsonObject writes its keys in sorted order, whatever
    // order the definition was put together in.
    EXPECT_EQ(QJsonDocument(definition("get_calendar_events").value("input_schema").toObject())
                  .toJson(QJsonDocument::Compact),
              R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");
}

TEST(ToolSchemas, WrapUpHourBoundsStayIntegers)
{
    const QJsonObject hour = properties("set_wrap_up_time").value("hour").toObject();
    const QByteArray text = QJsonDocument(QJsonObject{{"hour", hour}}).toJson(QJsonDocument::Compact);
    // The number must be followed by a comma or a closing brace, depending on where the key lands.
    // Looking for "minimum":12 alone would also accept 120.
    EXPECT_TRUE(text.contains(R"("minimum":12,)") || text.contains(R"("minimum":12})")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("maximum":23,)") || text.contains(R"("maximum":23})")) << text.toStdString();
    // Catches a bound written as 12.0. The search covers the hour's description too, so a sentence
    // there that ended in "12." or "23." would fail this check without any fault in the numbers.
    EXPECT_FALSE(text.contains("12.")) << text.toStdString();
    EXPECT_FALSE(text.contains("23.")) << text.toStdString();
    EXPECT_TRUE(text.contains(R"("type":"integer")")) << text.toStdString();
    // Held as integers too, not as doubles that happen to print without a
    // fraction, so any serialiser of the value writes 12 and 23.
    EXPECT_EQ(hour.value("minimum").toVariant().typeId(), QMetaType::LongLong);
    EXPECT_EQ(hour.value("maximum").toVariant().typeId(), QMetaType::LongLong);
    EXPECT_EQ(hour.value("minimum").toVariant().toLongLong(), 12);
    EXPECT_EQ(hour.value("maximum").toVariant().toLongLong(), 23);
    EXPECT_EQ(toStrings(definition("set_wrap_up_time").value("input_schema").toObject().value("required")),
              QStringList{"hour"});
}

TEST(ToolSchemas, ItemSchemasAreBareObjectSchemas)
{
    const QJsonObject suggestionItems = properties("suggest_tasks").value("suggestions").toObject().value("items").toObject();
    const QJsonObject updateItems = properties("batch_update_tasks").value("updates").toObject().value("items").toObject();

    for (const QJsonObject& items : {suggestionItems, updateItems}) {
        QStringList keys = items.keys();
        keys.sort();
        // Unlike the schema of a whole tool, an item schema has no additionalProperties key, and
        // it carries no description of its own either.
        EXPECT_EQ(keys, (QStringList{"properties", "required", "type"}));
        EXPECT_EQ(items.value("type"), QJsonValue("object"));
    }
    EXPECT_EQ(toStrings(suggestionItems.value("required")), QStringList{"title"});
    // params is left out of the required list, so an update may consist of a task id and an action
    // alone.
    EXPECT_EQ(toStrings(updateItems.value("required")), (QStringList{"task_id", "action"}));

    const QJsonObject suggestion = suggestionItems.value("properties").toObject();
    QStringList suggestionKeys = suggestion.keys();
    suggestionKeys.sort();
    EXPECT_EQ(suggestionKeys, (QStringList{"reason", "source_ref", "title"}));
    // Iterating a QJsonObject this way visits the values without their keys, which were already
    // compared above.
    for (const QJsonValue& property : suggestion) {
        EXPECT_EQ(property.toObject().value("type"), QJsonValue("string"));
        EXPECT_TRUE(property.toObject().value("description").isString());
    }

    // The three item fields of a batch update carry no descriptions.
    const QJsonObject update = updateItems.value("properties").toObject();
    // Comparing the whole object also proves that no other key is there, which a check of the type
    // alone would not.
    EXPECT_EQ(update.value("task_id").toObject(), (QJsonObject{{"type", "string"}}));
    EXPECT_EQ(update.value("action").toObject(), (QJsonObject{{"type", "string"}}));
    EXPECT_EQ(update.value("params").toObject(), (QJsonObject{{"type", "object"}}));
}

TEST(ToolSchemas, ConfirmationFlagIsRequiredOnDeletesAndOptionalOnFeedback)
{
    QStringList carriers;
    for (const QJsonValue& value : PemmoToolSchemas::all()) {
        const QJsonObject tool = value.toObject();
        if (tool.value("input_schema").toObject().value("properties").toObject().contains("confirmation_received"))
            carriers << tool.value("name").toString();
    }
    // The names come out in the order of the definitions, so moving one of these tools within the
    // list changes this result as well.
    EXPECT_EQ(carriers, (QStringList{"delete_task", "delete_goal", "delete_folder", "delete_project", "send_feedback"}));

    for (const QString& name : carriers) {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject schema = definition(name).value("input_schema").toObject();
        EXPECT_EQ(schema.value("properties").toObject().value("confirmation_received").toObject().value("type"),
                  QJsonValue("boolean"));
        // One comparison covers both sides: each delete must list the flag as required, and
        // send_feedback must offer it without requiring it.
        EXPECT_EQ(toStrings(schema.value("required")).contains("confirmation_received"), name != "send_feedback");
    }
}

TEST(ToolSchemas, DescriptionsAreTheExactTexts)
{
    // The dash is written as an escape in an ordinary string literal, whose bytes are then read as
    // UTF-8. The texts are compared whole, so any change of wording has to be made here too.
    EXPECT_EQ(definition("schedule_task").value("description").toString(),
              QString::fromUtf8("Date a task for a day. A date only makes the task a candidate on that day "
                                "(\"Dated for today\"); it does not put it in the plan \u2014 use pin_task for that. "
                                "Moving a task to another day takes it out of the old day's plan. Omit planned_at "
                                "to clear the date and any placement."));
    EXPECT_EQ(definition("get_calendar_events").value("description").toString(),
              QString::fromUtf8("Get today's calendar events with how each one counts: kind = meeting (real busy "
                                "time), focus (the user's own block with no guests \u2014 task time), unanswered "
                                "(invite not accepted \u2014 not busy), declined; note names overlaps (\"same time "
                                "as \u2026\"). Totals busy_hours (overlaps counted once), focus_hours, free_hours and "
                                "unanswered are for the 08:00\u2013wrap-up window. Use these totals \u2014 never add "
                                "up event durations yourself."));
    EXPECT_EQ(definition("move_task").value("description").toString(),
              QString::fromUtf8("Move a task to a different folder (pillar) or project. A task from TickTick, "
                                "Todoist, Things or Linear stays in its own app's list or team while it files under a "
                                "pillar or a Wendril project (Wendril only); a Linear issue really moves only between "
                                "Linear teams. A Wendril task can also go into a TickTick, Todoist or Linear list, "
                                "which adds it there. A move anywhere else is refused, and the error says why."));
    EXPECT_EQ(definition("set_waiting_on").value("description").toString(),
              QString::fromUtf8("Mark a task as waiting on a person, with the day to chase them. Use this instead of "
                                "renaming a task to \"Check with <name>\" \u2014 the task keeps its title and its "
                                "dates, it goes quiet in Today, the Inbox, the Planner and Someday until the "
                                "follow-up day, and nothing is pushed to TickTick, Todoist, Linear or Things. Calling "
                                "it again on the same task changes who is being waited on and when."));
    EXPECT_EQ(properties("delete_goal").value("confirmation_received").toObject().value("description").toString(),
              QString::fromUtf8("Must be true \u2014 confirms user approved deletion"));
    EXPECT_EQ(properties("set_wrap_up_time").value("hour").toObject().value("description").toString(),
              "Hour of day on the 24-hour clock (12-23), e.g. 17 for 5 PM");

    // One example receipt in single quotes, a first name between the fixed words.
    const QString reason = properties("suggest_tasks")
                               .value("suggestions").toObject()
                               .value("items").toObject()
                               .value("properties").toObject()
                               .value("reason").toObject()
                               .value("description").toString();
    const QString prefix = "Short receipt shown under the title, e.g. 'Review requested by ";
    const QString suffix = " on PR #482'";
    // Both ends are asserted before the middle is cut out, because the length computed below only
    // makes sense when the fixed words are really there. What lies between them is checked for its
    // form, not for a particular name.
    ASSERT_TRUE(reason.startsWith(prefix)) << reason.toStdString();
    ASSERT_TRUE(reason.endsWith(suffix)) << reason.toStdString();
    const QString firstName = reason.mid(prefix.size(), reason.size() - prefix.size() - suffix.size());
    EXPECT_FALSE(firstName.isEmpty());
    EXPECT_FALSE(firstName.contains(' '));
    EXPECT_TRUE(firstName.front().isUpper());
}

TEST(ToolSchemas, SharesThirtyToolsWithTheServerList)
{
    QStringList serverNames;
    QMap<QString, QSet<QString>> serverArguments;
    for (const QJsonValue& value : WendrilMCP::toolDefinitions()) {
        const QJsonObject tool = value.toObject();
        const QString name = tool.value("name").toString();
        serverNames << name;
        // The server's list spells this key inputSchema, while the definitions checked above use
        // input_schema. Looking up the wrong spelling would give no arguments and no error.
        const QStringList arguments = tool.value("inputSchema").toObject().value("properties").toObject().keys();
        serverArguments.insert(name, QSet<QString>(arguments.begin(), arguments.end()));
    }
    ASSERT_EQ(serverNames.size(), 31);

    const QSet<QString>& ours = PemmoToolSchemas::names();
    EXPECT_TRUE(serverNames.contains("web_search"));
    EXPECT_FALSE(ours.contains("web_search"));

    const QSet<QString> onlyOurs{"suggest_tasks", "set_task_goal", "get_calendar_events", "get_time_stats",
        "batch_update_tasks", "read_knowledge_file", "list_knowledge_files", "write_knowledge_file",
        "edit_knowledge_file", "search_knowledge", "log_energy", "create_note", "convert_to_note", "invoke_skill",
        "mark_ritual_complete", "send_feedback", "set_wrap_up_time"};
    const QSet<QString> server(serverNames.begin(), serverNames.end());
    // The differences are listed in both directions, so a tool added to one list alone fails here
    // by name. The counts agree: 47 - 17 and 31 - 1 both leave 30.
    EXPECT_EQ(ours - server, onlyOurs);
    EXPECT_EQ(server - ours, QSet<QString>{"web_search"});
    EXPECT_EQ((ours & server).size(), 30);

    // Where the shared tools' arguments differ, and nowhere else.
    const QMap<QString, QSet<QString>> extraArguments{
        {"list_tasks", {"pinned"}},
        {"create_task", {"goal_id"}},
        {"list_projects", {"folder_id"}},
        {"create_goal", {"status", "year", "is_focus", "notes", "sort_index"}},
        {"update_goal", {"folder_id", "status", "year", "is_focus", "notes", "sort_index"}},
        {"delete_task", {"confirmation_received"}},
        {"delete_goal", {"confirmation_received"}},
        {"delete_folder", {"confirmation_received"}},
        {"delete_project", {"confirmation_received"}},
    };
    for (const QString& name : ours & server) {
        const QStringList arguments = properties(name).keys();
        const QSet<QString> ourArguments(arguments.begin(), arguments.end());
        // A shared tool without an entry in the map gets an empty set, so its arguments must match
        // the server's exactly. Listed extras are removed from our side only; if the server gained
        // one of them, the two sets would differ and the entry would have to go.
        EXPECT_EQ(ourArguments - extraArguments.value(name), serverArguments.value(name)) << name.toStdString();
    }
}
