/*
 * Moves a task's notes between the database row, an edit buffer and the editor. A delivered row is
 * offered to the buffer, refresh() pushes the text into the view, typing goes back into the
 * buffer, and commit() or flushInto() writes it through save(). A row has to be delivered before
 * refresh() is called, because refresh() reads it unchecked. Uploads and comment files get their
 * own lines under the editor, and linesChanged() tells the owner to run fitEditor() again.
 */
#include "detail/DetailNotesSection.h"

#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "detail/DetailTexts.h"
#include "editor/NotesNSTextView.h"
#include "editor/NotesQuickLook.h"
#include "models/TaskHome.h"
#include "notes/CommentFiles.h"
#include "notes/FileReference.h"
#include "notes/NoteFileOpener.h"
#include "notes/NoteFileUploads.h"
#include "projects/CommentFilesRow.h"
#include "projects/NoteUploadStatusLine.h"
#include "services/IntegrationLinks.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "stores/TaskStore.h"
#include "viewlogic/ToastManager.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::detail {

DetailNotesSection::DetailNotesSection(const Sources& sources, design::DesignContext& context, const QString& taskId,
    std::function<void(const QUrl&)> openURL, QWidget* parent)
    : QWidget(parent)
    , sources_(sources)
    , taskId_(taskId)
    , openURL_(std::move(openURL))
    , buffer_(new DetailEditBuffer(DetailEditBuffer::Kind::Notes, this))
{
    setObjectName(QStringLiteral("detailNotes"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 16, 20, 12);
    column->setSpacing(0);
    projects::NotesTextView::Inputs inputs;
    inputs.placeholder = QStringLiteral("Notes");
    view_ = new projects::NotesTextView(context, inputs, &handle_, this);
    editor_ = view_->editor();
    editor_->setAccessibleName(QStringLiteral("Notes"));
    editor_->setFrameShape(QFrame::NoFrame);
    view_->onTextChange = [this](const QString& text) {
        refreshPlainNotice();
        // The notice follows each text change, but the buffer takes only what is typed into notes
        // that can be edited.
        if (loading_ || !isEditable())
            return;
        buffer_->edit(text);
    };
    view_->onCompositionEnd = [this] {
        if (isEditable())
            compositionEnded();
    };
    view_->onOpenFileReference = [this](const FileReference& reference) { openFileReference(reference); };
    editor_->onOpenURL = openURL_;
    plainNotice_ = new design::ElidedLabel(
        plainNotice, design::DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary), this);
    plainNotice_->setMaxLines(3);
    plainNotice_->hide();
    column->addWidget(plainNotice_);
    column->addWidget(view_);
    uploadLine_ = new projects::NoteUploadStatusLine(context, sources_.noteFiles, taskId_, this);
    uploadLine_->setContentsMargins(5, 8, 0, 0);
    // Both extra lines start hidden; refreshExtras() shows them once there is something to list.
    uploadLine_->hide();
    column->addWidget(uploadLine_);
    commentFiles_ = new projects::CommentFilesRow(context, [this](const FileReference& reference) { openFileReference(reference); }, this);
    commentFiles_->setContentsMargins(5, 8, 0, 0);
    commentFiles_->hide();
    column->addWidget(commentFiles_);
    connect(&sources_.noteFiles, &NoteFileUploads::uploadsChanged, this, &DetailNotesSection::refreshExtras);
    connect(&sources_.commentFiles, &CommentFiles::changed, this, [this](const QString& id) {
        if (id == taskId_)
            refreshExtras();
    });
    buffer_->onPause = [this] { commit(); };
}

bool DetailNotesSection::editorHasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    // The focus may sit on a child of the editor, such as its viewport, so descendants count too.
    return focus && (focus == editor_ || editor_->isAncestorOf(focus));
}

bool DetailNotesSection::isEditable() const
{
    return task_ && TaskHome::canEdit(TaskHome::Field::Notes, *task_);
}

void DetailNotesSection::deliver(const std::optional<WendrilTask>& row, bool isInitialLoad)
{
    // A missing row is stored as well: isEditable() then answers false and the methods that test
    // task_ stop, while the buffer keeps its text.
    task_ = row;
    if (row)
        buffer_->offer(row->description.value_or(QString()), isInitialLoad, editor_ && editor_->isComposing());
}

void DetailNotesSection::refresh()
{
    const QString stored = task_->description.value_or(QString());
    // Editable notes show even when empty, so there is somewhere to type. Read-only notes holding
    // nothing but spaces or line breaks hide the section.
    const bool shown = isEditable() || !stored.trimmed().isEmpty();
    // The section coming back on screen fetches the comments' files again.
    if (shown && isHidden())
        commentFilesFor_.reset();
    // Has to come before refreshCommentFiles(), which returns early while the section is hidden.
    setVisible(shown);
    pushText();
    uploadLine_->setTaskId(task_->id);
    refreshCommentFiles();
    refreshExtras();
}

void DetailNotesSection::setOnScreen(bool onScreen)
{
    onScreen_ = onScreen;
    // Leaving the screen forgets which task was fetched, so coming back fetches again even for the
    // same task.
    if (onScreen)
        refreshCommentFiles();
    else
        commentFilesFor_.reset();
}

void DetailNotesSection::refreshCommentFiles()
{
    // Once for each task shown, and again each time the panel or its notes
    // come back on screen.
    if (!task_ || !onScreen_ || isHidden() || commentFilesFor_ == task_->id)
        return;
    // Noted before the test below, so a task without comment files is not looked at again on every
    // refresh.
    commentFilesFor_ = task_->id;
    if (CommentFiles::applies(*task_)) {
        // The coroutine runs on after its handle is dropped. Its outcome shows through
        // CommentFiles::changed, which leads to refreshExtras().
        QCoro::Task<> refreshing = sources_.commentFiles.refresh(*task_);
        Q_UNUSED(refreshing);
    }
}

void DetailNotesSection::pushText()
{
    if (!task_)
        return;
    const bool editable = isEditable();
    // Starts from the view's present inputs, so a field not set below keeps its value.
    projects::NotesTextView::Inputs inputs = view_->inputs();
    // Read-only notes come straight from the row; the buffer's text counts only where the user may
    // edit.
    inputs.text = editable ? buffer_->text() : task_->description.value_or(QString());
    inputs.isEditable = editable;
    inputs.isFocused = editorHasFocus();
    inputs.provider = task_->integrationProvider();
    inputs.placeholder = QStringLiteral("Notes");
    inputs.taskId = task_->id;
    inputs.files = &sources_.noteFiles;
    // Setting the inputs can call onTextChange; the flag keeps loaded text from entering the
    // buffer as if it had been typed.
    loading_ = true;
    view_->setInputs(inputs);
    loading_ = false;
    refreshPlainNotice();
}

void DetailNotesSection::refreshPlainNotice()
{
    const bool plain = editor_->notesStorage().isPlain() && editor_->notesStorage().length() > 0;
    if (plain == plainNotice_->isVisible())
        return;
    plainNotice_->setVisible(plain);
    // The editor makes room for the notice before the next layout pass: for
    // one pass the column would be taller than the middle, and the scroll
    // bar it brings narrows the editor, which lays the long text out again.
    Q_EMIT linesChanged();
}

void DetailNotesSection::refreshExtras()
{
    if (!task_)
        return;
    uploadLine_->setVisible(sources_.noteFiles.hasStatus(task_->id));
    const std::vector<CommentFile> files =
        CommentFiles::applies(*task_) ? sources_.commentFiles.files(task_->id) : std::vector<CommentFile>();
    commentFiles_->setFiles(files);
    commentFiles_->setVisible(!files.empty());
    // Sent on the next turn of the event loop, once the visibility changes above are done. The
    // timer is dropped if the section goes first.
    QTimer::singleShot(0, this, &DetailNotesSection::linesChanged);
}

void DetailNotesSection::fitEditor(int room, int width)
{
    // With a room of 400 and lines under the editor of 40 in all, the view gets 360. With a room
    // of 90 the start is 120, and a line of 24 would leave 96, so the last step lifts it to 120
    // again and the column grows past its room.
    const int editorHeight = std::max(room, minimumHeight);
    // The lines under the editor, at the column's width (their heights
    // count their top padding; the chips may wrap onto several lines).
    const QMargins margins = layout()->contentsMargins();
    const int columnWidth = std::max(0, width - margins.left() - margins.right());
    const auto heightOf = [columnWidth](const QWidget* line) {
        return line->hasHeightForWidth() ? line->heightForWidth(columnWidth) : line->sizeHint().height();
    };
    int notesHeight = editorHeight;
    // isHidden() tells whether the line itself was hidden, so the sum also holds while the whole
    // panel is off screen.
    if (!plainNotice_->isHidden()) {
        // The column lays its lines out at their hinted heights: the notice
        // is held to the lines it wraps to at this width.
        const int noticeHeight = heightOf(plainNotice_);
        plainNotice_->setFixedHeight(noticeHeight);
        notesHeight -= noticeHeight;
    }
    if (!uploadLine_->isHidden())
        notesHeight -= heightOf(uploadLine_);
    if (!commentFiles_->isHidden())
        notesHeight -= heightOf(commentFiles_);
    view_->setFixedHeight(std::max(notesHeight, minimumHeight));
}

void DetailNotesSection::openFileReference(const FileReference& reference)
{
    using Kind = FileReference::Opens::Kind;
    switch (reference.opens.kind) {
    case Kind::Url:
        if (openURL_)
            openURL_(reference.opens.url);
        return;
    case Kind::Task:
        // The address is made from the task on show; without a task, an address or a handler the
        // click does nothing.
        if (task_)
            if (const auto url = IntegrationLinks::taskURL(*task_, sources_.db.dbWriter()); url && openURL_)
                openURL_(*url);
        return;
    case Kind::WendrilFile: {
        QCoro::Task<> opening = openAttachment(reference.opens.id);
        Q_UNUSED(opening);
        return;
    }
    case Kind::Nothing:
        return;
    }
}

QCoro::Task<> DetailNotesSection::openAttachment(QString id)
{
    // The section may be destroyed while the copy is made. The guard tells so afterwards, and the
    // toast pointer is taken now because members cannot be read then.
    const QPointer<DetailNotesSection> self(this);
    ToastManager* toasts = &sources_.toasts;
    QCoro::Task<NoteFileOpener::Result> copying = sources_.noteFileOpener.localCopy(id);
    const NoteFileOpener::Result result = co_await copying;
    if (const auto* path = std::get_if<QString>(&result)) {
        // The preview opens only while the editor it came from is there.
        if (self && self->handle_.textView)
            self->handle_.textView->quickLook().showQuickLook(QUrl::fromLocalFile(*path));
    } else if (const auto message = NoteFileOpener::message(std::get<NoteFileOpener::Failure>(result))) {
        // A failure is told even when the section is gone; one without a message stays silent.
        toasts->show(*message);
    }
}

void DetailNotesSection::compositionEnded()
{
    // A row that came during the composition was offered with the composing flag set. It is read
    // afresh and offered again here, after the editor's callback has returned.
    QTimer::singleShot(0, this, [this] {
        std::optional<WendrilTask> row;
        try {
            const QString id = taskId_;
            row = sources_.db.dbWriter().read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id); });
        } catch (...) {
            // A failed read counts as no row: buffer and view stay as they are.
            row.reset();
        }
        if (row) {
            buffer_->offer(row->description.value_or(QString()), false, editor_ && editor_->isComposing());
            refresh();
        }
    });
}

void DetailNotesSection::commit()
{
    if (!task_ || !isEditable() || !buffer_->hasUnsavedEdit())
        return;
    if (const std::optional<QString> failure = save(task_->id, buffer_->text())) {
        // The typed text stays, the sentence shows.
        sources_.toasts.show(*failure);
        return;
    }
    // A text kept from an earlier failed save is out of date now, so it is taken out and dropped.
    sources_.pendingEdits.take(task_->id);
}

void DetailNotesSection::flushInto(const QString& target, DetailPendingEdits::Entry& failed)
{
    // Only a row known to be read-only stops the flush; with no row at all the text can still go
    // into the target.
    if (!isEditable() && task_)
        return;
    // Ends an open composition first, so characters still being composed are saved too. That text
    // may not be in the buffer yet, hence the comparison with the last committed text below.
    const QString text = editor_ ? editor_->commitComposition().value_or(buffer_->text()) : buffer_->text();
    if (text == buffer_->lastCommitted())
        return;
    if (std::optional<QString> failure = save(target, text)) {
        // If the title failed as well, both texts are kept but this message replaces the title's.
        failed.notes = text;
        failed.message = std::move(*failure);
    }
}

std::optional<QString> DetailNotesSection::save(const QString& target, const QString& text)
{
    // The last committed text goes along as the one the edit began from. If that was A, the user
    // typed B and the row now holds C, the stored result differs from B, and the field is loaded
    // again below.
    const auto result = sources_.tasks.saveEditedNotes(target, text, buffer_->lastCommitted());
    if (const auto* error = std::get_if<WriteError>(&result))
        return error->reason();
    const QString saved = std::get<TaskWrites::Change>(result).after.description.value_or(QString());
    // Read before the buffer takes the saved text: `text` may be the
    // buffer's own.
    const bool keptBoth = saved != text;
    // Must precede pushText(), which reads the buffer.
    buffer_->reset(saved);
    if (keptBoth) {
        // Both versions are in the field now, the typed one first.
        pushText();
        sources_.toasts.show(DetailTexts::notesChangedElsewhere);
    }
    return std::nullopt;
}

}  // namespace wendril::detail
