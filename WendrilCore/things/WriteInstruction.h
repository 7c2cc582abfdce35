#pragma once

#include "things/ThingsModel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace wendril {

// What the backend asks the bridge to write into Things 3, and the file of
// writes that wait. Objects use the snake_case keys given with each field;
// decoding throws DecodingError on a missing required key or a wrong type.

struct WriteInstructionCreate {
    QString wendrilTaskId;                 // "wendril_task_id"
    QString title;                         // "title"
    std::optional<QString> notes;          // "notes"
    std::optional<QString> deadline;       // "deadline"
    std::optional<QString> whenDate;       // "when_date"
    std::optional<QString> projectUuid;    // "project_uuid"

    QJsonObject toJson() const;
    static WriteInstructionCreate fromJson(const QJsonObject& object);
    friend bool operator==(const WriteInstructionCreate&, const WriteInstructionCreate&) = default;
};

struct WriteInstructionUpdate {
    // What the backend last saw in Things, to tell the user's own changes there
    // from values the planner may overwrite.
    struct Expected {
        QString title;
        QString notes;
        std::optional<ThingsDeadline> deadlineAt;  // tri-state "deadline_at"
        std::optional<QString> status;

        QJsonObject toJson() const;
        static Expected fromJson(const QJsonObject& object);
        friend bool operator==(const Expected&, const Expected&) = default;
    };

    QString uuid;
    std::optional<QString> wendrilTaskId;
    std::optional<QString> title;
    std::optional<QString> notes;
    std::optional<QString> deadline;
    std::optional<QString> whenDate;
    std::optional<QString> projectUuid;
    // Absent: leave the deadline alone; null (the empty deadline): clear it;
    // a text: set it to that instant's day.
    std::optional<ThingsDeadline> deadlineAt;
    std::optional<QString> status;
    std::optional<Expected> expected;

    QJsonObject toJson() const;
    static WriteInstructionUpdate fromJson(const QJsonObject& object);
    friend bool operator==(const WriteInstructionUpdate&, const WriteInstructionUpdate&) = default;
};

struct WriteInstructionUpdateProject {
    QString uuid;
    std::optional<QString> wendrilProjectId;
    QString title;

    QJsonObject toJson() const;
    static WriteInstructionUpdateProject fromJson(const QJsonObject& object);
    friend bool operator==(const WriteInstructionUpdateProject&, const WriteInstructionUpdateProject&) = default;
};

// Six lists of single writes; all six keys are written, and all but
// "update_project" are required on decoding.
struct WriteInstruction {
    std::vector<WriteInstructionCreate> create;
    QStringList complete;
    QStringList uncomplete;
    std::vector<WriteInstructionUpdate> update;
    QStringList deleteIds;  // "delete"
    std::vector<WriteInstructionUpdateProject> updateProject;

    int totalCount() const;
    bool isEmpty() const { return totalCount() == 0; }

    QJsonObject toJson() const;
    static WriteInstruction fromJson(const QJsonObject& object);
    friend bool operator==(const WriteInstruction&, const WriteInstruction&) = default;
};

// One pending single write of the queue file.
struct WriteQueueItem {
    enum class Action { Create, Complete, Uncomplete, Update, Delete, UpdateProject };

    // "create", "complete", "uncomplete", "update", "delete", "update_project".
    static QString text(Action action);
    static std::optional<Action> actionFrom(const QString& text);

    QString id;         // an upper-case UUID
    Action action = Action::Complete;
    QByteArray payload;  // the single write's JSON, Base64 on disk
    QString timestamp;   // ISO 8601 in UTC without fractional seconds

    QJsonObject toJson() const;
    static WriteQueueItem fromJson(const QJsonObject& object);
    friend bool operator==(const WriteQueueItem&, const WriteQueueItem&) = default;
};

// The file "things-write-queue.json".
struct WriteQueueFile {
    qint64 schemaVersion = 1;
    std::vector<WriteQueueItem> items;
    QStringList acks;  // "write_back_acks": absent or null reads as none

    QJsonObject toJson() const;
    static WriteQueueFile fromJson(const QJsonObject& object);
};

// The tri-state "deadline_at": absent leaves the key out, the empty deadline
// writes null, a day or instant its text. Reading: absent is none, null the
// empty deadline, a text that text; anything else throws DecodingError.
namespace ThingsDeadlineJson {
void write(QJsonObject& object, const std::optional<ThingsDeadline>& deadline);
std::optional<ThingsDeadline> read(const QJsonObject& object);
}  // namespace ThingsDeadlineJson

}  // namespace wendril
