/*
 * Lays out a files folder and an uploads folder below one root, and keeps late writes out of a
 * cleared cache. forApp() picks the root, and names below it pass through safeName(). A caller
 * reads generation() before a slow job and hands that number to write(), which runs the last step
 * only if no clearAll() on the same root came between. The counters belong to the process, so
 * separate instances with the same root work together.
 */
#include "notes/NoteFileCache.h"

#include <QDir>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace wendril {

namespace {

// One lock for the whole process: a sign-out's clear and a download's final
// move into the same root never overlap.
struct CacheGate {
    QMutex lock;
    QHash<QString, qint64> generations;
};

CacheGate& gate()
{
    static CacheGate shared;
    return shared;
}

const QString filesFolder = QStringLiteral("files");
const QString outboxFolder = QStringLiteral("uploads");

// A private folder per temporary folder, made on first use and removed when
// the process ends. QTemporaryDir creates it with mode 0700.
QString privateFolder(const QString& temporaryFolder)
{
    static QMutex lock;
    static std::map<QString, std::unique_ptr<QTemporaryDir>> folders;
    QMutexLocker locked(&lock);
    std::unique_ptr<QTemporaryDir>& folder = folders[temporaryFolder];
    // A folder that could not be made is tried again on the next call.
    if (!folder || !folder->isValid())
        folder = std::make_unique<QTemporaryDir>(QDir(temporaryFolder).filePath(QStringLiteral("wendril-cache-XXXXXX")));
    return folder->isValid() ? folder->path() : QString();
}

}  // namespace

// Cleaned because the root text is the key of the generation counters: /a/b/ and /a/b must share
// one.
NoteFileCache::NoteFileCache(QString root) : root_(QDir::cleanPath(std::move(root))) {}

NoteFileCache NoteFileCache::forApp(const std::optional<QString>& bundleIdentifier,
    const std::optional<QString>& cachesFolder, const QString& temporaryFolder)
{
    const QString name = bundleIdentifier.value_or(defaultBundleIdentifier);
    const QString base = cachesFolder && !cachesFolder->isEmpty() ? *cachesFolder : privateFolder(temporaryFolder);
    return NoteFileCache(QDir(base).filePath(safeName(name)));
}

NoteFileCache NoteFileCache::forApp(const std::optional<QString>& bundleIdentifier)
{
    return forApp(bundleIdentifier, userCachesFolder(), QDir::tempPath());
}

std::optional<QString> NoteFileCache::userCachesFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

QString NoteFileCache::filesDirectory() const
{
    return QDir(root_).filePath(filesFolder);
}

QString NoteFileCache::outboxDirectory() const
{
    return QDir(root_).filePath(outboxFolder);
}

QString NoteFileCache::fileURL(const QString& id, const QString& fileName) const
{
    // A plain path: id a/b with name x:y.png gives files/a-b/x-y.png, so neither can add a folder
    // level.
    return QDir(QDir(filesDirectory()).filePath(safeName(id))).filePath(safeName(fileName));
}

qint64 NoteFileCache::generation() const
{
    QMutexLocker locked(&gate().lock);
    return gate().generations.value(root_, 0);
}

void NoteFileCache::clearAll() const
{
    QMutexLocker locked(&gate().lock);
    // Raised under the same lock as the removal: a write that holds generation 0 is refused once
    // this makes it 1.
    gate().generations[root_] += 1;
    // A folder that is missing or cannot go is skipped.
    QDir(filesDirectory()).removeRecursively();
    QDir(outboxDirectory()).removeRecursively();
}

bool NoteFileCache::write(qint64 generation, const std::function<void()>& body) const
{
    QMutexLocker locked(&gate().lock);
    if (gate().generations.value(root_, 0) != generation)
        return false;
    // Runs with the lock held, and one thread cannot take this QMutex twice, so body must not call
    // generation(), clearAll() or write().
    body();
    return true;
}

QString NoteFileCache::safeName(const QString& text)
{
    QString name = text;
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char(':'), QLatin1Char('-'));
    // Trimming comes before the test, so ".." with spaces around it is caught as well.
    name = name.trimmed();
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral(".."))
        return QStringLiteral("file");
    return name;
}

}  // namespace wendril
