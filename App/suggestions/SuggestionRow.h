#pragma once

// One row of a day's suggestion list: a leftover carried from an earlier
// day, a due follow-up, a task due by the day's end or dated for it. At rest
// it shows the title, its tag and a dim star; under the pointer (or while
// one of its popovers is open) a checkbox, its action chips in place of the
// tag and a full star. With a task it behaves like a task row (click,
// drag, the page's menu, tailored for leftovers); it is one accessible
// element whose named actions offer all the chips do. With the keyboard on
// it, Right and Left ring its shown controls in turn (each listed under it
// and followed by a screen reader as its focused part).
//
// The row's operations (`place`, `complete`, `dismiss`, `answer`) decide
// nothing themselves: each hands the answer to the suggestion store, the task
// store or the application state, which write, record undo and log.

#include "pickers/PickerSources.h"
#include "suggestions/TaskBehaviour.h"

#include "design/DesignTokens.h"
#include "design/Popover.h"

#include "planning/DayPlanBuckets.h"
#include "planning/TodayHeaderRows.h"
#include "stores/TaskStore.h"
#include "viewlogic/WaitingList.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QGraphicsOpacityEffect;
class QHBoxLayout;


namespace wendril {
class Drops;
class SelectionState;
class TaskActions;
namespace stores {
class FollowUpStore;
class SuggestionStore;
}  // namespace stores
namespace design {
class DesignContext;
class ElidedLabel;
}  // namespace design
namespace rows {
class CheckboxView;
}
}  // namespace wendril

namespace wendril::suggestions {

class SuggestionTagView;

// Bringing every pending leftover into the day at once.
struct SuggestionBringAll {
    QString label;
    std::function<void()> action;
};

// How a row changes its task's standard menu. Only a leftover row changes
// it: Someday and letting go answer the carry suggestion instead of
// changing the task, and the bring-all item joins when the list has one.
struct SuggestionMenuEdits {
    bool changesMenu = false;
    std::optional<QString> bringAllLabel;
    std::function<void()> onBringAll;
    std::function<void()> onSomeday;
    std::function<void()> onDropLeftover;  // empty: the menu offers no let-go
};

class SuggestionRow : public QWidget {
    Q_OBJECT

public:
    using Suggestion = TodayHeader::Suggestion;
    // The page's menu for the row's task, with the row's edits to apply to
    // the standard single-task menu (a multi-selection's menu ignores them).
    using MenuProvider = std::function<void(QMenu& menu, const WendrilTask& task, const SuggestionMenuEdits& edits)>;

    static inline const QString big3FullMessage = QStringLiteral("Big 3 is full — moved to Other");
    static inline const QString addHelp = QStringLiteral("Add to Other");
    static inline const QString dismissHelp = QStringLiteral("Dismiss. It won't be suggested again");

    // What the row reads and writes: the carry-over answers, the follow-up
    // answers and chases, the selection it shows and drags, and the date
    // pickers it opens (whose task store places the task).
    struct Sources {
        stores::SuggestionStore& suggestions;
        stores::FollowUpStore& followUps;
        TaskActions& actions;
        SelectionState& selection;
        Drops& drops;
        pickers::DatePickerSources dates;
    };

    SuggestionRow(Sources sources, design::DesignContext& design, Suggestion suggestion, QDateTime day, bool canDrop,
        std::optional<SuggestionBringAll> bringAll, QWidget* parent = nullptr);
    ~SuggestionRow() override;

    const Suggestion& suggestion() const { return suggestion_; }
    // A new suggestion for the same id; the row's state stays.
    void setSuggestion(Suggestion suggestion, QDateTime day, bool canDrop, std::optional<SuggestionBringAll> bringAll);
    void setMenuProvider(MenuProvider provider);
    bool canDrop() const { return canDrop_; }
    const std::optional<SuggestionBringAll>& bringAll() const { return bringAll_; }

    // --- Derived state -------------------------------------------------------------
    std::optional<TaskSuggestion> carrySuggestion() const;
    std::optional<WaitingEntry> waitingEntry() const;
    std::optional<QString> taskId() const;
    bool isSelected() const;
    bool isHovered() const { return hovered_; }
    // How far the hover fill and the star have come in (0 to 1): they ease
    // in and out over the fast animation as the pointer comes and goes.
    double hoverAmount() const;
    // Under the pointer, with the keyboard on the row or one of its
    // controls, or with one of its popovers open.
    bool showsActions() const { return hovered_ || keyed_ || datePickerPresented_ || chasePickerPresented_; }
    bool isFollowUp() const;
    // "New deadline…" on a due row, else "Another day…".
    QString dateLabel() const;
    QString accessibilityText() const;
    QStringList accessibilityActionNames() const;
    bool runAccessibilityAction(const QString& name);
    SuggestionMenuEdits menuEdits() const;
    // The action chips' labels as shown, left to right (the dismiss pill as
    // "xmark"); empty when the row has none.
    QStringList actionLabels() const;

    // --- Parts (tests and screenshots read these) -------------------------------------
    rows::CheckboxView* checkbox() const { return checkbox_; }
    // The checkbox's opacity: it follows the hover in and out, and takes
    // clicks only while the actions show.
    double checkboxOpacity() const;
    // When the chips and the tag trade places: the old one's picture fading
    // out over the new one, and the new one fading in.
    QWidget* trailingCrossfade() const { return trailingFade_; }
    QVariantAnimation* trailingFadeIn() const { return trailingFadeIn_; }
    QAbstractButton* star() const { return star_; }
    bool isStarHovered() const { return starHovered_; }
    double starOpacity() const { return showsActions() ? 1.0 : 0.45; }
    SuggestionTagView* tagView() const { return tag_; }
    QWidget* actionCluster() const { return cluster_; }
    QAbstractButton* actionChip(const QString& label) const;
    // The row's controls the keys ring in turn, left to right as drawn, and
    // the one ringed now (none: the row itself).
    QList<QWidget*> keyedParts() const;
    QWidget* ringedPart() const { return ringedPart_; }
    design::ElidedLabel* titleLabel() const { return title_; }
    TaskBehaviour* behaviour() const { return behaviour_; }
    design::Popover* datePopover() const { return datePopover_; }
    design::Popover* chasePopover() const { return chasePopover_; }
    bool isDatePickerPresented() const { return datePickerPresented_; }
    bool isChasePickerPresented() const { return chasePickerPresented_; }
    const QString& chaseDay() const { return chaseDay_; }
    // The selected, hovered or clear fill behind the row.
    QColor backgroundColor() const;

    // --- Operations --------------------------------------------------------------------
    // Completing, dismissing and answering run their store call inside this
    // motion (none while motion is reduced): the list's change that follows
    // moves with it. Placing has no motion of its own.
    static constexpr design::AnimationToken actionAnimation{QEasingCurve::OutQuad, 150};
    stores::TaskStore::PlaceResult place(DayPageSection section);
    void complete();
    void dismiss();
    void answer(FollowUpRowAction action, const WaitingEntry& entry);
    // The star: into the Big 3, with the toast when it overflowed to Other.
    void addToBig3();
    void setDatePickerPresented(bool presented);
    // Computes the chase day afresh, then opens the chase picker.
    void chaseAgain();
    void setChasePickerPresented(bool presented);

    QSize sizeHint() const override { return {400, 40}; }

Q_SIGNALS:
    // Right before the store call of a completion, a dismissal or an answer.
    void actionAnimating(design::AnimationToken token);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void rebuildTrailing();
    QWidget* makeCluster();
    void setHovered(bool hovered);
    // The keyboard came to the row (or one of its controls) or left it.
    void setKeyed(bool keyed);
    void fadePresence();
    // Lists the parts under the row to a screen reader while the keyboard
    // is on it, none otherwise.
    void listParts();
    // Rings the part at `index` of `keyedParts()`; out of range: the row.
    void ringPart(int index);
    void showCheckbox();
    void refreshShown();
    void someday();
    void letGo();
    std::vector<std::pair<QString, std::function<void()>>> accessibilityActions();

    Sources sources_;
    design::DesignContext& design_;
    Suggestion suggestion_;
    QDateTime day_;
    bool canDrop_;
    std::optional<SuggestionBringAll> bringAll_;
    MenuProvider menuProvider_;

    QHBoxLayout* layout_ = nullptr;
    rows::CheckboxView* checkbox_ = nullptr;
    QGraphicsOpacityEffect* checkboxFade_ = nullptr;
    QPointer<QWidget> trailingFade_;
    QPointer<QVariantAnimation> trailingFadeIn_;
    design::ElidedLabel* title_ = nullptr;
    QWidget* trailing_ = nullptr;
    SuggestionTagView* tag_ = nullptr;
    QWidget* cluster_ = nullptr;
    QAbstractButton* star_ = nullptr;
    QPointer<QWidget> ringedPart_;
    TaskBehaviour* behaviour_ = nullptr;

    bool hovered_ = false;
    bool keyed_ = false;
    QMetaObject::Connection focusWatch_;
    QVariantAnimation* hoverFade_ = nullptr;
    bool starHovered_ = false;
    bool datePickerPresented_ = false;
    bool chasePickerPresented_ = false;
    QString chaseDay_;
    QPointer<design::Popover> datePopover_;
    QPointer<design::Popover> chasePopover_;
};

}  // namespace wendril::suggestions
