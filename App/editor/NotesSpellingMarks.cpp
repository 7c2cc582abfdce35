/*
 * Runs the spell checker over the note and hands the unknown words to the view as extra
 * selections, so the underlines stay out of the document's own formats. Edits, scrolls and long
 * loads restart one single-shot timer whose timeout runs the check; a new checker or a short load
 * runs it directly. In a long text just the part around the viewport is checked.
 */
#include "editor/NotesSpellingMarks.h"

#include "editor/NotesNSTextView.h"

#include <QScrollBar>

namespace wendril::editor {

NotesSpellingMarks::NotesSpellingMarks(NotesNSTextView& view)
    : view_(view)
    , spelling_(NotesSpellChecker::system())
{
    spellingTimer_.setSingleShot(true);
    spellingTimer_.setInterval(150);
    QObject::connect(&spellingTimer_, &QTimer::timeout, &spellingTimer_, [this] { updateSpelling(); });
    QObject::connect(
        view_.verticalScrollBar(), &QScrollBar::valueChanged, &spellingTimer_, [this] { sightChanged(); });
}

void NotesSpellingMarks::setSpellChecker(std::shared_ptr<const NotesSpellChecker> checker)
{
    spelling_ = std::move(checker);
    updateSpelling();
}

void NotesSpellingMarks::sightChanged()
{
    if (view_.text().size() > longestWholeSpellCheck)
        spellingTimer_.start();
}

void NotesSpellingMarks::textLoaded()
{
    // The old ranges belong to the previous text, so a long load drops them at once instead of
    // showing them until the timer fires.
    if (view_.text().size() > longestWholeSpellCheck) {
        spellingMarks_.clear();
        view_.setExtraSelections({});
        spellingTimer_.start();
    } else {
        updateSpelling();
    }
}

void NotesSpellingMarks::updateSpelling()
{
    spellingTimer_.stop();
    // During a composition the present marks stay as they are, because the clearing comes after
    // this return.
    if (view_.isComposing())
        return;
    spellingMarks_.clear();
    QList<QTextEdit::ExtraSelection> marks;
    if (spelling_) {
        const NotesRange checked = spellingRange();
        const QString& all = view_.text();
        const QString part = checked.length == all.size() ? all : all.mid(checked.location, checked.length);
        for (NotesRange word : spelling_->misspellings(part)) {
            // The checker counts from the start of the part: with a part starting at 20000, its
            // word at 12 is at 20012.
            word.location += checked.location;
            // A chip's label is a file name, never a misspelling.
            const auto chip = view_.notesStorage().chip(word.location);
            // A word that starts in a chip but runs on past its end is still marked.
            if (chip && chip->range.end() >= word.end())
                continue;
            spellingMarks_.push_back(word);
            QTextEdit::ExtraSelection mark;
            mark.cursor = QTextCursor(view_.document());
            mark.cursor.setPosition(int(word.location));
            mark.cursor.setPosition(int(word.end()), QTextCursor::KeepAnchor);
            mark.format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
            mark.format.setUnderlineColor(QColor(220, 40, 40));
            marks.append(mark);
        }
    }
    view_.setExtraSelections(marks);
}

NotesRange NotesSpellingMarks::spellingRange() const
{
    const QString& all = view_.text();
    if (all.size() <= longestWholeSpellCheck)
        return {0, all.size()};
    // The units in sight, widened to white space on both sides so that no
    // word is cut, but never by more than a long word's length.
    constexpr qsizetype widening = 256;
    const QWidget* viewport = view_.viewport();
    qsizetype start = view_.cursorForPosition(QPoint(0, 0)).position();
    qsizetype end = view_.cursorForPosition(QPoint(viewport->width(), viewport->height())).position();
    // From 1000 this walks back to 744 at the furthest. Keeping start above stop, which is at
    // least 0, also keeps the index start - 1 valid.
    for (const qsizetype stop = std::max<qsizetype>(0, start - widening); start > stop && !all[start - 1].isSpace();)
        --start;
    for (const qsizetype stop = std::min(all.size(), end + widening); end < stop && !all[end].isSpace();)
        ++end;
    return {start, std::max<qsizetype>(0, end - start)};
}

}  // namespace wendril::editor
