#include "sql/LogOwnership.h"

#include "diagnostics/Logging.h"
#include "sql/Database.h"
#include "sql/DatabaseError.h"

#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QtEndian>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
// Where the file change counter lies in the database header, and the user
// version, which holds the file's number.
constexpr int changeCounterOffset = 24;
constexpr int stampOffset = 60;

// Where the log's index keeps whether it is set up, the salts of the log's
// current start, and the frames copied into the file and about to be.
constexpr int indexRegionBytes = 32768;
constexpr int indexIsInitOffset = 12;
constexpr int indexSaltsOffset = 32;
constexpr int indexCopiedOffset = 96;
constexpr int indexAttemptedOffset = 128;
constexpr int indexProgressBytes = indexAttemptedOffset + 4;

QMutex heldMutex;
std::vector<FileIdentity> heldFiles;
// The connections of this process and the files they opened.
std::vector<std::pair<const sqlite3*, FileIdentity>> openFiles;
std::atomic<bool> marksAvailable = true;

QByteArray ownerText(const FileIdentity& file)
{
    return QByteArray::number(file.device) + ':' + QByteArray::number(file.inode);
}

std::optional<QByteArray> attributeOf(const QString& logPath, const char* name)
{
    if (!marksAvailable)
        return std::nullopt;
    char value[512];
    const ssize_t length = ::getxattr(logPath.toUtf8().constData(), name, value, sizeof value);
    if (length <= 0)
        return std::nullopt;
    return QByteArray(value, int(length));
}

bool setAttribute(const QString& logPath, const char* name, const QByteArray& value)
{
    if (!marksAvailable) {
        errno = ENOTSUP;
        return false;
    }
    return ::setxattr(logPath.toUtf8().constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

std::optional<QByteArray> ownerOf(const QString& logPath)
{
    return attributeOf(logPath, ownerAttribute);
}

QByteArray sightingText(const Sighting& seen)
{
    return seen.log.salts.toHex() + ' ' + QByteArray::number(seen.log.copied) + ' '
        + QByteArray::number(seen.log.attempted) + ' ' + QByteArray::number(seen.size) + ' ' + seen.header.toHex();
}

std::optional<Sighting> notedSighting(const QString& logPath)
{
    const std::optional<QByteArray> text = attributeOf(logPath, sightingAttribute);
    if (!text)
        return std::nullopt;
    const QList<QByteArray> fields = text->split(' ');
    if (fields.size() != 5)
        return std::nullopt;  // none, or one noted by an older build
    bool ok[3] = {};
    Sighting seen{{QByteArray::fromHex(fields[0]), fields[1].toUInt(&ok[0]), fields[2].toUInt(&ok[1])},
        QByteArray::fromHex(fields[4]), fields[3].toLongLong(&ok[2])};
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
    if (read != ssize_t(sizeof index) || index[indexIsInitOffset] == 0)
        return std::nullopt;
    return progressIn(index);
}

quint32 bigEndian32(const char* bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

// The log's running checksum over `bytes` (a multiple of eight long), its
// words read in the order the log's magic number names.
void addChecksum(bool bigEndianWords, const char* bytes, qsizetype length, quint32& first, quint32& second)
{
    for (qsizetype at = 0; at + 8 <= length; at += 8) {
        const quint32 a = bigEndianWords ? qFromBigEndian<quint32>(bytes + at) : qFromLittleEndian<quint32>(bytes + at);
        const quint32 b =
            bigEndianWords ? qFromBigEndian<quint32>(bytes + at + 4) : qFromLittleEndian<quint32>(bytes + at + 4);
        first += a + second;
        second += b + first;
    }
}

// A frame of the log's current start, as SQLite would read it back.
struct Frame {
    quint32 page = 0;
    bool commits = false;
};

// The frames of the log's current start that SQLite would take: those with
// its salts and a running checksum that holds, up to the last commit. Calls
// `pageOne` with the number (from 1) and bytes of each copy of page 1 among
// them.
struct LogContents {
    quint32 pageSize = 0;
    QByteArray salts;
    std::vector<Frame> frames;  // committed ones only
};
std::optional<LogContents> readLog(const QString& logPath,
    const std::function<void(quint32 frame, const QByteArray& page)>& pageOne)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray header = log.read(logHeaderBytes);
    if (header.size() < logHeaderBytes)
        return std::nullopt;
    const quint32 magic = bigEndian32(header.constData());
    if (magic != 0x377f0682 && magic != 0x377f0683)
        return std::nullopt;
    const bool bigEndianWords = (magic & 1) != 0;
    quint32 first = 0, second = 0;
    addChecksum(bigEndianWords, header.constData(), 24, first, second);
    if (first != bigEndian32(header.constData() + 24) || second != bigEndian32(header.constData() + 28))
        return std::nullopt;  // SQLite reads no frame of it
    LogContents contents;
    contents.pageSize = bigEndian32(header.constData() + 8);
    if (contents.pageSize < 512 || contents.pageSize > 65536 || (contents.pageSize & (contents.pageSize - 1)) != 0)
        return std::nullopt;
    contents.salts = header.sliced(16, 8);
    std::vector<std::pair<quint32, QByteArray>> pendingPageOne;
    std::size_t committed = 0;
    QByteArray frame;
    for (;;) {
        frame = log.read(frameHeaderBytes + qint64(contents.pageSize));
        if (frame.size() < frameHeaderBytes + qsizetype(contents.pageSize) || frame.sliced(8, 8) != contents.salts)
            break;
        addChecksum(bigEndianWords, frame.constData(), 8, first, second);
        addChecksum(bigEndianWords, frame.constData() + frameHeaderBytes, contents.pageSize, first, second);
        if (first != bigEndian32(frame.constData() + 16) || second != bigEndian32(frame.constData() + 20))
            break;  // the end of what the log's current start wrote
        const Frame read{bigEndian32(frame.constData()), bigEndian32(frame.constData() + 4) != 0};
        contents.frames.push_back(read);
        if (read.page == 1)
            pendingPageOne.emplace_back(quint32(contents.frames.size()), frame.sliced(frameHeaderBytes));
        if (read.commits) {
            committed = contents.frames.size();
            for (const auto& [number, page] : pendingPageOne)
                pageOne(number, page);
            pendingPageOne.clear();
        }
    }
    contents.frames.resize(committed);
    return contents;
}

// Whether a page 1 can be the one a log's first copy of it was made from:
// alike but for the change counter, page count and free list, which any
// write may move, and the number that dates the counter.
bool mayPrecede(const QByteArray& filePage, const QByteArray& firstCopy)
{
    constexpr int volatileFrom = 24, volatileTo = 40, datedFrom = 92, datedTo = 96;
    constexpr int stampTo = stampOffset + 4;
    if (filePage.size() != firstCopy.size())
        return false;
    const auto same = [&](int from, int to) { return filePage.sliced(from, to - from) == firstCopy.sliced(from, to - from); };
    // A file without a number may get it in the very write the log starts with.
    const bool stampAlike = stampIn(filePage) == 0 || same(stampOffset, stampTo);
    return same(0, volatileFrom) && same(volatileTo, stampOffset) && stampAlike && same(stampTo, datedFrom)
        && same(datedTo, int(filePage.size()));
}

// Whether the file was written outside its log since a connection last
// noted a look at it: a backup copied over it in place, whose header may be
// much like the old file's.
bool writtenSinceLastSighting(const QString& path, sqlite3* handle)
{
    const std::optional<Sighting> seen = notedSighting(path + logSuffix);
    if (!seen)
        return false;
    const std::optional<PathState> file = stateOf(path);
    if (!file)
        return false;
    const QByteArray header = fileHeader(handle);
    if (isAnotherFile(seen->header, header))
        return true;
    const std::optional<LogProgress> log = progressInFile(path + indexSuffix);
    return log && writtenOutsideTheLog(*seen, {*log, header, file->size});
}

QByteArray readThrough(sqlite3* handle, qint64 offset, int length)
{
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return {};
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < offset + length)
        return {};
    QByteArray bytes(length, '\0');
    if (file->pMethods->xRead(file, bytes.data(), length, offset) != SQLITE_OK)
        return {};
    return bytes;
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
    if (!identityOf(logPath))
        return;
    const std::optional<QByteArray> owner = ownerOf(logPath);
    if (owner && *owner != ownerText(file)) {
        setAside(path, "belongs to another file");
        return;
    }
    // The index is read only while no connection of this process has it
    // open; a later connection shares the first one's judgement.
    if (!firstHere)
        return;
    if (owner && writtenSinceLastSighting(path, handle)) {
        setAside(path, "does not fit the file there now (it was rewritten)");
        return;
    }
    // Judged between two reads of the index that agree: a checkpoint or a
    // fresh start of the log by another program can fall between reading
    // the file and the log.
    LogFit fit = LogFit::Unknown;
    bool steady = false;
    for (int attempt = 0; attempt < 3 && !steady; ++attempt) {
        const std::optional<LogProgress> before = progressInFile(path + indexSuffix);
        fit = judgeLog(logPath, [handle](qint64 offset, int length) { return readThrough(handle, offset, length); });
        steady = before == progressInFile(path + indexSuffix);
    }
    if (fit == LogFit::Foreign && steady) {
        setAside(path, "does not fit the file there now (it was rewritten)");
        return;
    }
    // A log marked as this file's, or one another program is writing (which
    // judges the file at each of its writes), is taken on doubt; a log
    // nobody holds that may hold another file's last commits is not.
    if (fit == LogFit::Fits || owner || !steady || indexHeldElsewhere(path + indexSuffix))
        return;
    throw DatabaseError(SQLITE_CANTOPEN,
        QStringLiteral("the database file %1 was deleted, moved or replaced while it was open, and the log beside it "
                       "may hold changes of the file that was there: both are left as they are")
            .arg(path));
}

}  // namespace

std::optional<PathState> stateOf(const QString& path)
{
    struct stat info {};
    if (::stat(path.toUtf8().constData(), &info) != 0)
        return std::nullopt;
    return PathState{{quint64(info.st_dev), quint64(info.st_ino)}, qint64(info.st_size)};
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

bool writtenOutsideTheLog(const Sighting& before, const Sighting& after)
{
    // A copy begun since, or one under way at either look, explains any write.
    if (after.log != before.log || !after.log.settled())
        return false;
    return after.header != before.header || after.size != before.size;
}

LogFit judgeLog(const QString& logPath, const std::function<QByteArray(qint64 offset, int length)>& file)
{
    const QByteArray header = file(0, headerBytes);
    std::optional<LogContents> log;
    QByteArray filePage;
    quint32 firstCopy = 0;
    QByteArray firstCopyPage;
    QByteArray lastCopyPage;
    std::vector<std::pair<quint32, bool>> copies;  // frame, whether it is the file's page 1
    const auto pageOne = [&](quint32 frame, const QByteArray& page) {
        if (filePage.isNull())
            filePage = file(0, int(page.size()));
        if (!firstCopy) {
            firstCopy = frame;
            firstCopyPage = page;
        }
        lastCopyPage = page;
        copies.emplace_back(frame, page == filePage);
    };
    log = readLog(logPath, pageOne);
    if (!log || log->frames.empty())
        return LogFit::Fits;  // nothing SQLite would copy
    if (header.isEmpty()) {
        // A file with no page yet: the log holds its first commits, whose
        // page 1 counts from nothing.
        return !firstCopy || bigEndian32(firstCopyPage.constData() + changeCounterOffset) <= 1 ? LogFit::Fits
                                                                                            : LogFit::Foreign;
    }
    const quint32 filePageSize = qFromBigEndian<quint16>(header.constData() + 16);
    if ((filePageSize == 1 ? 65536u : filePageSize) != log->pageSize)
        return LogFit::Foreign;
    // The file's page 1 is the log's start or one of its copies, and a
    // number once written stays: the last copy bears the file's number.
    if (firstCopy && stampIn(header) != 0 && stampIn(lastCopyPage) != stampIn(header))
        return LogFit::Foreign;
    // The file holds a copy of page 1 from this log: it is its file.
    if (std::any_of(copies.begin(), copies.end(), [](const auto& copy) { return copy.second; }))
        return LogFit::Fits;
    // Else the file's page 1 is the one the log started from, however far
    // the index says the log was copied: a checkpoint copies a page's last
    // copy or none, so page 1, written again and again, may never have been
    // copied at all. A write of
    // page 1 counts one past the copy it last read, or the same again when
    // its connection wrote the copy it starts from itself.
    if (!firstCopy)
        return LogFit::Unknown;  // no write of page 1 yet: nothing tells
    const quint32 counter = bigEndian32(header.constData() + changeCounterOffset);
    const quint32 firstCounter = bigEndian32(firstCopyPage.constData() + changeCounterOffset);
    if (firstCounter != counter && firstCounter != quint32(counter + 1))
        return LogFit::Foreign;
    return mayPrecede(filePage, firstCopyPage) ? LogFit::Fits : LogFit::Unknown;
}

quint32 stampIn(const QByteArray& header)
{
    return header.size() >= stampOffset + 4 ? bigEndian32(header.constData() + stampOffset) : 0;
}

bool isAnotherFile(const QByteArray& seen, const QByteArray& now)
{
    const quint32 seenStamp = stampIn(seen);
    return seenStamp != 0 && stampIn(now) != seenStamp;
}

void stamp(Database& db)
{
    if (db.fetchValue<qint64>(QStringLiteral("PRAGMA user_version")).value_or(0) != 0)
        return;
    quint32 number = 0;
    while (number == 0)
        number = QRandomGenerator::system()->generate();
    // The pragma takes no bound value; the number is the signed 32 bits.
    db.executeScript(QStringLiteral("PRAGMA user_version = %1").arg(qint32(number)));
}

void noteSighting(const QString& path, const Sighting& seen)
{
    setAttribute(path + logSuffix, sightingAttribute, sightingText(seen));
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
    if (!setAttribute(logPath, ownerAttribute, value) && errno != ENOENT) {
        qCWarning(logDatabase).noquote() << "The log beside" << path << "could not be marked as its own ("
                                         << std::strerror(errno) << "): after a crash it is judged by its pages alone";
    }
}

void setMarksAvailable(bool available)
{
    marksAvailable = available;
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
