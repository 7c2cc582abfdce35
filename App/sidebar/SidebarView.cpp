/*
 * Lays out a fixed-width column, a header, a scrolling list and a footer, and turns clicks, drags,
 * menus and typed names into calls on the stores and the sidebar state. Control runs in a circle:
 * a row's handler changes a store or the state, the change signals lead to scheduleRebuild, and
 * rebuild makes the whole list anew from the current values. Rows do not survive a rebuild, so a
 * rename's target, text and focus live in the view, while scroll position, focused row and chevron
 * angles are read off the old list first. A rename's state must be set before the rebuild that is
 * to show its field, and commitRename is where the name is written.
 */
#include "sidebar/SidebarView.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/DragPayloads.h"
#include "design/Hover.h"
#include "design/InPlaceEdit.h"
#include "design/IntegrationIcons.h"
#include "design/Motion.h"
#include "design/Popover.h"
#include "design/Shortcuts.h"
#include "design/Surfaces.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "design/RoleColours.h"
#include "goals/GoalRules.h"
#include "menus/MenuItems.h"
#include "models/Folder.h"
#include "models/FolderProjectEditPolicy.h"
#include "models/Goal.h"
#include "models/Project.h"
#include "models/ProjectPlacement.h"
#include "pickers/PickerFrame.h"
#include "planning/PastItsDay.h"
#include "sidebar/SidebarRows.h"
#include "state/Drops.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "stores/FolderStore.h"
#include "stores/FollowUpStore.h"
#include "stores/GoalStore.h"
#include "stores/ProjectStore.h"
#include "stores/SidebarViewModel.h"
#include "stores/SuggestionStore.h"
#include "utilities/NextTurn.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/ToastManager.h"
#include "writes/TaskMoves.h"

#include <QActionGroup>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QPainterPath>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace wendril::sidebar {

using namespace design;
using stores::FolderStore;

namespace {

// The list's layouts have a spacing of 0, so the distance between groups comes from these blank
// widgets and the rows within a group stay flush.
QWidget* gap(int height, QWidget* parent)
{
    auto* space = new QWidget(parent);
    space->setFixedHeight(height);
    return space;
}

// The footer's "New List": the plus and the words, in textTertiary.
class NewListButton : public QAbstractButton {
public:
    NewListButton(DesignContext& context, QWidget* parent) : QAbstractButton(parent), context_(context)
    {
        setText(QStringLiteral("New List"));
        setCursor(Qt::PointingHandCursor);
        iconButtonHover(this, context);
    }
    QSize sizeHint() const override
    {
        // The text starts at 4 + 20 + 8 = 32, the x that paintEvent draws it at, so the two must
        // change together. The last 1 makes up for the fraction int() cuts off: text 52.6 wide
        // gives 89.6, so 89, which still leaves 57 for it.
        return {int(4 + 20 + 8 + QFontMetricsF(DSFont::mdRegular()).horizontalAdvance(text()) + 4 + 1), 28};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor ink = context_.color(context_.palette().textTertiary);
        Symbols::paint(painter, QRectF(4, 0, 20, height()), QStringLiteral("plus"), ink, 16);
        painter.setFont(DSFont::mdRegular());
        painter.setPen(ink);
        painter.drawText(QRectF(32, 0, width() - 32, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus())
            paintFocusRing(painter, QRectF(rect()), context_, 6);
    }

private:
    DesignContext& context_;
};

// One choice of the "New List" popover: symbol, title, description.
class NewListOption : public QAbstractButton {
public:
    NewListOption(DesignContext& context, QString symbol, const QString& title, QString description, QWidget* parent)
        : QAbstractButton(parent), context_(context), symbol_(std::move(symbol)), description_(std::move(description)),
          iconHover_(new HoverFade(this, context, false))
    {
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(description_);
        setCursor(Qt::PointingHandCursor);
        // Without tracking, Qt reports moves only while a button is held, and mouseMoveEvent could
        // not tell when the pointer passes over the icon frame.
        setMouseTracking(true);
        setFixedWidth(280);
        const qreal texts = QFontMetricsF(DSFont::mdMedium()).height() + 4 + 2 * QFontMetricsF(DSFont::smRegular()).lineSpacing();
        // The taller of icon and texts decides, with 8 above and below. Two lines are reserved for
        // the description even when it needs one: a title 17 high and small lines of 14 give 17 +
        // 4 + 28 = 49, more than the icon's 30, so the row is 65 high.
        setFixedHeight(int(8 + std::max<qreal>(2 + iconFrame.height(), texts) + 8));
    }

protected:
    // The symbol's icon-button frame, 2 below the top padding.
    static constexpr QRectF iconFrame{12, 8 + 2, 28, 28};

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemePalette palette = context_.palette();
        // Only the icon frame washes, while the pointer is over it.
        paintIconButtonWash(painter, iconFrame, context_, iconHover_->amount());
        // A 16 by 16 symbol centred in the frame: the frame's centre is (26, 24), so the symbol
        // starts at (18, 16).
        Symbols::paint(painter, QRectF(iconFrame.center() - QPointF(8, 8), QSizeF(16, 16)), symbol_,
            context_.color(palette.accentPrimary), 16);
        // The frame ends at 40, so the texts start at 52 and have 280 - 52 - 12 = 216 to wrap in.
        const qreal left = iconFrame.right() + 12;
        const qreal textWidth = width() - left - 12;
        painter.setFont(DSFont::mdMedium());
        painter.setPen(context_.color(palette.textPrimary));
        const QFontMetricsF titleMetrics(DSFont::mdMedium());
        painter.drawText(QRectF(left, 8, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        painter.setFont(DSFont::smRegular());
        painter.setPen(context_.color(palette.textTertiary));
        painter.drawText(QRectF(left, 8 + titleMetrics.height() + 4, textWidth, height()),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, description_);
        if (hasFocus())
            paintFocusRing(painter, QRectF(rect()).adjusted(4, 0, -4, 0), context_, 8);
    }
    // The arrows step between the choices; Return chooses as Space does.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->modifiers() == Qt::NoModifier) {
            switch (event->key()) {
            case Qt::Key_Down:
            case Qt::Key_Up:
                stepTo(event->key() == Qt::Key_Down);
                event->accept();
                return;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                event->accept();
                click();
                return;
            default:
                break;
            }
        }
        QAbstractButton::keyPressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The wash belongs to the icon frame alone, so moving onto the texts ends it although the
        // pointer is still inside the button.
        iconHover_->setHovered(iconFrame.contains(event->position()));
        QAbstractButton::mouseMoveEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        iconHover_->setHovered(false);
        QAbstractButton::leaveEvent(event);
    }

private:
    // Steps among the direct children of the shared parent, in the order they were made. It does
    // not wrap: from the second of two choices, Down gives index 2, which is past the end, and the
    // focus stays where it is.
    void stepTo(bool next)
    {
        const QList<NewListOption*> options = parentWidget()->findChildren<NewListOption*>(Qt::FindDirectChildrenOnly);
        const qsizetype at = options.indexOf(this);
        const qsizetype to = at + (next ? 1 : -1);
        if (at >= 0 && to >= 0 && to < options.size())
            options[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }

    DesignContext& context_;
    QString symbol_;
    QString description_;
    HoverFade* iconHover_;
};

// The inline rename form of a project row: its icon and the name field.
class ProjectRenameRow : public QWidget {
public:
    // Picks the same symbol as the ordinary project row, so the icon does not change when the row
    // turns into its rename form.
    ProjectRenameRow(DesignContext& context, const Project& project, QWidget* parent)
        : QWidget(parent), context_(context), symbol_(project.integrationType ? IntegrationIcon::symbol(project.integrationType)
                                                                              : QStringLiteral("rectangle.stack"))
    {
        setFixedHeight(32);
        auto* row = new QHBoxLayout(this);
        // The left margin clears the icon that paintEvent draws at 6, 20 wide, plus a gap of 8.
        // Top and bottom margins leave 20 of the 32 for the field.
        row->setContentsMargins(6 + 20 + 8, 6, 6, 6);
        field = new QLineEdit(this);
        field->setPlaceholderText(QStringLiteral("Project name"));
        field->setAccessibleName(QStringLiteral("Project name"));
        field->setFrame(false);
        field->setFont(DSFont::mdRegular());
        styleWidget(field, context_, QStringLiteral("QLineEdit { background: transparent; border: none; color: {textPrimary}; }"));
        row->addWidget(field);
    }
    // Public because buildProjectRow fills it, connects it and puts the event filter on it; the
    // form itself knows nothing of the rename's state.
    QLineEdit* field;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath body;
        body.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(body, context_.color(context_.palette().bgElevated));
        Symbols::paint(painter, QRectF(6, 0, 20, height()), symbol_, context_.color(context_.palette().accentPrimary), 16);
    }

private:
    DesignContext& context_;
    QString symbol_;
};

// The area that takes a project dropped outside all pillars.
class NoPillarDropZone : public QWidget {
public:
    NoPillarDropZone(DesignContext& context, std::function<bool(const QString&)> onProjectDrop, QWidget* parent)
        : QWidget(parent), context_(context), onProjectDrop_(std::move(onProjectDrop))
    {
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Only a project payload is taken. Anything else is ignored before targeted_ is set, so
        // the highlight never shows for a drag that could not be dropped here.
        if (!DragPayloads::projectId(event->mimeData()))
            return event->ignore();
        event->acceptProposedAction();
        targeted_ = true;
        update();
    }
    void dragLeaveEvent(QDragLeaveEvent*) override
    {
        targeted_ = false;
        update();
    }
    void dropEvent(QDropEvent* event) override
    {
        // A drop ends the drag without a leave event, so the highlight has to be cleared here as
        // well as in dragLeaveEvent.
        targeted_ = false;
        update();
        const auto id = DragPayloads::projectId(event->mimeData());
        // The drop counts as accepted only when the handler says the project really moved; a
        // payload without a project id never reaches the handler.
        if (id && onProjectDrop_(*id))
            event->acceptProposedAction();
        else
            event->ignore();
    }
    void paintEvent(QPaintEvent*) override
    {
        if (!targeted_)
            return;
        QPainter painter(this);
        // Selected and hovered are both false, so the zone shows nothing but the drop highlight.
        paintRowBackground(painter, QRectF(rect()), context_, false, false, true);
    }

private:
    DesignContext& context_;
    std::function<bool(const QString&)> onProjectDrop_;
    bool targeted_ = false;
};

}  // namespace

// --- Frame ---------------------------------------------------------------------

SidebarView::SidebarView(Sources sources, DesignContext& context, QWidget* parent)
    : QWidget(parent), sources_(sources), context_(context)
{
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(QStringLiteral("Sidebar"));
    setFixedWidth(columnWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 18, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 12, 0);
    header->setSpacing(4);
    header->addSpacing(76);
    header->addStretch();
    // The buttons are given a role of the palette rather than a fixed colour, which lets a change
    // of theme reach them without building them again.
    search_ = new SymbolButton(QStringLiteral("magnifyingglass"), 16, context_.roleColor(&ThemePalette::textSecondary), this);
    search_->setAccessibleName(QStringLiteral("Search"));
    iconButtonHover(search_, context_);
    tooltip(search_, QStringLiteral("Search"), ShortcutId::Search);
    toggle_ = new SymbolButton(QStringLiteral("sidebar.left"), 16, context_.roleColor(&ThemePalette::textSecondary), this);
    toggle_->setAccessibleName(QStringLiteral("Toggle sidebar"));
    iconButtonHover(toggle_, context_);
    tooltip(toggle_, QStringLiteral("Toggle Sidebar"), ShortcutId::ToggleSidebar);
    header->addWidget(search_, 0, Qt::AlignTop);
    header->addWidget(toggle_, 0, Qt::AlignTop);
    auto* headerHost = new QWidget(this);
    headerHost->setFixedHeight(48);
    headerHost->setLayout(header);
    column->addWidget(headerHost);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list takes the viewport's width, so rows stretch to the column and only the height
    // scrolls.
    scroll_->setWidgetResizable(true);
    // The rows take the keyboard; the list follows the focused row.
    scroll_->setFocusPolicy(Qt::NoFocus);
    // Both the scroll area and its viewport must stay unfilled, or they would cover the background
    // that paintEvent draws on the sidebar itself.
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("sidebarFooter"));
    auto* footerColumn = new QVBoxLayout(footer);
    footerColumn->setContentsMargins(12, 0, 12, 0);
    footerColumn->setSpacing(0);
    // This plain widget only holds a place one pixel high in the layout; paintEvent finds it by
    // its object name and draws the line there.
    auto* line = new QWidget(footer);
    line->setObjectName(QStringLiteral("footerLine"));
    line->setFixedHeight(1);
    footerColumn->addWidget(line);
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(0, 8, 0, 8);
    newList_ = new NewListButton(context_, footer);
    settings_ = new SymbolButton(QStringLiteral("gearshape"), 14, context_.roleColor(&ThemePalette::textTertiary), footer);
    settings_->setAccessibleName(QStringLiteral("Settings"));
    iconButtonHover(settings_, context_);
    tooltip(settings_, QStringLiteral("Settings"), ShortcutId::Settings);
    footerRow->addWidget(newList_);
    footerRow->addStretch();
    footerRow->addWidget(settings_);
    footerColumn->addLayout(footerRow);
    column->addWidget(footer);

    connect(search_, &QAbstractButton::clicked, this, &SidebarView::searchRequested);
    connect(toggle_, &QAbstractButton::clicked, this, [this] { sources_.sidebar.toggleSidebar(); });
    connect(settings_, &QAbstractButton::clicked, this, &SidebarView::settingsRequested);
    connect(newList_, &QAbstractButton::clicked, this, &SidebarView::openNewListPopover);

    auto* vm = &sources_.sidebarVM;
    // The braced list works because these signals all have the same member function type; one with
    // other parameters needs a connect of its own, as the stores below have.
    for (auto signal : {&stores::SidebarViewModel::foldersChanged, &stores::SidebarViewModel::unassignedProjectsChanged,
             &stores::SidebarViewModel::inboxCountChanged, &stores::SidebarViewModel::todayCountChanged,
             &stores::SidebarViewModel::trashCountChanged, &stores::SidebarViewModel::projectTaskCountsChanged,
             &stores::SidebarViewModel::hiddenProjectIdsChanged})
        connect(vm, signal, this, &SidebarView::scheduleRebuild);
    connect(&sources_.followUpStore, &stores::FollowUpStore::entriesChanged, this, &SidebarView::scheduleRebuild);
    connect(&sources_.suggestionStore, &stores::SuggestionStore::captureGhostsChanged, this, &SidebarView::scheduleRebuild);
    connect(&sources_.folderStore, &FolderStore::policyChanged, this, &SidebarView::scheduleRebuild);
    connect(&sources_.projectStore, &stores::ProjectStore::policyChanged, this, &SidebarView::scheduleRebuild);
    connect(&sources_.sidebar, &SidebarState::collapsedFolderIDsChanged, this, &SidebarView::scheduleRebuild);
    // The name is committed before the rebuild is asked for, so choosing another row keeps what
    // was typed and the new list no longer shows the field.
    connect(&sources_.sidebar, &SidebarState::sidebarSelectionChanged, this, [this] {
        commitRenameIfNeeded();
        scheduleRebuild();
    });
    // A change of scheme or theme changes colours and nothing else: every
    // row reads them as it paints, and one whose menu is open keeps its
    // hover.
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    // Called directly, so the list exists as soon as the constructor returns. With no earlier
    // content there is no scroll position, focus or picture to carry over.
    rebuild();
}

SidebarView::~SidebarView() = default;

// Watches the rename fields, known by their "renameField" property, and turns a lost focus into a
// commit. Events are only observed: the call goes on to the base class, so the field still handles
// them itself.
bool SidebarView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut && watched->property("renameField").toBool() && !rebuilding_) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A menu or another window taking the focus for a moment is no
        // decision about the name, and neither is a field that a rebuild
        // replaced.
        QPointer<QObject> field(watched);
        // The call is queued so that it runs after Qt has finished moving the focus. By then a
        // rebuild may have deleted the field; the guarded pointer is null in that case and the
        // rename stays open in the new field.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            QMetaObject::invokeMethod(this, [this, field] {
                if (field)
                    setRenameFocus(false);
            }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ThemePalette palette = context_.palette();
    // No translucent material on this desktop: the Classic light scheme
    // keeps its white wash over the solid panel colour.
    painter.fillRect(rect(), context_.color(palette.bgPrimary));
    // An alpha of 128 out of 255 lays white at about half strength over the panel colour.
    if (!context_.isDark() && palette.sidebarUsesVibrancy)
        painter.fillRect(rect(), QColor(255, 255, 255, 128));
    // The line sits inside the footer, so its position is mapped to this widget's coordinates
    // before it is drawn.
    if (auto* line = findChild<QWidget*>(QStringLiteral("footerLine")))
        painter.fillRect(QRect(line->mapTo(this, QPoint(0, 0)), line->size()), context_.color(palette.borderSubtle));
    // The line along the trailing edge, laid over the column.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), context_.color(palette.borderSubtle));
}

// Scales the waits before a rename field takes the keyboard. The result is cut to whole
// milliseconds: at a scale of 0.5, 50 becomes 25, and at 0.01 it becomes 0.
int SidebarView::step(int milliseconds) const
{
    return int(milliseconds * stepScale_);
}

void SidebarView::showToast(const QString& message)
{
    sources_.toastManager.show(message);
}

void SidebarView::showError(const QString& reason)
{
    showToast(reason);
}

// The change signals come here and not to rebuild itself, so the code that emitted them is done
// before the rows are replaced. rebuildQueued_ is shared by all callers.
void SidebarView::scheduleRebuild()
{
    utilities::onNextTurn(this, rebuildQueued_, [this] { rebuild(); });
}

// --- The list --------------------------------------------------------------------

SidebarItem* SidebarView::buildPageRow(SidebarPage page)
{
    // Makes one page's row from the current selection and counts. The row is parented to content_,
    // so rebuild must have set the new content before calling this. The object name it gets is
    // what pageRow and the focus restoring look for.
    const stores::SidebarViewModel& vm = sources_.sidebarVM;
    SidebarItem::Options options;
    options.icon = SidebarPages::symbol(page);
    options.label = SidebarPages::title(page);
    options.labelFont = DSFont::mdMedium();
    options.isSelected = sources_.sidebar.sidebarSelection().isPage(page);
    switch (page) {
    // iconColor is a function the row can call whenever it paints, not a colour fixed at this
    // moment, so a theme change needs no rebuild.
    case SidebarPage::Today: options.iconColor = context_.roleColor(&ThemePalette::accentStar); break;
    case SidebarPage::Upcoming: options.iconColor = context_.roleColor(&ThemePalette::accentDanger); break;
    case SidebarPage::Someday: options.iconColor = context_.roleColor(&ThemePalette::accentStar); break;
    case SidebarPage::Notes: options.iconColor = context_.roleColor(&ThemePalette::accentWarning); break;
    case SidebarPage::Logbook: options.iconColor = context_.roleColor(&ThemePalette::accentSuccess); break;
    case SidebarPage::Trash: options.iconColor = context_.roleColor(&ThemePalette::textTertiary); break;
    default: options.iconColor = context_.roleColor(&ThemePalette::accentPrimary); break;
    }
    // For Inbox, Today and Trash a count of zero leaves the option empty instead of passing 0. The
    // suggestion count may be 0, since the row shows its hint only from 1 upwards.
    if (page == SidebarPage::Inbox) {
        if (vm.inboxCount() >= 1)
            options.count = vm.inboxCount();
        options.triageCount = qint64(sources_.suggestionStore.captureGhosts().size());
    } else if (page == SidebarPage::Today) {
        if (vm.todayCount() >= 1)
            options.count = vm.todayCount();
    } else if (page == SidebarPage::Waiting) {
        // No check for zero here: rebuild tells SidebarPages::isShown whether there are entries
        // when it decides about the list pages.
        options.count = qint64(sources_.followUpStore.entries().size());
    } else if (page == SidebarPage::Trash) {
        if (vm.trashCount() >= 1)
            options.count = vm.trashCount();
    }
    auto* row = new SidebarItem(context_, options, content_);
    row->setObjectName(QStringLiteral("page:") + SidebarPages::rawValue(page));
    connect(row, &QAbstractButton::clicked, this, [this, page] { sources_.sidebar.selectSidebarItem(SidebarSelection(page)); });
    if (page == SidebarPage::Inbox)
        row->setDropHandlers({[this](const QStringList& texts) { return dropTasks(texts, TaskWrites::MoveTarget::inbox()); }, {}, {}});
    else if (page == SidebarPage::Today)
        row->setDropHandlers({[this](const QStringList& texts) { return dropTasksOnToday(texts); }, {}, {}});
    return row;
}

// Returns either the inline rename form or a normal row. Both carry the object name "project:"
// plus the id, but only the normal one is a SidebarItem. underPillar decides solely whether the
// row also takes dropped projects.
QWidget* SidebarView::buildProjectRow(const Project& project, bool underPillar)
{
    if (renamingProjectId_ == project.id) {
        auto* row = new ProjectRenameRow(context_, project, content_);
        row->setObjectName(QStringLiteral("project:") + project.id);
        QLineEdit* field = row->field;
        // The text comes from renameText_, not from the project, and each edit is written back
        // there. A rebuild in the middle of typing therefore brings up a new field with the same
        // unfinished name.
        field->setText(renameText_);
        connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { renameText_ = text; });
        connect(field, &QLineEdit::returnPressed, this, &SidebarView::commitRename);
        field->installEventFilter(this);
        design::endsOnPressOutside(field);
        // eventFilter and renameField() both recognise the field by this property; without it a
        // lost focus would not commit the name.
        field->setProperty("renameField", true);
        // Here the row is not yet in a layout or on screen, so taking the keyboard waits for the
        // event loop. The field is the timer's context, so nothing happens if it is deleted first.
        if (isRenameFieldFocused_)
            QTimer::singleShot(0, field, [this, field] { takeRenameKeyboard(field); });
        return row;
    }
    SidebarItem::Options options;
    options.icon = QStringLiteral("rectangle.stack");
    if (project.integrationType)
        options.customIcon = IntegrationIcon::symbol(project.integrationType);
    options.iconColor = context_.roleColor(&ThemePalette::accentPrimary);
    options.label = project.name;
    options.isSelected = sources_.sidebar.sidebarSelection() == SidebarSelection::project(project.id);
    // A project missing from the counts keeps an empty count rather than getting 0.
    if (const auto found = sources_.sidebarVM.projectTaskCounts().constFind(project.id);
        found != sources_.sidebarVM.projectTaskCounts().constEnd())
        options.count = *found;
    options.labelFont = DSFont::mdRegular();
    options.isSubItem = true;
    auto* row = new SidebarItem(context_, options, content_);
    row->setObjectName(QStringLiteral("project:") + project.id);
    // The handlers below keep their own copies of the id or the project, because the view model
    // may replace its list while this row is still alive.
    const QString id = project.id;
    connect(row, &QAbstractButton::clicked, this, [this, id] { sources_.sidebar.selectSidebarItem(SidebarSelection::project(id)); });
    row->setOnDoubleClick([this, project] { startRenamingProject(project); });
    // The drag picture shows the same symbol as the row: the outside app's logo when there is one,
    // else the stack.
    const QString symbol = options.customIcon.isEmpty() ? options.icon : options.customIcon;
    // The payload and the picture come from callbacks, so the colour and pixel ratio are those of
    // the moment the picture is asked for.
    row->setDrag([id] { return DragPayloads::project(id); }, [this, symbol, name = project.name](qreal ratio) {
        const DragImage preview = listDragPreview(context_, symbol, context_.color(context_.palette().accentPrimary),
            name, DSFont::mdRegular(), ratio);
        return std::pair(preview.pixmap, preview.hotSpot);
    });
    DropHandlers drops;
    drops.onTaskDrop = [this, id](const QStringList& texts) { return dropTasks(texts, TaskWrites::MoveTarget::project(id)); };
    // A loose project's row does the same with a dropped project as the zone around it. A row
    // under a pillar has no such handler and so takes task text only.
    if (!underPillar)
        drops.onProjectDrop = [this](const QString& dropped) { return moveProject(dropped, ProjectPlacement::Target::noPillar()); };
    row->setDropHandlers(drops);
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, project](const QPoint& at) {
        // The menu belongs to the sidebar and not to the row, so a rebuild that deletes the row
        // leaves the open menu alone. popup() returns at once, hence the deletion on close.
        QMenu* menu = makeProjectMenu(project, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        row->holdHoverWhileOpen(menu);
        menu->popup(row->mapToGlobal(at));
    });
    return row;
}

// Adds a pillar's header and, beneath it, a widget holding its projects. Besides plain open and
// shut there is a third case, the pillar just toggled, whose projects widget is built even when
// collapsed so that its height can be animated.
void SidebarView::buildPillar(QVBoxLayout* column, const Folder& folder, bool first)
{
    if (!first)
        column->addWidget(gap(16, content_));
    const FolderProjectEditPolicy& policy = sources_.folderStore.policy();
    PillarFolderRow::Options options;
    options.folder = folder;
    options.isSelected = sources_.sidebar.sidebarSelection() == SidebarSelection::folder(folder.id);
    options.isCollapsed = sources_.sidebar.collapsedFolderIDs().contains(folder.id);
    options.isRenaming = renamingFolderId_ == folder.id;
    options.renameText = renameText_;
    // An angle is present only for a pillar rebuild found turning or just toggled. Toggling an
    // expanded one hands over 90, and the new row turns from there to 0.
    if (chevronAngles_.contains(folder.id))
        options.chevronTurnsFrom = chevronAngles_.value(folder.id);
    // The policy is asked here and its answer passed on as a sentence, so the row can disable a
    // menu item and explain it without knowing the policy.
    if (const auto refusal = policy.renameFolderRefusal(folder, std::nullopt))
        options.renameRefusal = refusal->reason();
    if (const auto refusal = policy.deleteFolderRefusal(folder))
        options.deleteRefusal = refusal->reason();
    const QString id = folder.id;
    options.onSelect = [this, id] { sources_.sidebar.selectSidebarItem(SidebarSelection::folder(id)); };
    options.onToggleCollapse = [this, id] { toggleFolderCollapse(id); };
    options.onRename = [this, folder] { startRenamingFolder(folder); };
    options.onCommitRename = [this] { commitRename(); };
    // Keeps the half-typed name in the view, as the project form does, so that it outlives the
    // header row.
    options.onRenameTextChanged = [this](const QString& text) { renameText_ = text; };
    options.onDelete = [this, folder] { confirmDeleteFolder(folder); };
    options.onAddProject = [this, id] { addProjectToFolder(id); };
    options.onMove = [this, id](int offset) { movePillar(id, offset); };
    auto* row = new PillarFolderRow(context_, options, content_);
    row->setObjectName(QStringLiteral("folder:") + id);
    row->setDrag([id] { return DragPayloads::pillar(id); }, [this, name = folder.name](qreal ratio) {
        const QColor ink = context_.color(context_.palette().textPrimary);
        const DragImage preview =
            listDragPreview(context_, QStringLiteral("folder.fill"), ink, name, DSFont::mdMedium(), ratio);
        return std::pair(preview.pixmap, preview.hotSpot);
    });
    // The order is that of the DropHandlers fields: task text, pillar, project. The last two
    // lambdas have the same type, so the compiler would not notice if they were swapped.
    row->setDropHandlers({[this, id](const QStringList& texts) { return dropTasks(texts, TaskWrites::MoveTarget::pillar(id)); },
        [this, id](const QString& dropped) { return movePillarOnto(dropped, id); },
        [this, id](const QString& dropped) { return moveProject(dropped, ProjectPlacement::Target::pillar(id)); }});
    if (QLineEdit* field = row->renameField()) {
        field->setProperty("renameField", true);
        field->installEventFilter(this);
        if (isRenameFieldFocused_)
            QTimer::singleShot(0, field, [this, field] { takeRenameKeyboard(field); });
    }
    column->addWidget(row);
    // True only in the rebuild that follows a toggle of this pillar, and only when animations have
    // a duration. A later rebuild for another reason finds collapseMotion_ empty and shows the
    // final state at once.
    const bool gliding =
        collapseMotion_ == folder.id && context_.duration(DSAnimation::normalAnimation.milliseconds) > 0;
    if (options.isCollapsed && !gliding)
        return;
    // The projects share one widget so that a single maximum height can reveal or cover them all.
    auto* projects = new QWidget(content_);
    projects->setObjectName(QStringLiteral("projects:") + id);
    auto* list = new QVBoxLayout(projects);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    const QSet<QString>& hidden = sources_.sidebarVM.hiddenProjectIds();
    // A folder whose projects are absent is treated like one with none: the widget is added but
    // stays empty. Hidden projects get no row here, nor in the list of loose ones.
    for (const Project& project : folder.projects.value_or(std::vector<Project>{}))
        if (!hidden.contains(project.id))
            list->addWidget(buildProjectRow(project, true));
    column->addWidget(projects);
    if (!gliding)
        return;
    // Open: from nothing to the rows' height; shut: the other way, then gone.
    const bool shutting = options.isCollapsed;
    // The height is measured after the rows are added, since the hint comes from them. If they
    // come to 96, opening runs the maximum from 0 to 96 and shutting from 96 to 0.
    const int full = projects->sizeHint().height();
    projects->setMaximumHeight(shutting ? full : 0);
    QVariantAnimation* glide = Motion::animate(projects, context_, shutting ? full : 0, shutting ? 0 : full,
        DSAnimation::normalAnimation, [projects](const QVariant& height) { projects->setMaximumHeight(height.toInt()); });
    // After opening, the cap is lifted so the widget can again be as high as its layout wants.
    // After shutting, it is hidden but stays in the column until the next rebuild leaves it out.
    connect(glide, &QVariantAnimation::finished, projects, [projects, shutting] {
        if (shutting)
            projects->hide();
        else
            projects->setMaximumHeight(QWIDGETSIZE_MAX);
    });
}

// Replaces the whole list in three stages: save what the old rows know, build the new content,
// then swap it in and restore. Reading from the old list must come before content_ changes, and
// before setWidget deletes it.
void SidebarView::rebuild()
{
    // While this is set, a focus lost by a rename field that is being replaced does not count as
    // the end of the rename.
    rebuilding_ = true;
    const int scrollY = content_ ? scroll_->verticalScrollBar()->value() : 0;
    // The keyboard stays on the row it was on, by the rows' names.
    QStringList focusPath;
    // Walks from the focused widget up to the list and notes the object names, outermost first,
    // such as "noPillarZone", then "project:" plus an id. A focus outside the list leaves the path
    // empty, and nothing is restored.
    if (content_) {
        for (QWidget* at = QApplication::focusWidget(); at && at != content_ && content_->isAncestorOf(at);
             at = at->parentWidget())
            focusPath.prepend(at->objectName());
    }
    // A widget without a name could not be found again. This also covers a project's rename field,
    // which gets the keyboard back through isRenameFieldFocused_ instead.
    if (focusPath.contains(QString()))
        focusPath.clear();
    // A changed list of pillars gives way with a fade.
    std::vector<QString> pillarIds;
    for (const Folder& folder : sources_.sidebarVM.folders())
        pillarIds.push_back(folder.id);
    QPixmap before;
    // The picture is taken only if the pillars' ids or their order changed and animations are on.
    // New counts, names or selections swap in without a fade.
    if (content_ && pillarIds != shownPillarIds_ && context_.duration(DSAnimation::normalAnimation.milliseconds) > 0)
        before = scroll_->viewport()->grab();
    shownPillarIds_ = pillarIds;
    // A toggled pillar's chevron turns from where it stood, also when it
    // is toggled again mid-turn.
    chevronAngles_.clear();
    // Only pillars that are turning or were just toggled are noted; the others get no starting
    // angle. If one is toggled again when its chevron stands at 40, the next turn starts at 40.
    if (content_)
        for (const PillarFolderRow* row : content_->findChildren<PillarFolderRow*>()) {
            const QString& id = row->options().folder.id;
            if (row->isChevronTurning() || collapseMotion_ == id)
                chevronAngles_.insert(id, row->chevronAngle());
        }
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("sidebarList"));
    content->setAutoFillBackground(false);
    QWidget* old = content_;
    // The row builders use content_ as the parent, so it has to point at the new widget from here
    // on; the scroll area still holds the old one.
    content_ = content;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 0, 12, 0);
    column->setSpacing(0);

    column->addWidget(buildPageRow(SidebarPage::Inbox));
    column->addWidget(gap(16, content));
    column->addWidget(buildPageRow(SidebarPage::Today));
    column->addWidget(buildPageRow(SidebarPage::Planner));
    column->addWidget(gap(16, content));
    const bool hasWaiting = !sources_.followUpStore.entries().empty();
    for (SidebarPage page : SidebarPages::lists())
        if (SidebarPages::isShown(page, hasWaiting))
            column->addWidget(buildPageRow(page));
    column->addWidget(gap(16, content));
    for (SidebarPage page : SidebarPages::history())
        column->addWidget(buildPageRow(page));

    // Projects under no pillar.
    const stores::SidebarViewModel& vm = sources_.sidebarVM;
    // The zone encloses the loose projects and their gaps, so a project can be dropped between the
    // rows too and leaves its pillar.
    auto* zone = new NoPillarDropZone(
        context_, [this](const QString& id) { return moveProject(id, ProjectPlacement::Target::noPillar()); }, content);
    zone->setObjectName(QStringLiteral("noPillarZone"));
    auto* zoneColumn = new QVBoxLayout(zone);
    zoneColumn->setContentsMargins(0, 0, 0, 0);
    zoneColumn->setSpacing(0);
    // This first gap is always there, so the zone has a height of at least 16 to drop on even with
    // no loose project. With one pillar and no loose project it is 32; loose rows add 16 more
    // below themselves.
    zoneColumn->addWidget(gap(16, zone));
    bool anyUnassigned = false;
    for (const Project& project : vm.unassignedProjects()) {
        if (vm.hiddenProjectIds().contains(project.id))
            continue;
        QWidget* row = buildProjectRow(project, false);
        // The row was made as a child of the list; inside the zone its object name comes after
        // "noPillarZone" in the focus path.
        row->setParent(zone);
        zoneColumn->addWidget(row);
        anyUnassigned = true;
    }
    if (anyUnassigned)
        zoneColumn->addWidget(gap(16, zone));
    if (!vm.folders().empty())
        zoneColumn->addWidget(gap(16, zone));
    column->addWidget(zone);

    // The first pillar gets no gap of its own, because the zone above already ended with one.
    bool first = true;
    for (const Folder& folder : vm.folders()) {
        buildPillar(column, folder, first);
        first = false;
    }
    column->addStretch(1);

    // Earlier pointers into the old rows are dead after this call. QScrollArea also switches on
    // the background fill of the widget it is given, which is why the fill is turned off once more
    // below.
    scroll_->setWidget(content);  // deletes the old list
    Q_UNUSED(old);
    // The sidebar draws the background; the list only its rows.
    content->setAutoFillBackground(false);
    scroll_->verticalScrollBar()->setValue(scrollY);
    orderFocusChain();
    if (!focusPath.isEmpty()) {
        // Follows the saved names one level at a time. If a step is missing, for instance because
        // the project was deleted or its pillar collapsed, the result is null and the focus is not
        // restored.
        QWidget* at = content_;
        for (const QString& name : focusPath)
            at = at ? at->findChild<QWidget*>(name) : nullptr;
        // At once when the new list is on screen, before anything else hears
        // that the keyboard's widget went (the window would hand it to the
        // page); otherwise once it is.
        if (at && at->isVisible())
            at->setFocus(Qt::OtherFocusReason);
        else if (QPointer<QWidget> successor = at)
            QTimer::singleShot(0, this, [successor] {
                // By now something else may have taken the keyboard; it is left there, and only an
                // application with no focused widget gets the row's focus back.
                if (successor && !QApplication::focusWidget())
                    successor->setFocus(Qt::OtherFocusReason);
            });
    }
    // Runs last, over the finished list in its restored scroll position, so the fade leads from
    // the old picture to what will really stand there.
    if (!before.isNull())
        Motion::crossfade(scroll_->viewport(), scroll_->viewport()->rect(), before, context_, DSAnimation::normalAnimation);
    // The toggle has been used up by the chevron angles and the glide; left set, it would start
    // the same glide again at the next rebuild.
    collapseMotion_.reset();
    rebuilding_ = false;
}

// Runs after each swap, because the new rows join Qt's focus chain behind the widgets that were
// made in the constructor.
void SidebarView::orderFocusChain()
{
    // The list's rows are made after the footer; Tab goes header, rows,
    // footer.
    QList<QWidget*> order{search_, toggle_};
    // The rows are collected first and linked afterwards, since setTabOrder alters the very chain
    // this loop walks. Widgets that do not take Tab are left out.
    for (QWidget* at = content_->nextInFocusChain(); at != content_ && content_->isAncestorOf(at);
         at = at->nextInFocusChain())
        if (at->focusPolicy() & Qt::TabFocus)
            order.append(at);
    order << newList_ << settings_;
    for (qsizetype i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

// Pages and projects together, including the projects inside pillars. Pillar headers are another
// type, and a project being renamed has no SidebarItem.
QList<SidebarItem*> SidebarView::itemRows() const
{
    return content_ ? content_->findChildren<SidebarItem*>() : QList<SidebarItem*>{};
}

SidebarItem* SidebarView::pageRow(SidebarPage page) const
{
    return content_ ? content_->findChild<SidebarItem*>(QStringLiteral("page:") + SidebarPages::rawValue(page)) : nullptr;
}

// Null while the project is being renamed, hidden or inside a collapsed pillar, since no
// SidebarItem of that name exists then.
SidebarItem* SidebarView::projectRow(const QString& projectId) const
{
    return content_ ? content_->findChild<SidebarItem*>(QStringLiteral("project:") + projectId) : nullptr;
}

PillarFolderRow* SidebarView::pillarRow(const QString& folderId) const
{
    return content_ ? content_->findChild<PillarFolderRow*>(QStringLiteral("folder:") + folderId) : nullptr;
}

// Looks through the current list for the marked field, so the answer is right after a rebuild; a
// stored pointer would go stale.
QLineEdit* SidebarView::renameField() const
{
    if (!content_)
        return nullptr;
    for (QLineEdit* field : content_->findChildren<QLineEdit*>())
        if (field->property("renameField").toBool())
            return field;
    return nullptr;
}

// --- New List ------------------------------------------------------------------------

void SidebarView::openNewListPopover()
{
    // With the popover on screen the button closes it, so a second press acts as a toggle.
    if (popover_ && popover_->isVisible()) {
        popover_->hide();
        return;
    }
    // The content is built on first use and then kept; later calls just open it again, and the
    // connections below are made only once.
    if (!popover_) {
        auto* content = new QWidget;
        content->setAccessibleName(QStringLiteral("New List"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 8, 0, 8);
        column->setSpacing(0);
        auto* pillar = new NewListOption(context_, QStringLiteral("folder"), QStringLiteral("New Pillar"),
            QStringLiteral("Group your projects and tasks based on different life areas"), content);
        pillar->setObjectName(QStringLiteral("newPillar"));
        // Painted at each paint: the popover is made once and outlives a
        // scheme change.
        auto* divider = new pickers::PickerDivider(context_, content);
        divider->setObjectName(QStringLiteral("newListDivider"));
        auto* project = new NewListOption(context_, QStringLiteral("rectangle.stack"), QStringLiteral("New Project"),
            QStringLiteral("Define a goal, then work towards it one task at a time"), content);
        project->setObjectName(QStringLiteral("newProject"));
        column->addWidget(pillar);
        auto* dividerRow = new QHBoxLayout;
        dividerRow->setContentsMargins(8, 0, 8, 0);
        dividerRow->addWidget(divider);
        column->addLayout(dividerRow);
        column->addWidget(project);
        popover_ = new Popover(context_, content, this);
        // On the kit's elevated card the icon-button wash, itself of the
        // elevated colour, would not show.
        popover_->setFill(context_.roleColor(&ThemePalette::bgSecondary));
        connect(pillar, &QAbstractButton::clicked, this, [this] {
            popover_->hide();
            createNewPillar();
        });
        connect(project, &QAbstractButton::clicked, this, [this] {
            popover_->hide();
            createNewUnassignedProject();
        });
    }
    popover_->open(newList_, Popover::Edge::Top);
    // Its first choice takes the keyboard, ringed, as a menu's first item.
    if (auto* first = popover_->findChild<NewListOption*>(QStringLiteral("newPillar")))
        first->setFocus(Qt::PopupFocusReason);
}

// Makes the pillar first and then opens its name for editing. The selection is left alone, so the
// rename can be set up at once, unlike for a new project.
void SidebarView::createNewPillar()
{
    commitRenameIfNeeded();
    const auto created = sources_.folderStore.create(QStringLiteral("New Pillar"), std::nullopt);
    // Without an id nothing was made, and the function ends before touching the rename's state.
    const QString* id = std::get_if<QString>(&created);
    if (!id)
        return;
    // At most one of the two ids may be set, so the other kind is cleared; commitRename would look
    // at the folder first.
    renamingProjectId_.reset();
    renamingFolderId_ = *id;
    renameText_ = QStringLiteral("New Pillar");
    renameSelectsAll_ = true;
    scheduleRebuild();
    // The wait gives the queued rebuild time to make the field; setRenameFocus then finds it and
    // selects the whole name, so typing replaces it.
    QTimer::singleShot(step(100), this, [this] { setRenameFocus(true); });
}

void SidebarView::createNewUnassignedProject()
{
    commitRenameIfNeeded();
    const auto created = sources_.projectStore.create(QStringLiteral("New Project"), std::nullopt);
    const QString* id = std::get_if<QString>(&created);
    if (!id)
        return;
    const QString newId = *id;
    sources_.sidebar.selectSidebarItem(SidebarSelection::project(newId));
    // Selecting the project commits any open rename through the selection handler, so the rename's
    // state is set only later. With isRenameFieldFocused_ already true, rebuild itself arranges
    // for the new field to take the keyboard.
    QTimer::singleShot(step(400), this, [this, newId] {
        renamingFolderId_.reset();
        renamingProjectId_ = newId;
        renameText_ = QStringLiteral("New Project");
        renameSelectsAll_ = true;
        isRenameFieldFocused_ = true;
        rebuild();
    });
}

// --- Rename ------------------------------------------------------------------------------

void SidebarView::setRenameFocus(bool focused)
{
    // Focus changes during a rebuild come from rows being swapped and say nothing about the
    // rename.
    if (rebuilding_)
        return;
    // The rename already has the keyboard: the field is only focused again, without a new
    // selection, so letters typed in the meantime are not overwritten by the next one.
    if (isRenameFieldFocused_ == focused && focused) {
        if (QLineEdit* field = renameField())
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    isRenameFieldFocused_ = focused;
    if (focused) {
        if (QLineEdit* field = renameField())
            takeRenameKeyboard(field);
        return;
    }
    // Leaving the field keeps the name typed so far; it is not thrown away.
    commitRenameIfNeeded();
}

void SidebarView::takeRenameKeyboard(QLineEdit* field)
{
    field->setFocus(Qt::OtherFocusReason);
    // The flag is read and cleared in one step, so the name is selected once per rename. A field
    // made by a later rebuild only takes the focus and leaves the text unselected.
    if (std::exchange(renameSelectsAll_, false))
        field->selectAll();
}

void SidebarView::startRenamingFolder(const Folder& folder)
{
    // Asked again at the start, because a double click gets here without passing the menu's
    // disabled item. A refusal shows as a toast and no field opens.
    if (const auto refusal = sources_.folderStore.policy().renameFolderRefusal(folder, std::nullopt)) {
        showToast(refusal->reason());
        return;
    }
    beginRename(folder.id, std::nullopt, folder.name);
}

void SidebarView::startRenamingProject(const Project& project)
{
    if (const auto refusal = sources_.projectStore.policy().renameProjectRefusal(project, std::nullopt)) {
        showToast(refusal->reason());
        return;
    }
    beginRename(std::nullopt, project.id, project.name);
}

// Exactly one of the two ids is given by the callers above. The state is complete before rebuild,
// which reads it to decide which row becomes a field.
void SidebarView::beginRename(std::optional<QString> folderId, std::optional<QString> projectId, const QString& name)
{
    renamingFolderId_ = std::move(folderId);
    renamingProjectId_ = std::move(projectId);
    renameText_ = name;
    renameSelectsAll_ = true;
    rebuild();
    // The new field gets the keyboard a moment later, through setRenameFocus, which also records
    // that the rename is focused for rebuilds to come.
    QTimer::singleShot(step(50), this, [this] { setRenameFocus(true); });
}

void SidebarView::commitRename()
{
    // A name of spaces only becomes empty here; then nothing is written and the row returns with
    // its old name.
    const QString name = renameText_.trimmed();
    const std::optional<QString> folderId = renamingFolderId_;
    const std::optional<QString> projectId = renamingProjectId_;
    // The ids are copied and cleared before the store is called. Return followed by the loss of
    // focus thus writes once: the second attempt finds no rename open.
    renamingFolderId_.reset();
    renamingProjectId_.reset();
    if (!name.isEmpty()) {
        std::optional<FolderStore::WriteError> error;
        if (folderId)
            error = sources_.folderStore.renameFolder(*folderId, name);
        else if (projectId)
            error = sources_.projectStore.renameProject(*projectId, name);
        if (error)
            showError(error->reason());
    }
    // Reached after an empty name and after a failed write too, so the field closes in each case
    // and the next rename starts unfocused.
    isRenameFieldFocused_ = false;
    scheduleRebuild();
}

// Does nothing unless a rename is open, so callers need not ask first. They use it before a step
// that would move the selection or make something new.
void SidebarView::commitRenameIfNeeded()
{
    if (renamingFolderId_ || renamingProjectId_)
        commitRename();
}

// --- Pillars and projects ---------------------------------------------------------------

void SidebarView::addProjectToFolder(const QString& folderId)
{
    // The unfinished name is stored first, since the new project is about to take over the
    // rename's state.
    commitRenameIfNeeded();
    const auto created = sources_.projectStore.create(QStringLiteral("New Project"), folderId);
    const QString* id = std::get_if<QString>(&created);
    if (!id)
        return;
    const QString newId = *id;
    QSet<QString> collapsed = sources_.sidebar.collapsedFolderIDs();
    // The pillar is opened before the project is selected: a collapsed one has no project rows,
    // and the rename field would have nowhere to appear.
    collapsed.remove(folderId);
    sources_.sidebar.setCollapsedFolderIDs(collapsed);
    sources_.sidebar.selectSidebarItem(SidebarSelection::project(newId));
    QTimer::singleShot(step(400), this, [this, newId] {
        renamingFolderId_.reset();
        renamingProjectId_ = newId;
        renameText_ = QStringLiteral("New Project");
        renameSelectsAll_ = true;
        isRenameFieldFocused_ = true;
        rebuild();
    });
}

// Gives back whether the project really moved, which a drop passes on as accepted or not. A
// refused write shows its reason and counts as not moved.
bool SidebarView::moveProject(const QString& projectId, const ProjectPlacement::Target& to)
{
    const auto result = sources_.projectStore.move(projectId, to);
    if (const auto* error = std::get_if<FolderStore::WriteError>(&result)) {
        showError(error->reason());
        return false;
    }
    const bool moved = std::get<bool>(result);
    if (moved && to.folderId()) {
        QSet<QString> collapsed = sources_.sidebar.collapsedFolderIDs();
        // remove() says whether the pillar was collapsed, so the state is set only when something
        // changes and the moved project becomes visible.
        if (collapsed.remove(*to.folderId()))
            sources_.sidebar.setCollapsedFolderIDs(collapsed);
    }
    return moved;
}

// Turns a step up or down into a drop onto the neighbour. From index 1 an offset of -1 drops onto
// index 0; from the last of three, +1 gives 3, which is outside, and nothing happens.
void SidebarView::movePillar(const QString& folderId, int offset)
{
    const std::vector<Folder>& folders = sources_.sidebarVM.folders();
    const auto found = std::find_if(folders.begin(), folders.end(), [&](const Folder& f) { return f.id == folderId; });
    if (found == folders.end())
        return;
    const qsizetype target = (found - folders.begin()) + offset;
    if (target < 0 || target >= qsizetype(folders.size()))
        return;
    movePillarOnto(folderId, folders[size_t(target)].id);
}

bool SidebarView::movePillarOnto(const QString& folderId, const QString& ontoId)
{
    // A pillar dropped on itself is no move: it is turned down without asking the store or showing
    // a toast.
    if (folderId == ontoId)
        return false;
    if (const auto error = sources_.folderStore.movePillar(folderId, ontoId)) {
        showError(error->reason());
        return false;
    }
    return true;
}

void SidebarView::toggleFolderCollapse(const QString& folderId)
{
    QSet<QString> collapsed = sources_.sidebar.collapsedFolderIDs();
    // remove() doubles as the test: it fails when the pillar was open, and then the id is inserted
    // to collapse it.
    if (!collapsed.remove(folderId))
        collapsed.insert(folderId);
    // The projects glide open or shut as the list is built again.
    collapseMotion_ = folderId;
    // Must come after collapseMotion_ is set, because this change leads to the rebuild that reads
    // it for the glide and the chevron.
    sources_.sidebar.setCollapsedFolderIDs(collapsed);
}

// --- Menus and dialogs --------------------------------------------------------------------

QMenu* SidebarView::makeProjectMenu(const Project& project, QWidget* parent)
{
    // Builds the menu from the project as it was when the row was made; the goals, pillars and
    // refusals are read now. The caller shows the menu and sets its deletion.
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("projectRowMenu"));
    const FolderProjectEditPolicy& policy = sources_.projectStore.policy();
    std::optional<QString> renameRefusal;
    if (const auto refusal = policy.renameProjectRefusal(project, std::nullopt))
        renameRefusal = refusal->reason();
    addRefusableAction(menu, context_, QStringLiteral("pencil"), QStringLiteral("Rename"), renameRefusal,
        [this, project] { startRenamingProject(project); });

    QMenu* pillars = menus::MenuItems::addSubmenu(*menu, QStringLiteral("folder"), QStringLiteral("Move to Pillar"), context_);
    const ProjectPlacement::Menu choices =
        ProjectPlacement::menu(project, sources_.sidebarVM.folders(), sources_.sidebarVM.inboxFolderIds());
    // Each action keeps its own copy of the id and the target, since it may be triggered after
    // this function has returned.
    auto addChoice = [this, pillars, id = project.id](const ProjectPlacement::MenuChoice& choice) {
        QAction* action = pillars->addAction(choice.title);
        action->setCheckable(true);
        action->setChecked(choice.isCurrent);
        connect(action, &QAction::triggered, this, [this, id, target = choice.target] { moveProject(id, target); });
    };
    for (const ProjectPlacement::MenuChoice& choice : choices.pillars)
        addChoice(choice);
    if (!choices.pillars.empty())
        pillars->addSeparator();
    addChoice(choices.noPillar);
    if (project.isInThingsArea()) {
        pillars->setEnabled(false);
        // The submenu cannot be opened, so its own entry carries the reason. QMenu does not show
        // tooltips of its actions unless told to, hence the next line.
        pillars->menuAction()->setToolTip(QString::fromUtf8(FolderProjectEditPolicy::Sentences::thingsAreaProject));
        menu->setToolTipsVisible(true);
    }

    QMenu* goals = menus::MenuItems::addSubmenu(*menu, QStringLiteral("scope"), QStringLiteral("Goal"), context_);
    const GoalRules::LinkOptions options = GoalRules::linkOptions(sources_.goalStore.goals());
    // The check marks follow the goal found for display, not the raw id: if none is found, "No
    // goal" is checked.
    const std::optional<Goal> current = GoalRules::displayedGoal(project.goalId, sources_.goalStore.goals());
    // current is captured by reference, which holds because addGoal is used only inside this
    // function; the triggered handler takes copies.
    auto addGoal = [this, goals, id = project.id, &current](const Goal& goal) {
        QAction* action = goals->addAction(goal.description);
        action->setCheckable(true);
        action->setChecked(current && current->id == goal.id);
        connect(action, &QAction::triggered, this, [this, id, goalId = goal.id] {
            // The id is resolved when the item is chosen, so a goal that was given another id
            // while the menu stood open is still found.
            sources_.projectStore.setGoal(id, sources_.goalStore.idRedirects().resolve(goalId));
        });
    };
    // Headings appear only when there are focus goals. With two of them and no others the menu
    // reads heading, two goals, separator, "No goal"; with no goals at all it is just "No goal".
    if (!options.focus.empty()) {
        goals->addSection(QStringLiteral("Focus goals"));
        for (const Goal& goal : options.focus)
            addGoal(goal);
        if (!options.other.empty()) {
            goals->addSection(QStringLiteral("Other goals"));
            for (const Goal& goal : options.other)
                addGoal(goal);
        }
        goals->addSeparator();
    } else {
        for (const Goal& goal : options.other)
            addGoal(goal);
        if (!options.other.empty())
            goals->addSeparator();
    }
    QAction* noGoal = goals->addAction(QStringLiteral("No goal"));
    noGoal->setCheckable(true);
    noGoal->setChecked(!current);
    connect(noGoal, &QAction::triggered, this, [this, id = project.id] { sources_.projectStore.setGoal(id, std::nullopt); });

    menu->addSeparator();
    const auto dialog = FolderProjectEditPolicy::integrationDeleteDialog(project);
    std::optional<QString> deleteRefusal;
    // When a project has a dialog of its own, Delete stays enabled, because choosing it leads to
    // that explanation and not to a deletion.
    if (!dialog) {
        if (const auto refusal = policy.deleteProjectRefusal(project))
            deleteRefusal = refusal->reason();
    }
    addRefusableAction(menu, context_, QStringLiteral("trash"), QStringLiteral("Delete"), deleteRefusal,
        [this, project] { confirmDeleteProject(project); }, true);
    return menu;
}

void SidebarView::confirmDeleteFolder(const Folder& folder)
{
    const FolderProjectEditPolicy::Confirmation confirmation = FolderProjectEditPolicy::deleteConfirmation(folder);
    // The question is only opened here and the function returns; the deletion runs from the
    // button's click, and Cancel needs no handler.
    auto* box = design::askQuestion(window(), {QMessageBox::Warning, confirmation.title, confirmation.message});
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->addButton(QMessageBox::Cancel);
    QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    // Copied because the folder passed in may be gone by the time the question is answered.
    const QString id = folder.id;
    connect(remove, &QPushButton::clicked, this, [this, id] {
        if (const auto error = sources_.folderStore.deleteFolder(id))
            showError(error->reason());
    });
    dialog_ = box;
    box->open();
}

void SidebarView::confirmDeleteProject(const Project& project)
{
    // Either branch sets the box before the shared lines at the end. The first only informs and
    // has no delete button; the second asks and deletes.
    QMessageBox* box = nullptr;
    if (const auto dialog = FolderProjectEditPolicy::integrationDeleteDialog(project)) {
        box = design::askQuestion(window(), {QMessageBox::Information, dialog->title, dialog->message});
        // Things is never found on this desktop: no button that would open it.
        const bool opensThings = project.integrationType && project.integrationType->toLower() == QLatin1String("things");
        // The link button needs both a label and an address. Without them the box has nothing to
        // decide and gets a plain OK in place of Cancel.
        if (dialog->openButton && dialog->url && !opensThings) {
            QPushButton* open = box->addButton(*dialog->openButton, QMessageBox::AcceptRole);
            const QUrl url = *dialog->url;
            connect(open, &QPushButton::clicked, this, [this, url] {
                if (!QDesktopServices::openUrl(url))
                    showToast(QStringLiteral("Couldn't open the link."));
            });
            box->addButton(QMessageBox::Cancel);
        } else {
            box->addButton(QMessageBox::Ok);
        }
    } else {
        const FolderProjectEditPolicy::Confirmation confirmation = FolderProjectEditPolicy::deleteConfirmation(project);
        box = design::askQuestion(window(), {QMessageBox::Warning, confirmation.title, confirmation.message});
        box->addButton(QMessageBox::Cancel);
        QPushButton* remove = box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
        const QString id = project.id;
        // A failed deletion is reported as a toast; the box has no part in it, since a click on
        // its button closes it anyway.
        connect(remove, &QPushButton::clicked, this, [this, id] {
            if (const auto error = sources_.projectStore.deleteProject(id))
                showError(error->reason());
        });
    }
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    dialog_ = box;
    box->open();
}

// --- Task drops ----------------------------------------------------------------------------

bool SidebarView::dropTasks(const QStringList& texts, const TaskWrites::MoveTarget& target)
{
    // The result travels back through the row's drop handler, where false means the row did not
    // take the drop.
    return sources_.drops.dropTasks(texts, target);
}

bool SidebarView::dropTasksOnToday(const QStringList& texts)
{
    // Today has its own call because it is not one of the move targets that the other rows pass to
    // dropTasks.
    return sources_.drops.dropTasksOnToday(texts);
}

}  // namespace wendril::sidebar
