#pragma once

// The move popover: files one task into the Inbox, a pillar or a project.
// The homes suggested for the task come first (the one its title names in
// brackets leads), then the Inbox, the projects under no pillar, and each
// pillar with its projects; a home the task may not go to is left out. The
// search narrows pillars and projects by name. Filing into the home the
// title's brackets name offers to take the brackets out of the title.

#include "models/WendrilTask.h"
#include "pickers/ListPicker.h"
#include "pickers/PickerSources.h"
#include "viewlogic/ContainerBracket.h"
#include "viewlogic/ContainerSuggester.h"

#include <optional>
#include <vector>

namespace wendril {
struct Folder;
struct Project;
}  // namespace wendril

namespace wendril::pickers {

class MovePickerView : public ListPicker {
    Q_OBJECT

public:
    MovePickerView(MovePickerSources sources, design::DesignContext& context, const WendrilTask& task,
        std::function<void()> onDismiss, QWidget* parent = nullptr);

    const std::vector<ContainerSuggestion>& suggestions() const { return suggestions_; }

    struct Item {
        enum class Kind { Suggestion, Folder, Project, Inbox };
        Kind kind = Kind::Inbox;
        QString id;        // "suggested_…", "folder_…", "project_…" or "__inbox__"
        QString homeId;    // the pillar's or project's id
        QString name;
        QString prefix;    // the pillar's name before a project shown without it
        bool isProject = false;
        bool underNoPillar = false;
    };
    // The rows in the order of the keyboard walk.
    std::vector<Item> flatItems() const;

protected:
    void populate() override;
    int itemCount() const override { return int(flatItems().size()); }
    void choose(int index) override;
    void searchChanged(const QString& text) override;
    void appeared() override;

private:
    bool matchesSearch(const QString& name) const;
    bool canGo(const Item& item) const;
    bool inboxListed() const;
    bool isInInbox() const;
    void loadSuggestions();
    bool canMoveTo(const SuggestionContainer& container) const;
    void moveToFolder(const QString& folderId);
    void moveToProject(const QString& projectId);
    void offerBracketRemoval(const QString& movedTo, SuggestionContainer::Kind kind);

    MovePickerSources sources_;
    WendrilTask task_;
    std::vector<ContainerSuggestion> suggestions_;
    std::optional<ContainerBracket::Match> bracketMatch_;
};

}  // namespace wendril::pickers
