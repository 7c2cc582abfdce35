#include "design/Surfaces.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Symbols.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QStyleOption>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

namespace wendril::design {

namespace {

// A hairline drawn over `fill`, as the opaque colour it gives there.
QColor over(const QColor& line, const QColor& fill)
{
    const double a = line.alphaF();
    return QColor::fromRgbF(float(line.redF() * a + fill.redF() * (1 - a)),
        float(line.greenF() * a + fill.greenF() * (1 - a)), float(line.blueF() * a + fill.blueF() * (1 - a)));
}

void setTexts(QPalette& palette, const DesignContext& context)
{
    const ThemePalette& roles = context.palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(role, context.color(roles.textPrimary));
        palette.setColor(QPalette::Disabled, role, context.color(roles.textDisabled));
    }
    palette.setColor(QPalette::PlaceholderText, context.color(roles.textTertiary));
    palette.setColor(QPalette::Highlight, context.color(roles.accentPrimary));
    palette.setColor(QPalette::HighlightedText, context.color(roles.textOnAccent));
    palette.setColor(QPalette::Link, context.color(roles.accentText));
    palette.setColor(QPalette::ToolTipBase, context.color(roles.bgPrimary));
    palette.setColor(QPalette::ToolTipText, context.color(roles.textPrimary));
}

void setLines(QPalette& palette, const QColor& line)
{
    for (const QPalette::ColorRole role :
        {QPalette::Mid, QPalette::Dark, QPalette::Light, QPalette::Midlight, QPalette::Shadow})
        palette.setColor(role, line);
}

QString css(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

}  // namespace

QPalette menuPalette(const DesignContext& context)
{
    const ThemePalette& roles = context.palette();
    const QColor fill = context.color(roles.bgElevated);
    QPalette palette;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::AlternateBase, QPalette::Button})
        palette.setColor(role, fill);
    // The style paints a menu's card in its base a little lighter (by 8 %):
    // that much darker here, so the card comes out in the token.
    palette.setColor(QPalette::Base, fill.darker(108));
    setTexts(palette, context);
    setLines(palette, over(context.color(roles.borderDefault), fill));
    return palette;
}

QPalette windowPalette(const DesignContext& context)
{
    const ThemePalette& roles = context.palette();
    const QColor fill = context.color(roles.bgPrimary);
    QPalette palette;
    palette.setColor(QPalette::Window, fill);
    palette.setColor(QPalette::Base, over(context.color(roles.bgInput), fill));
    palette.setColor(QPalette::AlternateBase, context.color(roles.bgSecondary));
    palette.setColor(QPalette::Button, context.color(roles.bgElevated));
    setTexts(palette, context);
    setLines(palette, over(context.color(roles.borderDefault), fill));
    return palette;
}

QPalette tooltipPalette(const DesignContext& context)
{
    QPalette palette = windowPalette(context);
    palette.setColor(QPalette::Base, context.color(context.palette().bgPrimary));
    return palette;
}

SurfaceScheme::SurfaceScheme(const DesignContext& context, QObject* parent) : QObject(parent), context_(context)
{
    // The application's palette is the scheme's while this lives, so a plain
    // control (a date field, a spin box) in any window, popovers included, is
    // drawn in the scheme; the one it had before comes back after.
    connect(this, &QObject::destroyed, qApp, [before = QApplication::palette()] { QApplication::setPalette(before); });
    // Auto follows the scheme of the platform's palette, which this hides.
    ColorSchemes::rememberPlatformPalette(QApplication::palette());
    apply();
    connect(&context, &DesignContext::appearanceChanged, this, &SurfaceScheme::apply);
}

void SurfaceScheme::apply()
{
    // The style first: making it the application's resets the palettes.
    ScrollBarStyle& style = ScrollBarStyle::installed();
    style.setColors(ScrollBarStyle::colorsOf(context_));
    // Then the application's, which drops every class's palette set before.
    QApplication::setPalette(windowPalette(context_));
    const QPalette menu = menuPalette(context_);
    const QPalette window = windowPalette(context_);
    for (const char* name : menuClasses)
        QApplication::setPalette(menu, name);
    for (const char* name : windowClasses)
        QApplication::setPalette(window, name);
    QToolTip::setPalette(tooltipPalette(context_));
    QToolTip::setFont(DSFont::smRegular());
    // The kit's icon buttons draw their focus ring in the palette's highlight.
    QPalette buttons = QApplication::palette();
    buttons.setColor(QPalette::Highlight, context_.color(context_.palette().accentPrimary));
    QApplication::setPalette(buttons, "wendril::design::SymbolButton");
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->inherits("QScrollBar"))
            widget->update();
    // Every window, those not shown yet included (the menu bar's menus, a
    // window hidden), takes the new colours too; one with colours of its own
    // sets them again itself (`colourMenu`, `colourPopup`).
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->isWindow() && !widget->testAttribute(Qt::WA_SetPalette)) {
            QEvent change(QEvent::ApplicationPaletteChange);
            QCoreApplication::sendEvent(widget, &change);
        }
    }
}

ScrollBarStyle::Colors ScrollBarStyle::colorsOf(const DesignContext& context)
{
    QColor handle = context.color(context.palette().textTertiary);
    handle.setAlphaF(handle.alphaF() * 0.75f);
    return {handle, context.color(context.palette().textSecondary)};
}

ScrollBarStyle::ScrollBarStyle(QStyle* base) : QProxyStyle(base)
{
    setObjectName(baseStyle()->objectName());
}

ScrollBarStyle& ScrollBarStyle::installed()
{
    if (auto* style = qobject_cast<ScrollBarStyle*>(QApplication::style()))
        return *style;
    // Over a fresh copy of the platform's style: the application deletes the
    // style it had.
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    auto* style = new ScrollBarStyle(base);
    QApplication::setStyle(style);
    return *style;
}

namespace {

// Whether the menu offers no item that can be chosen: every one it shows is
// disabled (or it shows none).
bool offersNoChoice(const QMenu* menu)
{
    const QList<QAction*> actions = menu->actions();
    return std::none_of(actions.begin(), actions.end(),
        [](const QAction* action) { return action->isVisible() && !action->isSeparator() && action->isEnabled(); });
}

}  // namespace

int ScrollBarStyle::styleHint(
    StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const
{
    // Left to the platform's style, the keys skip disabled items: in a menu
    // of nothing else they reach none, so the arrows and Return do nothing
    // and a screen reader hears nothing of it, only Escape closing it.
    // Elsewhere the keys still go from one item that can be chosen to the next.
    if (hint == SH_Menu_AllowActiveAndDisabled) {
        if (const auto* menu = qobject_cast<const QMenu*>(widget); menu && offersNoChoice(menu))
            return 1;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void ScrollBarStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuItem && item && (item->state & State_Selected) && !(item->state & State_Enabled)) {
        // The disabled item the keys are on (see styleHint), which the
        // platform's style draws as any other disabled one: a faint band of
        // the highlight under its dimmed text.
        QColor band = item->palette.color(QPalette::Active, QPalette::Highlight);
        band.setAlphaF(0.25f);
        painter->fillRect(item->rect, band);
        QStyleOptionMenuItem plain = *item;
        plain.state &= ~State_Selected;
        QProxyStyle::drawControl(element, &plain, painter, widget);
        return;
    }
    if (element == CE_MenuBarItem && item && (item->state & State_Selected) && !(item->state & State_Sunken) && widget
        && widget->hasFocus()) {
        // In keyboard mode the bar holds the keyboard and its current title
        // is selected, which the platform's style draws as nothing.
        QStyleOptionMenuItem active = *item;
        active.state |= State_Sunken;
        QProxyStyle::drawControl(element, &active, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect ScrollBarStyle::subControlRect(
    ComplexControl control, const QStyleOptionComplex* option, SubControl sub, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const QRect whole = bar->rect;
    const int length = horizontal ? whole.width() : whole.height();
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handle = range > 0 ? int(qint64(length) * bar->pageStep / (range + bar->pageStep)) : length;
    handle = std::clamp(handle, std::min(length, pixelMetric(PM_ScrollBarSliderMin, bar, widget)), length);
    const int start = sliderPositionFromValue(
        bar->minimum, bar->maximum, bar->sliderPosition, length - handle, bar->upsideDown);
    const auto span = [&](int from, int size) {
        return horizontal ? QRect(whole.left() + from, whole.top(), size, whole.height())
                          : QRect(whole.left(), whole.top() + from, whole.width(), size);
    };
    switch (sub) {
    case SC_ScrollBarGroove: return whole;
    case SC_ScrollBarSlider: return span(start, handle);
    case SC_ScrollBarSubPage: return span(0, start);
    case SC_ScrollBarAddPage: return span(start + handle, length - start - handle);
    default: return {};
    }
}

QStyle::SubControl ScrollBarStyle::hitTestComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, const QPoint& at, const QWidget* widget) const
{
    if (control != CC_ScrollBar || !qstyleoption_cast<const QStyleOptionSlider*>(option))
        return QProxyStyle::hitTestComplexControl(control, option, at, widget);
    for (const SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
        if (subControlRect(control, option, sub, widget).contains(at))
            return sub;
    return SC_None;
}

void ScrollBarStyle::drawComplexControl(
    ComplexControl control, const QStyleOptionComplex* option, QPainter* painter, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    if (bar->maximum <= bar->minimum || !(bar->state & State_Enabled))
        return;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // Inside the track, 3 across and 2 along.
    const QRectF handle = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget))
                              .adjusted(horizontal ? 2 : 3, horizontal ? 3 : 2, horizontal ? -2 : -3, horizontal ? -3 : -2);
    if (handle.isEmpty())
        return;
    const bool active = (bar->activeSubControls & SC_ScrollBarSlider)
        && (bar->state & (State_MouseOver | State_Sunken));
    const double radius = std::min(handle.width(), handle.height()) / 2;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(active ? colors_.active : colors_.handle);
    painter->drawRoundedRect(handle, radius, radius);
    painter->restore();
}

namespace {

// The list's rows as the style sheet draws them, the current value marked
// with a check in the leading column, as the menus mark theirs: the row
// under the pointer wears the accent too, and only the check says which is
// set.
class DropDownRows : public QStyledItemDelegate {
public:
    DropDownRows(DesignContext& context, QComboBox* box) : QStyledItemDelegate(box), context_(context), box_(box) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (index.row() != box_->currentIndex())
            return;
        const ThemePalette& roles = context_.palette();
        const QColor ink = option.state & QStyle::State_Selected ? context_.color(roles.textOnAccent)
                                                                 : context_.color(roles.textPrimary);
        const QRectF mark(option.rect.left() + DropDown::checkInset, option.rect.center().y() - 5.0, 10, 10);
        Symbols::paint(*painter, mark, QStringLiteral("checkmark"), ink, 10);
    }

private:
    DesignContext& context_;
    QComboBox* box_;
};

}  // namespace

DropDown::DropDown(DesignContext& context, QWidget* parent) : QComboBox(parent), context_(context)
{
    // Rows drawn by the style sheet: the style's own menu rows would ignore
    // it and draw the platform's grey list.
    setItemDelegate(new DropDownRows(context_, this));
    setFont(DSFont::baseRegular());
    view()->setFont(DSFont::baseRegular());
    restyle();
    ringWhileFocused(this, context_, 5);
    connect(&context_, &DesignContext::appearanceChanged, this, &DropDown::restyle);
}

void DropDown::restyle()
{
    const ThemePalette& roles = context_.palette();
    setStyleSheet(QStringLiteral("QComboBox { color: %1; background: %2; border: 1px solid %3; "
                                 "border-radius: 5px; padding: 2px 8px; }"
                                 "QComboBox::drop-down { border: none; width: 16px; }"
                                 "QComboBox QAbstractItemView { color: %1; background: %4; "
                                 "border: 1px solid %7; padding: 4px; outline: 0; "
                                 "selection-background-color: %5; selection-color: %6; }"
                                 "QComboBox QAbstractItemView::item { min-height: 24px; padding: 0 8px 0 %8px; "
                                 "border-radius: 4px; color: %1; }"
                                 "QComboBox QAbstractItemView::item:selected, "
                                 "QComboBox QAbstractItemView::item:hover { background: %5; color: %6; }")
                      .arg(css(context_.color(roles.textPrimary)), css(context_.color(roles.bgInput)),
                          css(context_.color(roles.borderSubtle)), css(context_.color(roles.bgElevated)),
                          css(context_.color(roles.accentPrimary)), css(context_.color(roles.textOnAccent)),
                          css(context_.color(roles.borderDefault)))
                      .arg(checkColumn));
    // The list's window is the toolkit's own: its frame takes the card's
    // colour, not the platform's.
    if (QWidget* list = view()->window(); list && list != window())
        list->setPalette(menuPalette(context_));
}

QMessageBox* askQuestion(QWidget* parent, const Question& question)
{
    // Its colours are the ones `SurfaceScheme` gives every question.
    auto* box = new QMessageBox(question.icon, question.title, question.title, QMessageBox::NoButton, parent);
    if (!question.detail.isEmpty())
        box->setInformativeText(question.detail);
    return box;
}

namespace {

QString& lastChosenFolder()
{
    static QString folder;
    return folder;
}

// Where the last chooser chose, or else the documents folder (the home
// folder without one), as Export's.
QString fileDialogFolder()
{
    if (const QString& last = lastChosenFolder(); !last.isEmpty() && QDir(last).exists())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists())
        return documents;
    return QDir::homePath();
}

}  // namespace

QFileDialog* fileDialog(QWidget* parent, const QString& caption)
{
    // The desktop's own dialog would keep the desktop's colours.
    auto* dialog = new QFileDialog(parent, caption);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Left alone it opens in the folder the program was started from.
    dialog->setDirectory(fileDialogFolder());
    QObject::connect(dialog, &QFileDialog::accepted, dialog, [dialog] {
        const QStringList chosen = dialog->selectedFiles();
        if (chosen.isEmpty())
            return;
        const QFileInfo first(chosen.constFirst());
        lastChosenFolder() = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
    });
    return dialog;
}

QString linkNotOpenedDetail(const QUrl& url)
{
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        return QStringLiteral("Nothing on this computer opens %1. Install a program for it, or find it at: %2")
            .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(path));
    }
    return QStringLiteral("Nothing on this computer opens %1 links. Install a web browser, or copy the address: %2")
        .arg(url.scheme(), url.toDisplayString());
}

bool openLink(QWidget* from, const QUrl& url, const std::function<bool(const QUrl&)>& open)
{
    const bool opened = open ? open(url) : QDesktopServices::openUrl(url);
    if (opened)
        return true;
    QWidget* over = from ? from->window() : QApplication::activeWindow();
    const QString& title = url.isLocalFile() ? fileNotOpenedTitle : linkNotOpenedTitle;
    QMessageBox* box = askQuestion(over, {QMessageBox::Warning, title, linkNotOpenedDetail(url)});
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->addButton(QMessageBox::Ok);
    box->open();
    return false;
}

}  // namespace wendril::design
