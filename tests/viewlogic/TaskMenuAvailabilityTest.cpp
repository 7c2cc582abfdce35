/*
 * Checks, mostly by table, what a task's menu and detail view offer. One part runs every command
 * against a selection and compares the enabled ones; another sorts a task's properties into rows
 * and chips. The layout depends on whether the task can repeat or wait, and those two decisions
 * also have tests of their own. The last tests cover the text form of the properties and what
 * happens when an edited title is committed.
 */
#include "viewlogic/TaskMenuAvailability.h"

#include "support/TestValues.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

using TaskMenuAvailability::Command;
using TaskMenuAvailability::Selection;
using P = TaskProperty;
using Repeat = RepeatPropertyState;

struct AvailabilityCase {
    std::string name;
    Selection selection;
    // Must follow the order of allCommands, because the test collects the enabled commands in that
    // order and compares whole vectors.
    std::vector<Command> enabled;
};

// What a selection without a note gets when it is not exactly one task shown in the details. Also
// kept in allCommands order.
const std::vector<Command> forAny = {Command::Complete, Command::Cancel, Command::Delete, Command::AddToToday,
    Command::ToggleBig3, Command::ToggleEvening};

// The selection is a count, whether it is shown in the details, and whether it holds a note. When,
// Move, Deadline and WaitingOn need a count of one and the details flag together: {1, false,
// false} and {5, true, false} both fall back to the general list. A note takes Complete and Cancel
// away from a selection of two, but a single note shown in the details keeps them.
const std::vector<AvailabilityCase> availabilityCases = {
    {"Nothing", {0, false, false}, {}},
    {"NothingEvenWithFlags", {0, true, true}, {}},
    {"OneShownInDetails", {1, true, false},
        {Command::Complete, Command::Cancel, Command::Delete, Command::AddToToday, Command::ToggleBig3,
            Command::ToggleEvening, Command::When, Command::Move, Command::Deadline, Command::WaitingOn}},
    {"OneNotShownInDetails", {1, false, false}, forAny},
    {"OneNote", {1, true, true},
        {Command::Complete, Command::Cancel, Command::Delete, Command::AddToToday, Command::ToggleBig3,
            Command::ToggleEvening, Command::When, Command::Move, Command::Deadline, Command::WaitingOn}},
    {"Two", {2, false, false}, forAny},
    {"TwoWithANote", {2, false, true},
        {Command::Delete, Command::AddToToday, Command::ToggleBig3, Command::ToggleEvening}},
    {"ManyClaimingDetails", {5, true, false}, forAny},
};

class TaskMenuAvailabilityTable : public testing::TestWithParam<AvailabilityCase> {};

TEST_P(TaskMenuAvailabilityTable, EnablesCommandsForTheSelection)
{
    std::vector<Command> enabled;
    for (Command command : TaskMenuAvailability::allCommands) {
        if (TaskMenuAvailability::isEnabled(command, GetParam().selection))
            enabled.push_back(command);
    }
    EXPECT_EQ(enabled, GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(Table, TaskMenuAvailabilityTable, testing::ValuesIn(availabilityCases), test::RowName());

WendrilTask openTask()
{
    return test::task(QStringLiteral("t1"));
}

struct LayoutCase {
    std::string name;
    // A function rather than a task, so each case builds its own fresh task when the test runs.
    std::function<WendrilTask()> task;
    bool isWaiting;
    bool isShared;
    std::vector<P> rows;
    std::vector<P> chips;
};

// Only "open" counts as a goal for the layout. The other two can be found by id but must leave the
// Goal property a chip: one because of its status, one because its description is only spaces.
const std::vector<Goal> goals = [] {
    std::vector<Goal> all = {test::goal("open"), test::goal("dropped", GoalStatus::Dropped), test::goal("blank")};
    all[2].description = QStringLiteral("   ");
    return all;
}();

// Move and When are rows in every case. Deadline, Repeat, Goal and Waiting are rows when they have
// a value and chips when they could be given one. Repeat and Waiting appear in neither list when
// the task can't have them, as in the completed case, whose chips shrink to Deadline and Goal.
// Shared is a row or absent. Both lists keep a fixed order, and the comparison depends on it.
const std::vector<LayoutCase> layoutCases = {
    {"Bare", openTask, false, false, {P::Move, P::When}, {P::Deadline, P::Repeat, P::Goal, P::Waiting}},
    {"CompletedWithoutRepeat",
        [] { return test::completed(openTask(), test::utc(2026, 3, 2, 9, 0, 0)); }, false, false, {P::Move, P::When},
        {P::Deadline, P::Goal}},
    {"Everything",
        [] {
            WendrilTask t = openTask();
            t.dueAt = test::utc(2026, 4, 1, 9, 0, 0);
            t.recurrenceRuleId = QStringLiteral("r1");
            t.goalId = QStringLiteral("open");
            return t;
        },
        true, true, {P::Move, P::When, P::Deadline, P::Repeat, P::Goal, P::Waiting, P::Shared}, {}},
    {"DroppedGoalIsAChip",
        [] {
            WendrilTask t = openTask();
            t.goalId = QStringLiteral("dropped");
            return t;
        },
        false, false, {P::Move, P::When}, {P::Deadline, P::Repeat, P::Goal, P::Waiting}},
    {"BlankGoalIsAChip",
        [] {
            WendrilTask t = openTask();
            t.goalId = QStringLiteral("blank");
            return t;
        },
        false, false, {P::Move, P::When}, {P::Deadline, P::Repeat, P::Goal, P::Waiting}},
    {"NoteNeitherRepeatsNorWaits",
        [] {
            WendrilTask t = openTask();
            t.taskType = 0;
            return t;
        },
        false, false, {P::Move, P::When}, {P::Deadline, P::Goal}},
    {"TrashedRepeatingKeepsItsRepeat",
        [] {
            WendrilTask t = openTask();
            // Trashing alone would make Repeat unavailable, but an existing rule still gives it a
            // row. Waiting has no such value here, so it drops out of the chips.
            t.trashedAt = test::utc(2026, 3, 2, 9, 0, 0);
            t.recurrenceRuleId = QStringLiteral("r1");
            return t;
        },
        false, false, {P::Move, P::When, P::Repeat}, {P::Deadline, P::Goal}},
    {"SharedIsNeverAChip", openTask, false, true, {P::Move, P::When, P::Shared},
        {P::Deadline, P::Repeat, P::Goal, P::Waiting}},
};

class TaskPropertyLayoutOf : public testing::TestWithParam<LayoutCase> {};

TEST_P(TaskPropertyLayoutOf, PutsPropertiesInRowsOrChips)
{
    const LayoutCase& c = GetParam();
    // This overload works out the goal, repeat and waiting flags from the task and the goal list;
    // only waiting and shared are passed in ready made.
    const TaskPropertyLayout layout = TaskPropertyLayout::resolve(c.task(), goals, c.isWaiting, c.isShared);
    EXPECT_EQ(layout.rows, c.rows);
    EXPECT_EQ(layout.chips, c.chips);
}

INSTANTIATE_TEST_SUITE_P(Table, TaskPropertyLayoutOf, testing::ValuesIn(layoutCases), test::RowName());

TEST(TaskPropertyLayout, WaitingWithoutCanWaitIsNowhere)
{
    // The overload on plain flags, with nothing set and waiting not possible: Waiting is neither a
    // row nor a chip, and the unavailable Repeat is missing in the same way.
    EXPECT_EQ(TaskPropertyLayout::resolve(false, Repeat::Unavailable, false, false, false, false),
        (TaskPropertyLayout{{P::Move, P::When}, {P::Deadline, P::Goal}}));
    // Waiting still can't be started here, but it is already set, so it keeps its row. The
    // permission governs only the chip.
    EXPECT_EQ(TaskPropertyLayout::resolve(false, Repeat::Unset, true, true, false, false),
        (TaskPropertyLayout{{P::Move, P::When, P::Goal, P::Waiting}, {P::Deadline, P::Repeat}}));
}

struct RepeatCase {
    std::string name;
    // Edits a fresh open task in place, so each case states just what differs from one.
    std::function<void(WendrilTask&)> change;
    Repeat state;
};

// Three questions are settled in order. A task owned by an integration answers with its
// integrationRecurring flag alone, so its own rule id is ignored. Otherwise a rule id means Set,
// even on a completed task. Without a rule, a completed, cancelled, archived or trashed task or a
// note is Unavailable, and the rest are Unset. Task type 3 is there to show that type 0 is the
// special one, not every type other than the default.
const std::vector<RepeatCase> repeatCases = {
    {"Open", [](WendrilTask&) {}, Repeat::Unset},
    {"WithRule", [](WendrilTask& t) { t.recurrenceRuleId = QStringLiteral("r"); }, Repeat::Set},
    {"CompletedWithRule",
        [](WendrilTask& t) {
            t.completed = true;
            t.recurrenceRuleId = QStringLiteral("r");
        },
        Repeat::Set},
    {"Cancelled", [](WendrilTask& t) { t.canceled = true; }, Repeat::Unavailable},
    {"Archived", [](WendrilTask& t) { t.archived = true; }, Repeat::Unavailable},
    {"Trashed", [](WendrilTask& t) { t.trashedAt = test::utc(2026, 3, 2, 9, 0, 0); }, Repeat::Unavailable},
    {"Note", [](WendrilTask& t) { t.taskType = 0; }, Repeat::Unavailable},
    {"OtherTaskType", [](WendrilTask& t) { t.taskType = 3; }, Repeat::Unset},
    {"IntegrationOwnedNotRecurring",
        [](WendrilTask& t) {
            t.integrationType = QStringLiteral("todoist");
            t.integrationId = QStringLiteral("1");
        },
        Repeat::Unavailable},
    {"IntegrationOwnedRecurring",
        [](WendrilTask& t) {
            t.integrationType = QStringLiteral("todoist");
            t.integrationId = QStringLiteral("1");
            t.integrationRecurring = true;
        },
        Repeat::Set},
    {"IntegrationOwnedIgnoresOwnRule",
        [](WendrilTask& t) {
            t.integrationType = QStringLiteral("linear");
            t.integrationId = QStringLiteral("1");
            t.recurrenceRuleId = QStringLiteral("r");
        },
        Repeat::Unavailable},
};

class TaskPropertyRepeat : public testing::TestWithParam<RepeatCase> {};

TEST_P(TaskPropertyRepeat, RepeatState)
{
    WendrilTask task = openTask();
    GetParam().change(task);
    EXPECT_EQ(TaskPropertyLayout::repeatState(task), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(Table, TaskPropertyRepeat, testing::ValuesIn(repeatCases), test::RowName());

TEST(TaskPropertyLayout, CanWaitOnlyForOpenTasks)
{
    WendrilTask task = openTask();
    // The unchanged task has to pass first; otherwise the loop below would prove nothing about the
    // single changes.
    EXPECT_TRUE(TaskPropertyLayout::canWait(task));
    for (const auto& change : std::vector<std::function<void(WendrilTask&)>>{
             [](WendrilTask& t) { t.completed = true; }, [](WendrilTask& t) { t.canceled = true; },
             [](WendrilTask& t) { t.archived = true; },
             [](WendrilTask& t) { t.trashedAt = test::utc(2026, 3, 2, 9, 0, 0); },
             [](WendrilTask& t) { t.taskType = 0; }}) {
        // Each change gets its own copy, so one condition alone must be enough to forbid waiting.
        WendrilTask changed = task;
        change(changed);
        EXPECT_FALSE(TaskPropertyLayout::canWait(changed));
    }
}

TEST(TaskProperty, RawValues)
{
    // Collected in allCases order, so the comparison after the loop pins both the spelling and the
    // order, while the loop itself checks that each text leads back to its property.
    QStringList raw;
    for (TaskProperty property : TaskProperties::allCases) {
        raw << TaskProperties::rawValue(property);
        EXPECT_EQ(TaskProperties::fromRawValue(raw.back()), property);
    }
    EXPECT_EQ(raw, QStringList({"move", "when", "deadline", "repeat", "goal", "waiting", "shared"}));
    // The lookup is exact: a different capital gives no property instead of a near match.
    EXPECT_FALSE(TaskProperties::fromRawValue("Move"));
    EXPECT_FALSE(TaskProperties::fromRawValue(""));
}

// The first argument is the edited text, the second the stored title. The edit is trimmed before
// anything is decided: if nothing remains, a stored title is restored by Revert; if the result
// equals the stored title, nothing happens; otherwise the trimmed text is saved. So "  Call the
// bank today " is saved without its outer spaces.
TEST(TitleCommit, SavesRevertsOrDoesNothing)
{
    using namespace TitleCommit;
    EXPECT_EQ(resolve("   ", "Call the bank"), Outcome(Revert{}));
    EXPECT_EQ(resolve("\n\t", ""), Outcome(NoChange{}));
    EXPECT_EQ(resolve("", ""), Outcome(NoChange{}));
    EXPECT_EQ(resolve("  Call the bank \n", "Call the bank"), Outcome(NoChange{}));
    EXPECT_EQ(resolve("  Call the bank today ", "Call the bank"), Outcome(Save{"Call the bank today"}));
    // The stored title is compared as it is, so trimming it is a change.
    EXPECT_EQ(resolve("Call the bank", " Call the bank"), Outcome(Save{"Call the bank"}));
}

}  // namespace
}  // namespace wendril
