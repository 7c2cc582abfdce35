#include "database/AccountSwitch.h"

#include "diagnostics/Logging.h"
#include "sql/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace wendril {

namespace {

const char* sentenceFor(AccountSwitchError::Reason reason)
{
    switch (reason) {
    case AccountSwitchError::Reason::PreviousDataNotRemoved:
        return AccountSwitchError::previousDataNotRemovedMessage;
    case AccountSwitchError::Reason::SignInNotRecorded: return AccountSwitchError::signInNotRecordedMessage;
    }
    return AccountSwitchError::previousDataNotRemovedMessage;
}

// Also true for a link that points nowhere: the link itself is still there.
bool isPresent(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

AccountSwitchError::AccountSwitchError(Reason reason, const QString& detail)
    : std::runtime_error(sentenceFor(reason))
    , reason_(reason)
    , detail_(detail)
{
}

std::optional<QString> AccountSwitchTracker::lastUserId() const
{
    return preferences_.string(QString::fromLatin1(lastUserIdKey));
}

void AccountSwitchTracker::seedIfAbsent(const QString& userId)
{
    if (lastUserId())
        return;
    if (!preferences_.setValue(QString::fromLatin1(lastUserIdKey), userId))
        qCWarning(logAuth) << "Could not record the signed-in user as the last one";
}

bool AccountSwitchTracker::registerLogin(const QString& userId, const QString& databasePath, QString* notice)
{
    const std::optional<QString> previous = lastUserId();
    const bool switched = previous && *previous != userId;
    if (switched) {
        // The previous user stays recorded until their data is gone, so a
        // failure here is retried at the next sign-in. Edits the backend never
        // received exist nowhere else, so they are kept, not deleted; so is a
        // file that cannot be read to tell.
        const PreviousData held = previousData(databasePath);
        if (held == PreviousData::Unsent) {
            const QString kept = moveDatabaseAside(databasePath, clock_.now());
            if (notice)
                *notice = keptUnsentMessage(kept);
            qCInfo(logAuth) << "Another account signed in; kept the previous account's unsent changes aside";
        } else if (held == PreviousData::Unreadable) {
            const QString kept = moveDatabaseAside(databasePath, clock_.now(), QStringLiteral("unreadable"));
            if (notice)
                *notice = keptUnreadableMessage(kept);
            qCInfo(logAuth) << "Another account signed in; kept the previous account's unreadable database aside";
        } else {
            removeDatabaseFiles(databasePath);
            qCInfo(logAuth) << "Another account signed in; removed the previous account's database";
        }
    }
    if (!preferences_.setValue(QString::fromLatin1(lastUserIdKey), userId)) {
        const QString detail =
            QStringLiteral("the preference \"%1\" could not be stored").arg(QLatin1String(lastUserIdKey));
        qCWarning(logAuth).noquote() << "Sign-in stopped:" << detail;
        throw AccountSwitchError(AccountSwitchError::Reason::SignInNotRecorded, detail);
    }
    return switched;
}

bool AccountSwitchTracker::hasUnsentChanges(Database& db)
{
    // The marks a row carries until the backend took it: a change ("is_dirty"
    // and the per-field marks of pillars, projects and goal links) or a row the
    // backend has never had ("is_new": a new pillar, project, goal, follow-up
    // or review carries only this one). An older schema may lack some, so each
    // table is asked only for the marks it has.
    static const char* const syncedTables[] = {
        "task", "folder", "project", "goal", "follow_up", "goal_review", "ai_session", "ai_memory"};
    static const QStringList marks{QStringLiteral("is_dirty"), QStringLiteral("is_new"), QStringLiteral("sort_dirty"),
        QStringLiteral("name_dirty"), QStringLiteral("placement_dirty"), QStringLiteral("goal_id_dirty")};
    for (const char* table : syncedTables) {
        const QString name = QString::fromLatin1(table);
        QStringList waiting;
        for (const QString& column :
            db.fetchColumn<QString>(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {name})) {
            if (marks.contains(column))
                waiting.append(column + QStringLiteral(" = 1"));
        }
        if (!waiting.isEmpty()
            && db.fetchValue<qint64>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM ") + name + QStringLiteral(" WHERE ")
                   + waiting.join(QStringLiteral(" OR ")) + QStringLiteral(")"))
                   .value_or(0))
            return true;
    }
    return db.tableExists(QStringLiteral("recurrence_op"))
        && db.fetchValue<qint64>(QStringLiteral("SELECT EXISTS(SELECT 1 FROM recurrence_op)")).value_or(0);
}

AccountSwitchTracker::PreviousData AccountSwitchTracker::previousData(const QString& databasePath)
{
    // No file, a link to nowhere or a folder in its place: nothing to read,
    // and the removal that follows says what stays.
    if (!QFileInfo(databasePath).isFile())
        return PreviousData::NothingToKeep;
    try {
        const std::unique_ptr<Database> db = Database::open(databasePath, Database::Mode::ReadOnly);
        return hasUnsentChanges(*db) ? PreviousData::Unsent : PreviousData::NothingToKeep;
    } catch (const std::exception& error) {
        qCWarning(logAuth).noquote() << "Could not read the previous account's database:" << error.what();
        return PreviousData::Unreadable;
    }
}

bool AccountSwitchTracker::hasUnsentChanges(const QString& databasePath)
{
    return previousData(databasePath) == PreviousData::Unsent;
}

QString AccountSwitchTracker::moveDatabaseAside(const QString& databasePath, const QDateTime& now, const QString& why)
{
    const QFileInfo info(databasePath);
    const QString stem = info.completeBaseName() + QLatin1Char('-') + why + QLatin1Char('-')
        + now.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    // A copy kept earlier in the same second keeps its name.
    const auto taken = [](const QString& path) {
        const QStringList files = databaseFiles(path);
        return std::any_of(files.cbegin(), files.cend(), isPresent);
    };
    QString kept = info.dir().filePath(stem + QLatin1Char('.') + info.suffix());
    for (int n = 2; taken(kept); ++n)
        kept = info.dir().filePath(stem + QStringLiteral("-%1.").arg(n) + info.suffix());
    const QStringList from = databaseFiles(databasePath);
    const QStringList to = databaseFiles(kept);
    QStringList left;
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (!isPresent(from[i]))
            continue;
        QFile file(from[i]);
        if (!file.rename(to[i]))
            left.append(QStringLiteral("%1 (%2)").arg(from[i], file.errorString()));
    }
    if (!left.isEmpty()) {
        const QString detail = QStringLiteral("could not move aside ") + left.join(QStringLiteral(", "));
        qCWarning(logAuth).noquote() << "Sign-in stopped:" << detail;
        throw AccountSwitchError(AccountSwitchError::Reason::PreviousDataNotRemoved, detail);
    }
    return kept;
}

QString AccountSwitchTracker::keptUnsentMessage(const QString& keptPath)
{
    return QStringLiteral("The previous account had changes that never reached the server; they were kept in %1.")
        .arg(keptPath);
}

QString AccountSwitchTracker::keptUnreadableMessage(const QString& keptPath)
{
    return QStringLiteral("The previous account's data on this computer could not be read, so it was kept in %1 "
                          "instead of being deleted.")
        .arg(keptPath);
}

QStringList AccountSwitchTracker::databaseFiles(const QString& databasePath)
{
    return {databasePath, databasePath + QStringLiteral("-wal"), databasePath + QStringLiteral("-shm")};
}

void AccountSwitchTracker::removeDatabaseFiles(const QString& databasePath)
{
    QStringList present;
    for (const QString& path : databaseFiles(databasePath)) {
        if (isPresent(path))
            present.append(path);
    }

    // What is sure to fail is found before anything is removed, so that a
    // stopped switch leaves the previous account's database whole.
    QStringList left;
    for (const QString& path : present) {
        const QFileInfo info(path);
        if (info.isDir() && !info.isSymLink())
            left.append(QStringLiteral("%1 (a folder is in its place)").arg(path));
        else if (!QFileInfo(info.absolutePath()).isWritable())
            left.append(QStringLiteral("%1 (its folder cannot be changed)").arg(path));
    }

    // The main file goes first: SQLite discards a leftover "-wal" beside an
    // empty database instead of replaying it.
    if (left.isEmpty()) {
        for (const QString& path : present) {
            QFile file(path);
            if (!file.remove() && isPresent(path))
                left.append(QStringLiteral("%1 (%2)").arg(path, file.errorString()));
        }
    }
    if (left.isEmpty())
        return;
    const QString detail = QStringLiteral("could not remove ") + left.join(QStringLiteral(", "));
    qCWarning(logAuth).noquote() << "Sign-in stopped:" << detail;
    throw AccountSwitchError(AccountSwitchError::Reason::PreviousDataNotRemoved, detail);
}

}  // namespace wendril
