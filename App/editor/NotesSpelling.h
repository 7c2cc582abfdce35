#pragma once

// Continuous spell checking of a note: the words a dictionary does not know,
// as ranges of the text. Web addresses and mail addresses are left alone;
// the view drops marks inside file chips, whose labels are file names.

#include "notes/NotesRange.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace wendril::editor {

class NotesSpellChecker {
public:
    explicit NotesSpellChecker(std::function<bool(const QString& word)> knows);

    // The English dictionary of this computer (Hunspell's en_US), loaded once;
    // none when it is not installed.
    static std::shared_ptr<const NotesSpellChecker> system();

    bool knows(const QString& word) const { return knows_(word); }
    // The unknown words of the text, in text order.
    std::vector<NotesRange> misspellings(const QString& text) const;

private:
    std::function<bool(const QString&)> knows_;
};

}  // namespace wendril::editor
