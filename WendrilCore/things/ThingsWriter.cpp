/*
 * Turns write instructions into short JavaScript sources for Things 3, has the runner execute them
 * one at a time, and turns what comes back into outcomes. executeInstructions splits an
 * instruction into steps of one entry; run picks the write for a step, the script builders produce
 * its source, and runner_, by default runScript, answers with output, a failure or a timeout. A
 * script reports through its last expression, which the host prints, and signals a refused value
 * by throwing. The builders and plan are static and hold no state; the runner, the zone and the
 * running check are set at construction.
 */
#include "things/ThingsWriter.h"

#include "things/ThingsDates.h"
#include "things/ThingsDetector.h"
#include "things/OneDelivery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <coroutine>
#include <memory>

namespace wendril {

namespace {

QString utf8(const QByteArray& bytes)
{
    // Undecodable output reads as no text.
    const QString text = QString::fromUtf8(bytes);
    // Invalid bytes decode to U+FFFD, which encodes back to other bytes than those read, so the
    // round trip shows the damage.
    return text.toUtf8() == bytes ? text : QString();
}

}  // namespace

// These names are written into the update script and come back in its "changed" and "skipped"
// lists and in its error text, so renaming one changes what callers of updateTask receive.
QString ThingsWriter::FieldWrite::name(Field field)
{
    switch (field) {
    case Field::Title: return QStringLiteral("title");
    case Field::Notes: return QStringLiteral("notes");
    case Field::Deadline: return QStringLiteral("deadline");
    case Field::Status: return QStringLiteral("status");
    }
    return {};
}

// Strict on purpose of the two lists: {"changed":["title"],"skipped":[]} is read, while a missing
// key, a value that is not an array or a single element that is not a string rejects the whole
// answer. Other keys are ignored.
std::optional<ThingsWriter::UpdateOutcome> ThingsWriter::UpdateOutcome::fromJson(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto names = [&](const char* key) -> std::optional<QStringList> {
        // A missing key gives an undefined value, which is not an array, so it is rejected like a
        // wrong type.
        const QJsonValue value = object.value(QLatin1String(key));
        if (!value.isArray())
            return std::nullopt;
        QStringList list;
        for (const QJsonValue& element : value.toArray()) {
            if (!element.isString())
                return std::nullopt;
            list.append(element.toString());
        }
        return list;
    };
    const std::optional<QStringList> changed = names("changed");
    const std::optional<QStringList> skipped = names("skipped");
    if (!changed || !skipped)
        return std::nullopt;
    return UpdateOutcome{*changed, *skipped};
}

// Without a fixed zone, run asks for the system's zone at each update, so a change of zone takes
// effect while the writer lives.
ThingsWriter::ThingsWriter()
    : ThingsWriter(
          [](QString script) { return runScript(std::move(script), scriptTimeout); }, std::nullopt,
          [] { return ThingsDetector().isThingsRunning(); })
{
}

ThingsWriter::ThingsWriter(Runner runner, std::optional<QTimeZone> timeZone, RunningCheck isThingsRunning)
    : runner_(std::move(runner)), timeZone_(std::move(timeZone)), isThingsRunning_(std::move(isThingsRunning))
{
    // The check is an optional argument; calling an empty std::function would throw, so
    // pingPermission relies on this default.
    if (!isThingsRunning_)
        isThingsRunning_ = [] { return ThingsDetector().isThingsRunning(); };
}

// Needs a running event loop, since the process signals and the timer supply the result. The
// process has no parent and deletes itself, either when it has finished or when it could not
// start.
QCoro::Task<ThingsWriter::ScriptResult> ThingsWriter::runScript(
    QString script, std::chrono::milliseconds timeout, ScriptHost host)
{
    OneDelivery<ScriptResult> delivery;
    auto* process = new QProcess();
    // The handlers capture this state and not the delivery, which lives in the coroutine's frame.
    const auto state = delivery.state();
    QObject::connect(process, &QProcess::finished, process, [process, state](int exitCode, QProcess::ExitStatus status) {
        const QString output = utf8(process->readAllStandardOutput()).trimmed();
        const QString error = utf8(process->readAllStandardError());
        // Both tests are needed: a killed or crashed host has no meaningful exit code, and a
        // script that throws ends normally but with a code other than 0.
        if (status == QProcess::NormalExit && exitCode == 0)
            OneDelivery<ScriptResult>::deliverTo(state, ScriptResult::output(output));
        else
            OneDelivery<ScriptResult>::deliverTo(state, ScriptResult::failed(error));
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, state](QProcess::ProcessError error) {
        // A host that fails to start emits no finished signal, so this handler must deliver and
        // delete. Other errors, such as a crash, are left to the finished handler; acting here too
        // would report them twice.
        if (error != QProcess::FailedToStart)
            return;
        OneDelivery<ScriptResult>::deliverTo(state, ScriptResult::failed(process->errorString()));
        process->deleteLater();
    });
    // With the process as context, the timer does nothing once the process is deleted. The state
    // check covers the gap between its end and the deferred deletion.
    QTimer::singleShot(timeout, process, [process, state] {
        if (process->state() == QProcess::NotRunning)
            return;
        // Delivered before the kill, because the killed process still emits finished, and that
        // handler delivers a failure; the timeout has to come first to be the result.
        OneDelivery<ScriptResult>::deliverTo(state, ScriptResult::timedOut());
        process->kill();
    });
    // Started only after the handlers are connected, so that an early failure to start is not
    // missed.
    process->start(host.program, host.arguments);
    // Buffered until the host runs; closing the channel ends its input.
    process->write(script.toUtf8());
    // The host reads its script up to the end of input; with the channel left open it would wait
    // until the time limit.
    process->closeWriteChannel();
    co_return co_await delivery;
}

// A JSON document holds an array or an object, not a bare string, so the text is wrapped in an
// array and the brackets cut off again: say "hi" becomes ["say \"hi\""] and then "say \"hi\"". A
// null string comes out as an empty literal.
QString ThingsWriter::jsQuote(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    if (array.size() >= 2 && array.startsWith('[') && array.endsWith(']'))
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    QString escaped = text;
    // Backslashes must go first. Done after the quotes, this would double the backslash just added
    // before a quote, and the quote would end the literal early.
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Notes are passed on even when empty, whereas an empty deadline, start date or project id counts
// as not given. Without a project id the to-do is pushed to the application's own list.
QString ThingsWriter::createTaskScript(const QString& title, const std::optional<QString>& notes,
    const std::optional<QString>& deadline, const std::optional<QString>& whenDate,
    const std::optional<QString>& projectUuid)
{
    QStringList properties{QStringLiteral("name: ") + jsQuote(title)};
    if (notes)
        properties.append(QStringLiteral("notes: ") + jsQuote(*notes));
    if (deadline && !deadline->isEmpty())
        properties.append(QStringLiteral("dueDate: ") + jsQuote(*deadline));
    if (whenDate && !whenDate->isEmpty())
        properties.append(QStringLiteral("activationDate: ") + jsQuote(*whenDate));
    QStringList lines{QStringLiteral("const things = Application(\"Things3\");"),
        QStringLiteral("const todo = things.ToDo({") + properties.join(QStringLiteral(", ")) + QStringLiteral("});")};
    if (projectUuid && !projectUuid->isEmpty()) {
        lines.append(QStringLiteral("const proj = things.projects.whose({id: ") + jsQuote(*projectUuid)
            + QStringLiteral("})[0];"));
        lines.append(QStringLiteral("proj.toDos.push(todo);"));
    } else {
        lines.append(QStringLiteral("things.toDos.push(todo);"));
    }
    // Comes after the push, because the to-do has no id in Things until it is added there. As the
    // last expression it is what createTask reads as the new id.
    lines.append(QStringLiteral("todo.id();"));
    return lines.join(QLatin1Char('\n'));
}

namespace {

QString head(const QString& uuid, const QString& app)
{
    // byId only builds a reference. Reading the id makes a to-do that does not exist throw here,
    // before the script writes anything.
    return QStringLiteral("const t = %1;\nconst todo = t.toDos.byId(%2);\ntodo.id();\n").arg(app, ThingsWriter::jsQuote(uuid));
}

// Up to four attempts while the status differs, a second apart.
QString statusAttempts(const QString& want)
{
    // The wanted status is spliced in as source text, so callers pass either a quoted literal or
    // the name of a script variable. If the second attempt takes, the loop assigns, finds the
    // status still different, waits a second, assigns again and stops. No wait follows the last
    // attempt.
    return QStringLiteral("for (let i = 0; i < 4 && todo.status() !== %1; i++) { if (i > 0) delay(1); todo.status = %1; }\n")
        .arg(want);
}

}  // namespace

// Prints "status" after a change and an empty text when the status was already the wanted one;
// both count as success. Unlike updateTaskScript it compares with no earlier value, so a canceled
// to-do is completed as well.
QString ThingsWriter::statusScript(const QString& uuid, const QString& status, const QString& app)
{
    const QString want = jsQuote(status);
    return head(uuid, app) + QStringLiteral("let changed = \"\";\n") + QStringLiteral("if (todo.status() !== %1) {\n").arg(want)
        + statusAttempts(want)
        + QStringLiteral("if (todo.status() !== %1) throw new Error(\"Things kept its own status\");\n").arg(want)
        + QStringLiteral("changed = \"status\";\n}\nchanged;");
}

// Each field gets its own block that compares three values. With was "Milk" and want "Oat milk", a
// to-do now named "Milk" is written and read back, one already named "Oat milk" is passed over and
// listed nowhere, and one named "Bread" is skipped, since it was changed in Things.
std::optional<QString> ThingsWriter::updateTaskScript(
    const QString& uuid, const std::vector<FieldWrite>& fields, const QString& app)
{
    if (fields.empty())
        return std::nullopt;
    QString script = head(uuid, app);
    const bool hasDeadline = std::any_of(fields.begin(), fields.end(),
        [](const FieldWrite& write) { return write.field == FieldWrite::Field::Deadline; });
    if (hasDeadline) {
        // Deadlines are compared as yyyy-MM-dd text, with no deadline as the empty text.
        // thingsDate builds the date from its parts because JavaScript reads a date-only string as
        // UTC, which can fall on another local day. Months count from 0 there: "2025-03-09" gives
        // 2025, 2, 9.
        script += QStringLiteral(
            "function thingsDay(d) { if (!d) return \"\"; const p = n => String(n).padStart(2, \"0\"); "
            "return String(d.getFullYear()).padStart(4, \"0\") + \"-\" + p(d.getMonth() + 1) + \"-\" + p(d.getDate()); }\n"
            "function thingsDate(s) { return new Date(Number(s.substring(0, 4)), Number(s.substring(5, 7)) - 1, "
            "Number(s.substring(8, 10))); }\n");
    }
    script += QStringLiteral("const changed = [], kept = [], skipped = [];\n");
    for (const FieldWrite& write : fields) {
        QString read;
        QString assign;
        QString guard = QStringLiteral("now === was");
        switch (write.field) {
        case FieldWrite::Field::Title:
            read = QStringLiteral("todo.name()");
            assign = QStringLiteral("todo.name = want;\n");
            break;
        case FieldWrite::Field::Notes:
            read = QStringLiteral("todo.notes()");
            assign = QStringLiteral("todo.notes = want;\n");
            break;
        case FieldWrite::Field::Deadline:
            read = QStringLiteral("thingsDay(todo.dueDate())");
            // An empty wanted day clears the deadline; it then reads back as the empty text and so
            // matches.
            assign = QStringLiteral("if (want === \"\") t.delete(todo.dueDate); else todo.dueDate = thingsDate(want);\n");
            break;
        case FieldWrite::Field::Status:
            read = QStringLiteral("todo.status()");
            assign = statusAttempts(QStringLiteral("want"));
            // An update does not take a to-do out of completed: with was and now "completed" and
            // want "open", the field is skipped. Reopening goes through statusScript, which has no
            // such guard.
            guard += QStringLiteral(" && now !== \"completed\" && was !== \"completed\"");
            break;
        }
        const QString name = jsQuote(FieldWrite::name(write.field));
        // The braces give each field its own want, was and now; without them the second field
        // would declare the same constants again and the script would not parse. All values go in
        // with one arg call, so a title containing "%2" is not itself filled in.
        script += QStringLiteral("{\nconst want = %1, was = %2, now = %3;\n").arg(jsQuote(write.want), jsQuote(write.was), read);
        script += QStringLiteral("if (now !== want) {\nif (%1) {\n").arg(guard);
        script += assign;
        script += QStringLiteral("if (%1 === want) changed.push(%2); else kept.push(%2);\n").arg(read, name);
        script += QStringLiteral("} else skipped.push(%1);\n}\n}\n").arg(name);
    }
    // Thrown only after every field has been tried. Fields already changed stay written although
    // the caller sees just the failure; on another run they equal the wanted value and are passed
    // over.
    script += QStringLiteral("if (kept.length > 0) throw new Error(\"Things kept its own \" + kept.join(\" and \"));\n");
    // UpdateOutcome::fromJson requires exactly these two keys.
    script += QStringLiteral("JSON.stringify({changed: changed, skipped: skipped});");
    return script;
}

QString ThingsWriter::deleteTaskScript(const QString& uuid)
{
    return QStringLiteral("const t = Application(\"Things3\");\nt.delete(t.toDos.whose({id: %1})[0]);\ntrue;").arg(jsQuote(uuid));
}

// Has no earlier name to compare with, so it also replaces a name the user changed in Things.
QString ThingsWriter::renameProjectScript(const QString& uuid, const QString& title)
{
    const QString quotedTitle = jsQuote(title);
    return QStringLiteral("const t = Application(\"Things3\");\nconst p = t.projects.byId(%1);\np.name = %2;\n"
                          "if (p.name() !== %2) throw new Error(\"Things kept the old name\");\ntrue;")
        .arg(jsQuote(uuid), quotedTitle);
}

QString ThingsWriter::pingScript()
{
    // A harmless read that still needs the system's permission to control Things, so a refusal
    // shows up as a failed script.
    return QStringLiteral("Application(\"Things3\").toDos.length;");
}

// Without expected values the earlier text is empty, so the script then writes a field only if it
// is empty in Things and otherwise skips it. plan does not get that far without them, but the
// updateTask overload can.
std::vector<ThingsWriter::FieldWrite> ThingsWriter::textFields(const std::optional<QString>& title,
    const std::optional<QString>& notes, const std::optional<WriteInstructionUpdate::Expected>& expected)
{
    std::vector<FieldWrite> fields;
    if (title)
        fields.push_back({FieldWrite::Field::Title, *title, expected ? expected->title : QString()});
    if (notes)
        fields.push_back({FieldWrite::Field::Notes, *notes, expected ? expected->notes : QString()});
    return fields;
}

// Decides before any script runs, and for the update as a whole: if the deadline or status lacks
// its expected value, the title and notes wait too rather than being written alone.
ThingsWriter::UpdatePlan ThingsWriter::plan(const WriteInstructionUpdate& update, const QTimeZone& timeZone)
{
    if (!update.expected)
        return WaitForReport{};
    const WriteInstructionUpdate::Expected& expected = *update.expected;
    std::vector<FieldWrite> fields = textFields(update.title, update.notes, expected);
    if (update.deadlineAt) {
        if (!expected.deadlineAt)
            return WaitForReport{};
        // Keeps two cases apart: an empty text means no deadline, nothing at all means a deadline
        // that could not be read.
        const auto dayOf = [&](const ThingsDeadline& deadline) -> std::optional<QString> {
            if (deadline.isEmpty())
                return QString();
            return ThingsDates::day(*deadline.at, timeZone);
        };
        const std::optional<QString> want = dayOf(*update.deadlineAt);
        if (!want)
            return UnreadableDeadline{*update.deadlineAt->at};
        const std::optional<QString> was = dayOf(*expected.deadlineAt);
        if (!was)
            return UnreadableDeadline{*expected.deadlineAt->at};
        fields.push_back({FieldWrite::Field::Deadline, *want, *was});
    }
    // Any other status, "completed" included, adds no field. If nothing else was asked, the plan
    // is an empty list, which updateTask answers without running a script.
    if (update.status && (*update.status == QLatin1String("open") || *update.status == QLatin1String("canceled"))) {
        if (!expected.status)
            return WaitForReport{};
        const FieldWrite write{FieldWrite::Field::Status, *update.status, *expected.status};
        // Reopening goes first and canceling last: status, title, notes, deadline for "open", but
        // title, notes, deadline, status for "canceled". Either way the other fields are not left
        // to be written after a cancel.
        if (*update.status == QLatin1String("open"))
            fields.insert(fields.begin(), write);
        else
            fields.push_back(write);
    }
    return fields;
}

QCoro::Task<std::optional<QString>> ThingsWriter::createTask(QString title, std::optional<QString> notes,
    std::optional<QString> deadline, std::optional<QString> whenDate, std::optional<QString> projectUuid)
{
    auto running = runner_(createTaskScript(title, notes, deadline, whenDate, projectUuid));
    const ScriptResult result = co_await running;
    // A failure, a timeout and an empty answer all come back as no id, so the reason is lost to
    // the caller.
    if (result.kind == ScriptResult::Kind::Output && !result.text.isEmpty())
        co_return result.text;
    co_return std::nullopt;
}

QCoro::Task<ThingsWriter::TextOrFailure> ThingsWriter::setStatus(QString uuid, QString status)
{
    auto running = runner_(statusScript(uuid, status));
    const ScriptResult result = co_await running;
    switch (result.kind) {
    case ScriptResult::Kind::Output: co_return TextOrFailure(result.text);
    case ScriptResult::Kind::Failed: co_return TextOrFailure(ThingsWriteFailure::classify(result.text));
    case ScriptResult::Kind::TimedOut: break;
    }
    co_return TextOrFailure(ThingsWriteFailure::timedOut());
}

QCoro::Task<ThingsWriter::TextOrFailure> ThingsWriter::completeTask(QString uuid)
{
    // Not a coroutine itself; it hands on the task of setStatus, which owns its strings by value
    // across the wait.
    return setStatus(std::move(uuid), QStringLiteral("completed"));
}

QCoro::Task<ThingsWriter::TextOrFailure> ThingsWriter::uncompleteTask(QString uuid)
{
    return setStatus(std::move(uuid), QStringLiteral("open"));
}

QCoro::Task<bool> ThingsWriter::deleteTask(QString uuid)
{
    auto running = runner_(deleteTaskScript(uuid));
    const ScriptResult result = co_await running;
    co_return result.kind == ScriptResult::Kind::Output;
}

// No fields is a success with both lists empty. Output that cannot be read as an outcome is
// reported as refused, even though the script ended normally and may have written.
QCoro::Task<ThingsWriter::OutcomeOrFailure> ThingsWriter::updateTask(QString uuid, std::vector<FieldWrite> fields)
{
    const std::optional<QString> script = updateTaskScript(uuid, fields);
    if (!script)
        co_return OutcomeOrFailure(UpdateOutcome{});
    auto running = runner_(*script);
    const ScriptResult result = co_await running;
    switch (result.kind) {
    case ScriptResult::Kind::Output:
        if (const std::optional<UpdateOutcome> outcome = UpdateOutcome::fromJson(result.text))
            co_return OutcomeOrFailure(*outcome);
        co_return OutcomeOrFailure(ThingsWriteFailure::refused(QStringLiteral("an unreadable answer: ") + result.text));
    case ScriptResult::Kind::Failed: co_return OutcomeOrFailure(ThingsWriteFailure::classify(result.text));
    case ScriptResult::Kind::TimedOut: break;
    }
    co_return OutcomeOrFailure(ThingsWriteFailure::timedOut());
}

QCoro::Task<ThingsWriter::OutcomeOrFailure> ThingsWriter::updateTask(QString uuid, std::optional<QString> title,
    std::optional<QString> notes, std::optional<WriteInstructionUpdate::Expected> expected)
{
    return updateTask(std::move(uuid), textFields(title, notes, expected));
}

QCoro::Task<bool> ThingsWriter::renameProject(QString uuid, QString title)
{
    auto running = runner_(renameProjectScript(uuid, title));
    const ScriptResult result = co_await running;
    co_return result.kind == ScriptResult::Kind::Output;
}

QCoro::Task<bool> ThingsWriter::pingPermission()
{
    // Asked first because a script that addresses an application which is not running would start
    // it.
    auto checking = isThingsRunning_();
    if (!co_await checking)
        co_return false;
    auto running = runner_(pingScript());
    const ScriptResult result = co_await running;
    co_return result.kind == ScriptResult::Kind::Output;
}

// Expects one entry: it takes the first list that is not empty, uses its front and ignores the
// rest. An empty step counts as done. The step is taken by value, so the references to its entries
// stay valid across the waits.
QCoro::Task<ThingsWriter::StepOutcome> ThingsWriter::run(WriteInstruction step)
{
    if (!step.create.empty()) {
        const WriteInstructionCreate& entry = step.create.front();
        auto creating = createTask(entry.title, entry.notes, entry.deadline, entry.whenDate, entry.projectUuid);
        const std::optional<QString> id = co_await creating;
        if (id)
            co_return StepOutcome(StepDone{id, {}, false});
        co_return StepOutcome(ThingsWriteFailure::refused(QStringLiteral("the to-do wasn't created")));
    }
    if (!step.complete.isEmpty() || !step.uncomplete.isEmpty()) {
        const bool completing = !step.complete.isEmpty();
        auto writing = completing ? completeTask(step.complete.front()) : uncompleteTask(step.uncomplete.front());
        const TextOrFailure result = co_await writing;
        if (const auto* failure = std::get_if<ThingsWriteFailure>(&result))
            co_return StepOutcome(*failure);
        co_return StepOutcome(StepDone{});
    }
    if (!step.update.empty()) {
        const WriteInstructionUpdate& entry = step.update.front();
        const UpdatePlan planned = plan(entry, timeZone_.value_or(QTimeZone::systemTimeZone()));
        if (const auto* unreadable = std::get_if<UnreadableDeadline>(&planned))
            co_return StepOutcome(ThingsWriteFailure::refused(QStringLiteral("an unreadable deadline: ") + unreadable->text));
        // Nothing was written; the step succeeds, but marked so that executeInstructions lists the
        // to-do under needsSnapshot.
        if (std::holds_alternative<WaitForReport>(planned))
            co_return StepOutcome(StepDone{std::nullopt, {}, true});
        auto writing = updateTask(entry.uuid, std::get<std::vector<FieldWrite>>(planned));
        const OutcomeOrFailure result = co_await writing;
        if (const auto* failure = std::get_if<ThingsWriteFailure>(&result))
            co_return StepOutcome(*failure);
        co_return StepOutcome(StepDone{std::nullopt, std::get<UpdateOutcome>(result).skipped, false});
    }
    if (!step.deleteIds.isEmpty()) {
        auto deleting = deleteTask(step.deleteIds.front());
        if (co_await deleting)
            co_return StepOutcome(StepDone{});
        co_return StepOutcome(ThingsWriteFailure::refused(QStringLiteral("the to-do wasn't deleted")));
    }
    if (!step.updateProject.empty()) {
        const WriteInstructionUpdateProject& entry = step.updateProject.front();
        // Runs the script directly, since renameProject answers only true or false and would lose
        // whether the rename was refused or timed out.
        auto running = runner_(renameProjectScript(entry.uuid, entry.title));
        const ScriptResult result = co_await running;
        switch (result.kind) {
        case ScriptResult::Kind::Output: co_return StepOutcome(StepDone{});
        case ScriptResult::Kind::Failed: co_return StepOutcome(ThingsWriteFailure::classify(result.text));
        case ScriptResult::Kind::TimedOut: break;
        }
        co_return StepOutcome(ThingsWriteFailure::timedOut());
    }
    co_return StepOutcome(StepDone{});
}

namespace {

// The id is absent for creates, which have none yet. The instruction holds just this one entry, so
// a failure hands back exactly the write that did not happen.
struct Step {
    std::optional<QString> thingsId;
    WriteInstruction instruction;
};

// Keeps the order creates, completes, uncompletes, updates, deletes, project renames; one create
// and two completes give three steps.
std::vector<Step> stepsOf(const WriteInstruction& instruction)
{
    std::vector<Step> steps;
    for (const WriteInstructionCreate& entry : instruction.create) {
        WriteInstruction one;
        one.create = {entry};
        steps.push_back({std::nullopt, one});
    }
    for (const QString& id : instruction.complete) {
        WriteInstruction one;
        one.complete = {id};
        steps.push_back({id, one});
    }
    for (const QString& id : instruction.uncomplete) {
        WriteInstruction one;
        one.uncomplete = {id};
        steps.push_back({id, one});
    }
    for (const WriteInstructionUpdate& entry : instruction.update) {
        WriteInstruction one;
        one.update = {entry};
        steps.push_back({entry.uuid, one});
    }
    for (const QString& id : instruction.deleteIds) {
        WriteInstruction one;
        one.deleteIds = {id};
        steps.push_back({id, one});
    }
    for (const WriteInstructionUpdateProject& entry : instruction.updateProject) {
        WriteInstruction one;
        one.updateProject = {entry};
        steps.push_back({entry.uuid, one});
    }
    return steps;
}

}  // namespace

// The writer must outlive the returned task, because it is used again after each wait.
QCoro::Task<ThingsBatchResult> ThingsWriter::executeInstructions(WriteInstruction instruction)
{
    ThingsBatchResult result;
    std::optional<ThingsWriteFailure> halting;
    for (const Step& step : stepsOf(instruction)) {
        // Say steps A, B and C run and B fails. If its failure retries, C is not run and is
        // reported with B's failure; if not, C still runs. A stays written in both cases.
        if (halting) {
            result.failures.push_back({step.thingsId, *halting, step.instruction});
            continue;
        }
        auto running = run(step.instruction);
        const StepOutcome outcome = co_await running;
        if (const auto* failure = std::get_if<ThingsWriteFailure>(&outcome)) {
            result.failures.push_back({step.thingsId, *failure, step.instruction});
            if (failure->retries())
                halting = *failure;
            continue;
        }
        const StepDone& done = std::get<StepDone>(outcome);
        if (!step.instruction.create.empty()) {
            if (done.createdId)
                result.createdMappings.push_back({step.instruction.create.front().wendrilTaskId, *done.createdId});
            continue;
        }
        if (!step.thingsId)
            continue;
        if (done.needsReport) {
            result.needsSnapshot.append(*step.thingsId);
        } else {
            result.written.append(*step.thingsId);
            // The to-do is listed as written even when all its fields were skipped; this entry
            // tells which ones kept their value from Things.
            if (!done.keptFields.isEmpty())
                result.thingsWon[*step.thingsId] = done.keptFields;
        }
    }
    co_return result;
}

}  // namespace wendril
