/*
 * Builds and paints the parts the pickers share, and wires up their keys, highlight and popover.
 * presentPicker() makes the popover, lets the caller build the picker around a dismiss callback,
 * and opens it. The rows take no keyboard focus, so keys come in through monitors instead. A row
 * is highlighted from outside with setHighlighted(), which updates both its fill and its
 * accessible state, and followHighlight() ties the highlighted row to the search field.
 */
#include "pickers/PickerFrame.h"

#include "design/AccessibilityActions.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EventMonitors.h"
#include "design/FocusRing.h"
#include "design/Popover.h"
#include "design/RoleColours.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "pickers/PickerFocus.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace wendril::pickers {

HoverablePickerRow::HoverablePickerRow(design::DesignContext& context, const QString& icon, design::ColorFn iconColor,
    const QString& label, design::ColorFn labelColor, QWidget* parent)
    : QAbstractButton(parent), context_(context), icon_(icon), iconColor_(std::move(iconColor)),
      labelColor_(std::move(labelColor)), fade_(new QVariantAnimation(this))
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // The keyboard stays with the search field or the picker, and a click on a row does not take
    // it away. The arrows' position shows as the highlight, not as focus.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(32);
    // Read the same before the highlight first comes to it as after.
    refreshSelected();
    fade_->setStartValue(0.0);
    fade_->setEndValue(0.0);
    connect(fade_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&context_, &design::DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void HoverablePickerRow::setTrailingText(const QString& text)
{
    trailing_ = text;
    update();
}

void HoverablePickerRow::setTrailingSymbol(const QString& symbol)
{
    trailingSymbol_ = symbol;
    update();
}

void HoverablePickerRow::setPathPrefix(const QString& prefix)
{
    prefix_ = prefix;
    update();
}

void HoverablePickerRow::setCheckmark(bool shown)
{
    checkmark_ = shown;
    refreshSelected();
    update();
}

void HoverablePickerRow::setSelectedReads(SelectedReads reads)
{
    selectedReads_ = reads;
    refreshSelected();
}

void HoverablePickerRow::refreshSelected()
{
    // A row of a choice of one reads as such whether or not it is the one
    // chosen, and whether or not the highlight is on it: its role never
    // changes under the arrows.
    if (selectedReads_ == SelectedReads::Choice)
        design::setAccessibleRole(this, QAccessible::RadioButton);
    // In a choice the checkmark is the selected state and the highlight is kept apart from it; in
    // other rows the highlight itself reads as selected. That is why setHighlighted() and
    // setCheckmark() both come through here.
    design::setAccessibleSelectedIsHighlight(this, selectedReads_ != SelectedReads::Choice);
    design::setAccessibleSelected(this, selectedReads_ == SelectedReads::Choice ? checkmark_ : highlighted_);
}

void HoverablePickerRow::setHighlighted(bool highlighted)
{
    // A repeated call with the same value stops here, before it can touch the fade again.
    if (highlighted == highlighted_)
        return;
    highlighted_ = highlighted;
    refreshSelected();
    refreshFill();
}

double HoverablePickerRow::fillAmount() const
{
    return fade_->currentValue().toDouble();
}

void HoverablePickerRow::refreshFill()
{
    // The highlight fills the row in any case, the pointer only where fillsOnHover_ is set. Square
    // rows get a duration of 0, so their fill changes without a fade.
    const double target = highlighted_ || (fillsOnHover_ && hovered_) ? 1.0 : 0.0;
    design::fadeTo(fade_, target, square_ ? 0 : context_.duration(design::DSAnimation::fastAnimation.milliseconds));
    update();
}

void HoverablePickerRow::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // Recorded even when hover does not fill the row, so that hovered_ is right whenever
    // refreshFill() next runs. The owner's onHoverChange is optional.
    hovered_ = true;
    if (fillsOnHover_)
        refreshFill();
    if (onHoverChange)
        onHoverChange(true);
}

void HoverablePickerRow::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    if (fillsOnHover_)
        refreshFill();
    if (onHoverChange)
        onHoverChange(false);
}

QSize HoverablePickerRow::sizeHint() const
{
    return {pickerWidth, 32};
}

// Shares out the width between the icon and the marks on the right. The 22 taken off for the
// checkmark and the 18 for the symbol must match paintEvent(), or the label would run under them.
// At width 300 with only a checkmark, the label runs from 40 (margin 12, icon 20, gap 8) to 266.
HoverablePickerRow::TextPlaces HoverablePickerRow::textPlaces() const
{
    TextPlaces places;
    double x = 12 + 28;
    double right = width() - 12;
    if (checkmark_)
        right -= 22;
    if (!trailingSymbol_.isEmpty())
        right -= 18;
    if (!trailing_.isEmpty())
        right -= QFontMetricsF(design::DSFont::smRegular()).horizontalAdvance(trailing_) + 8;
    if (!prefix_.isEmpty()) {
        const QFontMetricsF metrics(design::DSFont::mdRegular());
        // The prefix gets at most half of the free width, so a long one cannot crowd out the
        // label: with 226 free it stops at 113. Eliding in the middle keeps the closing arrow in
        // view.
        places.prefix = metrics.elidedText(prefix_ + QStringLiteral(" \u203A"), Qt::ElideMiddle, std::max(0.0, (right - x) / 2));
        const double width = metrics.horizontalAdvance(places.prefix);
        places.prefixRect = QRectF(x, 0, width, height());
        x += width + 4;
    }
    places.labelRect = QRectF(x, 0, std::max(0.0, right - x), height());
    return places;
}

void HoverablePickerRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = context_.palette();
    if (const double amount = fillAmount(); amount > 0) {
        QColor fill = context_.color(palette.bgElevated);
        // Scales the colour's own alpha instead of replacing it, so a translucent palette colour
        // stays translucent at full fill.
        fill.setAlphaF(float(fill.alphaF() * amount));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        if (square_)
            painter.drawRect(rect());
        else
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
    }
    design::Symbols::paint(painter, QRectF(12, 0, 20, height()), icon_, iconColor_(), 14);
    // The marks are placed from the right edge inwards: checkmark (14 and a gap of 8), symbol (10
    // and a gap of 8), then the trailing text.
    double right = width() - 12;
    if (checkmark_) {
        design::Symbols::paint(painter, QRectF(right - 14, 0, 14, height()), QStringLiteral("checkmark"),
            context_.color(palette.accentPrimary), 12);
        right -= 22;
    }
    if (!trailingSymbol_.isEmpty()) {
        design::Symbols::paint(
            painter, QRectF(right - 10, 0, 10, height()), trailingSymbol_, context_.color(palette.textTertiary), 10);
        right -= 18;
    }
    if (!trailing_.isEmpty()) {
        painter.setFont(design::DSFont::smRegular());
        painter.setPen(context_.color(palette.textTertiary));
        const double width = QFontMetricsF(painter.font()).horizontalAdvance(trailing_);
        painter.drawText(QRectF(right - width, 0, width, height()), Qt::AlignVCenter | Qt::AlignRight, trailing_);
    }
    const TextPlaces places = textPlaces();
    if (!places.prefix.isEmpty()) {
        painter.setFont(design::DSFont::mdRegular());
        painter.setPen(context_.color(palette.textTertiary));
        painter.drawText(places.prefixRect, Qt::AlignVCenter | Qt::AlignLeft, places.prefix);
    }
    painter.setFont(design::DSFont::mdMedium());
    painter.setPen(labelColor_());
    const QString shown = design::TruncationHelp::line(text(), painter.font(), places.labelRect.width());
    painter.drawText(places.labelRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
    // A label cut short shows in full as the row's help.
    if (const QString help = design::TruncationHelp::help(text(), painter.font(), places.labelRect.width());
        toolTip() != help)
        setToolTip(help);
}

PickerDivider::PickerDivider(design::DesignContext& context, QWidget* parent) : QWidget(parent), context_(context)
{
    setFixedHeight(1);
}

void PickerDivider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), context_.color(context_.palette().borderSubtle));
}

PickerSectionLabel::PickerSectionLabel(design::DesignContext& context, const QString& title, QWidget* parent)
    : QWidget(parent), context_(context), title_(title)
{
    setFixedHeight(28);
    setAccessibleName(title);
}

void PickerSectionLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(design::DSFont::xsMedium());
    painter.setPen(context_.color(context_.palette().textTertiary));
    // In the fixed height of 28 the text box runs from 8 to 24, so the title sits closer to what
    // follows it than to what comes before.
    painter.drawText(QRectF(12, 8, width() - 24, height() - 12), Qt::AlignLeft | Qt::AlignVCenter, title_);
}

// The pointers returned all lie in one widget tree: the field and the button are deleted with
// header.widget, which belongs to parent. The close button is not connected to anything here, so
// the caller has to do that.
SearchHeader makeSearchHeader(design::DesignContext& context, const QString& icon, const QString& placeholder,
    const QString& closeName, QWidget* parent, int iconSize)
{
    SearchHeader header;
    header.widget = new QWidget(parent);
    header.widget->setFixedHeight(36);
    auto* row = new QHBoxLayout(header.widget);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new design::SymbolView(icon, iconSize, context.roleColor(&ThemePalette::textTertiary)));
    header.field = new QLineEdit(header.widget);
    header.field->setFrame(false);
    header.field->setPlaceholderText(placeholder);
    header.field->setAccessibleName(placeholder);
    header.field->setFont(design::DSFont::mdRegular());
    header.field->setAttribute(Qt::WA_MacShowFocusRect, false);
    design::colourWidget(header.field, context,
        {{QPalette::Base, design::Role::clear()}, {QPalette::Text, &ThemePalette::textPrimary},
            {QPalette::PlaceholderText, &ThemePalette::textTertiary}});
    design::ringTextWhileFocused(header.field, context, 4);
    row->addWidget(header.field, 1);
    header.close = new design::SymbolButton(QStringLiteral("xmark"), 10, context.roleColor(&ThemePalette::textTertiary));
    header.close->setFixedSize(20, 20);
    header.close->setAccessibleName(closeName);
    header.close->setCursor(Qt::PointingHandCursor);
    header.close->setToolTip(QStringLiteral("Close"));
    row->addWidget(header.close);
    return header;
}

// Listens on the whole application, so it hears modifiers whichever widget has the keyboard. The
// callback is called without a check and must not be empty.
ModifierMonitor::ModifierMonitor(std::function<void(Qt::KeyboardModifiers)> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed))
{
    qApp->installEventFilter(this);
}

ModifierMonitor::~ModifierMonitor()
{
    qApp->removeEventFilter(this);
}

bool ModifierMonitor::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // One press can come through here more than once, as Qt offers an unaccepted key to the parent
    // widgets in turn, so the callback must bear hearing the same state again. Alt and Meta report
    // too, though modifiersAfterKey() passes on only Shift and Ctrl.
    if (key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control || key->key() == Qt::Key_Alt
        || key->key() == Qt::Key_Meta)
        changed_(modifiersAfterKey(key->key(), event->type() == QEvent::KeyPress, key->modifiers()));
    return false;
}

// The QPointer covers only the checks made here. The handler is called even once the picker is
// gone, so what it captures has to last as long as the monitor or be guarded itself.
std::unique_ptr<design::EventMonitor> pickerKeyMonitor(QWidget* picker, std::function<bool(QKeyEvent* event)> handler)
{
    return design::EventMonitor::keyDown(
        [picker = QPointer<QWidget>(picker), handler = std::move(handler)](QKeyEvent* event, QWidget*) {
            // A picker that is itself in a popup window (a month calendar
            // under a date field) keeps its keys; any other popup over it
            // takes them.
            if (QWidget* popup = QApplication::activePopupWidget(); popup && (!picker || popup != picker->window()))
                return false;
            // Return on a button of the picker that Tab reached (its close
            // button) presses it, as Space does, rather than choose the
            // row highlighted.
            auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            if (event->key() == Qt::Key_Return && button && picker && picker->isAncestorOf(button)
                && (button->focusPolicy() & Qt::TabFocus) && button->isEnabled()) {
                // The click may close the picker, so nothing of it is touched afterwards.
                button->click();
                return true;
            }
            return handler(event);
        });
}

// Stops a monitor at once but deletes it later, so that it can be called from the monitor's own
// handler; deleting it there would destroy the function still running. The filter is removed by
// hand because the object lives on until the event loop gets to it. The caller's pointer is left
// null, so a second call does nothing.
void retireMonitor(std::unique_ptr<design::EventMonitor>& monitor)
{
    if (!monitor)
        return;
    design::EventMonitor* leaving = monitor.release();
    qApp->removeEventFilter(leaving);
    leaving->deleteLater();
}

void paintPickerCard(QWidget& picker, const design::DesignContext& context)
{
    QPainter painter(&picker);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(context.color(context.palette().bgPrimary));
    painter.drawRoundedRect(QRectF(picker.rect()), design::Popover::radius - 1, design::Popover::radius - 1);
}

void followHighlight(QLineEdit* field, const std::vector<HoverablePickerRow*>& rows)
{
    // Before the field has the keyboard (the picker opening with a row
    // highlighted), the field is what is heard first.
    HoverablePickerRow* highlighted = nullptr;
    // Null rows are passed over, and if several are highlighted the last one counts. With none, or
    // without focus in the field, nulls are passed on below.
    for (HoverablePickerRow* row : rows)
        if (row && row->isHighlighted() && field && field->hasFocus())
            highlighted = row;
    design::setAccessibleHighlightFollowed(field, highlighted ? highlighted->parentWidget() : nullptr, highlighted);
}

// The popover is made before the picker, since the dismiss callback given to make has to reach it.
// make must return a widget, not null. The popover deletes itself after closing, so a caller that
// keeps the returned pointer needs a QPointer.
design::Popover* presentPicker(design::DesignContext& context, QWidget* anchor,
    const std::function<QWidget*(std::function<void()> dismiss)>& make, const design::ShadowStyle& shadow)
{
    auto* popover = new design::Popover(context, nullptr, anchor ? anchor->window() : nullptr);
    popover->setShadow(shadow);
    // A picker may call dismiss after the popover has been deleted; the guard is null by then and
    // the call does nothing.
    QPointer<design::Popover> guard(popover);
    QWidget* picker = make([guard] {
        if (guard)
            guard->hide();
    });
    popover->setContent(picker);
    // A picker that holds the keyboard itself (no search field) takes it
    // from the popover.
    if (picker->focusPolicy() != Qt::NoFocus)
        popover->setFocusProxy(picker);
    // Connected before open(), so that no close can come too early to be noticed.
    QObject::connect(popover, &design::Popover::closed, popover, &QObject::deleteLater);
    popover->open(anchor);
    return popover;
}

}  // namespace wendril::pickers
