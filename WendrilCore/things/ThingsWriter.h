#pragma once

#include "things/ThingsBridgeInterfaces.h"
#include "things/ThingsWriteFailure.h"
#include "things/WriteInstruction.h"

#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace wendril {

// The program that runs the writer's scripts. The default is macOS's host
// for JavaScript for Automation; on other systems it does not exist and every
// script fails to start.
struct ThingsScriptHost {
    QString program = QStringLiteral("/usr/bin/osascript");
    QStringList arguments = {QStringLiteral("-l"), QStringLiteral("JavaScript")};
};

// Writes into Things 3 through its scripting interface: each write is a
// short JavaScript that the scripting host runs, one process per script, with
// the script on standard input. Status, update and rename scripts read back
// what they wrote: a value Things does not take is reported as kept by
// Things, and a to-do field the user changed in Things since the backend last
// saw it is left alone and reported as skipped.
class ThingsWriter : public ThingsBridgeWriter {
public:
    struct ScriptResult {
        enum class Kind { Output, Failed, TimedOut };
        Kind kind = Kind::Output;
        // Output: standard output, trimmed. Failed: standard error as
        // written, or why the host could not start.
        QString text;

        static ScriptResult output(QString text) { return {Kind::Output, std::move(text)}; }
        static ScriptResult failed(QString text) { return {Kind::Failed, std::move(text)}; }
        static ScriptResult timedOut() { return {Kind::TimedOut, {}}; }
        friend bool operator==(const ScriptResult&, const ScriptResult&) = default;
    };

    using ScriptHost = ThingsScriptHost;

    struct FieldWrite {
        enum class Field { Title, Notes, Deadline, Status };
        Field field = Field::Title;
        QString want;
        QString was;

        // "title", "notes", "deadline", "status".
        static QString name(Field field);
        friend bool operator==(const FieldWrite&, const FieldWrite&) = default;
    };

    struct UpdateOutcome {
        QStringList changed;
        QStringList skipped;
        // Both keys required.
        static std::optional<UpdateOutcome> fromJson(const QString& text);
        friend bool operator==(const UpdateOutcome&, const UpdateOutcome&) = default;
    };

    // One update comes to field writes, an unreadable deadline (the text), or
    // waiting until Things has reported the to-do (no expected values).
    struct UnreadableDeadline {
        QString text;
        friend bool operator==(const UnreadableDeadline&, const UnreadableDeadline&) = default;
    };
    struct WaitForReport {
        friend bool operator==(const WaitForReport&, const WaitForReport&) = default;
    };
    using UpdatePlan = std::variant<std::vector<FieldWrite>, UnreadableDeadline, WaitForReport>;

    using Runner = std::function<QCoro::Task<ScriptResult>(QString script)>;
    using RunningCheck = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::seconds scriptTimeout{30};
    static constexpr const char* application = "Application(\"Things3\")";

    // The system's scripting host with the 30-second limit, the device's
    // zone, and Things detection's running check.
    ThingsWriter();
    ThingsWriter(Runner runner, std::optional<QTimeZone> timeZone, RunningCheck isThingsRunning = {});

    // Runs one script; exactly one result, whichever comes first of the
    // host's end, the time limit (the host is then killed) or a failed start.
    static QCoro::Task<ScriptResult> runScript(QString script, std::chrono::milliseconds timeout, ScriptHost host = ScriptHost());

    // A JavaScript string literal for any text.
    static QString jsQuote(const QString& text);

    static QString createTaskScript(const QString& title, const std::optional<QString>& notes,
        const std::optional<QString>& deadline, const std::optional<QString>& whenDate,
        const std::optional<QString>& projectUuid);
    // `status`: "completed" or "open".
    static QString statusScript(const QString& uuid, const QString& status, const QString& app = QString::fromLatin1(application));
    // None for no fields.
    static std::optional<QString> updateTaskScript(const QString& uuid, const std::vector<FieldWrite>& fields,
        const QString& app = QString::fromLatin1(application));
    static QString deleteTaskScript(const QString& uuid);
    static QString renameProjectScript(const QString& uuid, const QString& title);
    static QString pingScript();

    static std::vector<FieldWrite> textFields(const std::optional<QString>& title, const std::optional<QString>& notes,
        const std::optional<WriteInstructionUpdate::Expected>& expected);
    static UpdatePlan plan(const WriteInstructionUpdate& update, const QTimeZone& timeZone);

    using TextOrFailure = std::variant<QString, ThingsWriteFailure>;
    using OutcomeOrFailure = std::variant<UpdateOutcome, ThingsWriteFailure>;

    QCoro::Task<std::optional<QString>> createTask(QString title, std::optional<QString> notes,
        std::optional<QString> deadline, std::optional<QString> whenDate, std::optional<QString> projectUuid);
    QCoro::Task<TextOrFailure> completeTask(QString uuid);
    QCoro::Task<TextOrFailure> uncompleteTask(QString uuid);
    QCoro::Task<bool> deleteTask(QString uuid);
    QCoro::Task<OutcomeOrFailure> updateTask(QString uuid, std::vector<FieldWrite> fields);
    QCoro::Task<OutcomeOrFailure> updateTask(QString uuid, std::optional<QString> title, std::optional<QString> notes,
        std::optional<WriteInstructionUpdate::Expected> expected);
    QCoro::Task<bool> renameProject(QString uuid, QString title);
    // Whether the planner may control Things 3: false without a script when
    // Things 3 is not running.
    QCoro::Task<bool> pingPermission();

    // Runs a whole instruction step by step; a failure that retries stops
    // the rest, which are reported failed with it.
    QCoro::Task<ThingsBatchResult> executeInstructions(WriteInstruction instruction) override;

private:
    struct StepDone {
        std::optional<QString> createdId;
        QStringList keptFields;
        bool needsReport = false;
    };
    using StepOutcome = std::variant<StepDone, ThingsWriteFailure>;

    QCoro::Task<TextOrFailure> setStatus(QString uuid, QString status);
    QCoro::Task<StepOutcome> run(WriteInstruction step);

    Runner runner_;
    std::optional<QTimeZone> timeZone_;
    RunningCheck isThingsRunning_;
};

}  // namespace wendril
