#pragma once

// The settled day's plan: the Daily Big 3, Other and Evening sections with
// their task rows, and every way a dragged task lands in them: between two
// rows where the insertion line shows, on an empty Big 3 slot, or on the drop
// zone of an empty section. Each drop is one `Drops::dropTasks` call; the
// view keeps no copy of the plan and redraws from the next plan it is given.

#include "design/EmptyStateViews.h"
#include "planning/DayPlanBuckets.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace wendril {

class AppState;
class Calendar;
class Clock;
class Drops;
class SelectionState;
class TaskActions;

namespace design {
class DesignContext;
class SectionHeaderView;
}  // namespace design

namespace stores {
class FollowUpStore;
class TaskStore;
}  // namespace stores

namespace rows {
class TodayTaskRow;
}

namespace daypage {

// Where dragged tasks would go: a section number (0 Big 3, 1 Other,
// 2 Evening) and the position in that section's full row list.
struct InsertionPoint {
    int section = 0;
    int index = 0;
    friend bool operator==(const InsertionPoint&, const InsertionPoint&) = default;
};

namespace PlanDrops {

inline constexpr int stripHeight = 20;  // the drop strip at each row's top and bottom
inline constexpr int tailHeight = 8;    // the strip after the last row
inline constexpr int zoneHeight = 36;   // an empty section's drop zone

// The row spans of one section's list, top to bottom in the list's own
// coordinates (finished rows included).
struct RowSpan {
    int top = 0;
    int bottom = 0;  // exclusive
};

// The position a pointer at `y` hovers: a row's upper strip names the row's
// position, its lower strip the next one (where both strips cover `y`, the
// nearer edge wins), and the tail strip after the last row the row count.
// None between the strips of a tall row, or off the list.
std::optional<int> insertionIndex(int y, const std::vector<RowSpan>& rows);

// Where dragged tasks hovering `hovered` land: a full Big 3 (three open
// tasks besides the dragged ones) sends a task new to it to the head of
// Other, so the line shows there; every other place is as hovered.
InsertionPoint landing(const InsertionPoint& hovered, const DayPlanBuckets& plan, const QStringList& dragged);

// "DAILY BIG 3" count label: "1 of 3"; none while the Big 3 is empty.
std::optional<QString> big3CountLabel(const DayPlanBuckets& plan);
// "OTHER" count label: "8 · aim for 6" from the seventh open row on.
std::optional<QString> otherCountLabel(const DayPlanBuckets& plan);

}  // namespace PlanDrops

// One empty place of the Daily Big 3 that takes a dropped task.
class Big3DropSlot : public design::EmptySlotView {
    Q_OBJECT

public:
    static const QString& accessibilityLabel();

    Big3DropSlot(design::DesignContext& context, std::function<bool(const QStringList&)> onDrop,
        std::function<void(bool)> onTargeted, QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void target(bool targeted);

    std::function<bool(const QStringList&)> onDrop_;
    std::function<void(bool)> onTargeted_;
};

// The thin rule with a moon that starts a past day's evening tasks.
class EveningSectionDivider : public QWidget {
    Q_OBJECT

public:
    explicit EveningSectionDivider(design::DesignContext& context, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
};

class PlanSectionList;
class SectionDropZone;

class DayPlanSectionsView : public QWidget {
    Q_OBJECT

public:
    // What the sections read and write: what their task rows draw with and
    // write through, and the drops they take.
    struct Sources {
        const Clock& clock;
        std::function<Calendar()> calendar;
        stores::FollowUpStore& followUps;
        TaskActions& actions;
        Drops& drops;
        SelectionState& selection;
        stores::TaskStore& tasks;
        // Only for the rows' task menus, which build over the whole state.
        AppState& menus;
    };

    struct Inputs {
        QDateTime day;
        DayPlanBuckets plan;
        QHash<QString, QString> projectNames;
        QHash<QString, QString> folderNames;
        std::function<std::optional<QString>(const WendrilTask&)> focusGoalTitle;
        bool showsBig3 = true;
        // The host's motion namespace; none under reduce motion.
        std::optional<QString> rowNamespace;
        // Runs a drop's write inside the host's drop motion, answering the
        // write's own answer; none runs it plainly.
        std::function<bool(const std::function<bool()>& drop)> withDropMotion;
    };

    DayPlanSectionsView(Sources sources, design::DesignContext& context, Inputs inputs, QWidget* parent = nullptr);

    // The day's next plan, drawn in place: a row whose task is still on the
    // page stays the same row (its box eases from what it showed, and it
    // keeps the pointer's hover), the others come and go. The Big 3 shows
    // or not as when the view was made.
    void setInputs(Inputs inputs);

    // Right above the Big 3 header, inside the Big 3 group (owned here).
    void setAboveBig3(QWidget* content);
    // After the Evening section (owned here).
    void setAfterEvening(QWidget* content);
    // A drag hovers the host's page.
    void setPageDropTargeted(bool targeted);

    const Inputs& inputs() const { return inputs_; }
    const std::optional<InsertionPoint>& dragInsertionPoint() const { return insertion_; }
    const std::optional<int>& targetedBig3Slot() const { return targetedSlot_; }
    bool isDragSessionActive() const;

    // The rows shown for a section number, in order.
    QList<rows::TodayTaskRow*> rowsOf(int section) const;
    // The task list of a section, when it has rows.
    QWidget* listOf(int section) const;
    QList<Big3DropSlot*> big3Slots() const { return slots_; }
    // The drop zone of an empty section.
    design::EmptySlotView* dropZoneOf(int section) const;

    // One drop into a section at a position: refused (false) for an unknown
    // section; the insertion point is cleared whatever the result.
    bool handleDrop(const QStringList& payload, int section, std::optional<int> index);

private:
    friend class PlanSectionList;
    friend class SectionDropZone;
    QWidget* section(int number);
    // Lays the plan of `inputs_` into the sections, keeping the rows of the
    // tasks it still holds.
    void fill();
    rows::TodayTaskRow* makeRow(const WendrilTask& task, QWidget* parent);
    void addBig3Slots(int rowsNow);
    void setInsertionPoint(std::optional<InsertionPoint> point);
    void leaveInsertionPoint(const InsertionPoint& point);
    void refreshDragMarks();
    bool withDropMotion(const std::function<bool()>& drop) const;

    Sources sources_;
    design::DesignContext& context_;
    Inputs inputs_;
    QVBoxLayout* column_;
    QVBoxLayout* big3Group_ = nullptr;
    std::optional<InsertionPoint> insertion_;
    std::optional<int> targetedSlot_;
    bool pageTargeted_ = false;
    QPointer<QWidget> above_;
    QPointer<QWidget> after_;
    QList<Big3DropSlot*> slots_;
    // Each section's parts, kept while the view lives (Big 3 first).
    struct Section {
        QWidget* frame = nullptr;
        design::SectionHeaderView* header = nullptr;
        PlanSectionList* list = nullptr;
        SectionDropZone* zone = nullptr;
    };
    Section sections_[3];
    // The lists that hold rows now, and the zones of the empty sections.
    QHash<int, PlanSectionList*> lists_;
    QHash<int, SectionDropZone*> zones_;
};

}  // namespace daypage
}  // namespace wendril
