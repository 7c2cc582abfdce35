/*
 * Writes and reads the JSON record of a plan day before and after a change. Writing turns each
 * side into a UTC text or the "nil" marker, alone or merged into the caller's keys. Reading checks
 * the outer object first and then judges each side by itself, so one unreadable side leaves the
 * other usable.
 */
#include "models/ScheduleChangeDetails.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimeZone>

namespace wendril::ScheduleChangeDetails {

namespace {

const QString plannedAtKey = QStringLiteral("planned_at");
const QString fromKey = QStringLiteral("from");
const QString toKey = QStringLiteral("to");

QString side(const std::optional<QDateTime>& moment)
{
    // Only an absent moment becomes "nil". One that is present but invalid becomes an empty text,
    // so it is not mistaken for a cleared plan day.
    return moment ? formatDate(*moment) : noPlanDay;
}

RecordedScheduleValue readSide(const QJsonObject& plannedAt, const QString& key)
{
    // A missing key gives an undefined value, which the string test below turns away along with
    // null and numbers.
    const QJsonValue value = plannedAt.value(key);
    if (!value.isString())
        return RecordedScheduleValue::notRecorded();
    const QString text = value.toString();
    // Tested before the date, because parseDate refuses "nil" and the side would then count as not
    // recorded.
    if (text == noPlanDay)
        return RecordedScheduleValue::cleared();
    if (std::optional<QDateTime> moment = parseDate(text))
        return RecordedScheduleValue::date(*moment);
    return RecordedScheduleValue::notRecorded();
}

}  // namespace

QString formatDate(const QDateTime& moment)
{
    // An invalid moment gives an empty text, which reads back as not recorded
    // rather than as a made-up day.
    if (!moment.isValid())
        return {};
    // The "Z" is added by hand, so the conversion to UTC has to come first: 01:00:00 on 5 March at
    // +02:00 is written as 23:00:00Z on 4 March.
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> parseDate(const QString& text)
{
    // ASCII digits only, upper-case "T" and "Z", whole seconds.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    // The pattern checks only the shape. February 30 or hour 24 passes it and is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    // Group 7 is the "Z", groups 8 to 10 the sign, hours and minutes of an offset. The pattern
    // demands one or the other, so without a "Z" the offset groups are filled.
    if (!match.hasCaptured(7)) {
        const int hours = number(9), minutes = number(10);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (match.capturedView(8) == QLatin1String("-") ? -1 : 1);
    }
    // The clock time is first taken as UTC, then the offset is subtracted: 10:00:00+05:30 has an
    // offset of 19800 seconds and becomes 04:30:00 UTC.
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offsetSeconds);
}

QString json(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to)
{
    // Both sides are a date form or "nil": nothing to escape.
    return QStringLiteral(R"({"planned_at":{"from":"%1","to":"%2"}})").arg(side(from), side(to));
}

QString json(const std::optional<QDateTime>& from, const std::optional<QDateTime>& to, const QJsonObject& extra)
{
    // QJsonObject keeps its keys sorted, so the text lists them in order.
    QJsonObject details = extra;
    details.insert(plannedAtKey, QJsonObject{{fromKey, side(from)}, {toKey, side(to)}});
    const QByteArray text = QJsonDocument(details).toJson(QJsonDocument::Compact);
    // If serialising yields no text, the extra keys are dropped but the change is still recorded,
    // through the overload that formats its text directly.
    if (text.isEmpty())
        return json(from, to);
    return QString::fromUtf8(text);
}

RecordedScheduleChange parse(const std::optional<QString>& details)
{
    const RecordedScheduleChange nothing{RecordedScheduleValue::notRecorded(), RecordedScheduleValue::notRecorded()};
    if (!details)
        return nothing;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(details->toUtf8(), &error);
    // A JSON array parses without error, so the object test is needed as well.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return nothing;
    const QJsonValue plannedAt = document.object().value(plannedAtKey);
    if (!plannedAt.isObject())
        return nothing;
    return {readSide(plannedAt.toObject(), fromKey), readSide(plannedAt.toObject(), toKey)};
}

}  // namespace wendril::ScheduleChangeDetails
