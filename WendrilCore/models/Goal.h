#pragma once

#include "coding/KeyList.h"
#include "coding/Records.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>

namespace wendril {

// Where the user stands with a goal. Rows and JSON carry its raw text.
enum class GoalStatus { Open, Done, Dropped };

namespace GoalStatuses {

inline constexpr std::array<GoalStatus, 3> allCases = {GoalStatus::Open, GoalStatus::Done, GoalStatus::Dropped};

QString rawValue(GoalStatus status);  // "open", "done", "dropped"
// The status whose raw text is exactly `raw` (case-sensitive), else absent.
std::optional<GoalStatus> fromRawValue(const QString& raw);

}  // namespace GoalStatuses

// A value that has to be a status: any other text fails it.
template <>
struct ValueCodec<GoalStatus> {
    static GoalStatus read(const FieldInput& in);
    static SqlValue writeRow(GoalStatus v) { return GoalStatuses::rawValue(v); }
    static QJsonValue writeJson(GoalStatus v) { return GoalStatuses::rawValue(v); }
};

// The lenient keys of goals. Backends that predate the goal model send goals
// without these fields, or with values of another shape; such a goal must
// still arrive, with the neutral value in place of what could not be read.
namespace GoalCodecs {

// Missing, null, not text, or a text of no status: open.
using StatusOrOpen = LenientOr<GoalStatus, GoalStatus::Open>;

}  // namespace GoalCodecs

// Something the user means to reach within a year, or some day (no year). It
// belongs to one pillar or none; tasks and projects link to it by id.
//
// One key list serves its row (table "goal") and the backend's goal object.
// `hasModelFields` says whether the decoded input carried "status": a goal
// from a backend without the goal model has none, and its status, year,
// focus, notes, order and close time must not overwrite the stored ones.
// A goal read from its row always has it.
struct Goal {
    QString id;
    std::optional<QString> userId;
    std::optional<QString> folderId;  // its pillar; absent: no pillar
    QString description;              // the title as the user wrote it
    GoalStatus status = GoalStatus::Open;
    std::optional<qint64> year;  // absent: a someday goal
    bool isFocus = false;
    std::optional<QString> notes;
    std::optional<double> sortIndex;     // ascending among the goals
    std::optional<QDateTime> closedAt;   // when marked done or dropped
    QDateTime createdAt;
    std::optional<QDateTime> updatedAt;  // the backend's time of the last change
    bool isDirty = false;                // a local change waits for the push
    bool isNew = false;                  // not yet created on the backend
    std::optional<QDateTime> deletedAt;  // a tombstone until the deletion is pushed
    bool hasModelFields = true;          // never stored, never sent

    static constexpr const char* tableName = "goal";
    static auto keys()
    {
        return std::make_tuple(field("id", &Goal::id), field("description", &Goal::description),
            field<GoalCodecs::StatusOrOpen>("status", &Goal::status), presence("status", &Goal::hasModelFields),
            field<Lenient<qint64>>("year", &Goal::year), field("notes", &Goal::notes),
            field("user_id", &Goal::userId), field("folder_id", &Goal::folderId),
            field<LenientOrFalse>("is_focus", &Goal::isFocus),
            field<Lenient<double>>("sort_index", &Goal::sortIndex),
            field("closed_at", &Goal::closedAt), field("created_at", &Goal::createdAt),
            field("updated_at", &Goal::updatedAt), field<OrFalse>("is_dirty", &Goal::isDirty),
            field<OrFalse>("is_new", &Goal::isNew), field("deleted_at", &Goal::deletedAt));
    }
    friend bool operator==(const Goal&, const Goal&) = default;

    // Open, whether or not it is deleted.
    bool isOpen() const { return status == GoalStatus::Open; }
    // The title is empty once trimmed of white space and line breaks.
    bool isBlank() const;
    bool isTombstoned() const { return deletedAt.has_value(); }

    // Whether the two agree on what a push sends (title, pillar, status,
    // year, focus, notes, order) and on the deletion: a stored goal that
    // still matches what was sent needs no further push.
    bool hasSamePushedContent(const Goal& other) const;

    // The same goal under the id the backend gave it.
    Goal withId(const QString& newId) const;
};

size_t qHash(const Goal& goal, size_t seed = 0);

// The mark that the user finished a review of their goals; the newest one
// dates the last review. Row: table "goal_review".
struct GoalReview {
    QString id;
    QDateTime reviewedAt;
    bool isNew = false;  // not yet created on the backend

    static constexpr const char* tableName = "goal_review";
    static auto keys()
    {
        return std::make_tuple(field("id", &GoalReview::id), field("reviewed_at", &GoalReview::reviewedAt),
            field<OrFalse>("is_new", &GoalReview::isNew));
    }
    friend bool operator==(const GoalReview&, const GoalReview&) = default;
};

size_t qHash(const GoalReview& review, size_t seed = 0);

// The backend's answer to creating a goal review. Reading it never fails: an
// answer without a readable review under "data" simply has none, and the
// review stays waiting for the next push.
struct GoalReviewCreateResponse {
    std::optional<GoalReview> review;

    static auto keys()
    {
        return std::make_tuple(
            jsonOnly<Lenient<GoalReview>>("data", &GoalReviewCreateResponse::review));
    }

    // Any JSON value; one that is not an object has no review.
    static GoalReviewCreateResponse decode(const QJsonValue& answer);
    // The answer's body; text that is not a JSON object has no review.
    static GoalReviewCreateResponse decode(const QByteArray& body);
};

}  // namespace wendril

WENDRIL_EXTERN_RECORD_FUNCTIONS(wendril::Goal);
