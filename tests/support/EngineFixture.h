/*
 * Gives a test one ready engine wired to a fake server, a temporary database and hand-driven time.
 * The constructor serves the lists before it builds the engine, and the helpers then run a sync
 * cycle or look at the database through the same writer. Tests change the backend, call cycle()
 * and compare rows.
 */
#pragma once

#include "api/BackendRPCClient.h"
#include "api/WendrilAPI.h"
#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "platform/Calendar.h"
#include "sync/SyncEngine.h"
#include "support/FakeBackend.h"
#include "support/MomentClock.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"

#include <QTimeZone>

#include <memory>
#include <vector>

namespace wendril::test {

// A sync engine over a migrated temporary database file and the stateful
// fake backend (`Backend`, a FakeBackend), with a fixed clock in UTC and no
// waits between page retries. Every pull list is served empty.
template <class Backend = FakeBackend, class Engine = SyncEngine>
struct EngineFixture {
    // Members are built in this order and destroyed in reverse: the folder must exist before the
    // database opens in it, the backend must listen before baseURL() is asked, and the engine goes
    // first of all.
    TemporaryFolder folder;
    Backend backend;
    DatabaseManager db{folder.filePath(QStringLiteral("wendril.sqlite3")), std::nullopt};
    WendrilAPI api{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("token")); }};
    MCPClient mcp{backend.baseURL(), nullptr, [] { return std::optional<QString>(QStringLiteral("token")); }};
    RecordingErrorTracker tracker;
    ManualPollScheduler scheduler;
    QDateTime now = utc(2026, 3, 10, 12, 0, 0);
    MomentClock clock{now};
    std::unique_ptr<Engine> engine;

    EngineFixture()
    {
        backend.serveEveryPullList();
        engine = std::make_unique<Engine>(
            api, db, mcp, 10, 60, nullptr, tracker, clock, [] { return Calendar(QTimeZone::utc()); }, scheduler);
        engine->pull().pullRetryDelay = [](int) { return 0.0; };
    }

    void cycle() { runTask(engine->syncCycle()); }

    template <class F>
    auto read(F body)
    {
        return db.dbWriter().read(body);
    }
    template <class F>
    auto write(F body)
    {
        return db.dbWriter().write(body);
    }
    template <class Record>
    std::vector<Record> all()
    {
        return read([](Database& d) { return Records::fetchAll<Record>(d); });
    }
    qint64 count(const QString& table)
    {
        // The table name is joined into the SQL as it stands, so pass a plain table name. The
        // dereference relies on count(*) giving a row even for an empty table.
        return read([&](Database& d) { return *d.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM ") + table); });
    }
};

}  // namespace wendril::test
