#pragma once

// Makes any widget a place where dragged tasks can be dropped: it takes
// drags that carry text, lights the widget with the accent (at 15 % unless
// the owner asks for another fill) in a rounded rectangle while one hovers,
// tells the owner, when asked, as the hover starts and ends, and hands the
// dropped texts (task ids, one per line) to the owner's handler, whose
// answer is the drop's. It neither reads nor writes tasks: the owner's drop
// operation reads the ids out of the texts.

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
    using Targeted = std::function<void(bool targeted)>;

    // When a drop ends the hover: before the handler runs, or once it has
    // answered, so the owner still sees its target lit while it takes the
    // drop (not at all when the handler took the target down).
    enum class EndsHover { BeforeDrop, AfterDrop };

    struct Options {
        // The accent's opacity behind the target; 0 leaves the drawing to it.
        double fillOpacity = 0.15;
        Targeted onTargeted;
        EndsHover endsHover = EndsHover::BeforeDrop;
    };

    // Owned by `target`.
    TaskDropTarget(QWidget* target, design::DesignContext& context, Handler onDrop);
    TaskDropTarget(QWidget* target, design::DesignContext& context, Options options, Handler onDrop);

    bool isTargeted() const { return targeted_; }
    double fillOpacity() const { return options_.fillOpacity; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTargeted(bool targeted);

    QWidget* target_;
    design::DesignContext& context_;
    Options options_;
    Handler onDrop_;
    bool targeted_ = false;
};

TaskDropTarget* taskDropTarget(QWidget* target, design::DesignContext& context, TaskDropTarget::Handler onDrop);

}  // namespace wendril::rows
