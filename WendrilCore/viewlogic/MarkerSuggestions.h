#pragma once

#include "models/TaskMarkers.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

namespace wendril {

class Database;

// The completion list under the caret while a marker is typed: the fixed
// action words, the user's own marker words and, for people, the names of
// earlier follow-ups; the typed text itself last when it may stand as a new
// name. Names compare by `TaskMarkers::key`.
namespace MarkerSuggestions {

struct Item {
    enum class Source {
        Suggested,  // one of TaskMarkers::suggestedActions
        Yours,      // an action from the vocabulary
        Person,     // a person from the vocabulary or the follow-up history
        New,        // the typed text, offered as a new name
    };
    QString name;  // as it will be written
    Source source = Source::Suggested;
    friend bool operator==(const Item&, const Item&) = default;
};

// The most items in a list, the new one included.
inline constexpr qsizetype limit = 7;

// `known`: the vocabulary's actions, most used first.
std::vector<Item> actions(const QString& prefix, const QStringList& known);
// `known`: the vocabulary's people; `history`: person names of follow-ups.
std::vector<Item> people(const QString& prefix, const QStringList& known, const QStringList& history);

// One marker word of that kind exactly as given: letters and numbers with
// inner "-", "_" or "." joiners, no apostrophe after it, and for an action
// at least one letter.
bool isValidName(const QString& name, TaskMarkers::Kind kind);

// The fixed action words first in their order (waiting, discuss, call, buy,
// errand, read, schedule), every other name after them; names of the same
// rank by the locale's order, ignoring case. Stable.
QStringList orderedActions(const QStringList& names, const QLocale& locale);

}  // namespace MarkerSuggestions

// The marker words the user has written in task titles, most used first.
namespace TaskMarkerVocabulary {

struct Words {
    QStringList actions;
    QStringList people;
    friend bool operator==(const Words&, const Words&) = default;
    static const Words empty;
};

// The words of every title not in the Trash (open, done or let go), newest
// title first so a word's newest spelling is shown. Runs in the caller's
// read; throws the database's error.
Words fetch(Database& db, const QLocale& locale);

// Counts one use per title for each distinct word; the first spelling met
// is shown; most uses first, equal counts by the locale's order ignoring case.
Words words(const QStringList& titles, const QLocale& locale);

}  // namespace TaskMarkerVocabulary

}  // namespace wendril
