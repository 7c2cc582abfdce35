/*
 * Follows a write from instruction to script and back: the exact JavaScript that is generated, the
 * plan that turns an update into field writes, the order and results of a batch, and the process
 * that runs a script. The batch tests put FakeRunner in the place of that process, which records
 * scripts and hands out prepared answers, while the last group starts a real /bin/sh. Coroutines
 * are run to their end with test::runTask. Prepared answers are used up one per script, so they
 * must be listed in the order in which the writer runs its steps.
 */
#include "things/ThingsWriter.h"

#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <deque>
#include <string>

namespace wendril {
namespace {

using Result = ThingsWriter::ScriptResult;
using FieldWrite = ThingsWriter::FieldWrite;
using F = FieldWrite::Field;

// Records each script and answers from a list; an empty list answers an
// empty output.
struct FakeRunner {
    QStringList scripts;
    // A step that runs no script takes nothing from this list, so the next answer goes to the next
    // script that does run.
    std::deque<Result> answers;

    ThingsWriter::Runner runner()
    {
        // The closure points at this object, so the FakeRunner has to outlive the writer; the
        // tests declare it first for that reason. The script is taken by value, which gives the
        // coroutine its own copy.
        return [this](QString script) -> QCoro::Task<Result> {
            scripts.append(script);
            Result answer = Result::output(QString());
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            co_return answer;
        };
    }
};

// The old deadline and status are left unknown. An update that sets a deadline or cancels
// therefore has to wait for a report, while title and notes can be compared and written.
WriteInstructionUpdate::Expected expected(QString title = QStringLiteral("old"), QString notes = QStringLiteral(""))
{
    return {std::move(title), std::move(notes), std::nullopt, std::nullopt};
}

// --- Quoting and scripts ----------------------------------------------------

TEST(ThingsWriterScripts, QuotedTextReadsBackAsTheSameText)
{
    for (const QString& text : {QStringLiteral("plain"), QStringLiteral("a \"quote\", a \\ and a\nbreak"),
             QStringLiteral("tea 🍵 \t tab"), QString()}) {
        const QString literal = ThingsWriter::jsQuote(text);
        ASSERT_TRUE(literal.startsWith(QLatin1Char('"')) && literal.endsWith(QLatin1Char('"')));
        // A raw line break would end the JavaScript string in the middle and break the script, so
        // it has to appear escaped.
        EXPECT_FALSE(literal.contains(QLatin1Char('\n')));
        // A JSON string literal is a JavaScript string literal.
        const QJsonDocument back = QJsonDocument::fromJson((QStringLiteral("[") + literal + QStringLiteral("]")).toUtf8());
        EXPECT_EQ(back.array().at(0).toString(), text) << literal.toStdString();
    }
    EXPECT_EQ(ThingsWriter::jsQuote(QStringLiteral("🍵")), QStringLiteral("\"🍵\""));
}

TEST(ThingsWriterScripts, CreateScriptGolden)
{
    EXPECT_EQ(ThingsWriter::createTaskScript(QStringLiteral("Tea"), QString(), QString(), QStringLiteral("2025-03-04"),
                  std::nullopt),
        QStringLiteral("const things = Application(\"Things3\");\n"
                       "const todo = things.ToDo({name: \"Tea\", notes: \"\", activationDate: \"2025-03-04\"});\n"
                       "things.toDos.push(todo);\n"
                       "todo.id();"));
    // With a project the new to-do is pushed to that project's list and not to the general one, so
    // it is added once.
    EXPECT_EQ(ThingsWriter::createTaskScript(QStringLiteral("Tea"), std::nullopt, QStringLiteral("2025-03-05"),
                  std::nullopt, QStringLiteral("P1")),
        QStringLiteral("const things = Application(\"Things3\");\n"
                       "const todo = things.ToDo({name: \"Tea\", dueDate: \"2025-03-05\"});\n"
                       "const proj = things.projects.whose({id: \"P1\"})[0];\n"
                       "proj.toDos.push(todo);\n"
                       "todo.id();"));
}

TEST(ThingsWriterScripts, StatusRenameAndDeleteGolden)
{
    EXPECT_EQ(ThingsWriter::statusScript(QStringLiteral("A"), QStringLiteral("completed")),
        QStringLiteral("const t = Application(\"Things3\");\n"
                       "const todo = t.toDos.byId(\"A\");\n"
                       "todo.id();\n"
                       "let changed = \"\";\n"
                       "if (todo.status() !== \"completed\") {\n"
                       "for (let i = 0; i < 4 && todo.status() !== \"completed\"; i++) { if (i > 0) delay(1); "
                       "todo.status = \"completed\"; }\n"
                       "if (todo.status() !== \"completed\") throw new Error(\"Things kept its own status\");\n"
                       "changed = \"status\";\n"
                       "}\n"
                       "changed;"));
    // Reads the name back after setting it. The wording of the error matters: without "its own",
    // ThingsWriteFailure::classify() makes it a refusal and not a kept field. The quote in the
    // name has to be escaped in both places where it is used.
    EXPECT_EQ(ThingsWriter::renameProjectScript(QStringLiteral("P"), QStringLiteral("Q\"x")),
        QStringLiteral("const t = Application(\"Things3\");\n"
                       "const p = t.projects.byId(\"P\");\n"
                       "p.name = \"Q\\\"x\";\n"
                       "if (p.name() !== \"Q\\\"x\") throw new Error(\"Things kept the old name\");\n"
                       "true;"));
    EXPECT_EQ(ThingsWriter::deleteTaskScript(QStringLiteral("A")),
        QStringLiteral("const t = Application(\"Things3\");\nt.delete(t.toDos.whose({id: \"A\"})[0]);\ntrue;"));
}

TEST(ThingsWriterScripts, UpdateScriptGolden)
{
    // Nothing to write gives no script at all, which is how the writer avoids starting the host
    // for an empty list.
    EXPECT_EQ(ThingsWriter::updateTaskScript(QStringLiteral("A"), {}), std::nullopt);
    // Compares three values. With want "New" and was "Old", a title that is already "New" is left
    // alone, "Old" is replaced and read back, and anything else, such as "Other", goes to skipped,
    // so an edit made in Things wins. A write that doesn't stick goes to kept and throws, with the
    // names joined by " and ", the form classify() recognises.
    EXPECT_EQ(ThingsWriter::updateTaskScript(QStringLiteral("A"), {{F::Title, QStringLiteral("New"), QStringLiteral("Old")}}),
        QStringLiteral("const t = Application(\"Things3\");\n"
                       "const todo = t.toDos.byId(\"A\");\n"
                       "todo.id();\n"
                       "const changed = [], kept = [], skipped = [];\n"
                       "{\n"
                       "const want = \"New\", was = \"Old\", now = todo.name();\n"
                       "if (now !== want) {\n"
                       "if (now === was) {\n"
                       "todo.name = want;\n"
                       "if (todo.name() === want) changed.push(\"title\"); else kept.push(\"title\");\n"
                       "} else skipped.push(\"title\");\n"
                       "}\n"
                       "}\n"
                       "if (kept.length > 0) throw new Error(\"Things kept its own \" + kept.join(\" and \"));\n"
                       "JSON.stringify({changed: changed, skipped: skipped});"));
    // An empty wanted deadline means "clear it", which takes a delete of the due date and not an
    // assignment. The status check refuses to write over a completed to-do, even when the old
    // value matches.
    const QString withDeadline = *ThingsWriter::updateTaskScript(QStringLiteral("A"),
        {{F::Deadline, QString(), QStringLiteral("2025-03-04")}, {F::Status, QStringLiteral("open"), QStringLiteral("canceled")}});
    EXPECT_TRUE(withDeadline.contains(QStringLiteral("function thingsDay(d)")));
    EXPECT_TRUE(withDeadline.contains(QStringLiteral("if (want === \"\") t.delete(todo.dueDate); else todo.dueDate = thingsDate(want);")));
    EXPECT_TRUE(withDeadline.contains(QStringLiteral("if (now === was && now !== \"completed\" && was !== \"completed\") {")));
    // The day helpers are added only for a deadline write, so a script for other fields stays
    // without them.
    EXPECT_FALSE(ThingsWriter::updateTaskScript(QStringLiteral("A"), {{F::Notes, QStringLiteral("n"), QString()}})
                     ->contains(QStringLiteral("thingsDay")));
}

// --- Update plans -----------------------------------------------------------

WriteInstructionUpdate update(std::optional<WriteInstructionUpdate::Expected> exp = expected())
{
    WriteInstructionUpdate value;
    value.uuid = QStringLiteral("A");
    value.expected = std::move(exp);
    return value;
}

// plan() has three outcomes: a list of field writes, a wait for a report when an old value is
// unknown, or a deadline that can't be read. An empty list is a plan too and means there is
// nothing to do.
TEST(ThingsWriterPlan, Cases)
{
    const QTimeZone zone = QTimeZone::utc();
    using Fields = std::vector<FieldWrite>;

    // Without expected values nobody can tell whether the to-do was edited in Things since, so
    // writing the title could undo that edit.
    WriteInstructionUpdate noExpected = update(std::nullopt);
    noExpected.title = QStringLiteral("x");
    EXPECT_EQ(ThingsWriter::plan(noExpected, zone), ThingsWriter::UpdatePlan(ThingsWriter::WaitForReport{}));

    WriteInstructionUpdate completedAndTitle = update();
    // Completing isn't done through an update: the status is left out of the plan and the title is
    // still written. The unknown old status doesn't hold it up either, unlike for canceled further
    // down.
    completedAndTitle.status = QStringLiteral("completed");
    completedAndTitle.title = QStringLiteral("New");
    EXPECT_EQ(ThingsWriter::plan(completedAndTitle, zone),
        ThingsWriter::UpdatePlan(Fields{{F::Title, QStringLiteral("New"), QStringLiteral("old")}}));

    // The status comes before the title in the plan, so the to-do is reopened before its other
    // fields are written.
    WriteInstructionUpdate reopen = update(WriteInstructionUpdate::Expected{"old", "", std::nullopt, QStringLiteral("canceled")});
    reopen.status = QStringLiteral("open");
    reopen.title = QStringLiteral("New");
    EXPECT_EQ(ThingsWriter::plan(reopen, zone),
        ThingsWriter::UpdatePlan(Fields{{F::Status, "open", "canceled"}, {F::Title, "New", "old"}}));

    WriteInstructionUpdate cancelWithoutExpectation = update();
    cancelWithoutExpectation.status = QStringLiteral("canceled");
    EXPECT_EQ(ThingsWriter::plan(cancelWithoutExpectation, zone), ThingsWriter::UpdatePlan(ThingsWriter::WaitForReport{}));

    WriteInstructionUpdate deadlineNoExpectation = update();
    deadlineNoExpectation.deadlineAt = ThingsDeadline::empty();
    // The title could be written by itself, but one unknown old value holds back the whole update,
    // so it isn't applied in part.
    deadlineNoExpectation.title = QStringLiteral("New");
    EXPECT_EQ(ThingsWriter::plan(deadlineNoExpectation, zone), ThingsWriter::UpdatePlan(ThingsWriter::WaitForReport{}));

    WriteInstructionUpdate deadline = update(WriteInstructionUpdate::Expected{"old", "", ThingsDeadline::empty(), std::nullopt});
    deadline.deadlineAt = ThingsDeadline::on(QStringLiteral("2025-03-04T00:00:00Z"));
    // Midnight UTC on 4 March is 19:00 on 3 March in New York. The plan still has to say 4 March:
    // the day comes from the text and isn't shifted into the zone. The known empty old deadline
    // becomes "".
    EXPECT_EQ(ThingsWriter::plan(deadline, QTimeZone("America/New_York")),
        ThingsWriter::UpdatePlan(Fields{{F::Deadline, "2025-03-04", ""}}));

    deadline.deadlineAt = ThingsDeadline::on(QStringLiteral("tomorrow"));
    EXPECT_EQ(ThingsWriter::plan(deadline, zone), ThingsWriter::UpdatePlan(ThingsWriter::UnreadableDeadline{"tomorrow"}));

    // No field write exists for whenDate, so the plan is empty and not a wait. The batch test
    // below shows such an update counted as written without a script.
    WriteInstructionUpdate whenOnly = update();
    whenOnly.whenDate = QStringLiteral("2025-03-04");
    EXPECT_EQ(ThingsWriter::plan(whenOnly, zone), ThingsWriter::UpdatePlan(Fields{}));
}

// --- Single writes and batches ----------------------------------------------

TEST(ThingsWriterBatch, AnEmptyInstructionRunsNothing)
{
    FakeRunner fake;
    ThingsWriter writer(fake.runner(), QTimeZone::utc());
    EXPECT_EQ(test::runTask(writer.executeInstructions({})), ThingsBatchResult{});
    EXPECT_TRUE(fake.scripts.isEmpty());
}

TEST(ThingsWriterBatch, ARetryingFailureHaltsTheRest)
{
    FakeRunner fake;
    fake.answers = {Result::failed(QStringLiteral("Application isn't running. (-600)"))};
    ThingsWriter writer(fake.runner(), QTimeZone::utc());
    WriteInstruction instruction;
    instruction.complete = {QStringLiteral("A"), QStringLiteral("B")};
    const ThingsBatchResult result = test::runTask(writer.executeInstructions(instruction));
    // Only A reaches the runner. B gets the same failure without being tried, because a closed
    // application would fail it just the same.
    EXPECT_EQ(fake.scripts.size(), 1);
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0].failure, ThingsWriteFailure::notRunning());
    EXPECT_EQ(result.failures[1].failure, ThingsWriteFailure::notRunning());
    EXPECT_EQ(result.failures[1].thingsId, QStringLiteral("B"));
    // The failure carries an instruction with B alone, so that entry can be tried again without
    // repeating A.
    EXPECT_EQ(result.failures[1].instruction.complete, QStringList{"B"});
}

TEST(ThingsWriterBatch, KeptSkippedAndWaitingUpdates)
{
    FakeRunner fake;
    fake.answers = {Result::failed(QStringLiteral("execution error: Error: Things kept its own title (-2700)")),
        Result::output(QStringLiteral(R"({"changed":[],"skipped":["notes"]})"))};
    ThingsWriter writer(fake.runner(), QTimeZone::utc());
    WriteInstruction instruction;
    WriteInstructionUpdate kept = update();
    kept.uuid = QStringLiteral("K");
    kept.title = QStringLiteral("New");
    WriteInstructionUpdate skipped = update();
    skipped.uuid = QStringLiteral("S");
    skipped.notes = QStringLiteral("New notes");
    WriteInstructionUpdate waiting = update(std::nullopt);
    waiting.uuid = QStringLiteral("W");
    waiting.title = QStringLiteral("x");
    WriteInstructionUpdate whenOnly = update();
    whenOnly.uuid = QStringLiteral("D");
    whenOnly.whenDate = QStringLiteral("2025-03-04");
    // The old deadline is given as known to be empty, so planning gets as far as reading "soon"
    // and doesn't stop at a wait.
    WriteInstructionUpdate badDeadline = update(WriteInstructionUpdate::Expected{"o", "", ThingsDeadline::empty(), {}});
    badDeadline.uuid = QStringLiteral("B");
    badDeadline.deadlineAt = ThingsDeadline::on(QStringLiteral("soon"));
    instruction.update = {kept, skipped, waiting, whenOnly, badDeadline};
    const ThingsBatchResult result = test::runTask(writer.executeInstructions(instruction));
    // Five updates, two scripts: K uses the first answer and S the second. W waits, D has nothing
    // to write and B fails on its deadline, all before a script is made. K's failure isn't one
    // that retries, so the batch goes on.
    EXPECT_EQ(fake.scripts.size(), 2);
    // S counts as written although its one field was skipped: the edit in Things won, there is
    // nothing left to send, and thingsWon names the field.
    EXPECT_EQ(result.written, (QStringList{"S", "D"}));
    EXPECT_EQ(result.needsSnapshot, QStringList{"W"});
    EXPECT_EQ(result.thingsWon, (std::map<QString, QStringList>{{QStringLiteral("S"), {"notes"}}}));
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0].failure, ThingsWriteFailure::kept("title"));
    EXPECT_EQ(result.failures[1].failure, ThingsWriteFailure::refused("an unreadable deadline: soon"));
}

TEST(ThingsWriterBatch, CreatesMapOrFailWithoutAnId)
{
    FakeRunner fake;
    // The second creation succeeds as a script but returns no id. Without an id there is nothing
    // to map w2 to, so it becomes a failure, and one that has no Things id to name.
    fake.answers = {Result::output(QStringLiteral("NEW1")), Result::output(QString())};
    ThingsWriter writer(fake.runner(), QTimeZone::utc());
    WriteInstruction instruction;
    instruction.create = {{QStringLiteral("w1"), QStringLiteral("One"), {}, {}, {}, {}},
        {QStringLiteral("w2"), QStringLiteral("Two"), {}, {}, {}, {}}};
    const ThingsBatchResult result = test::runTask(writer.executeInstructions(instruction));
    EXPECT_EQ(result.createdMappings, (std::vector<ThingsCreatedMapping>{{"w1", "NEW1"}}));
    // A created to-do is reported through its mapping alone and isn't listed as written as well.
    EXPECT_TRUE(result.written.isEmpty());
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].thingsId, std::nullopt);
    EXPECT_EQ(result.failures[0].failure, ThingsWriteFailure::refused("the to-do wasn't created"));
}

TEST(ThingsWriterBatch, StepsRunInListOrder)
{
    FakeRunner fake;
    ThingsWriter writer(fake.runner(), QTimeZone::utc());
    WriteInstruction instruction;
    // The lists are filled in the reverse of the expected order, so a writer that followed the
    // order of assignment would fail. All four answers are empty outputs, which these steps take
    // as success.
    instruction.updateProject = {{QStringLiteral("P"), std::nullopt, QStringLiteral("Name")}};
    instruction.deleteIds = {QStringLiteral("D")};
    instruction.uncomplete = {QStringLiteral("U")};
    instruction.complete = {QStringLiteral("C")};
    const ThingsBatchResult result = test::runTask(writer.executeInstructions(instruction));
    EXPECT_EQ(result.written, (QStringList{"C", "U", "D", "P"}));
    ASSERT_EQ(fake.scripts.size(), 4);
    EXPECT_TRUE(fake.scripts[0].contains(QStringLiteral("\"completed\"")));
    EXPECT_TRUE(fake.scripts[1].contains(QStringLiteral("\"open\"")));
    EXPECT_TRUE(fake.scripts[3].contains(QStringLiteral("projects.byId(\"P\")")));
}

TEST(ThingsWriterOperations, UnreadableAnswersTimeOutsAndPing)
{
    FakeRunner fake;
    fake.answers = {Result::output(QStringLiteral("not json")), Result::timedOut()};
    bool running = false;
    // The check reads running by reference, so setting it to true further down changes the next
    // ping without building a new writer.
    ThingsWriter writer(fake.runner(), QTimeZone::utc(), [&running]() -> QCoro::Task<bool> { co_return running; });
    const auto unreadable = test::runTask(writer.updateTask(QStringLiteral("A"), {{F::Title, "a", "b"}}));
    EXPECT_EQ(std::get<ThingsWriteFailure>(unreadable), ThingsWriteFailure::refused("an unreadable answer: not json"));
    const auto late = test::runTask(writer.completeTask(QStringLiteral("A")));
    EXPECT_EQ(std::get<ThingsWriteFailure>(late), ThingsWriteFailure::timedOut());
    // An empty list of writes returns a default outcome, and the script count stays at the two
    // already used.
    const auto nothing = test::runTask(writer.updateTask(QStringLiteral("A"), std::vector<FieldWrite>{}));
    EXPECT_EQ(std::get<ThingsWriter::UpdateOutcome>(nothing), ThingsWriter::UpdateOutcome{});
    EXPECT_EQ(fake.scripts.size(), 2);
    // With the application closed the ping answers false without running a script, as the
    // unchanged count shows.
    EXPECT_FALSE(test::runTask(writer.pingPermission()));
    EXPECT_EQ(fake.scripts.size(), 2);
    running = true;
    EXPECT_TRUE(test::runTask(writer.pingPermission()));
    EXPECT_EQ(fake.scripts.last(), QStringLiteral("Application(\"Things3\").toDos.length;"));
}

// --- The process runner, with a stand-in scripting host --------------------

class ThingsScriptHostTest : public testing::Test {
protected:
    // Writes a shell script that first copies its standard input to a file and then runs body. cat
    // reads to the end of input, so body starts only once runScript has closed its side. The file
    // is closed before returning so that the shell finds it complete. EXPECT is used because
    // ASSERT can't be used in a function that returns a value.
    ThingsWriter::ScriptHost host(const QByteArray& body)
    {
        const QString script = folder.filePath(QStringLiteral("host.sh"));
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("cat > \"" + folder.filePath(QStringLiteral("input")).toUtf8() + "\"\n" + body);
        file.close();
        return {QStringLiteral("/bin/sh"), {script}};
    }

    // Returns empty bytes if the host never wrote the file, so a script that didn't arrive shows
    // as a mismatch.
    QByteArray input() const
    {
        QFile file(folder.filePath(QStringLiteral("input")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    test::TemporaryFolder folder;
};

TEST_F(ThingsScriptHostTest, OutputIsTrimmedAndTheScriptArrivesOnStandardInput)
{
    // The ü takes two bytes in UTF-8, so the comparison below also fixes the encoding on the way
    // in. Blanks at both ends and the line break go from the output, which would otherwise end up
    // in a to-do's id.
    const Result result = test::runTask(ThingsWriter::runScript(QStringLiteral("todo.id(); // ü"),
        std::chrono::seconds(10), host("printf '  NEW-ID \\n'\n")));
    EXPECT_EQ(result, Result::output(QStringLiteral("NEW-ID")));
    EXPECT_EQ(input(), QStringLiteral("todo.id(); // ü").toUtf8());
}

TEST_F(ThingsScriptHostTest, AFailureKeepsStandardErrorUntrimmed)
{
    const Result result = test::runTask(ThingsWriter::runScript(QStringLiteral("x"), std::chrono::seconds(10),
        host("printf 'execution error: no (-600)\\n' >&2\nexit 1\n")));
    // The line break stays in a failure text, unlike in output. ThingsWriteFailure::classify()
    // copes with it, as its rows that end in a line break show.
    EXPECT_EQ(result, Result::failed(QStringLiteral("execution error: no (-600)\n")));
}

TEST_F(ThingsScriptHostTest, AHostPastTheLimitIsStoppedAndTimesOut)
{
    // The host would sleep for ten seconds and the limit is 300 milliseconds, so the result can
    // only come from the limit and not from the process ending.
    const Result result =
        test::runTask(ThingsWriter::runScript(QStringLiteral("x"), std::chrono::milliseconds(300), host("sleep 10\n")));
    EXPECT_EQ(result, Result::timedOut());
    // Its termination delivers nothing more.
    test::processEventsUntil([] { return false; }, 200);
}

TEST_F(ThingsScriptHostTest, AHostThatCannotStartFails)
{
    const Result result = test::runTask(ThingsWriter::runScript(QStringLiteral("x"), std::chrono::seconds(5),
        {folder.filePath(QStringLiteral("no-such-host")), {}}));
    // The wording comes from the platform, so only the kind and the presence of a text are
    // checked. A host that never starts must still produce a result, or the waiting coroutine
    // would hang.
    EXPECT_EQ(result.kind, Result::Kind::Failed);
    EXPECT_FALSE(result.text.isEmpty());
}

}  // namespace
}  // namespace wendril
