#pragma once

// Continuous spell checking in the notes editor: unknown words underlined,
// never inside a chip. Marks follow the text shortly after each change; past
// `longestWholeSpellCheck` units only the words in sight are checked, again
// shortly after each scroll or resize.

#include "editor/NotesSpelling.h"
#include "notes/NotesRange.h"

#include <QTimer>

#include <memory>
#include <vector>

namespace wendril::editor {

class NotesNSTextView;

class NotesSpellingMarks {
public:
    static constexpr qsizetype longestWholeSpellCheck = 10'000;

    // Checks with the system's dictionary until told otherwise.
    explicit NotesSpellingMarks(NotesNSTextView& view);

    void setSpellChecker(std::shared_ptr<const NotesSpellChecker> checker);
    void updateSpelling();
    const std::vector<NotesRange>& spellingMarks() const { return spellingMarks_; }

    // The text changed: the marks follow shortly.
    void textChanged() { spellingTimer_.start(); }
    // The view shows other words; only a long text needs checking again.
    void sightChanged();
    // A whole new text: a short one is checked at once, a long one once the
    // layout has reached what is in sight.
    void textLoaded();

private:
    NotesRange spellingRange() const;

    NotesNSTextView& view_;
    std::shared_ptr<const NotesSpellChecker> spelling_;
    std::vector<NotesRange> spellingMarks_;
    QTimer spellingTimer_;
};

}  // namespace wendril::editor
