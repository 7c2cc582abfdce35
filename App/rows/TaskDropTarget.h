#pragma once

// Makes any widget a place where dragged tasks can be dropped: it takes
// drags that carry text, lights the widget with the accent at 15 % in a
// rounded rectangle while one hovers, and hands the dropped texts to the
// owner's handler, whose answer is the drop's. It neither reads nor writes
// tasks: the owner's drop operation reads the ids out of the texts.

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

namespace wendril::design {
class DesignContext;
}

namespace wendril::rows {

class TaskDropTarget : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<bool(const QStringList& texts)>;

    // Owned by `target`.
    TaskDropTarget(QWidget* target, design::DesignContext& context, Handler onDrop);

    bool isTargeted() const { return targeted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTargeted(bool targeted);

    QWidget* target_;
    design::DesignContext& context_;
    Handler onDrop_;
    bool targeted_ = false;
};

TaskDropTarget* taskDropTarget(QWidget* target, design::DesignContext& context, TaskDropTarget::Handler onDrop);

}  // namespace wendril::rows
