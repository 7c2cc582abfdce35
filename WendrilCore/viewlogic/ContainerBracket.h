#pragma once

#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "viewlogic/ContainerHistory.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

class Database;

// A pillar or project named between square brackets in a task's title, as a
// note to file it there ("Buy paint [Home]"), and taking that note out of the
// title once the task is filed.
namespace ContainerBracket {

struct Match {
    SuggestionContainer container;
    QString bracket;  // as written, brackets included

    friend bool operator==(const Match&, const Match&) = default;
};

struct Found {
    QString bracket;
    qsizetype start = 0;  // UTF-16 positions in the title, end exclusive
    qsizetype end = 0;

    friend bool operator==(const Found&, const Found&) = default;
};

struct Edit {
    WendrilTask before;
    WendrilTask after;
};

// Lower case, letters and digits only: "Home & Garden" and "home-garden" agree.
QString key(const QString& text);
// The brackets of a title in order: "[...]" on one line, innermost opening
// bracket, not empty by key and holding no action or person marker.
std::vector<Found> brackets(const QString& title);
// The first bracket naming a live container; a project wins over a pillar of
// the same key.
std::optional<Match> match(const QString& title, const std::vector<SuggestionContainer>& live);
// The title without the first occurrence of the bracket and one space beside
// it (after it, else before it); none when it is not there or nothing would
// be left.
std::optional<QString> removing(const QString& bracket, const QString& title);
bool isIn(const WendrilTask& task, const SuggestionContainer& container);

// Takes the bracket out of the stored task's title inside the caller's write
// transaction: marks the title for sync and keeps a waiting marker's
// follow-up in step. None, writing nothing, for an unknown task, a home that
// refuses title changes, a bracket no longer there or a title left empty.
// Throws the database's errors.
std::optional<Edit> removeFromTitle(
    Database& db, const QString& taskId, const QString& bracket, const QDateTime& now, const Calendar& calendar);

}  // namespace ContainerBracket

}  // namespace wendril
