#pragma once

#include "coding/KeyList.h"
#include "coding/Records.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace wendril {

namespace ActivityLogCodecs {

// Text whose missing key or null means `Fallback::value()`; a value of
// another kind still fails. Always written, so a row or a push never relies
// on the reader's fallback.
template <class Fallback>
struct TextOr {
    using Value = QString;
    static QString read(const FieldInput& in) { return in.hasValue() ? Kinds::text(in) : Fallback::value(); }
    static SqlValue writeRow(const QString& v) { return v; }
    static std::optional<QJsonValue> writeJson(const QString& v) { return QJsonValue(v); }
};

// A missing actor or context means the person, by hand: the same defaults
// the table's columns have.
struct UserActor {
    static QString value() { return QStringLiteral("user"); }
};
struct ManualContext {
    static QString value() { return QStringLiteral("manual"); }
};

}  // namespace ActivityLogCodecs

// One event in a task's history: what happened to which task, who did it, in
// which flow, with optional details, and when. Local writes append these
// rows; past days, carry histories and the weekly review are rebuilt from
// them, and the sync moves them to and from the backend.
//
// One key list serves the row (table "activity_log") and the backend's
// activity object. Action, actor and context are free text: the constants
// below are the ones this system writes, and any other text is kept as it
// is. An event is identified by `id`; it has no equality of its own.
struct ActivityLog {
    struct Action {
        static inline const QString created = QStringLiteral("created");
        static inline const QString titleUpdated = QStringLiteral("title_updated");
        static inline const QString descriptionUpdated = QStringLiteral("description_updated");
        static inline const QString deadlineUpdated = QStringLiteral("deadline_updated");
        static inline const QString moved = QStringLiteral("moved");
        static inline const QString completed = QStringLiteral("completed");
        static inline const QString uncompleted = QStringLiteral("uncompleted");
        static inline const QString canceled = QStringLiteral("canceled");
        static inline const QString uncanceled = QStringLiteral("uncanceled");
        static inline const QString deleted = QStringLiteral("deleted");
        static inline const QString restored = QStringLiteral("restored");
        static inline const QString somedayToggled = QStringLiteral("someday_toggled");
        static inline const QString scheduled = QStringLiteral("scheduled");
        static inline const QString pinned = QStringLiteral("pinned");
        static inline const QString unpinned = QStringLiteral("unpinned");
        static inline const QString archived = QStringLiteral("archived");
        static inline const QString unarchived = QStringLiteral("unarchived");
    };

    struct Actor {
        static inline const QString user = QStringLiteral("user");  // the person, through any view or command
        static inline const QString ai = QStringLiteral("ai");      // the assistant's tools
    };

    struct Context {
        static inline const QString manual = QStringLiteral("manual");
        // One edit of several tasks at once (a selection, a drag of many).
        static inline const QString batch = QStringLiteral("batch");
        static inline const QString morningPlanning = QStringLiteral("morning_planning");
        static inline const QString eveningReview = QStringLiteral("evening_review");
        static inline const QString weeklyReview = QStringLiteral("weekly_review");
        static inline const QString inboxTriage = QStringLiteral("inbox_triage");
        static inline const QString workSession = QStringLiteral("work_session");
    };

    QString id;  // upper-case UUID when made here (`newId`)
    QString taskId;
    QString action;
    QString actor = Actor::user;
    QString context = Context::manual;
    std::optional<QString> details;  // a JSON object as text (`detailsJSON`); absent when there are none
    QDateTime timestamp;
    bool isSynced = false;  // local writers start at false; the sync sets it

    static constexpr const char* tableName = "activity_log";
    static auto keys()
    {
        return std::make_tuple(field("id", &ActivityLog::id), field("task_id", &ActivityLog::taskId),
            field("action", &ActivityLog::action),
            field<ActivityLogCodecs::TextOr<ActivityLogCodecs::UserActor>>("actor", &ActivityLog::actor),
            field<ActivityLogCodecs::TextOr<ActivityLogCodecs::ManualContext>>("context", &ActivityLog::context),
            field("details", &ActivityLog::details), field("timestamp", &ActivityLog::timestamp),
            field<OrFalse>("is_synced", &ActivityLog::isSynced));
    }

    // A new event id: a random UUID in upper case, unlike every other id made
    // on this device (`ClientIds::newId`, lower case).
    static QString newId();

    // An event made on this device: a new id, not yet synced.
    static ActivityLog makeLocal(const QString& taskId, const QString& action, const QString& actor,
        const QString& context, const std::optional<QString>& details, const QDateTime& timestamp);

    // The `details` text of a map: one compact JSON object, every object's
    // keys sorted. Values may be text, numbers, booleans, null and lists and
    // maps of those. Absent when a value has no JSON form (a date, a blob, a
    // NaN or infinite number, an unsigned number beyond the signed 64-bit
    // range), so nothing is stored that would read back differently.
    static std::optional<QString> detailsJSON(const QVariantMap& details);
};

}  // namespace wendril

WENDRIL_EXTERN_RECORD_FUNCTIONS(wendril::ActivityLog);
