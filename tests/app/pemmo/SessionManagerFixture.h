/*
 * Provides a session manager wired to a real database and to a local fake server, so tests can run
 * whole turns without the network. A test first adjusts preferences, key or stored rows, then
 * calls build(), queues replies and sends. The server takes its answers from that queue, and a
 * counter fed by the manager's finished-turn signal tells the waiting helpers when a turn is over.
 * Time moves when a test assigns a new moment, which the shared clock follows.
 */
#pragma once

#include "pemmo/AISessionManager.h"
#include "stores/TaskStore.h"

#include "../providers/ProviderFixtures.h"
#include "../stores/DayModelFixtures.h"
#include "../stores/StoreFixtures.h"
#include "support/FakeStreamServer.h"
#include "support/ModelStreamEvents.h"
#include "support/MomentClock.h"
#include "support/SyncFixtures.h"
#include "support/WriteFixtures.h"

#include "api/KeychainHelper.h"
#include "coding/Records.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"
#include "writes/TaskActionHistory.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <deque>

namespace wendril::test {

// A session manager over a database file of its own, whose turns stream from
// a fake Messages API on 127.0.0.1 that answers from a queue, with the real
// tool executor over a real task store.
class SessionManagerTest : public ::testing::Test {
protected:
    StoreDatabase store;
    QDateTime moment = utc(2026, 3, 10, 9, 0, 0);
    MomentClock clock{moment};
    MemoryPreferenceStore preferences;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    TemporaryFolder home;
    std::deque<StreamScript> replies;
    std::optional<QString> summary;  // the archival summary the fake answers
    // Answers from the reply queue and the summary, which are declared above it so that they exist
    // before the server can call back.
    FakeStreamServer server{[this](const RecordedRequest& request) { return answer(request); }};
    TaskActionHistory undo{store.db.dbWriter(), clock, store.calendarSource(), 50};
    stores::TaskStore tasks{store.db, &undo, clock, store.calendarSource()};
    std::unique_ptr<AISessionManager> manager;
    int finishedTurns = 0;

    // Leaves the manager unbuilt, so a test can still change the key or the preferences that the
    // manager reads.
    void SetUp() override
    {
        KeychainHelper::setStore(keychain);
        KeychainHelper::saveAIKey(QStringLiteral("sk-own"));
        preferences.setValue(QStringLiteral("settings.pemmoEnabled"), false);
    }
    void TearDown() override
    {
        // Must come first: the manager uses the stores, the server and the process-wide keychain,
        // so it has to go while they are still in place.
        manager.reset();
        KeychainHelper::setStore(nullptr);
    }

    StreamScript answer(const RecordedRequest& request)
    {
        // Summary requests reach the same server and are recognised by their model name. They are
        // answered here and take nothing from the reply queue.
        if (request.body.contains("claude-haiku-4-5-20251001")) {
            StreamScript script;
            script.headers = {{"Content-Type", "application/json"}};
            if (summary) {
                script.pieces = {compact(QJsonObject{
                    {"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", *summary}}}}})};
            } else {
                // Without a summary the request is refused, so a test that expects an archive must
                // set one.
                script.status = 401;
                script.pieces = {"{}"};
            }
            return script;
        }
        // A request beyond the script gets a recognisable text instead of hanging the test.
        if (replies.empty())
            return sse::text(QStringLiteral("(no script)"));
        StreamScript next = replies.front();
        replies.pop_front();
        return next;
    }

    void build()
    {
        AISessionManager::Dependencies deps;
        deps.clock = &clock;
        deps.calendar = store.calendarSource();
        deps.preferences = &preferences;
        // Differs from the fake server's address, so backend calls cannot use up a queued reply.
        deps.backendBaseURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
        deps.streaming.baseURL = server.baseURL();
        deps.summaryBaseURL = server.baseURL();
        deps.home = home.path();
        manager = std::make_unique<AISessionManager>(store.db, deps);
        manager->toolExecutor().taskStoreRef = &tasks;
        QObject::connect(&manager->turns(), &AITurns::turnFinished, [this] { ++finishedTurns; });
    }

    // Sends and waits until the turn's task has taken its last event.
    bool sendAndWait(const QString& text)
    {
        // Read before sending, so a turn that ends quickly is not missed. Failed turns count as
        // finished too.
        const int before = finishedTurns;
        if (!manager->turns().sendMessageCancellable(text))
            return false;
        return processEventsUntil([&] { return finishedTurns > before; }, 10000);
    }

    // The index counts all recorded requests, including those for summaries.
    QJsonObject requestBody(qsizetype index) const
    {
        return QJsonDocument::fromJson(server.requests().at(index).body).object();
    }

    QStringList roles() const
    {
        QStringList result;
        for (const AIMessage& message : manager->messages())
            result << message.role;
        return result;
    }

    // Reads the row from the database, so a test can compare it with the copy the manager holds.
    std::optional<AISession> storedSession(const QString& id)
    {
        return store.db.dbWriter().read([&](Database& db) { return Records::fetchByKey<AISession>(db, id); });
    }

    // Makes the database itself abort inserts of one role, so the manager meets a real write
    // failure. The trigger stays for the life of the database, and a second call for the same role
    // would fail because its name is taken.
    void refuseInserts(const QString& role)
    {
        store.db.dbWriter().write([&](Database& db) {
            db.execute(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE INSERT ON ai_message WHEN NEW.role = '%1' "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                           .arg(role));
        });
    }
};

}  // namespace wendril::test
