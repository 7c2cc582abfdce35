#pragma once

#include "sql/DatabaseWriter.h"

#include <QString>

#include <memory>
#include <optional>

namespace wendril {

class DatabasePool;

// The planner database the command-line server serves, followed by its path.
// An agent may keep the server running for days while the user deletes the
// file, moves a backup over it, or signs in to another account (which removes
// it and makes a new database there). Reads and writes go to a pool on the
// file that the path named at the last `follow`. The server never observes
// its data, so live observations here see their first value only.
class ServedDatabase final : public DatabaseWriter {
public:
    // Opens the file only when it is a planner database, and never creates
    // one; throws DatabaseError otherwise.
    explicit ServedDatabase(QString path);
    ~ServedDatabase() override;

    const QString& path() const { return path_; }

    // Makes sure the file served is the one the path names: when it is not,
    // closes the old one (which takes its log away from the path, so it can
    // never be read as the new file's) and serves the planner database there
    // now. Returns the sentence for the agent when there is none; every
    // later call tries again.
    std::optional<QString> follow();

    // Whether the file served has left its path since the last `follow`, or
    // a write found it rewritten in place; a write meanwhile may have gone
    // to a file nobody will open again.
    bool isDisplaced() const;

    static QString unavailableMessage(const QString& path);
    static QString displacedDuringCallMessage(const QString& path);

protected:
    void runWrite(const std::function<void(Database&)>& body, bool inTransaction) override;
    void runRead(const std::function<void(Database&)>& body) override;

private:
    QString path_;
    std::unique_ptr<DatabasePool> pool_;
};

}  // namespace wendril
