#pragma once

// The notes editor's text: a note's plain Markdown held in a QTextDocument
// and styled live. Styling rewrites character and block formats only, never
// characters; it keeps the document's undo history off (the view keeps its
// own) and never reaches anyone as an edit of the text. After each edit only
// the edited lines are restyled, widened to a fenced block around them, or
// the whole note when fence lines are involved. A note longer than
// `longestStyledLength` shows plain, so that however long it grows, loading
// and typing take time by the edit's size, not the note's.

#include "notes/FileReference.h"
#include "notes/NotesPalette.h"
#include "notes/NotesRange.h"

#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QTextDocument;

namespace wendril::editor {

// The editor's own character properties, shared by the drawing and the view.
namespace NotesFormat {
enum Property {
    Chip = QTextFormat::UserProperty + 1,  // int: the chip's serial in its storage
    Link,                                  // QString: the link's URL
    Box,                                   // bool: the box is done
    Cursor,                                // int: the Qt::CursorShape over the character
};
}

// One file chip: its characters stay in the text, drawn invisible and exactly
// `width` wide, and the chip is drawn over them. A new chip is made for each
// chip run on every styling pass and never changes.
class NotesChip {
public:
    NotesChip(FileReference reference, const NotesPalette& palette);

    const FileReference& reference() const { return reference_; }
    // The run's whole advance, half a gap outside each end of the background included.
    double width() const { return width_; }
    // The width the label gets: its measure in the small font, capped.
    double nameWidth() const { return nameWidth_; }
    // Whether the chip draws the arrow of a reference that leaves the app.
    bool hasArrow() const;

    // Two chips that draw alike.
    bool sameAs(const NotesChip& other) const;

private:
    FileReference reference_;
    double nameWidth_ = 0;
    double width_ = 0;
};

class NotesTextStorage : public QObject {
    Q_OBJECT
public:
    explicit NotesTextStorage(const NotesPalette& palette, QObject* parent = nullptr);
    ~NotesTextStorage() override;

    // Past this many UTF-16 units the note has no looks, boxes, links or chips.
    static constexpr qsizetype longestStyledLength = 100'000;
    // The note is too long to style and shows plain.
    bool isPlain() const { return plain_; }

    QTextDocument* document() const { return document_; }
    // The note's text exactly as loaded and edited (line breaks kept as they were).
    const QString& string() const { return text_; }
    qsizetype length() const { return text_.size(); }

    // Replaces characters straight in the document, as an edit.
    void replaceCharacters(NotesRange range, const QString& text);

    const NotesPalette& palette() const { return palette_; }
    void setPalette(const NotesPalette& palette);
    std::optional<IntegrationProvider> provider() const { return provider_; }
    void setProvider(std::optional<IntegrationProvider> provider);
    bool togglesBoxes() const { return togglesBoxes_; }
    void setTogglesBoxes(bool toggles);
    // Set by the view while an input method composes text: styling waits.
    bool isComposing() const { return composing_; }
    void setComposing(bool composing) { composing_ = composing; }

    // Told of every character edit before it is styled: the edited range in
    // the new text and the change in length.
    std::function<void(NotesRange edited, qsizetype delta)> onCharactersEdited;
    // Told of every character edit after it is styled: where, what went and
    // what came. Edits made by `replaceCharacters` report too.
    std::function<void(qsizetype location, const QString& removed, const QString& inserted)> onTextReplaced;

    int restyleCount() const { return restyleCount_; }
    NotesRange lastStyledRange() const { return lastStyledRange_; }
    void restyleAll();
    // At the end of a composition: one whole-text pass when a pass waited.
    void restyleIfPending();

    struct ChipAt {
        std::shared_ptr<const NotesChip> chip;
        NotesRange range;
    };
    // The chip over a character and the chip's whole range, or none (also
    // for any index outside the text).
    std::optional<ChipAt> chip(qsizetype index) const;
    // The index lies strictly inside a chip.
    std::optional<ChipAt> chipStartingBefore(qsizetype index) const;
    struct BoxAt {
        bool done = false;
        NotesRange range;
    };
    std::optional<BoxAt> box(qsizetype index) const;
    std::optional<QUrl> link(qsizetype index) const;
    std::optional<Qt::CursorShape> cursorShape(qsizetype index) const;
    QTextCharFormat format(qsizetype index) const;
    std::shared_ptr<const NotesChip> chipWithSerial(int serial) const;

    // Ranges of every box and chip run, in text order, for drawing.
    struct Run {
        NotesRange range;
        QTextCharFormat format;
    };
    void forEachRun(NotesRange range, const std::function<void(const Run&)>& body) const;

private:
    void contentsChanged(int position, int removed, int added);
    void replaceWhole(const QString& text, const QString& shown);
    void changed(qsizetype location, const QString& removed, const QString& inserted);
    void styleEdited(NotesRange edited);
    void showPlain();
    void requestWholeRestyle();
    NotesRange rangeToStyle(NotesRange edited);
    void applyStyles(NotesRange range);
    void pruneChips();
    // The document's units in [from, from + length), breaks as line feeds.
    QString documentText(qsizetype from, qsizetype length) const;

    QTextDocument* document_;
    QString text_;
    NotesPalette palette_;
    std::optional<IntegrationProvider> provider_;
    bool togglesBoxes_ = true;
    bool composing_ = false;
    int restyleCount_ = 0;
    NotesRange lastStyledRange_;
    bool stylePending_ = false;
    bool restyleEverything_ = false;
    int fenceLineCount_ = 0;
    bool styling_ = false;
    // The document holds no formats of its own.
    bool plain_ = true;
    // The exact replacement `replaceCharacters` is making, so the document's
    // own line breaks never stand in for the text's.
    struct Replacement {
        NotesRange range;
        QString text;
    };
    std::optional<Replacement> replacing_;
    std::map<int, std::shared_ptr<const NotesChip>> chips_;
    int nextChipSerial_ = 1;
    size_t liveChips_ = 0;
};

}  // namespace wendril::editor
