/*
 * Tests the message store and the suggestion learning loop, each over a database of the fixture's
 * own. The store tests save messages with fixed ids and times, then check order, counts, archival
 * and the instructions kept as memory rows. The loop tests store resolved suggestions, set or
 * remove the last-run preference and run the loop against a scripted model. The number of calls
 * that model received tells whether the loop's gate let the run through.
 */
#include "pemmo/AIMessageStore.h"
#include "pemmo/SuggestionLearningLoop.h"

#include "../stores/StoreFixtures.h"
#include "support/MomentClock.h"
#include "support/ScriptedLLMClient.h"
#include "support/SyncFixtures.h"

#include "api/KeychainHelper.h"
#include "assistant/ActionHistory.h"
#include "assistant/AssistantRows.h"
#include "coding/Records.h"
#include "models/AIMemory.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"

#include <QNetworkAccessManager>

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

class AIMessageStoreTest : public ::testing::Test {
protected:
    StoreDatabase store;
    AIMessageStore messages{store.db, store.clock};
    // Only built here: a test that stores messages inserts the session first.
    AISession session{"S1", "ritual", std::nullopt, std::nullopt, std::nullopt, utc(2026, 3, 1, 9, 0, 0),
        utc(2026, 3, 1, 9, 0, 0), false};

    // The message is created at 10:`minute`, so the value has to stay within 0 to 59. `parent`
    // ties an action row to the message it belongs to.
    AIMessage message(const QString& id, int minute, const QString& role = "user", const QString& content = "hi",
        std::optional<QString> parent = std::nullopt)
    {
        return AIMessage{id, session.id, role, content, utc(2026, 3, 1, 10, minute, 0), false, false, parent,
            std::nullopt};
    }

    // Counts directly in the table, because loadCustomInstructions would itself add a missing
    // persona row and spoil the count.
    qint64 memoriesOfType(const QString& type)
    {
        return store.db.dbWriter().read([&](Database& db) {
            return db.fetchValue<qint64>("SELECT COUNT(*) FROM ai_memory WHERE type = ?", {type}).value_or(0);
        });
    }
};

TEST_F(AIMessageStoreTest, SavesLoadsAndArchives)
{
    store.insert(session);
    // m2 is saved before m1, so the order checked below must come from the creation time and not
    // from the order of saving.
    ASSERT_TRUE(messages.saveMessage(message("m2", 2)));
    ASSERT_TRUE(messages.saveMessage(message("m1", 1)));
    AIMessage again = message("m1", 1);
    again.content = QStringLiteral("second");
    ASSERT_TRUE(messages.saveMessage(again));
    ASSERT_TRUE(messages.saveMessage(message("row", 3, "system", PemmoActionHistory::rowPrefix + " x", "m2")));
    ASSERT_TRUE(messages.saveMessage(message("trigger", 4, "system", "[Ritual trigger: morning planning]")));

    const QList<AIMessage> loaded = messages.loadMessages(session);
    // Five saves give four messages, since the second m1 replaces the first. The count below is 3
    // because it leaves out "row".
    ASSERT_EQ(loaded.size(), 4);
    EXPECT_EQ(loaded[0].id, "m1");
    EXPECT_EQ(loaded[0].content, "second");
    // Action rows do not count; the ritual trigger does.
    EXPECT_EQ(messages.unarchivedMessageCount(session.id), 3);

    messages.archiveMessages({"m2", "row"});
    // m1 and the trigger are left. Both count, so the two numbers now agree.
    EXPECT_EQ(messages.loadMessages(session).size(), 2);
    EXPECT_EQ(messages.unarchivedMessageCount(session.id), 2);
}

TEST_F(AIMessageStoreTest, ChoosesTheOlderMessagesWithTheirActionRowsForArchival)
{
    store.insert(session);
    // `i` is also the minute, so it has to stay below 60. The ids are padded to two digits: 7
    // gives m07.
    for (int i = 0; i < 60; ++i)
        messages.saveMessage(message(QStringLiteral("m%1").arg(i, 2, 10, QChar('0')), i));
    messages.saveMessage(message("rowOld", 0, "system", PemmoActionHistory::rowPrefix + " a", "m00"));
    messages.saveMessage(message("rowNew", 59, "system", PemmoActionHistory::rowPrefix + " b", "m59"));

    const QList<AIMessage> batch = messages.loadMessagesForArchival(session.id, 30);
    QStringList ids;
    for (const AIMessage& m : batch)
        ids << m.id;
    // m00 to m29 make 30, and rowOld comes along with its parent m00. rowNew stays behind with
    // m59.
    EXPECT_EQ(ids.size(), 31);
    EXPECT_TRUE(ids.contains("rowOld"));
    EXPECT_FALSE(ids.contains("rowNew"));
    EXPECT_TRUE(ids.contains("m29"));
    EXPECT_FALSE(ids.contains("m30"));
}

TEST_F(AIMessageStoreTest, ArchivesInChunksAndKeepsTheFirstArchiveTime)
{
    store.insert(session);
    QStringList ids;
    for (int i = 0; i < 1200; ++i) {
        ids << QStringLiteral("a%1").arg(i);
        store.insert(message(ids.last(), 0));
    }
    // a0 is already archived before the call, so archiving it again with the rest must leave its
    // earlier time alone.
    store.db.dbWriter().write(
        [](Database& db) { db.execute("UPDATE ai_message SET archived_at = '2020-01-01 00:00:00.000' WHERE id = 'a0'"); });
    messages.archiveMessages(ids);
    EXPECT_EQ(messages.loadMessages(session).size(), 0);
    // loadMessages leaves archived messages out, so a0 is fetched by its key.
    const auto first = store.db.dbWriter().read([](Database& db) { return Records::fetchByKey<AIMessage>(db, "a0"); });
    EXPECT_EQ(first->archivedAt, utc(2020, 1, 1, 0, 0, 0));
}

TEST_F(AIMessageStoreTest, CustomInstructionsSeedThePersonaOnce)
{
    EXPECT_EQ(messages.loadCustomInstructions(), AIMessageStore::defaultPersona());
    EXPECT_TRUE(AIMessageStore::defaultPersona().startsWith("You are Pemmo"));
    EXPECT_EQ(messages.loadCustomInstructions(), AIMessageStore::defaultPersona());
    // The first load stored the default persona and the second found it, so there is one row and
    // not two.
    EXPECT_EQ(memoriesOfType("user"), 1);

    messages.replaceCustomInstructions("  Be terse.  ");
    EXPECT_EQ(messages.loadCustomInstructions(), "  Be terse.  ");
    // Text of nothing but white space removes the row, whereas the spaces around real text above
    // are kept. The count has to come before the next load, which stores the default again.
    messages.replaceCustomInstructions(" \n ");
    EXPECT_EQ(memoriesOfType("user"), 0);
    EXPECT_EQ(messages.loadCustomInstructions(), AIMessageStore::defaultPersona());
}

TEST_F(AIMessageStoreTest, CompactedSummariesJoinWithBlankLines)
{
    for (int i = 0; i < 6; ++i)
        store.insert(AIMemory{QStringLiteral("s%1").arg(i), "session_summary", QStringLiteral("summary %1").arg(i),
            utc(2026, 3, 1, 9, i, 0), utc(2026, 3, 1, 9, i, 0), false});
    store.insert(AIMemory{"loop-pref-0", "planning_preference", "Mornings for deep work", utc(2026, 3, 2, 9, 0, 0),
        utc(2026, 3, 2, 9, 0, 0), false});
    const QString text = messages.loadCompactedSummaries();
    // Of six summaries, one minute apart, the oldest drops out and the newest stays. The planning
    // preference follows them after a blank line.
    EXPECT_FALSE(text.contains("summary 0"));
    EXPECT_TRUE(text.contains("summary 5"));
    EXPECT_TRUE(text.endsWith("\n\nMornings for deep work"));
}

// The learning loop: a run only with 15 resolved suggestions of the last
// seven days and no run in the last seven days.
class LearningLoopTest : public ::testing::Test {
protected:
    StoreDatabase store;
    MemoryPreferenceStore preferences;
    QNetworkAccessManager network;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    AIAnthropicClient anthropic{QUrl(QStringLiteral("http://127.0.0.1:9")), network, preferences, store.clock};
    std::shared_ptr<ScriptedLLMClient> model;
    const QDateTime now = utc(2026, 3, 10, 9, 0, 0);

    void SetUp() override
    {
        KeychainHelper::setStore(keychain);
        KeychainHelper::saveAIKey("sk-own");
    }
    // The store is set through a static call and would outlive the fixture, so it is taken back
    // after each test.
    void TearDown() override { KeychainHelper::setStore(nullptr); }

    // Even indices are accepted and odd ones declined, so 15 gives 8 and 7; both kinds count as
    // resolved. The ids are built from time and index, so two calls with the same time would
    // repeat them.
    void resolved(int count, const QDateTime& at)
    {
        for (int i = 0; i < count; ++i) {
            TaskSuggestion s;
            s.id = QStringLiteral("r%1-%2").arg(at.toSecsSinceEpoch()).arg(i);
            s.title = QStringLiteral("Suggestion %1").arg(i);
            s.source = QStringLiteral("brief");
            s.status = i % 2 ? SuggestionStatus::Declined : SuggestionStatus::Accepted;
            s.createdAt = at;
            s.resolvedAt = at;
            store.insert(s);
        }
    }

    // Returns how often the model was called: 0 means the gate stayed closed. A new model is made
    // for each run, so calls do not add up between runs.
    int run(const QString& answer)
    {
        model = std::make_shared<ScriptedLLMClient>(std::deque<ScriptedLLMClient::Answer>{answer});
        SuggestionLearningLoop::Dependencies deps;
        deps.clock = &store.clock;
        deps.network = &network;
        deps.anthropicClient = [this](const QString&) -> std::shared_ptr<BriefLLMClient> { return model; };
        SuggestionLearningLoop loop(store.db, anthropic, preferences, deps);
        runTask(loop.runIfDue(now));
        return int(model->calls.size());
    }

    std::vector<AIMemory> preferenceRows()
    {
        // The limit of 10 is above the three preferences the loop keeps, so surplus rows would
        // show up.
        return store.db.dbWriter().read([](Database& db) { return AIMemories::fetchPlanningPreferences(db, 10); });
    }
};

TEST_F(LearningLoopTest, TheGateTable)
{
    const QString answer = R"({"preferences":["Keep mornings free","One admin task a day"]})";
    struct Case {
        const char* name;
        int recent;
        int old;
        std::optional<QDateTime> lastRun;
        bool runs;
    };
    // Measured from 10 March, 09:00. The recent suggestions are two days old, the old ones eight,
    // so 14 and 5 do not add up to 15. A last run on 3 March at 10:00 is an hour short of seven
    // days; at 09:00 it is exactly seven, which is enough.
    const std::vector<Case> cases{
        {"14 resolved", 14, 5, std::nullopt, false},
        {"15 resolved, never ran", 15, 0, std::nullopt, true},
        {"ran 6 days 23 hours ago", 15, 0, utc(2026, 3, 3, 10, 0, 0), false},
        {"ran 7 days ago", 15, 0, utc(2026, 3, 3, 9, 0, 0), true},
        {"last run in the future", 15, 0, utc(2026, 3, 11, 9, 0, 0), false},
    };
    for (const Case& c : cases) {
        // The cases reuse the same times and therefore the same ids, so the suggestions of the
        // case before have to go first.
        store.db.dbWriter().write([](Database& db) { db.execute("DELETE FROM task_suggestion"); });
        resolved(c.recent, utc(2026, 3, 8, 9, 0, 0));
        resolved(c.old, utc(2026, 3, 2, 9, 0, 0));
        if (c.lastRun)
            preferences.setValue(SuggestionLearningLoop::lastRunKey, c.lastRun->toString(Qt::ISODateWithMs));
        else
            preferences.remove(SuggestionLearningLoop::lastRunKey);
        EXPECT_EQ(run(answer) == 1, c.runs) << c.name;
    }
}

TEST_F(LearningLoopTest, ADistillationReplacesEveryEarlierPreference)
{
    store.insert(AIMemory{"loop-pref-2", "planning_preference", "Old", now, now, false});
    resolved(15, utc(2026, 3, 8, 9, 0, 0));
    run(R"({"preferences":["One"," ","Two","Three","Four"]})");
    QStringList contents;
    for (const AIMemory& row : preferenceRows())
        contents << row.id + "=" + row.content;
    // The blank entry is skipped without using up a number, and "Four" is cut off after three.
    // "Two" and "Three" therefore become 1 and 2, and the old loop-pref-2 is overwritten.
    EXPECT_EQ(contents, (QStringList{"loop-pref-0=One", "loop-pref-1=Two", "loop-pref-2=Three"}));
    EXPECT_TRUE(preferences.contains(SuggestionLearningLoop::lastRunKey));
}

TEST_F(LearningLoopTest, AFailedDistillationKeepsTheStoredPreferencesAndTheLastRun)
{
    store.insert(AIMemory{"loop-pref-0", "planning_preference", "Old", now, now, false});
    resolved(15, utc(2026, 3, 8, 9, 0, 0));
    run("not json");
    ASSERT_EQ(preferenceRows().size(), 1u);
    EXPECT_EQ(preferenceRows()[0].content, "Old");
    // With no last run recorded, a failed attempt does not start the seven-day wait.
    EXPECT_FALSE(preferences.contains(SuggestionLearningLoop::lastRunKey));
}

}  // namespace
}  // namespace wendril::test
