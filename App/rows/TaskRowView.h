#pragma once

// The one row that draws a task in every task list: a leading control
// (checkbox, note glyph or restore mark), the schedule badge or a day
// marker, the title with its marker chips, goal mark and small glyphs, an
// optional hover accessory from the page, and the deadline flag; in the
// medium height a second line with the project and pillar names.
//
// The row is one painted widget with hit areas, so a list of thousands
// holds no child widgets per part. It decides nothing about the task:
// completing, restoring and selecting go out through the page's callbacks,
// a due follow-up's answer goes to the application state, and the drag's
// ids and label come from it. Without an application state (`RowContext`
// with no `appState`) the row still draws: it drags its own id and offers no
// follow-up answers. Its context menu comes from a provider its page sets.

#include "rows/CheckboxView.h"

#include "pickers/ScheduleBadgeView.h"

#include "models/WendrilTask.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "viewlogic/MarkerFilter.h"
#include "viewlogic/WaitingList.h"

#include <QDateTime>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QDrag;
class QMimeData;
class QVariantAnimation;

namespace wendril {
class Drops;
class TaskActions;
namespace stores {
class FollowUpStore;
}
namespace design {
class DesignContext;
namespace Motion {
class Glide;
}
}
}  // namespace wendril

namespace wendril::rows {

// What a row reads around it. The stores are optional: a row drawn without
// them (a gallery, a test, a sheet outside the main window) still draws.
struct RowContext {
    design::DesignContext& design;
    const Clock& clock;
    std::function<Calendar()> calendar;
    stores::FollowUpStore* followUps = nullptr;
    // Answers a follow-up from the row's chip.
    TaskActions* taskActions = nullptr;
    // What a drag carries: the selection with the row, and its label.
    Drops* drops = nullptr;
};

enum class TaskRowHeight { Sm, Md };
using TimelineDirection = pickers::TimelineDirection;

struct TaskRowConfiguration {
    TaskRowHeight height = TaskRowHeight::Sm;
    bool showIntegrationIcon = false;
    bool mdShowProjectOnly = false;
    bool mdHideDate = false;  // passed to the schedule badge
    TimelineDirection timelineDirection = TimelineDirection::Forward;
};

// The row's texts and rules, without a widget (what the tables test).
namespace TaskRowText {

// The most of a title a row reads: far more than the widest row shows, so a
// title of megabytes is cut before it is parsed, measured or shaped and
// draws as fast as one of a line.
inline constexpr qsizetype shownTitleLength = 2000;
// The title as far as a row reads it: the first `shownTitleLength` code
// units and "…" when it is longer (never half a character), else itself.
QString shownTitlePart(const QString& title);
// The title without its marker tokens; the raw title when it has no
// markers or is made of markers only. Read from `shownTitlePart`.
QString displayTitle(const QString& title);
// "Project / Pillar", one name alone, or the project alone with
// `projectOnly`; empty when there is nothing to show.
QString secondLine(bool projectOnly, const std::optional<QString>& projectName, const std::optional<QString>& folderName);
// The row's height: 40 for a medium row with a second line (names to show,
// the Inbox for a task without a home), 32 for every other. A list gives the row a slot of
// exactly this height.
inline constexpr int smallRowHeight = 32;
inline constexpr int mediumRowHeight = 40;
int rowHeight(const TaskRowConfiguration& configuration, const std::optional<QString>& projectName,
    const std::optional<QString>& folderName);
// "today", "1 day left", "N days left" up to 14, "1 day ago", "N days ago"
// down to 14, then "d MMM" this year or "MMM yyyy".
QString deadline(const QDateTime& due, const QDateTime& now, const Calendar& calendar);
CheckboxState checkboxState(const WendrilTask& task);
QString checkboxLabel(const WendrilTask& task);
inline const QString openHint = QStringLiteral("Double-click to open");

}  // namespace TaskRowText

class TaskRowView : public QWidget {
    Q_OBJECT

public:
    // The page's menu for the row's task (the single-task menu or, inside
    // a multi-selection, the batch menu).
    using ContextMenuProvider = std::function<void(QMenu& menu, const WendrilTask& task)>;

    struct Inputs {
        WendrilTask task;
        TaskRowConfiguration configuration;
        std::optional<QString> projectName;
        std::optional<QString> folderName;
        bool isSelected = false;
        std::function<void()> onToggle;
        // The modifiers held at the click; the page selects by them.
        std::function<void(Qt::KeyboardModifiers)> onTap;
        // Shown while the pointer is over the row; the row takes it over.
        QWidget* hoverAccessory = nullptr;
        bool keepsAccessoryVisible = false;
        std::optional<QDateTime> placementDay;
        std::optional<QString> dayMarker;
        // Given: the restore mark replaces the checkbox.
        std::function<void()> onRestore;
        std::optional<QString> focusGoalTitle;
        // The row's words in textTertiary, so the whole row reads faint
        // (the Trash's rows).
        bool faint = false;
    };

    struct DeadlineFlag {
        QString text;
        bool overdue = false;
    };

    TaskRowView(RowContext context, Inputs inputs, QWidget* parent = nullptr);
    ~TaskRowView() override;

    const WendrilTask& task() const { return inputs_.task; }
    const Inputs& inputs() const { return inputs_; }
    // The title's colour: faint for an ended task, a faint row or an
    // archived note.
    QColor titleColor() const;
    void setTask(const WendrilTask& task);
    void setSelected(bool selected);
    bool isSelected() const { return inputs_.isSelected; }
    // Gives the row the keyboard; its ring shows where the keys are.
    void takeKeyboard();
    // The row has the keyboard and draws its ring.
    bool isRinged() const { return hasFocus(); }
    void setKeepsAccessoryVisible(bool keep);
    // The row takes the accessory over.
    void setHoverAccessory(QWidget* accessory);
    void setNames(const std::optional<QString>& projectName, const std::optional<QString>& folderName);
    void setFocusGoalTitle(const std::optional<QString>& title);
    void setContextMenuProvider(ContextMenuProvider provider) { menuProvider_ = std::move(provider); }
    void setOnTap(std::function<void(Qt::KeyboardModifiers)> onTap) { inputs_.onTap = std::move(onTap); }
    void setOnToggle(std::function<void()> onToggle) { inputs_.onToggle = std::move(onToggle); }
    // The schedule badge where it shows something (none with a day marker).
    pickers::ScheduleBadgeView* scheduleBadge() const { return badge_; }

    // What the row shows, derived afresh at each call.
    QString displayTitle() const;
    QString secondLineText() const;
    bool isMdHeight() const;
    int rowHeight() const;
    std::vector<MarkerChip> markerChips() const;
    std::optional<DeadlineFlag> deadlineFlag() const;
    bool hasDescription() const;
    QString accessibilityDescription() const;
    QString accessibilityHint() const;
    // "Restore", then the follow-up answers when one is due, then the
    // actions a wrapper adds.
    QStringList accessibilityActionNames() const;
    void setExtraAccessibilityActions(std::vector<std::pair<QString, std::function<void()>>> actions)
    {
        extraActions_ = std::move(actions);
    }
    bool runAccessibilityAction(const QString& name);
    // What a click on the row does (its `onTap`, with no keys held), for a
    // press that comes from no pointer.
    bool isPressable() const { return bool(inputs_.onTap); }
    void press();
    // The leading box: a task with one, and what a click on it does.
    bool hasCheckbox() const;
    void pressCheckbox();
    bool isHovered() const { return hovered_; }
    double hoverAmount() const { return hoverAmount_; }
    // The open checkbox's border under the pointer, eased over 0.1 s.
    double checkboxHoverAmount() const { return checkboxHover_; }
    bool isCheckboxHoverAnimating() const;
    QWidget* hoverAccessory() const { return inputs_.hoverAccessory; }
    bool isAccessoryShown() const;

    // Hit areas, in the row's coordinates.
    QRectF leadingRect() const;
    QRectF chipRect(qsizetype index) const;
    QRectF goalRect() const;
    QRectF flagRect() const;
    QRectF titleRect() const;

    // The drag a press-and-move starts: the ids one per line and the label
    // of the dragged image.
    QStringList dragIds() const;
    QString dragLabel() const;
    // Runs a started drag; tests replace it to read the drag.
    std::function<void(QDrag&)> runDrag;
    // The follow-up menu or the context menu while open.
    QMenu* openMenu() const { return menu_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Layout;
    Layout layout() const;
    enum class Part { None, Leading, FollowUpChip, Row };
    Part partAt(const QPointF& point) const;
    std::function<void(FollowUpRowAction)> followUpAnswer() const;
    std::optional<QString> restingSymbol() const;
    void setHovered(bool hovered);
    void pointerLeft();
    // The row stays under the pointer while a menu of its own is open: the
    // menu takes the pointer's events, and the row keeps its hover until the
    // menu closes, then follows where the pointer is.
    void holdHoverWhileOpen(QMenu* menu);
    // While hovered, the row hears its own moves and its ancestors': the
    // pointer resting where it was is asked again what lies under it.
    void watchMoves(bool watch);
    void followPointerAfterMove();
    bool pointerCheckPending_ = false;
    QList<QPointer<QWidget>> watchedAncestors_;
    void placeChildren();
    // The box's state changed: told to assistive technology.
    void toldStateChanged(const QString& heardBefore);
    // The row the keyboard last left for another row.
    static QPointer<TaskRowView>& keyboardLeftLast();
    void startDrag();
    void refreshBadge();

    RowContext context_;
    Inputs inputs_;
    ContextMenuProvider menuProvider_;
    std::vector<std::pair<QString, std::function<void()>>> extraActions_;
    QPointer<pickers::ScheduleBadgeView> badge_;
    bool hovered_ = false;
    bool menuHoldsHover_ = false;
    // The keyboard came this turn: the focus's coming speaks the row's state.
    bool focusArriving_ = false;
    bool leadingHovered_ = false;
    double hoverAmount_ = 0;
    double checkboxHover_ = 0;
    design::Motion::Glide* checkboxGlide_ = nullptr;
    CheckboxMotion checkbox_;
    QPointer<QVariantAnimation> hoverFade_;
    QPoint pressAt_;
    bool pressed_ = false;
    QPointer<QMenu> menu_;
};

}  // namespace wendril::rows
