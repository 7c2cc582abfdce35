#pragma once

#include "chat/ChatKit.h"
#include "chat/PemmoPanelView.h"

#include "app/design/DesignFakes.h"
#include "app/pemmo/SessionManagerFixture.h"
#include "app/state/AppStateFixture.h"

#include "assistant/SystemPromptCache.h"
#include "database/DatabaseManager.h"
#include "models/AIMessage.h"
#include "pemmo/AISessionManager.h"
#include "state/PemmoHooks.h"
#include "stores/TaskStore.h"
#include "window/ChatViewSources.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <deque>

namespace wendril::test {

// The sample-data application state with a session manager of its own whose
// turns stream from a fake Messages API on 127.0.0.1 answering from a queue,
// and the chat environment's outside world recorded: the clipboard, opened
// links and settings, and timers of a second or more held until the test
// runs them.
class ChatFixture : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        KeychainHelper::saveAIKey(QStringLiteral("sk-own"));
        makeManager();

        environment.copyText = [this](const QString& text) { copied << text; };
        environment.openUrl = [this](const QUrl& url) { opened << url; };
        environment.openSettings = [this] { ++settingsOpened; };
        environment.hasCodexLogin = [this] { return codexLogin; };
        environment.after = [this](int ms, QObject* context, std::function<void()> work) {
            if (ms < 1000)
                QTimer::singleShot(ms, context, std::move(work));
            else
                held.push_back({ms, QPointer<QObject>(context), std::move(work)});
        };
    }
    void TearDown() override
    {
        panel.reset();
        manager.reset();
        AppStateFixture::TearDown();
    }

    // The session manager; its backend address refuses every connection.
    // `adjust` changes its dependencies first.
    void makeManager(const std::function<void(AISessionManager::Dependencies&)>& adjust = {})
    {
        panel.reset();
        manager.reset();
        AISessionManager::Dependencies deps;
        deps.clock = &clock;
        deps.calendar = [this] { return calendar; };
        deps.preferences = &preferences;
        deps.backendBaseURL = QUrl(QStringLiteral("http://127.0.0.1:9"));
        deps.streaming.baseURL = server.baseURL();
        deps.summaryBaseURL = server.baseURL();
        deps.home = home.path();
        if (adjust)
            adjust(deps);
        manager = std::make_unique<AISessionManager>(state->db(), deps);
        manager->appState = &state->pemmo();
        manager->toolExecutor().taskStoreRef = &state->taskStore();
        QObject::connect(&manager->turns(), &AITurns::turnFinished, [this] { ++finishedTurns; });
    }

    StreamScript answer(const RecordedRequest&)
    {
        if (replies.empty())
            return sse::text(QStringLiteral("(no script)"));
        StreamScript next = replies.front();
        replies.pop_front();
        return next;
    }

    chat::PemmoPanelView& open(int width = 420, int height = 640)
    {
        panel = std::make_unique<chat::PemmoPanelView>(window::pemmoPanelSources(*state), *manager, design.context, environment);
        panel->resize(width, height);
        panel->show();
        design::test::spin(20);
        return *panel;
    }

    // Waits until the turn's task has taken its last event.
    bool waitForTurns(int count) { return processEventsUntil([&] { return finishedTurns >= count; }, 10000); }

    // Runs the held timers.
    void runHeldTimers()
    {
        auto due = std::move(held);
        held.clear();
        for (auto& timer : due)
            if (timer.context)
                timer.work();
    }

    // A stored message of the current session.
    AIMessage storeMessage(const QString& role, const QString& content, const QDateTime& at)
    {
        AIMessage message;
        message.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        message.sessionId = manager->currentSession()->id;
        message.role = role;
        message.content = content;
        message.timestamp = at;
        insert(message);
        return message;
    }
    // Shows the current session again from the database.
    void reload() { manager->loadSession(manager->currentSession()->id); }

    static void press(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(widget, key, modifiers);
    }

    struct HeldTimer {
        int ms;
        QPointer<QObject> context;
        std::function<void()> work;
    };

    TemporaryFolder home;
    std::deque<StreamScript> replies;
    FakeStreamServer server{[this](const RecordedRequest& request) { return answer(request); }};
    std::unique_ptr<AISessionManager> manager;
    int finishedTurns = 0;
    design::test::Design design{true};
    chat::ChatEnvironment environment;
    QStringList copied;
    QList<QUrl> opened;
    int settingsOpened = 0;
    bool codexLogin = false;
    std::vector<HeldTimer> held;
    std::unique_ptr<chat::PemmoPanelView> panel;
};

}  // namespace wendril::test
