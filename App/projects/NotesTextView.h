#pragma once

// The notes editor as a page embeds it: it builds the editor once and keeps
// it in step with the page's values (the text, focus, editability, the
// placeholder, the palette of the theme and scheme, the task's app and its
// upload queue), and hands the editor's events back to the page.
//
// The page owns the values: `setInputs` brings the editor in line with
// them, touching only what changed, and never replaces the text while an
// input method is composing. The editor's own edits come back through
// `onTextChange` at once (the page's copy and the editor then agree, so the
// next `setInputs` leaves the text, selection and history alone); focus
// changes come back one turn later. A task id together with an upload queue
// registers the editor for that task's files; an editable editor also takes
// new files.

#include "editor/NotesNSTextView.h"

#include "models/IntegrationProvider.h"
#include "notes/FileReference.h"
#include "notes/NotesPalette.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace wendril {

class NoteFileUploads;

namespace design {
class DesignContext;
}

namespace projects {

// How a host reaches the live editor (composition, preview); it empties
// itself when the editor goes.
struct NotesEditorHandle {
    QPointer<editor::NotesNSTextView> textView;
};

class NotesTextView : public QWidget {
    Q_OBJECT

public:
    struct Inputs {
        QString text;
        bool isFocused = false;
        bool isEditable = true;
        std::optional<IntegrationProvider> provider;
        std::optional<QString> placeholder;
        std::optional<QString> taskId;
        NoteFileUploads* files = nullptr;  // with `taskId`, the editor takes part in the task's uploads
    };

    // `handle`, when given, is filled with the editor now.
    NotesTextView(design::DesignContext& design, Inputs inputs, NotesEditorHandle* handle = nullptr,
        QWidget* parent = nullptr);
    ~NotesTextView() override;

    // The page's values changed: the editor follows.
    void setInputs(const Inputs& inputs);
    // The values as the view holds them: the page's, with the editor's own
    // text and focus changes written in.
    const Inputs& inputs() const { return inputs_; }

    // The editor's text changed (the new whole text) and its focus moved.
    std::function<void(const QString& text)> onTextChange;
    std::function<void(bool isFocused)> onFocusChange;
    // An input method's composition ended (after its text was reported).
    std::function<void()> onCompositionEnd;
    // A file chip in the note was opened.
    std::function<void(const FileReference& reference)> onOpenFileReference;

    editor::NotesNSTextView* editor() const { return editor_; }
    // The task and queue the editor is registered with, if any.
    std::optional<QString> attachedTaskId() const;
    // How many times a palette was applied after the first.
    int paletteApplications() const { return paletteApplications_; }

    // The editor's palette for the theme and scheme in effect.
    static NotesPalette palette(const design::DesignContext& design);

private:
    // Brings the editor in line with the inputs and the look.
    void syncEditor();
    // The editor is its shown window's focus widget.
    bool editorIsFirst() const;
    void textChanged(const QString& text);
    void focusChanged(bool isFocused);
    void syncFocus();
    void attachFiles();
    void detachFiles();
    std::optional<QString> wantedPlaceholder() const;

    design::DesignContext& design_;
    Inputs inputs_;
    QPointer<editor::NotesNSTextView> editor_;
    NotesPalette appliedPalette_;
    struct Attached {
        QString taskId;
        QPointer<NoteFileUploads> files;
    };
    std::optional<Attached> attached_;
    int paletteApplications_ = 0;
};

}  // namespace projects
}  // namespace wendril
