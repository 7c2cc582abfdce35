/*
 * Turns the reply or the exception of a delete call into an Outcome, and outcomes into text for
 * the user and the log. The message for one task and the message for a batch both end through
 * ending(), so a reason reads the same in either. A batch can hold several different reasons, and
 * mostCommon() picks the single one its sentence names. No function here keeps state between
 * calls.
 */
#include "sync/PermanentDelete.h"

#include "api/BackendRPCClient.h"
#include "api/TransportError.h"
#include "coding/Graphemes.h"
#include "sync/ErrorDetails.h"

#include <QJsonValue>

#include <algorithm>

namespace wendril::PermanentDelete {

namespace {

// Compared with the reply's "message" for exact equality in outcomeForResponse, so this is matched
// text and not wording shown to the user.
const QString serverTrashMessage = QStringLiteral("Task is in Trash");
const QString noReasonGiven = QStringLiteral("no reason given");
const QString unreadableReply = QStringLiteral("an unreadable reply");
const QString untitled = QStringLiteral("This task");
// Counted in graphemes, with the ellipsis included.
constexpr qsizetype titleLimit = 30;

// Returns a fragment without a full stop, which ending() adds. A refusal leaves the switch and
// gets its text quoted, and so would a new kind that has no case here.
QString phrase(const KeepReason& reason)
{
    switch (reason.kind) {
    case KeepReason::Kind::Offline: return QStringLiteral("Wendril couldn't reach the server");
    case KeepReason::Kind::SignedOut: return QStringLiteral("you're signed out");
    case KeepReason::Kind::ServerKeepsTrash: return QStringLiteral("the server can't delete tasks for good yet");
    case KeepReason::Kind::NotSavedHere: return QStringLiteral("Wendril couldn't save the change on this computer");
    case KeepReason::Kind::Refused: break;
    }
    return QStringLiteral("the server said \u201C") + reason.text + QStringLiteral("\u201D");
}

// Only the reasons the user can act on get advice.
QString advice(const KeepReason& reason)
{
    switch (reason.kind) {
    case KeepReason::Kind::Offline: return QStringLiteral(" Try again later.");
    case KeepReason::Kind::SignedOut: return QStringLiteral(" Sign in and try again.");
    default: return {};
    }
}

// The reason as the end of a sentence: its phrase, the full stop, the advice.
QString ending(const KeepReason& reason)
{
    return phrase(reason) + QLatin1Char('.') + advice(reason);
}

QString quoted(const QString& title)
{
    // A title made only of spaces counts as empty and gives the fallback words without quotation
    // marks.
    QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return untitled;
    const QList<qsizetype> ends = Graphemes::ends(trimmed);
    // The cut falls on a grapheme end, so an emoji or an accented letter is not split. A title of
    // 31 graphemes keeps the first 29, since ends.at(28) is the end of the 29th, and the ellipsis
    // makes 30. A title of exactly 30 stays whole.
    if (ends.size() > titleLimit)
        trimmed = trimmed.left(ends.at(titleLimit - 2)) + QStringLiteral("\u2026");
    return QStringLiteral("\u201C") + trimmed + QStringLiteral("\u201D");
}

// Orders equally common reasons: the kinds in a fixed order, refusals last
// and by their text.
QString tieKey(const KeepReason& reason)
{
    switch (reason.kind) {
    case KeepReason::Kind::Offline: return QStringLiteral("0");
    case KeepReason::Kind::SignedOut: return QStringLiteral("1");
    case KeepReason::Kind::ServerKeepsTrash: return QStringLiteral("2");
    case KeepReason::Kind::NotSavedHere: return QStringLiteral("3");
    case KeepReason::Kind::Refused: break;
    }
    // The leading digit decides the order before the text is compared, so a refusal sorts after
    // the keys "0" to "3" whatever its text says.
    return QStringLiteral("4") + reason.text;
}

Outcome refused(const QString& text)
{
    return Outcome::keptFor(KeepReason::refused(text));
}

// A server error keeps only its status, so status 503 reads "server error 503", while an RPC error
// passes on its own message. An invalid response leaves the switch and gets the fixed text below.
Outcome forMCPError(const MCPError& error)
{
    switch (error.kind) {
    case MCPError::Kind::ServerError: return refused(QStringLiteral("server error ") + QString::number(error.status));
    case MCPError::Kind::RpcError: return refused(error.message);
    case MCPError::Kind::NoToken:
    case MCPError::Kind::Unauthorized: return Outcome::keptFor(KeepReason::signedOut());
    case MCPError::Kind::InvalidResponse: break;
    }
    return refused(unreadableReply);
}

// These words go into the log form built by describe(), apart from the sentences in phrase().
QString reasonText(const KeepReason& reason)
{
    switch (reason.kind) {
    case KeepReason::Kind::Offline: return QStringLiteral("offline");
    case KeepReason::Kind::SignedOut: return QStringLiteral("signedOut");
    case KeepReason::Kind::ServerKeepsTrash: return QStringLiteral("serverKeepsTrash");
    case KeepReason::Kind::NotSavedHere: return QStringLiteral("notSavedHere");
    case KeepReason::Kind::Refused: break;
    }
    return QStringLiteral("refused: ") + reason.text;
}

}  // namespace

int BatchResult::deletedCount() const
{
    return int(std::count_if(
        outcomes.cbegin(), outcomes.cend(), [](const Outcome& outcome) { return outcome.isDeleted(); }));
}

QList<KeepReason> BatchResult::keptReasons() const
{
    // Equal reasons are kept as repeats, because mostCommon() counts them.
    QList<KeepReason> reasons;
    for (const Outcome& outcome : outcomes) {
        if (outcome.kept)
            reasons.append(*outcome.kept);
    }
    return reasons;
}

Outcome outcomeForResponse(const QJsonObject& reply)
{
    // A missing key yields an undefined value, which is not a boolean. So an empty reply and one
    // with the string "false" both count as deleted.
    const QJsonValue success = reply.value(QLatin1String("success"));
    if (!success.isBool() || success.toBool())
        return Outcome::deleted();

    const QJsonValue task = reply.value(QLatin1String("task"));
    const QJsonValue message = reply.value(QLatin1String("message"));
    const QJsonValue error = reply.value(QLatin1String("error"));
    // The comparison needs a JSON boolean, so the string "true" does not match. Both Trash checks
    // come before the texts are used, so a reply that also carries an "error" is still reported as
    // the server keeping its Trash.
    if (task.isObject() && task.toObject().value(QLatin1String("trashed")) == QJsonValue(true))
        return Outcome::keptFor(KeepReason::serverKeepsTrash());
    if (message.isString() && message.toString() == serverTrashMessage)
        return Outcome::keptFor(KeepReason::serverKeepsTrash());
    // When both texts are present, "error" wins over "message".
    if (error.isString())
        return refused(error.toString());
    if (message.isString())
        return refused(message.toString());
    return refused(noReasonGiven);
}

Outcome outcomeForError(const std::exception_ptr& error)
{
    // Rethrowing a null exception pointer is undefined behaviour, so that case is answered before
    // the try block.
    if (!error)
        return refused(ErrorDetails::of(error).message);
    try {
        // Rethrowing is how the concrete type behind the pointer is recovered, so that the
        // handlers can choose by type.
        std::rethrow_exception(error);
    } catch (const TransportError&) {
        // Any failure on the way, whatever its kind: the server was not reached
        // with an answer.
        return Outcome::keptFor(KeepReason::offline());
    } catch (const MCPError& mcpError) {
        return forMCPError(mcpError);
    } catch (...) {
        // Any other failure is refused with its own description below.
    }
    return refused(ErrorDetails::of(error).message);
}

std::optional<QString> message(const Outcome& outcome, const QString& title)
{
    if (!outcome.kept)
        return std::nullopt;
    return quoted(title) + QStringLiteral(" is still in Trash: ") + ending(*outcome.kept);
}

QString message(const BatchResult& batch)
{
    const qsizetype total = batch.outcomes.size();
    const int deleted = batch.deletedCount();
    const qsizetype kept = total - deleted;
    // An empty batch also lands here, with total and deleted both 0, and reads "Deleted 0 tasks
    // for good."
    if (kept == 0) {
        if (deleted == 1)
            return QStringLiteral("Deleted 1 task for good.");
        return QStringLiteral("Deleted %1 tasks for good.").arg(deleted);
    }
    // At least one outcome is kept at this point, so the list of reasons is not empty and
    // mostCommon() returns a value to dereference.
    const KeepReason reason = *mostCommon(batch.keptReasons());
    if (deleted >= 1) {
        // With 5 outcomes, 2 of them kept offline, this reads "Deleted 3 of 5. 2 stay in Trash: "
        // and then the offline ending. The ending is joined on after the last arg(), so a "%1"
        // inside a refusal text is not taken for a placeholder.
        return QStringLiteral("Deleted %1 of %2. %3 %4 in Trash: ")
                   .arg(deleted)
                   .arg(total)
                   .arg(kept)
                   .arg(kept == 1 ? QStringLiteral("stays") : QStringLiteral("stay"))
            + ending(reason);
    }
    const QString staying = kept == 1 ? QStringLiteral("1 task stays") : QStringLiteral("%1 tasks stay").arg(kept);
    return QStringLiteral("Nothing deleted. ") + staying + QStringLiteral(" in Trash: ") + ending(reason);
}

std::optional<KeepReason> mostCommon(const QList<KeepReason>& reasons)
{
    // Equality and hash cover both kind and text, so refusals with different texts are counted
    // apart. Two offline and two differing refusals give 2, 1 and 1, and offline wins.
    QHash<KeepReason, int> counts;
    for (const KeepReason& reason : reasons)
        ++counts[reason];
    std::optional<KeepReason> best;
    int bestCount = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // QHash iterates in no fixed order, so equal counts are settled by tieKey() and not by
        // which entry comes first.
        if (!best || it.value() > bestCount || (it.value() == bestCount && tieKey(it.key()) < tieKey(*best))) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

QString describe(const Outcome& outcome)
{
    if (!outcome.kept)
        return QStringLiteral("deleted");
    return QStringLiteral("kept(") + reasonText(*outcome.kept) + QLatin1Char(')');
}

}  // namespace wendril::PermanentDelete
