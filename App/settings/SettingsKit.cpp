/*
 * Provides the small widgets and styling helpers that the settings sections are built from.
 * Colours are held as functions, not values, so a widget can ask for them again when the
 * appearance changes: painted widgets just repaint, while RoleLabel and KitButton rebuild their
 * style sheet in restyle(). toggleDisclosure() stands apart: it runs a caller's change to a
 * section and animates between the pictures before and after it.
 */
#include "settings/SettingsKit.h"

#include "design/Boxes.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Motion.h"
#include "design/RoleColours.h"
#include "design/Symbols.h"
#include "utilities/ObservedPreferences.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace wendril::settings {

QString cssColor(const QColor& color)
{
    // Drops the alpha; a translucent colour needs cssRgba().
    return color.name(QColor::HexRgb);
}

QString cssRgba(const QColor& color)
{
    // Alpha is written as a fraction with three decimals, so an alpha of 128 out of 255 becomes
    // "0.502". QString::number() uses a point in every locale, which the style sheet needs.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(QString::number(color.alphaF(), 'f', 3));
}

RoleLabel::RoleLabel(
    design::DesignContext& context, const QString& text, const QFont& font, ColorFn color, QWidget* parent)
    : QLabel(text, parent), context_(context), color_(std::move(color))
{
    setFont(font);
    // Names typed by the user end up in these labels; as plain text, a "<b>" in one is shown and
    // not read as markup.
    setTextFormat(Qt::PlainText);
    restyle();
    QObject::connect(&context, &design::DesignContext::appearanceChanged, this, &RoleLabel::restyle);
}

void RoleLabel::setColor(ColorFn color)
{
    color_ = std::move(color);
    restyle();
}

void RoleLabel::setDecoration(const QString& sheet)
{
    decoration_ = sheet;
    restyle();
}

void RoleLabel::restyle()
{
    // The decoration comes last, so its declarations win over the colour and background set here.
    // It is resolved anew on each restyle, which keeps it in step with the theme.
    setStyleSheet(QStringLiteral("color: %1; background: transparent; ").arg(cssRgba(color_()))
        + design::resolvedSheet(context_, decoration_));
}

ToggleSwitch::ToggleSwitch(design::DesignContext& context, QWidget* parent, Size size)
    : QAbstractButton(parent), context_(context), size_(size)
{
    // Without this a click would not change isChecked(), which picks both the track's colour and
    // the knob's side.
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
    // Round the outside, clear of the track: on the accent track of a
    // switch that is on, a ring in the accent would not show.
    design::ringWhileFocused(this, context_, sizeHint().height() / 2.0);
    QObject::connect(&context_, &design::DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = context_.palette();
    const QRectF track = QRectF(rect());
    QColor fill = isChecked() ? context_.color(palette.accentPrimary) : context_.color(palette.borderStrong);
    if (!isEnabled())
        fill.setAlphaF(fill.alphaF() * 0.5f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob keeps a gap of 2 all round. On a track of 36 by 20 it is 16 wide and stands at x =
    // 2 when off and at 36 - 2 - 16 = 18 when on.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}


RowButton::RowButton(design::DesignContext& context, const QString& text, const QFont& font, ColorFn textColor,
    const QString& symbol, int symbolSize, ColorFn symbolColor, QWidget* parent)
    : QAbstractButton(parent)
    , context_(context)
    , font_(font)
    , textColor_(std::move(textColor))
    , symbol_(symbol)
    , symbolSize_(symbolSize)
    , symbolColor_(std::move(symbolColor))
{
    setText(text);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    design::ringWhileFocused(this, context_, 4);
    QObject::connect(&context_, &design::DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QSize RowButton::sizeHint() const
{
    // Measured with font_, the font paintEvent() draws with, and not with the widget's own font(),
    // which is never set here.
    const QFontMetrics metrics(font_);
    return {metrics.horizontalAdvance(text()) + symbolSize_ + spacing_ + 8, std::max(metrics.height(), symbolSize_) + 6};
}

void RowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled goes before pressed: 0.5 whether or not the button is down.
    painter.setOpacity(isEnabled() ? (isDown() ? 0.7 : 1.0) : 0.5);
    painter.setFont(font_);
    painter.setPen(textColor_());
    const QRect area = rect();
    // A leading symbol sits at the left edge and pushes the text right by its size plus the
    // spacing. Otherwise the text starts at the left edge and the symbol stands against the right
    // one.
    if (symbolLeading_) {
        const QRectF symbolRect(0, 0, symbolSize_, area.height());
        design::Symbols::paint(painter, symbolRect, symbol_, symbolColor_(), symbolSize_);
        painter.drawText(area.adjusted(symbolSize_ + spacing_, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
        return;
    }
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text());
    const QRectF symbolRect(area.right() - symbolSize_, 0, symbolSize_, area.height());
    design::Symbols::paint(painter, symbolRect, symbol_, symbolColor_(), symbolSize_);
}

FilledBox::FilledBox(design::DesignContext& context, ColorFn fill, qreal radius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), radius_(radius)
{
    QObject::connect(&context, &design::DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void FilledBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An empty fill or stroke function means that part is not drawn, so a box can be an outline
    // only.
    design::paintBox(painter, QRectF(rect()), radius_, fill_ ? QBrush(fill_()) : QBrush(Qt::NoBrush),
        stroke_ ? QPen(stroke_(), 1) : QPen(Qt::NoPen));
}

FilledBox* hairline(design::DesignContext& context, QWidget* parent)
{
    auto* line = new FilledBox(context, context.roleColor(&ThemePalette::borderSubtle), 0, parent);
    line->setFixedHeight(1);
    return line;
}

KitButton::KitButton(design::DesignContext& context, const QString& text, Look look, QWidget* parent)
    : QPushButton(text, parent)
    , context_(context)
    , look_(look)
    , textColor_(context.roleColor(look == Look::Bordered ? &ThemePalette::textPrimary : &ThemePalette::accentText))
{
    setCursor(Qt::PointingHandCursor);
    setFont(look == Look::Filled ? design::DSFont::smMedium() : design::DSFont::smRegular());
    restyle();
    QObject::connect(&context_, &design::DesignContext::appearanceChanged, this, &KitButton::restyle);
}

void KitButton::setTextColor(ColorFn color)
{
    // Shows on the Bordered and Plain looks only; restyle() takes the text colour of the other two
    // from the palette.
    textColor_ = std::move(color);
    restyle();
}

void KitButton::setTextFont(const QFont& font)
{
    setFont(font);
}

void KitButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // The Filled look has its disabled dimming written into the sheet as a colour, so the sheet
    // must be rebuilt when the button is enabled or disabled.
    if (event->type() == QEvent::EnabledChange)
        restyle();
}

void KitButton::setLeadingRoom(int room)
{
    if (room == leadingRoom_)
        return;
    leadingRoom_ = room;
    restyle();
}

int KitButton::contentInset() const
{
    // Border width plus horizontal padding for each look. The numbers repeat those in the sheets
    // of restyle(), so the two must be changed together.
    switch (look_) {
    case Look::Bordered: return 1 + 10;
    case Look::Filled: return 12;
    case Look::AccentOutline: return 1 + 8;
    case Look::Plain: return 0;
    }
    return 0;
}

void KitButton::restyle()
{
    const auto& palette = context_.palette();
    const QColor accent = context_.color(palette.accentPrimary);
    QString css;
    switch (look_) {
    case Look::Bordered:
        css = QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 4px;"
                             " padding: 3px 10px; } QPushButton:disabled { color: %3; }")
                  .arg(cssRgba(textColor_()), cssRgba(context_.color(palette.borderDefault)),
                      cssRgba(context_.color(palette.textTertiary)));
        break;
    case Look::Filled: {
        QColor fill = accent;
        // This sheet has no :disabled rule; the state shows through a fill at 0.4 of its opacity.
        if (!isEnabled())
            fill.setAlphaF(fill.alphaF() * 0.4);
        css = QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 4px;"
                             " padding: 4px 12px; }")
                  .arg(cssRgba(context_.color(palette.textOnAccent)), cssRgba(fill));
        break;
    }
    case Look::AccentOutline: {
        QColor stroke = accent;
        stroke.setAlphaF(stroke.alphaF() * 0.5);
        css = QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 4px;"
                             " padding: 4px 8px; }")
                  .arg(cssRgba(context_.color(palette.accentText)), cssRgba(stroke));
        break;
    }
    case Look::Plain:
        css = QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 2px 0px; }"
                             " QPushButton:disabled { color: %2; }")
                  .arg(cssRgba(textColor_()), cssRgba(context_.color(palette.textTertiary)));
        break;
    }
    // Appended last so that it overrides the left side of the padding above. The border is taken
    // off again because padding starts inside it: with a room of 16, Bordered gets 11 - 1 + 16 =
    // 26px and Filled 12 + 16 = 28px.
    if (leadingRoom_ > 0)
        css += QStringLiteral(" QPushButton { padding-left: %1px; }").arg(contentInset() - (look_ == Look::Bordered || look_ == Look::AccentOutline ? 1 : 0) + leadingRoom_);
    setStyleSheet(css);
}

void styleField(design::DesignContext& context, QLineEdit* field, bool monospaced, int verticalInset)
{
    field->setFont(monospaced ? design::DSFont::monoBase() : design::DSFont::baseRegular());
    // The pillar share field adds these 8px, twice, to its fixed width, so a change here has to be
    // carried over there.
    design::styleWidget(field, context,
        QStringLiteral("QLineEdit { color: {textPrimary}; background: {bgInput}; border: none; border-radius: 4px; "
                       "padding: %1px 8px; }"
                       "QLineEdit:disabled { color: {textTertiary}; }")
            .arg(verticalInset));
    // The pillar share field also paints its dash in this palette role.
    design::colourWidget(field, context, {{QPalette::PlaceholderText, &ThemePalette::textTertiary}});
}

void styleRoundedField(design::DesignContext& context, QLineEdit* field)
{
    field->setFont(design::DSFont::smRegular());
    // Focus changes the border's colour but not its width, so the text does not shift.
    design::styleWidget(field, context,
        QStringLiteral("QLineEdit { color: {textPrimary}; background: {bgInput}; border: 1px solid {borderDefault}; "
                       "border-radius: 5px; padding: 3px 6px; }"
                       "QLineEdit:focus { border-color: {accentPrimary}; }"
                       "QLineEdit:disabled { color: {textTertiary}; }"));
    design::colourWidget(field, context, {{QPalette::PlaceholderText, &ThemePalette::textTertiary}});
}

ClickArea::ClickArea(std::function<void()> clicked, QWidget* parent) : QWidget(parent), clicked_(std::move(clicked))
{
    setCursor(Qt::PointingHandCursor);
}

void ClickArea::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press brings the matching release to this widget and keeps the press from
    // going on to the parent.
    event->accept();
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the area cancels the click. clicked_ is called without a test, so it must
    // hold a function.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        clicked_();
}

// The order matters: picture the old block, hide it, picture the section, run change(), then
// animate. block() and chevron() are functions because change() may replace the widgets; block()
// must give null once the section is closed. change() returns true when it opened the block.
DisclosureMotion toggleDisclosure(QWidget* section, design::DesignContext& context,
    const std::function<QWidget*()>& block, const std::function<design::SymbolButton*()>& chevron,
    const std::function<bool()>& change)
{
    namespace DSAnimation = design::DSAnimation;
    namespace Motion = design::Motion;
    // A section that is not visible has nothing to picture, so only the chevron is turned there.
    const bool motion = section->isVisible() && !context.reducesMotion();
    QPixmap leaving;
    QRect leavingArea;
    // Picture and position are taken now because the block may be gone after change(). From there
    // on only these two are used, never the old pointer.
    if (QWidget* open = block(); motion && open) {
        // Over a clear ground: the block draws none of its own.
        leaving = Motion::pictureOf(open);
        leavingArea = QRect(open->mapTo(section, QPoint()), open->size());
        // Left out of the old picture: it leaves on its own.
        open->hide();
    }
    // With motion reduced the crossfade lays nothing over.
    const QPixmap before = motion ? section->grab() : QPixmap();
    const bool opens = change();
    DisclosureMotion running;
    // The grab is in device pixels: at a ratio of 2, a section of 400 by 300 gives 800 by 600. The
    // crossfade needs the section's own units, hence the device-independent size.
    if (!before.isNull())
        running.crossfade = Motion::crossfade(section, QRect(QPoint(), before.deviceIndependentSize().toSize()), before,
            context, DSAnimation::normalAnimation);
    if (motion) {
        // A block present after the change has just opened and slides in. With none present, the
        // picture of the old one slides out in its place.
        if (QWidget* opened = block())
            Motion::slideInFromTop(opened, context, DSAnimation::normalAnimation);
        else if (!leaving.isNull())
            Motion::slideOutToTop(section, leavingArea, leaving, context, DSAnimation::normalAnimation);
    }
    if (design::SymbolButton* turning = chevron(); turning && !context.reducesMotion()) {
        // The button may be deleted while the turn is still running, so each step checks the
        // guarded pointer first.
        QPointer<design::SymbolButton> guarded(turning);
        running.chevronTurn = Motion::animate(turning, context, opens ? 0.0 : 90.0, opens ? 90.0 : 0.0,
            DSAnimation::normalAnimation, [guarded](const QVariant& degrees) {
                if (guarded)
                    guarded->setRotation(degrees.toDouble());
            });
    }
    return running;
}

}  // namespace wendril::settings
