#pragma once

#include "api/KeychainHelper.h"
#include "api/WendrilAPI.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"
#include "providers/MCPServerRegistry.h"
#include "services/Analytics.h"
#include "services/DayBoundaryMonitor.h"
#include "state/AppState.h"
#include "state/Startup.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "utilities/ObservedPreferences.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace wendril::test {

// A signed-in session started the program's way, against the fake backend:
// a keychain and preferences in memory (shared as the program shares its
// store, so that what follows a key hears it written), a database file of
// its own, a clock that stands still and poll timers that fire only when told.
class SessionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeychainHelper::setStore(keychain);
        KeychainHelper::saveToken(QStringLiteral("Bearer session"));
        backend.serveEverything();
    }
    void TearDown() override
    {
        state.reset();
        startup.reset();
        KeychainHelper::setStore(nullptr);
    }

    Startup::Options options(bool seedMode = false)
    {
        Startup::Options o{databasePath(), api, nullptr, clock, [this] { return calendar; }, preferences, timers};
        o.seedMode = seedMode;
        o.wake = &wake;
        o.makeRegistry = makeRegistry;
        o.analytics = analytics;
        o.crashReportsFolder = crashReportsFolder;
        // Each test's uploads wait in its own folder: tests run side by side.
        o.noteOutboxFolder = folder.filePath(QStringLiteral("uploads"));
        o.crashBreadcrumbPath = crashBreadcrumbPath;
        // The model lists and the model API are the fake backend too.
        o.modelCatalog.codexOrigin = backend.baseURL();
        o.modelBaseURL = backend.baseURL();
        return o;
    }

    // Runs the whole start-up; `onPublish` sees the state as it is published.
    void start(bool seedMode = false, std::function<void(AppState&)> onPublish = {})
    {
        state.reset();
        startup = std::make_unique<Startup>(options(seedMode), [this, onPublish](std::unique_ptr<AppState> published) {
            state = std::move(published);
            if (onPublish)
                onPublish(*state);
        });
        runTask(startup->run());
    }

    QString databasePath() const { return folder.filePath(QStringLiteral("wendril.sqlite3")); }

    // A backend account with nothing in it, not even the Inbox pillar.
    void emptyAccount() { backend.collection(QStringLiteral("folders")).clear(); }

    int requestsTo(const QByteArray& method, const QByteArray& path) const { return backend.count(method, path); }

    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    MemoryPreferenceStore storedPreferences;
    utilities::ObservedPreferences preferences{storedPreferences};
    FixedClock clock{utc(2026, 3, 10, 9, 0, 0)};
    Calendar calendar{QTimeZone::utc()};
    TemporaryFolder folder;
    FakeBackend backend;
    WendrilAPI api{backend.baseURL(), nullptr, WendrilAPI::defaultTokenProvider()};
    ManualPollScheduler timers;
    WakeSource wake;
    std::function<std::unique_ptr<MCPServerRegistry>()> makeRegistry;
    Analytics* analytics = nullptr;
    QString crashReportsFolder;
    QString crashBreadcrumbPath;
    std::unique_ptr<Startup> startup;
    std::unique_ptr<AppState> state;
};

}  // namespace wendril::test
