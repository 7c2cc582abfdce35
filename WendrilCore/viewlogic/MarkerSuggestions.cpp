/*
 * Builds the completion list for a half-typed marker and ranks the marker words found in task
 * titles. Titles go from the database through fetch into words, whose two lists have the form that
 * actions and people take as `known`. Those two gather matches in order of preference and hand
 * them, with the keys already offered, to finish, which cuts the list to the limit and may add the
 * typed text. Matching and counting go by key, while the lists carry a spelling for display.
 */
#include "viewlogic/MarkerSuggestions.h"

#include "sql/Database.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace wendril {

namespace {

using Item = MarkerSuggestions::Item;

QCollator caseInsensitiveCollator(const QLocale& locale)
{
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// `list` comes in order of preference, and `seen` holds the keys of its items from before the cut.
// With nothing typed there is no name to move forward or to offer, so the list is just cut.
std::vector<Item> finish(
    std::vector<Item> list, const QString& prefix, TaskMarkers::Kind kind, const QSet<QString>& seen)
{
    if (prefix.isEmpty()) {
        if (qsizetype(list.size()) > MarkerSuggestions::limit)
            list.resize(MarkerSuggestions::limit);
        return list;
    }
    const QString typedKey = TaskMarkers::key(prefix);
    const auto exact = std::find_if(
        list.begin(), list.end(), [&](const Item& item) { return TaskMarkers::key(item.name) == typedKey; });
    // Moves an exact match to the front and shifts the items before it back by one, keeping their
    // order. This has to come before the cut: an exact match in ninth place would otherwise be
    // dropped, and its key in `seen` would still stop it from being offered as new.
    if (exact != list.end())
        std::rotate(list.begin(), exact, exact + 1);
    if (qsizetype(list.size()) > MarkerSuggestions::limit)
        list.resize(MarkerSuggestions::limit);
    if (seen.contains(typedKey) || !MarkerSuggestions::isValidName(prefix, kind))
        return list;
    // The new name counts towards the limit, so a full list of seven gives up its last match and
    // ends as six matches plus the typed text.
    if (qsizetype(list.size()) == MarkerSuggestions::limit)
        list.pop_back();
    list.push_back({prefix, Item::Source::New});
    return list;
}

}  // namespace

std::vector<Item> MarkerSuggestions::actions(const QString& prefix, const QStringList& known)
{
    const QString p = TaskMarkers::key(prefix);
    std::vector<Item> list;
    QSet<QString> seen;
    for (const QString& word : TaskMarkers::suggestedActions) {
        if (word.startsWith(p)) {
            list.push_back({word, Item::Source::Suggested});
            // Inserted without a call to key, so the suggested words must already be in key form
            // for the lookup in the next loop to find them.
            seen.insert(word);
        }
    }
    for (const QString& name : known) {
        const QString k = TaskMarkers::key(name);
        if (k.startsWith(p) && !seen.contains(k)) {
            list.push_back({name, Item::Source::Yours});
            seen.insert(k);
        }
    }
    return finish(std::move(list), prefix, TaskMarkers::Kind::Action, seen);
}

std::vector<Item> MarkerSuggestions::people(const QString& prefix, const QStringList& known, const QStringList& history)
{
    const QString p = TaskMarkers::key(prefix);
    // A follow-up's "Editor Team" offers Editor: marker names are one word.
    QStringList candidates;
    QSet<QString> met;
    // The vocabulary is read before the history, so a name found in both keeps the vocabulary's
    // spelling.
    for (const QStringList* source : {&known, &history}) {
        for (const QString& raw : *source) {
            const QString name = raw.trimmed();
            const QString word = name.left(TaskMarkers::wordEnd(name, 0));
            if (word.isEmpty() || met.contains(TaskMarkers::key(word)))
                continue;
            met.insert(TaskMarkers::key(word));
            candidates << word;
        }
    }
    std::vector<Item> list;
    for (const QString& name : candidates) {
        if (TaskMarkers::key(name).startsWith(p))
            list.push_back({name, Item::Source::Person});
    }
    // Names holding the typed text further in come after those that begin with it: for "edit", the
    // key "editor" goes before "coeditor". An empty key skips this pass, because the first one has
    // already taken every candidate.
    if (!p.isEmpty()) {
        for (const QString& name : candidates) {
            const QString k = TaskMarkers::key(name);
            if (!k.startsWith(p) && k.contains(p))
                list.push_back({name, Item::Source::Person});
        }
    }
    QSet<QString> seen;
    for (const Item& item : list)
        seen.insert(TaskMarkers::key(item.name));
    return finish(std::move(list), prefix, TaskMarkers::Kind::Person, seen);
}

bool MarkerSuggestions::isValidName(const QString& name, TaskMarkers::Kind kind)
{
    // The parser itself decides, so this check cannot drift from how titles are read. Where it
    // ends the word early, the first token's name is shorter than the input and the comparison
    // fails.
    const TaskMarkers parsed = TaskMarkers::parse(TaskMarkers::sigil(kind) + name);
    return !parsed.tokens.empty() && parsed.tokens.front().kind == kind && parsed.tokens.front().name == name;
}

QStringList MarkerSuggestions::orderedActions(const QStringList& names, const QLocale& locale)
{
    const auto rank = [](const QString& name) {
        const qsizetype index = TaskMarkers::suggestedActions.indexOf(TaskMarkers::key(name));
        // A name that is not a fixed word gets the list's size, one past the last index, instead
        // of -1, which would sort it first. With the seven words named in the header, "call" ranks
        // 2 and an unknown name 7.
        return index < 0 ? TaskMarkers::suggestedActions.size() : index;
    };
    const QCollator collator = caseInsensitiveCollator(locale);
    QStringList ordered = names;
    std::stable_sort(ordered.begin(), ordered.end(), [&](const QString& a, const QString& b) {
        const qsizetype ra = rank(a), rb = rank(b);
        if (ra != rb)
            return ra < rb;
        return collator.compare(a, b) < 0;
    });
    return ordered;
}

const TaskMarkerVocabulary::Words TaskMarkerVocabulary::Words::empty{};

TaskMarkerVocabulary::Words TaskMarkerVocabulary::fetch(Database& db, const QLocale& locale)
{
    // Only titles that can hold a marker are parsed at all.
    const std::vector<QString> titles = db.fetchColumn<QString>(
        QStringLiteral("SELECT title FROM task\n"
                       "WHERE trashed_at IS NULL AND (instr(title, '#') > 0 OR instr(title, '@') > 0)\n"
                       "ORDER BY created_at DESC"));
    return words(QStringList(titles.begin(), titles.end()), locale);
}

TaskMarkerVocabulary::Words TaskMarkerVocabulary::words(const QStringList& titles, const QLocale& locale)
{
    struct Tally {
        QStringList names;  // first spelling met, in order met
        QHash<QString, qsizetype> uses;
        void count(const QString& name)
        {
            const QString k = TaskMarkers::key(name);
            // Must be tested before the increment, because uses[k] inserts a missing key. Two
            // spellings with the same key leave one entry in names, the first one, and a count of
            // 2.
            if (!uses.contains(k))
                names << name;
            ++uses[k];
        }
        QStringList ranked(const QCollator& collator) const
        {
            QStringList list = names;
            std::stable_sort(list.begin(), list.end(), [&](const QString& a, const QString& b) {
                // Counts are stored by key while names holds display spellings, hence the
                // conversion on each lookup.
                const qsizetype ua = uses.value(TaskMarkers::key(a)), ub = uses.value(TaskMarkers::key(b));
                if (ua != ub)
                    return ua > ub;
                return collator.compare(a, b) < 0;
            });
            return list;
        }
    };
    Tally actions, people;
    for (const QString& title : titles) {
        const TaskMarkers markers = TaskMarkers::parse(title);
        for (const QString& name : markers.actions)
            actions.count(name);
        for (const QString& name : markers.people)
            people.count(name);
    }
    const QCollator collator = caseInsensitiveCollator(locale);
    return {actions.ranked(collator), people.ranked(collator)};
}

}  // namespace wendril
