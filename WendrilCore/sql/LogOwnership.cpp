#include "sql/LogOwnership.h"

#include "diagnostics/Logging.h"
#include "sql/DatabaseError.h"

#include <QFile>
#include <QMutex>
#include <QtEndian>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <vector>

namespace wendril::LogOwnership {

namespace {

// The extended attributes of a log: "<device>:<inode>" of its database file,
// and the last look a connection about to write took at the file and the log.
constexpr const char* ownerAttribute = "user.wendril.database";
constexpr const char* sightingAttribute = "user.wendril.sighting";

constexpr int headerBytes = 100;
constexpr int logHeaderBytes = 32;
constexpr int frameHeaderBytes = 24;
// Where the file change counter lies in the database header.
constexpr int changeCounterOffset = 24;
// A log longer than this many frames is taken as it is rather than read
// through at every open.
constexpr qint64 maximumFramesRead = 1 << 17;

// Where the log's index keeps the salts of the log's current start, and the
// frames copied into the file and about to be.
constexpr int indexRegionBytes = 32768;
constexpr int indexSaltsOffset = 32;
constexpr int indexCopiedOffset = 96;
constexpr int indexAttemptedOffset = 128;
constexpr int indexProgressBytes = indexAttemptedOffset + 4;

QMutex heldMutex;
std::vector<FileIdentity> heldFiles;
// The connections of this process and the files they opened.
std::vector<std::pair<const sqlite3*, FileIdentity>> openFiles;

QByteArray ownerText(const FileIdentity& file)
{
    return QByteArray::number(file.device) + ':' + QByteArray::number(file.inode);
}

std::optional<QByteArray> attributeOf(const QString& logPath, const char* name)
{
    char value[128];
    const ssize_t length = ::getxattr(logPath.toUtf8().constData(), name, value, sizeof value);
    if (length <= 0)
        return std::nullopt;
    return QByteArray(value, int(length));
}

std::optional<QByteArray> ownerOf(const QString& logPath)
{
    return attributeOf(logPath, ownerAttribute);
}

QByteArray sightingText(const Sighting& seen)
{
    return seen.log.salts.toHex() + ' ' + QByteArray::number(seen.log.copied) + ' '
        + QByteArray::number(seen.log.attempted) + ' ' + QByteArray::number(seen.size) + ' '
        + QByteArray::number(seen.modifiedAt) + ' ' + QByteArray::number(seen.changedAt);
}

std::optional<Sighting> notedSighting(const QString& logPath)
{
    const std::optional<QByteArray> text = attributeOf(logPath, sightingAttribute);
    if (!text)
        return std::nullopt;
    const QList<QByteArray> fields = text->split(' ');
    if (fields.size() != 6)
        return std::nullopt;
    bool ok[5] = {};
    Sighting seen{{QByteArray::fromHex(fields[0]), fields[1].toUInt(&ok[0]), fields[2].toUInt(&ok[1])},
        fields[3].toLongLong(&ok[2]), fields[4].toLongLong(&ok[3]), fields[5].toLongLong(&ok[4])};
    if (std::find(std::begin(ok), std::end(ok), false) != std::end(ok))
        return std::nullopt;
    return seen;
}

LogProgress progressIn(const char* index)
{
    LogProgress progress;
    progress.salts = QByteArray(index + indexSaltsOffset, 8);
    std::memcpy(&progress.copied, index + indexCopiedOffset, sizeof progress.copied);
    std::memcpy(&progress.attempted, index + indexAttemptedOffset, sizeof progress.attempted);
    return progress;
}

// Reads the index file itself, which another program may hold, or one killed
// may have left behind. Closing the file drops every lock this process holds
// on it, so this is only for a file no connection of this process has open.
std::optional<LogProgress> progressInFile(const QString& indexPath)
{
    const int descriptor = ::open(indexPath.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    char index[indexProgressBytes];
    const ssize_t read = ::pread(descriptor, index, sizeof index, 0);
    ::close(descriptor);
    if (read != ssize_t(sizeof index))
        return std::nullopt;
    return progressIn(index);
}

// Whether the file was written outside its log since a connection last
// noted a look at it: a backup copied over it in place, whose header may be
// the same as the old file's.
bool writtenSinceLastSighting(const QString& path)
{
    const std::optional<Sighting> seen = notedSighting(path + logSuffix);
    if (!seen)
        return false;
    const std::optional<PathState> file = stateOf(path);
    const std::optional<LogProgress> log = file ? progressInFile(path + indexSuffix) : std::nullopt;
    return log && writtenOutsideTheLog(*seen, sighting(*log, *file));
}

quint32 bigEndian32(const char* bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

// Whether the committed pages of the log can belong to the file whose header
// is `header` (empty: a file with no page yet). A connection that writes
// page 1 for the first time since another connection wrote adds one to the
// file's change counter, and the log starts afresh only once every page is
// in the file, so the first copy of page 1 in the log counts at most one past
// the file's: the file only ever gets later copies. A file copied over the
// old one in place has a counter of its own, nearly always an older one
// (which the pool holding the old file notices too, and refuses to write).
// A log without a committed copy of page 1 tells nothing and is taken.
bool logFitsFile(const QString& logPath, const QByteArray& header)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return true;
    const QByteArray logHeader = log.read(logHeaderBytes);
    if (logHeader.size() < logHeaderBytes)
        return true;
    const quint32 magic = bigEndian32(logHeader.constData());
    if (magic != 0x377f0682 && magic != 0x377f0683)
        return true;
    const quint32 pageSize = bigEndian32(logHeader.constData() + 8);
    if (!header.isEmpty()) {
        const quint32 filePageSize = qFromBigEndian<quint16>(header.constData() + 16);
        if ((filePageSize == 1 ? 65536u : filePageSize) != pageSize)
            return false;
    }
    const QByteArray salts = logHeader.sliced(16, 8);
    const qint64 frameBytes = frameHeaderBytes + qint64(pageSize);
    constexpr int readBytes = frameHeaderBytes + changeCounterOffset + 4;

    std::optional<quint32> firstCopy;
    for (qint64 frame = 0; frame < maximumFramesRead; ++frame) {
        if (!log.seek(logHeaderBytes + frame * frameBytes))
            break;
        const QByteArray frameHeader = log.read(readBytes);
        if (frameHeader.size() < readBytes || frameHeader.sliced(8, 8) != salts)
            break;  // the end of what the log's current start wrote
        if (!firstCopy && bigEndian32(frameHeader.constData()) == 1)
            firstCopy = bigEndian32(frameHeader.constData() + frameHeaderBytes + changeCounterOffset);
        if (firstCopy && bigEndian32(frameHeader.constData() + 4) != 0) {  // its transaction committed
            const quint32 counter = header.isEmpty() ? 0 : bigEndian32(header.constData() + changeCounterOffset);
            return quint64(counter) + 1 >= *firstCopy;
        }
    }
    return true;
}

// Moves a log and its index out of SQLite's way, keeping them for whoever
// may still need them.
void setAside(const QString& path, const char* why)
{
    for (const QString& suffix : {logSuffix, indexSuffix}) {
        const QString companion = path + suffix;
        const std::optional<FileIdentity> identity = identityOf(companion);
        if (!identity)
            continue;
        const QString aside = setAsideName(companion, *identity);
        if (std::rename(companion.toUtf8().constData(), aside.toUtf8().constData()) != 0) {
            if (errno == ENOENT)
                continue;  // another connection opening the path was first
            throw DatabaseError(SQLITE_CANTOPEN,
                QStringLiteral("the log beside %1 %2, and it could not be moved out of the way").arg(path, QLatin1String(why)));
        }
        qCWarning(logDatabase).noquote() << "The log beside" << path << why << "-" << companion << "was set aside as"
                                         << aside;
    }
}

void setAsideWhatDoesNotFit(sqlite3* handle, const QString& path, const FileIdentity& file, bool firstHere)
{
    const QString logPath = path + logSuffix;
    const std::optional<QByteArray> owner = ownerOf(logPath);
    if (!owner)
        return;  // no log, or one no pool marked: SQLite's own checks stand
    if (*owner != ownerText(file)) {
        setAside(path, "belongs to another file");
        return;
    }
    // The index is read only while no connection of this process has it
    // open; a later connection shares the first one's judgement.
    if (firstHere && writtenSinceLastSighting(path)) {
        setAside(path, "does not fit the file there now (it was rewritten)");
        return;
    }
    // Read twice before judging: a checkpoint or a fresh start of the log by
    // another connection can fall between reading the file and the log.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (logFitsFile(logPath, fileHeader(handle)))
            return;
    }
    setAside(path, "does not fit the file there now (it was rewritten)");
}

}  // namespace

std::optional<PathState> stateOf(const QString& path)
{
    struct stat info {};
    if (::stat(path.toUtf8().constData(), &info) != 0)
        return std::nullopt;
    const auto nanoseconds = [](const timespec& time) { return qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec; };
    return PathState{{quint64(info.st_dev), quint64(info.st_ino)}, qint64(info.st_size), nanoseconds(info.st_mtim),
        nanoseconds(info.st_ctim)};
}

std::optional<LogProgress> logProgress(sqlite3* handle)
{
    // A file with no page yet has nothing in the index to tell.
    if (fileHeader(handle).isEmpty())
        return std::nullopt;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods
        || file->pMethods->iVersion < 2 || !file->pMethods->xShmMap)
        return std::nullopt;
    volatile void* region = nullptr;
    if (file->pMethods->xShmMap(file, 0, indexRegionBytes, 0, &region) != SQLITE_OK || !region)
        return std::nullopt;
    char index[indexProgressBytes];
    std::memcpy(index, const_cast<const void*>(region), sizeof index);
    return progressIn(index);
}

Sighting sighting(const LogProgress& log, const PathState& file)
{
    return {log, file.size, file.modifiedAt, file.changedAt};
}

bool writtenOutsideTheLog(const Sighting& before, const Sighting& after)
{
    // A copy begun since, or one under way at either look, explains any write.
    if (after.log != before.log || !after.log.settled())
        return false;
    return after.size != before.size || after.modifiedAt != before.modifiedAt || after.changedAt != before.changedAt;
}

void noteSighting(const QString& path, const Sighting& seen)
{
    const QByteArray value = sightingText(seen);
    ::setxattr((path + logSuffix).toUtf8().constData(), sightingAttribute, value.constData(), size_t(value.size()), 0);
}

std::optional<FileIdentity> identityOf(const QString& path)
{
    const std::optional<PathState> state = stateOf(path);
    return state ? std::optional(state->identity) : std::nullopt;
}

QString setAsideName(const QString& companion, const FileIdentity& identity)
{
    return companion + QStringLiteral(".set-aside-") + QString::number(identity.inode);
}

QByteArray fileHeader(sqlite3* handle)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return {};
    QByteArray header(headerBytes, '\0');
    if (file->pMethods->xRead(file, header.data(), headerBytes, 0) != SQLITE_OK)
        return {};
    return header;
}

void admit(sqlite3* handle, const QString& path)
{
    const std::optional<FileIdentity> file = identityOf(path);
    if (!file)
        return;
    bool firstHere;
    {
        const QMutexLocker lock(&heldMutex);
        firstHere = std::none_of(openFiles.begin(), openFiles.end(), [&](const auto& open) { return open.second == *file; });
    }
    if (!isHeld(*file))
        setAsideWhatDoesNotFit(handle, path, *file, firstHere);
    const QMutexLocker lock(&heldMutex);
    openFiles.emplace_back(handle, *file);
}

void closed(sqlite3* handle)
{
    const QMutexLocker lock(&heldMutex);
    const auto open = std::find_if(openFiles.begin(), openFiles.end(), [&](const auto& entry) { return entry.first == handle; });
    if (open != openFiles.end())
        openFiles.erase(open);
}

void claim(const QString& path, const FileIdentity& file)
{
    const QString logPath = path + logSuffix;
    const QByteArray value = ownerText(file);
    if (ownerOf(logPath) == value)
        return;
    if (::setxattr(logPath.toUtf8().constData(), ownerAttribute, value.constData(), size_t(value.size()), 0) != 0)
        qCInfo(logDatabase).noquote() << "The log beside" << path << "could not be marked as its own";
}

void hold(const FileIdentity& file)
{
    const QMutexLocker lock(&heldMutex);
    heldFiles.push_back(file);
}

void letGo(const FileIdentity& file)
{
    const QMutexLocker lock(&heldMutex);
    const auto held = std::find(heldFiles.begin(), heldFiles.end(), file);
    if (held != heldFiles.end())
        heldFiles.erase(held);
}

bool isHeld(const FileIdentity& file)
{
    const QMutexLocker lock(&heldMutex);
    return std::find(heldFiles.begin(), heldFiles.end(), file) != heldFiles.end();
}

bool indexHeldElsewhere(const QString& indexPath)
{
    const int descriptor = ::open(indexPath.toUtf8().constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    // SQLite keeps a read lock on this byte of the index while it has the
    // index open (the "dead man switch" of its shared memory).
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 128;
    lock.l_len = 1;
    const bool held = ::fcntl(descriptor, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(descriptor);
    return held;
}

}  // namespace wendril::LogOwnership
