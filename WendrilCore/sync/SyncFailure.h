#pragma once

#include <QDateTime>
#include <QSet>
#include <QString>

#include <exception>
#include <stdexcept>
#include <vector>

namespace wendril {

// One core pull (tasks, pillars or goals) that failed, with its error.
struct SyncPullFailure {
    static inline const QString tasks = QStringLiteral("tasks");
    static inline const QString folders = QStringLiteral("folders");
    static inline const QString goals = QStringLiteral("goals");
    static const QSet<QString>& coreEntities();

    QString entity;
    std::exception_ptr underlying;
};

// The sync engine's own error: the core pulls that failed in one pull, in
// the order tasks, folders, goals.
class SyncError : public std::runtime_error {
public:
    enum class Kind { PullFailed };

    static SyncError pullFailed(std::vector<SyncPullFailure> failures);

    Kind kind() const { return kind_; }
    const std::vector<SyncPullFailure>& failures() const { return failures_; }
    // "Couldn't sync tasks, goals from the server."
    QString errorDescription() const;

private:
    SyncError(Kind kind, std::vector<SyncPullFailure> failures, const QString& description);

    Kind kind_;
    std::vector<SyncPullFailure> failures_;
};

// The current sync problem, as the status chrome shows it: offline (a quiet
// icon), a server problem (a message once it has lasted two minutes) or an
// error (a message at once).
struct SyncFailure {
    // Ordered: a larger value is worse.
    enum class Kind { Offline = 0, Server = 1, Error = 2 };

    // How long a server problem must last before it is shown.
    static constexpr qint64 persistentAfter = 120;

    Kind kind = Kind::Error;
    QString message;
    QDateTime since;  // when the current run of failures of this kind began

    // How an error is shown. Never fails; "error" is the default.
    static Kind kindOf(const std::exception_ptr& error);
    // The failure after `error` at `now`: a run of one kind keeps its start.
    static SyncFailure next(const SyncFailure* previous, const std::exception_ptr& error, const QDateTime& now);
    // True for a cancelled operation or network call; cycles ignore these.
    static bool isCancellation(const std::exception_ptr& error);

    bool showsBanner(const QDateTime& now) const;

    friend bool operator==(const SyncFailure&, const SyncFailure&) = default;
};

}  // namespace wendril
