#pragma once

#include "models/WendrilTask.h"
#include "viewlogic/FrecencyTracker.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <vector>

namespace wendril {

class Database;

// The command bar's one ordered list of rows: recent assistant sessions,
// tasks, places and the fixed actions, for any search text, each group
// ordered by frecency. Stateless; `build` reads the tracker and never writes.
namespace CommandBarListBuilder {

struct SessionInput {
    QString id;
    QString type;  // the session's kind, carried for the caller
    std::optional<QString> taskId;
    QString title;
    bool isRitual = false;
};

struct TaskInput {
    QString id;
    QString title;
    bool isTerminal = false;     // completed, cancelled or archived
    bool foundBySearch = false;  // the caller's search returned it
};

struct PlaceInput {
    QString id;
    QString title;

    friend bool operator==(const PlaceInput&, const PlaceInput&) = default;
};

struct ResultItem {
    enum class Kind { Session, Task, CreateWithTitle, Place, NewConversation, NewTask, Goals, WeeklyReview };
    Kind kind = Kind::NewTask;
    QString id;     // session, task and place rows
    QString title;  // session, task and place rows; the text of a create row

    static ResultItem session(const QString& id, const QString& title) { return {Kind::Session, id, title}; }
    static ResultItem task(const QString& id, const QString& title) { return {Kind::Task, id, title}; }
    static ResultItem createWithTitle(const QString& title) { return {Kind::CreateWithTitle, {}, title}; }
    static ResultItem place(const QString& id, const QString& title) { return {Kind::Place, id, title}; }
    static ResultItem newConversation() { return {Kind::NewConversation, {}, {}}; }
    static ResultItem newTask() { return {Kind::NewTask, {}, {}}; }
    static ResultItem goals() { return {Kind::Goals, {}, {}}; }
    static ResultItem weeklyReview() { return {Kind::WeeklyReview, {}, {}}; }

    friend bool operator==(const ResultItem&, const ResultItem&) = default;
};

inline const QString goalsTitle = QStringLiteral("Goals");
inline const QString weeklyReviewTitle = QStringLiteral("Weekly Review");
// From this many query characters on, the Goals and Weekly Review rows lead.
inline constexpr qsizetype goalsLeadLength = 3;
inline constexpr qsizetype maxPlaces = 5;

// The most tasks offered without a search text.
inline constexpr int recentTaskLimit = 30;

// The tasks the command bar ranks for its search text: with text, the hits
// of the task search (found by search); without, the newest open tasks not
// in the Trash. Runs in the caller's read; throws the database's errors.
std::vector<TaskInput> taskInputs(Database& db, const QString& query);
// The same tasks as records, for a caller that shows their state too.
std::vector<WendrilTask> tasks(Database& db, const QString& query);
std::vector<TaskInput> taskInputs(const std::vector<WendrilTask>& tasks, bool foundBySearch);

// A typed query as the searches read it: without spaces and tabs at either
// end (other white space, such as a line break, stays).
QString trimmedQuery(const QString& query);

// `query` comes trimmed (see `trimmedQuery`); it is folded here, not trimmed.
std::vector<ResultItem> build(const std::vector<SessionInput>& sessions, const std::vector<TaskInput>& tasks,
    const QString& query, const FrecencyTracker& frecency, int maxSessions, int maxTasks, bool includeSessions,
    const std::vector<PlaceInput>& places, bool offersWeeklyReview);

// Places whose title starts with the query, then those where a word starts
// with it; at most `maxPlaces`.
std::vector<PlaceInput> matchingPlaces(const std::vector<PlaceInput>& places, const QString& query);

// Whether some word of the title, with the words after it, starts with the
// (already folded) query: "rev" and "weekly r" for "Weekly Review".
bool startsAWord(const QString& title, const QString& query);

bool showsNoResults(const QString& query, const std::vector<ResultItem>& items);

// Lower case (locale-free) with the Cyrillic io read as ie, in composed form.
QString fold(const QString& text);

}  // namespace CommandBarListBuilder

// The age labels of the command bar's rows: "5m", "3h", "Mar 4" and their
// spoken forms "5 minutes ago" and so on. The date labels use the given zone
// and English month names whatever the user's language.
namespace RelativeTimeFormatter {

QString shortLabel(const QDateTime& date, const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());
QString verboseLabel(const QDateTime& date, const QDateTime& now, const QTimeZone& zone = QTimeZone::systemTimeZone());

}  // namespace RelativeTimeFormatter

}  // namespace wendril
