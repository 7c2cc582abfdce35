#pragma once

// The sheet of open tasks whose planned day passed without a plan, grouped by
// that day, newest first. Each task gets a new day, goes to Today or Someday,
// or is let go: by a row's chips or menu, the footer's chips or the keys,
// one task or the selection at a time; every change is one undo step and
// reports its receipt in the footer. It closes only through the application
// state's flag.

#include "design/EmptyStateViews.h"
#include "design/EventMonitors.h"
#include "design/Popover.h"
#include "pickers/PickerSources.h"
#include "planning/PastItsDay.h"
#include "viewlogic/ListSelection.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>

#include <optional>

class QLabel;
class QVariantAnimation;
class QVBoxLayout;

namespace wendril {

class Drops;
class MenuCommands;
class SidebarState;
class SyncEngine;
class TaskActions;

namespace design {
class DesignContext;
class HoverFade;
}  // namespace design

namespace stores {
class FollowUpStore;
class PastItsDayStore;
}  // namespace stores

namespace lists {
class LazyTaskList;
}

namespace rows {
class PastItsDayRow;
}

namespace daypage {

namespace PastItsDayKeys {

enum class Effect { PassOn, Move, Extend, Today, Close, Undo, Redo, SelectAll, Act };

struct Result {
    Effect effect = Effect::PassOn;
    int step = 0;                             // Move and Extend: -1 up, +1 down
    std::optional<PastItsDay::Action> action;  // Act
    bool swallowed() const { return effect != Effect::PassOn; }
    friend bool operator==(const Result&, const Result&) = default;
};

struct Situation {
    bool isOwnWindow = true;  // the key is for the sheet's own window
    bool isPickerOpen = false;  // a row's day picker or the batch picker
    bool hasSelection = false;
    bool canLetGo = false;
};

// What a key press does. Only Shift, Ctrl, Alt and Meta count as modifiers;
// an unmodified S, T, O or X acts on a selection (X only when something may
// be let go); a letter with a modifier passes on.
Result resolve(int key, Qt::KeyboardModifiers modifiers, const Situation& situation);

}  // namespace PastItsDayKeys

// One action's chip in the footer, with its key letter.
class PastItsDayFooterChip : public QAbstractButton {
    Q_OBJECT

public:
    PastItsDayFooterChip(design::DesignContext& context, PastItsDay::Action action, QWidget* parent = nullptr);
    PastItsDay::Action action() const { return action_; }
    // The capsule and label light under the pointer, eased over 0.1 s.
    const design::HoverFade& hover() const { return *hover_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    PastItsDay::Action action_;
    design::HoverFade* hover_;
};

class PastItsDaySheet : public QDialog {
    Q_OBJECT

public:
    static constexpr QSize sheetSize{620, 480};

    // What the sheet lists and writes through: the flag that presents it,
    // the store of its tasks, the sync whose ticks do not fade the finish
    // in, Undo and Redo, what its rows draw with and answer through, and
    // the day pickers with the task store and toasts they write through.
    struct Sources {
        SidebarState& sidebar;
        stores::PastItsDayStore& pastItsDay;
        SyncEngine& sync;
        MenuCommands& menus;
        stores::FollowUpStore& followUps;
        TaskActions& actions;
        Drops& drops;
        pickers::DatePickerSources dates;
    };

    PastItsDaySheet(Sources sources, design::DesignContext& context, QWidget* parent = nullptr);
    ~PastItsDaySheet() override;

    const ListSelection& selection() const { return selection_; }
    const std::optional<QString>& receipt() const { return receipt_; }
    QString footerStatus() const;
    QString footerStatusShort() const;
    // The rows built now, in list order: those near the viewport.
    QList<rows::PastItsDayRow*> rows() const;
    // The row of a task, when it is built.
    rows::PastItsDayRow* row(const QString& id) const;
    lists::LazyTaskList* list() const;
    // The list glides to a new anchor row.
    bool isScrollingToAnchor() const { return !listScroll_.isNull(); }
    PastItsDayFooterChip* chip(PastItsDay::Action action) const;
    QWidget* footer() const { return footer_; }
    design::EmptyStateView* finishState() const { return finish_; }
    design::Popover* batchPicker() const { return batchPicker_; }
    const std::optional<QString>& pickerTaskId() const { return pickerTaskId_; }

    void tap(const QString& id, Qt::KeyboardModifiers modifiers);
    void perform(PastItsDay::Action action, const QStringList& ids, bool movingSelection);
    bool canLetGo(const QStringList& ids) const;
    // The batch picker's pick.
    void pickBatchDay(const QDateTime& day);
    // A key press as the monitor hands it over; true when used.
    bool handleKey(int key, Qt::KeyboardModifiers modifiers, QWidget* window);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void rebuildList();
    void listChanged();
    QWidget* makeRow(const WendrilTask& task, const std::optional<QString>& projectName,
        const std::optional<QString>& folderName, QWidget* parent);
    void refreshSelection();
    void scrollListTo(const QString& id);
    void refreshFooter();
    void setReceipt(const QString& sentence);
    void openBatchPicker(const QStringList& ids);
    QStringList orderedIds() const;
    QStringList orderedSelection() const;

    Sources sources_;
    design::DesignContext& context_;
    ListSelection selection_;
    std::optional<QString> pickerTaskId_;
    QStringList batchPickerIds_;
    std::optional<QString> receipt_;
    struct PickerFollowUp {
        QString taskId;
        std::optional<QString> next;
    };
    std::optional<PickerFollowUp> pickerFollowUp_;
    std::optional<bool> wasFinished_;
    bool finishFades_ = false;
    QStringList shownIds_;
    design::MonitorToken keyMonitor_;

    QLabel* summary_;
    QVBoxLayout* body_;
    QPointer<lists::LazyTaskList> list_;
    std::optional<QString> scrolledToAnchor_;
    QPointer<QVariantAnimation> listScroll_;
    QPointer<design::EmptyStateView> finish_;
    QWidget* footer_;
    QLabel* status_;
    QList<PastItsDayFooterChip*> chips_;
    QPointer<design::Popover> batchPicker_;
};

}  // namespace daypage
}  // namespace wendril
