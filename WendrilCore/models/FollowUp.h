#pragma once

#include "coding/KeyList.h"
#include "coding/Records.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace wendril {

// Where a follow-up stands. Rows and JSON carry its raw text; "cancelled" is
// spelt the British way on both.
enum class FollowUpState { Open, Done, Cancelled };

namespace FollowUpStates {

inline constexpr std::array<FollowUpState, 3> allCases = {
    FollowUpState::Open, FollowUpState::Done, FollowUpState::Cancelled};

QString rawValue(FollowUpState state);  // "open", "done", "cancelled"
// The state whose raw text is exactly `raw` (case-sensitive), else absent.
std::optional<FollowUpState> fromRawValue(const QString& raw);

}  // namespace FollowUpStates

// A value that has to be a state: any other text fails it.
template <>
struct ValueCodec<FollowUpState> {
    static FollowUpState read(const FieldInput& in);
    static SqlValue writeRow(FollowUpState v) { return FollowUpStates::rawValue(v); }
    static QJsonValue writeJson(FollowUpState v) { return FollowUpStates::rawValue(v); }
};

// The lenient keys of follow-ups. Only a follow-up without its own id or its
// task's id (or with a user id of the wrong kind) is refused; anything else
// the backend sends arrives, with the neutral value where a key could not be
// read, so one odd follow-up never stops a pull.
namespace FollowUpCodecs {

// Missing, null, not text, or a text of no state: open.
using StateOrOpen = LenientOr<FollowUpState, FollowUpState::Open>;

// Missing, null or unreadable: the moment of decoding.
struct TimestampOrNow {
    using Value = QDateTime;
    static QDateTime read(const FieldInput& in);
    static SqlValue writeRow(const QDateTime& v) { return ValueCodec<QDateTime>::writeRow(v); }
    static std::optional<QJsonValue> writeJson(const QDateTime& v) { return ValueCodec<QDateTime>::writeJson(v); }
};

}  // namespace FollowUpCodecs

// A task waiting on a person, with the day to chase them. While it is open
// the task stays quiet in the day lists until that day.
//
// One key list serves its row (table "follow_up") and the backend's
// follow-up object.
struct FollowUp {
    QString id;
    std::optional<QString> userId;
    QString taskId;
    QString personName;  // stored trimmed and at most 100 characters long
    QString followUpOn;  // the day to chase, "yyyy-MM-dd"
    FollowUpState state = FollowUpState::Open;
    std::optional<QString> note;
    QDateTime createdAt;
    std::optional<QDateTime> updatedAt;  // the backend's time of the last change
    bool isDirty = false;                // a local change waits for the push
    bool isNew = false;                  // not yet created on the backend
    std::optional<QDateTime> deletedAt;  // a tombstone until the deletion is pushed
    bool createdByParse = false;         // opened from a waiting marker in the title
    // When a create of it first left the device; the backend may have it
    // from then on, even while it is still new here (the answer was lost).
    std::optional<QDateTime> createSentAt;

    static constexpr const char* tableName = "follow_up";
    static auto keys()
    {
        using namespace FollowUpCodecs;
        return std::make_tuple(field("id", &FollowUp::id), field<StateOrOpen>("state", &FollowUp::state),
            field<Lenient<QString>>("note", &FollowUp::note), field("user_id", &FollowUp::userId),
            field("task_id", &FollowUp::taskId), field<LenientOrEmpty<QString>>("person_name", &FollowUp::personName),
            field<LenientOrEmpty<QString>>("follow_up_on", &FollowUp::followUpOn),
            field<TimestampOrNow>("created_at", &FollowUp::createdAt),
            field<LenientTimestamp>("updated_at", &FollowUp::updatedAt),
            field<LenientOrFalse>("is_dirty", &FollowUp::isDirty),
            field<LenientOrFalse>("is_new", &FollowUp::isNew),
            field<LenientTimestamp>("deleted_at", &FollowUp::deletedAt),
            field<LenientOrFalse>("created_by_parse", &FollowUp::createdByParse),
            // The device's own bookkeeping: a column, never backend JSON.
            FieldKey<FollowUp, std::optional<QDateTime>, LenientTimestamp, KeyUse::Column>{
                "create_sent_at", &FollowUp::createSentAt});
    }
    friend bool operator==(const FollowUp&, const FollowUp&) = default;

    // The pieces of the title of the row that brings a waiting task back.
    static inline const QString returnRowTitlePrefix = QStringLiteral("Follow up with ");
    static inline const QString returnRowTitleSeparator = QStringLiteral(": ");

    // Open and not deleted.
    bool isOpen() const { return state == FollowUpState::Open && !deletedAt; }
    bool isTombstoned() const { return deletedAt.has_value(); }
    // False only for one made here whose create was never sent.
    bool mayExistOnServer() const { return !isNew || createSentAt.has_value(); }
    // Open, and its day is `day` ("yyyy-MM-dd") or earlier.
    bool isDue(const QString& day) const;
    // "Follow up with <person>: <task title>", nothing trimmed.
    QString returnRowTitle(const QString& taskTitle) const;

    // Whether the two agree on what a push sends (task, person, day, state,
    // note) and on the deletion: a stored follow-up that still matches what
    // was sent needs no further push.
    bool hasSamePushedContent(const FollowUp& other) const;
};

size_t qHash(const FollowUp& followUp, size_t seed = 0);

// Person names and follow-up days.
namespace FollowUpRules {

// Longest person name after trimming, in characters as the user sees them
// (an accented letter or an emoji is one).
inline constexpr int maxPersonNameLength = 100;
// Days from the active day to the default follow-up day; chasing counts the
// same.
inline constexpr int defaultDaysOut = 7;
// Days out for a follow-up opened from a waiting marker in a title.
inline constexpr int parsedDaysOut = 3;

// The name trimmed of white space and line breaks, case and inner spaces
// kept; absent when that is empty or longer than `maxPersonNameLength`.
std::optional<QString> normalizedPersonName(const QString& raw);

// Exactly "yyyy-MM-dd" in ASCII digits naming a real Gregorian day (any
// year, 0000 included).
bool isValidDay(const QString& day);

// `daysOut` days after the active day of `date` (which is still yesterday
// before 05:00), as "yyyy-MM-dd".
QString defaultDay(const QDateTime& date, int daysOut, const Calendar& calendar);

// `daysOut` days after `day`, or after the active day of `now` when that is
// later, so a day in the past is never chased from the past. An invalid
// `day` gives `defaultDay(now, daysOut)`.
QString dayAfter(const QString& day, int daysOut, const QDateTime& now, const Calendar& calendar);

// The day a due follow-up moves to: the picked day when there is one (given
// back unchecked), else `defaultDaysOut` days after `day` as `dayAfter`.
QString chaseDay(const QString& day, const std::optional<QString>& picked, const QDateTime& now,
    const Calendar& calendar);

}  // namespace FollowUpRules

// Person names suggested from earlier follow-ups. Names compare in lower case
// (Unicode default case mapping, whatever the user's language).
namespace FollowUpPeople {

// The distinct names of the follow-ups, newest first (by creation time, then
// by larger id), trimmed, each in the case of its newest use; names that are
// blank or too long are skipped. At most `limit` names.
QStringList history(const std::vector<FollowUp>& followUps, int limit);

// The names that begin with the trimmed query, then those that only contain
// it, each group in the given order; a blank query gives all names.
QStringList matches(const QString& query, const QStringList& names);

}  // namespace FollowUpPeople

}  // namespace wendril

WENDRIL_EXTERN_RECORD_FUNCTIONS(wendril::FollowUp);
