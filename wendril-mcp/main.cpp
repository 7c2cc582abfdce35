// wendril-mcp: the planner's data for an outside AI agent, as a Model Context
// Protocol server on standard input and output. It works on a database file
// the application has created and migrated, and never changes its schema.
#include "HttpWebSearch.h"

#include "mcpserver/ServedDatabase.h"
#include "mcpserver/ServerSession.h"
#include "models/ThingsWriteBack.h"
#include "platform/AppEnvironment.h"
#include "platform/Clock.h"
#include "platform/FilePreferenceStore.h"
#include "sql/DatabaseError.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <memory>

using namespace wendril;

namespace {

// One whole line on standard error; a path may hold any byte but a NUL.
void writeError(const QString& message)
{
    const QByteArray line = WendrilMCP::diagnosticLine(message);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt's own messages must never reach standard output, which carries
    // replies only; they go to standard error by default.
    QCoreApplication application(argc, argv);
    // A reader that closes its end must not end the process mid-call: the
    // write that fails says so, and the loop stops after the call it made.
    std::signal(SIGPIPE, SIG_IGN);

    const std::optional<QString> path = WendrilMCP::databasePathArgument(QCoreApplication::arguments());
    if (!path) {
        writeError(WendrilMCP::usageText);
        return 1;
    }

    // The server never migrates, so it serves only a file the application
    // has made; anything else (another program's database, an empty file) is
    // refused before the pool switches it to write-ahead logging for good. A
    // mistyped path must not leave an empty database behind either.
    std::unique_ptr<ServedDatabase> database;
    try {
        database = std::make_unique<ServedDatabase>(*path);
    } catch (const DatabaseError&) {
    }
    if (!database) {
        writeError(WendrilMCP::openFailurePrefix + *path);
        return 1;
    }

    // This program's own preferences back the shared contract; when the
    // database belongs to one of the application's builds, that build's
    // preferences hold the version instead, looked at on every call since
    // the application writes them while this runs. No program writes this
    // one's own file, so it is read once: most have none, and a look for it
    // on every call would fail every time.
    ThingsBackendContract::shared().setPreferences(std::make_shared<FilePreferenceStore>(
        FilePreferenceStore::defaultPath(QStringLiteral("wendril-mcp")), FilePreferenceStore::Refresh::AtStartOnly));
    const std::shared_ptr<ThingsBackendContract> contract = ThingsBackendContract::app(*path, std::nullopt,
        [](const QString& identifier) -> std::shared_ptr<const PreferenceStore> {
            return std::make_shared<FilePreferenceStore>(FilePreferenceStore::defaultPath(identifier));
        });

    HttpWebSearch webSearch(HttpWebSearch::configuredBaseAddress());
    ServerSession session(ServerSession::onThisComputer(*database, Clock::system(), webSearch, *contract, database.get()));
    return ServerLoop::run(session, 0, stdout, stderr);
}
