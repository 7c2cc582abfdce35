// wendril-write-floor: the floor a tool call's write is measured against.
// It writes what one create_task call writes (a task row, which the
// full-text trigger indexes, and its history row) straight through the
// SQLite C API, with statements prepared once and one transaction per task,
// on a connection set up as the server's writer (write-ahead log,
// synchronous NORMAL, foreign keys, busy timeout, no cache spill, temporary
// files in memory). The server's checkpoints run on a thread of its own;
// here SQLite's automatic checkpoint runs inside the commit. Nothing of the
// core is linked.
//
//   wendril-write-floor <database> <tasks>
//
// The database must exist and be migrated (wendril-db init). Prints one
// line: "<tasks> <seconds>", the time from the first BEGIN to the last COMMIT.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

namespace {

[[noreturn]] void fail(sqlite3* db, const char* what)
{
    std::fprintf(stderr, "wendril-write-floor: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(1);
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
        fail(db, sql);
    return statement;
}

void run(sqlite3* db, sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail(db, sqlite3_sql(statement));
    sqlite3_reset(statement);
}

// A random version-4 UUID in capitals, as the tools make task ids.
std::string uuid(std::mt19937_64& random)
{
    const unsigned long long high = (random() & ~0xF000ULL) | 0x4000ULL;
    const unsigned long long low = (random() & ~(3ULL << 62)) | (2ULL << 62);
    char text[37];
    std::snprintf(text, sizeof text, "%08llX-%04llX-%04llX-%04llX-%012llX", high >> 32, (high >> 16) & 0xFFFF,
        high & 0xFFFF, low >> 48, low & 0xFFFFFFFFFFFFULL);
    return text;
}

// The current moment as rows keep it: UTC "yyyy-MM-dd HH:mm:ss.SSS".
std::string rowTimestamp()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const long long millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03lld", utc.tm_year + 1900, utc.tm_mon + 1,
        utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
    return text;
}

void bindText(sqlite3* db, sqlite3_stmt* statement, int index, const std::string& text)
{
    if (sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db, "bind");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: wendril-write-floor <database> <tasks>\n", stderr);
        return 1;
    }
    const int tasks = std::atoi(argv[2]);

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        fail(db, "open");
    sqlite3_busy_timeout(db, 5000);
    if (sqlite3_exec(db,
            "PRAGMA foreign_keys = ON; PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
            "PRAGMA cache_spill = OFF; PRAGMA temp_store = MEMORY",
            nullptr, nullptr, nullptr)
        != SQLITE_OK)
        fail(db, "configure");

    sqlite3_stmt* begin = prepare(db, "BEGIN IMMEDIATE TRANSACTION");
    sqlite3_stmt* commit = prepare(db, "COMMIT TRANSACTION");
    sqlite3_stmt* insertTask = prepare(db,
        "INSERT INTO task (id, title, description, task_type, parentable_id, parentable_type, completed, archived, "
        "canceled, someday, is_dirty, is_new, created_at) VALUES (?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 1, 1, ?)");
    sqlite3_stmt* insertHistory = prepare(db,
        "INSERT INTO activity_log (id, task_id, action, actor, context, details, timestamp, is_synced) "
        "VALUES (?, ?, 'created', 'ai', 'manual', NULL, ?, 0)");

    std::mt19937_64 random(std::random_device{}());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < tasks; ++i) {
        const std::string id = uuid(random);
        const std::string title = "Task number " + std::to_string(i);
        const std::string timestamp = rowTimestamp();
        run(db, begin);
        bindText(db, insertTask, 1, id);
        bindText(db, insertTask, 2, title);
        sqlite3_bind_null(insertTask, 3);
        sqlite3_bind_null(insertTask, 4);
        sqlite3_bind_null(insertTask, 5);
        sqlite3_bind_null(insertTask, 6);
        bindText(db, insertTask, 7, timestamp);
        run(db, insertTask);
        bindText(db, insertHistory, 1, uuid(random));
        bindText(db, insertHistory, 2, id);
        bindText(db, insertHistory, 3, timestamp);
        run(db, insertHistory);
        run(db, commit);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    for (sqlite3_stmt* statement : {begin, commit, insertTask, insertHistory})
        sqlite3_finalize(statement);
    sqlite3_close(db);
    std::printf("%d %.6f\n", tasks, seconds);
    return 0;
}
