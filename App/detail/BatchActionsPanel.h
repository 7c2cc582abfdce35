#pragma once

// The right-hand panel while several tasks are selected: how many, one
// column of actions on all of them (complete, today, evening, someday, let
// go, delete) and of properties to set (move, schedule, deadline, each in a
// popover). Every action ends with the selection cleared; the popovers can
// also be asked for from outside (the multi-selection menu).

#include "pickers/PickerSources.h"
#include "state/MenuCommands.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QAbstractButton;

namespace wendril {
class DatabaseManager;
class Drops;
class SelectionState;
class TaskActions;
class ToastManager;
namespace stores {
class SidebarViewModel;
class TaskStore;
}  // namespace stores
}  // namespace wendril

namespace wendril::design {
class DesignContext;
class ElidedLabel;
class Popover;
}  // namespace wendril::design

namespace wendril::detail {

class BatchActionsPanel : public QWidget {
    Q_OBJECT

public:
    // What the actions run through and the move and date pickers read.
    struct Sources {
        SelectionState& selection;
        MenuCommands& menus;
        TaskActions& taskActions;
        stores::TaskStore& tasks;
        ToastManager& toasts;
        stores::SidebarViewModel& sidebarVM;
        DatabaseManager& db;
        Drops& drops;
        pickers::CalendarSources days;
    };

    BatchActionsPanel(const Sources& sources, design::DesignContext& context, QWidget* parent = nullptr);

    design::ElidedLabel* header() const { return header_; }
    QAbstractButton* closeButton() const { return close_; }
    // The button titled so, when shown.
    QAbstractButton* button(const QString& title) const;
    QStringList buttonTitles() const;
    // The open popover and which one it is.
    design::Popover* popover() const;
    std::optional<MenuCommands::BatchPicker> presentedPicker() const { return presented_; }
    void present(MenuCommands::BatchPicker picker);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildButtons();
    void serveRequest();
    void pickedDay(MenuCommands::BatchPicker picker, const QDateTime& day);

    Sources sources_;
    design::DesignContext& context_;
    design::ElidedLabel* header_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QWidget* sections_ = nullptr;
    QList<QAbstractButton*> buttons_;
    QPointer<design::Popover> popover_;
    std::optional<MenuCommands::BatchPicker> presented_;
};

}  // namespace wendril::detail
