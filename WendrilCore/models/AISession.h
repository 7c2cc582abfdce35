#pragma once

#include "coding/KeyList.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace wendril {

// One assistant chat thread. One key list serves its row (table "ai_session")
// and the object the sync engine pulls and pushes. A thread is identified by
// `id`; it has no equality of its own.
struct AISession {
    // The thread kinds the system writes. `type` is free text: a stored or
    // pulled kind outside these is read and kept as it is.
    struct SessionType {
        static inline const QString task = QStringLiteral("task");  // about one task; `taskId` names it
        static inline const QString ritual = QStringLiteral("ritual");  // the guided planning rituals
        static inline const QString conversation = QStringLiteral("conversation");
        // Older kinds, folded into "ritual" by the migrations; a backend may
        // still send them.
        static inline const QString weekly = QStringLiteral("weekly");
        static inline const QString work = QStringLiteral("work");
    };

    QString id;
    QString type;
    std::optional<QString> name;
    std::optional<QString> taskId;
    std::optional<QString> weekStart;  // the week a weekly thread covers
    QDateTime createdAt;
    QDateTime updatedAt;
    bool isDirty = false;  // a local change waits for the push

    static constexpr const char* tableName = "ai_session";
    static auto keys()
    {
        return std::make_tuple(field("id", &AISession::id), field("type", &AISession::type),
            field("name", &AISession::name), field("task_id", &AISession::taskId),
            field("week_start", &AISession::weekStart), field("created_at", &AISession::createdAt),
            field("updated_at", &AISession::updatedAt), field<OrFalse>("is_dirty", &AISession::isDirty));
    }
};

}  // namespace wendril
