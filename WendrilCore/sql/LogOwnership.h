#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

struct sqlite3;

namespace wendril {

class Database;

// Which file the write-ahead log and its index beside a database path belong
// to. SQLite takes whatever log lies beside the path it opens; after a backup
// is moved onto the path, the old file's log is still there and would be read
// as the new file's (and checkpointed into it). A pool marks the log it opens
// with the identity of its file, and every connection looks at the log before
// its first read. Only what the log and the file hold is judged, never the
// file's times or mode (a touch, chmod, link or rename back leaves the log as
// good as it was): a log marked for another file, or one whose pages cannot
// have been copied into the file there now, or whose file changed in content
// while the log shows no copy since a connection about to write last looked,
// or bears another number (see `stampIn`) than the file the log's pages or
// that look were of (a file copied over the old one in place), is set aside
// under a name SQLite never reads, and the connection starts a log of its
// own. A log that holds committed pages and neither fits nor is proven
// foreign (no mark, on a file system without user attributes), that no other
// program has open, is left where it is, with the file, and the connection
// refused.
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

// How far the log has been copied into its file, as the log's index tells.
// In write-ahead-log mode only a checkpoint writes the file, and each one
// moves this before its first write: it marks the frames it is about to
// copy as attempted, then as copied once they are in the file, and a fresh
// start of the log takes new salts.
struct LogProgress {
    QByteArray salts;
    quint32 copied = 0;
    quint32 attempted = 0;
    // No copy under way, nor one broken off, which may go on writing.
    bool settled() const { return copied == attempted; }
    friend bool operator==(const LogProgress&, const LogProgress&) = default;
};
// Through the connection's own mapping of the index, for a connection in
// write-ahead-log mode (mapping it makes the index beside another file);
// none for a file with no page yet.
std::optional<LogProgress> logProgress(sqlite3* handle);

// A look at a file and its log: the log's progress, the file's header (its
// first 100 bytes, with the change counter and page count) and its size.
struct Sighting {
    LogProgress log;
    QByteArray header;
    qint64 size = 0;
    friend bool operator==(const Sighting&, const Sighting&) = default;
};
// Whether something other than a checkpoint wrote the file between two
// looks: its header or size changed while its log shows no copy begun since.
// `before` read the log first and the file next, `after` the other way
// round, so that a checkpoint writing the file between the two looks is in
// `after`'s log: the rule then never blames another connection's copy.
bool writtenOutsideTheLog(const Sighting& before, const Sighting& after);

// The number a planner file keeps in its header (the user version) from the
// start: drawn at random when the file is made, or when this build first
// migrates an older file, and never changed after. Zero for a
// file that has none yet. Two files made the same way and written alike
// have the same header but for it; a copy of one over the other in place is
// the other file, whatever its log shows.
quint32 stampIn(const QByteArray& header);
// Whether a file with header `now` is another than the one whose header was
// `seen`: `seen` bore a number and `now` bears another (or none).
bool isAnotherFile(const QByteArray& seen, const QByteArray& now);
// Gives the file its number unless it has one, within the caller's write
// transaction (so two programs stamping at once keep the first one's).
void stamp(Database& db);

// Notes on the log beside `path` what a connection about to write found
// (its `before`), for a program opening the path later to judge by.
void noteSighting(const QString& path, const Sighting& seen);

// The name a log or index set aside takes: its own name with the inode of the
// set-aside file, so the program that opened it can still find and remove it.
QString setAsideName(const QString& companion, const FileIdentity& identity);

// What the pages of a log tell of the file beside it: that the log can be
// this file's (the file's page 1 is a copy the log holds, or alike but for
// its counters to the one the log started from), that it cannot (another
// page size, or a page 1 whose change counter neither the log nor its start
// can have left there), or nothing either way. In write-ahead-log mode the
// file's page 1 is only ever the log's start or one of its copies.
enum class LogFit { Fits, Foreign, Unknown };
// `file` reads the file's bytes at an offset.
LogFit judgeLog(const QString& logPath, const std::function<QByteArray(qint64 offset, int length)>& file);

// Before the first read of a connection just opened on `path`: sets aside a
// log (with its index) that belongs to another file or does not fit this one:
// pages that cannot have been copied into the file there now, or a file
// written outside the log since a connection last noted a look at it. Throws
// DatabaseError when such a log cannot be moved out of the way, and when an
// unmarked log with committed pages, that no other program has open, tells
// nothing of the file (both are left as they are). Counts the connection as
// one of this process's on its file until `closed`.
void admit(sqlite3* handle, const QString& path);
void closed(sqlite3* handle);

// Marks the log beside `path` as the log of `file`.
void claim(const QString& path, const FileIdentity& file);

// For tests: a file system that keeps no user attributes, where no log can
// be marked or have a look noted on it.
void setMarksAvailable(bool available);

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
