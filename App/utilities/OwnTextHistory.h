#pragma once

// A text field that keeps an undo history of its own instead of its
// document's (the notes editor): the Edit menu and Ctrl+Z reach that history
// through this, whatever widget the field is built on.

namespace wendril::utilities {

class OwnTextHistory {
public:
    virtual ~OwnTextHistory() = default;
    // Whether a step can run now (nothing while the field refuses edits).
    virtual bool canUndoText() const = 0;
    virtual bool canRedoText() const = 0;
    virtual void undoText() = 0;
    virtual void redoText() = 0;
};

}  // namespace wendril::utilities
