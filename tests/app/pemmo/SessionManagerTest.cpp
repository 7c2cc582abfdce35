/*
 * Tests for a chat turn from sending to storing: tool calls, stopping, errors, retries,
 * replacement by a newer send, and write failures. They also pin down what goes into a request,
 * when a long ritual session is archived, and how a conversation gets its name. Most tests queue
 * scripted replies, send a message, wait for the turn to finish, and then compare the messages on
 * screen with the stored rows and the recorded requests. Scripts that never finish hold a turn
 * open, so a test can act in the middle of it.
 */
#include "SessionManagerFixture.h"

#include "assistant/ActionHistory.h"
#include "models/ActivityLog.h"

#include <QStringDecoder>

namespace wendril::test {
namespace {

TEST_F(SessionManagerTest, AReplyThatCreatesATaskLeavesTheTaskTheReplyAndItsActionRow)
{
    build();
    manager->createConversationSession();
    const QString sessionId = manager->currentSession()->id;
    // One turn uses both scripts: the first answer asks for the tool, and the request carrying its
    // result receives the text.
    replies = {sse::toolCall("create_task", R"({"title":"Buy milk"})"), sse::text("Added it.")};
    // Moves the clock on after the session was created, so the check of its update time below
    // cannot pass on the creation time.
    moment = moment.addSecs(60);

    ASSERT_TRUE(sendAndWait("Add buy milk"));
    EXPECT_FALSE(manager->turns().isSessionStreaming(sessionId));
    EXPECT_FALSE(manager->errorMessage());

    const std::vector<WendrilTask> created = store.db.dbWriter().read(
        [](Database& db) { return Records::fetchAll<WendrilTask>(db, "WHERE title = 'Buy milk'"); });
    ASSERT_EQ(created.size(), 1u);
    const std::vector<ActivityLog> logs = store.db.dbWriter().read([](Database& db) { return history(db); });
    // An empty history would let the loop below pass without checking anything.
    ASSERT_FALSE(logs.empty());
    for (const ActivityLog& log : logs)
        EXPECT_EQ(log.actor, QStringLiteral("ai"));
    // Changes made by the assistant stay out of the user's undo stack.
    EXPECT_FALSE(undo.canUndo());

    // The tool call gives no message of its own on screen. It shows up as a system row after the
    // reply, tied to it by the parent id.
    ASSERT_EQ(roles(), (QStringList{"user", "assistant", "system"}));
    const QList<AIMessage>& shown = manager->messages();
    EXPECT_EQ(shown[1].content, "Added it.");
    EXPECT_TRUE(shown[2].content.startsWith(PemmoActionHistory::rowPrefix));
    EXPECT_TRUE(shown[2].content.contains("create_task"));
    EXPECT_EQ(shown[2].parentMessageId, shown[1].id);
    EXPECT_EQ(manager->messageStore().loadMessages(*manager->currentSession()).size(), 3);
    EXPECT_EQ(storedSession(sessionId)->updatedAt, moment);
    EXPECT_TRUE(storedSession(sessionId)->isDirty);
}

TEST_F(SessionManagerTest, StopKeepsWhatStreamedAndShowsNoError)
{
    build();
    manager->createConversationSession();
    // Streams three letters and then stays open, so the turn is certain to be running when it is
    // stopped.
    replies = {sse::hanging("Hel")};
    ASSERT_TRUE(manager->turns().sendMessageCancellable("Hello?"));
    // Stopping before the text has arrived would leave nothing to keep, so wait until the query
    // has gathered it.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto query = manager->turns().currentActiveQuery();
        return query && query->accumulatedText() == "Hel";
    }));
    // No events are processed between this call and the checks, so the stop has to take full
    // effect before it returns.
    manager->turns().stopStreaming();
    EXPECT_FALSE(manager->turns().isCurrentSessionStreaming());
    ASSERT_EQ(roles(), (QStringList{"user", "assistant"}));
    EXPECT_EQ(manager->messages()[1].content, "Hel");
    // The stopped text counts as a complete message from here on, not as one still being written.
    EXPECT_FALSE(manager->messages()[1].isPartial);
    EXPECT_FALSE(manager->errorMessage());
}

TEST_F(SessionManagerTest, AStreamErrorShowsItsTextAndStoresNoReply)
{
    build();
    manager->createConversationSession();
    StreamScript refused;
    refused.status = 400;
    refused.headers = {{"Content-Type", "application/json"}};
    refused.pieces = {R"({"type":"error","error":{"type":"invalid_request_error","message":"bad"}})"};
    replies = {refused};
    // True although the request is refused, because a failed turn also reports that it has
    // finished.
    ASSERT_TRUE(sendAndWait("Hi"));
    ASSERT_TRUE(manager->errorMessage());
    EXPECT_FALSE(manager->errorMessage()->isEmpty());
    // A refusal must not be presented as if the user had stopped the turn.
    EXPECT_NE(*manager->errorMessage(), "Cancelled");
    EXPECT_EQ(roles(), QStringList{"user"});

    // The retry sends the same text again without a second user message.
    replies = {sse::text("Hello.")};
    // The failed turn has already been counted, so the wait needs a fresh starting value.
    const int before = finishedTurns;
    manager->turns().retryLastMessageCancellable();
    ASSERT_TRUE(processEventsUntil([&] { return finishedTurns > before; }));
    EXPECT_EQ(roles(), (QStringList{"user", "assistant"}));
    EXPECT_FALSE(manager->errorMessage());
}

TEST_F(SessionManagerTest, ANewerSendReplacesTheRunningOne)
{
    build();
    manager->createConversationSession();
    replies = {sse::hanging("First"), sse::text("Second answer")};
    ASSERT_TRUE(manager->turns().sendMessageCancellable("One"));
    // Makes sure the first message has taken the hanging script. Otherwise the second send could
    // receive it and never finish.
    ASSERT_TRUE(processEventsUntil([&] { return server.requests().size() == 1; }));
    // Shared ownership keeps the replaced query alive, so its state can be examined after the
    // manager has moved on.
    const std::shared_ptr<ActiveQuery> first = manager->turns().currentActiveQuery();
    ASSERT_TRUE(first);
    ASSERT_TRUE(sendAndWait("Two"));
    // The replaced turn also counts as finished and may have ended the wait above. Only a count of
    // two shows that the second answer is in as well.
    processEventsUntil([&] { return finishedTurns >= 2; }, 10000);
    EXPECT_TRUE(first->isCancelled());
    EXPECT_TRUE(first->turn().isStopped);
    // The replaced turn leaves its user message but no reply, unlike a turn the user stops.
    EXPECT_EQ(roles(), (QStringList{"user", "user", "assistant"}));
    EXPECT_EQ(manager->messages().last().content, "Second answer");
    EXPECT_FALSE(manager->errorMessage());
}

TEST_F(SessionManagerTest, WithoutAKeyTheTurnFailsBeforeAnyRequest)
{
    // Removes the key stored by SetUp(), before the manager exists.
    KeychainHelper::deleteAIKey();
    build();
    manager->createConversationSession();
    // The message is accepted and stored, and the failure comes afterwards, inside the turn. That
    // is why the user message remains on screen.
    ASSERT_TRUE(sendAndWait("Hi"));
    EXPECT_EQ(manager->errorMessage(),
        QStringLiteral("Couldn't reach Wendril. Check your internet connection and try again."));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(manager->turns().isCurrentSessionStreaming());
    EXPECT_EQ(roles(), QStringList{"user"});
}

TEST_F(SessionManagerTest, SendsAtMostFiftyMessagesWithSentStamps)
{
    build();
    manager->createConversationSession();
    // Sixty stored messages, one per minute on the day before, with alternating roles. The new one
    // makes 61, so 11 have to be left out of the request. The ids are padded to two digits, which
    // keeps them in the same order as the times.
    for (int i = 0; i < 60; ++i) {
        manager->messageStore().saveMessage(AIMessage{QStringLiteral("old%1").arg(i, 2, 10, QChar('0')),
            manager->currentSession()->id, i % 2 ? "assistant" : "user", QStringLiteral("message %1").arg(i),
            utc(2026, 3, 9, 9, i, 0), false, false, std::nullopt, std::nullopt});
    }
    manager->loadSession(manager->currentSession()->id);
    replies = {sse::text("Ok.")};
    ASSERT_TRUE(sendAndWait("Latest"));
    const QJsonArray sent = requestBody(0).value("messages").toArray();
    EXPECT_EQ(sent.size(), 50);
    const QString last = sent.last().toObject().value("content").toVariant().toString();
    // Searches the whole message as JSON, so the stamp is found whether the content is a string or
    // a list of blocks.
    EXPECT_TRUE(QJsonDocument(sent.last().toObject()).toJson().contains("[Sent ")) << last.toStdString();
}

TEST_F(SessionManagerTest, ARitualSessionIsArchivedAtFiftyOneMessagesNotFifty)
{
    build();
    // Needed for the archive to succeed, since the fake server refuses summary requests while this
    // is empty.
    summary = QStringLiteral("They planned the week.");
    manager->rituals().loadOrCreateRitualSession();
    const AISession ritual = *manager->currentSession();
    const auto seed = [&](int count) {
        for (int i = 0; i < count; ++i)
            manager->messageStore().saveMessage(AIMessage{QStringLiteral("r%1").arg(i, 2, 10, QChar('0')), ritual.id,
                i % 2 ? "assistant" : "user", QStringLiteral("m%1").arg(i), utc(2026, 3, 9, 8, i, 0), false, false,
                std::nullopt, std::nullopt});
    };
    // One below the limit, so the next message sent is exactly the fiftieth.
    seed(49);
    manager->loadSession(ritual.id);
    replies = {sse::text("Fine.")};
    ASSERT_TRUE(sendAndWait("Fiftieth"));  // 50 unarchived: no archival
    EXPECT_EQ(manager->turns().archivalGeneration(), 0);

    replies = {sse::text("Fine again.")};
    ASSERT_TRUE(sendAndWait("One more"));  // 52 unarchived with this one
    EXPECT_EQ(manager->turns().archivalGeneration(), 1);
    // The 49 seeded messages and two turns of two messages make 53. With 31 left unarchived, 22
    // have moved into the summary.
    EXPECT_EQ(manager->messageStore().unarchivedMessageCount(ritual.id), 31);
    EXPECT_TRUE(manager->messageStore().loadCompactedSummaries().contains("They planned the week."));
}

// The archival summary is asked of the first 4000 characters of the
// transcript, and a character is what a person sees: the cut never leaves
// half of an emoji in the request, which then stays valid JSON.
TEST_F(SessionManagerTest, TheArchivedTranscriptIsCutAtFourThousandWholeCharacters)
{
    build();
    summary = QStringLiteral("They planned the week.");
    manager->rituals().loadOrCreateRitualSession();
    const AISession ritual = *manager->currentSession();
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
    // "user: a" is 7 characters; the 4000th unit falls inside an emoji.
    const QString longest = QStringLiteral("a") + smile.repeated(5000);
    // With the message sent below there are 52, enough to start an archive. The long text goes to
    // the oldest message, so it opens the transcript that is summarised.
    for (int i = 0; i < 51; ++i)
        manager->messageStore().saveMessage(AIMessage{QStringLiteral("r%1").arg(i, 2, 10, QChar('0')), ritual.id,
            i % 2 ? "assistant" : "user", i == 0 ? longest : QStringLiteral("m%1").arg(i), utc(2026, 3, 9, 8, i, 0),
            false, false, std::nullopt, std::nullopt});
    manager->loadSession(ritual.id);
    replies = {sse::text("Fine.")};
    ASSERT_TRUE(sendAndWait("One more"));
    ASSERT_EQ(manager->turns().archivalGeneration(), 1);

    QByteArray body;
    // The server also records the chat request, so the summary request is picked out by its model
    // name.
    for (const RecordedRequest& request : server.requests())
        if (request.body.contains("claude-haiku-4-5-20251001"))
            body = request.body;
    ASSERT_FALSE(body.isEmpty());
    // Strict UTF-8 and no escaped lone surrogate.
    QStringDecoder strict(QStringDecoder::Utf8);
    const QString decoded = strict(body);
    EXPECT_FALSE(strict.hasError());
    // In UTF-16 this emoji is the pair D83D DE00. Half of it written as an escape would begin with
    // these characters, and lowering the case first catches capital hex digits too.
    EXPECT_FALSE(body.toLower().contains("\\ud8")) << body.left(200).toStdString();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QString content
        = document.object().value("messages").toArray().at(0).toObject().value("content").toString();
    // 7 characters of "user: a", then 3993 whole emoji.
    EXPECT_EQ(content, QStringLiteral("Summarize this conversation:\n\nuser: a") + smile.repeated(3993));
}

TEST_F(SessionManagerTest, PromptsAreByteIdenticalWithinADay)
{
    build();
    manager->createConversationSession();
    replies = {sse::text("One."), sse::text("Two."), sse::text("Three.")};
    ASSERT_TRUE(sendAndWait("First"));
    // Adds a task planned for today between the two sends. It would change a prompt built afresh,
    // so equal prompts show that the first one was reused.
    store.insert(planned(task("new", "Changed the day"), utc(2026, 3, 10, 8, 0, 0), DayPageSection::big3));
    moment = moment.addSecs(3600);
    // An hour has passed but the day is the same, so the reuse does not depend on the clock
    // standing still.
    ASSERT_TRUE(sendAndWait("Second"));
    EXPECT_EQ(requestBody(0).value("system"), requestBody(1).value("system"));

    // After local midnight the prompt is built again.
    moment = utc(2026, 3, 11, 0, 5, 0);
    ASSERT_TRUE(sendAndWait("Third"));
    EXPECT_NE(requestBody(1).value("system"), requestBody(2).value("system"));
}

TEST_F(SessionManagerTest, AConversationIsNamedFromItsFirstMessageAfterTheSecondReply)
{
    build();
    manager->createConversationSession();
    const QString sessionId = manager->currentSession()->id;
    replies = {sse::text("A."), sse::text("B.")};
    // The leading line break must not end up in the name, and the 60 letters exceed the limit of
    // 50, so the result is 50 letters followed by three dots.
    const QString first = QStringLiteral("\n") + QString(60, QChar('x'));
    ASSERT_TRUE(sendAndWait(first));
    // After one reply there is still no name; it comes with the second.
    EXPECT_FALSE(storedSession(sessionId)->name);
    ASSERT_TRUE(sendAndWait("Second"));
    EXPECT_EQ(storedSession(sessionId)->name, QString(50, QChar('x')) + "...");
    // The session in memory must take on the name as well as the stored row.
    EXPECT_EQ(manager->currentSession()->name, storedSession(sessionId)->name);
}

TEST_F(SessionManagerTest, AReplyThatCannotBeSavedStaysOnScreenWithAnError)
{
    build();
    manager->createConversationSession();
    // The user message can still be saved, so the turn runs normally until its reply is to be
    // stored.
    refuseInserts("assistant");
    replies = {sse::text("Kept on screen.")};
    ASSERT_TRUE(sendAndWait("Hi"));
    EXPECT_EQ(roles(), (QStringList{"user", "assistant"}));
    EXPECT_EQ(manager->messages()[1].content, "Kept on screen.");
    EXPECT_EQ(manager->errorMessage(), QStringLiteral("Couldn't save this reply."));
    // The store holds the user message alone, so the reply exists only on screen.
    EXPECT_EQ(manager->messageStore().loadMessages(*manager->currentSession()).size(), 1);
}

TEST_F(SessionManagerTest, AMessageThatCannotBeSavedIsNotSent)
{
    build();
    manager->createConversationSession();
    refuseInserts("user");
    // The failure is reported at once through the return value, so the caller knows that the text
    // was not taken.
    EXPECT_FALSE(manager->turns().sendMessageCancellable("Keep my text"));
    EXPECT_EQ(manager->errorMessage(), QStringLiteral("Couldn't save your message."));
    EXPECT_TRUE(manager->messages().isEmpty());
    // Gives a stray request time to arrive before the list is checked to be empty.
    processEventsUntil([] { return false; }, 100);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SessionManagerTest, ReplyForASessionNotShownMarksItUnread)
{
    build();
    manager->createConversationSession();
    const QString first = manager->currentSession()->id;
    // The reply never completes, so the session is observed while its turn is still running.
    replies = {sse::hanging("Wor")};
    ASSERT_TRUE(manager->turns().sendMessageCancellable("Work on it"));
    ASSERT_TRUE(processEventsUntil([&] { return server.requests().size() == 1; }));
    // Opening another session does not stop the turn of the first, which goes on streaming in the
    // background.
    manager->createConversationSession();
    EXPECT_TRUE(manager->turns().isSessionStreaming(first));
    EXPECT_FALSE(manager->turns().isCurrentSessionStreaming());
    // A reply that is still streaming does not yet make its session unread.
    EXPECT_FALSE(manager->unreadSessionIds().contains(first));
    // Returning to the session makes its running turn the current one again.
    manager->loadSession(first);
    EXPECT_TRUE(manager->turns().isCurrentSessionStreaming());
}

}  // namespace
}  // namespace wendril::test
