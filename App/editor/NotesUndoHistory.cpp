/*
 * Records text edits as undo steps and replays them on the storage in either direction. recordUndo
 * adds to the undo stack, or extends its top step while typing or erasing goes on. undo and redo
 * take the top step of their stack, replay it, hand the resulting selection to the caller and push
 * the step on the other stack.
 */
#include "editor/NotesUndoHistory.h"

#include "editor/NotesTextStorage.h"

namespace wendril::editor {

void NotesUndoHistory::recordUndo(qsizetype location, const QString& removed, const QString& inserted)
{
    // Undone steps hold locations in a text that this edit has just changed, so they can no longer
    // be redone.
    redoSteps_.clear();
    if (coalesce_ && !undoSteps_.empty()) {
        UndoRecord& last = undoSteps_.back().records.back();
        // With "ab" inserted at 5, typing at 7 joins it, as 5 + 2 = 7. A newline on either side
        // starts a new step.
        const bool typing = last.removed.isEmpty() && removed.isEmpty()
            && location == last.location + last.inserted.size() && !inserted.contains(u'\n')
            && !last.inserted.contains(u'\n');
        // Backspacing one character at 6 after an erasure at 7 fits, as 6 + 1 = 7. The record then
        // moves to 6 and the character goes in front.
        const bool erasing =
            last.inserted.isEmpty() && inserted.isEmpty() && location + removed.size() == last.location;
        if (typing) {
            last.inserted += inserted;
            return;
        }
        if (erasing) {
            last.location = location;
            last.removed = removed + last.removed;
            return;
        }
    }
    undoSteps_.push_back({{UndoRecord{location, removed, inserted}}});
    coalesce_ = true;
}

void NotesUndoHistory::clear()
{
    undoSteps_.clear();
    redoSteps_.clear();
}

NotesRange NotesUndoHistory::replay(NotesTextStorage& storage, const UndoStep& step, bool backwards)
{
    undoing_ = true;
    if (backwards) {
        // Latest record first, since each location counts on the text the earlier records left.
        for (auto it = step.records.rbegin(); it != step.records.rend(); ++it)
            storage.replaceCharacters({it->location, it->inserted.size()}, it->removed);
    } else {
        for (const UndoRecord& record : step.records)
            storage.replaceCharacters({record.location, record.removed.size()}, record.inserted);
    }
    undoing_ = false;
    if (backwards) {
        const UndoRecord& first = step.records.front();
        return {first.location, first.removed.size()};
    }
    const UndoRecord& last = step.records.back();
    return {last.location + last.inserted.size(), 0};
}

void NotesUndoHistory::undo(NotesTextStorage& storage, const Settle& settle)
{
    if (undoSteps_.empty())
        return;
    UndoStep step = std::move(undoSteps_.back());
    undoSteps_.pop_back();
    settle(replay(storage, step, true));
    redoSteps_.push_back(std::move(step));
    // Typing after an undo must not grow an older step.
    coalesce_ = false;
}

void NotesUndoHistory::redo(NotesTextStorage& storage, const Settle& settle)
{
    if (redoSteps_.empty())
        return;
    UndoStep step = std::move(redoSteps_.back());
    redoSteps_.pop_back();
    settle(replay(storage, step, false));
    undoSteps_.push_back(std::move(step));
    coalesce_ = false;
}

}  // namespace wendril::editor
