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
#include <cstdio>
#include <vector>

namespace wendril::LogOwnership {

namespace {

// The extended attribute of a log: "<device>:<inode>" of its database file.
constexpr const char* ownerAttribute = "user.wendril.database";

constexpr int headerBytes = 100;
constexpr int logHeaderBytes = 32;
constexpr int frameHeaderBytes = 24;
// Where the file change counter lies in the database header.
constexpr int changeCounterOffset = 24;
// A log longer than this many frames is taken as it is rather than read
// through at every open.
constexpr qint64 maximumFramesRead = 1 << 17;

QMutex heldMutex;
std::vector<FileIdentity> heldFiles;

QByteArray ownerText(const FileIdentity& file)
{
    return QByteArray::number(file.device) + ':' + QByteArray::number(file.inode);
}

std::optional<QByteArray> ownerOf(const QString& logPath)
{
    char value[64];
    const ssize_t length = ::getxattr(logPath.toUtf8().constData(), ownerAttribute, value, sizeof value);
    if (length <= 0)
        return std::nullopt;
    return QByteArray(value, int(length));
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

}  // namespace

std::optional<PathState> stateOf(const QString& path)
{
    struct stat info {};
    if (::stat(path.toUtf8().constData(), &info) != 0)
        return std::nullopt;
    return PathState{{quint64(info.st_dev), quint64(info.st_ino)}, qint64(info.st_size)};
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
    const QString logPath = path + logSuffix;
    const std::optional<QByteArray> owner = ownerOf(logPath);
    if (!owner)
        return;  // no log, or one no pool marked: SQLite's own checks stand
    const std::optional<FileIdentity> file = identityOf(path);
    if (!file || isHeld(*file))
        return;
    if (*owner != ownerText(*file)) {
        setAside(path, "belongs to another file");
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
