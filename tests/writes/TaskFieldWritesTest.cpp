/*
 * Exercises the functions that create a task and change its title, notes, deadline or type, and
 * checks what they leave in the database. The database tests work inside a write on a fresh
 * in-memory database and compare the returned task or Change with the stored row and the activity
 * history. Across them, a real change stores the value and adds one history row, while a repeated
 * value or a refusal leaves row and history as they were. Time and calendar are fixed and shared,
 * so moments can be compared for equality.
 */
#include "coding/Records.h"
#include "models/ActivityLog.h"
#include "models/Folder.h"
#include "models/FollowUp.h"
#include "sql/Database.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/TaskFieldWrites.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace wendril {
namespace {

using test::pillar;
using test::utc;
using test::task;
using test::stored;
using test::history;
using test::errorOf;
using TaskWrites::Change;
using TaskWrites::Parent;
using TaskWrites::WriteError;

// Passed in as the moment of the user's action, which is why createdAt and the history timestamp
// can be expected to equal it exactly.
const QDateTime now = utc(2026, 3, 10, 14, 30, 0);
// Tied to UTC so that the time zone of the machine running the tests has no influence.
const Calendar calendar(QTimeZone::utc());

// Takes the id first and leaves the rest optional, whereas TaskWrites::create wants title, parent
// and notes before the id. The origin is always the user at the fixed moment.
WendrilTask create(Database& db, const QString& id, const QString& title,
    const std::optional<Parent>& parent = std::nullopt, const std::optional<QString>& notes = std::nullopt,
    TaskWrites::NewTaskOptions options = {})
{
    return TaskWrites::create(db, title, parent, notes, id, WriteOrigin::user(now), calendar, options);
}

TEST(TaskCreation, StoresOnlyTheCreationColumnsAndOneCreatedRow)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        const WendrilTask made = create(db, QStringLiteral("t1"), QStringLiteral("  Call the bank "), std::nullopt,
            QStringLiteral("Ask about fees"));
        EXPECT_EQ(made, stored(db, QStringLiteral("t1")));
        // The outer spaces survive: the title is tested for being blank but not trimmed for
        // storage.
        EXPECT_EQ(made.title, QStringLiteral("  Call the bank "));
        EXPECT_EQ(made.description, QStringLiteral("Ask about fees"));
        EXPECT_EQ(made.taskType, std::nullopt);
        EXPECT_EQ(made.parentableId, std::nullopt);  // no Inbox pillar, no project
        EXPECT_EQ(made.parentableType, std::nullopt);
        EXPECT_TRUE(made.isDirty);
        EXPECT_TRUE(made.isNew);
        // A new task is dirty without naming any field, so code that looked only at dirtyFields
        // would miss it.
        EXPECT_TRUE(made.dirtyFields.isEmpty());
        EXPECT_EQ(made.createdAt, now);
        EXPECT_FALSE(made.completed || made.canceled || made.archived || made.someday);
        EXPECT_EQ(made.sortIndex, std::nullopt);
        EXPECT_EQ(made.plannedAt, std::nullopt);
        EXPECT_EQ(made.pinnedType, std::nullopt);
        EXPECT_EQ(made.dueAt, std::nullopt);

        const std::vector<ActivityLog> rows = history(db);
        // ASSERT_EQ leaves the lambda on failure, so rows[0] is not read from an empty list.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].taskId, QStringLiteral("t1"));
        EXPECT_EQ(rows[0].action, QStringLiteral("created"));
        EXPECT_EQ(rows[0].details, std::nullopt);
        EXPECT_EQ(rows[0].timestamp, now);

        const WendrilTask note =
            create(db, QStringLiteral("n1"), QStringLiteral("Idea"), std::nullopt, std::nullopt, {.isNote = true});
        // Type 0 marks a note, while the plain task above has no type at all; the two must not be
        // treated alike.
        EXPECT_EQ(note.taskType, 0);
    });
}

// The task `create` answers with is made without reading the row back: it
// must be what a read of the row gives, whatever the text, home and moment.
TEST(TaskCreation, AnswersWithTheRowAsStored)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        // With an Inbox present, the cases that give no parent end up in it, so the answer must
        // include a home the caller did not pass.
        Records::insert(db, pillar(QStringLiteral("inbox"), QStringLiteral("Inbox")));
        Records::insert(db, pillar(QStringLiteral("health"), QStringLiteral("Health")));
        Records::insert(db, test::project(QStringLiteral("move"), std::nullopt));
        // Berlin is one hour ahead of UTC on this date, so the moment is 14:30:12.345 UTC. The
        // answer must match the stored value in both zone handling and milliseconds.
        const QDateTime berlin(QDate(2026, 3, 10), QTime(15, 30, 12, 345), QTimeZone("Europe/Berlin"));
        struct Case {
            const char* name;
            QString title;
            std::optional<QString> notes;
            std::optional<Parent> parent;
            TaskWrites::NewTaskOptions options;
            QDateTime moment;
        };
        // The odd texts are those where memory and storage may disagree: an empty string beside
        // absent notes, an embedded null character, and a lone surrogate, which has no valid UTF-8
        // form. If storage changes such text, the answer has to show the changed form.
        const Case cases[] = {
            {"into the Inbox", QStringLiteral("Sort me"), std::nullopt, std::nullopt, {}, now},
            {"into a pillar, with notes", QStringLiteral("Run"), QStringLiteral("5 km"),
                Parent{QStringLiteral("health"), QStringLiteral("Folder")}, {}, now},
            {"into a project", QStringLiteral("Pack"), std::nullopt,
                Parent{QStringLiteral("move"), QStringLiteral("Project")}, {}, now},
            {"a note", QStringLiteral("Idea"), QStringLiteral(""), std::nullopt, {.isNote = true}, now},
            {"a blank draft", QString(), std::nullopt, std::nullopt, {.draft = true}, now},
            {"text SQLite keeps as bytes", QStringLiteral("Caf\u00e9 \U0001F600 \u0451"),
                QStringLiteral("a\nb\u0000c"), std::nullopt, {}, now},
            {"a lone surrogate", QString(QChar(0xD800)) + QStringLiteral("x"), QString(QChar(0xDC00)), std::nullopt,
                {}, now},
            {"a waiting marker", QStringLiteral("Contract #waiting @Ana"), std::nullopt, std::nullopt, {}, now},
            {"a moment in another zone, to the millisecond", QStringLiteral("Call"), std::nullopt, std::nullopt, {},
                berlin},
        };
        // Gives each case its own id, t1, t2 and so on, because they all share one database.
        int number = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const QString id = QStringLiteral("t%1").arg(++number);
            const WendrilTask made = TaskWrites::create(
                db, c.title, c.parent, c.notes, id, WriteOrigin::user(c.moment), calendar, c.options);
            EXPECT_EQ(made, stored(db, id));
            // Qt treats a null and an empty QString as equal, and likewise two QDateTimes for the
            // same instant in different zones. Comparing the JSON as well can reveal differences
            // that the equality check lets through.
            EXPECT_EQ(Coding::toJson(made), Coding::toJson(stored(db, id)));
        }
    });
}

TEST(TaskCreation, BlankTitleIsRefusedUnlessADraft)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        for (const QString& title : {QString(), QStringLiteral(" \n\t ")})
            EXPECT_EQ(errorOf([&] { create(db, QStringLiteral("t1"), title); }),
                WriteError::invalid(QStringLiteral("A task needs a title.")));
        // A refused creation leaves neither a task nor history, so the id is still free and the
        // draft below can take it.
        EXPECT_FALSE(Records::fetchByKey<WendrilTask>(db, QStringLiteral("t1")));
        EXPECT_TRUE(history(db).empty());

        EXPECT_EQ(
            create(db, QStringLiteral("t1"), QString(), std::nullopt, std::nullopt, {.draft = true}).title, QString());
    });
}

TEST(TaskCreation, FilesUnderTheGivenParentOrTheInbox)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        // Contains letters, so its upper-case form really differs and the lookup has to bridge the
        // two.
        const QString lowerId = QStringLiteral("8f14e45f-ceea-467a-9af0-2c1e5b2d9a10");
        Records::insert(db, pillar(lowerId, QStringLiteral("Health")));
        Folder gone = pillar(QStringLiteral("gone"), QStringLiteral("Old"));
        // A deleted pillar must be answered like one that does not exist; filing there would hide
        // the new task in a removed home.
        gone.deletedAt = now;
        Records::insert(db, gone);
        Records::insert(db, pillar(QStringLiteral("inbox"), QStringLiteral("Inbox")));

        // An upper-case id finds the pillar and the stored form is kept.
        const WendrilTask filed = create(db, QStringLiteral("t1"), QStringLiteral("Run"),
            Parent{lowerId.toUpper(), QStringLiteral("Folder")});
        EXPECT_EQ(filed.parentableId, lowerId);
        EXPECT_EQ(filed.parentableType, QStringLiteral("Folder"));

        EXPECT_EQ(errorOf([&] {
            create(db, QStringLiteral("t2"), QStringLiteral("Run"), Parent{"gone", "Folder"});
        }),
            WriteError::notFound(QStringLiteral("No pillar with id gone.")));
        EXPECT_EQ(errorOf([&] {
            create(db, QStringLiteral("t2"), QStringLiteral("Run"), Parent{"nope", "Project"});
        }),
            WriteError::notFound(QStringLiteral("No project with id nope.")));
        // The pillar exists, but the type is compared with its exact case, so "folder" is reported
        // as invalid input and not as a missing pillar.
        EXPECT_EQ(errorOf([&] {
            create(db, QStringLiteral("t2"), QStringLiteral("Run"), Parent{lowerId, "folder"});
        }),
            WriteError::invalid(TaskWrites::parentTypeInvalid));
        // The id was tried three times above, and none of the refusals may have left a row behind.
        EXPECT_FALSE(Records::fetchByKey<WendrilTask>(db, QStringLiteral("t2")));

        // Without a parent the task goes to the Inbox pillar. The first test shows the other side:
        // with no such pillar, the home stays absent.
        const WendrilTask inInbox = create(db, QStringLiteral("t3"), QStringLiteral("Sort me"));
        EXPECT_EQ(inInbox.parentableId, QStringLiteral("inbox"));
        EXPECT_EQ(inInbox.parentableType, QStringLiteral("Folder"));
    });
}

TEST(TaskCreation, WaitingMarkerInTheFirstTitleOpensAFollowUp)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        // The marker is acted on when the task is created, without a later title edit. The name is
        // kept without its @ sign, giving "Ana".
        create(db, QStringLiteral("t1"), QStringLiteral("Contract #waiting @Ana"));
        const std::vector<FollowUp> followUps = Records::fetchAll<FollowUp>(db);
        ASSERT_EQ(followUps.size(), 1u);
        EXPECT_EQ(followUps[0].taskId, QStringLiteral("t1"));
        EXPECT_EQ(followUps[0].personName, QStringLiteral("Ana"));
    });
}

TEST(TaskFieldWrites, TitleIsStoredAsTypedAndBlankIsRefusedFirst)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Records::insert(db, task(QStringLiteral("t1")));
        // Blank wins over a missing task: the title is checked before the read.
        EXPECT_EQ(errorOf([&] {
            TaskWrites::setTitle(db, QStringLiteral("nope"), QStringLiteral("  "), WriteOrigin::user(now), calendar);
        }),
            WriteError::invalid(QStringLiteral("A task needs a title.")));
        // The same missing id with a usable title now gets past the first check and fails on the
        // lookup.
        EXPECT_EQ(errorOf([&] {
            TaskWrites::setTitle(db, QStringLiteral("nope"), QStringLiteral("x"), WriteOrigin::user(now), calendar);
        }),
            WriteError::taskNotFound());

        const Change change = TaskWrites::setTitle(
            db, QStringLiteral("t1"), QStringLiteral(" Book it "), WriteOrigin::user(now), calendar);
        EXPECT_TRUE(change.changed);
        EXPECT_EQ(stored(db, QStringLiteral("t1")).title, QStringLiteral(" Book it "));
        EXPECT_TRUE(stored(db, QStringLiteral("t1")).dirtyFields.contains(TaskSyncFields::title));
        // One row only, though three calls were made: the two refused ones leave no history.
        ASSERT_EQ(history(db).size(), 1u);
        EXPECT_EQ(history(db)[0].action, QStringLiteral("title_updated"));
        EXPECT_EQ(history(db)[0].details, std::nullopt);
    });
}

// Writing back what is already there changes nothing and keeps no history.
TEST(TaskFieldWrites, SameValuesChangeNothing)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        WendrilTask t = task(QStringLiteral("t1"));
        t.description = QStringLiteral("Room 4");
        t.dueAt = utc(2026, 3, 12, 23, 0, 0);
        Records::insert(db, t);
        const QString id = t.id;
        // The lambdas refer to local variables, so they have to run before this block ends. Each
        // one writes the value the task already has, including setNote with false on a task that
        // is not a note.
        const std::vector<std::function<Change()>> writes = {
            [&] { return TaskWrites::setTitle(db, id, t.title, WriteOrigin::user(now), calendar); },
            [&] { return TaskWrites::setNotes(db, id, t.description, WriteOrigin::user(now)); },
            [&] { return TaskWrites::setDeadline(db, id, t.dueAt, WriteOrigin::user(now)); },
            [&] { return TaskWrites::setNote(db, id, false, WriteOrigin::user(now)); },
        };
        for (const auto& write : writes) {
            const Change change = write();
            EXPECT_FALSE(change.changed);
            // Nothing to undo either; otherwise an edit without effect would still offer the user
            // an undo step.
            EXPECT_TRUE(change.undoPairs().empty());
        }
        // Compares the whole task, so a dirty flag set by an edit without effect would show up
        // here too.
        EXPECT_EQ(stored(db, id), t);
        EXPECT_TRUE(history(db).empty());
    });
}

TEST(TaskFieldWrites, NotesAreSetClearedAndAppendedTo)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Records::insert(db, task(QStringLiteral("t1")));
        const QString id = QStringLiteral("t1");

        // The task starts without notes, so the first line goes in as it is, with no line break
        // before it.
        TaskWrites::appendNoteLine(db, id, QStringLiteral("Bring the card"), WriteOrigin::user(now));
        EXPECT_EQ(stored(db, id).description, QStringLiteral("Bring the card"));
        TaskWrites::appendNoteLine(db, id, QStringLiteral("Ask for Tuesday"), WriteOrigin::user(now));
        EXPECT_EQ(stored(db, id).description, QStringLiteral("Bring the card\nAsk for Tuesday"));

        // Empty and absent notes are separate stored values: the first call keeps an empty string,
        // the second removes the value.
        TaskWrites::setNotes(db, id, QString(""), WriteOrigin::user(now));
        EXPECT_EQ(stored(db, id).description, QString(""));
        TaskWrites::setNotes(db, id, std::nullopt, WriteOrigin::user(now));
        EXPECT_EQ(stored(db, id).description, std::nullopt);
        EXPECT_TRUE(stored(db, id).dirtyFields.contains(TaskSyncFields::notes));

        const std::vector<ActivityLog> rows = history(db);
        // Two appended lines and two calls to setNotes make four. Going from empty to absent
        // therefore counts as a change of its own.
        ASSERT_EQ(rows.size(), 4u);
        for (const ActivityLog& row : rows)
            EXPECT_EQ(row.action, QStringLiteral("description_updated"));

        EXPECT_EQ(errorOf([&] {
            TaskWrites::appendNoteLine(db, QStringLiteral("nope"), QStringLiteral("x"), WriteOrigin::user(now));
        }),
            WriteError::taskNotFound());
    });
}

TEST(TaskFieldWrites, AnEditorsNotesKeepWhatAnotherWriterSavedSinceTheEditBegan)
{
    const QString marker = TaskWrites::notesChangedElsewhereLine;
    // If the stored notes equal the starting text or the typed text, the typed text is saved
    // alone. Otherwise both are kept: starting from "Venue?", with "Porto" stored and "Venue?
    // Lisbon" typed, the result is the typed text, an empty line, the marker and then "Porto".
    // Typed text that already ends its line gets one break fewer, and if nothing was typed the
    // marker comes first. Absent notes count as an empty start.
    const struct {
        const char* name;
        std::optional<QString> stored;
        QString startedFrom, typed, saved;
    } cases[] = {
        {"still as the edit began", QStringLiteral("Venue?"), QStringLiteral("Venue?"), QStringLiteral("Venue? Lisbon"),
            QStringLiteral("Venue? Lisbon")},
        {"already the typed text", QStringLiteral("Venue? Lisbon"), QStringLiteral("Venue?"), QStringLiteral("Venue? Lisbon"),
            QStringLiteral("Venue? Lisbon")},
        {"absent notes begun from none", std::nullopt, QString(), QStringLiteral("First"), QStringLiteral("First")},
        {"changed elsewhere", QStringLiteral("Porto"), QStringLiteral("Venue?"), QStringLiteral("Venue? Lisbon"),
            QStringLiteral("Venue? Lisbon\n\n") + marker + QStringLiteral("\nPorto")},
        {"typed text ending its line", QStringLiteral("Porto"), QString(), QStringLiteral("Lisbon\n"),
            QStringLiteral("Lisbon\n\n") + marker + QStringLiteral("\nPorto")},
        {"everything deleted", QStringLiteral("Porto"), QStringLiteral("Venue?"), QString(), marker + QStringLiteral("\nPorto")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each case, so the same id can be used again and no earlier notes
        // interfere.
        auto db = test::migratedMemoryDatabase();
        db->write([&](Database& db) {
            WendrilTask t = task(QStringLiteral("t"));
            t.description = c.stored;
            Records::insert(db, t);
            const Change change = TaskWrites::saveEditedNotes(db, t.id, c.typed, c.startedFrom, WriteOrigin::user(now));
            EXPECT_EQ(stored(db, t.id).description, c.saved);
            EXPECT_EQ(change.before.description, c.stored) << "the caller sees what the save found";
        });
    }
}

TEST(TaskFieldWrites, AppendingALineAddsOneLineBreakOnlyWhereNeeded)
{
    // A break is added only if the notes are not empty and do not already end in a line feed, a
    // carriage return, U+2028 or U+2029. So "a" and "b" give "a\nb", while "a\r" gets nothing
    // extra. An empty line still adds the break, and existing empty lines are not collapsed.
    const struct {
        QString notes, line, expected;
    } cases[] = {
        {"a", "b", "a\nb"},
        {"a\n", "b", "a\nb"},
        {"a\r", "b", "a\rb"},
        {QStringLiteral("a\u2028"), "b", QStringLiteral("a\u2028b")},
        {QStringLiteral("a\u2029"), "b", QStringLiteral("a\u2029b")},
        {"", "b", "b"},
        {"a", "", "a\n"},
        {"a\n\n", "b", "a\n\nb"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskWrites::appendingLine(c.notes, c.line), c.expected) << c.notes.toStdString();
}

TEST(TaskFieldWrites, DeadlineIsLoggedInUtcToTheSecond)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Records::insert(db, task(QStringLiteral("t1")));
        const QString id = QStringLiteral("t1");
        // 00:00:30.250 on 8 March in UTC+1 is 23:00:30 on 7 March in UTC.
        const QDateTime local(QDate(2025, 3, 8), QTime(0, 0, 30, 250), QTimeZone(3600));
        TaskWrites::setDeadline(db, id, local, WriteOrigin::user(now));
        // Equality of QDateTime goes by the instant, down to the millisecond, so the stored
        // deadline keeps the 250 ms that the history entry drops.
        EXPECT_EQ(stored(db, id).dueAt, local);
        EXPECT_TRUE(stored(db, id).dirtyFields.contains(TaskSyncFields::dueAt));
        TaskWrites::setDeadline(db, id, std::nullopt, WriteOrigin::user(now));
        EXPECT_EQ(stored(db, id).dueAt, std::nullopt);

        const std::vector<ActivityLog> rows = history(db);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].action, QStringLiteral("deadline_updated"));
        EXPECT_EQ(rows[0].details, QStringLiteral(R"({"due_at":{"to":"2025-03-07T23:00:30Z"}})"));
        // Clearing is logged as the text "nil", not as a JSON null, so a reader of the history has
        // to expect a string in both cases.
        EXPECT_EQ(rows[1].details, QStringLiteral(R"({"due_at":{"to":"nil"}})"));
    });
}

TEST(TaskFieldWrites, ConvertingToANoteDropsStateAndPlanForGood)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        // Set up with completion, a plan, a pin and someday all at once, a mix chosen so that one
        // conversion has to clear every kind of state.
        WendrilTask t = task(QStringLiteral("t1"));
        t.completed = true;
        t.completedAt = now;
        t.plannedAt = utc(2026, 3, 10, 12, 0, 0);
        t.pinnedType = 0;
        t.sortIndexPinned = 1;
        t.someday = true;
        t.somedayAt = now;
        Records::insert(db, t);

        // convertType takes no target and flips whatever type is stored, so a second call turns
        // the note back into a task.
        const Change toNote = TaskWrites::convertType(db, t.id, WriteOrigin::user(now));
        EXPECT_TRUE(toNote.changed);
        const WendrilTask note = stored(db, t.id);
        EXPECT_TRUE(note.isNote());
        EXPECT_FALSE(note.completed);
        EXPECT_EQ(note.completedAt, std::nullopt);
        EXPECT_EQ(note.plannedAt, std::nullopt);
        EXPECT_EQ(note.pinnedType, std::nullopt);
        EXPECT_FALSE(note.someday);
        EXPECT_TRUE(note.dirtyFields.contains(TaskSyncFields::taskType));

        // The way back restores neither completion nor plan: the conversion wiped them from the
        // row and kept no copy there.
        TaskWrites::convertType(db, t.id, WriteOrigin::user(now));
        const WendrilTask back = stored(db, t.id);
        EXPECT_FALSE(back.isNote());
        EXPECT_FALSE(back.completed);
        EXPECT_EQ(back.plannedAt, std::nullopt);

        // Unlike convertType, setNote names the wanted type, so calling it again changes nothing.
        EXPECT_TRUE(TaskWrites::setNote(db, t.id, true, WriteOrigin::user(now)).changed);
        EXPECT_TRUE(stored(db, t.id).isNote());
        EXPECT_FALSE(TaskWrites::setNote(db, t.id, true, WriteOrigin::user(now)).changed);

        const std::vector<ActivityLog> rows = history(db);
        // Two conversions and the first setNote make three rows; the repeated setNote adds none.
        ASSERT_EQ(rows.size(), 3u);
        for (const ActivityLog& row : rows)
            EXPECT_EQ(row.action, QStringLiteral("type_converted"));
    });
}

// A task owned by another app keeps the fields that app owns; the refusal is
// the home's own sentence and nothing is written.
TEST(TaskFieldWrites, HomeRefusalsWriteNothing)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        WendrilTask t = task(QStringLiteral("t1"));
        // These two fields tie the task to another app, and that is what makes its home refuse a
        // new title.
        t.integrationType = QStringLiteral("trello");
        t.integrationId = QStringLiteral("card-1");
        Records::insert(db, t);
        // The expected sentence is taken from the home itself, so rewording it does not break the
        // test. The assertion after it guards the dereference further down.
        const std::optional<QString> titleRefusal = TaskHome::of(t).answer(TaskHome::Field::Title).refusal();
        ASSERT_TRUE(titleRefusal);
        EXPECT_EQ(errorOf([&] {
            TaskWrites::setTitle(db, t.id, QStringLiteral("Other"), WriteOrigin::user(now), calendar);
        }),
            WriteError::refused(*titleRefusal));
        // The whole row is compared, so a refusal that changed the title or only marked the task
        // dirty would be noticed.
        EXPECT_EQ(stored(db, t.id), t);
        EXPECT_TRUE(history(db).empty());
    });
}

}  // namespace
}  // namespace wendril
