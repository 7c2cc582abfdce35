#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <chrono>
#include <optional>

namespace wendril {

class Database;

// The placeholder of an empty page: a symbol name, a title, a style and an
// optional second line and action.
struct EmptyState {
    // `page`: nothing here yet; `finish`: a list the user has finished.
    enum class Style { Page, Finish };

    QString symbol;
    QString title;
    Style style = Style::Page;
    std::optional<QString> note;
    std::optional<QString> actionTitle;

    friend bool operator==(const EmptyState&, const EmptyState&) = default;

    static const EmptyState& inbox();
    static const EmptyState& all();
    static const EmptyState& someday();
    static const EmptyState& notes();
    static const EmptyState& logbook();
    static const EmptyState& trash();
    static const EmptyState& waiting();
    // A page whose filter leaves none of the tasks it holds.
    static const EmptyState& noMatchingTasks();
    static const EmptyState& pastItsDayClear();
    static const EmptyState& goals();
    static EmptyState pillar(const QString& name);
    static EmptyState project(const QString& name);
    static EmptyState pastDay(bool isBeforeHistory);
};

// Fixed sentences several screens share.
namespace EmptyStateCopy {

inline const QString noResults = QStringLiteral("No results");
inline const QString noMatches = QStringLiteral("No matches");
inline const QString noResultsSymbol = QStringLiteral("magnifyingglass");
inline const QString gettingTasks = QStringLiteral("Getting your tasks\u2026");
inline const QString openingWendril = QStringLiteral("Opening Wendril\u2026");
inline const QString signInHeadline = QStringLiteral("Three things today. Everything else can wait.");
inline const QString checkEmailTitle = QStringLiteral("Check your email");
inline const QString useDifferentEmail = QStringLiteral("Use a different email");
inline const QString resend = QStringLiteral("Resend");
inline constexpr std::chrono::seconds resendDelay{30};
inline const QString termsLabel = QStringLiteral("Terms");
inline const QString privacyLabel = QStringLiteral("Privacy");

// "Star up to 3 goals.", with the focus goal limit.
const QString& focusGoalsHint();
// "Link sent to <address>", or "Link sent" without a usable address.
QString linkSent(const std::optional<QString>& address);

}  // namespace EmptyStateCopy

// Whether a page may show its empty state yet: not before its query has
// answered, nor while the first pull of a new machine is still running.
namespace EmptyStateGate {

enum class Phase { Waiting, Empty };

// How long the loading line stays invisible, so a quick answer never flashes it.
inline constexpr std::chrono::seconds loadingLineDelay{1};

Phase phase(bool hasAnswered, bool awaitingFirstPull);

}  // namespace EmptyStateGate

// Whether this machine had tasks when the app started: then no page waits
// for the first pull to claim it is empty.
struct FirstPull {
    bool hadTasksAtLaunch = false;

    friend bool operator==(const FirstPull&, const FirstPull&) = default;

    // Any task row counts, trashed and finished ones too. Runs in the
    // caller's read; throws the database's errors.
    static FirstPull atLaunch(Database& db);
    // Waiting while no sync has finished on a machine that started empty,
    // unless the pull failed.
    bool isAwaiting(const std::optional<QDateTime>& lastSyncDate, bool pullFailed) const;
};

namespace FinishFade {

// Only a list that has just been finished by the user, outside a sync, fades
// its placeholder in; on first appearance it shows at once.
bool fadesIn(std::optional<bool> wasFinished, bool isFinished, bool duringSync);

}  // namespace FinishFade

// How the Inbox page arranges its finished placeholder and remaining rows.
enum class InboxEmptyLayout { Rows, InboxZero, InboxZeroAboveRows };

namespace InboxEmptyLayouts {

InboxEmptyLayout of(int undatedOpenCount, int scheduledCount, int completedCount, int suggestionCount);
bool isFinished(InboxEmptyLayout layout);

}  // namespace InboxEmptyLayouts

namespace NoResults {

// A non-blank query that matched nothing.
bool showsRow(const QString& query, int matchCount);
// The pickers' match: the query trimmed of spaces and tabs, found in the text
// without regard to case in the given locale; a blank query matches all.
bool matches(const QString& text, const QString& query, const QLocale& locale = QLocale());

}  // namespace NoResults

}  // namespace wendril
