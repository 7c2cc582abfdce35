#pragma once

// The index from which the move picker suggests a pillar or project for a
// task. Building it reads thousands of filed tasks, so it is built off the
// main thread and only when the containers or the filing history changed
// since the last build; readers always see the last finished index. It
// watches nothing: its callers ask for a refresh. Main thread.

#include "database/DatabaseManager.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "viewlogic/ContainerHistory.h"
#include "viewlogic/ContainerIndex.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace wendril::stores {

class ContainerSuggestionStore : public QObject {
    Q_OBJECT

public:
    explicit ContainerSuggestionStore(DatabaseManager& db, QObject* parent = nullptr);

    // The last finished index; empty until the first build ends.
    const ContainerIndex& index() const { return index_; }
    // Whether a refresh (the history's stamp read, or a build) is under way.
    bool isBuilding() const { return building_; }

    // Reads the filing history's stamp off the main thread, then builds when
    // the containers (by `containerSignature`) or the history changed since
    // the index was built, unless a refresh runs: then the request is dropped
    // and the next one picks the change up.
    void refreshIfNeeded(const QString& containerSignature);

    // Every pillar with its projects, then the projects without a pillar:
    // any rename, addition, removal, reordering or move changes it.
    static QString signature(const std::vector<Folder>& folders, const std::vector<Project>& unassignedProjects);

Q_SIGNALS:
    // After every finished build, also one that came out the same.
    void indexChanged();

private:
    // Absent when the history could not be read (logged).
    static QCoro::Task<std::optional<ContainerIndex>> build(DatabaseWriter& writer);
    // Reads the history's stamp and builds when it differs from the index's.
    static QCoro::Task<> runRefresh(
        QPointer<ContainerSuggestionStore> store, DatabaseWriter& writer, QString containerSignature);

    DatabaseManager& db_;
    ContainerIndex index_;
    std::optional<ContainerHistory::HistoryStamp> builtFrom_;
    bool building_ = false;
};

}  // namespace wendril::stores
