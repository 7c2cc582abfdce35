#pragma once

// The face of an Inbox sorting pass: one task at a time with the pass's
// progress, its title (edited in place) and the start of its notes, one chip
// per answer the task allows, Back, Skip and a close button. While it is on
// screen it answers the keyboard through one application key monitor: a
// letter per answer, Left for Back, Right for Skip, Return to edit the
// title, Escape to stop. It passes every key on while another window, a
// picker, the command bar, a selection or a text field has the keyboard.
// Every answer goes to the session; the card keeps only the title edit in
// progress and its monitor. The Inbox page shows it while the session has a
// task in front.

#include "design/EventMonitors.h"
#include "design/Popover.h"
#include "pickers/PickerSources.h"
#include "state/InboxSortSession.h"

#include "viewlogic/InboxSortQueue.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QVariantAnimation;

namespace wendril {
class MenuCommands;
class SidebarState;
class TaskActions;
namespace stores {
class FollowUpStore;
}
namespace design {
class DesignContext;
class ElidedLabel;
}  // namespace design
}  // namespace wendril

namespace wendril::suggestions {

// An answer chip of the card: an optional symbol, the label and its key,
// outlined by a capsule that strengthens under the pointer.
class SortChip : public QAbstractButton {
    Q_OBJECT

public:
    SortChip(design::DesignContext& context, const std::optional<QString>& symbol, const QString& label,
        const QString& key, const QString& hint, QWidget* parent = nullptr);

    const std::optional<QString>& symbol() const { return symbol_; }
    QString label() const { return text(); }
    const QString& key() const { return key_; }
    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void setHovered(bool hovered);

    design::DesignContext& context_;
    std::optional<QString> symbol_;
    QString key_;
    bool hovered_ = false;
    double amount_ = 0;  // 0 at rest, 1 under the pointer
    QVariantAnimation* fade_ = nullptr;
};

class InboxSortCard : public QWidget {
    Q_OBJECT

public:
    using Action = InboxSortQueue::Action;

    static inline const QString accessibleTitle = QStringLiteral("Sorting the Inbox");
    static inline const QString untitled = QStringLiteral("Untitled");

    // What the card reads and writes besides its pass: the pass it stops,
    // the keyboard's owners, and what its pickers write through (the move
    // picker's task store, selection and toasts are the card's too).
    struct Sources {
        MenuCommands& menus;
        SidebarState& sidebar;
        stores::FollowUpStore& followUps;
        TaskActions& actions;
        pickers::MovePickerSources move;
        pickers::CalendarSources days;
    };

    InboxSortCard(InboxSortSession& session, Sources sources, design::DesignContext& design, QWidget* parent = nullptr);
    ~InboxSortCard() override;

    // The symbol of an answer's chip; Skip has none.
    static std::optional<QString> symbol(Action action);
    // The answers with a chip for the task: its answers without Skip.
    static std::vector<Action> answers(const WendrilTask& task);
    // The progress text: "2 of 5", with " · Note" for a note.
    QString progressText() const;
    // Title and progress for the announcement; none without a task in front.
    std::optional<QString> announcement() const;

    // --- What is on screen (tests and the page read these) ---------------------
    QAbstractButton* backChip() const { return back_; }
    QAbstractButton* skipChip() const { return skip_; }
    QAbstractButton* closeButton() const { return close_; }
    QAbstractButton* titleButton() const { return titleButton_; }
    QLineEdit* titleField() const { return titleField_; }
    QWidget* notesPreview() const;
    QLabel* progressLabel() const { return progress_; }
    QList<SortChip*> answerChips() const;
    SortChip* chip(Action action) const;
    design::Popover* pickerPopover() const { return popover_; }
    const std::optional<QString>& editingTaskId() const { return editingTaskId_; }
    bool hasKeyMonitor() const { return keyMonitor_ != nullptr; }

    // --- What the card does ------------------------------------------------------
    void beginTitleEdit();
    void commitTitleEdit();
    void cancelTitleEdit();
    // One key press; true when the card used it.
    bool handleKey(QKeyEvent* event, QWidget* window);
    void startKeyMonitor();
    void stopKeyMonitor();
    void announce();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void refresh();
    void fitHeights();
    void rebuildAnswers(const WendrilTask& task);
    void showTitle(const WendrilTask& task);
    void answer(Action action);
    void presentPicker();
    InboxSortSession* live() const;
    std::optional<WendrilTask> currentTask() const;
    std::optional<QString> progress() const;
    QString resolved(const QString& id) const;
    QWidget* keyboardFocus() const;
    // The card holds the keyboard: at once, or only where nothing does.
    void takeKeyboard(bool always);

    QPointer<InboxSortSession> session_;
    Sources sources_;
    design::DesignContext& design_;

    QLabel* progress_ = nullptr;
    SortChip* back_ = nullptr;
    SortChip* skip_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QWidget* taskBlock_ = nullptr;
    QVBoxLayout* taskLayout_ = nullptr;
    QAbstractButton* titleButton_ = nullptr;
    design::ElidedLabel* titleText_ = nullptr;
    QLineEdit* titleField_ = nullptr;
    design::ElidedLabel* notes_ = nullptr;
    QWidget* answersBox_ = nullptr;
    QLayout* answersFlow_ = nullptr;
    std::map<Action, SortChip*> chips_;
    std::vector<Action> shownAnswers_;
    QPointer<design::Popover> popover_;
    std::optional<InboxSortSession::Picker> popoverKind_;

    std::optional<QString> shownTaskId_;
    std::optional<QString> editingTaskId_;
    QString editingOriginalTitle_;
    design::MonitorToken keyMonitor_;
};

}  // namespace wendril::suggestions
