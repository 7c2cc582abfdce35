#pragma once

// The editor of a task's or note's notes: a plain-text QTextEdit over the
// live-styling NotesTextStorage, with the boxes and chips drawn by the
// NotesLayoutManager. It keeps its own undo history, keeps the caret and
// selections out of the inside of file chips, handles Return, Backspace,
// Delete, Ctrl+B, Ctrl+I and Space itself, opens links and chips on click,
// and takes in files by paste, drop and "Attach File…" for the upload queue,
// whose reference lines it later inserts at anchors that follow every edit.
// It talks to its host only through its callbacks and shows no message.

#include "editor/NotesLayoutManager.h"
#include "editor/NotesSpelling.h"
#include "editor/NotesTextStorage.h"
#include "notes/FileReference.h"
#include "notes/NoteFileUploads.h"
#include "notes/NotesEditing.h"
#include "notes/NotesFileEditor.h"

#include <QBasicTimer>
#include <QPointer>
#include <QTimer>
#include <QTextEdit>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QMimeData;

namespace wendril::editor {

class NotesPreviewPanel;

// What the preview shows: one local file, or nothing.
class NotesPreviewSource {
public:
    std::optional<QUrl> url;
    int itemCount() const { return url ? 1 : 0; }
    std::optional<QUrl> item(int) const { return url; }
};

class NotesNSTextView : public QTextEdit {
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

    struct ClickTarget {
        enum class Kind { Box, Link, File };
        Kind kind = Kind::Box;
        qsizetype index = 0;  // Box
        QUrl url;             // Link
        FileReference file;   // File
    };
    // Points are in viewport coordinates.
    std::optional<ClickTarget> clickTarget(QPoint point) const;
    std::optional<qsizetype> characterIndex(QPoint point) const;
    std::optional<QUrl> link(qsizetype index) const;
    // The viewport rectangle of a range's start (for boxes and hit tests).
    QRect viewportRect(NotesRange range) const;

    NotesRange selectedRange() const;
    // Selects through the chip rules, as every selection change does.
    void setSelectedRange(NotesRange range);

    // "**" for Ctrl+B, "*" for Ctrl+I (by the physical key on other scripts).
    static std::optional<QString> wrapMarker(const QKeyEvent& event);

    // The view's own history: each applied edit one step, typing coalesced.
    bool canUndo() const { return !undoSteps_.empty(); }
    bool canRedo() const { return !redoSteps_.empty(); }
    void undo();
    void redo();
    void breakUndoCoalescing() { coalesce_ = false; }
    bool isUndoingOrRedoing() const { return undoing_; }

    // --- Continuous spell checking: unknown words underlined, never inside
    // a chip. Marks follow the text shortly after each change; past
    // `longestWholeSpellCheck` units only the words in sight are checked,
    // again shortly after each scroll.
    static constexpr qsizetype longestWholeSpellCheck = 10'000;
    void setSpellChecker(std::shared_ptr<const NotesSpellChecker> checker);
    void updateSpelling();
    const std::vector<NotesRange>& spellingMarks() const { return spellingMarks_; }

    // --- Files entering the text.
    const std::optional<NotesFileReceiver>& fileReceiver() const { return fileReceiver_; }
    void setFileReceiver(std::optional<NotesFileReceiver> receiver);
    // The upload queue's handle on this editor; it expires with the view.
    std::shared_ptr<NotesFileEditor> fileEditor() const { return fileEditor_; }
    bool insertFileReference(const QString& line, const QUuid& anchor);
    NotesFileAnchorSnapshot fileAnchorSnapshot() const;
    void restoreFileAnchors(const NotesFileAnchorSnapshot& snapshot);
    const QList<NotesFileAnchor>& fileAnchors() const { return fileAnchors_; }
    void anchorFiles(const QList<QUuid>& ids, qsizetype at);
    bool receivePaste(const QMimeData& data);
    bool receiveDrop(const QMimeData& data, qsizetype at);
    // "Attach File…": asks for files, then hands them to the receiver.
    void attachFile();
    // Chooses files for "Attach File…" and answers them (none when cancelled)
    // through the callback; a file dialog unless replaced.
    std::function<void(QWidget* parent, std::function<void(const QList<QUrl>&)> done)> chooseFiles;
    // The context menu of a point, with "Attach File…" after Paste.
    QMenu* createNotesContextMenu(QPoint point);

    // --- The preview of an attached file: pictures in a window of their
    // own, any other file handed to the default application.
    void showQuickLook(const QUrl& url);
    bool isPreviewVisible() const;
    void closePreview();
    const NotesPreviewSource& preview() const { return preview_; }
    std::function<void(const QUrl&)> openWithDefaultApplication;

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
    void timerEvent(QTimerEvent* event) override;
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
    void charactersEdited(NotesRange edited, qsizetype delta);
    void didChangeText();
    bool shouldChangeText(NotesRange range);
    NotesRange widened(NotesRange range) const;
    void selectionMoved();
    void select(NotesRange range, bool backwards = false);
    void deleteBackward(QKeyEvent* event);
    void deleteForward(QKeyEvent* event);
    std::optional<FileReference> selectedWendrilFile() const;
    void updateHover(QPoint point);
    void clearHover();
    void redrawChips(const std::vector<NotesRange>& ranges);
    void restartCaret();
    QPoint documentOffset() const;
    bool takesFileDrag(const QDropEvent& event) const;
    void insertWaitingReferences();
    void releasePreview();
    NotesRange spellingRange() const;

    struct UndoRecord {
        qsizetype location = 0;
        QString removed;
        QString inserted;
    };
    struct UndoStep {
        std::vector<UndoRecord> records;
    };
    void recordUndo(UndoRecord record);
    void replay(const UndoStep& step, bool backwards);

    NotesTextStorage* storage_;
    std::unique_ptr<NotesLayoutManager> layout_;
    std::optional<QString> placeholder_;
    std::optional<NotesFileReceiver> fileReceiver_;
    std::shared_ptr<NotesFileEditor> fileEditor_;
    int textReports_ = 0;
    int inputMethodDepth_ = 0;
    QString preedit_;
    int preeditCursor_ = 0;
    QList<NotesFileAnchor> fileAnchors_;
    qint64 nextAnchorOrder_ = 0;
    bool isReplacingAll_ = false;
    struct WaitingReference {
        QString line;
        QUuid anchor;
    };
    std::vector<WaitingReference> waitingReferences_;
    NotesPreviewSource preview_;
    QPointer<NotesPreviewPanel> previewPanel_;

    std::vector<UndoStep> undoSteps_;
    std::vector<UndoStep> redoSteps_;
    bool coalesce_ = false;
    bool undoing_ = false;
    int quietEdits_ = 0;  // > 0 while the view edits and reports itself

    qsizetype lastSelectionLocation_ = 0;
    bool snapping_ = false;

    // A press on a link or chip, followed until release or a drag.
    struct Tracking {
        ClickTarget target;
        QPoint pressedAt;
        QPointF localPos;
        QPointF globalPos;
    };
    std::optional<Tracking> tracking_;

    std::shared_ptr<const NotesSpellChecker> spelling_;
    std::vector<NotesRange> spellingMarks_;
    QTimer spellingTimer_;

    QBasicTimer caretTimer_;
    bool caretOn_ = false;
};

}  // namespace wendril::editor
