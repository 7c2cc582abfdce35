// Runs SQL against a database file and exits, as another program writing to
// the same file would: each argument after the path is one statement (or
// script), run in its own transaction.
#include <sqlite3.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "Usage: wendril-test-sql-writer <db-path> <sql>...\n");
        return 1;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK)
        return 2;
    sqlite3_busy_timeout(db, 5000);
    for (int i = 2; i < argc; ++i) {
        char* message = nullptr;
        if (sqlite3_exec(db, argv[i], nullptr, nullptr, &message) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", message ? message : "failed");
            sqlite3_free(message);
            sqlite3_close(db);
            return 3;
        }
    }
    sqlite3_close(db);
    return 0;
}
