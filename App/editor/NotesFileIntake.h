#pragma once

// Files entering a note: by paste, by drop and by "Attach File…", handed to
// the upload queue's receiver. Each file waits at an anchor that follows
// every edit, where the queue later inserts its reference line.

#include "notes/NoteFileUploads.h"
#include "notes/NotesFileEditor.h"
#include "notes/NotesRange.h"

#include <QList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDropEvent;
class QMimeData;
class QWidget;

namespace wendril::editor {

class NotesNSTextView;

class NotesFileIntake {
public:
    explicit NotesFileIntake(NotesNSTextView& view);

    const std::optional<NotesFileReceiver>& fileReceiver() const { return fileReceiver_; }
    void setFileReceiver(std::optional<NotesFileReceiver> receiver);
    // Whether files may come in now: a receiver and an editable note.
    bool acceptsFiles() const;
    // The upload queue's handle on this editor; it expires with the view.
    std::shared_ptr<NotesFileEditor> fileEditor() const { return fileEditor_; }

    bool insertFileReference(const QString& line, const QUuid& anchor);
    // The references that arrived during a composition, once it has ended.
    void insertWaitingReferences();
    NotesFileAnchorSnapshot fileAnchorSnapshot() const;
    void restoreFileAnchors(const NotesFileAnchorSnapshot& snapshot);
    const QList<NotesFileAnchor>& fileAnchors() const { return fileAnchors_; }
    void anchorFiles(const QList<QUuid>& ids, qsizetype at);
    // Moves the anchors along an edit of `edited` that changed the length by `delta`.
    void charactersEdited(NotesRange edited, qsizetype delta);
    // A whole new text: no anchor holds in it.
    void clearAnchors() { fileAnchors_.clear(); }

    bool receivePaste(const QMimeData& data);
    bool receiveDrop(const QMimeData& data, qsizetype at);
    // Files or a picture dragged in from elsewhere, not the editor's own text.
    bool takesFileDrag(const QDropEvent& event) const;
    // "Attach File…": asks for files, then hands them to the receiver.
    void attachFile();
    // Chooses files for "Attach File…" and answers them (none when cancelled)
    // through the callback; a file dialog unless replaced.
    std::function<void(QWidget* parent, std::function<void(const QList<QUrl>&)> done)> chooseFiles;

private:
    NotesNSTextView& view_;
    std::optional<NotesFileReceiver> fileReceiver_;
    std::shared_ptr<NotesFileEditor> fileEditor_;
    QList<NotesFileAnchor> fileAnchors_;
    qint64 nextAnchorOrder_ = 0;
    struct WaitingReference {
        QString line;
        QUuid anchor;
    };
    std::vector<WaitingReference> waitingReferences_;
};

}  // namespace wendril::editor
