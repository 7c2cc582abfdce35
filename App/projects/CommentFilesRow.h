#pragma once

// The files attached to the comments of a task imported from Todoist: a
// wrapping row of small chips, one per file, each naming the file and
// handing its reference to the host's opener when clicked (they open the
// task in Todoist). The host places the row only when there are files.

#include "notes/CommentFiles.h"
#include "notes/FileReference.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

namespace wendril {

namespace design {
class DesignContext;
}

namespace projects {

class CommentFileChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int maxNameWidth = 240;

    CommentFileChip(design::DesignContext& design, FileReference reference, QWidget* parent = nullptr);

    const FileReference& reference() const { return reference_; }
    // The same file under a new name or type.
    void setReference(FileReference reference);
    // "photo" for a picture, else "doc".
    QString symbol() const;
    // The name as drawn: cut in the middle past the widest name.
    QString shownName() const;
    bool isHovered() const { return hovered_; }
    QColor fillColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    design::DesignContext& design_;
    FileReference reference_;
    bool hovered_ = false;
};

class CommentFilesRow : public QWidget {
    Q_OBJECT

public:
    static inline const QString accessibleLabel = QStringLiteral("Files in Todoist comments");

    CommentFilesRow(design::DesignContext& design, std::function<void(const FileReference&)> open,
        QWidget* parent = nullptr);

    // New files redraw the chips, in the order given. A file already shown
    // keeps its chip (matched by id), and with it the pointer and the
    // keyboard focus; an unchanged list changes nothing.
    void setFiles(const std::vector<CommentFile>& files);
    const std::vector<CommentFileChip*>& chips() const { return chips_; }

private:
    design::DesignContext& design_;
    std::function<void(const FileReference&)> open_;
    std::vector<CommentFile> files_;
    std::vector<CommentFileChip*> chips_;
};

}  // namespace projects
}  // namespace wendril
