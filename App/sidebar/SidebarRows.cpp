/*
 * Paints the sidebar's rows and turns pointer, keyboard and drag input into calls on handlers
 * their owner supplies. SidebarRow holds what the two kinds of row share: hover, selection, drag
 * source, drop target and Enter as a click. SidebarItem and PillarFolderRow add their own layout
 * and painting, working from an Options value taken at construction. In both, one set of rectangle
 * functions serves painting, child placement and tooltips, so a change of spacing belongs there.
 * Many handlers can lead to the list being rebuilt and the row deleted, so code that runs one
 * either touches nothing of the row afterwards or checks first that it still exists.
 */
#include "sidebar/SidebarRows.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/DragPayloads.h"
#include "design/Hover.h"
#include "design/InPlaceEdit.h"
#include "design/Motion.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "design/RoleColours.h"
#include "menus/MenuItems.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace wendril::sidebar {

using namespace design;

namespace {

// Shared by layout and painting. An unindented title starts at 6 + 20 + 8 = 34, and each indent
// level of a SidebarItem moves it 20 further.
constexpr int rowPadding = 6;
constexpr int iconFrame = 20;
constexpr int gap = 8;
constexpr double radius = 6;

// Scales the alpha the colour already has instead of replacing it: a theme colour at 0.5 asked for
// 0.12 ends at 0.06.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

}  // namespace

// A payload counts only if this row has a handler for its kind. A pillar dragged over a row that
// takes tasks alone is refused even when the drag also carries text, because the last test
// excludes both typed formats.
bool DropHandlers::accepts(const QMimeData* data) const
{
    if (!data)
        return false;
    if (onPillarDrop && DragPayloads::pillarId(data))
        return true;
    if (onProjectDrop && DragPayloads::projectId(data))
        return true;
    // Task text: never when the drag is a pillar or a project.
    return onTaskDrop && data->hasText() && !data->hasFormat(DragPayloads::pillarType)
        && !data->hasFormat(DragPayloads::projectType);
}

// Keeps the same order as accepts(): pillar, project, then text. The two must stay in step, since
// the last line calls onTaskDrop untested: once accepts() has said yes and neither id branch has
// returned, only the text case is left. Calling an empty std::function would throw.
bool DropHandlers::drop(const QMimeData* data) const
{
    if (!accepts(data))
        return false;
    if (onPillarDrop) {
        if (const auto id = DragPayloads::pillarId(data))
            return onPillarDrop(*id);
    }
    if (onProjectDrop) {
        if (const auto id = DragPayloads::projectId(data))
            return onProjectDrop(*id);
    }
    // The whole text goes over as one entry, even when it has several lines.
    return onTaskDrop(QStringList{data->text()});
}

// The target fill lies beneath the others and adds to them, while selection and hover exclude each
// other, with selection first. With an opaque accent, a selected row under a drag shows 1 - 0.85 ×
// 0.88, about 0.25 of it. The save and restore keep the render hint from leaking into the caller's
// painter.
void paintRowBackground(
    QPainter& painter, const QRectF& rect, const DesignContext& context, bool selected, bool hovered, bool targeted)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    if (targeted)
        painter.fillPath(path, withAlpha(context.color(context.palette().accentPrimary), 0.15));
    if (selected)
        painter.fillPath(path, withAlpha(context.color(context.palette().accentPrimary), 0.12));
    else if (hovered)
        painter.fillPath(path, withAlpha(context.color(context.palette().bgElevated), 0.30));
    painter.restore();
}

// --- SidebarRow --------------------------------------------------------------

SidebarRow::SidebarRow(DesignContext& context, QWidget* parent) : QAbstractButton(parent), context_(context)
{
    // Reached by Tab, never taken by a click: the ring shows only for the
    // keyboard.
    setFocusPolicy(Qt::TabFocus);
    // Makes Qt repaint the row whenever the pointer enters or leaves it.
    setAttribute(Qt::WA_Hover);
    // The height comes from sizeHint() and stays fixed; only the width stretches.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

// Also passes the state to accessibility, as a fill alone can't be heard. The paint code of both
// rows below reads isSelected from their options, so calling this later does not change their
// fill.
void SidebarRow::setSelectedRow(bool selected)
{
    selected_ = selected;
    design::setAccessibleSelected(this, selected);
    update();
}

// Replaces all earlier handlers at once. Qt sends drag events only to widgets that accept drops,
// so the flag has to be set again with each new set.
void SidebarRow::setDropHandlers(DropHandlers handlers)
{
    drops_ = std::move(handlers);
    setAcceptDrops(drops_.acceptsAny());
}

// Takes a function, not the data itself, because QDrag takes ownership of its mime data: each drag
// needs a fresh object.
void SidebarRow::setDrag(std::function<QMimeData*()> payload, DragPreview preview)
{
    dragPayload_ = std::move(payload);
    dragPreview_ = std::move(preview);
}

// The preview's picture without its hot spot, or a null pixmap when the row has no preview.
QPixmap SidebarRow::dragPicture() const
{
    return dragPreview_ ? dragPreview_(devicePixelRatioF()).first : QPixmap();
}

void SidebarRow::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    hoverChanged();
    QAbstractButton::enterEvent(event);
}

// A menu opening over the row can make the pointer leave it. The hover is kept then, and
// holdHoverWhileOpen() settles it when the menu hides.
void SidebarRow::leaveEvent(QEvent* event)
{
    if (!menuOpen_) {
        hovered_ = false;
        hoverChanged();
    }
    QAbstractButton::leaveEvent(event);
}

// Call this before the menu pops up, so that a leave event caused by the popup is already ignored.
void SidebarRow::holdHoverWhileOpen(QMenu* menu)
{
    menuOpen_ = true;
    hovered_ = true;
    hoverChanged();
    // Leave events were ignored while the menu was open, so the pointer's real place is asked for
    // now. With the row as context object, the connection ends if the row is deleted before the
    // menu hides.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        menuOpen_ = false;
        hovered_ = design::pointerIsOver(this);
        hoverChanged();
    });
}

void SidebarRow::mousePressEvent(QMouseEvent* event)
{
    // The start point for the drag distance measured in mouseMoveEvent().
    pressAt_ = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

void SidebarRow::mouseMoveEvent(QMouseEvent* event)
{
    // The distance is horizontal plus vertical travel. With a start distance of 10, a move of 6
    // and 4 begins a drag, while 5 and 4 is still a click.
    if (dragPayload_ && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
        // The drag takes over the mouse, so the button may not see the release; without this it
        // could stay pressed.
        setDown(false);
        auto* drag = new QDrag(this);
        drag->setMimeData(dragPayload_());
        if (dragPreview_) {
            const auto [picture, hotSpot] = dragPreview_(devicePixelRatioF());
            drag->setPixmap(picture);
            drag->setHotSpot(hotSpot);
        }
        // Runs an event loop of its own until the drag ends. A drop may rebuild the sidebar and
        // this row meanwhile, so nothing of the row is touched after it.
        drag->exec(Qt::MoveAction);
        return;
    }
    QAbstractButton::mouseMoveEvent(event);
}

// The first click of the pair has already been delivered: a pillar row runs onSelect before
// onRename. Returning here keeps the second press from the button, so its release makes no second
// click. Without a handler the base class treats it as another press.
void SidebarRow::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onDoubleClick_) {
        onDoubleClick_();
        return;
    }
    QAbstractButton::mouseDoubleClickEvent(event);
}

void SidebarRow::keyPressEvent(QKeyEvent* event)
{
    // Return acts as a click here, while Space and combinations with a modifier go to the base
    // class. The click may delete the row, hence the return straight after it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SidebarRow::focusInEvent(QFocusEvent* event)
{
    update();
    QAbstractButton::focusInEvent(event);
}

void SidebarRow::focusOutEvent(QFocusEvent* event)
{
    update();
    QAbstractButton::focusOutEvent(event);
}

void SidebarRow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!drops_.accepts(event->mimeData())) {
        event->ignore();
        return;
    }
    // The highlight is set only for a payload the row would take, so a refused drag leaves the row
    // looking as it was.
    event->acceptProposedAction();
    targeted_ = true;
    update();
}

void SidebarRow::dragMoveEvent(QDragMoveEvent* event)
{
    if (drops_.accepts(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void SidebarRow::dragLeaveEvent(QDragLeaveEvent*)
{
    targeted_ = false;
    update();
}

void SidebarRow::dropEvent(QDropEvent* event)
{
    // Qt sends no leave event after a drop, so the highlight has to be cleared here as well.
    targeted_ = false;
    update();
    // The handlers may rebuild the sidebar, this row with it.
    QPointer<SidebarRow> self(this);
    const bool taken = drops_.drop(event->mimeData());
    if (!self)
        return;
    if (taken)
        event->acceptProposedAction();
    else
        event->ignore();
}

// --- SidebarItem ---------------------------------------------------------------

SidebarItem::SidebarItem(DesignContext& context, Options options, QWidget* parent)
    : SidebarRow(context, parent), options_(std::move(options))
{
    setSelectedRow(options_.isSelected);
    QString name = options_.label;
    // The count is spoken with the label: 1 gives ", 1 item", 3 gives ", 3 items", and a count of
    // 0 is still read as ", 0 items". Without a count the label stands alone.
    if (options_.count)
        name += *options_.count == 1 ? QStringLiteral(", 1 item") : QStringLiteral(", %1 items").arg(*options_.count);
    setAccessibleName(name);
    setText(options_.label);
    if (hasHint()) {
        // Paints nothing itself: it gives the capsule drawn in paintEvent() a place and a name for
        // accessibility. Mouse events pass through it, so clicks still reach the row.
        hintElement_ = new QWidget(this);
        hintElement_->setObjectName(QStringLiteral("suggestionHint"));
        hintElement_->setAttribute(Qt::WA_TransparentForMouseEvents);
        hintElement_->setAccessibleName(hintLabel());
        design::setAccessibleRole(hintElement_, QAccessible::StaticText);
    }
}

QSize SidebarItem::sizeHint() const
{
    // The line counts for at least 18, so the smallest row is 18 + 12 = 30 high. A font height of
    // 21.3 is rounded up to 22 and gives 34.
    const QFontMetricsF metrics(options_.labelFont);
    return {200, int(std::ceil(std::max<qreal>(metrics.height(), 18))) + 2 * rowPadding};
}

QColor SidebarItem::titleColor() const
{
    // Selection comes before everything else; a sub-item is muted only while it is neither
    // selected nor hovered.
    const ThemePalette palette = context_.palette();
    if (options_.isSelected)
        return context_.color(palette.accentText);
    if (options_.isSubItem && !isHovered())
        return context_.color(palette.textSecondary);
    return context_.color(palette.textPrimary);
}

QString SidebarItem::hintText() const
{
    return QString::number(options_.triageCount.value_or(0));
}

QString SidebarItem::hintLabel() const
{
    return hasHint() ? hintText() + QStringLiteral(" suggested") : QString();
}

QString SidebarItem::hintHelp() const
{
    // For three suggestions the label reads "3 suggested", and this adds the place to review them.
    return hasHint() ? hintLabel() + QStringLiteral(" \u2014 review in Inbox") : QString();
}

// Laid out from the right edge, past the count if there is one. In a row 240 wide with a count 12
// wide, right is 240 - 6 - (12 + 8) - 8 = 206. A hint number 7 wide makes the capsule 10 + 2 + 7 +
// 10 = 29, so it starts at 177. The two outer tens are the sparkle and both side paddings of 5.
QRectF SidebarItem::hintRect() const
{
    if (!hasHint())
        return {};
    qreal right = width() - rowPadding;
    if (options_.count)
        right -= QFontMetricsF(DSFont::xsRegular()).horizontalAdvance(QString::number(*options_.count)) + 8 + gap;
    const qreal w = 10 + 2 + QFontMetricsF(DSFont::xsMedium()).horizontalAdvance(hintText()) + 10;
    const qreal h = QFontMetricsF(DSFont::xsMedium()).height() + 2;
    return QRectF(right - w, (height() - h) / 2, w, h);
}

bool SidebarItem::event(QEvent* event)
{
    // Over the capsule its own help replaces the row's tooltip; elsewhere the event goes on and
    // the row's tooltip, if set, shows. The rectangle passed along makes the tip vanish once the
    // pointer leaves the capsule.
    if (event->type() == QEvent::ToolTip && hasHint()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QRectF hint = hintRect();
        if (hint.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), hintHelp(), this, hint.toAlignedRect());
            return true;
        }
    }
    return SidebarRow::event(event);
}

QRectF SidebarItem::titleRect() const
{
    const qreal left = rowPadding + options_.indentLevel * 20 + iconFrame + gap;
    qreal right = width() - rowPadding;
    if (options_.count)
        right -= QFontMetricsF(DSFont::xsRegular()).horizontalAdvance(QString::number(*options_.count)) + 8 + gap;
    // Assigned, not subtracted, because hintRect() has already made room for the count. With the
    // capsule at 177, the title ends at 169.
    if (hasHint())
        right = hintRect().left() - gap;
    // A row narrower than its fixed parts gives an empty title, never a negative width.
    return QRectF(left, 0, std::max<qreal>(0, right - left), height());
}

bool SidebarItem::isTitleTruncated() const
{
    return TruncationHelp::isCutOff(QFontMetricsF(options_.labelFont).horizontalAdvance(options_.label), titleRect().width());
}

void SidebarItem::resizeEvent(QResizeEvent* event)
{
    // Whether the title fits depends on the width, so this is decided at each resize. An empty
    // tooltip shows nothing, so a title that fits gets none.
    setToolTip(isTitleTruncated() ? options_.label : QString());
    if (hintElement_)
        hintElement_->setGeometry(hintRect().toAlignedRect());
    SidebarRow::resizeEvent(event);
}

void SidebarItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette palette = context_.palette();
    const QRectF whole = QRectF(rect());
    paintRowBackground(painter, whole, context_, options_.isSelected, isHovered(), isTargeted());
    if (hasFocus())
        design::paintFocusRing(painter, whole, context_, radius);

    const qreal left = rowPadding + options_.indentLevel * 20;
    const QRectF iconRect(left, 0, iconFrame, height());
    // Asked at every paint, so a colour that depends on the theme stays current. A row without a
    // colour function uses the accent.
    const QColor iconColor = options_.iconColor ? options_.iconColor() : context_.color(palette.accentPrimary);
    Symbols::paint(painter, iconRect, options_.customIcon.isEmpty() ? options_.icon : options_.customIcon, iconColor, 16);

    const QRectF title = titleRect();
    painter.setFont(options_.labelFont);
    painter.setPen(titleColor());
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
        TruncationHelp::line(options_.label, options_.labelFont, title.width()));

    const qreal right = width() - rowPadding;
    if (options_.count) {
        const QString number = QString::number(*options_.count);
        const qreal w = QFontMetricsF(DSFont::xsRegular()).horizontalAdvance(number) + 8;
        painter.setFont(DSFont::xsRegular());
        painter.setPen(context_.color(options_.isSelected ? palette.textSecondary : palette.textTertiary));
        painter.drawText(QRectF(right - w, 0, w, height()), Qt::AlignCenter, number);
    }
    if (hasHint()) {
        const QString number = hintText();
        const qreal textWidth = QFontMetricsF(DSFont::xsMedium()).horizontalAdvance(number);
        const QRectF capsule = hintRect();
        const qreal h = capsule.height();
        // A corner radius of half the height gives the capsule fully round ends.
        QPainterPath path;
        path.addRoundedRect(capsule, h / 2, h / 2);
        painter.fillPath(path, withAlpha(context_.color(palette.accentPrimary), 0.12));
        const QColor ink = context_.color(palette.accentText);
        Symbols::paint(painter, QRectF(capsule.left() + 5, capsule.top(), 10, h), QStringLiteral("sparkle"), ink, 10);
        painter.setFont(DSFont::xsMedium());
        painter.setPen(ink);
        // The number starts at 17: padding 5, sparkle 10 and a gap of 2, matching the width
        // hintRect() reserves.
        painter.drawText(QRectF(capsule.left() + 17, capsule.top(), textWidth, h), Qt::AlignCenter, number);
    }
}

// --- PillarFolderRow ---------------------------------------------------------

PillarFolderRow::PillarFolderRow(DesignContext& context, Options options, QWidget* parent)
    : SidebarRow(context, parent), options_(std::move(options))
{
    // A row being renamed is only the place of its name field, which speaks
    // for itself: no choice of the sidebar's is heard before it.
    if (options_.isRenaming)
        design::setAccessibleRole(this, QAccessible::Client);
    else
        setSelectedRow(options_.isSelected);
    setAccessibleName(options_.folder.name);
    setText(options_.folder.name);
    // The handlers are tested when the event comes, so a row may be given none of them.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (options_.onSelect)
            options_.onSelect();
    });
    setOnDoubleClick([this] {
        if (options_.onRename)
            options_.onRename();
    });

    // "chevron.right" turned about its centre by the row's angle, so the
    // turn can be shown between its two ends. Shown under the pointer and
    // while it has the keyboard, in the kit's ring then.
    chevron_ = new SymbolButton(QStringLiteral("chevron.right"), 10,
        [this] { return withAlpha(context_.color(context_.palette().textTertiary), chevronOpacity_); }, this);
    chevron_->setFocusColor(context_.roleColor(&ThemePalette::accentPrimary));
    // The filter reports the chevron's focus changes to hoverChanged(), which shows it for the
    // keyboard even when the pointer is elsewhere.
    chevron_->installEventFilter(this);
    chevron_->setObjectName(QStringLiteral("collapse"));
    chevron_->setFixedSize(20, 20);
    // Names what a press will do, not the present state: a collapsed folder says "Expand".
    chevron_->setAccessibleName((options_.isCollapsed ? QStringLiteral("Expand ") : QStringLiteral("Collapse "))
        + options_.folder.name);
    connect(chevron_, &QAbstractButton::clicked, this, [this] {
        if (options_.onToggleCollapse)
            options_.onToggleCollapse();
    });

    // Only the opacity changes; the chevron is not hidden at 0, so Tab can still reach it and make
    // it appear.
    chevronFade_ = new Motion::Glide(this, context_, 0, DSAnimation::normalAnimation, [this](double value) {
        chevronOpacity_ = value;
        chevron_->update();
    });
    // A quarter turn clockwise while expanded.
    const double turned = options_.isCollapsed ? 0 : 90;
    // With a starting angle given, the row is built at that angle and turns to its own: a
    // collapsed row given 90 turns from 90 to 0. Without one, start and target are equal and
    // nothing turns.
    chevronAngle_ = options_.chevronTurnsFrom.value_or(turned);
    chevron_->setRotation(chevronAngle_);
    chevronTurn_ = new Motion::Glide(this, context_, chevronAngle_, DSAnimation::normalAnimation, [this](double angle) {
        chevronAngle_ = angle;
        chevron_->setRotation(angle);
    });
    chevronTurn_->to(turned);

    addProject_ = new SymbolButton(QStringLiteral("plus"), 12,
        [this] { return withAlpha(context_.color(context_.palette().textTertiary), addProjectOpacity_); }, this);
    addProject_->setObjectName(QStringLiteral("addProject"));
    addProject_->setFixedSize(20, 20);
    addProject_->setAccessibleName(QStringLiteral("Add project to ") + options_.folder.name);
    tooltip(addProject_, QStringLiteral("Add Project"));
    // Unlike the chevron, this button is hidden while faded out, so it can take neither a click
    // nor the keyboard focus until the row offers it.
    addProject_->hide();
    addProjectFade_ = new Motion::Glide(this, context_, 0, DSAnimation::normalAnimation, [this](double value) {
        addProjectOpacity_ = value;
        // Gone once faded out; present (and clickable) while fading in.
        addProject_->setVisible(value > 0 || addProjectFade_->target() > 0);
        addProject_->update();
    });
    connect(addProject_, &QAbstractButton::clicked, this, [this] {
        if (options_.onAddProject)
            options_.onAddProject();
    });

    if (options_.isRenaming) {
        renameField_ = new QLineEdit(options_.renameText, this);
        renameField_->setPlaceholderText(QStringLiteral("Pillar name"));
        renameField_->setAccessibleName(QStringLiteral("Pillar name"));
        renameField_->setFrame(false);
        renameField_->setFont(DSFont::mdMedium());
        styleWidget(renameField_, context_, QStringLiteral("QLineEdit { background: transparent; border: none; color: {textPrimary}; }"));
        // Lets eventFilter() see the field lose the focus.
        renameField_->installEventFilter(this);
        design::endsOnPressOutside(renameField_);
        // The row stores no draft of its own: each edit goes straight to the owner, and Return
        // only asks for the commit.
        connect(renameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (options_.onRenameTextChanged)
                options_.onRenameTextChanged(text);
        });
        connect(renameField_, &QLineEdit::returnPressed, this, [this] {
            if (options_.onCommitRename)
                options_.onCommitRename();
        });
    } else if (options_.onMove) {
        // Offers moving the pillar without a drag, one place at a time: -1 is up and 1 is down. A
        // row being renamed has neither action.
        addAccessibilityAction(this, QAccessible::Button, QStringLiteral("Move up"), [this] { options_.onMove(-1); });
        addAccessibilityAction(this, QAccessible::Button, QStringLiteral("Move down"), [this] { options_.onMove(1); });
    }
    layoutChildren();
}

bool PillarFolderRow::isChevronTurning() const
{
    return chevronTurn_->isRunning();
}

QSize PillarFolderRow::sizeHint() const
{
    return {200, 36};
}

void PillarFolderRow::hoverChanged()
{
    const bool hovered = isHovered();
    // All three must hold, so a row being renamed or one without a handler never offers the plus.
    const bool offersAddProject = hovered && !options_.isRenaming && options_.onAddProject;
    if (offersAddProject)
        addProject_->show();
    // Glides to the new target on every call, so a pointer that comes and goes quickly turns the
    // fade round.
    addProjectFade_->to(offersAddProject ? 1.0 : 0.0);
    chevronFade_->to(hovered || chevron_->hasFocus() ? 1.0 : 0.0);
    update();
}

// Room for both buttons is kept even while they are invisible, so the name does not shift on
// hover. The right side takes 6 + 2 + 20 + 8 + 20 + 8 = 64: in a row 240 wide the name runs from
// 34 to 176.
QRectF PillarFolderRow::nameRect() const
{
    const qreal left = rowPadding + iconFrame + gap;
    const qreal right = width() - rowPadding - 2 - 20 - gap - 20 - gap;
    return QRectF(left, 4, std::max<qreal>(0, right - left), height() - 8);
}

void PillarFolderRow::layoutChildren()
{
    const QRectF name = nameRect();
    const QFontMetricsF metrics(DSFont::mdMedium());
    const qreal nameWidth = options_.isRenaming ? name.width()
                                                : std::min<qreal>(name.width(), metrics.horizontalAdvance(options_.folder.name));
    // The chevron follows the end of the name: in a row 240 wide, a name 60 wide puts it at 34 +
    // 60 + 8 = 102. A long name stops at 176, so the chevron sits at 184 and ends at 204, 8 before
    // the plus at 212. During a rename the field fills the whole space, which puts the chevron at
    // that last place.
    chevron_->move(int(name.left() + nameWidth + gap), (height() - 20) / 2);
    addProject_->move(width() - rowPadding - 2 - 20, (height() - 20) / 2);
    if (renameField_)
        renameField_->setGeometry(name.toRect());
}

void PillarFolderRow::resizeEvent(QResizeEvent* event)
{
    layoutChildren();
    setToolTip(options_.isRenaming ? QString()
                                   : TruncationHelp::help(options_.folder.name, DSFont::mdMedium(), nameRect().width()));
    SidebarRow::resizeEvent(event);
}

void PillarFolderRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const ThemePalette palette = context_.palette();
    // A row being renamed shows the hover fill, never the selection. The
    // fill covers the whole padded row, as the pillar's drop target does.
    const QRectF body = QRectF(rect());
    paintRowBackground(painter, body, context_, options_.isSelected && !options_.isRenaming,
        isHovered() || options_.isRenaming, isTargeted());
    if (hasFocus())
        design::paintFocusRing(painter, body, context_, radius);
    Symbols::paint(painter, QRectF(rowPadding, 0, iconFrame, height()),
        options_.isCollapsed ? QStringLiteral("folder") : QStringLiteral("folder.fill"),
        context_.color(palette.accentPrimary), 16);
    // The name field stands here with a transparent background, so a name painted beneath would
    // show through.
    if (options_.isRenaming)
        return;
    const QRectF name = nameRect();
    painter.setFont(DSFont::mdMedium());
    painter.setPen(context_.color(options_.isSelected ? palette.accentText : palette.textPrimary));
    painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
        TruncationHelp::line(options_.folder.name, DSFont::mdMedium(), name.width()));
}

// Only watches: each event is still passed on, so the chevron and the field handle their focus as
// usual.
bool PillarFolderRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == chevron_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        hoverChanged();
    // The call is queued because ending a rename may rebuild the list and delete the field while
    // it is still handling this very event. Being bound to the row, the queued call is dropped if
    // the row goes first.
    if (watched == renameField_ && event->type() == QEvent::FocusOut && options_.onRenameFocusLost) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // A menu or another window taking the focus for a moment is no
        // decision about the name.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            QMetaObject::invokeMethod(this, [this] { options_.onRenameFocusLost(); }, Qt::QueuedConnection);
    }
    return SidebarRow::eventFilter(watched, event);
}

// The menu belongs to the given parent, and the caller decides when it is deleted. Both items are
// present even when refused, so the reason can be read from them.
QMenu* PillarFolderRow::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pillarRowMenu"));
    // The items hold their own copies: a rename builds the list again, and
    // this row with it, while the item is still being chosen.
    addRefusableAction(menu, context_, QStringLiteral("pencil"), QStringLiteral("Rename"), options_.renameRefusal,
        [run = options_.onRename] {
            if (run)
                run();
        });
    menu->addSeparator();
    addRefusableAction(
        menu, context_, QStringLiteral("trash"), QStringLiteral("Delete"), options_.deleteRefusal,
        [run = options_.onDelete] {
            if (run)
                run();
        },
        true);
    return menu;
}

void PillarFolderRow::contextMenuEvent(QContextMenuEvent* event)
{
    // Not the row's child: the row goes when the list is built again, which
    // choosing an item can do while the menu is still busy with the click.
    QMenu* menu = makeContextMenu(window());
    // The parent is the window, which outlives the menu, so without this each right click would
    // leave another menu behind.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    holdHoverWhileOpen(menu);
    design::popupContextMenu(menu, event);
}

// The refusal both disables the item and becomes its help text. Having a value is what counts:
// even an empty string disables the item, while no value leaves it enabled with empty help.
void addRefusableAction(QMenu* menu, const DesignContext& context, const QString& symbol, const QString& text,
    const std::optional<QString>& refusal, std::function<void()> run, bool destructive)
{
    menus::MenuItem item = menus::MenuItem::button(text, symbol, std::move(run));
    item.isEnabled = !refusal.has_value();
    item.help = refusal.value_or(QString());
    item.isDestructive = destructive;
    menus::MenuItems::fill(*menu, {item}, &context);
}

}  // namespace wendril::sidebar
