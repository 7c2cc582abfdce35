/*
 * Checks which edits and moves a task accepts depending on the app it came from, and how far
 * changes to Things 3 tasks are written back. TaskHome gives an Answer, a kind plus a sentence for
 * the user, and the two matrices pin down these answers per field and per destination. For Things
 * 3 the field answers also depend on a write-back version, taken from a pin on the current thread
 * or else from the preferences of the shared ThingsBackendContract. Tests therefore either pin a
 * version with ScopedVersion or use the fixture that attaches a store in memory to that contract.
 */
#include "models/Folder.h"
#include "models/Project.h"
#include "models/TaskHome.h"
#include "models/ThingsWriteBack.h"
#include "models/WendrilTask.h"
#include "platform/MemoryPreferenceStore.h"
#include "support/WriteFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <thread>

namespace wendril {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of TaskHome and not in the unnamed one below. It turns a failed comparison into text such as
// refused("...").
inline void PrintTo(const TaskHome::Answer& answer, std::ostream* os)
{
    // Indexed by the numeric value of the kind, so the names must follow the order of the enum,
    // and a new kind needs an entry here.
    static const char* const kinds[] = {"allowed", "allowedWithNote", "wendrilOnly", "refused"};
    *os << kinds[int(answer.kind())];
    if (!answer.sentence().isEmpty())
        *os << "(\"" << answer.sentence().toStdString() << "\")";
}

namespace {

using Answer = TaskHome::Answer;
using Field = TaskHome::Field;
using Place = TaskHome::Place;

// This helper and the three after it, one per kind of answer, keep the matrix rows short enough to
// read as tables.
Answer ok()
{
    return Answer::allowed();
}
Answer note(const char* sentence)
{
    return Answer::allowedWithNote(QString::fromUtf8(sentence));
}
// The change is accepted but stays in Wendril, and the sentence says so.
Answer only(const QString& sentence)
{
    return Answer::wendrilOnly(sentence);
}
// The change is turned down, and the sentence tells the user why.
Answer no(const QString& sentence)
{
    return Answer::refused(sentence);
}

// The name lands in the middle of the sentence, so it is passed as it reads there: "Trello", or
// "the app it came from" in lower case.
QString cantWrite(const char* name)
{
    return QStringLiteral("Changed in Wendril only: Wendril can't write to %1, so the task there stays as it was.")
        .arg(QString::fromUtf8(name));
}

const TaskHome todoist = TaskHome::integration(IntegrationProvider::Todoist);
const TaskHome tickTick = TaskHome::integration(IntegrationProvider::TickTick);
const TaskHome linear = TaskHome::integration(IntegrationProvider::Linear);
const TaskHome trello = TaskHome::integration(IntegrationProvider::Trello);
const TaskHome things = TaskHome::integration(IntegrationProvider::Things);
const TaskHome googleCalendar = TaskHome::integration(IntegrationProvider::GoogleCalendar);
// No provider means an app that is not recognised. That is a home of its own, not the same as a
// task made in Wendril.
const TaskHome unlisted = TaskHome::integration(std::nullopt);
const TaskHome wendrilHome = TaskHome::wendril();

// Used where a change made in Wendril lasts just until the to-do next changes in Things 3. The
// sentence below it belongs to the type column, where nothing is said to be undone.
const QString thingsUndone = QStringLiteral(
    "Changed in Wendril only: Things 3 doesn't take this change, and the next change to the to-do in Things 3 "
    "undoes it.");
const QString thingsKeepsToDo = QStringLiteral("Changed in Wendril only: Things 3 keeps the to-do as it was.");

// Type and id can be set apart from each other because the home is derived from either one, and
// the tests need each combination. The remaining values are the same for every task.
WendrilTask taskFrom(std::optional<QString> integrationType, std::optional<QString> integrationId)
{
    WendrilTask task = test::task(QStringLiteral("t1"), QStringLiteral("Write report"), QDateTime());
    task.integrationType = std::move(integrationType);
    task.integrationId = std::move(integrationId);
    return task;
}

// The name is the parameter because it alone tells the Inbox from other pillars in these tests.
Folder pillarNamed(const QString& name)
{
    Folder folder;
    folder.id = QStringLiteral("f1");
    folder.name = name;
    return folder;
}

// The project twin of taskFrom, with the same two integration fields, so that both record kinds
// can be put through the same derivation.
Project projectFrom(std::optional<QString> integrationType, std::optional<QString> integrationId)
{
    Project project;
    project.id = QStringLiteral("p1");
    project.name = QStringLiteral("Launch");
    project.integrationType = std::move(integrationType);
    project.integrationId = std::move(integrationId);
    return project;
}

// Every home, field by field, in the order of `TaskHome::allFields`: title,
// notes, complete, cancel, uncancel, deadline, move, type, trash, repeat, plan.
// A Things 3 row names the write-back version it is read at.
struct FieldRow {
    const char* label;
    TaskHome home;
    // Rows for other homes carry 0 here, since the version concerns Things 3.
    qint64 thingsVersion;
    // One answer per entry of TaskHome::allFields, matched by index. The loop in the test runs to
    // allFields.size(), so this size has to grow along with that list.
    std::array<Answer, 11> answers;
};

TEST(TaskHome, FieldMatrix)
{
    // Two columns hardly vary: plan is allowed in every row, and repeat is refused in every row
    // but Wendril's. Trello, Google Calendar and the unlisted app refuse title and notes and keep
    // the other seven changes in Wendril. Things 3 opens up in steps: version 2 adds title, notes
    // and complete, version 3 adds cancel, uncancel and deadline, the first two with a note.
    const FieldRow rows[] = {
        {"Todoist", todoist, 0,
            {ok(), ok(), ok(),
                note("Closed in Todoist, which has no let go. A repeating task skips this occurrence and comes "
                     "back on its next one."),
                note("Reopened in Todoist. A skipped occurrence of a repeating task doesn't come back."), ok(), ok(),
                ok(), ok(), no("Todoist owns this task's repeat. Set it in Todoist."), ok()}},
        {"TickTick", tickTick, 0,
            {ok(), ok(), ok(), ok(), ok(), ok(), ok(), ok(), ok(),
                no("TickTick owns this task's repeat. Set it in TickTick."), ok()}},
        {"Linear", linear, 0,
            {ok(), ok(), ok(), ok(), ok(), ok(), ok(), ok(), ok(),
                no("Linear owns this task's repeat. Set it in Linear."), ok()}},
        {"Trello", trello, 0,
            {no("Trello owns this title. Change it in Trello."), no("Trello owns these notes. Change them in Trello."),
                only(cantWrite("Trello")), only(cantWrite("Trello")), only(cantWrite("Trello")),
                only(cantWrite("Trello")), only(cantWrite("Trello")), only(cantWrite("Trello")),
                only(cantWrite("Trello")), no("Trello owns this task's repeat. Set it in Trello."), ok()}},
        {"Google Calendar", googleCalendar, 0,
            {no("Google Calendar owns this title. Change it in Google Calendar."),
                no("Google Calendar owns these notes. Change them in Google Calendar."),
                only(cantWrite("Google Calendar")), only(cantWrite("Google Calendar")),
                only(cantWrite("Google Calendar")), only(cantWrite("Google Calendar")),
                only(cantWrite("Google Calendar")), only(cantWrite("Google Calendar")),
                only(cantWrite("Google Calendar")),
                no("Google Calendar owns this task's repeat. Set it in Google Calendar."), ok()}},
        {"unlisted app", unlisted, 0,
            {no("The app it came from owns this title. Change it in the app it came from."),
                no("The app it came from owns these notes. Change them in the app it came from."),
                only(cantWrite("the app it came from")), only(cantWrite("the app it came from")),
                only(cantWrite("the app it came from")), only(cantWrite("the app it came from")),
                only(cantWrite("the app it came from")), only(cantWrite("the app it came from")),
                only(cantWrite("the app it came from")),
                no("The app it came from owns this task's repeat. Set it in the app it came from."), ok()}},
        {"Things 3, write-back 1", things, 1,
            {no("Things 3 owns this title. Change it in Things 3."),
                no("Things 3 owns these notes. Change them in Things 3."), only(thingsUndone), only(thingsUndone),
                only(thingsUndone), only(thingsUndone), only(thingsUndone), only(thingsKeepsToDo),
                only(thingsUndone), no("Things 3 owns this task's repeat. Set it in Things 3."), ok()}},
        {"Things 3, write-back 2", things, 2,
            {ok(), ok(), ok(), only(thingsUndone), only(thingsUndone), only(thingsUndone), only(thingsUndone),
                only(thingsKeepsToDo), only(thingsUndone), no("Things 3 owns this task's repeat. Set it in Things 3."),
                ok()}},
        {"Things 3, write-back 3", things, 3,
            {ok(), ok(), ok(), note("Things 3 keeps it as canceled."), note("Reopened in Things 3."), ok(),
                only(thingsUndone), only(thingsKeepsToDo), only(thingsUndone),
                no("Things 3 owns this task's repeat. Set it in Things 3."), ok()}},
        {"Wendril", wendrilHome, 0, {ok(), ok(), ok(), ok(), ok(), ok(), ok(), ok(), ok(), ok(), ok()}},
    };

    // The pin made in the loop body ends with each pass, so a row is read at its own version and
    // nothing stays pinned afterwards.
    for (const FieldRow& row : rows) {
        // Asked as the system asks: through the version in force.
        const ThingsWriteBack::ScopedVersion version(row.thingsVersion);
        for (size_t i = 0; i < TaskHome::allFields.size(); ++i) {
            const Field field = TaskHome::allFields[i];
            SCOPED_TRACE(std::string(row.label) + " / " + TaskHome::rawValue(field).toStdString());
            // Each field is asked twice, first with the version looked up from the pin and then
            // with the field set passed in. Both ways must give the same answer.
            EXPECT_EQ(row.home.answer(field), row.answers[i]);
            EXPECT_EQ(row.home.answer(field, ThingsWriteBack::fieldsAt(row.thingsVersion)), row.answers[i]);
        }
    }
}

// Every home moved from no known place to every kind of destination, in this
// order: Inbox, pillar, then projects of Wendril, Todoist, TickTick, Linear,
// Trello, Things 3, Google Calendar and an unlisted app.
struct MoveRow {
    const char* label;
    TaskHome home;
    // Entry i belongs to destinations[i] in the test, so the order of both has to change together.
    std::array<Answer, 10> answers;
};

TEST(TaskHome, MoveMatrix)
{
    // The same homes as in the rows appear here as projects, so each app also meets a project of
    // its own provider.
    const std::array<Place, 10> destinations = {Place::inbox(), Place::pillar(), Place::project(wendrilHome),
        Place::project(todoist), Place::project(tickTick), Place::project(linear), Place::project(trello),
        Place::project(things), Place::project(googleCalendar), Place::project(unlisted)};
    // These sentences name what each app calls its things: Linear has an issue and a team where
    // the other two have a task and a list.
    const QString todoistKeeps = QStringLiteral("Filed in Wendril only: Todoist keeps the task in its own list.");
    const QString tickTickKeeps = QStringLiteral("Filed in Wendril only: TickTick keeps the task in its own list.");
    const QString linearKeeps = QStringLiteral("Filed in Wendril only: Linear keeps the issue in its team.");

    const MoveRow rows[] = {
        {"Wendril", wendrilHome,
            {ok(), ok(), ok(), note("Todoist owns the task from now on."), note("TickTick owns the task from now on."),
                note("Linear owns the task from now on."), no("Wendril can't add tasks to Trello."),
                no("Wendril can't add tasks to Things 3."), no("Wendril can't add tasks to Google Calendar."),
                no("Wendril can't add tasks to another app.")}},
        {"Todoist", todoist,
            {ok(), only(todoistKeeps), only(todoistKeeps), ok(), no("A Todoist task can't move to TickTick."),
                no("A Todoist task can't move to Linear."), no("A Todoist task can't move to Trello."),
                no("A Todoist task can't move to Things 3."), no("A Todoist task can't move to Google Calendar."),
                no("A Todoist task can't move to another app.")}},
        {"TickTick", tickTick,
            {ok(), only(tickTickKeeps), only(tickTickKeeps), no("A TickTick task can't move to Todoist."), ok(),
                no("A TickTick task can't move to Linear."), no("A TickTick task can't move to Trello."),
                no("A TickTick task can't move to Things 3."), no("A TickTick task can't move to Google Calendar."),
                no("A TickTick task can't move to another app.")}},
        {"Linear", linear,
            {only(linearKeeps), only(linearKeeps), only(linearKeeps), no("A Linear issue can't move to Todoist."),
                no("A Linear issue can't move to TickTick."), ok(), no("A Linear issue can't move to Trello."),
                no("A Linear issue can't move to Things 3."), no("A Linear issue can't move to Google Calendar."),
                no("A Linear issue can't move to another app.")}},
        {"Trello", trello,
            {only(cantWrite("Trello")), only(cantWrite("Trello")), only(cantWrite("Trello")),
                no("A Trello task can't move to Todoist."), no("A Trello task can't move to TickTick."),
                no("A Trello task can't move to Linear."), only(cantWrite("Trello")),
                no("A Trello task can't move to Things 3."), no("A Trello task can't move to Google Calendar."),
                no("A Trello task can't move to another app.")}},
        {"Things 3", things,
            {only(thingsUndone), only(thingsUndone), only(thingsUndone), no("A Things 3 task can't move to Todoist."),
                no("A Things 3 task can't move to TickTick."), no("A Things 3 task can't move to Linear."),
                no("A Things 3 task can't move to Trello."), only(thingsUndone),
                no("A Things 3 task can't move to Google Calendar."), no("A Things 3 task can't move to another app.")}},
        {"Google Calendar", googleCalendar,
            {only(cantWrite("Google Calendar")), only(cantWrite("Google Calendar")),
                only(cantWrite("Google Calendar")), no("A Google Calendar task can't move to Todoist."),
                no("A Google Calendar task can't move to TickTick."), no("A Google Calendar task can't move to Linear."),
                no("A Google Calendar task can't move to Trello."), no("A Google Calendar task can't move to Things 3."),
                only(cantWrite("Google Calendar")), no("A Google Calendar task can't move to another app.")}},
        // Two unknown apps may be two different apps: never the same provider.
        {"unlisted app", unlisted,
            {only(cantWrite("the app it came from")), only(cantWrite("the app it came from")),
                only(cantWrite("the app it came from")), no("This task can't move to Todoist."),
                no("This task can't move to TickTick."), no("This task can't move to Linear."),
                no("This task can't move to Trello."), no("This task can't move to Things 3."),
                no("This task can't move to Google Calendar."), no("This task can't move to another app.")}},
    };

    // The newest write-back still never carries a move.
    const ThingsWriteBack::ScopedVersion version(3);
    for (const MoveRow& row : rows) {
        for (size_t i = 0; i < destinations.size(); ++i) {
            SCOPED_TRACE(std::string(row.label) + " -> destination " + std::to_string(i));
            // The current place is left out, which is how a caller says that it is not known.
            EXPECT_EQ(row.home.answerMovingTo(destinations[i]), row.answers[i]);
        }
    }
}

TEST(TaskHome, MoveIntoTheInboxDependsOnTheCurrentPlaceOnlyForTodoistAndTickTick)
{
    const QString todoistKeeps = QStringLiteral("Filed in Wendril only: Todoist keeps the task in its own list.");
    const QString tickTickKeeps = QStringLiteral("Filed in Wendril only: TickTick keeps the task in its own list.");
    // From a pillar the task never left the app's own Inbox: only Wendril files it.
    EXPECT_EQ(todoist.answerMovingTo(Place::inbox(), Place::pillar()), only(todoistKeeps));
    // The same answer without a current place would be ok(), as the loop below checks; the pillar
    // is what makes the difference.
    EXPECT_EQ(tickTick.answerMovingTo(Place::inbox(), Place::pillar()), only(tickTickKeeps));
    // From a project, the Inbox or nowhere known, it is a real move in the app.
    for (const std::optional<Place>& current :
        {std::optional<Place>(), std::optional(Place::inbox()), std::optional(Place::project(todoist))}) {
        // The empty optional behaves like leaving the argument out, so an unknown place is treated
        // as a real move and not as a pillar.
        EXPECT_EQ(todoist.answerMovingTo(Place::inbox(), current), ok());
        EXPECT_EQ(tickTick.answerMovingTo(Place::inbox(), current), ok());
    }
    // Every other home answers the same wherever the task is now.
    EXPECT_EQ(linear.answerMovingTo(Place::inbox(), Place::project(linear)),
        only(QStringLiteral("Filed in Wendril only: Linear keeps the issue in its team.")));
    // A Wendril task has no outside app to keep in step, so the pillar it comes from changes
    // nothing.
    EXPECT_EQ(wendrilHome.answerMovingTo(Place::inbox(), Place::pillar()), ok());
    EXPECT_EQ(trello.answerMovingTo(Place::inbox(), Place::project(trello)), only(cantWrite("Trello")));
}

TEST(TaskHome, HomeIsDerivedFromTheIntegrationTypeElseTheIntegrationId)
{
    EXPECT_EQ(TaskHome::of(taskFrom(QStringLiteral("todoist"), QStringLiteral("123"))), todoist);
    // The type is enough by itself; no id is needed to recognise the app.
    EXPECT_EQ(TaskHome::of(taskFrom(QStringLiteral("google_calendar"), std::nullopt)), googleCalendar);
    // An app this version does not know, by slug or by an id alone.
    EXPECT_EQ(TaskHome::of(taskFrom(QStringLiteral("asana"), QStringLiteral("9"))), unlisted);
    EXPECT_EQ(TaskHome::of(taskFrom(QStringLiteral("Todoist"), std::nullopt)), unlisted);
    // An id without a type still shows that the task came from somewhere else, so it must not pass
    // for a Wendril task, whose fields are all editable.
    EXPECT_EQ(TaskHome::of(taskFrom(std::nullopt, QStringLiteral("9"))), unlisted);
    EXPECT_EQ(TaskHome::of(taskFrom(std::nullopt, std::nullopt)), wendrilHome);

    EXPECT_EQ(TaskHome::of(projectFrom(QStringLiteral("linear"), QStringLiteral("team-1"))), linear);
    EXPECT_EQ(TaskHome::of(projectFrom(std::nullopt, QStringLiteral("x"))), unlisted);
    EXPECT_EQ(TaskHome::of(projectFrom(std::nullopt, std::nullopt)), wendrilHome);

    // The equalities above mean something only if different homes compare as different. The first
    // pair matters most: neither home has a known provider, yet their rules differ widely.
    EXPECT_NE(unlisted, wendrilHome);
    EXPECT_NE(todoist, tickTick);
    EXPECT_NE(todoist, unlisted);
}

TEST(TaskHome, PlacesOfPillarsAndProjects)
{
    // Only a pillar named exactly "Inbox" is the Inbox.
    EXPECT_EQ(Place::of(pillarNamed(QStringLiteral("Inbox"))), Place::inbox());
    // Lower case or a leading space makes it an ordinary pillar, which matters because moves into
    // the Inbox and into a pillar can get different answers.
    EXPECT_EQ(Place::of(pillarNamed(QStringLiteral("inbox"))), Place::pillar());
    EXPECT_EQ(Place::of(pillarNamed(QStringLiteral(" Inbox"))), Place::pillar());
    EXPECT_EQ(Place::of(pillarNamed(QStringLiteral("Work"))), Place::pillar());

    // A project's place carries the home derived from the project record, and that home takes part
    // in the comparison of places.
    EXPECT_EQ(Place::of(projectFrom(QStringLiteral("trello"), QStringLiteral("b1"))), Place::project(trello));
    EXPECT_EQ(Place::of(projectFrom(std::nullopt, std::nullopt)), Place::project(wendrilHome));
    EXPECT_NE(Place::project(trello), Place::project(things));

    // A Wendril task dropped on a pillar or project record, as the move pickers ask.
    const WendrilTask own = taskFrom(std::nullopt, std::nullopt);
    // Runs the whole chain from records to answer: the project gives a place, the task gives its
    // home, and the home is asked about the place.
    EXPECT_EQ(TaskHome::answerMoving(own, Place::of(projectFrom(QStringLiteral("trello"), QStringLiteral("b1")))),
        no(QStringLiteral("Wendril can't add tasks to Trello.")));
    // An unknown app is worded by its role: as a destination it is "another app", as the task's
    // own home it is "the app it came from".
    EXPECT_EQ(TaskHome::answerMoving(own, Place::of(projectFrom(QStringLiteral("mystery"), QStringLiteral("m1")))),
        no(QStringLiteral("Wendril can't add tasks to another app.")));
}

TEST(TaskHome, CanEditAndCanMoveFailOnlyOnARefusal)
{
    const WendrilTask todoistTask = taskFrom(QStringLiteral("todoist"), QStringLiteral("1"));
    const WendrilTask trelloTask = taskFrom(QStringLiteral("trello"), QStringLiteral("2"));

    // Of the four kinds of answer just a refusal makes canEdit and canMove false; a note or a
    // change kept in Wendril still counts as possible.
    EXPECT_TRUE(TaskHome::canEdit(Field::Cancel, todoistTask));  // with a note
    EXPECT_TRUE(TaskHome::canEdit(Field::Complete, trelloTask));  // Wendril only
    EXPECT_FALSE(TaskHome::canEdit(Field::Title, trelloTask));
    EXPECT_FALSE(TaskHome::canEdit(Field::RepeatRule, todoistTask));

    EXPECT_TRUE(TaskHome::canMove(todoistTask, Place::inbox()));  // no current place: a real move
    EXPECT_TRUE(TaskHome::canMove(todoistTask, Place::pillar()));  // Wendril only
    EXPECT_FALSE(TaskHome::canMove(todoistTask, Place::project(tickTick)));
    // Gives the whole answer behind the failed canEdit check above, including the sentence to
    // show.
    EXPECT_EQ(TaskHome::answerFor(Field::Title, trelloTask),
        no(QStringLiteral("Trello owns this title. Change it in Trello.")));

    // An answer fills at most one of the two texts: refusal() for a refused change, caveat() for
    // one that goes through with a note or in Wendril alone. A plain ok() has neither.
    const Answer refused = no(QStringLiteral("No."));
    EXPECT_EQ(refused.refusal(), QStringLiteral("No."));
    EXPECT_EQ(refused.caveat(), std::nullopt);
    const Answer wendrilOnly = only(QStringLiteral("Here only."));
    EXPECT_EQ(wendrilOnly.refusal(), std::nullopt);
    EXPECT_EQ(wendrilOnly.caveat(), QStringLiteral("Here only."));
    EXPECT_EQ(note("Noted.").caveat(), QStringLiteral("Noted."));
    EXPECT_EQ(ok().refusal(), std::nullopt);
    EXPECT_EQ(ok().caveat(), std::nullopt);
}

TEST(TaskHome, TextIsEditableWhereTheTitleIsNotRefused)
{
    // Built once, before any version is pinned. The two blocks then get different results from the
    // same task, so the version is looked up at the time of the question and not stored in the
    // task.
    const WendrilTask thingsTask = taskFrom(QStringLiteral("things"), QStringLiteral("th-1"));
    {
        // The braces end this pin before the next block sets its own.
        const ThingsWriteBack::ScopedVersion version(1);
        EXPECT_FALSE(thingsTask.isTextEditable());
    }
    {
        const ThingsWriteBack::ScopedVersion version(2);
        EXPECT_TRUE(thingsTask.isTextEditable());
    }
    EXPECT_FALSE(taskFrom(QStringLiteral("google_calendar"), QStringLiteral("e1")).isTextEditable());
    EXPECT_FALSE(taskFrom(std::nullopt, QStringLiteral("x")).isTextEditable());
    EXPECT_TRUE(taskFrom(QStringLiteral("linear"), QStringLiteral("l1")).isTextEditable());
    EXPECT_TRUE(taskFrom(std::nullopt, std::nullopt).isTextEditable());
}

TEST(TaskHome, WritesBack)
{
    EXPECT_TRUE(todoist.writesBack());
    EXPECT_TRUE(tickTick.writesBack());
    EXPECT_TRUE(linear.writesBack());
    EXPECT_TRUE(wendrilHome.writesBack());
    EXPECT_FALSE(trello.writesBack());
    // Asked without a field, Things 3 does not count as an app that is written to; the form that
    // takes a field, checked below, is the one that follows the version.
    EXPECT_FALSE(things.writesBack());
    EXPECT_FALSE(googleCalendar.writesBack());
    EXPECT_FALSE(unlisted.writesBack());

    // Per field, Things 3 follows its write-back; the others their home.
    const TaskHome::Fields atTwo = ThingsWriteBack::fieldsAt(2);
    // Version 2 covers the title but not the deadline, so the same home gives both results. Trello
    // ignores the set, although the title is in it.
    EXPECT_TRUE(things.writesBack(Field::Title, atTwo));
    EXPECT_FALSE(things.writesBack(Field::Deadline, atTwo));
    EXPECT_FALSE(trello.writesBack(Field::Title, atTwo));
    EXPECT_TRUE(todoist.writesBack(Field::RepeatRule, atTwo));
    EXPECT_TRUE(wendrilHome.writesBack(Field::Move, atTwo));
}

TEST(TaskHome, NamesAndFieldRawStrings)
{
    EXPECT_EQ(things.name(), QStringLiteral("Things 3"));
    // Written in lower case to fit inside a sentence; the refusals that open with it start with a
    // capital.
    EXPECT_EQ(unlisted.name(), QStringLiteral("the app it came from"));
    EXPECT_EQ(wendrilHome.name(), QStringLiteral("Wendril"));

    // Must follow the order of TaskHome::allFields, as the loop pairs the two by index.
    const char* const raws[] = {
        "title", "notes", "complete", "cancel", "uncancel", "deadline", "move", "type", "trash", "repeat", "plan"};
    for (size_t i = 0; i < TaskHome::allFields.size(); ++i) {
        EXPECT_EQ(TaskHome::rawValue(TaskHome::allFields[i]), QString::fromLatin1(raws[i]));
        // The reverse lookup has to lead back to the same field, so two fields cannot share a raw
        // string.
        EXPECT_EQ(TaskHome::fieldFromRawValue(QString::fromLatin1(raws[i])), TaskHome::allFields[i]);
    }
    // The raw string is "repeat", although the enumerator is called RepeatRule. Neither enumerator
    // names nor other capitals are accepted, and an unknown text gives nullopt.
    EXPECT_EQ(TaskHome::fieldFromRawValue(QStringLiteral("repeatRule")), std::nullopt);
    EXPECT_EQ(TaskHome::fieldFromRawValue(QStringLiteral("Title")), std::nullopt);
}

// The write-back version in force: a pin on this thread, else the stored one.
class ThingsWriteBackVersion : public ::testing::Test {
protected:
    // The shared contract outlives a single test, so each test attaches its own store here and
    // TearDown takes it off again. Otherwise a version stored in one test would still be in force
    // in the next.
    void SetUp() override { ThingsBackendContract::shared().setPreferences(preferences); }
    void TearDown() override { ThingsBackendContract::shared().setPreferences(nullptr); }

    // Takes a QVariant so that tests can also store a double or a text under the key and see how
    // such a value is read.
    void store(const QVariant& value)
    {
        preferences->setValue(QString::fromLatin1(ThingsWriteBack::versionPreferenceKey), value);
    }

    // GoogleTest creates a new fixture object for each test, so the store starts out empty and
    // exists before SetUp passes it on.
    std::shared_ptr<MemoryPreferenceStore> preferences = std::make_shared<MemoryPreferenceStore>();
};

TEST(ThingsWriteBack, FieldsGrowWithTheVersion)
{
    const TaskHome::Fields none;
    const TaskHome::Fields two = {Field::Title, Field::Notes, Field::Complete};
    const TaskHome::Fields three = {
        Field::Title, Field::Notes, Field::Complete, Field::Deadline, Field::Cancel, Field::Uncancel};
    // Below 2 nothing is written back, and negative versions are no exception. Above 3 the set
    // stays that of version 3, as 7 shows, so a newer version keeps the fields already known.
    EXPECT_EQ(ThingsWriteBack::fieldsAt(-1), none);
    EXPECT_EQ(ThingsWriteBack::fieldsAt(0), none);
    EXPECT_EQ(ThingsWriteBack::fieldsAt(1), none);
    EXPECT_EQ(ThingsWriteBack::fieldsAt(2), two);
    EXPECT_EQ(ThingsWriteBack::fieldsAt(3), three);
    EXPECT_EQ(ThingsWriteBack::fieldsAt(7), three);
}

TEST_F(ThingsWriteBackVersion, StoredVersionIsReadWhenNothingIsPinned)
{
    EXPECT_EQ(ThingsWriteBack::backendVersion(), 0);  // nothing stored: nothing written back
    store(qint64(3));
    EXPECT_EQ(ThingsWriteBack::backendVersion(), 3);
    // A double with a whole value is accepted as a version. The text "3" and the fraction 2.5
    // below are not: they read as 0, and neither the last good value nor a rounded one is used.
    store(2.0);
    EXPECT_EQ(ThingsWriteBack::backendVersion(), 2);
    store(QStringLiteral("3"));
    EXPECT_EQ(ThingsWriteBack::backendVersion(), 0);
    store(2.5);
    EXPECT_EQ(ThingsWriteBack::backendVersion(), 0);

    // A separate contract reads its own store, not the shared one.
    auto other = std::make_shared<MemoryPreferenceStore>();
    other->setValue(QString::fromLatin1(ThingsWriteBack::versionPreferenceKey), qint64(2));
    // The shared store holds 2.5 at this point and reads as 0, so the 2 can only come from the
    // contract's own store.
    EXPECT_EQ(ThingsBackendContract(other).version(), 2);
    // A contract without a store answers 0, so nothing is written back.
    EXPECT_EQ(ThingsBackendContract().version(), 0);
}

TEST_F(ThingsWriteBackVersion, AStoredVersionChangeReachesTheRulesAtOnce)
{
    store(qint64(1));
    // No version is pinned or passed, so answer() finds it through the shared store. The second
    // store() call below must show up in the next answer, which rules out a value kept from the
    // first.
    EXPECT_EQ(things.answer(Field::Title), no(QStringLiteral("Things 3 owns this title. Change it in Things 3.")));
    store(qint64(2));
    EXPECT_EQ(things.answer(Field::Title), ok());
    // Version 2 does not reach as far as cancel, so this change still stays in Wendril.
    EXPECT_EQ(things.answer(Field::Cancel), only(thingsUndone));
}

TEST_F(ThingsWriteBackVersion, APinOverridesTheStoreOnItsOwnThreadAndNests)
{
    // The store gets a version different from both pins, so each value read below tells where it
    // came from.
    store(qint64(1));
    {
        const ThingsWriteBack::ScopedVersion outer(3);
        EXPECT_EQ(ThingsWriteBack::backendVersion(), 3);
        {
            // The inner pin hides the outer one, and when its block ends the outer 3 is in force
            // again, not the stored 1.
            const ThingsWriteBack::ScopedVersion inner(2);
            EXPECT_EQ(ThingsWriteBack::backendVersion(), 2);
        }
        EXPECT_EQ(ThingsWriteBack::backendVersion(), 3);

        // Starts at a value that neither the pins nor the store would give, so a thread that wrote
        // nothing would be noticed.
        qint64 seenElsewhere = -1;
        // The new thread has no pin of its own and falls back to the stored 1. Joining before the
        // check makes its write to seenElsewhere complete and visible here.
        std::thread([&] { seenElsewhere = ThingsWriteBack::backendVersion(); }).join();
        EXPECT_EQ(seenElsewhere, 1);
    }
    // With the outer pin gone as well, the stored version counts again.
    EXPECT_EQ(ThingsWriteBack::backendVersion(), 1);
}

TEST_F(ThingsWriteBackVersion, ACallRunsWithTheVersionStoredWhenItStarts)
{
    // This store is separate from the fixture's, which stays empty. A 3 seen during the call can
    // therefore only come from the contract that is passed in.
    auto application = std::make_shared<MemoryPreferenceStore>();
    const ThingsBackendContract contract(application);
    // Stored after the contract was made, and still seen below: the version is read when the call
    // starts, not when the contract is built.
    application->setValue(QString::fromLatin1(ThingsWriteBack::versionPreferenceKey), qint64(3));

    // withStoredVersion pins the contract's version while the callable runs and hands back its
    // result. Both values are collected inside the callable, because the pin is gone once the call
    // returns.
    const auto seen = ThingsWriteBack::withStoredVersion(contract,
        [] { return std::pair(ThingsWriteBack::backendVersion(), ThingsWriteBack::todosEnabled()); });
    EXPECT_EQ(seen, std::pair(qint64(3), true));
    EXPECT_EQ(ThingsWriteBack::backendVersion(), 0);  // the shared store still holds nothing

    // An operation that throws leaves no pin behind.
    EXPECT_THROW(ThingsWriteBack::withStoredVersion(contract, []() -> int { throw std::runtime_error("x"); }),
        std::runtime_error);
    EXPECT_EQ(ThingsWriteBack::backendVersion(), 0);
}

TEST(ThingsBackendContract, TheApplicationOwningTheDatabaseIsChosenByItsFolder)
{
    // Collects each identifier that is asked for, so the test can tell which preferences were
    // tried even when the outcome is the shared contract.
    QStringList opened;
    auto staging = std::make_shared<MemoryPreferenceStore>();
    // Stands in for opening an application's preferences: the staging identifier gets a store, and
    // any other gets null, as if its preferences could not be opened.
    const ThingsBackendContract::PreferencesNamed open = [&](const QString& identifier) {
        opened << identifier;
        return identifier == QLatin1String("com.wendril.deskapp.staging") ? staging : nullptr;
    };
    // app() falls back to this very object, so comparing pointers shows whether a separate
    // contract was made.
    const auto shared = ThingsBackendContract::sharedPointer();
    // The folder that holds the database, WendrilApp-staging, is what leads to the staging
    // identifier; the file name plays no part in the cases here.
    const QString stagingPath = QStringLiteral("/home/u/.local/share/WendrilApp-staging/wendril.sqlite");

    // The caller's own identifier is not that of the application owning the database, so it gets a
    // contract that reads the owner's preferences.
    const auto fromOutside = ThingsBackendContract::app(stagingPath, QStringLiteral("wendril-mcp"), open);
    EXPECT_NE(fromOutside, shared);
    // Set after the contract was returned, to show that storedVersion() looks in the store when it
    // is asked.
    staging->setValue(QString::fromLatin1(ThingsWriteBack::versionPreferenceKey), qint64(2));
    EXPECT_EQ(fromOutside->storedVersion(), 2);
    // A caller without an identifier is treated like one from outside.
    EXPECT_NE(ThingsBackendContract::app(stagingPath, std::nullopt, open), shared);

    // The staging build itself already reads those preferences.
    EXPECT_EQ(ThingsBackendContract::app(stagingPath, QStringLiteral("com.wendril.deskapp.staging"), open), shared);
    // A folder no build owns, and preferences that cannot be opened.
    EXPECT_EQ(ThingsBackendContract::app(QStringLiteral("/tmp/elsewhere/w.sqlite"), std::nullopt, open), shared);
    // The folder is a known one here, but open returns null for its identifier, which leads back
    // to the shared contract.
    EXPECT_EQ(ThingsBackendContract::app(QStringLiteral("/x/WendrilApp/w.sqlite"), std::nullopt, open), shared);
    // Shows that those preferences were really tried. The result alone would look the same as for
    // the unknown folder before it.
    EXPECT_EQ(opened.last(), QStringLiteral("com.wendril.deskapp"));
}

}  // namespace

}  // namespace wendril
