#pragma once

// Under a task's notes editor: one line for the task's files on their way
// up ("Uploading report.pdf" or "Uploading 3 files", with a ring filling as
// the bytes go), and one line per file that failed ("<name> didn't
// upload.", Retry, dismiss). Everything it shows is the upload queue's and
// follows it; with nothing going and nothing failed it takes no room.

#include "notes/NoteFileUploads.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <vector>

class QPainter;
class QVariantAnimation;
class QVBoxLayout;

namespace wendril {

namespace design {
class DesignContext;
class ElidedLabel;
class SymbolButton;
class TextButton;
}  // namespace design

namespace projects {

// The progress ring: a faint track and the accent arc from the top,
// clockwise; a new fraction glides in over 0.15 s (jumps while motion is
// reduced). It is drawn as part of the progress line, which carries the
// value for assistive technology, so it is no element of its own there.
class UploadProgressRing : public QObject {
    Q_OBJECT

public:
    static constexpr int side = 12;

    UploadProgressRing(design::DesignContext& design, double fraction, QObject* parent = nullptr);
    void setFraction(double fraction);
    // The fraction drawn now (moving while it glides).
    double shownFraction() const { return shown_; }
    // Draws the ring in the square of `side` at `topLeft`.
    void paint(QPainter& painter, const QPointF& topLeft) const;

Q_SIGNALS:
    // The picture changed: the line draws again.
    void changed();

private:
    design::DesignContext& design_;
    double target_ = 0;
    double shown_ = 0;
    QVariantAnimation* glide_;
};

class NoteUploadStatusLine : public QWidget {
    Q_OBJECT

public:
    NoteUploadStatusLine(design::DesignContext& design, NoteFileUploads& files, const QString& taskId,
        QWidget* parent = nullptr);

    void setTaskId(const QString& taskId);
    const NoteFileUploads::Status& status() const { return status_; }

    // The progress line's value for assistive technology, a whole
    // percentage as the user's locale writes one ("42%", "42 %", "%42").
    static QString percentText(double fraction);

    // What is on screen now (none when absent).
    QWidget* progressLine() const { return progressLine_; }
    UploadProgressRing* ring() const { return ring_; }
    struct FailureLine {
        QUuid id;
        QWidget* line;
        design::TextButton* retry;
        design::SymbolButton* dismiss;
    };
    const std::vector<FailureLine>& failureLines() const { return failureLines_; }

private:
    void refresh();
    void rebuild();

    design::DesignContext& design_;
    QPointer<NoteFileUploads> files_;
    QString taskId_;
    NoteFileUploads::Status status_;
    QVBoxLayout* column_;
    QWidget* progressLine_ = nullptr;
    UploadProgressRing* ring_ = nullptr;
    design::ElidedLabel* progressText_ = nullptr;
    std::vector<FailureLine> failureLines_;
    bool built_ = false;
};

}  // namespace projects
}  // namespace wendril
