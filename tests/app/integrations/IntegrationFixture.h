/*
 * Runs an integration manager against a fake HTTP backend and lets a test steer it by editing
 * plain fields. The callbacks given to the manager and the API client capture the fixture and read
 * those fields when called, so most edits take effect without rebuilding anything. Log output is
 * diverted through a process-wide Qt message handler into per-category lists, which the tests then
 * search for usage events. Member order matters: later members use earlier ones, and the manager,
 * declared last, is destroyed first.
 */
#pragma once

#include "integrations/IntegrationManager.h"

#include "api/WendrilAPI.h"
#include "platform/MemoryPreferenceStore.h"
#include "services/Analytics.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QMutex>

#include <gtest/gtest.h>

namespace wendril::test {

// An integration manager against the fake backend, whose session list the
// test edits (`sessionList`), with the browser, the token, Things 3's home
// folder, the usage events and the error reports all its own.
class IntegrationFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler reads sessionList at request time, so a test can change the list between two
        // syncs without registering the route again.
        backend.route("GET", "/api/v1/integrations/sessions", [this](const RecordedRequest&) {
            return FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"list", sessionList}, {"has_more", false}}}});
        });
        makeManager();
    }

    // Call again after changing systemBrowser or signInLimitMs, which are read here once; token
    // and browserOpens are read later, inside the callbacks. On a repeat call the new manager is
    // built before the assignment destroys the old one.
    void makeManager()
    {
        IntegrationManager::Options options;
        options.loadToken = [this] { return token; };
        if (!systemBrowser) {
            options.openURL = [this](const QUrl& url, std::function<void()>) {
                // The address is recorded even when browserOpens is false, so a test can still see
                // what a failed opening tried. The second argument is ignored, so that callback
                // never runs.
                opened.append(url);
                return browserOpens;
            };
        }
        options.signInLimit = std::chrono::milliseconds(signInLimitMs);
        options.things = ThingsDetector::Environment{home.path()};
        options.analytics = [this] { return &analytics; };
        options.errorTracker = &errors;
        manager = std::make_unique<IntegrationManager>(api, std::move(options));
    }

    static QJsonObject session(const QString& id, const QString& provider, const QString& status,
        const std::optional<QString>& email = std::nullopt, const QJsonArray& calendars = {})
    {
        QJsonObject object{{"id", id}, {"provider", provider}, {"status", status}};
        // No email leaves the key out, while an empty one is still sent as an empty string.
        if (email)
            object.insert("integration_email", *email);
        if (!calendars.isEmpty())
            object.insert("integration_calendars", calendars);
        return object;
    }
    static QJsonObject calendar(const QString& id, std::optional<bool> selected)
    {
        QJsonObject object{{"id", id}, {"summary", QStringLiteral("Calendar ") + id}};
        // Three cases reach the manager: selected true, selected false, and no such key at all.
        if (selected)
            object.insert("selected", *selected);
        return object;
    }

    // A browser sign-in of the provider has started and waits.
    bool waitForSignIn(const QString& provider)
    {
        return processEventsUntil([&] { return manager->isWaitingForSignIn(provider); }, 5000);
    }

    // Matches by substring, so a name also finds longer event names that begin with it.
    QStringList events(const QString& name) const { return eventLog.matching(QStringLiteral("] ") + name); }

    QJsonArray sessionList;
    std::optional<QString> token = QStringLiteral("Bearer secret-token");
    QList<QUrl> opened;
    bool browserOpens = true;
    // The program's own browser lookup instead of the recording one.
    bool systemBrowser = false;
    int signInLimitMs = 60000;
    TemporaryFolder home;
    FakeBackend backend;
    // Needs backend built first for its address, and shares token with the manager, so one edit
    // changes both.
    WendrilAPI api{backend.baseURL(), nullptr, [this] { return token; }};
    MemoryPreferenceStore preferences;
    FixedClock clock{utc(2026, 3, 10, 9, 0, 0)};
    RecordingErrorTracker errors;
    // Kept apart from errors, so a failure reported by analytics doesn't show up among the
    // manager's.
    ErrorTracker analyticsErrors;
    Analytics analytics{{}, preferences, clock, analyticsErrors, nullptr};
    // Every line of the three categories the manager and analytics write.
    class Lines {
    public:
        explicit Lines(const char* category) : category_(category) {}
        QStringList lines() const
        {
            QMutexLocker lock(&mutex());
            return captured().value(category_);
        }
        QStringList matching(const QString& fragment) const { return lines().filter(fragment); }
        // Every line of every category, the toolkit's own included.
        static QStringList everyLine()
        {
            QMutexLocker lock(&mutex());
            QStringList all;
            for (const QStringList& lines : std::as_const(captured()))
                all += lines;
            return all;
        }

    private:
        QByteArray category_;
    };
    // Static because a Qt message handler is a plain function with no pointer to the fixture;
    // access from the handler and the readers goes through mutex().
    static QHash<QByteArray, QStringList>& captured()
    {
        static QHash<QByteArray, QStringList> lines;
        return lines;
    }
    static void capture(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category) {
            // The lock ends with this block, so the earlier handler runs without it.
            QMutexLocker lock(&mutex());
            captured()[QByteArray(context.category)].append(message);
        }
        if (previous())
            previous()(type, context, message);
    }
    static QMutex& mutex()
    {
        static QMutex lock;
        return lock;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    struct Capturing {
        Capturing()
        {
            // The lists outlive a fixture, so lines from the previous test must be dropped here.
            captured().clear();
            QLoggingCategory::setFilterRules(QStringLiteral("wendril.app.*.info=true\ncom.wendril.deskapp.*.info=true"));
            previous() = qInstallMessageHandler(capture);
        }
        ~Capturing()
        {
            qInstallMessageHandler(previous());
            QLoggingCategory::setFilterRules(QString());
        }
    } capturing;
    // Holds just a category name; lines are looked up afresh on each query, so it also sees
    // messages logged later.
    Lines eventLog{"com.wendril.deskapp.Analytics"};
    Lines syncLog{"wendril.app.Sync"};
    Lines uiLog{"wendril.app.UI"};
    std::unique_ptr<IntegrationManager> manager;
};

}  // namespace wendril::test
