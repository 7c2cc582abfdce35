/*
 * Carries out the day plan tools: JSON arguments become typed values, one DayPlanWrites call
 * changes the task, and the outcome goes back as JSON. scheduleTask and pinTask check the day
 * first, so a malformed one is answered before a transaction is opened; unpinTask takes no day.
 * All three hand a lambda to dayPlanWrite, which runs it through the context's writer and turns
 * the change or the exception into a ToolResult. Days travel as yyyy-MM-dd text and are held as
 * the start of that day in the context's time zone, so reading and writing them must use the same
 * zone.
 */
#include "writetools/DayPlanTools.h"

#include "models/ActivityLog.h"
#include "models/FollowUp.h"
#include "sql/DatabaseWriter.h"
#include "writetools/ToolOutput.h"

#include <functional>

namespace wendril {

namespace PemmoDayFormat {

std::optional<QDateTime> Formatter::date(const QString& text) const
{
    // The follow-up day rule is the same strict form: four, two and two
    // ASCII digits naming a real day.
    if (!FollowUpRules::isValidDay(text))
        return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        return std::nullopt;
    // Asks for the start of the day rather than 00:00, because in some zones the clock change
    // skips midnight.
    return day.startOfDay(timeZone);
}

QString Formatter::string(const QDateTime& moment) const
{
    // The zone is applied before the date is taken: 23:30 UTC on 4 March is already 5 March in a
    // zone two hours ahead.
    return moment.toTimeZone(timeZone).date().toString(QStringLiteral("yyyy-MM-dd"));
}

Formatter make(const QTimeZone& timeZone)
{
    return Formatter{timeZone};
}

}  // namespace PemmoDayFormat

namespace PemmoDayPlanToolInput {

// Has three outcomes: a day, no day, or an error. A missing, null or non-string value and blank
// text all mean no day; only text that does not start with a valid day is an error. The caller
// decides what no day stands for.
std::variant<std::optional<QDateTime>, InputError> day(
    const QJsonValue& value, const QString& field, const QTimeZone& timeZone)
{
    if (!value.isString())
        return std::optional<QDateTime>();
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return std::optional<QDateTime>();
    const PemmoDayFormat::Formatter formatter = PemmoDayFormat::make(timeZone);
    if (std::optional<QDateTime> parsed = formatter.date(text))
        return parsed;
    // Accepts a full timestamp by its first ten characters: "2026-03-05T18:00:00Z" gives 5 March.
    // The time and offset are dropped, not converted to timeZone.
    if (std::optional<QDateTime> parsed = formatter.date(text.left(10)))
        return parsed;
    return InputError{validationCode, field + dayMessageSuffix};
}

std::variant<Placement, InputError> placement(
    const QJsonValue& section, const QJsonValue& date, const QDateTime& today, const QTimeZone& timeZone)
{
    auto parsed = day(date, QStringLiteral("date"), timeZone);
    if (const InputError* error = std::get_if<InputError>(&parsed))
        return *error;
    const std::optional<QDateTime>& given = std::get<std::optional<QDateTime>>(parsed);
    const std::optional<QString> name = section.isString() ? std::optional<QString>(section.toString()) : std::nullopt;
    // No date means the today passed in. A section that is not a string is passed on as absent,
    // which leaves the choice to DayPlanWrites::section.
    return Placement{DayPlanWrites::section(name), given.value_or(today)};
}

}  // namespace PemmoDayPlanToolInput

namespace PemmoDayPlanToolOutput {

namespace {

// Separates a skipped write from one that had nothing to do. A skip gives success false and a
// reason; a write that found the task already as asked gives success true, changed false and
// unchanged true.
QJsonObject base(const DayPlanWrites::Change& change)
{
    QJsonObject result;
    result.insert(QStringLiteral("success"), !change.skipped.has_value());
    result.insert(QStringLiteral("changed"), change.changed);
    if (change.skipped || !change.changed)
        result.insert(QStringLiteral("unchanged"), true);
    if (change.skipped)
        result.insert(QStringLiteral("reason"), DayPlanWrites::reason(*change.skipped));
    return result;
}

// Gives an explicit null for no day, so the key stays in the reply and shows that the task has no
// planned day.
QJsonValue dayValue(const std::optional<QDateTime>& moment, const QTimeZone& timeZone)
{
    if (!moment)
        return QJsonValue::Null;
    return PemmoDayFormat::make(timeZone).string(*moment);
}

}  // namespace

QString name(DayPageSection section)
{
    switch (section) {
    case DayPageSection::big3:
        return QStringLiteral("big3");
    case DayPageSection::evening:
        return QStringLiteral("evening");
    // Leaves the switch for the shared return, so a value outside the listed cases also reads as
    // "other".
    case DayPageSection::other:
        break;
    }
    return QStringLiteral("other");
}

QJsonObject schedule(const DayPlanWrites::Change& change, const QTimeZone& timeZone)
{
    QJsonObject result = base(change);
    result.insert(QStringLiteral("planned_at"), dayValue(change.after.plannedAt, timeZone));
    // Read from the row after the write, so the reply tells where the task now is, also when the
    // write was skipped. The section key appears only when placed is true.
    const std::optional<DayPageSection> section = pinnedSection(change.after.pinnedType);
    result.insert(QStringLiteral("placed"), section.has_value());
    if (section)
        result.insert(QStringLiteral("section"), name(*section));
    return result;
}

QJsonObject pin(const DayPlanWrites::Change& change, const QTimeZone& timeZone)
{
    QJsonObject result = base(change);
    if (const std::optional<DayPageSection> section = pinnedSection(change.after.pinnedType))
        result.insert(QStringLiteral("section"), name(*section));
    result.insert(QStringLiteral("date"), dayValue(change.after.plannedAt, timeZone));
    // The section above comes from the saved row, so after an overflow it tells where the task
    // landed rather than what was asked for; these two keys explain the difference.
    if (change.overflowed) {
        result.insert(QStringLiteral("big3_full"), true);
        result.insert(QStringLiteral("message"), big3FullMessage);
    }
    return result;
}

// The order of the tests matters: an absent change is not_found, and a change that altered nothing
// is unchanged even if it is marked as overflowed. Only an effective change can report big3_full
// or ok.
QString batchStatus(const std::optional<DayPlanWrites::Change>& change)
{
    if (!change)
        return QStringLiteral("not_found");
    if (!change->changed)
        return QStringLiteral("unchanged");
    return change->overflowed ? QStringLiteral("big3_full") : QStringLiteral("ok");
}

QString json(const QJsonObject& dictionary)
{
    return ToolJson::text(dictionary);
}

}  // namespace PemmoDayPlanToolOutput

namespace DayPlanTools {

namespace {

using Write = std::function<DayPlanWrites::Change(Database&)>;

// One tool write in one transaction: a throw anywhere rolls back the task
// row and its history row together.
ToolResult dayPlanWrite(const ToolContext& context, bool pinning, const Write& body)
{
    try {
        // The reply is built after write has returned, so it describes a finished transaction. A
        // skip is no exception: it arrives as a normal Change, and its flag is passed along with
        // the reply.
        const DayPlanWrites::Change change = context.writer.write([&](Database& db) { return body(db); });
        return ToolJson::result(pinning ? PemmoDayPlanToolOutput::pin(change, context.timeZone)
                                        : PemmoDayPlanToolOutput::schedule(change, context.timeZone),
            change.skipped.has_value());
    } catch (const DayPlanWrites::WriteError& error) {
        if (error.kind() == WriteError::Kind::TaskNotFound)
            return ToolJson::failed(WriteError::taskNotFoundReason, QStringLiteral("not_found"), false);
        // retryable holds only for the Failed kind, so a refusal, invalid input or a read-only
        // database is reported as not worth repeating.
        return ToolJson::failed(error.reason(), error.code(), error.retryable());
    } catch (...) {
        // Whatever else is thrown inside the try becomes a failure result too, without its cause.
        return ToolJson::unexpectedFailure();
    }
}

ToolResult validationFailure(const PemmoDayPlanToolInput::InputError& error)
{
    return ToolJson::failed(error.message, PemmoDayPlanToolInput::validationCode, false);
}

}  // namespace

ToolResult scheduleTask(const QJsonObject& input, const ToolContext& context)
{
    // Checked before the id is read, so when both arguments are bad the day is what gets reported.
    auto parsed = PemmoDayPlanToolInput::day(input.value(QStringLiteral("planned_at")), QStringLiteral("planned_at"),
        context.timeZone);
    if (const auto* error = std::get_if<PemmoDayPlanToolInput::InputError>(&parsed))
        return validationFailure(*error);
    const std::optional<QDateTime> day = std::get<std::optional<QDateTime>>(parsed);
    const QString id = ToolArguments::requiredString(input, QStringLiteral("task_id"));
    // Read once, before the transaction, so whichever branch runs stamps the moment the tool was
    // called, not the moment the writer became free.
    const QDateTime now = context.clock.now();
    const Calendar calendar = context.calendar();
    // Capturing by reference works because dayPlanWrite needs the body's Change before it can
    // return, so these locals outlive the lambda.
    return dayPlanWrite(context, false, [&](Database& db) {
        // Without a day the task leaves the plan but keeps its Someday flag;
        // notes and finished tasks may be cleared too.
        if (!day)
            return DayPlanWrites::unplan(db, id, DayPlanWrites::SomedayFlag::keep, WriteOrigin::assistant(now));
        return DayPlanWrites::nominate(db, id, *day, WriteOrigin::assistant(now), calendar);
    });
}

ToolResult pinTask(const QJsonObject& input, const ToolContext& context)
{
    // The default day is context.today, while the write is stamped with the clock's now below; the
    // two are separate inputs.
    auto parsed = PemmoDayPlanToolInput::placement(input.value(QStringLiteral("section")),
        input.value(QStringLiteral("date")), context.today, context.timeZone);
    if (const auto* error = std::get_if<PemmoDayPlanToolInput::InputError>(&parsed))
        return validationFailure(*error);
    const PemmoDayPlanToolInput::Placement placement = std::get<PemmoDayPlanToolInput::Placement>(parsed);
    const QString id = ToolArguments::requiredString(input, QStringLiteral("task_id"));
    const QDateTime now = context.clock.now();
    const Calendar calendar = context.calendar();
    // Passing true selects the pin form of the reply, with date and the big3_full keys instead of
    // planned_at and placed.
    return dayPlanWrite(context, true, [&](Database& db) {
        // At the end of the section; a task the full Big 3 cannot take goes
        // to the top of Other.
        return DayPlanWrites::place(db, id, placement.section, placement.day, std::nullopt, 0,
            WriteOrigin::assistant(now), std::nullopt, calendar);
    });
}

ToolResult unpinTask(const QJsonObject& input, const ToolContext& context)
{
    const QString id = ToolArguments::requiredString(input, QStringLiteral("task_id"));
    const QDateTime now = context.clock.now();
    // Passing false gives the same reply form as scheduling: planned_at shows the day left on the
    // task, and placed shows whether it still has a section.
    return dayPlanWrite(context, false, [&](Database& db) {
        return DayPlanWrites::unplace(db, id, WriteOrigin::assistant(now));
    });
}

}  // namespace DayPlanTools

}  // namespace wendril
