/*
 * Finds "#action" and "@person" markers in a text, completes the one being typed, and builds the
 * title shown without them. The work is done over a table of grapheme boundaries, so a position
 * never falls inside a user-perceived character, while the ranges handed out are UTF-16 offsets.
 * `parse` checks where a sigil stands and leaves the name to `token`; `query` walks back from the
 * caret instead, and its result feeds `insert`. Ranges belong to the exact text they were taken
 * from, so they can't be used after that text changes.
 */
#include "models/TaskMarkers.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <algorithm>

namespace wendril {

const TaskMarkers TaskMarkers::empty{};

namespace {

// The text split into user-perceived characters; positions are the UTF-16
// offsets of their boundaries.
class Characters {
public:
    explicit Characters(const QString& text) : text_(text)
    {
        // For "a", an emoji of two code units and "b" the bounds are 0, 1, 3, 4. An empty text has
        // the single bound 0. The bounds stay ascending, which the binary searches below rely on.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        bounds_.push_back(0);
        while (finder.toNextBoundary() > 0)
            bounds_.push_back(finder.position());
        if (bounds_.back() != text.size())
            bounds_.push_back(text.size());
    }

    const QString& text() const { return text_; }
    qsizetype size() const { return text_.size(); }

    // The boundary after `pos` (the end of the character that starts there).
    qsizetype next(qsizetype pos) const
    {
        auto it = std::upper_bound(bounds_.begin(), bounds_.end(), pos);
        return it == bounds_.end() ? text_.size() : *it;
    }
    // The boundary before `pos` (the start of the character that ends there).
    qsizetype previous(qsizetype pos) const
    {
        auto it = std::lower_bound(bounds_.begin(), bounds_.end(), pos);
        return it == bounds_.begin() ? 0 : *(it - 1);
    }
    // The boundary at or before `pos`, for positions handed in from outside.
    qsizetype snapped(qsizetype pos) const
    {
        // With bounds 0, 1, 3, 4 the position 2 goes back to 1, while 3 stays 3; `previous` would
        // turn 3 into 1.
        auto it = std::upper_bound(bounds_.begin(), bounds_.end(), pos);
        return it == bounds_.begin() ? 0 : *(it - 1);
    }

    char32_t firstScalar(qsizetype pos) const
    {
        // Only the first scalar of a character is read, so a letter with combining marks is judged
        // by its base letter. `pos` must be below the size.
        const QChar high = text_.at(pos);
        if (high.isHighSurrogate() && pos + 1 < text_.size() && text_.at(pos + 1).isLowSurrogate())
            return QChar::surrogateToUcs4(high, text_.at(pos + 1));
        return high.unicode();
    }
    // Whether the character at `pos` is exactly the single code unit `c`.
    bool isExactly(qsizetype pos, QChar c) const { return text_.at(pos) == c && next(pos) == pos + 1; }

    // Unicode's Alphabetic property: letters, letter numbers such as Roman
    // numerals, and the letters that are letters by Other_Alphabetic only,
    // such as circled and squared ones.
    bool isLetter(qsizetype pos) const { return u_hasBinaryProperty(UChar32(firstScalar(pos)), UCHAR_ALPHABETIC); }
    bool isNumber(qsizetype pos) const { return QChar::isNumber(firstScalar(pos)); }
    bool isLetterOrNumber(qsizetype pos) const { return isLetter(pos) || isNumber(pos); }
    bool isWhitespace(qsizetype pos) const { return QChar::isSpace(firstScalar(pos)); }
    bool isJoiner(qsizetype pos) const
    {
        return isExactly(pos, QLatin1Char('-')) || isExactly(pos, QLatin1Char('_')) || isExactly(pos, QLatin1Char('.'));
    }
    bool isOpeningBracket(qsizetype pos) const
    {
        return isExactly(pos, QLatin1Char('(')) || isExactly(pos, QLatin1Char('[')) || isExactly(pos, QLatin1Char('{'));
    }
    std::optional<TaskMarkers::Kind> sigilKind(qsizetype pos) const
    {
        if (isExactly(pos, QLatin1Char('#')))
            return TaskMarkers::Kind::Action;
        if (isExactly(pos, QLatin1Char('@')))
            return TaskMarkers::Kind::Person;
        return std::nullopt;
    }

private:
    // Not a copy: the string must outlive this object.
    const QString& text_;
    std::vector<qsizetype> bounds_;
};

// A sigil starts a marker only at the start of the text or after whitespace
// or an opening bracket, so e-mail addresses and "##a" stay plain text.
bool standsAtWordStart(const Characters& chars, qsizetype sigil)
{
    if (sigil == 0)
        return true;
    const qsizetype before = chars.previous(sigil);
    return chars.isWhitespace(before) || chars.isOpeningBracket(before);
}

bool isInsideURL(const Characters& chars, qsizetype sigil)
{
    // Only the unbroken run before the sigil is searched. A bracket within a web address would
    // otherwise let a sigil after it pass the word-start test.
    qsizetype runStart = sigil;
    while (runStart > 0) {
        const qsizetype before = chars.previous(runStart);
        if (chars.isWhitespace(before))
            break;
        runStart = before;
    }
    const QString run = chars.text().mid(runStart, sigil - runStart);
    return !run.isEmpty()
        && (run.contains(QLatin1String("://")) || run.toLower().startsWith(QLatin1String("www.")));
}

qsizetype wordEnd(const Characters& chars, qsizetype from)
{
    qsizetype pos = from;
    // Returning `from` tells the caller that no name starts here; a joiner can't open one.
    if (pos >= chars.size() || !chars.isLetterOrNumber(pos))
        return from;
    while (pos < chars.size()) {
        if (chars.isLetterOrNumber(pos)) {
            pos = chars.next(pos);
        } else if (chars.isJoiner(pos)) {
            // Joiners belong to the name only when a letter or number follows
            // them, so "#call." and "#call--" are just "call".
            qsizetype after = pos;
            while (after < chars.size() && chars.isJoiner(after))
                after = chars.next(after);
            if (after >= chars.size() || !chars.isLetterOrNumber(after))
                return pos;
            // A run of joiners is crossed in one step: in "call.-back now" both "." and "-" are
            // kept and the name ends after "back".
            pos = chars.next(after);
        } else {
            return pos;
        }
    }
    return pos;
}

std::optional<TaskMarkers::Token> token(const Characters& chars, qsizetype sigil)
{
    // Checks the sigil and the name, not what stands before them; the caller has to test word
    // start and web address. In "#call-mum now" the token at 0 has the name "call-mum" and the
    // range 0 to 9.
    const std::optional<TaskMarkers::Kind> kind = chars.sigilKind(sigil);
    if (!kind)
        return std::nullopt;
    const qsizetype nameStart = chars.next(sigil);
    const qsizetype nameEnd = wordEnd(chars, nameStart);
    if (nameEnd == nameStart)
        return std::nullopt;
    // A possessive ("#plumber's") is no marker at all.
    if (nameEnd < chars.size()
        && (chars.isExactly(nameEnd, QLatin1Char('\'')) || chars.isExactly(nameEnd, QChar(0x2019))))
        return std::nullopt;
    if (*kind == TaskMarkers::Kind::Action) {
        // "#2024" is a number, not an action; a person may be all digits.
        bool hasLetter = false;
        for (qsizetype pos = nameStart; pos < nameEnd && !hasLetter; pos = chars.next(pos))
            hasLetter = chars.isLetter(pos);
        if (!hasLetter)
            return std::nullopt;
    }
    const QString name = chars.text().mid(nameStart, nameEnd - nameStart);
    return TaskMarkers::Token{*kind, name, {sigil, nameEnd}, TaskMarkers::key(name)};
}

bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

}  // namespace

QSet<QString> TaskMarkers::actionKeys() const
{
    // Names that differ in spelling but share a key leave one entry.
    QSet<QString> keys;
    for (const QString& name : actions)
        keys.insert(key(name));
    return keys;
}

QSet<QString> TaskMarkers::personKeys() const
{
    QSet<QString> keys;
    for (const QString& name : people)
        keys.insert(key(name));
    return keys;
}

bool TaskMarkers::hasWaiting() const
{
    return std::any_of(actions.begin(), actions.end(), [](const QString& a) { return key(a) == waitingAction; });
}

std::optional<QString> TaskMarkers::waitingPerson() const
{
    // Takes the first person listed, wherever that name stands relative to the waiting action.
    if (hasWaiting() && !people.isEmpty())
        return people.first();
    return std::nullopt;
}

bool TaskMarkers::mayHoldSigil(const QString& text)
{
    // Both sigils are ASCII, so a code-unit search is the byte search.
    return text.contains(QLatin1Char('#')) || text.contains(QLatin1Char('@'));
}

bool TaskMarkers::isInsideURL(const QString& text, qsizetype sigil)
{
    const Characters chars(text);
    return wendril::isInsideURL(chars, chars.snapped(sigil));
}

qsizetype TaskMarkers::wordEnd(const QString& text, qsizetype from)
{
    if (from < 0 || from >= text.size())
        return from;
    // A position inside a character is moved back to its start, so when no name begins there the
    // result can lie before `from`.
    const Characters chars(text);
    return wendril::wordEnd(chars, chars.snapped(from));
}

std::optional<TaskMarkers::Token> TaskMarkers::token(const QString& text, qsizetype sigil)
{
    if (sigil < 0 || sigil >= text.size())
        return std::nullopt;
    const Characters chars(text);
    return wendril::token(chars, chars.snapped(sigil));
}

QStringList TaskMarkers::distinct(const QStringList& names)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString& name : names) {
        const QString k = key(name);
        // The first spelling of a key wins, and the names keep the order of their first
        // appearance.
        if (!seen.contains(k)) {
            seen.insert(k);
            kept << name;
        }
    }
    return kept;
}

std::optional<QChar> TaskMarkers::closingBracket(QChar opening)
{
    switch (opening.unicode()) {
    case '(':
        return QLatin1Char(')');
    case '[':
        return QLatin1Char(']');
    case '{':
        return QLatin1Char('}');
    default:
        return std::nullopt;
    }
}

QString TaskMarkers::collapseSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (QChar c : text) {
        // Line breaks inside the text stay, as only spaces and tabs are merged; the final trim
        // does remove them at both ends.
        if (isSpaceOrTab(c)) {
            if (!inRun)
                out += QLatin1Char(' ');
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out.trimmed();
}

TaskMarkers TaskMarkers::parse(const QString& text)
{
    // Spares texts without a sigil the boundary search.
    if (!mayHoldSigil(text))
        return empty;
    const Characters chars(text);
    TaskMarkers result;
    QStringList actionNames;
    QStringList personNames;
    qsizetype pos = 0;
    while (pos < chars.size()) {
        if (chars.sigilKind(pos) && standsAtWordStart(chars, pos) && !wendril::isInsideURL(chars, pos)) {
            if (std::optional<Token> found = wendril::token(chars, pos)) {
                (found->kind == Kind::Action ? actionNames : personNames) << found->name;
                // The name and the end are read before the token is moved away. Scanning resumes
                // behind the marker, so "#call @Ann #2024" gives tokens at 0 to 5 and 6 to 10, and
                // "#2024" is passed over.
                pos = found->range.end;
                result.tokens.push_back(std::move(*found));
                continue;
            }
        }
        pos = chars.next(pos);
    }
    result.actions = distinct(actionNames);
    result.people = distinct(personNames);
    return result;
}

std::optional<TaskMarkers::Query> TaskMarkers::query(const QString& text, qsizetype caret)
{
    // At 0 no sigil can stand before the caret, so there is nothing to complete.
    if (caret <= 0 || caret > text.size())
        return std::nullopt;
    const Characters chars(text);
    caret = chars.snapped(caret);
    qsizetype pos = caret;
    while (pos > 0) {
        const qsizetype before = chars.previous(pos);
        // Walks back over name characters to the sigil. In "see #cal" with the caret at 6 it stops
        // at the sigil at 4; the query text is "c", but the range 4 to 8 covers the whole word. A
        // bare sigil gives an empty query text.
        if (chars.isLetterOrNumber(before) || chars.isJoiner(before)) {
            pos = before;
            continue;
        }
        const std::optional<Kind> kind = chars.sigilKind(before);
        if (!kind || !standsAtWordStart(chars, before) || wendril::isInsideURL(chars, before))
            return std::nullopt;
        const qsizetype nameStart = chars.next(before);
        // A joiner just typed is not part of the word yet: in "see #cal-" the word ends at 8 and
        // the caret is at 9, so the range must reach the caret.
        const qsizetype end = std::max(wendril::wordEnd(chars, nameStart), caret);
        return Query{*kind, text.mid(nameStart, caret - nameStart), {before, end}};
    }
    return std::nullopt;
}

TaskMarkers::Insertion TaskMarkers::insert(const QString& name, const Query& query, const QString& text)
{
    QString result = text.left(query.range.start) + sigil(query.kind) + name + QLatin1Char(' ');
    const qsizetype caret = result.size();
    // Spaces after the replaced range are dropped because one was just added. "see #cal now" with
    // the range 4 to 8 and the name "call" becomes "see #call now", caret at 10.
    qsizetype after = std::min(query.range.end, text.size());
    while (after < text.size() && text.at(after) == QLatin1Char(' '))
        ++after;
    result += text.mid(after);
    return {result, caret};
}

QString TaskMarkers::displayTitle(const QString& title)
{
    return displayTitle(title, parse(title));
}

QString TaskMarkers::displayTitle(const QString& title, const TaskMarkers& markers)
{
    // Without tokens the title is returned untouched, its runs of spaces included. Otherwise
    // `markers` must come from this same title, as the ranges cut into it.
    if (markers.tokens.empty())
        return title;
    static const QString closingPunctuation = QStringLiteral(",.;:!?)]}");
    QString out;
    qsizetype cursor = 0;
    for (const Token& token : markers.tokens) {
        out += title.mid(cursor, token.range.start - cursor);
        cursor = token.range.end;
        qsizetype next = token.range.end;
        while (next < title.size() && isSpaceOrTab(title.at(next)))
            ++next;
        if (next >= title.size() || !closingPunctuation.contains(title.at(next)))
            continue;
        // Drops the gap the marker leaves before punctuation: "Buy milk #errand, then rest"
        // becomes "Buy milk, then rest".
        while (!out.isEmpty() && isSpaceOrTab(out.back()))
            out.chop(1);
        // An emptied bracket pair goes with the marker: "(#errand)" vanishes.
        if (!out.isEmpty() && closingBracket(out.back()) == title.at(next)) {
            // In "Call (#errand) now" the "(" is taken off the output and the cursor skips ")";
            // the two spaces left over are merged at the end, giving "Call now".
            out.chop(1);
            cursor = next + 1;
        }
    }
    out += title.mid(cursor);
    return collapseSpaces(out);
}

TaskMarkers TaskMarkers::merged(const TaskMarkers& other) const
{
    if (other.isEmpty())
        return *this;
    TaskMarkers result;
    if (!isEmpty()) {
        // The tokens of `other` are left out since their ranges point into a different text; just
        // its names are joined, after this object's own.
        result.tokens = tokens;
        result.actions = distinct(actions + other.actions);
        result.people = distinct(people + other.people);
    } else {
        // No tokens here either, so `displayTitle` given this result leaves the title as it is.
        result.actions = other.actions;
        result.people = other.people;
    }
    return result;
}

}  // namespace wendril
