/*
 * Exercises the executor's tools for batches, notes, waiting, feedback, skills and rituals, each
 * through a JSON call and then the stored rows, the requests sent or the callbacks made. Gated
 * tools need an answer from the user first, given by userSentMessage() for a session or by the
 * confirmByUser() helper, and the arguments must also carry the confirmation flag. Checks on the
 * form of the arguments come before anything is written or sent, so the tests pair each refusal
 * with proof that nothing changed. Optional services, such as the feedback submitter and the
 * ritual handler, are set on the executor by the test that needs them.
 */
#include "app/pemmo/ExecutorFixture.h"

#include "models/FollowUp.h"
#include "services/FeedbackSubmitter.h"
#include "support/EngineFixture.h"

#include <QFile>

namespace wendril {
namespace {

// Seeds two plain tasks and one note, so that a batch can meet both kinds of row as well as an id
// that does not exist.
class BatchUpdateTest : public test::ExecutorFixture {
protected:
    void SetUp() override
    {
        for (const char* id : {"a", "b"})
            insert(test::task(QString::fromLatin1(id)));
        WendrilTask note = test::task("note");
        // Type 0 marks a note; the create_note test finds the same value in the row it made.
        note.taskType = 0;
        insert(note);
    }
    // An answer without results, such as a failure, gives an empty array, so the size checks catch
    // it before entries are read.
    QJsonArray results(const QString& answer) { return json(answer).value("results").toArray(); }
};

TEST_F(BatchUpdateTest, CompletionsInAConversationWaitForTheUserLikeTheSingleTools)
{
    const char* batch = R"({"updates": [{"task_id": "a", "action": "complete"}, {"task_id": "b", "action": "cancel"}]})";
    EXPECT_EQ(call("batch_update_tasks", batch, QStringLiteral("chat")), test::confirmationFailure);
    // The flag alone is not enough: the user has sent no message since the ask, so the batch is
    // held as a whole and neither task changes.
    EXPECT_EQ(call("batch_update_tasks",
                  R"({"confirmation_received": true, "updates": [{"task_id": "a", "action": "complete"}, {"task_id": "b", "action": "complete"}]})",
                  QStringLiteral("chat")),
        test::confirmationFailure);
    EXPECT_FALSE(stored("a").completed);
    EXPECT_FALSE(stored("b").completed);
    EXPECT_FALSE(stored("b").canceled);
    EXPECT_TRUE(history().empty());

    // Once the user answered, the same batch runs, outside the undo history.
    executor.userSentMessage(QStringLiteral("chat"));
    const QJsonArray done = results(call("batch_update_tasks",
        R"({"confirmation_received": true, "updates": [{"task_id": "a", "action": "complete"}, {"task_id": "b", "action": "cancel"}]})",
        QStringLiteral("chat")));
    // Asserted rather than expected, because the next line reads the first entry.
    ASSERT_EQ(done.size(), 2);
    EXPECT_EQ(done[0].toObject().value("status").toString(), "ok");
    EXPECT_TRUE(stored("a").completed);
    EXPECT_TRUE(stored("b").canceled);
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(BatchUpdateTest, EveryEntryAnswersInItsPlaceAndBadOnesStopNothing)
{
    // An object in place of the array counts as missing, whereas an empty array is a valid batch
    // with nothing to answer.
    EXPECT_EQ(call("batch_update_tasks", R"({"updates": {"task_id": "a"}})"),
        R"({"error": "Missing updates array", "code": "validation", "retryable": false})");
    EXPECT_EQ(call("batch_update_tasks", R"({"updates": []})"), R"({"results": []})");
    // The first five entries fail on their form: no action, a number as task_id, an action in the
    // wrong case, and two words where a day is wanted. The others reach their task, or find none,
    // and the batch carries on after each refusal. Order matters for b: entry 8 sets someday
    // before entry 11 tries to schedule it.
    const QString answer = call("batch_update_tasks", R"({"updates": [
        {"task_id": "a"},
        {"task_id": 4, "action": "someday"},
        {"task_id": "a\"x", "action": "Complete"},
        {"task_id": "a", "action": "pin", "params": {"date": "tomorrow"}},
        {"task_id": "a", "action": "schedule", "params": {"planned_at": "soon"}},
        {"task_id": "a", "action": "pin", "params": {"section": "Big3"}},
        {"task_id": "nope", "action": "pin"},
        {"task_id": "note", "action": "pin"},
        {"task_id": "b", "action": "someday"},
        {"task_id": "note", "action": "someday"},
        {"task_id": "nope", "action": "someday"},
        {"task_id": "b", "action": "schedule"}
    ]})");
    const QJsonArray entries = results(answer);
    ASSERT_EQ(entries.size(), 12) << answer.toStdString();
    // Entry 2 names an id that is not stored, yet it is answered for its action, so the action is
    // checked before the task is looked up. The quote in that id must come back escaped.
    EXPECT_TRUE(answer.startsWith(R"({"results": [{"error": "missing task_id or action"},{"error": "missing task_id or action"},)"
                                  R"({"task_id": "a\"x", "error": "unknown action: Complete"},)"
                                  R"({"task_id": "a", "error": "date must be a day written as YYYY-MM-DD"},)"
                                  R"({"task_id": "a", "error": "planned_at must be a day written as YYYY-MM-DD"},)"));
    const auto status = [&](int index) { return entries[index].toObject().value("status").toString(); };
    EXPECT_EQ(status(5), "ok");
    // A section that is not recognised does not refuse the pin: "Big3" with a capital falls back
    // to "other".
    EXPECT_EQ(entries[5].toObject().value("section").toString(), "other");
    // An unknown id under pin is answered with a sentence and the action, while someday answers
    // the same case with a code. A caller can rely on the status, which is not_found in both.
    EXPECT_EQ(entries[6].toObject(), (QJsonObject{{"success", false}, {"error", "No task found with that id."},
                                         {"status", "not_found"}, {"task_id", "nope"}, {"action", "pin"}}));
    // The same note gets two answers: pinning it leaves it unchanged, while someday is refused.
    EXPECT_EQ(status(7), "unchanged");
    EXPECT_EQ(status(8), "ok");
    EXPECT_EQ(status(9), "refused");
    EXPECT_EQ(status(10), "not_found");
    EXPECT_EQ(entries[10].toObject().value("code").toString(), "not_found");
    // Entry 11 gives no planned_at, so nothing is scheduled and b keeps the someday flag from
    // entry 8.
    EXPECT_EQ(status(11), "unchanged");
    EXPECT_TRUE(stored("b").someday);
    EXPECT_EQ(undoSteps(), 0u);
}

class NoteToolsTest : public test::ExecutorFixture {};

TEST_F(NoteToolsTest, NotesAreMadeAndConvertedAsTheAssistant)
{
    insert(test::pillar("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee", "Work"));
    // A title of blanks is treated like a missing one.
    for (const char* arguments : {R"({"title": "   "})", R"({})"})
        EXPECT_EQ(call("create_note", arguments), R"({"error": "A task needs a title.", "code": "validation", "retryable": false})");
    EXPECT_EQ(call("create_note", R"({"title": "x", "folder_id": "gone"})"),
        R"({"error": "No pillar with id gone.", "code": "not_found", "retryable": false})");
    const QJsonObject made = json(call("create_note",
        R"({"title": " Wifi code ", "description": " 1234 ", "folder_id": "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"})"));
    EXPECT_EQ(made.value("type").toString(), "note");
    EXPECT_TRUE(made.value("created").toBool());
    const WendrilTask note = stored(made.value("id").toString());
    EXPECT_EQ(note.title, "Wifi code");
    // The title was trimmed, but the description is kept with its blanks.
    EXPECT_EQ(note.description.value_or(""), " 1234 ");
    EXPECT_EQ(note.taskType, 0);
    // The id was sent in capitals and is stored in the pillar's own spelling, so the link matches
    // the pillar's row.
    EXPECT_EQ(note.parentableId.value_or(""), "aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");

    // The task is already completed, which does not stop it from being converted.
    insert(test::completed(test::task("a"), test::utc(2026, 3, 9, 9, 0, 0)));
    confirmByUser({"convert_to_note"});
    const QJsonObject converted = json(call("convert_to_note", R"({"task_id": "a", "confirmation_received": true})"));
    EXPECT_EQ(converted.value("task").toObject().value("type").toString(), "note");
    // A second conversion finds a note already and answers "unchanged" instead of an error.
    confirmByUser({"convert_to_note"});
    EXPECT_TRUE(json(call("convert_to_note", R"({"task_id": "a", "confirmation_received": true})")).value("unchanged").toBool());
    // The assistant's writes stay out of the undo steps, and what they log carries "ai" as its
    // actor.
    EXPECT_EQ(undoSteps(), 0u);
    for (const ActivityLog& entry : history())
        EXPECT_EQ(entry.actor, "ai");
}

TEST_F(NoteToolsTest, WaitingToolsGoThroughTheSharedDispatcher)
{
    insert(test::task("a"));
    // A person without a follow-up day is refused, with a code of its own rather than the
    // "validation" seen in the note tools.
    EXPECT_EQ(json(call("set_waiting_on", R"({"task_id": "a", "person_name": "Ann"})")).value("code").toString(),
        "required_parameter_missing");
    EXPECT_TRUE(json(call("set_waiting_on", R"({"task_id": "a", "person_name": "Ann", "follow_up_on": "2026-03-12"})"))
                    .value("changed")
                    .toBool());
    confirmByUser({"clear_waiting_on"});
    EXPECT_TRUE(json(call("clear_waiting_on", R"({"task_id": "a", "confirmation_received": true})")).value("success").toBool());
    // The follow-up was closed by the call before, so this one passes the gate and then finds
    // nothing open.
    confirmByUser({"clear_waiting_on"});
    EXPECT_EQ(json(call("clear_waiting_on", R"({"task_id": "a", "confirmation_received": true})")).value("code").toString(),
        "no_open_follow_up");
}

TEST_F(NoteToolsTest, FeedbackWithoutASubmitterIsUnavailableBeforeAnyCheck)
{
    confirmByUser({"send_feedback"});
    // The category is misspelt and the body is missing, yet the answer is about availability: the
    // submitter is looked for first.
    EXPECT_EQ(call("send_feedback", R"({"category": "Bug", "confirmation_received": true})"),
        R"({"error": "Feedback is not available right now.", "code": "unavailable", "retryable": false})");
}

// With a submitter the checks run in their order, a feedback stored by the
// backend is answered with its id, and one the backend refuses says the text
// is kept in the conversation.
TEST_F(NoteToolsTest, FeedbackIsCheckedThenSentAndAFailedSendKeepsTheText)
{
    test::EngineFixture<> engine;
    FeedbackSubmitter submitter{engine.api, *engine.engine, nullptr, {"1.4", "210", "Linux 6.1", QString()}};
    // The executor belongs to the fixture and outlives this local, so no feedback call may be made
    // after the test body ends.
    executor.feedbackSubmitter = &submitter;
    // Confirms before each send, so that the answers come from the feedback checks and not from
    // the gate.
    const auto send = [&](const char* arguments) {
        confirmByUser({"send_feedback"});
        return call("send_feedback", arguments);
    };
    // Counts the posts to the feedback path and leaves out whatever else the engine may request.
    const auto posted = [&] {
        int count = 0;
        for (const test::RecordedRequest& request : engine.backend.requests())
            count += request.path == "/api/v1/feedback";
        return count;
    };
    const QString wrongCategory = R"({"error": "category must be one of: bug, idea, other", "code": "validation", "retryable": false})";
    EXPECT_EQ(send(R"({"category": "Bug", "body": "It froze", "confirmation_received": true})"), wrongCategory);
    // A missing category gets the same answer as a wrong one.
    EXPECT_EQ(send(R"({"body": "It froze", "confirmation_received": true})"), wrongCategory);
    // Inside the raw string \n is JSON's own escape, so the body arrives as blanks around a
    // newline and counts as empty.
    EXPECT_EQ(send(R"({"category": "bug", "body": " \n ", "confirmation_received": true})"),
        R"({"error": "body must be non-empty feedback text", "code": "validation", "retryable": false})");
    EXPECT_EQ(posted(), 0) << "nothing is sent before the checks pass";

    engine.backend.route("POST", "/api/v1/feedback",
        test::FakeResponse::json(201, test::object(R"({"data":{"id":"fb-1","category":"bug","body":"It froze"}})")));
    EXPECT_EQ(send(R"({"category": "bug", "body": " It froze ", "confirmation_received": true})"),
        "{\"success\": true, \"id\": \"fb-1\", \"note\": \"Delivered \u2014 tell the user: thanks, we read every one.\"}");
    // The three refused sends added nothing, so this is the first post.
    ASSERT_EQ(posted(), 1);

    // Routing the same path again replaces the stored answer with a server failure.
    engine.backend.route("POST", "/api/v1/feedback", test::FakeResponse::json(500, QJsonObject{}));
    const QJsonObject failed = json(send(R"({"category": "idea", "body": "Sort by week", "confirmation_received": true})"));
    // The text between the two checked ends is the cause, which is left open here.
    EXPECT_TRUE(failed.value("error").toString().startsWith("Couldn't send feedback ("));
    EXPECT_TRUE(failed.value("error").toString().endsWith(
        "). The user's text is preserved in this conversation \u2014 offer to retry when they're back online."))
        << failed.value("error").toString().toStdString();
    // A server that answers 500 is reported as a network failure too and, unlike the failed
    // checks, may be tried again.
    EXPECT_EQ(failed.value("code").toString(), "network");
    EXPECT_TRUE(failed.value("retryable").toBool());
}

class SkillRitualToolsTest : public test::ExecutorFixture {};

TEST_F(SkillRitualToolsTest, SkillsLoadOnceUntilTheyAreReloaded)
{
    const QString path = knowledgeRoot.filePath("skill.md");
    // ASSERT_TRUE leaves just the lambda, which must therefore return nothing. Opening with
    // WriteOnly drops the old body, and the file is closed when the lambda ends, so the next read
    // sees the whole new one.
    const auto writeBody = [&](const QByteArray& body) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
    };
    writeBody("---\nname: triage\ndescription: d\n---\nSort the inbox.\n");
    SkillLoader::DiscoveredSkill skill;
    skill.name = QStringLiteral("triage");
    skill.bodyPath = path;
    executor.setEnabledSkills({skill});

    EXPECT_EQ(call("invoke_skill", R"({"name": "Triage"})"),
        R"({"error": "Skill 'Triage' not found or disabled", "code": "not_found", "retryable": false})");
    const QString first = call("invoke_skill", R"({"name": "triage"})");
    EXPECT_TRUE(first.contains("Sort the inbox.")) << first.toStdString();
    writeBody("---\nname: triage\ndescription: d\n---\nChanged.\n");
    // The file has changed, but the body loaded by the first call is answered again.
    EXPECT_EQ(call("invoke_skill", R"({"name": "triage"})"), first);
    // Setting the skills again, even the same one, drops the loaded body.
    executor.setEnabledSkills({skill});
    EXPECT_TRUE(call("invoke_skill", R"({"name": "triage"})").contains("Changed."));
    QFile::remove(path);
    // Needed here as well: without it the loaded body would still be answered and the lost file
    // would go unnoticed.
    executor.setEnabledSkills({skill});
    // A body gone from the disk: the model reads which skill and why.
    const QJsonObject gone = json(call("invoke_skill", R"({"name": "triage"})"));
    EXPECT_TRUE(gone.value("error").toString().startsWith("Failed to load skill 'triage': "))
        << gone.value("error").toString().toStdString();
    // Something must follow the prefix, namely the reason; its wording is not fixed here.
    EXPECT_GT(gone.value("error").toString().size(), QStringLiteral("Failed to load skill 'triage': ").size());
    EXPECT_EQ(gone.value("code"), "io_error");
    EXPECT_EQ(gone.value("retryable"), false);
}

TEST_F(SkillRitualToolsTest, RitualsCloseThroughTheHandlerAndTheWrapUpHourIsKept)
{
    // No handler is set yet, so this answer shows that the name is checked before the handler.
    EXPECT_EQ(call("mark_ritual_complete", R"({"ritual": "Evening_review"})"),
        R"({"error": "Unknown ritual 'Evening_review'. Use one of: morning_planning, evening_review, weekly_review, onboarding.", "code": "validation", "retryable": false})");
    EXPECT_EQ(call("mark_ritual_complete", R"({"ritual": "evening_review"})"),
        R"({"error": "Ritual completion handler not available", "code": "dependency", "retryable": false})");
    std::vector<std::pair<RitualCompletionKind, std::optional<QString>>> recorded;
    executor.ritualCompletionHandler = [&](RitualCompletionKind kind, std::optional<QString> day) {
        recorded.emplace_back(kind, day);
    };
    // The accepted days are bounded on both sides: 2026-03-01 and 2026-03-11 are refused without
    // reaching the handler, while 2026-03-09 passes below.
    EXPECT_TRUE(call("mark_ritual_complete", R"({"ritual": "evening_review", "day": "2026-03-01"})").contains("Invalid day '2026-03-01'"));
    EXPECT_TRUE(call("mark_ritual_complete", R"({"ritual": "evening_review", "day": "2026-03-11"})").contains("Invalid day"));
    EXPECT_TRUE(recorded.empty());
    // A day that is not a string is ignored rather than refused, and the handler receives no day.
    EXPECT_EQ(call("mark_ritual_complete", R"({"ritual": "evening_review", "day": 3})"),
        R"({"success": true, "ritual": "evening_review"})");
    EXPECT_EQ(call("mark_ritual_complete", R"({"ritual": "morning_planning", "day": "2026-03-09"})"),
        R"({"success": true, "ritual": "morning_planning"})");
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(recorded[0].second, std::nullopt);
    EXPECT_EQ(recorded[1].second, QStringLiteral("2026-03-09"));

    // 11 and 24 lie just outside the range; the others are a string, a fraction and a missing
    // hour. None of them may leave a stored value.
    for (const char* arguments : {R"({"hour": 11})", R"({"hour": 24})", R"({"hour": "18"})", R"({"hour": 18.5})", R"({})"})
        EXPECT_TRUE(call("set_wrap_up_time", arguments).contains("hour must be an integer 12-23")) << arguments;
    EXPECT_FALSE(preferences.integer("settings.wrapUpHour"));
    EXPECT_EQ(call("set_wrap_up_time", R"({"hour": 18})"), R"({"success": true, "hour": 18})");
    EXPECT_EQ(preferences.integer("settings.wrapUpHour"), 18);
    // Setting the hour also records that the question has been asked.
    EXPECT_EQ(preferences.boolean("settings.wrapUpTimeAsked"), true);
}

}  // namespace
}  // namespace wendril
