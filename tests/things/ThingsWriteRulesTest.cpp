/*
 * Checks the rules around writing back to Things: which fields a backend version allows and how
 * that version is remembered, which parts of an instruction may run, and how an error text becomes
 * a failure with a sentence and a retry decision. The contract tests go through a preference store
 * that counts writes. The runnable() tests compare their result with a fresh everything(), and the
 * remaining rules are mostly tables with one row per case.
 */
#include "things/ThingsWriteBackRules.h"
#include "things/ThingsWriteFailure.h"

#include "platform/MemoryPreferenceStore.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <string>

namespace wendril {
namespace {

using Field = TaskHome::Field;

// A store that counts writes, to tell an unchanged version from a rewrite.
class CountingStore final : public PreferenceStore {
public:
    QVariant value(const QString& key) const override { return inner.value(key); }
    // Counts before forwarding, so the number covers attempts whatever the inner store answers.
    // Removals aren't counted.
    bool setValue(const QString& key, const QVariant& value) override
    {
        ++writes;
        return inner.setValue(key, value);
    }
    void remove(const QString& key) override { inner.remove(key); }

    MemoryPreferenceStore inner;
    int writes = 0;
};

TEST(ThingsBackendContract, RecordsOnlyChangesAndResetRemovesTheKey)
{
    auto store = std::make_shared<CountingStore>();
    ThingsBackendContract contract;
    contract.setWritablePreferences(store);
    EXPECT_EQ(contract.version(), 0);
    EXPECT_TRUE(contract.fields().empty());
    contract.record(2);
    // The same version again must not reach the store, which is why the count below stays at one.
    contract.record(2);
    EXPECT_EQ(store->writes, 1);
    EXPECT_EQ(contract.fields(), (TaskHome::Fields{Field::Title, Field::Notes, Field::Complete}));
    // Version 3 adds to the fields of version 2: title, notes and complete stay, and deadline,
    // cancel and uncancel join them.
    contract.record(3);
    EXPECT_EQ(contract.fields(), (TaskHome::Fields{Field::Title, Field::Notes, Field::Complete, Field::Deadline,
                                      Field::Cancel, Field::Uncancel}));
    // A missing version is stored as 0 and so withdraws the fields granted before. That differs
    // from reset(), which takes the key out of the store altogether.
    contract.record(std::nullopt);
    EXPECT_EQ(store->value(QString::fromLatin1(ThingsWriteBack::versionPreferenceKey)), QVariant(qint64(0)));
    EXPECT_TRUE(contract.fields().empty());
    contract.record(2);
    contract.reset();
    EXPECT_FALSE(store->contains(QString::fromLatin1(ThingsWriteBack::versionPreferenceKey)));
    // A second contract on the same store shows that the reset reached the store and not just the
    // first object. A missing key reads as version 0.
    ThingsBackendContract later;
    later.setWritablePreferences(store);
    EXPECT_EQ(later.version(), 0);
}

TEST(ThingsBackendContract, AReadOnlyContractNeverWrites)
{
    auto store = std::make_shared<CountingStore>();
    // Handing the store to the constructor gives read access only; setWritablePreferences() is
    // what lets record() write. The version stays 0 as well, so the refused value isn't remembered
    // in the object either.
    ThingsBackendContract contract(store);
    contract.record(3);
    EXPECT_EQ(store->writes, 0);
    EXPECT_EQ(contract.version(), 0);
}

// Puts one entry into each of the six lists and gives the update a title, notes, deadline, status
// and expected values, so that whatever a rule strips shows as a difference. Each call builds a
// new value, which lets a test compare a filtered instruction with an untouched one.
WriteInstruction everything()
{
    WriteInstruction instruction;
    instruction.create = {{QStringLiteral("w"), QStringLiteral("New"), {}, {}, {}, {}}};
    instruction.complete = {QStringLiteral("C")};
    instruction.uncomplete = {QStringLiteral("U")};
    WriteInstructionUpdate update;
    update.uuid = QStringLiteral("A");
    update.title = QStringLiteral("Title");
    update.notes = QStringLiteral("Notes");
    update.deadlineAt = ThingsDeadline::on(QStringLiteral("2025-03-04T00:00:00Z"));
    update.status = QStringLiteral("canceled");
    update.expected = WriteInstructionUpdate::Expected{QStringLiteral("t"), QStringLiteral("n"), std::nullopt, std::nullopt};
    instruction.update = {update};
    instruction.deleteIds = {QStringLiteral("D")};
    instruction.updateProject = {{QStringLiteral("P"), std::nullopt, QStringLiteral("Renamed")}};
    return instruction;
}

TEST(ThingsWriteBackRunnable, WithoutToDosOnlyRenamesRemain)
{
    const WriteInstruction runnable = ThingsWriteBack::runnable(everything(), false, 3);
    // Of six entries only the project rename is left, even at version 3: the switch for to-dos
    // outweighs the version.
    EXPECT_EQ(runnable.totalCount(), 1);
    EXPECT_EQ(runnable.updateProject, everything().updateProject);
}

TEST(ThingsWriteBackRunnable, VersionTwoStripsDeadlineAndStatusOnly)
{
    // Creations and deletions go as whole entries, but the update stays and loses only its
    // deadline and status. The expected values must come through intact, since
    // ThingsWriter::plan() needs them to decide whether the update can be written.
    const WriteInstruction runnable = ThingsWriteBack::runnable(everything(), true, 2);
    EXPECT_TRUE(runnable.create.empty());
    EXPECT_TRUE(runnable.deleteIds.isEmpty());
    EXPECT_EQ(runnable.complete, everything().complete);
    EXPECT_EQ(runnable.uncomplete, everything().uncomplete);
    ASSERT_EQ(runnable.update.size(), 1u);
    EXPECT_EQ(runnable.update[0].title, QStringLiteral("Title"));
    EXPECT_EQ(runnable.update[0].notes, QStringLiteral("Notes"));
    EXPECT_EQ(runnable.update[0].expected, everything().update[0].expected);
    EXPECT_EQ(runnable.update[0].deadlineAt, std::nullopt);
    EXPECT_EQ(runnable.update[0].status, std::nullopt);
    EXPECT_EQ(ThingsWriteBack::runnable(everything(), true, 3).update, everything().update);
}

// The two flags are the answers wanted from runs() with to-dos switched on and off.
struct RunsRow {
    std::string name;
    WriteQueueItem::Action action;
    bool withToDos;
    bool withoutToDos;
};

class ThingsWriteBackRuns : public testing::TestWithParam<RunsRow> {};

TEST_P(ThingsWriteBackRuns, FollowsTheAction)
{
    EXPECT_EQ(ThingsWriteBack::runs(GetParam().action, true), GetParam().withToDos);
    EXPECT_EQ(ThingsWriteBack::runs(GetParam().action, false), GetParam().withoutToDos);
}

using Action = WriteQueueItem::Action;
// Agrees with what runnable() lets through: create and delete run in neither case, a project
// rename in both, and the other three only with to-dos on. A queued item and a fresh instruction
// are thus held to the same rule.
INSTANTIATE_TEST_SUITE_P(Rows, ThingsWriteBackRuns,
    testing::Values(RunsRow{"create", Action::Create, false, false}, RunsRow{"delete", Action::Delete, false, false},
        RunsRow{"complete", Action::Complete, true, false}, RunsRow{"uncomplete", Action::Uncomplete, true, false},
        RunsRow{"update", Action::Update, true, false}, RunsRow{"update_project", Action::UpdateProject, true, true}),
    test::RowName());

// error is the raw text as the script host gave it, line break included; sentence is the wording
// shown for it.
struct ClassifyRow {
    std::string name;
    QString error;
    ThingsWriteFailure expected;
    QString sentence;
};

class ThingsWriteFailureClassify : public testing::TestWithParam<ClassifyRow> {};

TEST_P(ThingsWriteFailureClassify, GivesTheKindAndItsSentence)
{
    // The codes are looked for anywhere in the text, and one of them goes first: "(-600) and
    // (-1743)" gives notAuthorized, although -600 alone gives notRunning.
    const ThingsWriteFailure failure = ThingsWriteFailure::classify(GetParam().error);
    EXPECT_EQ(failure, GetParam().expected) << failure.describe().toStdString();
    EXPECT_EQ(failure.sentence(), GetParam().sentence);
}

// Wrappers come off before the text is judged: "execution error: Error: Things kept its own title
// and notes (-2700)" turns into kept("title and notes"). Without the words "its own" the same
// shape is a refusal, as with "Things kept the old name". Repeated "Error: " prefixes all go, but
// a text that is nothing except "(-2700)" stays, since stripping it would leave an empty reason.
// Empty and blank texts get "no answer".
INSTANTIATE_TEST_SUITE_P(Rows, ThingsWriteFailureClassify,
    testing::Values(
        ClassifyRow{"kept_fields", "execution error: Error: Things kept its own title and notes (-2700)\n",
            ThingsWriteFailure::kept("title and notes"), "Things 3 kept its own title and notes."},
        ClassifyRow{"other_keep_is_refused", "execution error: Error: Things kept the old name (-2700)\n",
            ThingsWriteFailure::refused("Things kept the old name"), "Things 3 didn't take the change: Things kept the old name"},
        ClassifyRow{"not_running_anywhere", "something (-600) else", ThingsWriteFailure::notRunning(),
            "Things 3 isn't open. Wendril sends the change when it is."},
        ClassifyRow{"authorization_first", "(-600) and (-1743)", ThingsWriteFailure::notAuthorized(),
            "Wendril isn't allowed to control Things 3. Turn it on in System Settings ▸ Privacy & Security ▸ Automation."},
        ClassifyRow{"no_such_object", "Can't get object. (-1728)", ThingsWriteFailure::notFound(),
            "Things 3 no longer has this to-do."},
        ClassifyRow{"invalid_index", "Invalid index. (-1719)", ThingsWriteFailure::notFound(),
            "Things 3 no longer has this to-do."},
        ClassifyRow{"empty", "", ThingsWriteFailure::refused("no answer"), "Things 3 didn't take the change: no answer"},
        ClassifyRow{"blank", " \n\t ", ThingsWriteFailure::refused("no answer"), "Things 3 didn't take the change: no answer"},
        ClassifyRow{"bare_number_kept", "(-2700)", ThingsWriteFailure::refused("(-2700)"),
            "Things 3 didn't take the change: (-2700)"},
        ClassifyRow{"double_error_prefix", "Error: Error: broke", ThingsWriteFailure::refused("broke"),
            "Things 3 didn't take the change: broke"}),
    test::RowName());

// The kind decides more than one write: a failure that retries also stops the rest of a batch in
// ThingsWriter, so moving a kind across this line changes both.
TEST(ThingsWriteFailure, ExactlyThreeKindsRetry)
{
    EXPECT_TRUE(ThingsWriteFailure::notAuthorized().retries());
    EXPECT_TRUE(ThingsWriteFailure::notRunning().retries());
    EXPECT_TRUE(ThingsWriteFailure::timedOut().retries());
    EXPECT_FALSE(ThingsWriteFailure::kept("title").retries());
    EXPECT_FALSE(ThingsWriteFailure::refused("x").retries());
    EXPECT_FALSE(ThingsWriteFailure::notFound().retries());
    EXPECT_FALSE(ThingsWriteFailure::noReport().retries());
    // No row of the table above leads to these two kinds, so their sentences are checked here.
    EXPECT_EQ(ThingsWriteFailure::timedOut().sentence(), QStringLiteral("Things 3 didn't answer in time. Wendril tries again."));
    EXPECT_EQ(ThingsWriteFailure::noReport().sentence(),
        QStringLiteral("Things 3 hasn't reported this to-do to Wendril, so the change wasn't written. Make it in Things 3."));
}

}  // namespace
}  // namespace wendril
