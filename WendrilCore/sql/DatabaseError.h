#pragma once

#include <QString>

#include <stdexcept>

namespace wendril {

// An error of the database: SQLite's result code (extended where SQLite gave
// one), its message and the SQL that failed, when there was one.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(int code, const QString& message, const QString& sql = {});

    int code() const { return code_; }
    int primaryCode() const { return code_ & 0xff; }
    // Whether SQLite found the file damaged or not a database at all: no
    // retry of the same access can succeed.
    bool meansDamagedFile() const;
    const QString& message() const { return message_; }
    const QString& sql() const { return sql_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    int code_;
    QString message_;
    QString sql_;
};

}  // namespace wendril
