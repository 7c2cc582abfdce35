#pragma once

#include "coding/KeyList.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril {

// One message of an assistant thread. One key list serves its row (table
// "ai_message") and the object the sync engine pulls and pushes. A message is
// identified by `id`; it has no equality of its own.
struct AIMessage {
    // The roles the system writes. `role` is free text: any other stored or
    // pulled role is read and kept as it is.
    struct Role {
        static inline const QString user = QStringLiteral("user");
        static inline const QString assistant = QStringLiteral("assistant");
        // Rows the system puts into a thread: ritual markers, the record of
        // tool actions.
        static inline const QString system = QStringLiteral("system");
    };

    QString id;
    QString sessionId;
    QString role;
    QString content;
    QDateTime timestamp;
    bool isPartial = false;  // a reply that did not finish; never pushed
    bool isSynced = false;   // the backend has it
    // Another message of the same thread that this one belongs to, such as
    // the reply whose tool actions a system row records.
    std::optional<QString> parentMessageId;
    std::optional<QDateTime> archivedAt;  // archived out of the live conversation

    static constexpr const char* tableName = "ai_message";
    static auto keys()
    {
        return std::make_tuple(field("id", &AIMessage::id), field("session_id", &AIMessage::sessionId),
            field("role", &AIMessage::role), field("content", &AIMessage::content),
            field("timestamp", &AIMessage::timestamp), field<OrFalse>("is_partial", &AIMessage::isPartial),
            field<OrFalse>("is_synced", &AIMessage::isSynced),
            field("parent_message_id", &AIMessage::parentMessageId),
            field("archived_at", &AIMessage::archivedAt));
    }
};

}  // namespace wendril
