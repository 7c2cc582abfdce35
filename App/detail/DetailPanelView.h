#pragma once

// The right-hand panel of one task: its title row (checkbox, title with
// marker completion, action icons), its property rows, its notes and a
// footer. The title and the notes are edit buffers over the live task row:
// saved half a second after typing stops, on Return and on leaving the
// field, and flushed into the task when the selection, the panel mode or
// the task's id changes; a stored value never replaces an unsaved edit, and
// a save that fails keeps the typed text and says why. Tab walks the
// completion box, the title, its icons, the property pickers and the notes
// in the order drawn; the pickers open in popovers under their rows, also
// when a command asks for them. The title row, the notes, the
// marker list, the keyboard's path and the commands' triggers are parts of
// their own; the panel holds the shown row, the title's saving and the
// pickers' popover.

#include "design/EventMonitors.h"
#include "detail/DetailKeyboardPath.h"
#include "detail/DetailPicker.h"
#include "detail/DetailPropertiesSection.h"
#include "menus/ContextMenuActions.h"
#include "models/WendrilTask.h"
#include "pickers/PickerSources.h"
#include "sql/DatabaseWriter.h"

#include <QPointer>
#include <QUrl>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QScrollArea;
class QStackedLayout;

namespace wendril {
class AppState;
class SessionStatus;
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
}  // namespace design
namespace menus {
class ShareIntroHost;
}
}  // namespace wendril

namespace wendril::detail {

class DetailEditBuffer;
class DetailMarkerCompletion;
class DetailMetadataFooter;
class DetailNotesSection;
class DetailPendingEdits;
class DetailPickerTriggers;
class DetailTitleField;
class DetailTitleRow;

class DetailPanelView : public QWidget {
    Q_OBJECT

public:
    // The keyboard's stops, in Tab order.
    using Field = DetailKeyboardPath::Field;

    static constexpr int newTaskFocusDelay = 50;
    static constexpr int draftDiscardDelay = 300;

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
        // The task menu, which builds over the whole session.
        AppState& session;
        // The assistant switch.
        SessionStatus& status;
    };

    DetailPanelView(const Sources& sources, design::DesignContext& context, const QString& taskId, QWidget* parent = nullptr);
    ~DetailPanelView() override;

    const QString& taskId() const { return taskId_; }
    // Shows another task in this panel: the edits go into the old one first.
    void setTaskId(const QString& taskId);
    const std::optional<WendrilTask>& task() const { return task_; }

    DetailEditBuffer& titleBuffer() const { return *title_; }
    DetailEditBuffer& notesBuffer() const;
    DetailTitleRow* titleRow() const { return titleRow_; }
    DetailTitleField* titleField() const;
    // Where the keyboard enters the panel: the task's title, the field or
    // the read-only title; none while no task shows.
    QWidget* firstStop() const;
    DetailMarkerCompletion* markers() const { return markers_; }
    DetailNotesSection* notes() const { return notes_; }
    editor::NotesNSTextView* notesEditor() const;
    DetailPropertiesSection* properties() const { return properties_; }
    DetailMetadataFooter* footer() const { return footer_; }
    menus::ShareIntroHost* shareIntro() const { return shareIntro_; }
    DetailKeyboardPath* keyboard() const { return keyboard_; }

    std::optional<Field> focusedField() const;
    // Opens a property's picker under its row or chip; none to show it on
    // drops the request.
    void presentPicker(DetailPicker picker);
    std::optional<DetailPicker> presentedPicker() const { return presented_; }
    design::Popover* pickerPopover() const;
    bool isAnyPickerPresented() const { return presented_.has_value(); }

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
    void commitTitle(bool revertIfEmpty);
    // Saves the title into `target` and brings the buffer in step; a title
    // another program saved since the edit began is one click away. Answers
    // the failure's message.
    std::optional<QString> saveTitle(const QString& target, const QString& typed, const QString& title);
    void focusMoved(QWidget* old, QWidget* now);
    bool handleKey(QKeyEvent* event, QWidget* window);
    void closePicker();
    void releaseTitleIfRefocused();
    void discardDraftIfClosed();
    void fitNotesHeight();

    Sources sources_;
    design::DesignContext& context_;
    QString taskId_;
    std::optional<WendrilTask> task_;
    DetailEditBuffer* title_;
    QUuid flushToken_ = QUuid::createUuid();
    Observation observation_;

    QStackedLayout* pages_ = nullptr;
    DetailTitleRow* titleRow_ = nullptr;
    QScrollArea* middle_ = nullptr;
    DetailPropertiesSection* properties_ = nullptr;
    DetailNotesSection* notes_ = nullptr;
    DetailMetadataFooter* footer_ = nullptr;
    menus::ShareIntroHost* shareIntro_ = nullptr;
    DetailMarkerCompletion* markers_ = nullptr;
    DetailKeyboardPath* keyboard_ = nullptr;
    DetailPickerTriggers* triggers_ = nullptr;

    std::optional<Field> lastField_;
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
