#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace wendril {

// The one error a write throws by itself: what kind of failure it was, the
// sentence to show the user, the code that tools report, and whether trying
// again can help. Every failure that is not one of the named kinds (database
// errors above all) is `failed`, the only retryable kind, so a caller never
// has to look behind it; `unexpected` sorts them, naming a file that takes no
// writes at all.
class WriteError : public std::exception {
public:
    enum class Kind {
        NotFound,      // a record the write refers to is missing; payload: the message
        Refused,       // the task's home or a rule says no; payload: the sentence
        Invalid,       // the input breaks a rule; payload: the sentence
        TaskNotFound,  // the task id matched no row
        ReadOnly,      // the database file cannot be written; trying again cannot help
        Failed,        // anything else; the cause is not kept
    };

    static inline const QString taskNotFoundReason = QStringLiteral("No task found with that id.");
    static inline const QString failedReason = QStringLiteral("Couldn't save the change.");
    static inline const QString readOnlyReason =
        QStringLiteral("Couldn't save the change: the database file is read-only.");

    static WriteError notFound(const QString& message) { return WriteError(Kind::NotFound, message); }
    static WriteError refused(const QString& sentence) { return WriteError(Kind::Refused, sentence); }
    static WriteError invalid(const QString& sentence) { return WriteError(Kind::Invalid, sentence); }
    static WriteError taskNotFound() { return WriteError(Kind::TaskNotFound, taskNotFoundReason); }
    static WriteError failed() { return WriteError(Kind::Failed, failedReason); }
    static WriteError readOnly() { return WriteError(Kind::ReadOnly, readOnlyReason); }
    // The error for the exception being handled, one that is not a
    // WriteError: only call it inside a catch block. A database refusing
    // writes to a read-only file is `readOnly`, anything else `failed`.
    static WriteError unexpected();

    Kind kind() const { return kind_; }
    // The sentence for the user.
    const QString& reason() const { return reason_; }
    // The code for tools: "not_found", "refused", "validation" or "database".
    QString code() const
    {
        switch (kind_) {
        case Kind::NotFound:
        case Kind::TaskNotFound:
            return QStringLiteral("not_found");
        case Kind::Refused:
            return QStringLiteral("refused");
        case Kind::Invalid:
            return QStringLiteral("validation");
        case Kind::ReadOnly:
        case Kind::Failed:
            break;
        }
        return QStringLiteral("database");
    }
    bool retryable() const { return kind_ == Kind::Failed; }
    // The database refused or could not make the write (`readOnly`,
    // `failed`), rather than a rule or a missing record: what the window
    // tells in one place, where the view that started the write shows only
    // the rest.
    bool isDatabaseFailure() const { return kind_ == Kind::Failed || kind_ == Kind::ReadOnly; }

    const char* what() const noexcept override { return utf8_.constData(); }

    // The same kind and the same sentence: `taskNotFound` and a `notFound`
    // share a code but never compare equal.
    friend bool operator==(const WriteError& a, const WriteError& b)
    {
        return a.kind_ == b.kind_ && a.reason_ == b.reason_;
    }

private:
    WriteError(Kind kind, QString reason) : kind_(kind), reason_(std::move(reason)), utf8_(reason_.toUtf8()) {}

    Kind kind_;
    QString reason_;
    QByteArray utf8_;
};

}  // namespace wendril
