/*
 * Flattens the folder tree into live containers, matches earlier suggestions against them, and
 * settles whether and in what order the picker lists them. The output of liveContainers is what
 * keepingLive takes as its second argument, while shouldShow and leadingBracketMatch both stand
 * back once the user types a search. Containers are compared by kind and id together, so a folder
 * and a project sharing an id stay distinct.
 */
#include "viewlogic/ContainerSuggestionVisibility.h"

#include <QHash>

namespace wendril {

namespace {

bool isOpen(const Project& project)
{
    return !project.completed && !project.archived && !project.deletedAt;
}

// White space other than line breaks, at both ends.
QString trimmedOfSpaces(const QString& text)
{
    // Line breaks don't count as blank, so a search text of spaces around a newline trims to the
    // newline and is treated as typed text.
    auto blank = [&](qsizetype i) {
        const QChar c = text.at(i);
        return c.isSpace() && c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QChar(0x0085)
            && c != QChar(0x2028) && c != QChar(0x2029) && c != QChar(0x000B) && c != QChar(0x000C);
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(start))
        ++start;
    while (end > start && blank(end - 1))
        --end;
    return text.mid(start, end - start);
}

QString keyOf(const SuggestionContainer& container)
{
    return SuggestionContainer::rawValue(container.kind) + QLatin1Char(':') + container.id;
}

}  // namespace

std::vector<SuggestionContainer> ContainerSuggestionVisibility::liveContainers(
    const std::vector<Folder>& folders, const std::vector<Project>& unassignedProjects)
{
    std::vector<SuggestionContainer> live;
    for (const Folder& folder : folders) {
        // Skipping a folder also skips the projects nested in it, even open ones. The name test is
        // exact and case-sensitive.
        if (folder.name == QStringLiteral("Inbox") || folder.deletedAt)
            continue;
        live.push_back({folder.id, SuggestionContainer::Kind::Folder, folder.name, std::nullopt, std::nullopt});
        for (const Project& project : folder.projects.value_or(std::vector<Project>{})) {
            if (isOpen(project))
                live.push_back({project.id, SuggestionContainer::Kind::Project, project.name, folder.id, folder.name});
        }
    }
    for (const Project& project : unassignedProjects) {
        if (isOpen(project))
            live.push_back({project.id, SuggestionContainer::Kind::Project, project.name, std::nullopt, std::nullopt});
    }
    return live;
}

std::vector<ContainerSuggestion> ContainerSuggestionVisibility::keepingLive(
    const std::vector<ContainerSuggestion>& suggestions, const std::vector<SuggestionContainer>& live)
{
    QHash<QString, SuggestionContainer> byKey;
    for (const SuggestionContainer& container : live)
        byKey.insert(keyOf(container), container);
    std::vector<ContainerSuggestion> kept;
    for (const ContainerSuggestion& suggestion : suggestions) {
        const auto fresh = byKey.constFind(keyOf(suggestion.container));
        if (fresh == byKey.constEnd())
            continue;
        // Score, evidence and input order carry over; only the container is swapped, so a renamed
        // or moved project shows its current name and pillar.
        ContainerSuggestion updated = suggestion;
        updated.container = *fresh;
        kept.push_back(std::move(updated));
    }
    return kept;
}

bool ContainerSuggestionVisibility::shouldShow(const ContainerSuggestionResult& result, const WendrilTask& task,
    const QSet<QString>& inboxFolderIds, const QString& searchText)
{
    return result.isConfident && !result.suggestions.empty() && trimmedOfSpaces(searchText).isEmpty()
        && isUnfiled(task, inboxFolderIds);
}

bool ContainerSuggestionVisibility::isUnfiled(const WendrilTask& task, const QSet<QString>& inboxFolderIds)
{
    if (!task.parentableId || task.parentableId->isEmpty())
        return true;
    // The type must be Folder as well: a task in a project counts as filed even if its parent id
    // is in the set.
    return task.parentableType == QStringLiteral("Folder") && inboxFolderIds.contains(*task.parentableId);
}

std::vector<ContainerSuggestion> ContainerSuggestionVisibility::leadingBracketMatch(
    const std::optional<ContainerBracket::Match>& match, const std::vector<ContainerSuggestion>& suggestions,
    const WendrilTask& task, const QString& searchText)
{
    if (!trimmedOfSpaces(searchText).isEmpty() || !match || ContainerBracket::isIn(task, match->container))
        return suggestions;
    // The zeros are harmless to the order because the match leads by position, not by score.
    std::vector<ContainerSuggestion> led{{match->container, 0, 0, true}};
    for (const ContainerSuggestion& suggestion : suggestions) {
        if (suggestion.container.id == match->container.id && suggestion.container.kind == match->container.kind)
            continue;
        // Tested after the duplicate check and before adding: with suggestions A, B, C, a match on
        // B gives B, A, C, and a match on D gives D, A, B.
        if (led.size() == 3)
            break;
        led.push_back(suggestion);
    }
    return led;
}

}  // namespace wendril
