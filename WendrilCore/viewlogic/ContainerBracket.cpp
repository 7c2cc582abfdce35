/*
 * Finds a container named in square brackets in a task title and takes that bracket out again.
 * match keys the live containers, walks what brackets cuts from the title and returns the first
 * bracket whose key is known. The bracket text it returns is what removing and removeFromTitle
 * search for, so it has to reach them unchanged. Only removeFromTitle touches the database; the
 * rest work on their arguments alone.
 */
#include "viewlogic/ContainerBracket.h"

#include "coding/Records.h"
#include "models/TaskHome.h"
#include "models/TaskMarkers.h"
#include "writes/WaitingMarkers.h"

#include <QHash>

namespace wendril {

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

}  // namespace

// Tests whole code points, so a letter stored as a surrogate pair is judged as one letter. Text of
// punctuation alone gives an empty key, which brackets and match both treat as no name.
QString ContainerBracket::key(const QString& text)
{
    QString result;
    for (char32_t scalar : text.toLower().toUcs4()) {
        if (QChar::isLetterOrNumber(scalar))
            result += QString::fromUcs4(&scalar, 1);
    }
    return result;
}

std::vector<ContainerBracket::Found> ContainerBracket::brackets(const QString& title)
{
    std::vector<Found> found;
    qsizetype position = 0;
    while (true) {
        const qsizetype open = title.indexOf(QLatin1Char('['), position);
        if (open < 0)
            return found;
        qsizetype at = open + 1;
        while (at < title.size() && title.at(at) != QLatin1Char(']') && title.at(at) != QLatin1Char('[')
            && !isLineBreak(title.at(at)))
            ++at;
        // The scan met neither a bracket nor a line break up to the end, so no further bracket can
        // start.
        if (at >= title.size())
            return found;
        // In "[a [Home]" the first scan stops at the inner "[" at 3, and the next round finds
        // "[Home]" with start 3 and end 9.
        if (isLineBreak(title.at(at)) || title.at(at) == QLatin1Char('[')) {
            position = at;  // a line break abandons the bracket; an inner "[" opens it anew
            continue;
        }
        const QString content = title.mid(open + 1, at - open - 1);
        if (!key(content).isEmpty() && TaskMarkers::parse(content).tokens.empty())
            found.push_back({title.mid(open, at - open + 1), open, at + 1});
        position = at + 1;
    }
}

std::optional<ContainerBracket::Match> ContainerBracket::match(
    const QString& title, const std::vector<SuggestionContainer>& live)
{
    if (!title.contains(QLatin1Char('[')))
        return std::nullopt;
    QHash<QString, SuggestionContainer> byKey;
    for (const SuggestionContainer& container : live) {
        const QString name = key(container.name);
        if (name.isEmpty())
            continue;
        const auto existing = byKey.constFind(name);
        // Among containers of one kind the first listed keeps the key; only a project may replace
        // an entry, and only a pillar's.
        if (existing == byKey.constEnd()
            || (container.kind == SuggestionContainer::Kind::Project && existing->kind == SuggestionContainer::Kind::Folder))
            byKey.insert(name, container);
    }
    for (const Found& bracket : brackets(title)) {
        const auto container = byKey.constFind(key(bracket.bracket.mid(1, bracket.bracket.size() - 2)));
        if (container != byKey.constEnd())
            return Match{*container, bracket.bracket};
    }
    return std::nullopt;
}

std::optional<QString> ContainerBracket::removing(const QString& bracket, const QString& title)
{
    const qsizetype at = title.indexOf(bracket);
    // An empty bracket would be found at position 0, so it needs its own test.
    if (bracket.isEmpty() || at < 0)
        return std::nullopt;
    qsizetype from = at;
    qsizetype to = at + bracket.size();
    // One space at most goes, so the neighbouring words stay apart: "Buy [Home] paint" loses
    // positions 4 to 11 and becomes "Buy paint".
    if (to < title.size() && title.at(to) == QLatin1Char(' '))
        ++to;
    else if (from > 0 && title.at(from - 1) == QLatin1Char(' '))
        --from;
    QString remaining = title;
    remaining.remove(from, to - from);
    if (remaining.trimmed().isEmpty())
        return std::nullopt;
    return remaining;
}

bool ContainerBracket::isIn(const WendrilTask& task, const SuggestionContainer& container)
{
    if (!task.parentableId || !task.parentableType)
        return false;
    const QString type =
        container.kind == SuggestionContainer::Kind::Folder ? QStringLiteral("Folder") : QStringLiteral("Project");
    return *task.parentableId == container.id && *task.parentableType == type;
}

std::optional<ContainerBracket::Edit> ContainerBracket::removeFromTitle(
    Database& db, const QString& taskId, const QString& bracket, const QDateTime& now, const Calendar& calendar)
{
    // The title is read afresh here, so the bracket is cut from what is stored now and not from a
    // copy the caller holds.
    const std::optional<WendrilTask> before = Records::fetchByKey<WendrilTask>(db, taskId);
    if (!before || TaskHome::answerFor(TaskHome::Field::Title, *before).isRefused())
        return std::nullopt;
    const std::optional<QString> title = removing(bracket, before->title);
    if (!title)
        return std::nullopt;

    WendrilTask after = *before;
    after.title = *title;
    after.markEdited(*before, db);
    after.syncQuarantinedAt.reset();
    after.syncLastError.reset();
    Records::update(db, after);
    // Runs after the update and needs both states of the task, which is why before is kept
    // untouched.
    WaitingMarkerLink::taskWritten(db, before, after, now, calendar);
    return Edit{*before, after};
}

}  // namespace wendril
