#pragma once

// The upper half of the Planner: one day's plan as 3 by 3 slots, 40 pixels
// high, under a header row. In the day view the first column holds the
// Daily Big 3 and the other two the six places of Other; in the evening view
// all nine hold the Evening. A slot shows the open task planned at that
// place or an empty drop slot; the moon button switches the views. The grid
// decides nothing: the page performs its drops, and the plan and the names
// come from the view model.

#include "models/WendrilTask.h"
#include "planning/PlanGridLayout.h"

#include "design/EmptyStateViews.h"
#include "planmode/PlanModeSources.h"
#include "rows/TodayTaskRow.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QVariantAnimation;

namespace wendril {

namespace design {
class DesignContext;
class SectionHeaderView;
namespace Motion {
class Glide;
}
}  // namespace design

namespace stores {
class PlanModeViewModel;
}

namespace planmode {

// The line along a filled slot's top under a drag: the dropped tasks go in
// before the task shown there. It fades in and out.
class InsertionMarker : public QWidget {
public:
    InsertionMarker(design::DesignContext& context, QWidget* parent);
    void setShown(bool shown, bool animated = true);
    // 0 gone, 1 whole; between while fading.
    double opacity() const;
    bool isFading() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    design::Motion::Glide* fade_;
};

// One slot of the grid: the planned task's row or an empty drop slot, a
// drop target either way.
class PlanSlot : public QWidget {
    Q_OBJECT

public:
    static constexpr int height = 40;

    PlanSlot(const PlanModeSources& sources, design::DesignContext& context, QWidget* parent = nullptr);

    const PlanGridLayout::Cell& cell() const { return cell_; }
    rows::TodayTaskRow* row() const { return row_; }
    // The id of the task shown, none for an empty slot.
    std::optional<QString> taskId() const;
    design::EmptySlotView* emptySlot() const { return empty_; }
    bool isTargeted() const { return targeted_; }
    // The insertion line over a filled slot under a drag.
    InsertionMarker* insertionMarker() const { return marker_; }

    void showTask(const PlanGridLayout::Cell& cell, const WendrilTask& task, const std::optional<QString>& projectName,
        const std::optional<QString>& folderName, const QDateTime& placementDay);
    void showEmpty(const PlanGridLayout::Cell& cell);
    void setTargeted(bool targeted);
    void setDragActive(bool active);
    // Fades what the slot now shows in from nothing, over `milliseconds`.
    void easeIn(int milliseconds);
    bool isEasingIn() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    PlanModeSources sources_;
    design::DesignContext& context_;
    PlanGridLayout::Cell cell_;
    QPointer<rows::TodayTaskRow> row_;
    QDateTime rowDay_;
    QPointer<design::EmptySlotView> empty_;
    InsertionMarker* marker_;
    QPointer<QGraphicsOpacityEffect> fade_;
    QVariantAnimation* easing_ = nullptr;
    bool targeted_ = false;
    bool dragActive_ = false;
};

// The moon: the evening view's switch, with the count of open Evening tasks.
class MoonButton : public QAbstractButton {
    Q_OBJECT

public:
    MoonButton(design::DesignContext& context, QWidget* parent = nullptr);

    void setState(bool evening, int eveningCount);
    bool isEvening() const { return evening_; }
    int eveningCount() const { return count_; }
    QString symbol() const;
    QColor color() const;
    // "Evening", or "Back to the day" in the evening view.
    QString tooltipLabel() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    QPointer<QObject> tooltip_;
    bool evening_ = false;
    int count_ = 0;
};

class PlanGridView : public QWidget {
    Q_OBJECT

public:
    using DropHandler = std::function<bool(const QStringList& payload, const PlanGridLayout::Cell& cell)>;

    PlanGridView(const PlanModeSources& sources, design::DesignContext& context, stores::PlanModeViewModel& model,
        DropHandler onDrop, QWidget* parent = nullptr);

    bool isEveningMode() const { return evening_; }
    void setEveningMode(bool evening);
    const std::optional<PlanGridLayout::Cell>& targetedCell() const { return targeted_; }
    void setTargetedCell(const std::optional<PlanGridLayout::Cell>& cell);
    void setDragSessionActive(bool active);
    // A drop is being made: the slots the plan's next change fills or
    // empties ease their new content in, when that change comes within
    // `easeWindowMs` and motion is not reduced.
    void easeInNextChange();
    static constexpr int easeWindowMs = 1000;

    // Column 0..2 from the left, row 0..2 from the top.
    PlanSlot* slotAt(int column, int row) const { return slots_.at(size_t(column * 3 + row)); }
    PlanSlot* slotFor(const PlanGridLayout::Cell& cell) const;
    MoonButton* moonButton() const { return moon_; }
    // The old view's picture fading over the new one after the moon was
    // pressed; null once gone, or with motion reduced.
    QWidget* eveningCrossfade() const { return eveningFade_; }
    design::SectionHeaderView* big3Header() const { return big3Header_; }
    design::SectionHeaderView* otherHeader() const { return otherHeader_; }
    design::SectionHeaderView* eveningHeader() const { return eveningHeader_; }

Q_SIGNALS:
    void eveningModeChanged(bool evening);
    void targetedCellChanged();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void toggleEvening();

    PlanModeSources sources_;
    // A cell shows the selected task in place of a section's last row.
    bool keptInSight_ = false;
    design::DesignContext& context_;
    stores::PlanModeViewModel& model_;
    DropHandler onDrop_;
    bool evening_ = false;
    bool dragActive_ = false;
    std::optional<PlanGridLayout::Cell> targeted_;
    std::array<PlanSlot*, 9> slots_{};
    std::optional<QDeadlineTimer> easeUntil_;
    QHBoxLayout* headerRow_;
    design::SectionHeaderView* big3Header_;
    design::SectionHeaderView* otherHeader_;
    design::SectionHeaderView* eveningHeader_;
    QWidget* moonCell_;
    MoonButton* moon_;
    QPointer<QWidget> eveningFade_;
};

}  // namespace planmode
}  // namespace wendril
