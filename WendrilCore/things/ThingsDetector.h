#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace wendril {

// Finds Things 3 on this computer: its group container, its database file,
// whether the planner may read it, and whether the app runs. The places it
// looks and the process check are an `Environment`, so tests point it at a
// temporary home and a stand-in program. Things 3 exists only on macOS: on
// any other system the container is missing and detection finds nothing.
class ThingsDetector {
public:
    enum class DetectionError { NotInstalled, PermissionDenied, PathNotFound };

    struct DetectionResult {
        bool installed = false;
        std::optional<QString> databasePath;
        std::optional<DetectionError> error;
        friend bool operator==(const DetectionResult&, const DetectionResult&) = default;
    };

    struct Environment {
        // The user's home folder.
        QString homeFolder;
        // The process check: exit status 0 means Things 3 runs.
        QString processCheckProgram = QStringLiteral("/usr/bin/pgrep");
        QStringList processCheckArguments = {QStringLiteral("-x"), QStringLiteral("Things3")};
    };

    static constexpr const char* groupContainerPath = "Library/Group Containers/JLMPQHK86H.com.culturedcode.ThingsMac";

    // The real home folder and pgrep.
    static Environment systemEnvironment();

    explicit ThingsDetector(Environment environment = systemEnvironment());

    // "not_installed", "permission_denied", "path_not_found".
    static QString text(DetectionError error);

    QString groupContainer() const;
    // The first container entry whose name begins "ThingsData-" decides (its
    // "Things Database.thingsdatabase/main.sqlite"); with none, the file
    // "Things.sqlite3" in the container. None when that file is missing.
    std::optional<QString> findDatabasePath() const;
    // Never fails: every problem is in the result.
    DetectionResult detect() const;
    // Whether Things 3 runs; false when the check cannot be started.
    QCoro::Task<bool> isThingsRunning() const;

private:
    Environment environment_;
};

}  // namespace wendril
