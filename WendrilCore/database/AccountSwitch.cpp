#include "database/AccountSwitch.h"

#include "diagnostics/Logging.h"

#include <QFile>
#include <QFileInfo>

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

bool AccountSwitchTracker::registerLogin(const QString& userId, const QString& databasePath)
{
    const std::optional<QString> previous = lastUserId();
    const bool switched = previous && *previous != userId;
    if (switched) {
        // The previous user stays recorded until their data is gone, so a
        // failure here is retried at the next sign-in.
        removeDatabaseFiles(databasePath);
        qCInfo(logAuth) << "Another account signed in; removed the previous account's database";
    }
    if (!preferences_.setValue(QString::fromLatin1(lastUserIdKey), userId)) {
        const QString detail =
            QStringLiteral("the preference \"%1\" could not be stored").arg(QLatin1String(lastUserIdKey));
        qCWarning(logAuth).noquote() << "Sign-in stopped:" << detail;
        throw AccountSwitchError(AccountSwitchError::Reason::SignInNotRecorded, detail);
    }
    return switched;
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
