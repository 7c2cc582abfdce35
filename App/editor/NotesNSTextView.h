#pragma once

// The editor of a task's or note's notes: a plain-text QTextEdit over the
// live-styling NotesTextStorage, with the boxes and chips drawn by the
// NotesLayoutManager. It keeps its own undo history, keeps the caret and
// selections out of the inside of file chips, handles Return, Backspace,
// Delete, Ctrl+B, Ctrl+I and Space itself, opens links and chips on click,
// and takes in files by paste, drop and "Attach File…" for the upload queue,
// whose reference lines it later inserts at anchors that follow every edit.
// It talks to its host only through its callbacks and shows no message.
// Its families live apart: the history (NotesUndoHistory), what lies under
// the pointer (NotesPointer), the spelling marks (NotesSpellingMarks), the
// files coming in (NotesFileIntake), the preview of attached files
// (NotesQuickLook) and the caret blink (NotesCaret).

#include "editor/NotesFileIntake.h"
#include "editor/NotesLayoutManager.h"
#include "editor/NotesPointer.h"
#include "editor/NotesQuickLook.h"
#include "editor/NotesSpellingMarks.h"
#include "editor/NotesTextStorage.h"
#include "editor/NotesUndoHistory.h"
#include "notes/FileReference.h"
#include "notes/NotesEditing.h"
#include "utilities/OwnTextHistory.h"

#include <QTextEdit>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QMimeData;

namespace wendril::editor {

class NotesCaret;

class NotesNSTextView : public QTextEdit, public utilities::OwnTextHistory {
    Q_OBJECT
public:
    // The only way to build an editor; the view is its own scroll area.
    static NotesNSTextView* make(const NotesPalette& palette, QWidget* parent = nullptr);
    ~NotesNSTextView() override;

    NotesTextStorage& notesStorage() { return *storage_; }
    const NotesTextStorage& notesStorage() const { return *storage_; }
    NotesLayoutManager& layoutManager() { return *layout_; }

    // Shows a note: not reported, not undoable, the history emptied, the caret at 0.
    void load(const QString& text);
    // Swaps in the note after an outside change, keeping the selection as far as it fits.
    void replaceText(const QString& text);
    const QString& text() const { return storage_->string(); }

    bool isEditable() const { return !isReadOnly(); }
    void setEditable(bool editable);
    const std::optional<QString>& placeholder() const { return placeholder_; }
    void setPlaceholder(std::optional<QString> placeholder);

    // Whether an input method holds uncommitted text.
    bool isComposing() const { return !preedit_.isEmpty(); }
    // Commits an open composition and answers the whole text; none without one.
    std::optional<QString> commitComposition();

    std::function<void(const QString&)> onTextChange;
    std::function<void(bool)> onFocusChange;
    std::function<void()> onCompositionEnd;
    std::function<void(const QUrl&)> onOpenURL;  // opens with the user's default application
    std::function<void(const FileReference&)> onOpenFileReference;

    int textReports() const { return textReports_; }

    // The body look typed text starts with; the storage styles it after.
    QTextCharFormat typingAttributes() const;

    bool toggleBox(qsizetype index);
    // Applies a computed edit as one undo step; false when refused.
    bool apply(const NotesEdit& edit);

    // Hit tests and the hover look of chips.
    NotesPointer& pointer() { return *pointer_; }
    const NotesPointer& pointer() const { return *pointer_; }

    NotesRange selectedRange() const;
    // Selects through the chip rules, as every selection change does.
    void setSelectedRange(NotesRange range);

    // "**" for Ctrl+B, "*" for Ctrl+I (by the physical key on other scripts).
    static std::optional<QString> wrapMarker(const QKeyEvent& event);

    // The view's own history; undo and redo do nothing while composing or read-only.
    NotesUndoHistory& history() { return *history_; }
    const NotesUndoHistory& history() const { return *history_; }
    void undo();
    void redo();
    // The same history for the Edit menu and the window's Ctrl+Z.
    bool canUndoText() const override { return history_->canUndo() && !isComposing() && isEditable(); }
    bool canRedoText() const override { return history_->canRedo() && !isComposing() && isEditable(); }
    void undoText() override { undo(); }
    void redoText() override { redo(); }

    NotesSpellingMarks& spelling() { return *spelling_; }
    const NotesSpellingMarks& spelling() const { return *spelling_; }

    // Paste, drop and "Attach File…", and the anchors of the files on their way.
    NotesFileIntake& files() { return *files_; }
    const NotesFileIntake& files() const { return *files_; }
    // The context menu of a point, with "Attach File…" after Paste.
    QMenu* createNotesContextMenu(QPoint point);

    NotesQuickLook& quickLook() { return *quickLook_; }
    const NotesQuickLook& quickLook() const { return *quickLook_; }

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    explicit NotesNSTextView(const NotesPalette& palette, QWidget* parent);

    void replaceAll(const QString& text);
    void textReplaced(qsizetype location, const QString& removed, const QString& inserted);
    void didChangeText();
    bool shouldChangeText(NotesRange range);
    NotesRange widened(NotesRange range) const;
    void selectionMoved();
    void select(NotesRange range, bool backwards = false);
    void deleteBackward(QKeyEvent* event);
    void deleteForward(QKeyEvent* event);
    std::optional<FileReference> selectedWendrilFile() const;

    NotesTextStorage* storage_;
    std::unique_ptr<NotesLayoutManager> layout_;
    std::unique_ptr<NotesUndoHistory> history_;
    std::unique_ptr<NotesPointer> pointer_;
    std::unique_ptr<NotesSpellingMarks> spelling_;
    std::unique_ptr<NotesFileIntake> files_;
    std::unique_ptr<NotesQuickLook> quickLook_;
    std::unique_ptr<NotesCaret> caret_;
    std::optional<QString> placeholder_;
    int textReports_ = 0;
    int inputMethodDepth_ = 0;
    QString preedit_;
    int preeditCursor_ = 0;
    bool isReplacingAll_ = false;
    int quietEdits_ = 0;  // > 0 while the view edits and reports itself

    qsizetype lastSelectionLocation_ = 0;
    bool snapping_ = false;

    // A press on a link or chip, followed until release or a drag.
    struct Tracking {
        NotesClickTarget target;
        QPoint pressedAt;
        QPointF localPos;
        QPointF globalPos;
    };
    std::optional<Tracking> tracking_;
};

}  // namespace wendril::editor
