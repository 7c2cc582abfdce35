#pragma once

// The notes editor's own history: each applied edit one step, consecutive
// typing or erasing coalesced into one. It replays steps on the storage and
// answers where the selection goes; the view decides when a step may run.

#include "notes/NotesRange.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace wendril::editor {

class NotesTextStorage;

class NotesUndoHistory {
public:
    bool canUndo() const { return !undoSteps_.empty(); }
    bool canRedo() const { return !redoSteps_.empty(); }
    void breakUndoCoalescing() { coalesce_ = false; }
    // True while a step replays, whose edits are not recorded again.
    bool isUndoingOrRedoing() const { return undoing_; }

    // One replacement of the text, joined to the last step when it continues it.
    void recordUndo(qsizetype location, const QString& removed, const QString& inserted);
    void clear();

    // Replays the last step backwards (or the last undone one forwards), then
    // hands the selection it leaves to `settle` before the step changes
    // sides; nothing without such a step.
    using Settle = std::function<void(NotesRange selection)>;
    void undo(NotesTextStorage& storage, const Settle& settle);
    void redo(NotesTextStorage& storage, const Settle& settle);

private:
    struct UndoRecord {
        qsizetype location = 0;
        QString removed;
        QString inserted;
    };
    struct UndoStep {
        std::vector<UndoRecord> records;
    };
    NotesRange replay(NotesTextStorage& storage, const UndoStep& step, bool backwards);

    std::vector<UndoStep> undoSteps_;
    std::vector<UndoStep> redoSteps_;
    bool coalesce_ = false;
    bool undoing_ = false;
};

}  // namespace wendril::editor
