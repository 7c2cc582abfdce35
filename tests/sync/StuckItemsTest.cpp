/*
 * Follows items that can't be saved to the server from the raw error text to the moment the user
 * discards them. The first tests turn error texts into short codes and sentences, and the next
 * check the notice and the question asked before a discard. Then a memory database is read by
 * PushAccounting::collectStuckItems(), which builds the list from held creates, quarantined rows
 * and old blank drafts. The last group runs the engine against a fake backend:
 * refreshQuarantineState() fills the list, and discardLocalChange() takes an item from it, changes
 * the database and leaves the list up to date.
 */
#include "coding/Records.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "sql/Database.h"
#include "sql/SqlTraits.h"
#include "sync/StuckSyncReason.h"
#include "sync/SyncEngine.h"
#include "support/EngineFixture.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

using namespace wendril;

namespace {

using Kind = StuckSyncItem::Kind;
using test::utc;

// --- Short codes and plain words ---------------------------------------------

struct ShortCodeCase {
    std::string name;
    QString text;
    QString expected;
};

class ShortCodeTest : public ::testing::TestWithParam<ShortCodeCase> {};

// The same function serves short codes and long prose, so the rows check both what is pulled out
// of a text and where a long one is cut.
TEST_P(ShortCodeTest, TakesAJsonCodeElseCutsAfterEightyCharacters)
{
    EXPECT_EQ(StuckSyncReason::shortCode(GetParam().text), GetParam().expected);
}

const QString eighty = QString(80, QLatin1Char('x'));
const QString ellipsis = QStringLiteral("\u2026");
// A waving hand with a skin tone: one character, four UTF-16 units.
const QString wave = QStringLiteral("\U0001F44B\U0001F3FD");

// The code is found inside surrounding text, so the input need not be a JSON document, but its
// value must be a string: with the number 42 the text comes back unchanged. Cutting counts
// characters, not code units. 79 letters and the wave make 80 characters in 83 units and stay
// whole. The ellipsis is added on top of the eighty and appears only when something was cut.
INSTANTIATE_TEST_SUITE_P(Cases, ShortCodeTest,
    ::testing::Values(ShortCodeCase{"json_code", R"({"code":"name_taken","message":"Health is taken"})", "name_taken"},
        ShortCodeCase{"json_code_with_spaces", "422: {\"errors\": 1, \"code\" :\n \"in use\"}", "in use"},
        ShortCodeCase{"numeric_code_is_no_code", R"({"code": 42})", R"({"code": 42})"},
        ShortCodeCase{"eighty_characters_whole", eighty, eighty},
        ShortCodeCase{"longer_cut_at_eighty", QString(120, QLatin1Char('y')), QString(80, QLatin1Char('y')) + ellipsis},
        ShortCodeCase{"cut_keeps_a_character_whole", QString(79, QLatin1Char('z')) + wave + QStringLiteral("tail"),
            QString(79, QLatin1Char('z')) + wave + ellipsis},
        ShortCodeCase{"eighty_characters_with_a_wide_one", QString(79, QLatin1Char('z')) + wave,
            QString(79, QLatin1Char('z')) + wave}),
    test::RowName());

// The kind belongs to the input because one server text can mean different things for a task and
// for a pillar.
struct PlainWordsCase {
    std::string name;
    std::optional<QString> text;
    Kind kind;
    QString expected;
};

class PlainWordsTest : public ::testing::TestWithParam<PlainWordsCase> {};

TEST_P(PlainWordsTest, SaysWhyTheServerRefusedARow)
{
    EXPECT_EQ(StuckSyncReason::plainWords(GetParam().text, GetParam().kind), GetParam().expected);
}

const QString refused = QStringLiteral("the server refused it");

// The order of the tests matters: a text that names the parent, the pillar and the length is
// explained by the parent. Known phrases match in any case. A required parameter means "no title"
// for a task only; other kinds get the general sentence with the code. "too long" is looked for as
// prose, so the code too_long is shown as it is. A code taken from JSON keeps its own case.
INSTANTIATE_TEST_SUITE_P(Cases, PlainWordsTest,
    ::testing::Values(PlainWordsCase{"absent", std::nullopt, Kind::Task, refused},
        PlainWordsCase{"blank", QStringLiteral(" \n\t"), Kind::Project, refused},
        PlainWordsCase{"parent_missing_any_case", QStringLiteral("Validation failed: PARENTABLE Must Exist"),
            Kind::Task, StuckSyncReason::projectNotOnServer},
        PlainWordsCase{"parent_missing_wins_over_later_tests",
            QStringLiteral("parentable must exist; folder_not_found; too long"), Kind::Folder,
            StuckSyncReason::projectNotOnServer},
        PlainWordsCase{"missing_parameter_task", QStringLiteral("required_parameter_missing: title"), Kind::Task,
            StuckSyncReason::noTitle},
        PlainWordsCase{"missing_parameter_project", QStringLiteral("required_parameter_missing"), Kind::Project,
            QStringLiteral("the server refused it (required_parameter_missing)")},
        PlainWordsCase{"missing_parameter_pillar", QStringLiteral("REQUIRED_PARAMETER_MISSING"), Kind::Folder,
            QStringLiteral("the server refused it (required_parameter_missing)")},
        PlainWordsCase{"pillar_missing", QStringLiteral("{\"code\":\"folder_not_found\"}"), Kind::Task,
            StuckSyncReason::pillarNotOnServer},
        PlainWordsCase{"too_long", QStringLiteral("Title is too long (maximum is 255)"), Kind::Task,
            QStringLiteral("its name is too long")},
        PlainWordsCase{"too_long_code_is_not_prose", QStringLiteral("too_long"), Kind::Task,
            QStringLiteral("the server refused it (too_long)")},
        PlainWordsCase{"not_the_task_owner", QStringLiteral("user_is_not_task_owner"), Kind::Task,
            QStringLiteral("it belongs to another account")},
        PlainWordsCase{"not_the_project_owner", QStringLiteral("User_Is_Not_Project_Owner"), Kind::Project,
            QStringLiteral("it belongs to another account")},
        PlainWordsCase{"json_code_in_its_own_case", QStringLiteral(R"( {"code":"Name_Taken"} )"), Kind::Folder,
            QStringLiteral("the server refused it (Name_Taken)")},
        PlainWordsCase{"other_text_trimmed", QStringLiteral("  update rejected\n"), Kind::Task,
            QStringLiteral("the server refused it (update rejected)")},
        PlainWordsCase{"long_text_cut", QString(120, QLatin1Char('e')), Kind::Task,
            QStringLiteral("the server refused it (") + QString(80, QLatin1Char('e')) + ellipsis + QLatin1Char(')')}),
    test::RowName());

// --- What the status chrome shows ----------------------------------------------

StuckSyncItem item(Kind kind, const QString& title, bool neverSynced = true, qint64 children = 0)
{
    // The reason is fixed to "no title" whatever title is passed, and the code is left empty,
    // since the tests that use this look at the wording around them.
    return StuckSyncItem{QStringLiteral("id-") + title, kind, title, StuckSyncReason::noTitle, std::nullopt,
        neverSynced, children};
}

TEST(StuckSyncItem, RawValuesSentenceAndNotice)
{
    EXPECT_EQ(StuckSyncItem::rawValue(Kind::Task), QStringLiteral("task"));
    EXPECT_EQ(StuckSyncItem::rawValue(Kind::Project), QStringLiteral("project"));
    EXPECT_EQ(StuckSyncItem::rawValue(Kind::Folder), QStringLiteral("folder"));

    const StuckSyncItem one = item(Kind::Task, QStringLiteral("Untitled task"));
    EXPECT_EQ(one.sentence(), QStringLiteral("'Untitled task' couldn't be saved: it has no title"));
    // No items give no notice, a single one gives its full sentence and more give a count. The
    // same item three times counts as three, so the notice does not look for duplicates.
    EXPECT_EQ(StuckSyncItem::notice({}), std::nullopt);
    EXPECT_EQ(StuckSyncItem::notice({one}), one.sentence());
    EXPECT_EQ(StuckSyncItem::notice({one, one, one}), QStringLiteral("3 items couldn't be saved"));
}

// The expected value holds the title, the message and the button text in that order, compared as a
// whole.
struct ConfirmationCase {
    std::string name;
    StuckSyncItem item;
    StuckSyncItem::Confirmation expected;
};

class ConfirmationTest : public ::testing::TestWithParam<ConfirmationCase> {};

TEST_P(ConfirmationTest, AsksInTheWordsOfWhatTheDiscardDoes)
{
    EXPECT_EQ(GetParam().item.discardConfirmation(), GetParam().expected);
}

const QString removedHere = QStringLiteral("It never reached the server, so it is removed from this computer.");

// The words depend on what a discard does. A task the server never had is deleted for good, and a
// synced one goes back to the server's copy. A project or pillar also tells where its tasks go:
// nothing is said for none, "1 task moves" for one and "12 tasks move" for twelve. Kind::Folder is
// called a pillar here, although its raw value is "folder".
INSTANTIATE_TEST_SUITE_P(Cases, ConfirmationTest,
    ::testing::Values(ConfirmationCase{"never_synced_task", item(Kind::Task, QStringLiteral("Call Ana")),
                          {QStringLiteral("Delete 'Call Ana'?"),
                              QStringLiteral("It never reached the server, so it is deleted from this computer and "
                                             "can't be brought back."),
                              QStringLiteral("Delete Task")}},
        ConfirmationCase{"synced_task", item(Kind::Task, QStringLiteral("Call Ana"), false),
            {QStringLiteral("Discard your unsaved changes to 'Call Ana'?"),
                QStringLiteral("The task goes back to the copy on the server. Changes made on this computer since it "
                               "last saved are lost."),
                QStringLiteral("Discard Changes")}},
        ConfirmationCase{"empty_project", item(Kind::Project, QStringLiteral("Launch")),
            {QStringLiteral("Remove the project 'Launch'?"), removedHere, QStringLiteral("Remove Project")}},
        ConfirmationCase{"project_with_one_task", item(Kind::Project, QStringLiteral("Launch"), true, 1),
            {QStringLiteral("Remove the project 'Launch'?"), removedHere + QStringLiteral(" Its 1 task moves to Inbox."),
                QStringLiteral("Remove Project")}},
        ConfirmationCase{"pillar_with_tasks", item(Kind::Folder, QStringLiteral("Health"), true, 12),
            {QStringLiteral("Remove the pillar 'Health'?"),
                removedHere + QStringLiteral(" Its 12 tasks move to Inbox."), QStringLiteral("Remove Pillar")}}),
    test::RowName());

// --- The list in its five passes -------------------------------------------------

const QDateTime now = utc(2026, 3, 10, 12, 0, 0);

// A small database with a row for every pass and rows that must stay off
// the list.
class CollectStuckItemsTest : public ::testing::Test {
protected:
    // Made anew for each test, because GoogleTest builds a fresh fixture object every time.
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();
    // The held ids are handed in by the caller and are not read from the database. One of them
    // belongs to a deleted row, which has to stay off the list although it is held.
    const QSet<QString> heldFolders{"health", "errands", "deleted-pillar"};
    const QSet<QString> heldProjects{"launch", "move"};
    // Only two of the held ids have a reason. The other homes show that a held create without one
    // still gets the general sentence and an empty code.
    QMap<QString, QString> reasons{{"health", "invalid_name"}, {"launch", "no_inbox"}};

    // Marked as new, since a held create is a row that the server doesn't have yet.
    static Folder newPillar(const QString& id, const QString& name, const QDateTime& createdAt)
    {
        Folder folder = test::pillar(id, name);
        folder.isNew = true;
        folder.createdAt = createdAt;
        return folder;
    }
    static Project newProject(const QString& id, const QString& name, const QDateTime& createdAt)
    {
        Project project = test::project(id, std::nullopt);
        project.name = name;
        project.isNew = true;
        project.createdAt = createdAt;
        return project;
    }
    // New unless told otherwise. Passing false makes a task the server already knows, which keeps
    // it out of the pass for blank drafts.
    static WendrilTask task(const QString& id, const QString& title, const QDateTime& createdAt, bool isNew = true)
    {
        WendrilTask t = test::task(id, title, createdAt);
        t.isNew = isNew;
        t.isDirty = true;
        return t;
    }
    // Takes the task by value and returns it changed, so calls can be nested around task() within
    // one insert.
    static WendrilTask under(WendrilTask t, const QString& type, const QString& parentId)
    {
        t.parentableType = type;
        t.parentableId = parentId;
        return t;
    }
    static WendrilTask quarantined(WendrilTask t, const QDateTime& at, const std::optional<QString>& error)
    {
        t.syncQuarantinedAt = at;
        t.syncLastError = error;
        return t;
    }

    // The dates are chosen so that insertion order can't explain the result: Errands goes in after
    // Health but is a day older, and the expected list starts with it.
    void SetUp() override
    {
        db->write([](Database& db) {
            Records::insert(db, newPillar(QStringLiteral("health"), QStringLiteral("Health"), utc(2026, 3, 2, 9, 0, 0)));
            Records::insert(db, newPillar(QStringLiteral("errands"), QStringLiteral("Errands"), utc(2026, 3, 1, 9, 0, 0)));
            Folder deleted = newPillar(QStringLiteral("deleted-pillar"), QStringLiteral("Gone"), utc(2026, 2, 1, 9, 0, 0));
            deleted.deletedAt = now;
            Records::insert(db, deleted);
            // New and older than the held pillars, but not in the held set. Being new is not
            // enough to be listed.
            Records::insert(db, newPillar(QStringLiteral("not-held"), QStringLiteral("Work"), utc(2026, 2, 1, 9, 0, 0)));
            Records::insert(db, newProject(QStringLiteral("launch"), QStringLiteral("Launch"), utc(2026, 3, 1, 9, 0, 0)));
            Records::insert(db, newProject(QStringLiteral("move"), QStringLiteral("Move"), utc(2026, 3, 3, 9, 0, 0)));

            // Shared by many rows on purpose. Where two tasks in a pass have the same creation
            // time, the expected order agrees with their ids: c-errand comes before w-blank
            // although it is inserted last.
            const QDateTime old = utc(2026, 3, 5, 9, 0, 0);
            // Pass 3: waiting for a held home, oldest first.
            Records::insert(db, under(task(QStringLiteral("w-call"), QStringLiteral("  Call Ana \n"), utc(2026, 3, 6, 9, 0, 0), false),
                                    QStringLiteral("Folder"), QStringLiteral("health")));
            // A blank draft in a held project is listed once, for its project.
            Records::insert(db, under(task(QStringLiteral("w-blank"), QStringLiteral(" "), old), QStringLiteral("Project"),
                                    QStringLiteral("launch")));
            // In a held project, but trashed, so it is neither listed as waiting nor counted among
            // the project's tasks.
            WendrilTask trashed = under(task(QStringLiteral("w-trashed"), QStringLiteral("Old"), old),
                QStringLiteral("Project"), QStringLiteral("launch"));
            trashed.trashedAt = now;
            Records::insert(db, trashed);
            // An id held in one kind does not hold a task under the other.
            Records::insert(db, under(task(QStringLiteral("w-wrong-type"), QStringLiteral("Mixed"), old, false),
                                    QStringLiteral("Project"), QStringLiteral("health")));
            // Pass 4: quarantined, by quarantine time, the trash included.
            Records::insert(db, quarantined(under(task(QStringLiteral("q-in-project"), QStringLiteral("Plan"), old),
                                                QStringLiteral("Project"), QStringLiteral("launch")),
                                    utc(2026, 3, 9, 9, 0, 0), QStringLiteral("parentable must exist")));
            // Its quarantine is a day older than that of q-in-project, so it comes first although
            // it is inserted later. Having no title, it is shown as "Untitled task", and its
            // reason still comes from the stored error.
            WendrilTask trashedQuarantined = quarantined(task(QStringLiteral("q-trashed"), QString(), old, false),
                utc(2026, 3, 8, 9, 0, 0), QStringLiteral(R"({"code":"name_taken"})"));
            trashedQuarantined.trashedAt = now;
            Records::insert(db, trashedQuarantined);
            // Pass 5: blank never-synced tasks older than five minutes.
            Records::insert(db, task(QStringLiteral("u-old"), QStringLiteral("\n"), now.addSecs(-301)));
            // A no-break space counts as blank. At an hour old this draft comes before u-old,
            // which is 301 seconds old.
            Records::insert(db, task(QStringLiteral("u-nbsp"), QStringLiteral("\u00A0"), now.addSecs(-3600)));
            // One second short of five minutes, so still taken for a draft someone is typing.
            Records::insert(db, task(QStringLiteral("u-young"), QString(), now.addSecs(-299)));
            // Blank but known to the server, so it doesn't belong to the pass for never-synced
            // drafts.
            Records::insert(db, task(QStringLiteral("u-synced"), QString(), old, false));
            WendrilTask blankTrashed = task(QStringLiteral("u-trashed"), QString(), old);
            blankTrashed.trashedAt = now;
            Records::insert(db, blankTrashed);
            // New and old enough, but it has a title and no held home, so nothing is wrong with it
            // yet.
            Records::insert(db, task(QStringLiteral("u-titled"), QStringLiteral("Buy milk"), old));
            // Children of the held homes that the counts leave out or take in.
            Records::insert(db, under(task(QStringLiteral("c-errand"), QStringLiteral("Post"), old, false),
                                    QStringLiteral("Folder"), QStringLiteral("errands")));
        });
    }

    // Runs in a read block, so collecting only reads, and the clock is passed in as the fixed now.
    std::vector<StuckSyncItem> collect()
    {
        return db->read([&](Database& db) {
            return PushAccounting::collectStuckItems(heldFolders, heldProjects, reasons, now, db);
        });
    }
};

// Takes plain character strings to keep the table below readable. The arguments follow the order
// of the fields in StuckSyncItem.
StuckSyncItem expectedItem(const char* id, Kind kind, const char* title, const QString& reason,
    const std::optional<QString>& code, bool neverSynced, qint64 children = 0)
{
    return StuckSyncItem{QString::fromUtf8(id), kind, QString::fromUtf8(title), reason, code, neverSynced, children};
}

TEST_F(CollectStuckItemsTest, ListsEveryPassInOrderWithItsSentence)
{
    // Pillars come first, then projects, waiting tasks, quarantined tasks and blank drafts. A row
    // that fits two passes appears once: q-in-project also waits for a held project but is listed
    // with the quarantined ones, and w-blank is listed with its project and not as a draft. Titles
    // are trimmed, so w-call reads "Call Ana".
    const std::vector<StuckSyncItem> expected{
        expectedItem("errands", Kind::Folder, "Errands", refused, std::nullopt, true, 1),
        expectedItem("health", Kind::Folder, "Health", StuckSyncReason::invalidName, QStringLiteral("invalid_name"), true, 1),
        // Three tasks, one in the trash.
        expectedItem("launch", Kind::Project, "Launch", StuckSyncReason::noInbox, QStringLiteral("no_inbox"), true, 2),
        expectedItem("move", Kind::Project, "Move", refused, std::nullopt, true, 0),
        expectedItem("c-errand", Kind::Task, "Post", StuckSyncReason::pillarNotOnServer, std::nullopt, false),
        expectedItem("w-blank", Kind::Task, "Untitled task", StuckSyncReason::projectNotOnServer, std::nullopt, true),
        expectedItem("w-call", Kind::Task, "Call Ana", StuckSyncReason::pillarNotOnServer, std::nullopt, false),
        expectedItem("q-trashed", Kind::Task, "Untitled task", QStringLiteral("the server refused it (name_taken)"),
            QStringLiteral(R"({"code":"name_taken"})"), false),
        expectedItem("q-in-project", Kind::Task, "Plan", StuckSyncReason::projectNotOnServer,
            QStringLiteral("parentable must exist"), true),
        expectedItem("u-nbsp", Kind::Task, "Untitled task", StuckSyncReason::noTitle, std::nullopt, true),
        expectedItem("u-old", Kind::Task, "Untitled task", StuckSyncReason::noTitle, std::nullopt, true),
    };
    const std::vector<StuckSyncItem> items = collect();
    // Comparing the ids first gives a short message when the order or the selection is wrong. The
    // next check covers the remaining fields.
    EXPECT_EQ(test::idStrings(items), test::idStrings(expected));
    EXPECT_EQ(items, expected);
    // Two pillars, two projects, three waiting tasks, two quarantined ones and two drafts make
    // eleven.
    EXPECT_EQ(StuckSyncItem::notice(items), QStringLiteral("11 items couldn't be saved"));
}

struct BlockedReasonCase {
    std::string name;
    std::optional<QString> code;
    Kind kind;
    QString expected;
};

class BlockedReasonTest : public ::testing::TestWithParam<BlockedReasonCase> {};

// The pillar and the project share one id, and only the set for the kind under test contains it.
// The single item that comes back therefore also shows that the two sets are kept apart.
TEST_P(BlockedReasonTest, AHeldCreatesCodeInWords)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Folder folder = test::pillar(QStringLiteral("held"), QStringLiteral("Held"));
        folder.isNew = true;
        Records::insert(db, folder);
        Project project = test::project(QStringLiteral("held"), std::nullopt);
        project.isNew = true;
        Records::insert(db, project);
    });
    const BlockedReasonCase& c = GetParam();
    const QSet<QString> held{QStringLiteral("held")};
    QMap<QString, QString> reasons;
    // Without a code the map stays empty, which is the case of a held create that has no recorded
    // reason.
    if (c.code)
        reasons.insert(QStringLiteral("held"), *c.code);
    const std::vector<StuckSyncItem> items = db->read([&](Database& db) {
        return PushAccounting::collectStuckItems(c.kind == Kind::Folder ? held : QSet<QString>(),
            c.kind == Kind::Project ? held : QSet<QString>(), reasons, now, db);
    });
    // Has to stop the test when it fails, because front() on an empty vector is undefined.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.front().kind, c.kind);
    EXPECT_EQ(items.front().reason, c.expected);
    EXPECT_EQ(items.front().code, c.code);
}

// Held codes are matched exactly, unlike server texts, which match in any case. No_Inbox is
// therefore not recognised and is quoted inside the general sentence.
INSTANTIATE_TEST_SUITE_P(Cases, BlockedReasonTest,
    ::testing::Values(BlockedReasonCase{"no_inbox", QStringLiteral("no_inbox"), Kind::Project, StuckSyncReason::noInbox},
        BlockedReasonCase{"invalid_name", QStringLiteral("invalid_name"), Kind::Folder, StuckSyncReason::invalidName},
        BlockedReasonCase{"waiting_for_pillar", QStringLiteral("waiting_for_pillar"), Kind::Project,
            StuckSyncReason::pillarNotOnServer},
        BlockedReasonCase{"codes_compare_exactly", QStringLiteral("No_Inbox"), Kind::Project,
            QStringLiteral("the server refused it (No_Inbox)")},
        BlockedReasonCase{"missing_parameter_of_a_pillar", QStringLiteral("required_parameter_missing"), Kind::Folder,
            QStringLiteral("the server refused it (required_parameter_missing)")},
        BlockedReasonCase{"none", std::nullopt, Kind::Folder, refused}),
    test::RowName());

TEST(CollectStuckItems, AnUntitledDraftShowsAfterFiveMinutes)
{
    auto db = test::migratedMemoryDatabase();
    // Collects with nothing held, at a moment of the caller's choice, so that age alone decides
    // whether the draft is counted.
    const auto listedAt = [&](const QDateTime& at) {
        return db->read([&](Database& db) { return PushAccounting::collectStuckItems({}, {}, {}, at, db).size(); });
    };
    db->write([](Database& db) {
        WendrilTask draft = test::task(QStringLiteral("draft"), QStringLiteral(" \n"), now);
        draft.isNew = true;
        Records::insert(db, draft);
    });
    EXPECT_EQ(listedAt(now.addSecs(299)), 0u);
    // At exactly 300 seconds the draft is not yet listed; it has to be older than five minutes.
    EXPECT_EQ(listedAt(now.addSecs(300)), 0u);
    EXPECT_EQ(listedAt(now.addSecs(301)), 1u);
}

// --- The engine: refresh and discard ------------------------------------------------

class ExposedEngine : public SyncEngine {
public:
    using SyncEngine::SyncEngine;
};

// Drives the real engine through its stuck list. A test puts rows into the database, calls
// refresh() so that the list picks them up, then discards an item and looks at the row, the
// requests and the list.
class StuckEngineTest : public ::testing::Test {
protected:
    test::EngineFixture<test::FakeBackend, ExposedEngine> f;

    void insert(const WendrilTask& task)
    {
        f.write([&](Database& db) { Records::save(db, task); });
    }
    std::optional<WendrilTask> row(const QString& id)
    {
        return f.read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id); });
    }
    // Follow-ups tell the two ways of discarding apart: they go when the task is deleted and stay
    // when it is restored. COUNT(*) returns a row even for no matches, so the value can be read
    // directly.
    qint64 followUps(const QString& taskId)
    {
        return f.read([&](Database& db) {
            return *db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM follow_up WHERE task_id = ?"), {taskId});
        });
    }
    void addFollowUp(const QString& id, const QString& taskId)
    {
        f.write([&](Database& db) {
            db.execute(QStringLiteral("INSERT INTO follow_up (id, task_id, person_name, follow_up_on, created_at) "
                                      "VALUES (?, ?, 'Ana', '2026-03-12', '2026-03-01 09:00:00.000')"),
                {id, taskId});
        });
    }
    // A task the push gave up on, with a terminal failure counted since.
    WendrilTask stuckTask(const QString& id, bool isNew)
    {
        WendrilTask t = test::task(id, QStringLiteral("Local title"));
        t.isNew = isNew;
        t.isDirty = true;
        // Sets several marks of a local change at once, the goal one apart from the field set, so
        // that a restore can be checked to clear each of them.
        t.dirtyFields = TaskSyncFields::title | TaskSyncFields::dueAt;
        t.goalIdDirty = true;
        t.dueAt = now;
        t.syncQuarantinedAt = utc(2026, 3, 9, 9, 0, 0);
        t.syncLastError = QStringLiteral("update rejected");
        insert(t);
        addFollowUp(QStringLiteral("fu-") + id, id);
        // Failures are counted in the engine's accounting and not in the task row, so they have to
        // be recorded separately and are checked separately after a discard.
        test::runTask(f.engine->stuckList().accounting().recordTerminalRowFailure(
            id, TerminalFailure{QStringLiteral("refused"), QStringLiteral("422")}));
        // Puts the new row into the list, where listed() looks it up by id.
        refresh();
        return t;
    }
    // Uses the fixture's clock and not the real one, so a test can age a draft by choosing its
    // creation time or by moving f.now.
    void refresh() { test::runTask(f.engine->stuckList().refreshQuarantineState(f.now)); }
    DiscardOutcome discard(const StuckSyncItem& item)
    {
        return test::runTask(f.engine->stuckList().discardLocalChange(item));
    }
    // Returns a copy, which stays usable after the discard has emptied the list. An ASSERT can't
    // be used in a function that returns a value, so an unknown id records a failure and yields an
    // empty item.
    StuckSyncItem listed(const QString& id)
    {
        for (const StuckSyncItem& item : f.engine->stuckList().stuckItems()) {
            if (item.id == id)
                return item;
        }
        ADD_FAILURE() << "not listed: " << id.toStdString();
        return {};
    }
    // Counts requests for this one task, which shows whether a discard asked the server for its
    // copy.
    int fetches(const QString& id) const
    {
        return f.backend.count("GET", "/api/v1/tasks/" + id.toUtf8());
    }
};

TEST_F(StuckEngineTest, RefreshKeepsTheCountAndNoticeAndSignalsOnlyChanges)
{
    int changes = 0;
    QObject::connect(&f.engine->stuckList(), &SyncStuckList::stuckItemsChanged, [&] { ++changes; });
    refresh();
    // An empty list that stays empty is no change, so the first refresh is silent.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(f.engine->stuckList().quarantinedCount(), 0);
    EXPECT_EQ(f.engine->stuckList().quarantineWarning(), std::nullopt);

    // Ten minutes old, untitled and new, so it is past the five-minute limit and listed as a blank
    // draft.
    WendrilTask draft = test::task(QStringLiteral("draft"), QString(), f.now.addSecs(-600));
    draft.isNew = true;
    insert(draft);
    refresh();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(f.engine->stuckList().quarantinedCount(), 1);
    EXPECT_EQ(f.engine->stuckList().quarantineWarning(),
        QStringLiteral("'Untitled task' couldn't be saved: it has no title"));
    refresh();
    // The second refresh finds the same item, and the signal stays quiet because it reports
    // changes and not refreshes.
    EXPECT_EQ(changes, 1);

    // A read that fails leaves the list as it was.
    f.write([](Database& db) { db.execute(QStringLiteral("ALTER TABLE task RENAME TO task_away")); });
    // The clock moves on, so this refresh differs from the last one in time as well as in the
    // broken read. The old count and the silence show that the list was neither emptied nor
    // announced.
    f.now = f.now.addSecs(60);
    refresh();
    EXPECT_EQ(f.engine->stuckList().quarantinedCount(), 1);
    EXPECT_EQ(changes, 1);
}

TEST_F(StuckEngineTest, ANeverSyncedTaskIsDeletedWithItsFollowUps)
{
    stuckTask(QStringLiteral("t1"), true);
    const StuckSyncItem item = listed(QStringLiteral("t1"));
    EXPECT_TRUE(item.neverSynced);
    // Checked before the discard, so that finding no failure afterwards shows it was removed and
    // not that it was never there.
    ASSERT_TRUE(f.engine->stuckList().rowTerminalFailures().contains(QStringLiteral("t1")));

    EXPECT_EQ(discard(item), DiscardOutcome::discarded());

    EXPECT_FALSE(row(QStringLiteral("t1")));
    EXPECT_EQ(followUps(QStringLiteral("t1")), 0);
    // The server never had this task, so there is no copy to ask for and the deletion is purely
    // local.
    EXPECT_EQ(fetches(QStringLiteral("t1")), 0);
    EXPECT_TRUE(f.engine->stuckList().stuckItems().empty());
    EXPECT_EQ(f.engine->stuckList().quarantineWarning(), std::nullopt);
    EXPECT_FALSE(f.engine->stuckList().rowTerminalFailures().contains(QStringLiteral("t1")));
}

// For a task the server knows, the discard fetches one copy and writes it over the local row.
// Title, due date, change marks and quarantine are checked one by one, since a mark left behind
// would still show the row as changed or stuck.
TEST_F(StuckEngineTest, ASyncedTaskGoesBackToTheServersCopy)
{
    stuckTask(QStringLiteral("t1"), false);
    QJsonObject wire = test::wireTask(QStringLiteral("t1"));
    wire.insert(QStringLiteral("title"), QStringLiteral("Server title"));
    f.backend.collection(QStringLiteral("tasks")).append(wire);

    EXPECT_EQ(discard(listed(QStringLiteral("t1"))), DiscardOutcome::discarded());

    EXPECT_EQ(fetches(QStringLiteral("t1")), 1);
    const WendrilTask restored = *row(QStringLiteral("t1"));
    EXPECT_EQ(restored.title, QStringLiteral("Server title"));
    // stuckTask() gave the row a due date that the server's copy doesn't carry. An empty one shows
    // that the fetched copy replaced more than the title.
    EXPECT_EQ(restored.dueAt, std::nullopt);
    EXPECT_FALSE(restored.isDirty);
    EXPECT_TRUE(restored.dirtyFields.isEmpty());
    EXPECT_FALSE(restored.goalIdDirty);
    EXPECT_FALSE(restored.syncQuarantinedAt);
    EXPECT_FALSE(restored.syncLastError);
    // Restoring the task leaves its follow-ups alone; only deleting it takes them along.
    EXPECT_EQ(followUps(QStringLiteral("t1")), 1);
    EXPECT_TRUE(f.engine->stuckList().stuckItems().empty());
    EXPECT_TRUE(f.engine->stuckList().rowTerminalFailures().isEmpty());
}

TEST_F(StuckEngineTest, ASyncedTaskTheServerNoLongerHasIsDeletedHere)
{
    // Nothing is added to the backend's tasks, so the request finds no such task. That answer
    // counts as the server's word, and the local row is deleted with its follow-ups.
    stuckTask(QStringLiteral("t1"), false);

    EXPECT_EQ(discard(listed(QStringLiteral("t1"))), DiscardOutcome::discarded());

    EXPECT_EQ(fetches(QStringLiteral("t1")), 1);
    EXPECT_FALSE(row(QStringLiteral("t1")));
    EXPECT_EQ(followUps(QStringLiteral("t1")), 0);
    EXPECT_TRUE(f.engine->stuckList().stuckItems().empty());
}

TEST_F(StuckEngineTest, OfflineTheTaskStaysStuckButItsFailureCountStartsAfresh)
{
    stuckTask(QStringLiteral("t1"), false);
    // The server does have the task, so what stops this discard is the dropped connection and not
    // an absent row. A lost connection must not be read as "gone", or the user's text would be
    // deleted.
    f.backend.collection(QStringLiteral("tasks")).append(test::wireTask(QStringLiteral("t1")));
    f.backend.fault("GET", "/api/v1/tasks/t1", test::FakeFault::droppedConnection());
    test::LogCapture log("wendril.core.sync");

    const DiscardOutcome outcome = discard(listed(QStringLiteral("t1")));

    EXPECT_EQ(outcome, DiscardOutcome::failed(QStringLiteral("Couldn't reach the server. Try again when you're online.")));
    EXPECT_EQ(outcome.message, SyncEngine::discardFailedText);
    // A failed discard leaves the row, its change marks and its quarantine time as they were, so
    // the user can try again.
    const WendrilTask kept = *row(QStringLiteral("t1"));
    EXPECT_EQ(kept.title, QStringLiteral("Local title"));
    EXPECT_TRUE(kept.isDirty);
    EXPECT_EQ(kept.syncQuarantinedAt, utc(2026, 3, 9, 9, 0, 0));
    EXPECT_EQ(followUps(QStringLiteral("t1")), 1);
    EXPECT_EQ(f.engine->stuckList().quarantinedCount(), 1);
    // The failure count is cleared even though the discard failed. It is the one thing here that a
    // failed attempt changes.
    EXPECT_FALSE(f.engine->stuckList().rowTerminalFailures().contains(QStringLiteral("t1")));
    EXPECT_EQ(log.matching(QStringLiteral("Discard of task t1 failed: ")).size(), 1);
}

TEST_F(StuckEngineTest, ATaskGoneMeanwhileCountsAsDiscarded)
{
    stuckTask(QStringLiteral("t1"), false);
    const StuckSyncItem item = listed(QStringLiteral("t1"));
    // Removes the row behind the list's back, while the item taken earlier still describes it.
    f.write([](Database& db) { db.execute(QStringLiteral("DELETE FROM task WHERE id = 't1'")); });

    EXPECT_EQ(discard(item), DiscardOutcome::discarded());
    // The item is marked as synced, which would normally mean a request. None is made, because
    // without a local row there is nothing to restore.
    EXPECT_EQ(fetches(QStringLiteral("t1")), 0);
    EXPECT_TRUE(f.engine->stuckList().stuckItems().empty());
    EXPECT_TRUE(f.engine->stuckList().rowTerminalFailures().isEmpty());
}

TEST_F(StuckEngineTest, HeldPillarsAndProjectsAreRemovedAndTheirTasksGoToTheInbox)
{
    // One cycle so the engine knows the backend has the pillar endpoints.
    f.backend.collection(QStringLiteral("folders"))
        .append(QJsonObject{{"id", "inbox"}, {"name", "Inbox"}, {"created_at", "2026-01-01T09:00:00.000Z"}});
    f.cycle();
    f.write([](Database& db) {
        // Ids the server would not take hold both creates back.
        Folder pillar = test::pillar(QStringLiteral("pillar-x"), QStringLiteral("Health"));
        pillar.isNew = true;
        Records::insert(db, pillar);
        Project project = test::project(QStringLiteral("project-x"), std::nullopt);
        project.name = QStringLiteral("Launch");
        project.isNew = true;
        Records::insert(db, project);
        // The first tuple fixes the element type, and the plain braces after it convert to the
        // same type. Each task sits in one of the two held homes.
        for (const auto& [id, type, parent] : {std::tuple{"t1", "Folder", "pillar-x"}, {"t2", "Project", "project-x"}}) {
            WendrilTask t = test::task(QString::fromLatin1(id));
            t.parentableType = QString::fromLatin1(type);
            t.parentableId = QString::fromLatin1(parent);
            Records::insert(db, t);
        }
    });
    // A create is held during a push, so both pushes have to run before refresh() can list the
    // homes. The pillars go first, then the projects.
    test::runTask(f.engine->stages().folderProjects->pushFolders(f.engine->pushContext()));
    test::runTask(f.engine->stages().folderProjects->pushProjects(f.engine->pushContext()));
    refresh();
    // The rest of the test depends on both creates being held, so it stops here if either was not.
    ASSERT_EQ(f.engine->stuckList().accounting().blockedFolderCreateIds(), QSet<QString>{QStringLiteral("pillar-x")});
    ASSERT_EQ(f.engine->stuckList().accounting().blockedProjectCreateIds(), QSet<QString>{QStringLiteral("project-x")});
    const StuckSyncItem pillar = listed(QStringLiteral("pillar-x"));
    const StuckSyncItem project = listed(QStringLiteral("project-x"));
    EXPECT_EQ(pillar.discardConfirmation().message,
        QStringLiteral("It never reached the server, so it is removed from this computer. Its 1 task moves to Inbox."));
    // The two homes and the one task in each: a task is stuck as long as its home is.
    EXPECT_EQ(f.engine->stuckList().quarantinedCount(), 4);

    EXPECT_EQ(discard(project), DiscardOutcome::discarded());
    EXPECT_TRUE(f.engine->stuckList().accounting().blockedProjectCreateIds().isEmpty());
    // Removing the project also frees t2, which now has a home in the inbox. The pillar and t1
    // remain.
    EXPECT_EQ(f.engine->stuckList().quarantinedCount(), 2);
    EXPECT_EQ(discard(pillar), DiscardOutcome::discarded());
    EXPECT_TRUE(f.engine->stuckList().accounting().blockedFolderCreateIds().isEmpty());
    EXPECT_TRUE(f.engine->stuckList().stuckItems().empty());

    EXPECT_EQ(f.count(QStringLiteral("project")), 0);
    EXPECT_EQ(f.read([](Database& db) { return Records::fetchByKey<Folder>(db, QStringLiteral("pillar-x")); }),
        std::nullopt);
    // Both tasks survive the removal of their homes and point to the inbox by its id.
    for (const char* id : {"t1", "t2"})
        EXPECT_EQ(row(QString::fromLatin1(id))->parentableId, QStringLiteral("inbox")) << id;
    // Neither the held creates nor the discards sent anything to the server; the whole removal
    // happened on this side.
    EXPECT_TRUE(f.backend.writes().isEmpty());

    // Discarding again finds nothing and is still done, without a log line.
    test::LogCapture log("wendril.core.sync");
    // Uses the copies taken before the first discard, whose rows are gone by now, so a repeated
    // discard does no harm and reports the same outcome.
    EXPECT_EQ(discard(pillar), DiscardOutcome::discarded());
    EXPECT_EQ(discard(project), DiscardOutcome::discarded());
    EXPECT_TRUE(log.matching(QStringLiteral("Discard of")).isEmpty());
}

}  // namespace
