/*
 * Checks which tool calls are held back until the user has confirmed them. The decision combines
 * the tool's permission, the active ritual, the session of the request, the model's own claim and
 * a record of what was asked and answered. requiresConfirmation only decides, while check also
 * records an ask when it holds a call back. The record moves forward with userSentMessage, so the
 * order of checks and user messages in a test matters.
 */
#include "assistant/ToolGate.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <optional>
#include <vector>

using namespace wendril;
using PemmoToolGate::ConfirmationRequests;

namespace {

const QString ritualSession = QStringLiteral("ritual-session");
const QString otherSession = QStringLiteral("other-session");

ActiveRitual ritual(const QString& sessionId = ritualSession)
{
    ActiveRitual active;
    active.sessionId = sessionId;
    active.type = AISessionType::MorningPlanning;
    active.targetDay = QStringLiteral("2026-12-14");
    return active;
}

// Together these two lists are the whole permission table, four rows plus five. A tool added to
// the table has to be added here too, or its row goes unchecked.
const QStringList deletes{"delete_task", "delete_goal", "delete_folder", "delete_project"};
const QStringList everydayChanges{"cancel_task", "clear_waiting_on", "complete_task", "convert_to_note", "send_feedback"};

// The user answered an ask for `toolName` in the message that started this turn.
ConfirmationRequests answeredFor(const QString& toolName)
{
    // The order matters: asked marks the tool as waiting, and only a user message after that turns
    // the waiting ask into an answered one.
    ConfirmationRequests requests;
    requests.asked(toolName);
    requests.userSentMessage();
    return requests;
}

// None means the model claims nothing. Counted means it claims a confirmation and the user did
// answer an ask for that tool. ClaimedOnly means it makes the claim with no such answer on record.
enum class Confirmation { None, Counted, ClaimedOnly };

struct GateCase {
    QString tool;
    Confirmation confirmation;
    std::optional<ActiveRitual> activeRitual;
    std::optional<QString> requestSession;
    bool expected;
};

}  // namespace

TEST(PemmoToolGate, PermissionTableHasExactlyTheNineRows)
{
    EXPECT_EQ(PemmoToolGate::permissions().size(), 9);
    for (const QString& tool : deletes)
        EXPECT_EQ(PemmoToolGate::permission(tool), PemmoToolGate::Permission::ConfirmAlways) << tool.toStdString();
    for (const QString& tool : everydayChanges)
        EXPECT_EQ(PemmoToolGate::permission(tool), PemmoToolGate::Permission::ConfirmInConversation)
            << tool.toStdString();
    EXPECT_EQ(PemmoToolGate::permission("create_task"), PemmoToolGate::Permission::Open);
    // Names are matched with their exact case, and a name without a row is open.
    EXPECT_EQ(PemmoToolGate::permission("Delete_Task"), PemmoToolGate::Permission::Open);
}

TEST(PemmoToolGate, DecidesByPermissionRitualSessionAndCountedConfirmation)
{
    std::vector<GateCase> cases;
    // A delete needs a counted confirmation wherever it comes from. Being inside the active
    // ritual's own session does not excuse it, and a bare claim does not either.
    for (const QString& tool : deletes) {
        cases.push_back({tool, Confirmation::None, std::nullopt, std::nullopt, true});
        cases.push_back({tool, Confirmation::None, ritual(), ritualSession, true});
        cases.push_back({tool, Confirmation::Counted, std::nullopt, otherSession, false});
        cases.push_back({tool, Confirmation::ClaimedOnly, ritual(), ritualSession, true});
    }
    // These tools run freely only when a ritual is active and the request comes from its session.
    // With another session, no session or no ritual they need a counted confirmation, as deletes
    // do; a bare claim neither helps outside the ritual nor harms inside it.
    for (const QString& tool : everydayChanges) {
        cases.push_back({tool, Confirmation::None, ritual(), ritualSession, false});
        cases.push_back({tool, Confirmation::None, ritual(), otherSession, true});
        cases.push_back({tool, Confirmation::None, ritual(), std::nullopt, true});
        cases.push_back({tool, Confirmation::None, std::nullopt, ritualSession, true});
        cases.push_back({tool, Confirmation::Counted, ritual(), otherSession, false});
        cases.push_back({tool, Confirmation::ClaimedOnly, ritual(), otherSession, true});
        cases.push_back({tool, Confirmation::ClaimedOnly, ritual(), ritualSession, false});
    }
    // Session ids compare as exact texts.
    cases.push_back({"cancel_task", Confirmation::None, ritual(), ritualSession.toUpper(), true});
    // Two present but empty ids are equal and so count as the ritual's session, unlike the absent
    // request session above.
    cases.push_back({"cancel_task", Confirmation::None, ritual(""), QString(""), false});
    // Tools without a row run whatever is claimed, and that includes unknown names and a null
    // name.
    for (const QString& tool : {QStringLiteral("create_task"), QStringLiteral("list_tasks"), QStringLiteral("no_such_tool"), QString()}) {
        cases.push_back({tool, Confirmation::None, std::nullopt, std::nullopt, false});
        cases.push_back({tool, Confirmation::ClaimedOnly, ritual(), otherSession, false});
    }

    for (const GateCase& c : cases) {
        const ConfirmationRequests requests =
            c.confirmation == Confirmation::Counted ? answeredFor(c.tool) : ConfirmationRequests{};
        const bool received = c.confirmation != Confirmation::None;
        // The record is const here because this call only decides. The claim is passed separately,
        // so ClaimedOnly arrives as true with an empty record.
        EXPECT_EQ(PemmoToolGate::requiresConfirmation(c.tool, received, c.activeRitual, c.requestSession, requests),
            c.expected)
            << c.tool.toStdString() << " confirmation " << int(c.confirmation) << " ritual "
            << (c.activeRitual ? c.activeRitual->sessionId.toStdString() : "none") << " request "
            << (c.requestSession ? c.requestSession->toStdString() : "none");
    }
}

TEST(PemmoToolGate, InjectedConfirmationIsHeldBackAndAsked)
{
    // Text from a web result, connector or note makes the model claim a
    // confirmation the user never gave.
    QStringList tools = deletes;
    tools << "cancel_task";
    for (const QString& tool : tools) {
        // Both cases use a session outside the ritual, so not even cancel_task gets the ritual's
        // exemption. Being held back must leave the tool waiting for the user, without the claim
        // itself counting as an answer.
        for (const std::optional<ActiveRitual>& active : {std::optional<ActiveRitual>(), std::optional(ritual())}) {
            ConfirmationRequests requests;
            EXPECT_TRUE(PemmoToolGate::check(tool, true, active, otherSession, requests)) << tool.toStdString();
            EXPECT_TRUE(requests.awaitingUser.contains(tool));
            EXPECT_FALSE(requests.counts(tool));
        }
    }
}

TEST(PemmoToolGate, ConfirmationClaimedInTheAskingAnswerDoesNotCount)
{
    ConfirmationRequests requests;
    EXPECT_TRUE(PemmoToolGate::check("delete_goal", false, std::nullopt, otherSession, requests));
    // The model retries at once, in the same answer, claiming the user agreed.
    EXPECT_TRUE(PemmoToolGate::check("delete_goal", true, std::nullopt, otherSession, requests));
}

TEST(PemmoToolGate, UserReplyMakesTheConfirmationCountForThatTurn)
{
    ConfirmationRequests requests;
    EXPECT_TRUE(PemmoToolGate::check("delete_task", false, std::nullopt, otherSession, requests));
    EXPECT_EQ(requests.awaitingUser, QSet<QString>{"delete_task"});
    EXPECT_TRUE(requests.answered.isEmpty());

    requests.userSentMessage();
    EXPECT_TRUE(requests.awaitingUser.isEmpty());
    EXPECT_TRUE(requests.counts("delete_task"));

    // The copy is compared after the call to show that an answer is not used up: the same
    // confirmation covers further deletes in this turn.
    const ConfirmationRequests before = requests;
    EXPECT_FALSE(PemmoToolGate::check("delete_task", true, std::nullopt, otherSession, requests));
    EXPECT_EQ(requests, before) << "a call let through records nothing";
    // Several deletes the user agreed to in one reply.
    EXPECT_FALSE(PemmoToolGate::check("delete_task", true, std::nullopt, otherSession, requests));
    // The model still has to say it has the confirmation.
    EXPECT_TRUE(PemmoToolGate::check("delete_task", false, std::nullopt, otherSession, requests));
}

TEST(PemmoToolGate, ConfirmationCountsOnlyForTheToolAsked)
{
    ConfirmationRequests requests = answeredFor("delete_task");
    EXPECT_TRUE(PemmoToolGate::check("delete_folder", true, std::nullopt, otherSession, requests));
    // cancel_task is tried with a ritual active in another session, since inside the ritual's own
    // session it would run without any confirmation.
    EXPECT_TRUE(PemmoToolGate::check("cancel_task", true, ritual(), otherSession, requests));
    EXPECT_FALSE(PemmoToolGate::check("delete_task", true, std::nullopt, otherSession, requests));
}

TEST(PemmoToolGate, ConfirmationExpiresWithTheNextUserMessage)
{
    ConfirmationRequests requests = answeredFor("delete_project");
    EXPECT_FALSE(PemmoToolGate::requiresConfirmation("delete_project", true, std::nullopt, otherSession, requests));

    requests.userSentMessage();
    EXPECT_FALSE(requests.counts("delete_project"));
    EXPECT_TRUE(PemmoToolGate::check("delete_project", true, std::nullopt, otherSession, requests));

    // A call held back in the answered turn is asked afresh; the earlier answer stays for that turn.
    ConfirmationRequests mixed = answeredFor("delete_task");
    EXPECT_TRUE(PemmoToolGate::check("delete_goal", false, std::nullopt, otherSession, mixed));
    EXPECT_TRUE(mixed.counts("delete_task"));
    // This message replaces the answered set and does not add to it: the waiting delete_goal
    // becomes answered, and the older answer for delete_task lapses.
    mixed.userSentMessage();
    EXPECT_TRUE(mixed.counts("delete_goal"));
    EXPECT_FALSE(mixed.counts("delete_task"));
}

TEST(PemmoToolGate, ClaimedConfirmationInsideTheRitualFallsThroughAndRuns)
{
    ConfirmationRequests requests;
    for (const QString& tool : everydayChanges)
        EXPECT_FALSE(PemmoToolGate::check(tool, true, ritual(), ritualSession, requests)) << tool.toStdString();
    EXPECT_FALSE(PemmoToolGate::check("create_task", true, std::nullopt, std::nullopt, requests));
    // Calls that pass leave the record untouched, even though each of them carried a claim.
    // Nothing is left waiting that a later user message could turn into an answer.
    EXPECT_EQ(requests, ConfirmationRequests{});
}

TEST(PemmoToolGate, ReadsTheModelsClaimAndAnswersTheToolError)
{
    EXPECT_TRUE(PemmoToolGate::confirmationReceivedIn(QJsonObject{{"confirmation_received", true}}));
    EXPECT_FALSE(PemmoToolGate::confirmationReceivedIn(QJsonObject{{"confirmation_received", false}}));
    // Only the JSON boolean true is a claim. The text "true", the number 1 and a missing key all
    // read as false, with no conversion between types.
    EXPECT_FALSE(PemmoToolGate::confirmationReceivedIn(QJsonObject{{"confirmation_received", "true"}}));
    EXPECT_FALSE(PemmoToolGate::confirmationReceivedIn(QJsonObject{{"confirmation_received", 1}}));
    EXPECT_FALSE(PemmoToolGate::confirmationReceivedIn(QJsonObject{{"task_id", "T1"}}));

    const QJsonObject answer = QJsonDocument::fromJson(PemmoToolGate::confirmationRequiredAnswer().toUtf8()).object();
    // Comparing parsed objects pins each key, value and type but leaves the key order and spacing
    // of the text free.
    EXPECT_EQ(answer,
        (QJsonObject{{"error", "Confirmation required. Ask the user to confirm before proceeding."},
            {"code", "confirmation_required"}, {"retryable", false}}));
}
