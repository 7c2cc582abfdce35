/*
 * Drives the assistant's tools for pillars, projects and goals through call(), compares most
 * answers as exact text, and reads the rows back to see what was really stored. Pillars are what
 * the folder tools work on. A deletion goes through only after the tool has been asked for and the
 * user has then sent a message in the same session; confirmByUser() does both for calls without a
 * session. Creating and changing goals also needs executor.goalStoreRef, which stays unset until a
 * test assigns it.
 */
#include "app/pemmo/ExecutorFixture.h"

#include "database/FolderQueries.h"
#include "stores/GoalStore.h"

namespace wendril {
namespace {

class ContainerToolsTest : public test::ExecutorFixture {
protected:
    std::vector<Folder> pillars()
    {
        return db.dbWriter().read([](Database& d) { return FolderQueries::livePillarsInOrder(d); });
    }
    // Empty when no row has the key, so the tests assert on the result before they dereference it.
    std::optional<Folder> pillar(const QString& id)
    {
        return db.dbWriter().read([&](Database& d) { return Records::fetchByKey<Folder>(d, id); });
    }
    std::optional<Project> project(const QString& id)
    {
        return db.dbWriter().read([&](Database& d) { return Records::fetchByKey<Project>(d, id); });
    }
};

TEST_F(ContainerToolsTest, PillarsAreMadeChangedAndDeletedWithTheirAnswers)
{
    // The name carries outer spaces and a quote, and the share a fraction, so one call covers
    // trimming, escaping and rounding.
    const QJsonObject made = json(call("create_folder", R"({"name": " Fam\"ily ", "percentage": 33.5})"));
    const QString id = made.value("id").toString();
    // A second pillar of the same name is accepted. section(',', 1) keeps what follows the first
    // comma and so drops the id, which is new for each pillar.
    EXPECT_EQ(call("create_folder", R"({"name": " Fam\"ily ", "percentage": 33.5})").section(',', 1),
        R"( "name": "Fam\"ily"})");
    ASSERT_TRUE(pillar(id));
    // 33.5 is rounded to a whole share, upwards to 34.
    EXPECT_EQ(pillar(id)->percentage, 34);

    struct Row {
        std::string arguments;
        const char* answer;
    };
    // The rows run in order on the same pillar. A share sent as the text "40" is not a number and
    // counts as nothing sent, while null is a real value that clears the share. The fifth row
    // repeats the fourth, and so finds the share already cleared and reports no change.
    const Row rows[] = {
        {R"({})", R"({"error": "Missing folder_id.", "code": "validation", "retryable": false})"},
        {R"({"folder_id": "ID"})", R"({"error": "Nothing to update. Send a name or a percentage.", "code": "validation", "retryable": false})"},
        {R"({"folder_id": "ID", "percentage": "40"})", R"({"error": "Nothing to update. Send a name or a percentage.", "code": "validation", "retryable": false})"},
        {R"({"folder_id": "ID", "percentage": null})", R"({"changed":true,"success":true})"},
        {R"({"folder_id": "ID", "percentage": null})",
            R"({"changed":false,"message":"Nothing changed: the pillar was already like that.","success":true,"unchanged":true})"},
        {R"({"folder_id": "nope", "name": "X"})", R"({"error": "No folder found with id nope.", "code": "not_found", "retryable": false})"},
    };
    for (const Row& row : rows) {
        std::string arguments = row.arguments;
        // The id is known only at run time, so the rows hold the placeholder ID. The search is
        // case-sensitive and passes over the lower-case folder_id key; the row with "nope" has no
        // placeholder and goes out as written.
        if (const size_t at = arguments.find("ID"); at != std::string::npos)
            arguments.replace(at, 2, id.toStdString());
        EXPECT_EQ(call("update_folder", arguments.c_str()), QString::fromUtf8(row.answer)) << arguments;
    }
    EXPECT_FALSE(pillar(id)->percentage);
    // confirmation_received is the model's own word and is not enough: nobody has spoken in
    // session "s" yet. This refused call leaves the ask behind, and the message that follows in
    // the same session answers it, so the identical call then succeeds.
    EXPECT_EQ(call("delete_folder", QJsonObject{{"folder_id", id}, {"confirmation_received", true}}, QStringLiteral("s")),
        test::confirmationFailure);
    executor.userSentMessage(QStringLiteral("s"));
    EXPECT_EQ(call("delete_folder", QJsonObject{{"folder_id", id}, {"confirmation_received", true}}, QStringLiteral("s")),
        R"({"success": true, "note": "Its projects moved to Unassigned and its tasks to Inbox."})");
    // Making, changing and deleting pillars leaves nothing on the task undo stack.
    EXPECT_EQ(undoSteps(), 0u);
}

// A share is a 64-bit whole number: one past the 32-bit range is stored as
// given; only a number past 64 bits is no share, and it never clears one.
TEST_F(ContainerToolsTest, ASharePastThirtyTwoBitsIsStoredWhole)
{
    struct Row {
        double share;
        std::optional<double> created;  // the new pillar's share
        double updated;                 // after an update of a pillar holding 40
    };
    // 3e9 is above the 32-bit maximum of 2147483647. -2147483649.4 rounds to one below the 32-bit
    // minimum, and 4294967296.5 rounds away from zero to 4294967297. 1e19 is above the signed
    // 64-bit maximum of about 9.22e18, so a new pillar gets no share and an existing one keeps its
    // 40.
    const Row rows[] = {
        {3e9, 3e9, 3e9},
        {-2147483649.4, -2147483649.0, -2147483649.0},
        {4294967296.5, 4294967297.0, 4294967297.0},
        {1e19, std::nullopt, 40},
    };
    int made = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.share);
        const QString id = json(call("create_folder",
            QJsonObject{{"name", QStringLiteral("Share %1").arg(++made)}, {"percentage", row.share}}))
                               .value("id")
                               .toString();
        ASSERT_TRUE(pillar(id));
        EXPECT_EQ(pillar(id)->percentage, row.created);
        // Creation already stored this row's share, so the pillar is first set to 40. Without that
        // step the update could do nothing and still leave the expected number.
        call("update_folder", QJsonObject{{"folder_id", id}, {"percentage", 40}});
        call("update_folder", QJsonObject{{"folder_id", id}, {"percentage", row.share}});
        EXPECT_EQ(pillar(id)->percentage, row.updated);
    }
}

TEST_F(ContainerToolsTest, OnlyTheOnboardingRitualsOwnSessionMarksOnboardingDone)
{
    // The ritual stays active for both calls below, so the session id passed to call() is the only
    // thing that can tell them apart.
    executor.activeRitualProvider = [] {
        ActiveRitual ritual;
        ritual.sessionId = QStringLiteral("onboarding");
        ritual.type = AISessionType::Onboarding;
        return std::optional(ritual);
    };
    call("create_folder", R"({"name": "Work"})", QStringLiteral("chat"));
    EXPECT_FALSE(preferences.boolean("settings.onboardingCompleted"));
    call("create_folder", R"({"name": "Home"})", QStringLiteral("onboarding"));
    EXPECT_EQ(preferences.boolean("settings.onboardingCompleted"), true);
}

TEST_F(ContainerToolsTest, ProjectsAreMadeMovedAndDeleted)
{
    insert(test::pillar("p", "Work"));
    // An empty folder_id in a creation means no pillar, not a pillar that cannot be found.
    const QString id = json(call("create_project", R"({"name": "Launch", "folder_id": ""})")).value("id").toString();
    ASSERT_TRUE(project(id));
    EXPECT_FALSE(project(id)->folderId);
    const QJsonObject target{{"project_id", id}};
    // A folder_id that is not text is passed over, which leaves nothing to update.
    EXPECT_EQ(call("update_project", test::merged(target, R"({"folder_id": 4})")),
        R"({"error": "Nothing to update. Send a name or a folder_id.", "code": "validation", "retryable": false})");
    EXPECT_EQ(call("update_project", test::merged(target, R"({"folder_id": "p", "name": "Launch 2"})")),
        R"({"changed":true,"success":true})");
    EXPECT_EQ(project(id)->folderId.value_or(""), "p");
    // In an update an empty folder_id is a change of its own: it takes the project out of its
    // pillar. Leaving the key out would keep it there.
    EXPECT_EQ(call("update_project", test::merged(target, R"({"folder_id": ""})")), R"({"changed":true,"success":true})");
    EXPECT_FALSE(project(id)->folderId);
    EXPECT_EQ(call("create_project", R"({"name": "X", "folder_id": "gone"})").contains("\"code\": \"not_found\""), true);
    // Asks and answers without a session, which matches the call below, since that passes none
    // either.
    confirmByUser({"delete_project"});
    EXPECT_EQ(call("delete_project", test::merged(target, R"({"confirmation_received": true})")),
        R"({"success": true, "note": "Its tasks moved to Inbox."})");
}

// A rename that leaves the share or the pillar out leaves it as it was, and
// a rename alongside an unchanged share or pillar still reports a change.
TEST_F(ContainerToolsTest, ARenameKeepsWhatItLeavesOutAndCountsAsAChange)
{
    const QString folder
        = json(call("create_folder", R"({"name": "Family", "percentage": 30})")).value("id").toString();
    const QJsonObject pillarTarget{{"folder_id", folder}};
    EXPECT_EQ(call("update_folder", test::merged(pillarTarget, R"({"name": "Home"})")),
        R"({"changed":true,"success":true})");
    ASSERT_TRUE(pillar(folder));
    EXPECT_EQ(pillar(folder)->name, "Home");
    EXPECT_EQ(pillar(folder)->percentage, 30);
    EXPECT_EQ(call("update_folder", test::merged(pillarTarget, R"({"name": "House", "percentage": 30})")),
        R"({"changed":true,"success":true})");
    EXPECT_EQ(pillar(folder)->name, "House");

    // The project starts inside the pillar, so the renames below have a pillar to lose, first with
    // folder_id left out and then with the same one sent again.
    const QString id
        = json(call("create_project", QJsonObject{{"name", "Garden"}, {"folder_id", folder}})).value("id").toString();
    const QJsonObject target{{"project_id", id}};
    EXPECT_EQ(call("update_project", test::merged(target, R"({"name": "Yard"})")), R"({"changed":true,"success":true})");
    ASSERT_TRUE(project(id));
    EXPECT_EQ(project(id)->name, "Yard");
    EXPECT_EQ(project(id)->folderId.value_or(""), folder);
    EXPECT_EQ(call("update_project", QJsonObject{{"project_id", id}, {"name", "Lawn"}, {"folder_id", folder}}),
        R"({"changed":true,"success":true})");
    EXPECT_EQ(project(id)->name, "Lawn");
    EXPECT_EQ(project(id)->folderId.value_or(""), folder);
}

TEST_F(ContainerToolsTest, GoalWritesWithoutTheGoalStore)
{
    // The row is written directly because no goal store is attached in this test.
    insert(test::goal("g"));
    // Creating and changing goals waits for the goal store, whatever the arguments.
    EXPECT_EQ(call("create_goal", R"({"status": "later"})"),
        R"({"error": "GoalStore not available", "code": "dependency", "retryable": false})");
    // An update checks its fields before it looks for the store: no field at all, then a status
    // outside the allowed three, each get their own answer. Only the valid change further down
    // reaches the missing store. create_goal above answers the other way round, with its bad
    // status unmentioned.
    EXPECT_EQ(call("update_goal", R"({"goal_id": "g"})"),
        R"({"error": "Nothing to update. Send at least one goal field.", "code": "validation", "retryable": false})");
    EXPECT_EQ(call("update_goal", R"({"goal_id": "g", "status": "later"})"),
        R"({"error": "status must be one of: open, done, dropped.", "code": "validation", "retryable": false})");
    EXPECT_EQ(call("update_goal", R"({"goal_id": "g", "status": "done"})"),
        R"({"error": "GoalStore not available", "code": "dependency", "retryable": false})");
    // Deleting takes the plain path.
    confirmByUser({"delete_goal"});
    EXPECT_EQ(call("delete_goal", R"({"goal_id": "g", "confirmation_received": true})"),
        R"({"success": true, "changed": true, "goal_id": "g"})");
    // Confirmed again, so the second deletion gets past the confirmation and shows the answer for
    // a goal that is already gone.
    confirmByUser({"delete_goal"});
    EXPECT_EQ(call("delete_goal", R"({"goal_id": "g", "confirmation_received": true})"),
        R"({"error": "No goal found with id g.", "code": "not_found", "retryable": false})");
}

TEST_F(ContainerToolsTest, GoalWritesGoThroughTheGoalStoreWithItsSentenceAndLogLine)
{
    // The executor is handed the address of this local, so it has to live through every call
    // below.
    GoalStore goals(db, clock);
    executor.goalStoreRef = &goals;
    const QJsonObject made = json(call("create_goal", R"({"description": " Run a marathon "})"));
    const QString id = made.value("id").toString();
    // An answer with an error has no id, and the error text is then printed as the reason for the
    // failure.
    ASSERT_FALSE(id.isEmpty()) << made.value("error").toString().toStdString();
    EXPECT_EQ(id, id.toUpper()) << "the assistant's goals take upper-case ids";
    // The store's list follows the database through the event loop, so the new goal may not be in
    // it when the call returns.
    ASSERT_TRUE(test::processEventsUntil([&] { return goals.goals().size() == 1; }, 10000));
    EXPECT_EQ(goals.goals().front().description, "Run a marathon");

    EXPECT_EQ(json(call("update_goal", QJsonObject{{"goal_id", id}, {"status", "done"}})).value("changed"), true);
    EXPECT_EQ(call("update_goal", R"({"goal_id": "missing", "status": "done"})"),
        R"({"error": "No goal found with id missing.", "code": "not_found", "retryable": false})");
    // A pillar that is not there, in a creation and in a change.
    const QString noPillar = R"({"error": "No pillar with id gone.", "code": "not_found", "retryable": false})";
    EXPECT_EQ(call("create_goal", R"({"description": "Swim", "folder_id": "gone"})"), noPillar);
    EXPECT_EQ(call("update_goal", QJsonObject{{"goal_id", id}, {"folder_id", "gone"}}), noPillar);

    // A database that refuses the write: the store's sentence, and its log line.
    db.dbWriter().write([](Database& d) {
        // The triggers abort each UPDATE of and INSERT into the goal table, so the statements fail
        // inside the database after the tools have accepted their arguments. They are made only
        // now because the goal above had to be stored first.
        d.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON goal BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        d.execute(QStringLiteral("CREATE TRIGGER refuseNew BEFORE INSERT ON goal BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    // Capturing starts after the successful calls, so the counts below cover the refused writes
    // alone.
    test::LogCapture log("wendril.app.DB");
    // A failed write is marked retryable, unlike the validation, not_found and dependency answers,
    // where the same call would fail again.
    const QString refused
        = R"({"error": "The goal could not be saved.", "code": "database", "retryable": true})";
    EXPECT_EQ(call("update_goal", QJsonObject{{"goal_id", id}, {"status", "open"}}), refused);
    EXPECT_EQ(call("create_goal", R"({"description": "Read 12 books"})"), refused);
    EXPECT_EQ(log.matching("GoalStore update error").size(), 1);
    EXPECT_EQ(log.matching("GoalStore create error").size(), 1);
    confirmByUser({"delete_goal"});
    // There is no trigger on DELETE, yet this is refused too: the store's deletion writes to the
    // goal row instead of just removing it.
    EXPECT_EQ(call("delete_goal", QJsonObject{{"goal_id", id}, {"confirmation_received", true}}), refused);
    EXPECT_EQ(log.matching("GoalStore delete error").size(), 1);
}

}  // namespace
}  // namespace wendril
