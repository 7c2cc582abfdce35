#pragma once

// Every note in one column, grouped by where it is filed: the Inbox first
// (notes with no home, in an Inbox pillar, or in a home whose name is not
// known), then one group per pillar or project, the two kinds mixed in one
// order by title. Notes sort by title within a group. Two observations feed
// it: the notes, and the names of every pillar and project. The toolbar's
// "New note" makes notes; the page itself takes no drops.

#include "lists/ListPage.h"

#include "database/ProjectAndNotesPages.h"

namespace wendril::projects {

class NotesView : public lists::ListPage {
    Q_OBJECT

public:
    struct NoteGroup {
        // "inbox", "folder:<id>" or "project:<id>".
        QString id;
        QString title;
        std::vector<WendrilTask> notes;
    };

    NotesView(const Sources& sources, design::DesignContext& context, QWidget* parent = nullptr);

    // The groups in display order, from the last notes and names.
    std::vector<NoteGroup> groups() const;
    // The group key and title a note is shown under.
    std::pair<QString, QString> placement(const WendrilTask& note) const;
    const std::vector<WendrilTask>& notes() const { return notes_; }

protected:
    void startObserving() override;

private:
    void applyNotes(const std::vector<WendrilTask>& notes);
    void applyHomes(const ListPageRequests::NoteHomes& homes);
    void rebuild();

    std::vector<WendrilTask> notes_;
    ListPageRequests::NoteHomes homes_;
};

}  // namespace wendril::projects
