#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <exception>
#include <optional>

namespace wendril {

// What happened when trashed tasks were deleted for good, and the sentences
// the Trash page shows afterwards.
namespace PermanentDelete {

// Why a task stays in the Trash.
struct KeepReason {
    enum class Kind { Offline, SignedOut, ServerKeepsTrash, Refused, NotSavedHere };

    Kind kind = Kind::Offline;
    QString text;  // Refused only

    static KeepReason offline() { return {Kind::Offline, {}}; }
    static KeepReason signedOut() { return {Kind::SignedOut, {}}; }
    static KeepReason serverKeepsTrash() { return {Kind::ServerKeepsTrash, {}}; }
    static KeepReason refused(const QString& text) { return {Kind::Refused, text}; }
    static KeepReason notSavedHere() { return {Kind::NotSavedHere, {}}; }

    friend bool operator==(const KeepReason&, const KeepReason&) = default;
    friend size_t qHash(const KeepReason& reason, size_t seed = 0) { return qHashMulti(seed, int(reason.kind), reason.text); }
};

// Deleted, or kept in the Trash for a reason.
struct Outcome {
    std::optional<KeepReason> kept;

    static Outcome deleted() { return {}; }
    static Outcome keptFor(KeepReason reason) { return {std::move(reason)}; }
    bool isDeleted() const { return !kept; }

    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// One outcome per distinct task id.
struct BatchResult {
    QMap<QString, Outcome> outcomes;

    int deletedCount() const;
    QList<KeepReason> keptReasons() const;

    friend bool operator==(const BatchResult&, const BatchResult&) = default;
};

// The outcome of a "delete_task" reply: only "success" false keeps the task;
// a reply without a boolean "success" counts as deleted (the backend's
// contract).
Outcome outcomeForResponse(const QJsonObject& reply);
// The outcome of the error the delete call threw: a transport failure keeps
// the task offline, a missing or refused token signed out, anything else is
// a refusal with the error's description.
Outcome outcomeForError(const std::exception_ptr& error);
// The toast after deleting one task; none when it was deleted.
std::optional<QString> message(const Outcome& outcome, const QString& title);
// The toast after emptying the Trash: it names the reason most kept tasks
// share.
QString message(const BatchResult& batch);
// The reason shared by most kept tasks; ties go to offline, then signed
// out, the server's Trash, a local failure, and last the refusal whose text
// sorts first. None for no reasons. The input's order does not matter.
std::optional<KeepReason> mostCommon(const QList<KeepReason>& reasons);
// The text form of an outcome for the log: "deleted", "kept(offline)",
// "kept(refused: <text>)", …
QString describe(const Outcome& outcome);

}  // namespace PermanentDelete

}  // namespace wendril
