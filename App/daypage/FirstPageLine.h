#pragma once

// The first page's three numbered Big 3 lines. A line is filled when a Big 3
// task stands on it and empty otherwise; the first empty line carries the
// entry field, where typing a title and pressing Return creates the next
// Big 3 task of the page's day. Every line takes dropped tasks into the Big 3
// at its place. A filled line selects on click (Ctrl toggles, Shift extends),
// drags its task (or the selection), and offers "Take it off".

#include "models/WendrilTask.h"
#include "planning/TodayHeaderRows.h"
#include "viewlogic/MarkerFilter.h"

#include <QDateTime>
#include <QDrag>
#include <QMenu>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QGraphicsOpacityEffect;
class QEasingCurve;

namespace wendril {

class AppState;
class Drops;
class SelectionState;
class TaskActions;
namespace stores {
class FollowUpStore;
class TaskStore;
}  // namespace stores

namespace design {
class DesignContext;
class SymbolButton;
}  // namespace design

namespace suggestions {
class SuggestionTagView;
}

namespace daypage {

class FirstPageLine : public QWidget {
    Q_OBJECT

public:
    static constexpr int lineHeight = 48;
    // The rule starts under the title: padding, the numeral's box, spacing.
    static constexpr int ruleInset = 50;
    static inline const QString frameIdPrefix = QStringLiteral("day-page-big3-");

    // What a line and the lines read and write: the task store (unplacing,
    // new tasks), the follow-ups its chips answer, the selection it shows
    // and the drops it carries.
    struct Sources {
        stores::TaskStore& tasks;
        stores::FollowUpStore& followUps;
        SelectionState& selection;
        TaskActions& actions;
        Drops& drops;
    };

    FirstPageLine(Sources sources, design::DesignContext& context, int number, std::optional<QString> motion,
        QWidget* parent = nullptr);

    int number() const { return number_; }
    const std::optional<WendrilTask>& task() const { return task_; }
    // A task arriving on an empty line lands, unless it is the line's first
    // build (`initial`).
    void setTask(const std::optional<WendrilTask>& task, bool initial = false);
    void setTag(const std::optional<TodayHeader::Tag>& tag);
    void setTargeted(bool targeted);
    void setEditing(bool editing);
    // The open line's field, placed after the numeral; none elsewhere.
    void setField(QWidget* field);
    void pulse();

    bool isTargeted() const { return targeted_; }
    bool isEditing() const { return editing_; }
    bool isHovered() const { return hovered_; }
    bool isSelected() const;
    bool isDone() const;
    // The shown title: without its markers, or the raw title when nothing
    // else is left.
    QString shownTitle() const;
    QString accessibilityText() const;
    // The marker chips drawn after the title ("#call", "@Ann", "Waiting · Ann").
    std::vector<MarkerChip> markerChips() const;
    // Where the first chips were last drawn (none before a paint).
    const std::vector<QRectF>& chipRects() const { return chipRects_; }
    // The due follow-up's answers while their menu is open.
    QMenu* followUpMenu() const { return followUpMenu_; }
    design::SymbolButton* removeButton() const { return remove_; }
    // The suggestion tag beside the title, while the line holds a task with
    // a tag.
    suggestions::SuggestionTagView* tagView() const { return tagView_; }

    // The display state the animations move; at rest 1, 1, 1, 0, 0.
    double ruleScale() const { return ruleScale_; }
    double contentOpacity() const { return contentOpacity_; }
    double numeralScale() const { return numeralScale_; }
    double numeralLift() const { return numeralLift_; }
    double numeralAccent() const { return numeralAccent_; }
    QColor numeralColor() const;
    QColor ruleColor() const;
    std::optional<QColor> backgroundColor() const;

    // Set by the lines: a drag over the line, and the drop itself.
    std::function<void(bool over)> onTargeted;
    std::function<bool(const QStringList& ids)> onDrop;
    // Runs a drag the line starts (tests look at it instead).
    std::function<void(QDrag&)> runDrag = [](QDrag& drag) { drag.exec(Qt::MoveAction); };

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragLeaveEvent(QDragLeaveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    std::vector<QRectF> chipRects_;
    std::vector<MarkerChip> shownChips_;
    QPointer<QMenu> followUpMenu_;
    void land();
    void animateField(double& field, QPointer<QVariantAnimation>& running, double to, int milliseconds,
        const QEasingCurve& curve);
    void refreshAccessibility();
    void setHovered(bool hovered);
    void layoutChildren();

    Sources sources_;
    design::DesignContext& context_;
    int number_;
    std::optional<QString> motion_;
    std::optional<WendrilTask> task_;
    std::optional<TodayHeader::Tag> tag_;
    QPointer<QWidget> field_;
    design::SymbolButton* remove_;
    QGraphicsOpacityEffect* removeShade_;
    suggestions::SuggestionTagView* tagView_ = nullptr;
    bool targeted_ = false;
    bool editing_ = false;
    bool hovered_ = false;
    double ruleScale_ = 1;
    double contentOpacity_ = 1;
    double numeralScale_ = 1;
    double numeralLift_ = 0;
    double numeralAccent_ = 0;
    std::optional<QPoint> pressAt_;
    QPointer<QVariantAnimation> ruleMove_;
    QPointer<QVariantAnimation> scaleMove_;
    QPointer<QVariantAnimation> accentMove_;
    QPointer<QVariantAnimation> liftMove_;
};

class FirstPageLines : public QWidget {
    Q_OBJECT

public:
    static inline const QString source = QStringLiteral("first_page_line");

    // The state only goes to the lines' task menus, which build over it.
    FirstPageLines(AppState& menus, FirstPageLine::Sources sources, design::DesignContext& context,
        const QDateTime& day, std::optional<QString> motion = std::nullopt, QWidget* parent = nullptr);

    // The day's Big 3 in plan order; only the first three show.
    void setRows(const std::vector<WendrilTask>& rows);
    void setPlaceholder(const QString& placeholder, bool armed);
    void setTagFunction(std::function<std::optional<TodayHeader::Tag>(const WendrilTask&)> tag);
    void setPulseTrigger(int trigger);

    FirstPageLine* line(int index) const { return lines_.at(size_t(index)); }
    QLineEdit* field() const { return field_; }
    // The index of the line carrying the field; none once three are filled.
    std::optional<int> openLine() const;
    QString placeholder() const { return placeholder_; }
    bool isPlaceholderArmed() const { return armed_; }
    std::optional<int> targetedLine() const { return targetedLine_; }

    void submit();
    void escape();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeField();
    void focusFieldSoon();

    // Only for the task menus.
    AppState& menus_;
    FirstPageLine::Sources sources_;
    design::DesignContext& context_;
    QDateTime day_;
    std::vector<FirstPageLine*> lines_;
    QLineEdit* field_;
    QWidget* armedOverlay_;
    std::vector<WendrilTask> rows_;
    bool hasRows_ = false;
    QString placeholder_;
    bool armed_ = false;
    std::optional<int> targetedLine_;
    bool refocusAfterSubmit_ = false;
    // A focus asked for before the lines were on screen.
    bool focusWhenShown_ = false;
    int pulseTrigger_ = 0;
    std::function<std::optional<TodayHeader::Tag>(const WendrilTask&)> tag_;
};

}  // namespace daypage
}  // namespace wendril
