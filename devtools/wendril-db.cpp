// wendril-db: creates and migrates a planner database the way the
// application does at launch, so that wendril-mcp can be tried (and tested)
// without the desktop application.
//
//   wendril-db init [path]   creates or migrates the file (default: this
//                            build's data folder) and prints its path
#include "database/DatabaseManager.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sql/DatabaseError.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace wendril;

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2 || arguments.at(1) != QLatin1String("init") || arguments.size() > 3) {
        std::fputs("Usage: wendril-db init [path]\n", stderr);
        return 1;
    }
    // An empty path, as a script passes for an unset variable, means the default.
    const QString path = arguments.size() == 3 && !arguments.at(2).isEmpty() ? arguments.at(2) : DatabaseManager::defaultPath();
    try {
        DatabaseManager::open(path, Clock::system().now(), Calendar::current());
    } catch (const DatabaseError& error) {
        std::fprintf(stderr, "Could not create or migrate %s: %s\n", qPrintable(path), qPrintable(error.message()));
        return 1;
    }
    std::printf("%s\n", qPrintable(path));
    return 0;
}
