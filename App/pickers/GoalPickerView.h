#pragma once

// The goal popover: links one task to one of the user's open goals, the
// focus goals first, or takes its link away ("No goal"). The search narrows
// the goals by their text; a choice writes once and dismisses.

#include "models/Goal.h"
#include "models/WendrilTask.h"
#include "pickers/ListPicker.h"

#include <optional>
#include <vector>

namespace wendril {
class GoalStore;
namespace stores {
class TaskStore;
}  // namespace stores
}

namespace wendril::pickers {

class GoalPickerView : public ListPicker {
    Q_OBJECT

public:
    // Goals are sentences: wider than the other pickers, so their titles
    // show whole.
    static constexpr int goalPickerWidth = 360;

    GoalPickerView(GoalStore& goals, stores::TaskStore& tasks, design::DesignContext& context, const WendrilTask& task,
        std::function<void()> onDismiss, QWidget* parent = nullptr);

    // Links the goal (none: takes the link away), then dismisses.
    void chooseGoal(const std::optional<QString>& goalId);

protected:
    void populate() override;
    int itemCount() const override { return int(items_.size()); }
    void choose(int index) override;

private:
    struct Options {
        std::vector<Goal> focus;
        std::vector<Goal> other;
    };
    Options options() const;

    GoalStore& goals_;
    stores::TaskStore& tasks_;
    WendrilTask task_;
    // The flat list: the goals shown, then "No goal" (none).
    std::vector<std::optional<Goal>> items_;
};

}  // namespace wendril::pickers
