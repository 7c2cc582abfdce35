#pragma once

// The drop behaviour every Planner target shares (grid slots, column and
// project headers, the backlog area): it takes drags that carry text, says
// when one comes over it and when it goes, fills the target with the accent
// at its own low opacity while one hovers, and hands the dropped texts (task
// ids, one per line) to the owner, whose answer is the drop's.

#include <QObject>
#include <QStringList>

#include <functional>

class QWidget;

namespace wendril::design {
class DesignContext;
}

namespace wendril::planmode {

class PlanDropTarget : public QObject {
    Q_OBJECT

public:
    using Targeted = std::function<void(bool targeted)>;
    using Drop = std::function<bool(const QStringList& texts)>;

    // Owned by `target`. A `fillOpacity` of 0 leaves the drawing to the target.
    PlanDropTarget(QWidget* target, design::DesignContext& context, double fillOpacity, Targeted onTargeted, Drop onDrop);

    bool isTargeted() const { return targeted_; }
    double fillOpacity() const { return fillOpacity_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setTargeted(bool targeted);

    QWidget* target_;
    design::DesignContext& context_;
    double fillOpacity_;
    Targeted onTargeted_;
    Drop onDrop_;
    bool targeted_ = false;
};

}  // namespace wendril::planmode
