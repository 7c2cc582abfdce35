#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace wendril {

// Where the reference line of one pending upload goes in an editor's text.
struct NotesFileAnchor {
    QUuid id;          // the upload's id
    qsizetype location = 0;  // in UTF-16 units of the editor's text
    qint64 order = 0;  // the editor's running number, for anchors at one spot
    friend bool operator==(const NotesFileAnchor&, const NotesFileAnchor&) = default;
};

// An editor's text with the anchors valid for it.
struct NotesFileAnchorSnapshot {
    QString text;
    QList<NotesFileAnchor> anchors;
    friend bool operator==(const NotesFileAnchorSnapshot&, const NotesFileAnchorSnapshot&) = default;
};

// What an open notes editor offers the upload queue. The queue holds editors
// weakly (through std::weak_ptr), so registering never keeps one alive.
class NotesFileEditor {
public:
    virtual ~NotesFileEditor() = default;
    // Puts the line in at the anchor with that id; false when the editor
    // cannot take it, and the queue appends it to the note itself.
    virtual bool insertFileReference(const QString& line, const QUuid& anchor) = 0;
    // The current text and every current anchor.
    virtual NotesFileAnchorSnapshot fileAnchorSnapshot() const = 0;
    // Takes over anchors kept from an earlier editor of the task; an editor
    // whose text differs from the snapshot's ignores them.
    virtual void restoreFileAnchors(const NotesFileAnchorSnapshot& snapshot) = 0;
};

}  // namespace wendril
