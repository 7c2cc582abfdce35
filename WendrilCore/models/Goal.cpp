/*
 * Converts goal statuses to and from raw text, compares and hashes goals, and decodes the reply to
 * a new review. Reading a status searches allCases through rawValue, so one switch defines both
 * directions. Reply bytes become an object before the key list reads them; input that yields no
 * object gives an empty response.
 */
#include "models/Goal.h"

#include "coding/Hashing.h"

#include <QHashFunctions>
#include <QJsonDocument>
#include <QJsonParseError>

namespace wendril {

namespace GoalStatuses {

QString rawValue(GoalStatus status)
{
    switch (status) {
    case GoalStatus::Open: return QStringLiteral("open");
    case GoalStatus::Done: return QStringLiteral("done");
    case GoalStatus::Dropped: return QStringLiteral("dropped");
    }
    return QStringLiteral("open");
}

std::optional<GoalStatus> fromRawValue(const QString& raw)
{
    // A status left out of allCases could still be written but would never be read back.
    for (GoalStatus status : allCases) {
        if (raw == rawValue(status))
            return status;
    }
    return std::nullopt;
}

}  // namespace GoalStatuses

GoalStatus ValueCodec<GoalStatus>::read(const FieldInput& in)
{
    const QString raw = Kinds::text(in);
    if (std::optional<GoalStatus> status = GoalStatuses::fromRawValue(raw))
        return *status;
    in.fail(QStringLiteral("\"%1\" is not a goal status").arg(raw));
}

bool Goal::isBlank() const
{
    return description.trimmed().isEmpty();
}

bool Goal::hasSamePushedContent(const Goal& other) const
{
    // A pushed field missing here would let an edit to it pass as already sent. Absent notes and
    // present but empty notes count as different.
    return description == other.description && folderId == other.folderId && status == other.status
        && year == other.year && isFocus == other.isFocus && notes == other.notes && sortIndex == other.sortIndex
        && deletedAt == other.deletedAt;
}

Goal Goal::withId(const QString& newId) const
{
    Goal copy = *this;
    // Everything else is carried over, isNew and isDirty included, so changing those is up to the
    // caller.
    copy.id = newId;
    return copy;
}

size_t qHash(const Goal& goal, size_t seed)
{
    return Coding::hash(goal, seed);
}

size_t qHash(const GoalReview& review, size_t seed)
{
    return qHashMulti(seed, review.id, review.reviewedAt, review.isNew);
}

GoalReviewCreateResponse GoalReviewCreateResponse::decode(const QJsonValue& answer)
{
    if (!answer.isObject())
        return {};
    // Every key is lenient, so decoding an object cannot fail.
    return Coding::fromJson<GoalReviewCreateResponse>(answer.toObject());
}

GoalReviewCreateResponse GoalReviewCreateResponse::decode(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    return decode(QJsonValue(document.object()));
}

}  // namespace wendril

WENDRIL_INSTANTIATE_RECORD_FUNCTIONS(wendril::Goal);
