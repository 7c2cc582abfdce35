/*
 * Decides how long a task's share link works and which row text, menu entries, toasts and byline
 * name follow from that. The life rule is the base: the sharing check, the row and the menu each
 * call it with the caller's `now`, so one moment gives them the same answer. Row and menu also
 * need a backend that can share, and read the share's own live state. The byline functions compare
 * and return names in one normalized form. Nothing here keeps state or sends anything.
 */
#include "sync/ShareRules.h"

#include "api/APIError.h"
#include "api/ShareLimitError.h"
#include "api/TransportError.h"
#include "coding/Graphemes.h"

#include <QChar>

namespace wendril {

namespace {

// A fixed interval, not calendar days, so a daylight-saving change does not
// move the off moment.
constexpr qint64 secondsAfterEnd = qint64(ShareRules::daysAfterEnd) * 86'400;

// Rethrows the stored exception, since its type can only be told in a catch clause. A transport
// error counts, and so does an API error of the network kind; a null pointer or any other
// exception does not.
bool isConnectionFailure(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const TransportError&) {
        return true;
    } catch (const APIError& apiError) {
        return apiError.kind() == APIError::Kind::NetworkError;
    } catch (...) {
        return false;
    }
}

bool isShareLimit(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ShareLimitError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// Offline, the entry stays visible but disabled, with the reason in its title: "Stop Sharing ·
// Needs a connection".
ShareMenu::Item needingConnection(ShareMenu::Entry entry, const QString& title, bool isOffline)
{
    return {entry, isOffline ? title + ShareRules::offlineSuffix : title, !isOffline};
}

}  // namespace

LinkLife ShareRules::life(const WendrilTask& task, const QDateTime& now)
{
    if (task.trashedAt || task.archived)
        return LinkLife::off();
    // The later of the two end dates counts. Completed on 1 March and canceled on 3 March gives 3
    // March. A flag without its date sets no end.
    std::optional<QDateTime> end;
    if (task.completed && task.completedAt)
        end = task.completedAt;
    if (task.canceled && task.canceledAt && (!end || *task.canceledAt > *end))
        end = task.canceledAt;
    if (!end)
        return LinkLife::whileOpen();
    const QDateTime offAt = end->addSecs(secondsAfterEnd);
    // An end on 3 March at 10:00 UTC gives 10 March at 10:00 UTC. At exactly that moment the link
    // is already off, as the comparison is strict.
    return offAt > now ? LinkLife::offOn(offAt) : LinkLife::off();
}

bool ShareRules::canShare(const WendrilTask& task, const QDateTime& now)
{
    return !task.isNew && life(task, now).kind != LinkLife::Kind::Off;
}

QString ShareRules::offText(const QDateTime& date, const Calendar& calendar, const QLocale& locale)
{
    // The zone decides the day: 23:30 UTC on 9 March reads as 10 March in a zone two hours ahead.
    return QStringLiteral("Off on ") + locale.toString(calendar.inZone(date), QStringLiteral("d MMM"));
}

std::optional<QString> ShareRules::rowText(const WendrilTask& task, const std::optional<Share>& share,
    bool isCapable, const QDateTime& now, const Calendar& calendar, const QLocale& locale)
{
    if (!isCapable || !share || !share->isLive(now))
        return std::nullopt;
    const LinkLife linkLife = life(task, now);
    switch (linkLife.kind) {
    case LinkLife::Kind::OffOn:
        return offText(linkLife.offAt, calendar, locale);
    case LinkLife::Kind::WhileOpen:
        return rowCopyValue;
    // A share can still read as live while the task's own life has ended; the row then shows
    // nothing.
    case LinkLife::Kind::Off:
        break;
    }
    return std::nullopt;
}

std::optional<ShareMenu> ShareRules::menu(
    const WendrilTask& task, const std::optional<Share>& share, bool isOffline, bool isCapable, const QDateTime& now)
{
    if (!isCapable)
        return std::nullopt;
    const bool lifeIsOff = life(task, now).kind == LinkLife::Kind::Off;
    // Both must hold: the share is live and the task still lets a link live. Trashing a task
    // therefore removes these entries even while its share reads as live.
    if (share && share->isLive(now) && !lifeIsOff) {
        // Copying needs no connection: the address is stored.
        return ShareMenu{{
            {ShareMenu::Entry::CopyLink, copyLinkTitle, true},
            needingConnection(ShareMenu::Entry::StopSharing, stopSharingTitle, isOffline),
        }};
    }
    if (task.isNew || lifeIsOff)
        return std::nullopt;
    return ShareMenu{{needingConnection(ShareMenu::Entry::ShareLink, shareLinkTitle, isOffline)}};
}

QString ShareRules::failureMessage(const std::exception_ptr& error)
{
    // Errors that match neither check, a null one included, end in the general text.
    if (isShareLimit(error))
        return dailyLimit;
    if (isConnectionFailure(error))
        return needsConnection;
    return shareFailed;
}

QString ShareRules::stopFailureMessage(const std::exception_ptr& error)
{
    return isConnectionFailure(error) ? needsConnection : stopFailed;
}

bool ShareIntro::isFirstShare(bool introSeen, bool hasLiveShares, bool nameUnsaved)
{
    return !introSeen && (!hasLiveShares || nameUnsaved);
}

QString ShareIntro::normalizedName(const QString& name)
{
    // Works on whole code points, so a surrogate pair is kept or dropped as one. Dropped
    // characters leave no gap: a line break between "Ann" and "Lee" gives "AnnLee".
    QString kept;
    kept.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar unit = name.at(i);
        char32_t scalar = unit.unicode();
        qsizetype length = 1;
        if (unit.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(unit, name.at(i + 1));
            length = 2;
        }
        // A lone surrogate reads as itself and drops out with its category.
        switch (QChar::category(scalar)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
            break;
        default:
            kept.append(name.mid(i, length));
        }
        // Skips the low half of a pair; the loop's own step covers the first unit.
        i += length - 1;
    }
    kept = kept.trimmed();
    const QList<qsizetype> ends = Graphemes::ends(kept);
    // Counted after filtering and trimming, so removed characters use up none of the limit. `ends`
    // holds offsets in UTF-16 units, and entry 59 is where the 60th character ends, so the cut
    // does not split a character.
    if (ends.size() > maxNameLength)
        kept.truncate(ends.at(maxNameLength - 1));
    return kept;
}

QString ShareIntro::defaultName(const std::optional<QString>& saved, const QString& fullName)
{
    if (saved) {
        // A saved name that normalizes to nothing, such as one of spaces only, gives way to the
        // full name.
        const QString normalized = normalizedName(*saved);
        if (!normalized.isEmpty())
            return normalized;
    }
    return normalizedName(fullName);
}

std::optional<QString> ShareIntro::nameToSend(const QString& entered, const std::optional<QString>& saved)
{
    const QString normalized = normalizedName(entered);
    // Both sides are normalized, so " Ann " against a saved "Ann" sends nothing. No saved name
    // compares as empty, so an empty field then sends nothing either.
    if (normalized == normalizedName(saved.value_or(QString())))
        return std::nullopt;
    return normalized;
}

}  // namespace wendril
