#pragma once

#include "things/WriteInstruction.h"

#include <QString>

#include <optional>

namespace wendril {

// Why a write into Things 3 did not happen, and the sentence the user reads.
struct ThingsWriteFailure {
    enum class Kind { Kept, Refused, NotAuthorized, NotRunning, TimedOut, NotFound, NoReport };

    Kind kind = Kind::Refused;
    // Kept: the fields joined by " and "; Refused: the reason.
    QString detail;

    static ThingsWriteFailure kept(QString fields) { return {Kind::Kept, std::move(fields)}; }
    static ThingsWriteFailure refused(QString reason) { return {Kind::Refused, std::move(reason)}; }
    static ThingsWriteFailure notAuthorized() { return {Kind::NotAuthorized, {}}; }
    static ThingsWriteFailure notRunning() { return {Kind::NotRunning, {}}; }
    static ThingsWriteFailure timedOut() { return {Kind::TimedOut, {}}; }
    static ThingsWriteFailure notFound() { return {Kind::NotFound, {}}; }
    static ThingsWriteFailure noReport() { return {Kind::NoReport, {}}; }

    static constexpr const char* notAuthorizedSentence =
        "Wendril isn't allowed to control Things 3. Turn it on in System Settings ▸ Privacy & Security ▸ Automation.";
    static constexpr const char* notRunningSentence = "Things 3 isn't open. Wendril sends the change when it is.";
    static constexpr const char* timedOutSentence = "Things 3 didn't answer in time. Wendril tries again.";
    static constexpr const char* notFoundSentence = "Things 3 no longer has this to-do.";
    static constexpr const char* noReportSentence =
        "Things 3 hasn't reported this to-do to Wendril, so the change wasn't written. Make it in Things 3.";

    // The kind of a failed script from the scripting host's error text.
    // Never gives TimedOut or NoReport.
    static ThingsWriteFailure classify(const QString& errorText);

    // Not authorized, not running and timed out are worth trying again.
    bool retries() const;
    QString sentence() const;
    // The case name, with the detail in parentheses for kept and refused
    // ("kept(title)"), for log lines.
    QString describe() const;

    friend bool operator==(const ThingsWriteFailure& a, const ThingsWriteFailure& b)
    {
        const bool detailed = a.kind == Kind::Kept || a.kind == Kind::Refused;
        return a.kind == b.kind && (!detailed || a.detail == b.detail);
    }
};

// One write that failed or was not attempted, with the write itself (one
// entry) so that it can be queued and replayed.
struct ThingsFailedWrite {
    std::optional<QString> thingsId;  // none for a create
    ThingsWriteFailure failure;
    WriteInstruction instruction;
    friend bool operator==(const ThingsFailedWrite&, const ThingsFailedWrite&) = default;
};

}  // namespace wendril
