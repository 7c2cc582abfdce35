/*
 * Embeds one editor in a page widget and keeps it and `inputs_`, a copy of the page's values, in
 * agreement. Page changes enter through `setInputs` and run `syncEditor`, which compares text,
 * palette, placeholder and editability before writing them. Editor changes come back by callbacks,
 * are written into `inputs_` first and only then passed on, so the page's answer finds nothing
 * left to change. Focus moves through zero-delay timers both ways, and each timer checks the state
 * again when it runs. Upload registration follows the pair held in `attached_`.
 */
#include "projects/NotesTextView.h"

#include "design/DesignContext.h"
#include "design/FocusRing.h"

#include "notes/NoteFileUploads.h"

#include <QTimer>
#include <QVBoxLayout>

namespace wendril::projects {

NotesPalette NotesTextView::palette(const design::DesignContext& design)
{
    return notesPalette(design.palette(), design.isDark() ? NotesAppearance::Dark : NotesAppearance::Light);
}

NotesTextView::NotesTextView(design::DesignContext& design, Inputs inputs, NotesEditorHandle* handle, QWidget* parent)
    : QWidget(parent), design_(design), inputs_(std::move(inputs))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    appliedPalette_ = palette(design_);
    editor_ = editor::NotesNSTextView::make(appliedPalette_, this);
    layout->addWidget(editor_);
    setFocusProxy(editor_);
    design::ringTextWhileFocused(editor_, design_, 4);
    if (handle)
        handle->textView = editor_;

    editor_->notesStorage().setProvider(inputs_.provider);
    editor_->setEditable(inputs_.isEditable);
    editor_->setPlaceholder(wantedPlaceholder());
    // Loaded before the callbacks below are set, so the first text is not reported to the page as
    // an edit.
    editor_->load(inputs_.text);

    // The editor lives inside this view: its callbacks end with it.
    editor_->onTextChange = [this](const QString& text) { textChanged(text); };
    editor_->onFocusChange = [this](bool focused) { focusChanged(focused); };
    // The page's hook is looked up at each call, so it may be set after construction.
    editor_->onCompositionEnd = [this] {
        if (onCompositionEnd)
            onCompositionEnd();
    };
    editor_->onOpenFileReference = [this](const FileReference& reference) {
        if (onOpenFileReference)
            onOpenFileReference(reference);
    };
    attachFiles();
    // By the next turn the page has had a chance to place and show this view. With `this` as
    // context the call is dropped if the view goes first.
    QTimer::singleShot(0, this, [this] { syncFocus(); });

    connect(&design_, &design::DesignContext::appearanceChanged, this, [this] { syncEditor(); });
}

NotesTextView::~NotesTextView()
{
    // The editor goes after this object is gone: a focus change or an edit
    // it reports on the way out reaches no one.
    if (editor_) {
        editor_->onTextChange = nullptr;
        editor_->onFocusChange = nullptr;
        editor_->onCompositionEnd = nullptr;
        editor_->onOpenFileReference = nullptr;
    }
    // Has to run here: `attached_` is a member and is gone by the time the base class deletes the
    // child editor.
    detachFiles();
}

// Replaces the whole set, text included: outside a composition, a page that passes an older text
// than `onTextChange` last reported puts that older text back.
void NotesTextView::setInputs(const Inputs& inputs)
{
    inputs_ = inputs;
    syncEditor();
}

void NotesTextView::syncEditor()
{
    if (!editor_)
        return;
    const NotesPalette wanted = palette(design_);
    if (wanted != appliedPalette_) {
        appliedPalette_ = wanted;
        ++paletteApplications_;
        editor_->notesStorage().setPalette(wanted);
        editor_->viewport()->update();
    }
    if (editor_->isEditable() != inputs_.isEditable)
        editor_->setEditable(inputs_.isEditable);
    attachFiles();
    if (const std::optional<QString> placeholder = wantedPlaceholder(); editor_->placeholder() != placeholder)
        editor_->setPlaceholder(placeholder);
    editor_->notesStorage().setProvider(inputs_.provider);
    // Never under an open composition: its own text comes when it ends.
    if (!editor_->isComposing() && editor_->text() != inputs_.text)
        editor_->replaceText(inputs_.text);
    syncFocus();
}

// The comparison stops the echo of `syncEditor`'s own `replaceText`. Storing before reporting
// matters too: with "ab" held and "c" typed, "abc" is stored, then reported, and a `setInputs`
// with "abc" made inside the callback leaves the editor alone.
void NotesTextView::textChanged(const QString& text)
{
    if (text == inputs_.text)
        return;
    inputs_.text = text;
    if (onTextChange)
        onTextChange(text);
}

// Compares when the timer runs, not when focus moved: focus the page itself asked for already
// matches `inputs_` and is not reported back.
void NotesTextView::focusChanged(bool isFocused)
{
    QTimer::singleShot(0, this, [this, isFocused] {
        if (inputs_.isFocused == isFocused)
            return;
        inputs_.isFocused = isFocused;
        if (onFocusChange)
            onFocusChange(isFocused);
    });
}

bool NotesTextView::editorIsFirst() const
{
    // The editor holds its window's focus, also while another window is
    // active (it gets the keys again when its window comes back).
    if (!editor_)
        return false;
    const QWidget* window = editor_->window();
    return window && window->isVisible() && window->focusWidget() == editor_;
}

void NotesTextView::syncFocus()
{
    if (!editor_ || !editor_->window())
        return;
    const bool isFirst = editorIsFirst();
    if (inputs_.isFocused && !isFirst) {
        QTimer::singleShot(0, this, [this] {
            // The wish may have been withdrawn or fulfilled since it was queued. A hidden editor
            // is skipped; the next sync asks again.
            if (!editor_ || !inputs_.isFocused || editorIsFirst() || !editor_->isVisible())
                return;
            editor_->setFocus(Qt::OtherFocusReason);
            // The caret goes to the start only when this request moved the focus; an editor the
            // user has already clicked into keeps its position.
            if (editorIsFirst()) {
                editor_->setSelectedRange({0, 0});
                editor_->ensureCursorVisible();
            }
        });
    } else if (isFirst && !inputs_.isFocused) {
        // `focusChanged` may record in the meantime that the user moved into the editor; then the
        // focus stays.
        QTimer::singleShot(0, this, [this] {
            if (editor_ && !inputs_.isFocused && editorIsFirst())
                editor_->clearFocus();
        });
    }
}

std::optional<QString> NotesTextView::wantedPlaceholder() const
{
    return inputs_.isEditable ? inputs_.placeholder : std::nullopt;
}

std::optional<QString> NotesTextView::attachedTaskId() const
{
    if (!attached_)
        return std::nullopt;
    return attached_->taskId;
}

void NotesTextView::attachFiles()
{
    if (!editor_)
        return;
    std::optional<Attached> target;
    if (inputs_.taskId && inputs_.files)
        target = Attached{*inputs_.taskId, inputs_.files};
    // The first test settles the case where just one side exists, so `attached_` has a value
    // whenever the second part reads it.
    const bool differs = target.has_value() != attached_.has_value()
        || (target && (target->taskId != attached_->taskId || target->files != attached_->files));
    if (differs) {
        detachFiles();
        if (target) {
            target->files->registerEditor(editor_->files().fileEditor(), target->taskId);
            attached_ = target;
        }
    }
    if (inputs_.isEditable && attached_ && attached_->files) {
        // A receiver already there belongs to this task, since `detachFiles` clears it on every
        // change of task or queue. None means newly attached or newly editable.
        if (!editor_->files().fileReceiver())
            editor_->files().setFileReceiver(attached_->files->receiver(attached_->taskId));
    } else if (editor_->files().fileReceiver()) {
        // Read-only takes away the receiver but keeps the registration.
        editor_->files().setFileReceiver(std::nullopt);
    }
}

// Works from `attached_`, not `inputs_`, which may already name the next task: going from "a" to
// "b", the editor must be unregistered under "a".
void NotesTextView::detachFiles()
{
    if (!attached_)
        return;
    if (editor_ && attached_->files)
        attached_->files->unregisterEditor(editor_->files().fileEditor(), attached_->taskId);
    if (editor_)
        editor_->files().setFileReceiver(std::nullopt);
    attached_.reset();
}

}  // namespace wendril::projects
