/*
 * Checks which words of a note are marked as misspelled, first on the checker alone and then in a
 * live editor. Most cases use a checker with a fixed word list, so they do not depend on installed
 * dictionaries; one asks the system dictionary and skips when there is none.
 */
#include "editor/NotesSpelling.h"

#include "app/editor/NotesViewFixture.h"
#include "notes/NotesPrinters.h"

#include <QSet>

namespace wendril::editor {
namespace {

// The set is copied into the lambda, so the checker stays valid after the caller's list is gone.
// Matching is exact, including case.
std::shared_ptr<const NotesSpellChecker> knowing(const QStringList& words)
{
    const QSet<QString> known(words.begin(), words.end());
    return std::make_shared<NotesSpellChecker>([known](const QString& word) { return known.contains(word); });
}

TEST(NotesSpelling, MarksUnknownWordsButNotAddressesOrCodes)
{
    const auto checker = knowing({"the", "cat", "don't"});
    // "the " takes four characters, so "kat" is at 4 with length 3. "don't" is looked up as one
    // word, apostrophe included.
    EXPECT_EQ(checker->misspellings("the kat, don't\nthe cat"), (std::vector<NotesRange>{{4, 3}}));
    EXPECT_TRUE(checker->misspellings("see https://exampel.com/x and me@exampel.com, www.exampel.com").size() == 2u)
        << "only \"see\" and \"and\"";
    EXPECT_TRUE(checker->misspellings("abc123 42 ---").empty());
}

TEST(NotesSpelling, TheSystemDictionaryKnowsEnglish)
{
    const auto checker = NotesSpellChecker::system();
    if (!checker)
        GTEST_SKIP() << "no English dictionary installed";
    EXPECT_EQ(checker->misspellings("Teh quick fox doesn't jump"), (std::vector<NotesRange>{{0, 3}}));
}

using fixture::NotesViewTest;

TEST_F(NotesViewTest, SpellingMarksSkipChipLabels)
{
    view->spelling().setSpellChecker(knowing({"see", "and"}));
    const QString chip = fixture::appFile("Qwzxtq notez.pdf");
    // The chip's label holds two unknown words, yet the one mark expected is for "wrnog" after it.
    load("see " + chip + " and wrnog");
    EXPECT_EQ(view->spelling().spellingMarks(), (std::vector<NotesRange>{{indexOf("wrnog"), 5}}));
    ASSERT_EQ(view->extraSelections().size(), 1);
    EXPECT_EQ(view->extraSelections()[0].format.underlineStyle(), QTextCharFormat::SpellCheckUnderline);

    focus();
    // Puts the caret right after "see", so the typed text becomes a word of its own before the
    // chip and gives a second mark beside "wrnog".
    view->setSelectedRange({3, 0});
    QTest::keyClicks(view.get(), " zzq");
    view->spelling().updateSpelling();
    EXPECT_EQ(view->spelling().spellingMarks().size(), 2u);
    // Taking the checker away must also clear the marks it made.
    view->spelling().setSpellChecker(nullptr);
    EXPECT_TRUE(view->spelling().spellingMarks().empty());
}

}  // namespace
}  // namespace wendril::editor
