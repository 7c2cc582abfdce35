#include "design/Surfaces.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDesktopServices>
#include <QStyledItemDelegate>
#include <QToolTip>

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
    apply();
    connect(&context, &DesignContext::appearanceChanged, this, &SurfaceScheme::apply);
}

void SurfaceScheme::apply()
{
    const QPalette menu = menuPalette(context_);
    const QPalette window = windowPalette(context_);
    for (const char* name : menuClasses)
        QApplication::setPalette(menu, name);
    for (const char* name : windowClasses)
        QApplication::setPalette(window, name);
    QToolTip::setPalette(tooltipPalette(context_));
    QToolTip::setFont(DSFont::smRegular());
    // Windows built before (the menu bar's menus) take the new colours too.
    const auto isSurface = [](const QWidget* widget) {
        for (const char* name : menuClasses)
            if (widget->inherits(name))
                return true;
        for (const char* name : windowClasses)
            if (widget->inherits(name))
                return true;
        return false;
    };
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->isWindow() && !widget->testAttribute(Qt::WA_SetPalette) && isSurface(widget)) {
            QEvent change(QEvent::ApplicationPaletteChange);
            QCoreApplication::sendEvent(widget, &change);
        }
    }
}

DropDown::DropDown(DesignContext& context, QWidget* parent) : QComboBox(parent), context_(context)
{
    // Rows drawn by the style sheet: the style's own menu rows would ignore
    // it and draw the platform's grey list.
    setItemDelegate(new QStyledItemDelegate(this));
    setFont(DSFont::baseRegular());
    view()->setFont(DSFont::baseRegular());
    restyle();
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
                                 "QComboBox QAbstractItemView::item { min-height: 24px; padding: 0 8px; "
                                 "border-radius: 4px; color: %1; }"
                                 "QComboBox QAbstractItemView::item:selected, "
                                 "QComboBox QAbstractItemView::item:hover { background: %5; color: %6; }")
                      .arg(css(context_.color(roles.textPrimary)), css(context_.color(roles.bgInput)),
                          css(context_.color(roles.borderSubtle)), css(context_.color(roles.bgElevated)),
                          css(context_.color(roles.accentPrimary)), css(context_.color(roles.textOnAccent)),
                          css(context_.color(roles.borderDefault))));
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

QString linkNotOpenedDetail(const QUrl& url)
{
    return QStringLiteral("Nothing on this computer opens %1 links. Install a web browser, or copy the address: %2")
        .arg(url.scheme(), url.toDisplayString());
}

bool openLink(QWidget* from, const QUrl& url, const std::function<bool(const QUrl&)>& open)
{
    const bool opened = open ? open(url) : QDesktopServices::openUrl(url);
    if (opened)
        return true;
    QWidget* over = from ? from->window() : QApplication::activeWindow();
    QMessageBox* box = askQuestion(over, {QMessageBox::Warning, linkNotOpenedTitle, linkNotOpenedDetail(url)});
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->addButton(QMessageBox::Ok);
    box->open();
    return false;
}

}  // namespace wendril::design
