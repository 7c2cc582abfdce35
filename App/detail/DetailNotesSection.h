#pragma once

// The notes under the detail panel's properties: the editor over its edit
// buffer, the line of uploads in progress and the chips of the comments'
// files. The buffer saves into the task half a second after typing stops and
// on leaving the editor; a text another program saved since the edit began
// stays in the field after the typed one. Notes their app owns show read-only
// or not at all.

#include "detail/DetailEditBuffer.h"
#include "models/WendrilTask.h"
#include "projects/NotesTextView.h"

#include <qcoro/qcorotask.h>

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

namespace wendril {
class CommentFiles;
class DatabaseManager;
class NoteFileOpener;
class NoteFileUploads;
class ToastManager;
struct FileReference;
namespace design {
class DesignContext;
class ElidedLabel;
}
namespace editor {
class NotesNSTextView;
}
namespace projects {
class CommentFilesRow;
class NoteUploadStatusLine;
}  // namespace projects
namespace stores {
class TaskStore;
}
}  // namespace wendril

namespace wendril::detail {

class DetailNotesSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumHeight = 120;
    // Said above a note too long to style.
    inline static const QString plainNotice =
        QStringLiteral("This note is longer than 100,000 characters, so it shows as plain text without its formatting.");

    // What the notes save into and the files they list and open.
    struct Sources {
        stores::TaskStore& tasks;
        DatabaseManager& db;
        ToastManager& toasts;
        DetailPendingEdits& pendingEdits;
        NoteFileUploads& noteFiles;
        CommentFiles& commentFiles;
        NoteFileOpener& noteFileOpener;
    };

    // `openURL` opens the links and imported items the notes name.
    DetailNotesSection(const Sources& sources, design::DesignContext& context, const QString& taskId,
        std::function<void(const QUrl&)> openURL, QWidget* parent = nullptr);

    DetailEditBuffer& buffer() const { return *buffer_; }
    editor::NotesNSTextView* editor() const { return editor_; }
    projects::NotesTextView* view() const { return view_; }
    projects::NoteUploadStatusLine* uploadLine() const { return uploadLine_; }
    // Shown while the note is too long to style.
    design::ElidedLabel* plainNoticeLine() const { return plainNotice_; }
    projects::CommentFilesRow* commentFilesRow() const { return commentFiles_; }
    bool editorHasFocus() const;

    // The task the panel is on, before its row arrives.
    void setTaskId(const QString& taskId) { taskId_ = taskId; }
    // The task's row as the database delivers it, none while it is gone:
    // its stored notes replace the buffer's unless an edit stands.
    void deliver(const std::optional<WendrilTask>& row, bool isInitialLoad);
    // Shows the delivered row's notes, read-only or hidden as its app allows.
    void refresh();
    // The panel came on screen or went away: the comments' files are
    // fetched again each time it comes back.
    void setOnScreen(bool onScreen);
    // The editor's height, from the room the panel's middle leaves the
    // notes at its width; the lines under the editor come off it.
    void fitEditor(int room, int width);

    // Saves an unsaved edit into the shown task.
    void commit();
    // Saves what the editor holds into `target`; a failure's text and
    // message go into `failed`.
    void flushInto(const QString& target, DetailPendingEdits::Entry& failed);

    // Opens a link, an imported item or an attachment a notes chip names.
    void openFileReference(const FileReference& reference);

Q_SIGNALS:
    // The lines under the editor came or went: the editor fits again.
    void linesChanged();

private:
    void refreshPlainNotice();
    bool isEditable() const;
    void pushText();
    void refreshExtras();
    void refreshCommentFiles();
    void compositionEnded();
    // Saves `text` into `target` and brings the buffer in step; answers
    // the failure's message.
    std::optional<QString> save(const QString& target, const QString& text);
    QCoro::Task<> openAttachment(QString id);

    Sources sources_;
    QString taskId_;
    std::optional<WendrilTask> task_;
    std::function<void(const QUrl&)> openURL_;
    DetailEditBuffer* buffer_;
    projects::NotesEditorHandle handle_;
    projects::NotesTextView* view_ = nullptr;
    editor::NotesNSTextView* editor_ = nullptr;
    projects::NoteUploadStatusLine* uploadLine_ = nullptr;
    design::ElidedLabel* plainNotice_ = nullptr;
    projects::CommentFilesRow* commentFiles_ = nullptr;
    std::optional<QString> commentFilesFor_;
    bool onScreen_ = false;
    bool loading_ = false;
};

}  // namespace wendril::detail
