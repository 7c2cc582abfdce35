#pragma once

// The right-hand panel of one task: its title row (checkbox, title with
// marker completion, action icons), its property rows, its notes and a
// footer. The title and the notes are edit buffers over the live task row:
// saved half a second after typing stops, on Return and on leaving the
// field, and flushed into the task when the selection, the panel mode or
// the task's id changes; a stored value never replaces an unsaved edit, and
// a save that fails keeps the typed text and says why. Tab walks title,
// Move, When, Deadline and notes; the pickers open in popovers under their
// rows, also when a command asks for them.

#include "design/EventMonitors.h"
#include "menus/ContextMenuActions.h"
#include "projects/NotesTextView.h"

#include <qcoro/qcorotask.h>
#include "detail/DetailPicker.h"
#include "detail/DetailPropertiesSection.h"
#include "pickers/PickerSources.h"
#include "models/WendrilTask.h"
#include "rows/MarkerAutocompleteView.h"
#include "sql/DatabaseWriter.h"

#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QMenu;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace wendril {
class AppState;
class CommentFiles;
class IntegrationManager;
class MenuCommands;
class NoteFileOpener;
class NoteFileUploads;
class SelectionState;
class SidebarState;
class TaskActions;
namespace editor {
class NotesNSTextView;
}
namespace design {
class DesignContext;
class Popover;
class SymbolButton;
}  // namespace design
namespace menus {
class ShareIntroHost;
}
namespace projects {
class CommentFilesRow;
class NoteUploadStatusLine;
}
struct FileReference;
namespace rows {
class CheckboxView;
class NoteIconView;
}  // namespace rows
}  // namespace wendril

namespace wendril::detail {

class DetailEditBuffer;
class DetailMetadataFooter;
class DetailPendingEdits;
class DetailTitleField;

class DetailPanelView : public QWidget {
    Q_OBJECT

public:
    // The keyboard's stops, in Tab order.
    enum class Field { Title, Move, When, Deadline, Description };

    static constexpr int pickerTriggerDelay = 250;
    static constexpr int newTaskFocusDelay = 50;
    static constexpr int draftDiscardDelay = 300;
    static constexpr int minimumNotesHeight = 120;

    // What the panel reads and writes: the properties' stores, the parts it
    // calls, the note files, the pickers'.
    struct Sources {
        DetailPropertiesSection::Sources properties;
        SelectionState& selection;
        SidebarState& sidebar;
        MenuCommands& menus;
        TaskActions& taskActions;
        IntegrationManager& integrations;
        NoteFileUploads& noteFiles;
        CommentFiles& commentFiles;
        NoteFileOpener& noteFileOpener;
        // Where a panel that went away leaves its unsaved edits: one per
        // session.
        DetailPendingEdits& pendingEdits;
        pickers::MovePickerSources move;
        pickers::DatePickerSources dates;
        // The task menu, which builds over the whole session, and the
        // assistant switch, read through it.
        AppState& session;
    };

    DetailPanelView(const Sources& sources, design::DesignContext& context, const QString& taskId, QWidget* parent = nullptr);
    ~DetailPanelView() override;

    const QString& taskId() const { return taskId_; }
    // Shows another task in this panel: the edits go into the old one first.
    void setTaskId(const QString& taskId);
    const std::optional<WendrilTask>& task() const { return task_; }

    DetailEditBuffer& titleBuffer() const { return *title_; }
    DetailEditBuffer& notesBuffer() const { return *notes_; }
    DetailTitleField* titleField() const { return titleField_; }
    QWidget* readOnlyTitle() const { return readOnlyTitle_; }
    editor::NotesNSTextView* notesEditor() const { return notesEditor_; }
    QWidget* notesSection() const { return notesSection_; }
    projects::NotesTextView* notesView() const { return notesView_; }
    projects::NoteUploadStatusLine* uploadLine() const { return uploadLine_; }
    projects::CommentFilesRow* commentFilesRow() const { return commentFiles_; }
    // Opens a link, an imported item or an attachment a notes chip names.
    void openFileReference(const FileReference& reference);
    DetailPropertiesSection* properties() const { return properties_; }
    DetailMetadataFooter* footer() const { return footer_; }
    menus::ShareIntroHost* shareIntro() const { return shareIntro_; }
    QAbstractButton* pemmoButton() const;
    QAbstractButton* actionsButton() const;
    QAbstractButton* closeButton() const;
    rows::MarkerAutocompleteList* markerList() const { return markerList_; }
    const rows::MarkerAutocomplete& markerAutocomplete() const { return marker_; }

    std::optional<Field> focusedField() const;
    void cycleFocus(bool reverse);
    // The stop Tab last reached, while its picker is open.
    std::optional<Field> cycleStop() const { return cycleStop_; }
    // Opens a property's picker under its row or chip; none to show it on
    // drops the request.
    void presentPicker(DetailPicker picker);
    std::optional<DetailPicker> presentedPicker() const { return presented_; }
    design::Popover* pickerPopover() const;
    bool isAnyPickerPresented() const { return presented_.has_value(); }
    void checkPendingPickerTriggers();

    // Saves the title and notes buffers into `into`, or into the shown task.
    void saveCurrentEdits(const std::optional<QString>& into);

    // What the actions menu offers for the task: its pickers open here.
    menus::ContextMenuActions detailPanelActions(const WendrilTask& task);
    // The actions menu of the shown task, as the "…" icon opens it.
    QMenu* makeActionsMenu(QWidget* parent);

    // Opens links and imported items; the desktop's default handler unless
    // replaced.
    std::function<void(const QUrl&)> openURL;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void appeared();
    void disappeared();
    void startObservingTask();
    void deliver(const std::optional<WendrilTask>& row);
    void refreshTitleRow();
    void refreshNotes();
    void adoptStoredNotes(const QString& stored, bool isInitialLoad);
    void notesCompositionEnded();
    void commitTitle(bool revertIfEmpty);
    void commitDescription();
    // Save the title or the notes into `target` and bring the buffer in
    // step; a text another program saved since the edit began is kept and
    // the user told. Answer the failure's message.
    std::optional<QString> saveTitle(const QString& target, const QString& typed, const QString& title);
    std::optional<QString> saveNotes(const QString& target, const QString& text);
    // A save failed: the typed text stays, the sentence shows.
    void reportSaveFailure(const QString& message);
    void focusTitle();
    void focusNotes();
    void clearFieldFocus();
    void focusMoved(QWidget* old, QWidget* now);
    bool handleKey(QKeyEvent* event, QWidget* window);
    void refreshMarkerAutocomplete();
    void pickMarker(const MarkerSuggestions::Item& item);
    void placeMarkerList();
    void closePicker();
    void releaseTitleIfRefocused();
    void discardDraftIfClosed();
    void fitNotesHeight();
    bool notesEditable() const;
    void watchTriggers();

    Sources sources_;
    design::DesignContext& context_;
    QString taskId_;
    std::optional<WendrilTask> task_;
    DetailEditBuffer* title_;
    DetailEditBuffer* notes_;
    QUuid flushToken_ = QUuid::createUuid();
    Observation observation_;

    QStackedLayout* pages_ = nullptr;
    QWidget* titleRow_ = nullptr;
    QWidget* leading_ = nullptr;
    QVBoxLayout* titleColumn_ = nullptr;
    DetailTitleField* titleField_ = nullptr;
    QWidget* readOnlyTitle_ = nullptr;
    design::SymbolButton* pemmo_ = nullptr;
    design::SymbolButton* actions_ = nullptr;
    design::SymbolButton* close_ = nullptr;
    QScrollArea* middle_ = nullptr;
    DetailPropertiesSection* properties_ = nullptr;
    QWidget* notesSection_ = nullptr;
    editor::NotesNSTextView* notesEditor_ = nullptr;
    projects::NotesTextView* notesView_ = nullptr;
    projects::NotesEditorHandle notesHandle_;
    projects::NoteUploadStatusLine* uploadLine_ = nullptr;
    projects::CommentFilesRow* commentFiles_ = nullptr;
    std::optional<QString> commentFilesFor_;
    void pushNotes();
    void refreshNotesExtras();
    void refreshCommentFiles();
    QCoro::Task<> openAttachment(QString id);
    bool loadingNotes_ = false;
    DetailMetadataFooter* footer_ = nullptr;
    menus::ShareIntroHost* shareIntro_ = nullptr;
    rows::MarkerAutocompleteList* markerList_ = nullptr;
    rows::MarkerAutocomplete marker_;
    std::optional<TaskMarkerVocabulary::Words> markerWords_;

    std::optional<Field> lastField_;
    std::optional<Field> cycleStop_;
    void cycleFrom(std::optional<Field> current, bool reverse);
    std::optional<DetailPicker> presented_;
    QPointer<design::Popover> popover_;
    bool releaseTitleAfterPicker_ = false;
    std::optional<QPoint> closingClick_;
    design::MonitorToken keyMonitor_;
    design::MonitorToken mouseMonitor_;
    bool appeared_ = false;
    QMetaObject::Connection focusWatch_;
};

}  // namespace wendril::detail
