#pragma once

// One column of the Planner's backlog: a header (the title with its count,
// the pillar's week dots, and a "+" drawn while the header is hovered) over
// the column's tasks, its loose tasks first, then one collapsible group per
// project. The header takes dropped tasks into its pillar or the Inbox, a
// project header into its project. Rows drag the task or the selection it
// belongs to; a click selects by the modifiers held.

#include "planmode/PlanModeSources.h"

#include "design/DesignTokens.h"
#include "planning/BacklogColumns.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QGraphicsOpacityEffect;

namespace wendril {

namespace design {
class DesignContext;
class SectionHeaderView;
class SymbolButton;
}  // namespace design

namespace lists {
class LazyTaskList;
}

namespace stores {
class PlanModeViewModel;
}

namespace planmode {

// How the backlog moves: a column widening as the others dim, a project
// group folding its rows away or back.
inline constexpr design::AnimationToken backlogGlide{QEasingCurve::InOutQuad, 200};

class BacklogColumnView : public QWidget {
    Q_OBJECT

public:
    // What a header reports while a drag is over it: its column id, or the
    // bare project id of a project header.
    using Report = std::function<void(const QString& id, bool targeted)>;

    BacklogColumnView(const PlanModeSources& sources, design::DesignContext& context, stores::PlanModeViewModel& model,
        Report report, QWidget* parent = nullptr);

    const BacklogColumn& column() const { return column_; }
    void setColumn(const BacklogColumn& column);
    // The project groups' collapse and the week dots came from the model.
    void refresh();

    QWidget* header() const { return header_; }
    design::SectionHeaderView* titleHeader() const { return title_; }
    design::SymbolButton* newTaskButton() const { return plus_; }
    // 1 while the header is hovered or the "+" has the keyboard focus, else 0.
    double newTaskButtonOpacity() const;
    lists::LazyTaskList* list() const { return list_; }
    bool isHeaderHovered() const { return headerHovered_; }
    // The header of a project group while it is built.
    design::SectionHeaderView* projectHeader(const QString& projectId) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildHeader();
    void rebuildList();
    void createTask();
    bool dropOnHeader(const QStringList& payload);
    void setHeaderHovered(bool hovered);
    void updatePlusOpacity();

    PlanModeSources sources_;
    design::DesignContext& context_;
    stores::PlanModeViewModel& model_;
    Report report_;
    BacklogColumn column_;
    QWidget* header_;
    QHBoxLayout* headerRow_;
    design::SectionHeaderView* title_;
    QPointer<QWidget> dots_;
    QPointer<QObject> plusTooltip_;
    design::SymbolButton* plus_;
    QGraphicsOpacityEffect* plusOpacity_;
    lists::LazyTaskList* list_;
    bool headerHovered_ = false;
    bool plusFocused_ = false;
};

}  // namespace planmode
}  // namespace wendril
