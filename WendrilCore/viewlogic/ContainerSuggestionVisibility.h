#pragma once

#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "viewlogic/ContainerBracket.h"
#include "viewlogic/ContainerSuggester.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// Which container suggestions the move picker shows, when, and in which
// order. Pure.
namespace ContainerSuggestionVisibility {

// The pillars but the Inbox and deleted ones, each followed by its open
// projects, then the open projects without a pillar.
std::vector<SuggestionContainer> liveContainers(const std::vector<Folder>& folders, const std::vector<Project>& unassignedProjects);
// The suggestions whose container is still live, with its fresh names.
std::vector<ContainerSuggestion> keepingLive(
    const std::vector<ContainerSuggestion>& suggestions, const std::vector<SuggestionContainer>& live);
// A confident result with suggestions, for an unfiled task, while nothing is
// typed in the picker's search field.
bool shouldShow(const ContainerSuggestionResult& result, const WendrilTask& task, const QSet<QString>& inboxFolderIds,
    const QString& searchText);
// Filed nowhere, or in a pillar that acts as the Inbox.
bool isUnfiled(const WendrilTask& task, const QSet<QString>& inboxFolderIds);
// The container a title's bracket names goes first (at most 3 in all),
// unless the user is searching or the task already lies there.
std::vector<ContainerSuggestion> leadingBracketMatch(const std::optional<ContainerBracket::Match>& match,
    const std::vector<ContainerSuggestion>& suggestions, const WendrilTask& task, const QString& searchText);

}  // namespace ContainerSuggestionVisibility

}  // namespace wendril
