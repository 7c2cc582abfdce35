/*
 * Runs the draft cleanup against migrated in-memory databases and checks which never-sent, trashed
 * or homeless task rows it deletes, files under the Inbox pillar or leaves alone. Tests seed rows
 * through Records or plain SQL, call a TaskDrafts function and read the database again, so a
 * verdict rests on stored rows as well as on the returned count, flag or id list. The table-driven
 * draft suites start from one blank draft and vary it case by case, which ties a failure to a
 * single condition. A fixed cutoff moment is shared by the sweep, the purge and the seeded stamps,
 * so limits can be tested to the second or millisecond.
 */
#include "coding/Records.h"
#include "models/Folder.h"
#include "models/WendrilTask.h"
#include "sql/Database.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/WriteFixtures.h"
#include "writes/TaskDrafts.h"

#include <gtest/gtest.h>

#include <functional>

namespace wendril {
namespace {

using test::utc;

// Serves as the sweep's limit, as the purge's current time and as the stamp on trashed, deleted
// and quarantined rows. Being fixed, it lets a case sit exactly on a limit or 1 ms past it.
const QDateTime cutoff = utc(2026, 3, 10, 12, 0, 0);
// One hour before the limit, so a blank draft is old enough for the sweep unless a case overwrites
// createdAt.
const QDateTime madeBefore = cutoff.addSecs(-3600);

// A draft as the editor leaves it when the user types nothing: never sent,
// blank, in no home.
WendrilTask blankDraft(const QString& id = QStringLiteral("draft"))
{
    WendrilTask t = test::task(id, QString(), madeBefore);
    // This flag is what marks the row as never sent. The "synced" case clears it and nothing else,
    // and the same blank row then survives the sweep.
    t.isNew = true;
    t.isDirty = true;
    return t;
}

// Adds nothing to test::pillar; the name tells the reader that the pillar counts as synced.
// Callers that need an unsynced one set isNew on the result before inserting it.
Folder syncedPillar(const QString& id, const QString& name, std::optional<double> sortIndex = std::nullopt)
{
    return test::pillar(id, name, sortIndex);
}

// Writes the row with SQL. Only the task, the state and the deletion matter to these tests, so
// person and dates are constants; an empty SqlValue leaves deleted_at null, which makes the
// follow-up a live one.
void addFollowUp(Database& db, const QString& id, const QString& taskId, const QString& state, bool deleted = false)
{
    db.execute(QStringLiteral("INSERT INTO follow_up (id, task_id, person_name, follow_up_on, state, created_at, "
                              "deleted_at) VALUES (?, ?, 'Ana', '2026-03-12', ?, '2026-03-01 09:00:00.000', ?)"),
        {id, taskId, state, deleted ? SqlValue(QStringLiteral("2026-03-02 09:00:00.000")) : SqlValue()});
}

bool exists(Database& db, const QString& id)
{
    return Records::fetchByKey<WendrilTask>(db, id).has_value();
}

// Counts rows whether or not deleted_at is set, so zero means they are really gone and not merely
// marked. A COUNT query yields a row even when nothing matches, which is why the result can be
// dereferenced.
qint64 followUps(Database& db, const QString& taskId)
{
    return *db.fetchValue<qint64>(QStringLiteral("SELECT COUNT(*) FROM follow_up WHERE task_id = ?"), {taskId});
}

// --- The abandoned-draft condition, through the start sweep ----------------

struct DraftCase {
    // gtest accepts only letters, digits and underscores in the name of a parameterised case, and
    // names within a suite must differ; keep to that when adding rows.
    std::string name;
    // Runs on the blank draft before it is inserted, so the sweep meets the row in its final
    // state.
    std::function<void(WendrilTask&)> change;
    // A follow-up on the draft: its state and whether it is deleted.
    std::optional<std::pair<QString, bool>> followUp;
    // Decides three expectations at once: the returned count, whether the draft row is left, and
    // whether its follow-up is left.
    bool swept;
};

class AbandonedDraftTest : public ::testing::TestWithParam<DraftCase> {};

// Both the pillars and the titled task are present in every case, so a case only has to point the
// draft at one of them. The titled task is the control: a sweep that looked at isNew alone would
// take it too, and the count would be 2.
TEST_P(AbandonedDraftTest, TheSweepDeletesOnlyAbandonedDraftsMadeBeforeTheCutoff)
{
    const DraftCase& c = GetParam();
    auto db = test::migratedMemoryDatabase();
    db->write([&](Database& db) {
        Records::insert(db, syncedPillar(QStringLiteral("inbox"), QStringLiteral("Inbox")));
        // Unsynced and deleted, yet a draft filed here is still swept, so the sweep's idea of an
        // Inbox goes by the name and ignores both flags. inboxFolderId is stricter and passes over
        // such pillars.
        Folder unsyncedInbox = syncedPillar(QStringLiteral("new-inbox"), QStringLiteral("Inbox"));
        unsyncedInbox.isNew = true;
        unsyncedInbox.deletedAt = madeBefore;
        Records::insert(db, unsyncedInbox);
        // Stands for a home other than the Inbox, which is enough to keep an otherwise blank
        // draft.
        Records::insert(db, syncedPillar(QStringLiteral("health"), QStringLiteral("Health")));
        WendrilTask draft = blankDraft();
        c.change(draft);
        Records::insert(db, draft);
        if (c.followUp)
            addFollowUp(db, QStringLiteral("fu"), draft.id, c.followUp->first, c.followUp->second);
        // A titled never-sent task is never a draft to drop.
        WendrilTask titled = blankDraft(QStringLiteral("titled"));
        titled.title = QStringLiteral("Call Ana");
        Records::insert(db, titled);
    });

    const qint64 dropped = db->write([](Database& db) { return TaskDrafts::discardAbandonedDrafts(db, cutoff); });

    // The count covers tasks only: when a closed follow-up goes along with its draft, the answer
    // is still 1.
    EXPECT_EQ(dropped, c.swept ? 1 : 0);
    db->read([&](Database& db) {
        EXPECT_EQ(exists(db, QStringLiteral("draft")), !c.swept);
        EXPECT_TRUE(exists(db, QStringLiteral("titled")));
        if (c.followUp) {
            // Follow-ups must not outlive their task. This holds for the deleted one too, since
            // the helper counts deleted rows.
            EXPECT_EQ(followUps(db, QStringLiteral("draft")), c.swept ? 0 : 1);
        }
    });
}

// Shared by both draft suites, as the change in the first and as the way of making the draft in
// the second.
const auto unchanged = [](WendrilTask&) {};

// Text, a goal, a deadline, someday, a repeat rule, an open follow-up or a home outside the Inbox
// each keep a draft on their own. The age limit is strict: a draft made at 12:00:00.000, the
// cutoff itself, stays, just like the one made 1 ms later.
INSTANTIATE_TEST_SUITE_P(Cases, AbandonedDraftTest,
    ::testing::Values(DraftCase{"empty_title", unchanged, std::nullopt, true},
        DraftCase{"spaces_and_line_breaks", [](WendrilTask& t) { t.title = QStringLiteral(" \n\t\r "); },
            std::nullopt, true},
        DraftCase{"closed_follow_up_goes_with_it", unchanged, std::pair{QStringLiteral("done"), false}, true},
        DraftCase{"open_follow_up_keeps_it", unchanged, std::pair{QStringLiteral("open"), false}, false},
        DraftCase{"deleted_open_follow_up_does_not", unchanged, std::pair{QStringLiteral("open"), true}, true},
        // SQLite trims only space, tab, line feed and carriage return.
        DraftCase{"no_break_space_title", [](WendrilTask& t) { t.title = QStringLiteral("\u00A0"); }, std::nullopt,
            false},
        DraftCase{"typed_title", [](WendrilTask& t) { t.title = QStringLiteral("x"); }, std::nullopt, false},
        DraftCase{"blank_notes", [](WendrilTask& t) { t.description = QStringLiteral(" \n"); }, std::nullopt, true},
        DraftCase{"notes", [](WendrilTask& t) { t.description = QStringLiteral("bring the card"); }, std::nullopt,
            false},
        DraftCase{"synced", [](WendrilTask& t) { t.isNew = false; }, std::nullopt, false},
        DraftCase{"goal", [](WendrilTask& t) { t.goalId = QStringLiteral("g1"); }, std::nullopt, false},
        DraftCase{"deadline", [](WendrilTask& t) { t.dueAt = cutoff; }, std::nullopt, false},
        // Placed on the day it was made on, as a new task on a day page is.
        DraftCase{"placed_on_a_day",
            [](WendrilTask& t) {
                // Plan and pin both hold the creation moment, so the sweep has to see past them:
                // filled plan fields alone do not show that the user did anything.
                t.plannedAt = madeBefore;
                t.pinnedType = 0;
                t.pinnedAt = madeBefore;
            },
            std::nullopt, true},
        DraftCase{"someday", [](WendrilTask& t) { t.someday = true; }, std::nullopt, false},
        DraftCase{"repeat_rule", [](WendrilTask& t) { t.recurrenceRuleId = QStringLiteral("r1"); }, std::nullopt,
            false},
        DraftCase{"blank_home_id",
            [](WendrilTask& t) {
                // An id of two spaces counts as no home, and the type beside it does not rescue
                // the draft.
                t.parentableId = QStringLiteral("  ");
                t.parentableType = QStringLiteral("Project");
            },
            std::nullopt, true},
        DraftCase{"inbox_pillar",
            [](WendrilTask& t) {
                // The Inbox is where a task without a home belongs, so being filed there is no
                // sign of use.
                t.parentableId = QStringLiteral("inbox");
                t.parentableType = QStringLiteral("Folder");
            },
            std::nullopt, true},
        DraftCase{"deleted_unsynced_inbox_pillar",
            [](WendrilTask& t) {
                // Points at the pillar seeded as both deleted and unsynced; the draft still counts
                // as lying in the Inbox and goes.
                t.parentableId = QStringLiteral("new-inbox");
                t.parentableType = QStringLiteral("Folder");
            },
            std::nullopt, true},
        DraftCase{"other_pillar",
            [](WendrilTask& t) {
                t.parentableId = QStringLiteral("health");
                t.parentableType = QStringLiteral("Folder");
            },
            std::nullopt, false},
        DraftCase{"inbox_id_as_project",
            [](WendrilTask& t) {
                // The id equals that of the Inbox pillar but the type says Project. Matching on
                // the id alone would delete this draft, so the type has to be part of the
                // comparison.
                t.parentableId = QStringLiteral("inbox");
                t.parentableType = QStringLiteral("Project");
            },
            std::nullopt, false},
        DraftCase{"trashed_and_completed_do_not_matter",
            [](WendrilTask& t) {
                // Neither the trash nor completion protects a blank draft from the sweep. Closing
                // the editor is different: there, a placed draft completed after it was made is
                // kept.
                t.trashedAt = cutoff;
                t.completed = true;
                t.completedAt = cutoff;
            },
            std::nullopt, true},
        DraftCase{"made_after_the_cutoff", [](WendrilTask& t) { t.createdAt = cutoff.addMSecs(1); }, std::nullopt,
            false},
        DraftCase{"made_at_the_cutoff", [](WendrilTask& t) { t.createdAt = cutoff; }, std::nullopt, false}),
    test::RowName());

// --- One draft as its editor closes -----------------------------------------

struct OneDraftCase {
    std::string name;
    // How the draft was made (it is stored, and read back as the as-made copy).
    std::function<void(WendrilTask&)> made;
    // What happened to the stored row afterwards.
    std::function<void(Database&)> after;
    // The expected answer, which has to agree with what happens to the row and its follow-ups.
    bool deleted;
};

class DiscardOneDraftTest : public ::testing::TestWithParam<OneDraftCase> {};

// The sort index of 2.5 is there for the case that later moves the task to 3.5 within its section,
// a difference that must be enough to keep it.
const auto madeInASection = [](WendrilTask& t) {
    t.plannedAt = cutoff;
    t.pinnedType = 1;
    t.sortIndexPinned = 2.5;
    t.pinnedAt = cutoff;
};
// Needs the "health" pillar in the database. Since that is not the Inbox, the draft does not count
// as abandoned, and only an unchanged as-made copy can let it be deleted.
const auto madeInAPillar = [](WendrilTask& t) {
    t.parentableId = QStringLiteral("health");
    t.parentableType = QStringLiteral("Folder");
};
const auto nothingAfter = [](Database&) {};

// Changes just the named columns of the row "draft", leaving dirty flags and everything else as
// stored, so a case differs from the as-made copy in exactly what it names. The text is pasted
// into the statement unescaped, so pass only literals from the table.
void setColumn(Database& db, const char* assignment)
{
    db.execute(QStringLiteral("UPDATE task SET ") + QString::fromLatin1(assignment) + QStringLiteral(" WHERE id = 'draft'"));
}

TEST_P(DiscardOneDraftTest, DeletesAnAbandonedDraftOrOneUntouchedSinceItWasMade)
{
    const OneDraftCase& c = GetParam();
    auto db = test::migratedMemoryDatabase();
    // The copy is read back from the database instead of being kept from memory, so both sides of
    // the later comparison have been through storage and a rounding or encoding difference cannot
    // pass for an edit.
    const WendrilTask asMade = db->write([&](Database& db) {
        Records::insert(db, syncedPillar(QStringLiteral("health"), QStringLiteral("Health")));
        WendrilTask draft = blankDraft();
        c.made(draft);
        Records::insert(db, draft);
        // Present in every case: a closed follow-up must not hold the draft back, and it has to
        // disappear together with it.
        addFollowUp(db, QStringLiteral("closed"), draft.id, QStringLiteral("done"));
        return test::stored(db, draft.id);
    });
    // Must come after the copy was taken; otherwise the change would be part of the copy and the
    // draft would look untouched.
    db->write([&](Database& db) { c.after(db); });

    const bool deleted =
        db->write([&](Database& db) { return TaskDrafts::discardIfAbandonedDraft(db, QStringLiteral("draft"), asMade); });

    EXPECT_EQ(deleted, c.deleted);
    db->read([&](Database& db) {
        EXPECT_EQ(exists(db, QStringLiteral("draft")), !c.deleted);
        // True on both sides only if the follow-ups went exactly when the draft did. A kept draft
        // has one, or two in the case that adds an open one.
        EXPECT_EQ(followUps(db, QStringLiteral("draft")) == 0, c.deleted);
    });
}

// The no-break space case sets char(160), U+00A0. The sweep treats that as a typed title because
// its trim does not cover it, whereas here the title still counts as blank and the draft goes. Any
// other edit listed, from completion to a new follow-up, keeps the placed draft.
INSTANTIATE_TEST_SUITE_P(Cases, DiscardOneDraftTest,
    ::testing::Values(OneDraftCase{"abandoned", unchanged, nothingAfter, true},
        OneDraftCase{"placed_in_a_section_untouched", madeInASection, nothingAfter, true},
        OneDraftCase{"placed_in_a_pillar_untouched", madeInAPillar, nothingAfter, true},
        OneDraftCase{"untouched_but_for_a_no_break_space", madeInAPillar,
            [](Database& db) { setColumn(db, "title = char(160)"); }, true},
        OneDraftCase{"placed_then_completed", madeInAPillar,
            [](Database& db) { setColumn(db, "completed = 1, completed_at = '2026-03-10 12:00:00.000'"); }, false},
        OneDraftCase{"placed_then_moved_in_its_section", madeInASection,
            [](Database& db) { setColumn(db, "sort_index_pinned = 3.5"); }, false},
        OneDraftCase{"placed_then_trashed", madeInAPillar,
            [](Database& db) { setColumn(db, "trashed_at = '2026-03-10 12:00:00.000'"); }, false},
        OneDraftCase{"placed_then_titled", madeInAPillar, [](Database& db) { setColumn(db, "title = 'Call Ana'"); },
            false},
        OneDraftCase{"placed_then_noted", madeInAPillar, [](Database& db) { setColumn(db, "description = 'card'"); },
            false},
        OneDraftCase{"placed_then_repeating", madeInAPillar,
            [](Database& db) { setColumn(db, "recurrence_rule_id = 'r1'"); }, false},
        OneDraftCase{"placed_then_sent", madeInAPillar, [](Database& db) { setColumn(db, "is_new = 0"); }, false},
        OneDraftCase{"placed_then_waited_on", madeInAPillar,
            [](Database& db) { addFollowUp(db, QStringLiteral("open"), QStringLiteral("draft"), QStringLiteral("open")); },
            false}),
    test::RowName());

// The two ways to deletion are independent: an abandoned draft goes by its own state, a placed one
// only with a copy of the same task. Mixing up the ids would delete a draft on the strength of
// another row.
TEST(DiscardOneDraft, WithoutAMatchingAsMadeCopyOnlyAnAbandonedDraftGoes)
{
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        Records::insert(db, syncedPillar(QStringLiteral("health"), QStringLiteral("Health")));
        WendrilTask placed = blankDraft();
        madeInAPillar(placed);
        Records::insert(db, placed);
        // Blank and without a home, so it is abandoned in its own right and also supplies the
        // foreign copy used below.
        Records::insert(db, blankDraft(QStringLiteral("other")));
    });
    db->write([](Database& db) {
        // Read before the deletions so that it can later be handed in with the wrong id.
        const WendrilTask placed = test::stored(db, QStringLiteral("draft"));
        // With no copy to compare, only the abandoned condition is left, and the Health home fails
        // it.
        EXPECT_FALSE(TaskDrafts::discardIfAbandonedDraft(db, QStringLiteral("draft"), std::nullopt));
        // The copy of another task does not speak for this one.
        EXPECT_FALSE(TaskDrafts::discardIfAbandonedDraft(db, QStringLiteral("draft"), test::stored(db, "other")));
        EXPECT_TRUE(exists(db, QStringLiteral("draft")));
        // An abandoned draft goes whatever copy comes with it.
        EXPECT_TRUE(TaskDrafts::discardIfAbandonedDraft(db, QStringLiteral("other"), placed));
        EXPECT_FALSE(exists(db, QStringLiteral("other")));
        // An id without a row answers false instead of raising an error, so a caller may ask about
        // a draft that has already gone.
        EXPECT_FALSE(TaskDrafts::discardIfAbandonedDraft(db, QStringLiteral("gone"), std::nullopt));
    });
}

// --- Dead litter --------------------------------------------------------------

TEST(PurgeDeadLitter, DeletesNeverSentTasksTrashedLongerThanTenMinutesWithTheirFollowUps)
{
    // Pins the age in seconds, because the rows below are placed around it at 599, 600 and 601. If
    // the constant changes, those numbers must change with it.
    EXPECT_EQ(TaskDrafts::deadLitterAge, 600);
    const QDateTime now = cutoff;
    auto db = test::migratedMemoryDatabase();
    db->write([&](Database& db) {
        // Gives each trashed task an open follow-up. That would save a draft from the abandoned
        // sweep, but here it must go together with its task.
        const auto trashed = [&](const QString& id, qint64 secondsAgo, bool isNew) {
            WendrilTask t = test::task(id);
            t.isNew = isNew;
            t.trashedAt = now.addSecs(-secondsAgo);
            Records::insert(db, t);
            addFollowUp(db, QStringLiteral("fu-") + id, id, QStringLiteral("open"));
        };
        trashed(QStringLiteral("recent"), 599, true);
        // The limit is strict: at exactly 600 seconds the task stays, and one second more removes
        // it.
        trashed(QStringLiteral("at-the-limit"), 600, true);
        trashed(QStringLiteral("old"), 601, true);
        // Ten times over the limit but already synced, so age alone must not remove it.
        trashed(QStringLiteral("synced"), 6000, false);
        // Never sent but not in the trash, which shows that isNew alone is not enough for the
        // purge.
        WendrilTask open = test::task(QStringLiteral("open"));
        open.isNew = true;
        Records::insert(db, open);
    });

    db->write([&](Database& db) { TaskDrafts::purgeDeadLitter(db, now); });

    db->read([](Database& db) {
        for (const char* kept : {"recent", "at-the-limit", "synced", "open"})
            EXPECT_TRUE(exists(db, QString::fromLatin1(kept))) << kept;
        EXPECT_FALSE(exists(db, QStringLiteral("old")));
        EXPECT_EQ(followUps(db, QStringLiteral("old")), 0);
        // Guards against a purge that clears follow-ups more widely than the tasks it deletes.
        EXPECT_EQ(followUps(db, QStringLiteral("recent")), 1);
    });
}

// --- Homeless rows --------------------------------------------------------------

class BlankParentsTest : public ::testing::Test {
protected:
    // gtest builds a new fixture object for each test, so every test gets its own database and may
    // change the seeded rows freely.
    std::unique_ptr<DatabaseQueue> db = test::migratedMemoryDatabase();

    // Each id spells out the flags of its row: synced or new, then dirty, quarantined or clean,
    // then the state of the home. No pillar is seeded, so each test decides whether there is an
    // Inbox to file under.
    void SetUp() override
    {
        db->write([](Database& db) {
            const auto add = [&db](const QString& id, bool isNew, bool dirty, bool quarantined,
                                 const std::optional<QString>& home) {
                WendrilTask t = test::task(id);
                t.isNew = isNew;
                t.isDirty = dirty;
                // Starting with one dirty field lets the filing test prove that the parent is
                // added to the set and does not replace it.
                if (dirty)
                    t.dirtyFields = TaskSyncFields::title;
                if (quarantined) {
                    t.syncQuarantinedAt = cutoff;
                    t.syncLastError = QStringLiteral("update rejected");
                }
                t.parentableId = home;
                // A blank id is still a present value, so these rows get a type as well; only an
                // absent id leaves both columns empty.
                if (home)
                    t.parentableType = QStringLiteral("Folder");
                Records::insert(db, t);
            };
            add(QStringLiteral("synced-dirty-absent"), false, true, false, std::nullopt);
            add(QStringLiteral("synced-quarantined-absent"), false, false, true, std::nullopt);
            add(QStringLiteral("synced-dirty-empty"), false, true, false, QString());
            add(QStringLiteral("synced-quarantined-blank"), false, false, true, QStringLiteral(" "));
            add(QStringLiteral("new-dirty-absent"), true, true, false, std::nullopt);
            add(QStringLiteral("new-quarantined-blank"), true, false, true, QStringLiteral("  "));
            add(QStringLiteral("synced-clean-absent"), false, false, false, std::nullopt);
            add(QStringLiteral("synced-dirty-home"), false, true, false, QStringLiteral("health"));
        });
    }

    WendrilTask row(const QString& id)
    {
        return db->read([&](Database& db) { return test::stored(db, id); });
    }
};

TEST_F(BlankParentsTest, TheServerCanTellTheHomeOfSyncedRowsWithABlankIdOrQuarantinedWithout)
{
    // Being synced is required. After that, a blank id qualifies whether the row is dirty or
    // quarantined, while an absent id qualifies only under quarantine, which is why
    // "synced-dirty-absent" is not in the answer.
    const QStringList repairs = db->read([](Database& db) { return TaskDrafts::blankParentRowsOnServer(db); });
    // Compared as a set, so the order of the returned ids is not part of what is promised.
    EXPECT_EQ(QSet<QString>(repairs.begin(), repairs.end()),
        (QSet<QString>{"synced-quarantined-absent", "synced-dirty-empty", "synced-quarantined-blank"}));
}

TEST_F(BlankParentsTest, TheOthersAreFiledUnderTheInboxPillarAsAnUnsentChange)
{
    db->write([](Database& db) {
        // Sort index -1 puts this pillar ahead of the synced one at 0. Choosing by order alone
        // would file the tasks under a pillar that has not been synced.
        Folder unsynced = syncedPillar(QStringLiteral("new-inbox"), QStringLiteral("Inbox"), -1);
        unsynced.isNew = true;
        Records::insert(db, unsynced);
        Records::insert(db, syncedPillar(QStringLiteral("inbox"), QStringLiteral("Inbox"), 0));
    });

    const QStringList filed = db->write([](Database& db) { return TaskDrafts::fileBlankParentsUnderInbox(db); });

    // Shares no row with the list the server is asked about, so one task is not handled both ways.
    // The clean synced row and the one with a real home appear in neither.
    EXPECT_EQ(QSet<QString>(filed.begin(), filed.end()),
        (QSet<QString>{"synced-dirty-absent", "new-dirty-absent", "new-quarantined-blank"}));
    const WendrilTask synced = row(QStringLiteral("synced-dirty-absent"));
    EXPECT_EQ(synced.parentableId, QStringLiteral("inbox"));
    EXPECT_EQ(synced.parentableType, QStringLiteral("Folder"));
    EXPECT_TRUE(synced.isDirty);
    // The earlier title change must survive the filing, or it would no longer be marked for
    // sending.
    EXPECT_EQ(synced.dirtyFields, TaskSyncFields::title | TaskSyncFields::parent);
    // This row began quarantined and not dirty. Filing has to lift the quarantine, drop the error
    // and mark it dirty.
    const WendrilTask released = row(QStringLiteral("new-quarantined-blank"));
    EXPECT_EQ(released.parentableId, QStringLiteral("inbox"));
    EXPECT_TRUE(released.isDirty);
    EXPECT_FALSE(released.syncQuarantinedAt);
    EXPECT_FALSE(released.syncLastError);
    // Rows the parent repair asks the server about stay as they are.
    const WendrilTask waiting = row(QStringLiteral("synced-quarantined-absent"));
    EXPECT_FALSE(waiting.parentableId);
    EXPECT_TRUE(waiting.syncQuarantinedAt);
    // The value is still an empty string and not absent: an optional without a value would not
    // equal QString().
    EXPECT_EQ(row(QStringLiteral("synced-dirty-empty")).parentableId, QString());
    EXPECT_FALSE(row(QStringLiteral("synced-clean-absent")).parentableId);

    // Once filed, nothing is left to file.
    EXPECT_TRUE(db->write([](Database& db) { return TaskDrafts::fileBlankParentsUnderInbox(db); }).isEmpty());
}

// Each of the three pillars misses just one requirement: one is unsynced, one is deleted and one
// is spelled in lower case.
TEST_F(BlankParentsTest, WithoutASyncedLiveInboxPillarNothingIsFiled)
{
    db->write([](Database& db) {
        Folder unsynced = syncedPillar(QStringLiteral("new-inbox"), QStringLiteral("Inbox"));
        unsynced.isNew = true;
        Folder deleted = syncedPillar(QStringLiteral("old-inbox"), QStringLiteral("Inbox"));
        deleted.deletedAt = cutoff;
        Records::insert(db, unsynced);
        Records::insert(db, deleted);
        Records::insert(db, syncedPillar(QStringLiteral("lower"), QStringLiteral("inbox")));
    });

    EXPECT_TRUE(db->write([](Database& db) { return TaskDrafts::fileBlankParentsUnderInbox(db); }).isEmpty());
    EXPECT_FALSE(row(QStringLiteral("synced-dirty-absent")).parentableId);
    // Still the title alone, so a run that could file nothing has not marked the parent as changed
    // either.
    EXPECT_EQ(row(QStringLiteral("synced-dirty-absent")).dirtyFields, TaskSyncFields::title);
}

// --- The Inbox pillar -------------------------------------------------------------

TEST(InboxFolderId, FirstLiveSyncedPillarNamedInboxBySortIndexThenAge)
{
    // The lookup below depends on this list holding the one exact spelling; another name in it
    // would change which pillars qualify.
    EXPECT_EQ(Folder::inboxLikeNames(), QStringList{QStringLiteral("Inbox")});
    auto db = test::migratedMemoryDatabase();
    db->write([](Database& db) {
        EXPECT_EQ(TaskDrafts::inboxFolderId(db), std::nullopt);
        // The pillars that must be passed over all have sort index 0, ahead of the valid ones at 5
        // and 9, so dropping any of the checks would make one of them a front-runner.
        Folder deleted = syncedPillar(QStringLiteral("deleted"), QStringLiteral("Inbox"), 0);
        deleted.deletedAt = cutoff;
        Folder fresh = syncedPillar(QStringLiteral("fresh"), QStringLiteral("Inbox"), 0);
        fresh.isNew = true;
        Folder later = syncedPillar(QStringLiteral("later"), QStringLiteral("Inbox"), 5);
        later.createdAt = utc(2025, 1, 1, 0, 0, 0);
        // Ties with "later" at index 5 and wins by its 2024 creation date against 2025. It is
        // inserted second, so insertion order would give the wrong answer.
        Folder sameIndexOlder = syncedPillar(QStringLiteral("older"), QStringLiteral("Inbox"), 5);
        sameIndexOlder.createdAt = utc(2024, 1, 1, 0, 0, 0);
        // The oldest of all, but later in the pillar order.
        Folder oldest = syncedPillar(QStringLiteral("oldest"), QStringLiteral("Inbox"), 9);
        oldest.createdAt = utc(2020, 1, 1, 0, 0, 0);
        for (const Folder& f : {deleted, fresh, syncedPillar(QStringLiteral("lower"), QStringLiteral("inbox"), 0),
                 syncedPillar(QStringLiteral("spaced"), QStringLiteral(" Inbox"), 0), later, sameIndexOlder, oldest})
            Records::insert(db, f);
        // Index 5 beats 9 before age is considered; among the two at 5 the older wins. Going by
        // age alone would have given "oldest".
        EXPECT_EQ(TaskDrafts::inboxFolderId(db), QStringLiteral("older"));
    });
}

// --- The task's own draft tests -----------------------------------------------------

struct BlankTitleCase {
    std::string name;
    QString title;
    bool blank;
};

class BlankTitleTest : public ::testing::TestWithParam<BlankTitleCase> {};

// The same title is tried with the never-sent flag on and off, since a held blank draft needs both
// conditions. The trim here is wider than the sweep's, which keeps a draft titled with a no-break
// space.
TEST_P(BlankTitleTest, TrimsUnicodeWhiteSpaceAndLineBreaks)
{
    WendrilTask t = test::task(QStringLiteral("t1"), GetParam().title);
    EXPECT_EQ(t.hasBlankTitle(), GetParam().blank);
    t.isNew = true;
    EXPECT_EQ(t.isHeldBlankDraft(), GetParam().blank);
    t.isNew = false;
    EXPECT_FALSE(t.isHeldBlankDraft());
}

// The last row has spaces around a letter and is not blank: what counts is whether anything
// remains after trimming.
INSTANTIATE_TEST_SUITE_P(Cases, BlankTitleTest,
    ::testing::Values(BlankTitleCase{"empty", QString(), true}, BlankTitleCase{"spaces_tabs_lines", " \t\r\n ", true},
        BlankTitleCase{"no_break_space", QStringLiteral("\u00A0"), true},
        BlankTitleCase{"line_separator", QStringLiteral("\u2028\u2029"), true},
        BlankTitleCase{"ideographic_space", QStringLiteral("\u3000"), true},
        BlankTitleCase{"word", QStringLiteral(" a "), false}),
    test::RowName());

// Goes through new but not trashed, then both, then trashed but sent; only the middle state may
// answer true.
TEST(TrashedDraft, OnlyANeverSentTaskInTheTrash)
{
    WendrilTask t = test::task(QStringLiteral("t1"));
    t.isNew = true;
    EXPECT_FALSE(t.isTrashedDraft());
    t.trashedAt = cutoff;
    EXPECT_TRUE(t.isTrashedDraft());
    t.isNew = false;
    EXPECT_FALSE(t.isTrashedDraft());
}

}  // namespace
}  // namespace wendril
