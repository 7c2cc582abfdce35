#pragma once

// The sidebar's rows: `SidebarItem` for a page or a project (icon, title,
// suggestion hint, count) and `PillarFolderRow` for a pillar's header
// (folder symbol, name or rename field, collapse chevron, add-project
// button). Both draw the shared background (the accent wash while selected,
// a light fill under the pointer), take drops through their handlers and,
// where the sidebar asks, start a drag of their own payload. The sidebar
// hands every value in; a row keeps only its hover and drop-highlight flags.

#include "models/Folder.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>
#include <utility>

class QLineEdit;
class QMimeData;

namespace wendril::design {
class DesignContext;
class SymbolButton;
namespace Motion {
class Glide;
}
}  // namespace wendril::design

class QMenu;

namespace wendril::sidebar {

// What a row does with a drop; a handler answers whether the drop was taken.
// A row accepts only the kinds it has a handler for; a pillar payload is
// tried first, then a project's, then task text.
struct DropHandlers {
    std::function<bool(const QStringList& texts)> onTaskDrop;
    std::function<bool(const QString& pillarId)> onPillarDrop;
    std::function<bool(const QString& projectId)> onProjectDrop;

    bool acceptsAny() const { return onTaskDrop || onPillarDrop || onProjectDrop; }
    // Whether the drag's data is of a kind this row takes.
    bool accepts(const QMimeData* data) const;
    // Runs the drop: the first accepted kind, first item only.
    bool drop(const QMimeData* data) const;
};

// Paints the shared row background: accent at 12 % while selected, else
// bgElevated at 30 % while hovered, else nothing; and the drop highlight.
void paintRowBackground(QPainter& painter, const QRectF& rect, const design::DesignContext& context,
    bool selected, bool hovered, bool targeted);

// The base of both rows: hover, drops, a drag and a double click. Tab
// reaches every row; Return or Space activates it.
class SidebarRow : public QAbstractButton {
    Q_OBJECT

public:
    SidebarRow(design::DesignContext& context, QWidget* parent);

    void setDropHandlers(DropHandlers handlers);
    // Makes the row draggable: the payload, and the picture under the
    // pointer (with where the pointer holds it) for a device pixel ratio.
    using DragPreview = std::function<std::pair<QPixmap, QPoint>(qreal devicePixelRatio)>;
    void setDrag(std::function<QMimeData*()> payload, DragPreview preview);
    // The picture a drag of the row shows; null for a row that is not dragged.
    QPixmap dragPicture() const;
    void setOnDoubleClick(std::function<void()> onDoubleClick) { onDoubleClick_ = std::move(onDoubleClick); }
    bool isHovered() const { return hovered_; }
    bool isTargeted() const { return targeted_; }
    bool isSelectedRow() const { return selected_; }
    void setSelectedRow(bool selected);
    // The row stays under the pointer while its menu is open: the menu
    // takes the pointer's events, and the row keeps its hover until the
    // menu closes.
    void holdHoverWhileOpen(QMenu* menu);

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    virtual void hoverChanged() {}

    design::DesignContext& context_;

private:
    DropHandlers drops_;
    std::function<QMimeData*()> dragPayload_;
    DragPreview dragPreview_;
    std::function<void()> onDoubleClick_;
    QPoint pressAt_;
    bool menuOpen_ = false;
    bool hovered_ = false;
    bool targeted_ = false;
    bool selected_ = false;
};

class SidebarItem : public SidebarRow {
    Q_OBJECT

public:
    struct Options {
        QString icon;
        // The logo of a project's outside app, shown instead of the symbol.
        QString customIcon;
        std::function<QColor()> iconColor;
        QString label;
        bool isSelected = false;
        std::optional<qint64> count;
        std::optional<qint64> triageCount;
        int indentLevel = 0;
        QFont labelFont;
        bool isSubItem = false;
    };

    SidebarItem(design::DesignContext& context, Options options, QWidget* parent = nullptr);

    const Options& options() const { return options_; }
    QString title() const { return options_.label; }
    // What the title is drawn in now, by the selection and hover rule.
    QColor titleColor() const;
    // The full title as help, only while it is cut off.
    bool isTitleTruncated() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }
    // The suggestion hint's capsule, its label ("3 suggested") and its help
    // ("3 suggested — review in Inbox"); empty without suggestions.
    QRectF hintRect() const;
    QString hintLabel() const;
    QString hintHelp() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* event) override;
    void hoverChanged() override { update(); }

private:
    QRectF titleRect() const;
    QString hintText() const;
    bool hasHint() const { return options_.triageCount && *options_.triageCount >= 1; }

    Options options_;
    // The painted hint as an element of its own for assistive technology.
    QWidget* hintElement_ = nullptr;
};

class PillarFolderRow : public SidebarRow {
    Q_OBJECT

public:
    struct Options {
        Folder folder;
        bool isSelected = false;
        bool isCollapsed = false;
        bool isRenaming = false;
        QString renameText;
        std::optional<QString> renameRefusal;
        std::optional<QString> deleteRefusal;
        // The chevron's angle to turn from (0 pointing right, 90 down): the
        // row built after a collapse turns from where the old one stood.
        std::optional<double> chevronTurnsFrom;
        std::function<void()> onSelect;
        std::function<void()> onToggleCollapse;
        std::function<void()> onRename;
        // Return in the rename field.
        std::function<void()> onCommitRename;
        // The field's text changed, or it lost the focus.
        std::function<void(const QString&)> onRenameTextChanged;
        std::function<void()> onRenameFocusLost;
        std::function<void()> onDelete;
        std::function<void()> onAddProject;
        std::function<void(int offset)> onMove;
    };

    PillarFolderRow(design::DesignContext& context, Options options, QWidget* parent = nullptr);

    const Options& options() const { return options_; }
    QLineEdit* renameField() const { return renameField_; }
    design::SymbolButton* collapseButton() const { return chevron_; }
    design::SymbolButton* addProjectButton() const { return addProject_; }
    double chevronOpacity() const { return chevronOpacity_; }
    // 90 while expanded (pointing down), 0 while collapsed; between while
    // turning.
    double chevronAngle() const { return chevronAngle_; }
    bool isChevronTurning() const;
    // The add-project button fades in under the pointer and out after it.
    double addProjectOpacity() const { return addProjectOpacity_; }
    // Builds the context menu as shown (Rename, a divider, Delete).
    QMenu* makeContextMenu(QWidget* parent);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {40, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hoverChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutChildren();
    QRectF nameRect() const;

    Options options_;
    QLineEdit* renameField_ = nullptr;
    design::SymbolButton* chevron_;
    design::SymbolButton* addProject_;
    double chevronOpacity_ = 0;
    double chevronAngle_ = 0;
    double addProjectOpacity_ = 0;
    design::Motion::Glide* chevronFade_;
    design::Motion::Glide* chevronTurn_;
    design::Motion::Glide* addProjectFade_;
};

// A context menu's item with its symbol; with a refusal it is disabled and
// the refusal's sentence is its help. A destructive item is drawn in the
// danger colour.
void addRefusableAction(QMenu* menu, const design::DesignContext& context, const QString& symbol, const QString& text,
    const std::optional<QString>& refusal, std::function<void()> run, bool destructive = false);

}  // namespace wendril::sidebar
