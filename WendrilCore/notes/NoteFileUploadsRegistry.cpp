// The editor registry and the upload status of a task: the members of the
// upload queue that open editors and the notes page use.
#include "notes/NoteFileUploads.h"

#include <algorithm>

namespace wendril {

void NoteFileUploads::registerEditor(const std::shared_ptr<NotesFileEditor>& editor, const QString& taskId)
{
    // Ids are resolved on the way in and again at each lookup, so two ids that resolve to the same
    // task share one key.
    const QString key = dependencies_.resolveTaskId(taskId);
    // One entry per editor: registering again moves it to the new task.
    std::erase_if(editors_, [&](const EditorEntry& entry) {
        // Entries whose editor has already been destroyed are dropped in the same pass, which
        // keeps the weak pointers from piling up.
        const auto live = entry.editor.lock();
        return !live || live == editor;
    });
    // The entry goes to the back because latestLiveEditor searches from there: of several editors
    // on one task, the one registered last is found first.
    editors_.push_back({key, editor});
    if (auto kept = stashed_.find(key); kept != stashed_.end()) {
        // The snapshot is copied and its stash entry erased before the editor is called, so the
        // anchors are handed over once and no iterator into stashed_ is held during the call.
        const NotesFileAnchorSnapshot snapshot = kept->second;
        stashed_.erase(kept);
        editor->restoreFileAnchors(snapshot);
    }
}

void NoteFileUploads::unregisterEditor(const std::shared_ptr<NotesFileEditor>& editor, const QString& taskId)
{
    // This has to come before latestLiveEditor below, which could otherwise return the very editor
    // that is leaving.
    std::erase_if(editors_, [&](const EditorEntry& entry) {
        const auto live = entry.editor.lock();
        return !live || live == editor;
    });
    const QString key = dependencies_.resolveTaskId(taskId);
    const QList<QUuid> pending = pendingIds(key);
    NotesFileAnchorSnapshot snapshot = editor->fileAnchorSnapshot();
    // Anchors of uploads no longer in the queue are dropped, as no reference line will be placed
    // for them.
    snapshot.anchors.removeIf([&](const NotesFileAnchor& anchor) { return !pending.contains(anchor.id); });
    // Nothing pending: an older stash of the task stays as it is.
    if (snapshot.anchors.isEmpty())
        return;
    if (const auto other = latestLiveEditor(key)) {
        other->restoreFileAnchors(snapshot);
        return;
    }
    stashed_[key] = snapshot;
}

bool NoteFileUploads::hasStatus(const QString& taskId) const
{
    return !pendingIds(dependencies_.resolveTaskId(taskId)).isEmpty();
}

NoteFileUploads::Status NoteFileUploads::status(const QString& taskId) const
{
    const QString key = dependencies_.resolveTaskId(taskId);
    Status status;
    QStringList activeNames;
    double weighted = 0;
    double weights = 0;
    for (const Upload& upload : uploads_) {
        if (dependencies_.resolveTaskId(upload.taskId) != key)
            continue;
        if (upload.state == Upload::State::Uploading) {
            // An empty or unreadable file still counts, as one byte.
            const double weight = double(std::max<qint64>(upload.byteCount, 1));
            // Progress is weighted by size: 300 bytes at 0.5 and 100 bytes at 0 give 150 / 400 =
            // 0.375, not the plain average of 0.25.
            weighted += weight * progress_.value(upload.id, 0.0);
            weights += weight;
            activeNames.append(upload.name);
        } else {
            status.failures.append({upload.id, upload.name, dependencies_.rules.failedText(upload.name)});
        }
    }
    // A non-empty list also means weights is at least 1, so the division is never by zero.
    if (!activeNames.isEmpty()) {
        status.uploadingText = dependencies_.rules.uploadingText(activeNames);
        status.fraction = weighted / weights;
    }
    return status;
}

std::shared_ptr<NotesFileEditor> NoteFileUploads::latestLiveEditor(const QString& key) const
{
    for (auto entry = editors_.rbegin(); entry != editors_.rend(); ++entry) {
        if (dependencies_.resolveTaskId(entry->taskId) != key)
            continue;
        if (auto live = entry->editor.lock())
            return live;
    }
    return nullptr;
}

// Forgets one upload in every stash and erases a stash left without anchors, which keeps the rule
// that stashed snapshots are never empty.
void NoteFileUploads::pruneStash(const QUuid& id)
{
    for (auto kept = stashed_.begin(); kept != stashed_.end();) {
        kept->second.anchors.removeIf([&](const NotesFileAnchor& anchor) { return anchor.id == id; });
        if (kept->second.anchors.isEmpty())
            kept = stashed_.erase(kept);
        else
            ++kept;
    }
}

// Expects a key that is already resolved. The state is not checked, so failed uploads count as
// pending too and keep their anchors.
QList<QUuid> NoteFileUploads::pendingIds(const QString& key) const
{
    QList<QUuid> ids;
    for (const Upload& upload : uploads_) {
        if (dependencies_.resolveTaskId(upload.taskId) == key)
            ids.append(upload.id);
    }
    return ids;
}

}  // namespace wendril
