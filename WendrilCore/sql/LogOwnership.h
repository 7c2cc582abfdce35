#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct sqlite3;

namespace wendril {

// Which file the write-ahead log and its index beside a database path belong
// to. SQLite takes whatever log lies beside the path it opens; after a backup
// is moved onto the path, the old file's log is still there and would be read
// as the new file's (and checkpointed into it). A pool marks the log it opens
// with the identity of its file, and every connection looks at the log before
// its first read: a log marked for another file, or one whose pages do not fit
// the file there now (a file copied over the old one in place), is set aside
// under a name SQLite never reads, and the connection starts a log of its own.
namespace LogOwnership {

inline const QString logSuffix = QStringLiteral("-wal");
inline const QString indexSuffix = QStringLiteral("-shm");

// A file by its device and inode.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> identityOf(const QString& path);

// The file a path names and its size.
struct PathState {
    FileIdentity identity;
    qint64 size = 0;
};
std::optional<PathState> stateOf(const QString& path);

// The name a log or index set aside takes: its own name with the inode of the
// set-aside file, so the program that opened it can still find and remove it.
QString setAsideName(const QString& companion, const FileIdentity& identity);

// Before the first read of a connection just opened on `path`: sets aside a
// log (with its index) that belongs to another file or does not fit this one.
// Throws DatabaseError when such a log cannot be moved out of the way.
void admit(sqlite3* handle, const QString& path);

// Marks the log beside `path` as the log of `file`.
void claim(const QString& path, const FileIdentity& file);

// While a pool of this process holds `file`, its further connections share
// the log the pool's first one admitted, and `admit` leaves it alone.
void hold(const FileIdentity& file);
void letGo(const FileIdentity& file);
bool isHeld(const FileIdentity& file);

// The first 100 bytes of the main file as they are on disk, read through the
// connection's own descriptor; empty when the file is shorter.
QByteArray fileHeader(sqlite3* handle);

// Whether another process has the index at `path` open (SQLite holds a lock
// on it for as long as it does). Opens and closes the file: call it only
// while this process holds no connection to the database.
bool indexHeldElsewhere(const QString& indexPath);

}  // namespace LogOwnership

}  // namespace wendril
