#pragma once

#include "models/Share.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <exception>
#include <optional>
#include <vector>

namespace wendril {

// How long a task's link may live.
struct LinkLife {
    enum class Kind {
        OffOn,      // the task is finished; the link counts until `offAt`
        WhileOpen,  // the link lives as long as the task stays open
        Off,        // no working link: trashed, archived, or finished too long ago
    };
    Kind kind = Kind::Off;
    QDateTime offAt;  // OffOn only

    static LinkLife offOn(const QDateTime& moment) { return {Kind::OffOn, moment}; }
    static LinkLife whileOpen() { return {Kind::WhileOpen, {}}; }
    static LinkLife off() { return {Kind::Off, {}}; }

    friend bool operator==(const LinkLife& a, const LinkLife& b)
    {
        return a.kind == b.kind && (a.kind != Kind::OffOn || a.offAt == b.offAt);
    }
};

// The share entries of a task's menus, in display order.
struct ShareMenu {
    enum class Entry { ShareLink, CopyLink, StopSharing };

    struct Item {
        Entry entry;
        QString title;
        bool isEnabled = false;
        friend bool operator==(const Item&, const Item&) = default;
    };

    std::vector<Item> items;
    friend bool operator==(const ShareMenu&, const ShareMenu&) = default;
};

// The fixed rules and wording of task sharing. `share` is the task's live link
// as the sharing controller knows it; `isCapable` whether the backend offers
// sharing at all.
namespace ShareRules {

inline constexpr int daysAfterEnd = 7;

inline const QString shareLinkTitle = QStringLiteral("Share Link");
inline const QString copyLinkTitle = QStringLiteral("Copy Link");
inline const QString stopSharingTitle = QStringLiteral("Stop Sharing");
inline const QString linkCopiedToast = QStringLiteral("Link copied");
inline const QString linkTurnedOffToast = QStringLiteral("Link turned off");
inline const QString undoLabel = QStringLiteral("Undo");
inline const QString rowCopyValue = QStringLiteral("Copy link");
inline const QString shareFailed = QStringLiteral("Couldn't share");
inline const QString stopFailed = QStringLiteral("Couldn't turn off the link");
// The client counts no links: the backend decides the limit and reports it.
inline const QString dailyLimit = QStringLiteral("50 links shared today. Try again tomorrow.");
inline const QString needsConnection = QStringLiteral("Needs a connection");
// Appended to a menu title that is disabled while offline.
inline const QString offlineSuffix = QStringLiteral(" \u00B7 Needs a connection");

LinkLife life(const WendrilTask& task, const QDateTime& now);
bool canShare(const WendrilTask& task, const QDateTime& now);

// "Off on 3 Mar": the day in the calendar's zone, named in `locale`.
QString offText(const QDateTime& date, const Calendar& calendar, const QLocale& locale);

// The detail panel's share row; none when there is nothing to show.
std::optional<QString> rowText(const WendrilTask& task, const std::optional<Share>& share, bool isCapable,
    const QDateTime& now, const Calendar& calendar, const QLocale& locale);

// None: the task shows no share entry at all.
std::optional<ShareMenu> menu(
    const WendrilTask& task, const std::optional<Share>& share, bool isOffline, bool isCapable, const QDateTime& now);

// Toasts after a failed create or restore, and after a failed turn-off.
QString failureMessage(const std::exception_ptr& error);
QString stopFailureMessage(const std::exception_ptr& error);

}  // namespace ShareRules

// The introduction before an account's first share, where the user confirms
// the byline name published with shared tasks.
namespace ShareIntro {

inline constexpr int maxNameLength = 60;
inline const QString explanation =
    QStringLiteral("Anyone with the link can read the title and notes. Files stay private.");
inline const QString nameLabel = QStringLiteral("Your name");
inline const QString copyButton = QStringLiteral("Copy Link");

// Before the first link, and again while the last byline save failed; never
// once it was confirmed.
bool isFirstShare(bool introSeen, bool hasLiveShares, bool nameUnsaved);

// Without control, format, private-use or unassigned characters, trimmed, and
// at most 60 user-perceived characters.
QString normalizedName(const QString& name);

// The saved byline, else the account's full name, both normalized.
QString defaultName(const std::optional<QString>& saved, const QString& fullName);

// The normalized entered name when it differs from the saved one (an emptied
// field sends the empty text); none when there is nothing to send.
std::optional<QString> nameToSend(const QString& entered, const std::optional<QString>& saved);

}  // namespace ShareIntro

}  // namespace wendril
