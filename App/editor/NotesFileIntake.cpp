/*
 * Takes files and images from a paste, a drop or the file dialog, hands them to the receiver and
 * keeps an anchor in the text for each id that comes back. The anchors are the shared state:
 * charactersEdited shifts them with the text, insertFileReference uses one up when the line for
 * its id arrives, and a snapshot can bring missing ones back. References arriving during a
 * composition are queued until insertWaitingReferences sends them through insertFileReference
 * again.
 */
#include "editor/NotesFileIntake.h"

#include "editor/NotesNSTextView.h"
#include "design/Surfaces.h"
#include "editor/NotesPasteboard.h"
#include "notes/NotesFileInsertion.h"

#include <QDropEvent>
#include <QFileDialog>
#include <QMimeData>
#include <QPointer>

namespace wendril::editor {

namespace {

// The upload queue holds editors weakly; this handle dies with its view.
class FileEditorHandle : public NotesFileEditor {
public:
    explicit FileEditorHandle(NotesNSTextView* view)
        : view_(view)
    {
    }
    bool insertFileReference(const QString& line, const QUuid& anchor) override
    {
        return view_ && view_->files().insertFileReference(line, anchor);
    }
    NotesFileAnchorSnapshot fileAnchorSnapshot() const override
    {
        return view_ ? view_->files().fileAnchorSnapshot() : NotesFileAnchorSnapshot{};
    }
    void restoreFileAnchors(const NotesFileAnchorSnapshot& snapshot) override
    {
        if (view_)
            view_->files().restoreFileAnchors(snapshot);
    }

private:
    // Turns null when the view is destroyed, so a late call answers false or an empty snapshot, or
    // does nothing.
    QPointer<NotesNSTextView> view_;
};

}  // namespace

NotesFileIntake::NotesFileIntake(NotesNSTextView& view)
    : chooseFiles([](QWidget* parent, std::function<void(const QList<QUrl>&)> done) {
        QFileDialog* dialog = design::fileDialog(parent);
        dialog->setFileMode(QFileDialog::ExistingFiles);
        dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Attach"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // finished comes on cancel as well as on accept, so done runs either way; attachFile needs
        // the empty answer to remove its placeholder.
        QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            done(result == QDialog::Accepted ? dialog->selectedUrls() : QList<QUrl>{});
        });
        dialog->open();
    })
    , view_(view)
    , fileEditor_(std::make_shared<FileEditorHandle>(&view))
{
}

void NotesFileIntake::setFileReceiver(std::optional<NotesFileReceiver> receiver)
{
    fileReceiver_ = std::move(receiver);
}

bool NotesFileIntake::acceptsFiles() const
{
    return fileReceiver_ && view_.isEditable();
}

// Files received together share one location, and only the rising order tells them apart: two
// files at 40 may get orders 0 and 1, which insertFileReference uses to keep their lines in
// sequence. A location for which a chip is found moves to that chip's end.
void NotesFileIntake::anchorFiles(const QList<QUuid>& ids, qsizetype at)
{
    const NotesTextStorage& storage = view_.notesStorage();
    qsizetype location = std::clamp<qsizetype>(at, 0, storage.length());
    if (const auto chip = storage.chipStartingBefore(location))
        location = chip->range.end();
    for (const QUuid& id : ids)
        fileAnchors_.append({id, location, nextAnchorOrder_++});
}

// `edited` is the range after the edit, so the replaced text was length - delta long. With {10, 5}
// and delta 2, the old range was 10 to 13: an anchor at 10 stays, one at 12 falls back to 10, and
// one at 13 moves to 15.
void NotesFileIntake::charactersEdited(NotesRange edited, qsizetype delta)
{
    const qsizetype a = edited.location;
    const qsizetype b = edited.length;
    for (NotesFileAnchor& anchor : fileAnchors_) {
        if (anchor.location <= a)
            continue;
        if (anchor.location < a + b - delta)
            anchor.location = a;
        else
            anchor.location += delta;
    }
}

// True means the paste held files or an image and is dealt with, even when mayReceive refused it
// and nothing was anchored. False leaves it to the caller.
bool NotesFileIntake::receivePaste(const QMimeData& data)
{
    if (!fileReceiver_ || !view_.isEditable() || view_.isComposing())
        return false;
    const NotesPasteboard::Paste paste = NotesPasteboard::paste(data);
    QList<NotesIncomingFile> files;
    if (paste.kind == NotesPasteboard::Paste::Kind::Files) {
        for (const QUrl& url : paste.files)
            files.append(NotesIncomingFile::file(url.toLocalFile()));
    } else if (paste.kind == NotesPasteboard::Paste::Kind::Image) {
        files.append(NotesIncomingFile::image(paste.png));
    } else {
        return false;
    }
    // A copy, so the callbacks stay alive even if one of them leads to setFileReceiver.
    const NotesFileReceiver receiver = *fileReceiver_;
    const NotesRange selection = view_.selectedRange();
    if (receiver.mayReceive && receiver.mayReceive() && receiver.receive)
        anchorFiles(receiver.receive(files), selection.end());
    return true;
}

bool NotesFileIntake::receiveDrop(const QMimeData& data, qsizetype at)
{
    if (!fileReceiver_ || !view_.isEditable() || view_.isComposing())
        return false;
    const NotesPasteboard::Drop drop = NotesPasteboard::drop(data);
    QList<NotesIncomingFile> files;
    if (drop.kind == NotesPasteboard::Drop::Kind::Files) {
        for (const QUrl& url : drop.files)
            files.append(NotesIncomingFile::file(url.toLocalFile()));
    } else if (drop.kind == NotesPasteboard::Drop::Kind::Image) {
        files.append(NotesIncomingFile::image(drop.png));
    } else {
        return false;
    }
    const NotesFileReceiver receiver = *fileReceiver_;
    if (receiver.mayReceive && receiver.mayReceive() && receiver.receive)
        anchorFiles(receiver.receive(files), at);
    return true;
}

bool NotesFileIntake::takesFileDrag(const QDropEvent& event) const
{
    // A drag of the editor's own text may name the view or its viewport as its source, so both are
    // ruled out.
    return acceptsFiles() && event.source() != &view_ && event.source() != view_.viewport() && event.mimeData()
        && NotesPasteboard::hasFilesOrImage(*event.mimeData());
}

void NotesFileIntake::attachFile()
{
    if (!acceptsFiles())
        return;
    const NotesFileReceiver receiver = *fileReceiver_;
    if (!receiver.mayReceive || !receiver.mayReceive())
        return;
    // The text can change while the dialog is open. A placeholder anchor follows those edits, so
    // the files land where the selection ended, not at an outdated offset.
    const QUuid placeholder = QUuid::createUuid();
    anchorFiles({placeholder}, view_.selectedRange().end());
    QPointer<NotesNSTextView> self(&view_);
    chooseFiles(&view_, [self, placeholder, receiver](const QList<QUrl>& urls) {
        if (!self)
            return;
        NotesFileIntake& intake = self->files();
        auto& anchors = intake.fileAnchors_;
        const auto found = std::find_if(anchors.begin(), anchors.end(),
            [&](const NotesFileAnchor& anchor) { return anchor.id == placeholder; });
        // The placeholder is gone if clearAnchors ran meanwhile: the place belonged to another
        // text, and the chosen files are dropped.
        if (found == anchors.end())
            return;
        const qsizetype location = found->location;
        anchors.erase(found);
        if (urls.isEmpty() || !receiver.receive)
            return;
        QList<NotesIncomingFile> files;
        for (const QUrl& url : urls)
            files.append(NotesIncomingFile::file(url.toLocalFile()));
        intake.anchorFiles(receiver.receive(files), location);
    });
}

bool NotesFileIntake::insertFileReference(const QString& line, const QUuid& anchorId)
{
    if (!view_.isEditable())
        return false;
    // True here means queued, not inserted; the anchor stays in the list and goes on following
    // edits until the reference is taken up again.
    if (view_.isComposing()) {
        waitingReferences_.push_back({line, anchorId});
        return true;
    }
    std::optional<NotesFileAnchor> anchor;
    const auto found = std::find_if(fileAnchors_.begin(), fileAnchors_.end(),
        [&](const NotesFileAnchor& candidate) { return candidate.id == anchorId; });
    if (found != fileAnchors_.end()) {
        anchor = *found;
        fileAnchors_.erase(found);
    }
    const NotesTextStorage& storage = view_.notesStorage();
    // An id without an anchor sends its line to the end of the text. The chip check is repeated
    // because edits may have moved the anchor since anchorFiles made it.
    qsizetype position = anchor ? anchor->location : storage.length();
    if (const auto chip = storage.chipStartingBefore(position))
        position = chip->range.end();
    const NotesRange selection = view_.selectedRange();
    const NotesFileInsertion::Placement placement =
        NotesFileInsertion::insert(line, view_.text(), position, {selection.location, selection.length});
    NotesEdit edit{{placement.edit.range.location, placement.edit.range.length}, placement.edit.replacement, {}};
    if (placement.edit.selection)
        edit.selection = NotesRange{placement.edit.selection->location, placement.edit.selection->length};
    if (!view_.apply(edit))
        return false;
    // Later files waiting at the same place move behind the new line. With orders 0 and 1 both at
    // 40, inserting 0 first moves 1 past its line; inserting 1 first leaves 0 at 40, ahead of it.
    if (anchor) {
        for (NotesFileAnchor& other : fileAnchors_) {
            if (other.location == position && other.order > anchor->order)
                other.location = placement.lineRange.end();
        }
    }
    return true;
}

void NotesFileIntake::insertWaitingReferences()
{
    // The list is emptied before the loop, since insertFileReference appends to it again if a
    // composition is running.
    const std::vector<WaitingReference> waiting = std::exchange(waitingReferences_, {});
    for (const WaitingReference& reference : waiting)
        insertFileReference(reference.line, reference.anchor);
}

NotesFileAnchorSnapshot NotesFileIntake::fileAnchorSnapshot() const
{
    return {view_.text(), fileAnchors_};
}

// Offsets mean something only in the text they were taken from, so a snapshot of any other text is
// ignored. Anchors still present keep their current location.
void NotesFileIntake::restoreFileAnchors(const NotesFileAnchorSnapshot& snapshot)
{
    if (snapshot.text != view_.text())
        return;
    for (const NotesFileAnchor& anchor : snapshot.anchors) {
        const bool present = std::any_of(fileAnchors_.begin(), fileAnchors_.end(),
            [&](const NotesFileAnchor& current) { return current.id == anchor.id; });
        if (present)
            continue;
        fileAnchors_.append(anchor);
        // Keeps new orders above restored ones: restoring order 7 while the next is 3 makes the
        // next 8.
        nextAnchorOrder_ = std::max(nextAnchorOrder_, anchor.order + 1);
    }
}

}  // namespace wendril::editor
