#pragma once

// Where a multi-selection can be moved: the Inbox, the pillars and the
// projects, each offered only when at least one selected task may go
// there. A click moves them all in one step and asks the host to close.

#include "models/TaskHome.h"
#include "models/WendrilTask.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace wendril {
class DatabaseManager;
class Drops;
namespace stores {
class SidebarViewModel;
}  // namespace stores
struct Folder;
struct Project;
namespace design {
class DesignContext;
}
}  // namespace wendril

namespace wendril::detail {

class BatchMovePickerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int pickerWidth = 280;
    static constexpr int pickerHeight = 320;

    BatchMovePickerView(stores::SidebarViewModel& sidebar, DatabaseManager& db, Drops& drops,
        design::DesignContext& context, const QSet<QString>& taskIds, std::function<void()> onMoved,
        QWidget* parent = nullptr);

    // True while no task is loaded, else when any loaded task may go there.
    bool canMove(const TaskHome::Place& place) const;
    std::vector<Folder> folders() const;
    std::vector<Project> projects() const;
    // The rows as listed, by title.
    QList<QAbstractButton*> rows() const;
    QAbstractButton* row(const QString& title) const;
    const std::vector<WendrilTask>& tasks() const { return tasks_; }
    QSize sizeHint() const override { return {pickerWidth, pickerHeight}; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void load();
    void rebuild();

    stores::SidebarViewModel& sidebar_;
    DatabaseManager& db_;
    Drops& drops_;
    design::DesignContext& context_;
    QSet<QString> taskIds_;
    std::function<void()> onMoved_;
    std::vector<WendrilTask> tasks_;
    QVBoxLayout* list_ = nullptr;
    QWidget* content_ = nullptr;
};

}  // namespace wendril::detail
