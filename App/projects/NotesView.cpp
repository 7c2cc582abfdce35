/*
 * Builds the grouped list of notes from two database observations, one for the notes and one for
 * the names of their homes. Each result is stored whole and followed by `rebuild`, so the two may
 * arrive in either order. `groups` files every note by `placement` and sorts; `rebuild` flattens
 * the groups into headers and rows and publishes the note ids in the same order.
 */
#include "projects/NotesView.h"

#include "database/DatabaseManager.h"
#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "sql/Database.h"
#include "stores/StoreSupport.h"
#include "viewlogic/EmptyState.h"

#include <QCollator>

#include <algorithm>
#include <map>

namespace wendril::projects {

using namespace design;
using lists::LazyTaskList;

namespace {

// Serves both as the fallback key in `placement` and as the mark that puts a group first. It has
// no colon, so it cannot equal a "folder:" or "project:" key.
const QString inboxKey = QStringLiteral("inbox");

}  // namespace

NotesView::NotesView(const Sources& sources, DesignContext& context, QWidget* parent)
    : ListPage(sources, context, QStringLiteral("NotesView"), parent)
{
    showGatedEmptyState(EmptyState::notes());
}

void NotesView::startObserving()
{
    observations_.push_back(stores::observeFor<std::vector<WendrilTask>, NotesView>(
        this, sources().db.dbWriter(),
        [](Database& db) { return ListPageRequests::notes().fetchAll(db); },
        [](NotesView& page, const std::vector<WendrilTask>& notes) { page.applyNotes(notes); },
        "NotesView observation error"));
    observations_.push_back(stores::observeFor<ListPageRequests::NoteHomes, NotesView>(
        this, sources().db.dbWriter(), [](Database& db) { return ListPageRequests::noteHomes(db); },
        [](NotesView& page, const ListPageRequests::NoteHomes& homes) { page.applyHomes(homes); },
        "NotesView meta observation error"));
}

void NotesView::applyNotes(const std::vector<WendrilTask>& notes)
{
    notes_ = notes;
    // Only the notes count as the answer; names that arrive first do not.
    setHasAnswered(true);
    rebuild();
}

// Until the names arrive every note falls into the Inbox group; this rebuild moves them to their
// homes.
void NotesView::applyHomes(const ListPageRequests::NoteHomes& homes)
{
    homes_ = homes;
    rebuild();
}

// A project note with id "p1" and the known name "Garden" gives {"project:p1", "Garden"}; without
// a known name it goes to the Inbox. The prefix keeps a folder and a project apart even if their
// ids are equal.
std::pair<QString, QString> NotesView::placement(const WendrilTask& note) const
{
    if (note.parentableId) {
        const QString& id = *note.parentableId;
        // A project's note stays with its project, never its pillar.
        if (note.parentableType == QLatin1String("Project")) {
            const auto project = homes_.projects.constFind(id);
            if (project != homes_.projects.constEnd())
                return {QStringLiteral("project:") + id, *project};
        } else if (note.parentableType == QLatin1String("Folder") && !homes_.inboxFolderIds.contains(id)) {
            const auto folder = homes_.folders.constFind(id);
            if (folder != homes_.folders.constEnd())
                return {QStringLiteral("folder:") + id, *folder};
        }
    }
    return {inboxKey, QStringLiteral("Inbox")};
}

std::vector<NotesView::NoteGroup> NotesView::groups() const
{
    // Ordered by key, which decides ties later: the sort of groups is stable, so a folder and a
    // project both titled "Garden" come out folder first.
    std::map<QString, NoteGroup> buckets;
    for (const WendrilTask& note : notes_) {
        const auto [key, title] = placement(note);
        NoteGroup& group = buckets[key];
        // `buckets[key]` creates an empty group on first use; keys are never empty, so an empty id
        // means new.
        if (group.id.isEmpty())
            group = NoteGroup{key, title, {}};
        group.notes.push_back(note);
    }
    QCollator collator(sources().calendar().locale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto before = [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; };
    std::vector<NoteGroup> groups;
    for (auto& [key, group] : buckets) {
        // Titles that differ only in case compare equal and keep the order the query gave them.
        std::stable_sort(group.notes.begin(), group.notes.end(),
            [&](const WendrilTask& a, const WendrilTask& b) { return before(a.title, b.title); });
        groups.push_back(std::move(group));
    }
    std::stable_sort(groups.begin(), groups.end(), [&](const NoteGroup& a, const NoteGroup& b) {
        // Decided by key, not title: a pillar that happens to be called "Inbox" is sorted among
        // the others.
        if ((a.id == inboxKey) != (b.id == inboxKey))
            return a.id == inboxKey;
        return before(a.title, b.title);
    });
    return groups;
}

void NotesView::rebuild()
{
    if (notes_.empty()) {
        showGatedEmptyState(EmptyState::notes());
        publishVisible({});
        return;
    }
    const rows::TaskRowConfiguration small{rows::TaskRowHeight::Sm, true, false, true,
        rows::TimelineDirection::Forward};
    std::vector<LazyTaskList::Item> items;
    QStringList visible;
    for (const NoteGroup& group : groups()) {
        items.push_back(headerItem(group.id, group.title,
            SectionHeaderView::Options{int(group.notes.size()), {}, {}, {}, false, false}));
        for (const WendrilTask& note : group.notes) {
            RowOptions options;
            options.onToggle = [](const WendrilTask&) {};
            items.push_back(taskItem(note, small, std::move(options)));
            // Collected beside the rows, so the published order matches the screen; headers have
            // no entry.
            visible << note.id;
        }
    }
    list()->setItems(std::move(items));
    showList();
    publishVisible(visible);
}

}  // namespace wendril::projects
