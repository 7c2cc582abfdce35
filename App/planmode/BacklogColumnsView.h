#pragma once

// The lower half of the Planner: the backlog columns side by side in a
// horizontally scrolling strip, in the view model's order. They share the
// room equally while they fit (the hovered one a quarter wider, the others
// dimmed) and are 240 pixels wide in a scrolling row when they do not. A
// drop anywhere on the strip but a header takes the dropped tasks out of the
// shown day's plan; the selected task's column is scrolled into view.

#include "planmode/PlanModeSources.h"

#include "planning/BacklogColumns.h"
#include "stores/TaskStore.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QScrollArea;
class QVariantAnimation;

namespace wendril {

namespace design {
class DesignContext;
}

namespace stores {
class PlanModeViewModel;
}

namespace planmode {

class BacklogColumnView;

class BacklogColumnsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int sideInset = 12;
    static constexpr double dimmedOpacity = 0.2;

    using Unpin = std::function<stores::TaskStore::UnplaceResult(const QString& taskId)>;

    // `onUnpin` takes one dropped task out of the shown day's plan and says
    // what the write did (nothing, for a task that was not in it).
    BacklogColumnsView(const PlanModeSources& sources, design::DesignContext& context, stores::PlanModeViewModel& model,
        Unpin onUnpin, QWidget* parent = nullptr);

    const std::optional<QString>& targetedHeaderId() const { return targetedHeaderId_; }
    bool isAreaTargeted() const { return areaTargeted_; }
    void setAreaTargeted(bool targeted);
    void setDragSessionActive(bool active);

    const std::optional<QString>& hoveredColumnId() const { return hoveredColumnId_; }
    void setHoveredColumnId(const std::optional<QString>& id);
    // None while a drag is under way or nothing is hovered.
    std::optional<QString> focusedColumnId() const;
    bool fits() const;
    double availableWidth() const;
    std::vector<double> targetWidths() const;
    // Each column's opacity: the others dimmed while one has the focus.
    std::vector<double> targetOpacities() const;

    QScrollArea* scrollArea() const { return scroll_; }
    std::vector<BacklogColumnView*> columnViews() const;
    BacklogColumnView* columnView(const QString& columnId) const;

Q_SIGNALS:
    void targetedHeaderIdChanged();
    void areaTargetedChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColumns();
    void refreshColumns();
    // Stands at the target widths and opacities now.
    void jumpToTargets();
    void relayout();
    void focusChanged();
    void report(const QString& id, bool targeted);
    void revealSelectedColumn();

    PlanModeSources sources_;
    design::DesignContext& context_;
    stores::PlanModeViewModel& model_;
    Unpin onUnpin_;
    QScrollArea* scroll_;
    QWidget* content_;
    std::vector<BacklogColumnView*> columns_;
    std::optional<QString> targetedHeaderId_;
    bool areaTargeted_ = false;
    bool dragActive_ = false;
    std::optional<QString> hoveredColumnId_;
    std::optional<QString> revealedColumnId_;
    // The widths drawn now, gliding towards the targets.
    std::vector<double> shownWidths_;
    std::vector<double> fromWidths_;
    std::vector<double> shownOpacities_;
    std::vector<double> fromOpacities_;
    QVariantAnimation* glide_;
};

}  // namespace planmode
}  // namespace wendril
