#include "stores/ContainerSuggestionStore.h"

#include "stores/StoreSupport.h"

#include "sql/Database.h"
#include "sql/DatabaseWriter.h"

#include <QStringList>
#include <QThreadPool>

#include <utility>

namespace wendril::stores {

ContainerSuggestionStore::ContainerSuggestionStore(DatabaseManager& db, QObject* parent)
    : QObject(parent)
    , db_(db)
    , index_(ContainerIndex::empty())
{
}

QString ContainerSuggestionStore::signature(
    const std::vector<Folder>& folders, const std::vector<Project>& unassignedProjects)
{
    QStringList pieces;
    for (const Folder& folder : folders) {
        pieces << QStringLiteral("f:%1:%2").arg(folder.id, folder.name);
        if (!folder.projects)
            continue;
        for (const Project& project : *folder.projects)
            pieces << QStringLiteral("p:%1:%2:%3").arg(project.id, project.name, folder.id);
    }
    for (const Project& project : unassignedProjects)
        pieces << QStringLiteral("p:%1:%2:").arg(project.id, project.name);
    return pieces.join(QLatin1Char('|'));
}

void ContainerSuggestionStore::refreshIfNeeded(const QString& containerSignature)
{
    if (building_)
        return;
    // Set before starting: the refresh may finish before the call returns.
    building_ = true;
    runRefresh(QPointer<ContainerSuggestionStore>(this), db_.dbWriter(), containerSignature);
}

QCoro::Task<> ContainerSuggestionStore::runRefresh(
    QPointer<ContainerSuggestionStore> store, DatabaseWriter& writer, QString containerSignature)
{
    // The stamp sums up the whole filing history, so it is read off the main
    // thread like the history itself.
    QCoro::Task<ContainerHistory::HistoryStamp> stamping =
        readInBackground<ContainerHistory::HistoryStamp>(writer, &ContainerHistory::historyStamp);
    std::optional<ContainerHistory::HistoryStamp> stamp;
    try {
        stamp = co_await std::move(stamping);
    } catch (...) {
        // The next refresh asks again.
    }
    if (!store)
        co_return;
    if (stamp) {
        stamp->containerSignature = std::move(containerSignature);
        if (store->builtFrom_ != stamp) {
            QCoro::Task<std::optional<ContainerIndex>> building = build(writer);
            std::optional<ContainerIndex> built = co_await std::move(building);
            if (!store)
                co_return;
            if (built) {
                store->index_ = std::move(*built);
                Q_EMIT store->indexChanged();
                // The handler may have released the store.
                if (!store)
                    co_return;
                store->builtFrom_ = std::move(stamp);
            }
        }
    }
    store->building_ = false;
}

namespace {

using History = std::pair<std::vector<SuggestionContainer>, std::vector<FiledTask>>;

History readHistory(Database& db)
{
    std::vector<SuggestionContainer> containers = ContainerHistory::containers(db);
    return History(std::move(containers), ContainerHistory::filedTasks(db, ContainerHistory::maxHistory));
}

ContainerIndex indexOf(const History& history)
{
    return ContainerIndex(history.first, history.second);
}

}  // namespace

QCoro::Task<std::optional<ContainerIndex>> ContainerSuggestionStore::build(DatabaseWriter& writer)
{
    // Named before they are awaited: temporaries inside an awaited
    // expression are not safe with every compiler.
    QCoro::Task<History> reading = readInBackground<History>(writer, &readHistory);
    History history;
    try {
        history = co_await std::move(reading);
    } catch (...) {
        logStoreError("ContainerSuggestionStore build failed", std::current_exception());
        co_return std::nullopt;
    }
    // Tokenising thousands of filings stays off the main thread too.
    QFuture<ContainerIndex> indexing = QtConcurrent::run(QThreadPool::globalInstance(), &indexOf, std::move(history));
    ContainerIndex index = co_await indexing;
    co_return std::optional<ContainerIndex>(std::move(index));
}

}  // namespace wendril::stores
