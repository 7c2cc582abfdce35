/*
 * Small controls that paint themselves, with two helpers for menus and one for the focus ring.
 * Colours are asked for at each paint, through a function given by the caller or through the
 * design context, so a repaint is enough to pick up a new palette; SegmentedControl and
 * SectionHeader ask for that repaint when the appearance changes. ElidedLabel lays out its lines
 * in one place, layoutLines, which its height, its truncation test and its painting share, so a
 * change there moves them together. Spinner ties its animation to being shown and hidden.
 */
#include "design/Controls.h"

#include "design/AccessibilityActions.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace wendril::design {

void popupContextMenu(QMenu* menu, const QContextMenuEvent* event)
{
    // Asked for by the keyboard, it opens on its first item: the design
    // platform sees to that for every menu (installKeyboardMenuStart).
    menu->popup(event->globalPos());
}

QAction* firstItem(const QMenu* menu)
{
    // A disabled one where the menu's style lets the keys reach it, as the
    // menu's own arrows do (a menu of nothing but disabled items).
    const bool reachesDisabled = menu->style()->styleHint(QStyle::SH_Menu_AllowActiveAndDisabled, nullptr, menu);
    for (QAction* action : menu->actions())
        if (action->isVisible() && (action->isEnabled() || reachesDisabled) && !action->isSeparator())
            return action;
    // Null for a menu that is empty or holds nothing but hidden items and separators;
    // startAtFirstItem then leaves the menu with no active item.
    return nullptr;
}

void startAtFirstItem(QMenu* menu)
{
    if (QAction* first = firstItem(menu))
        menu->setActiveAction(first);
}

void paintFocusRing(QPainter& painter, const QRectF& rect, const DesignContext& context, double radius)
{
    paintFocusRing(painter, rect, context.color(context.palette().accentPrimary), radius);
}

void paintFocusRing(QPainter& painter, const QRectF& rect, const QColor& color, double radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The pen is 2 wide and centred on its path, so an inset of 1 puts the ring on the outermost 2
    // pixels of `rect` with nothing outside it. The radius shrinks by the same 1 to stay parallel
    // to the edge, and stops at 0.
    path.addRoundedRect(rect.adjusted(1, 1, -1, -1), std::max(0.0, radius - 1), std::max(0.0, radius - 1));
    painter.setPen(QPen(color, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

// --- SymbolView -----------------------------------------------------------------

SymbolView::SymbolView(const QString& symbol, int pixelSize, ColorFn color, QWidget* parent)
    : QWidget(parent)
    , symbol_(symbol)
    , pixelSize_(pixelSize)
    , color_(std::move(color))
{
    setFixedSize(pixelSize, pixelSize);
}

void SymbolView::setRotation(double degrees)
{
    rotation_ = degrees;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (rotation_ != 0) {
        // Rotation turns about the painter's origin, so the origin is moved to the centre for the
        // turn and back again after it. Without both moves the symbol would swing round the top
        // left corner.
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.rotate(rotation_);
        painter.translate(-centre);
    }
    Symbols::paint(painter, rect(), symbol_, color_(), pixelSize_);
}

// --- TextButton -----------------------------------------------------------------

TextButton::TextButton(const QString& text, const QFont& font, ColorFn color, QWidget* parent)
    : QAbstractButton(parent)
    , color_(std::move(color))
{
    setText(text);
    setFont(font);
    setFocusPolicy(Qt::TabFocus);
    // The paintEvent of this button draws text only; its focus ring comes from this call.
    ringWhileFocused(this, 3);
}

QSize TextButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 2, metrics.height()};
}

void TextButton::setLinkCursor(bool link)
{
    if (link)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void TextButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_());
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

// --- SymbolButton ---------------------------------------------------------------

SymbolButton::SymbolButton(const QString& symbol, int pixelSize, ColorFn color, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
    , pixelSize_(pixelSize)
    , color_(std::move(color))
{
    setFocusPolicy(Qt::TabFocus);
}

QSize SymbolButton::sizeHint() const
{
    // Two pixels of room on each side of the symbol, which is also where the focus ring is drawn
    // when the button has this size.
    return {pixelSize_ + 4, pixelSize_ + 4};
}

void SymbolButton::setRotation(double degrees)
{
    rotation_ = degrees;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (rotation_ != 0) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.rotate(rotation_);
        painter.translate(-centre);
    }
    Symbols::paint(painter, rect(), symbol_, color_(), pixelSize_);
    if (hasFocus()) {
        painter.resetTransform();  // the ring stays square to the button
        // A button given no focus colour falls back to the highlight of its own widget palette.
        paintFocusRing(painter, QRectF(rect()), focusColor_ ? focusColor_() : palette().color(QPalette::Highlight), 4);
    }
}

// --- SegmentedControl -----------------------------------------------------------

namespace {

// One choice of a SegmentedControl. It paints its own raised plate when checked and leaves the
// rest clear, so the control's background shows through behind it.
class Segment : public QAbstractButton {
public:
    Segment(DesignContext& context, const QString& text, QWidget* parent)
        : QAbstractButton(parent), context_(context)
    {
        setText(text);
        setCheckable(true);
        setFont(DSFont::smMedium());
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Reached by Tab, like the kit's other controls; a click takes no
        // keyboard.
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 20, 22}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& palette = context_.palette();
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(context_.color(palette.bgElevated));
            // The inset of 2 leaves a rim of the control's background around the checked segment.
            painter.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 4, 4);
        }
        painter.setPen(context_.color(isChecked() ? palette.textPrimary : palette.textSecondary));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus())
            paintFocusRing(painter, QRectF(rect()), context_, 5);
    }

    // Up and Down step through the segments as Left and Right do, as in any
    // group of choices read as radio buttons; past the first or the last
    // they do nothing, never going on to the page around it (which would
    // scroll away under the keyboard, with nothing said).
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool vertical = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down;
        // Arrow keys can arrive with the keypad modifier set, so that one is let through. With
        // Shift, Ctrl or another modifier the key keeps the button's usual handling.
        if (!vertical || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            QAbstractButton::keyPressEvent(event);
            return;
        }
        const bool onward = event->key() == Qt::Key_Down;
        // Down means the next segment, which lies to the right in a left-to-right layout (true !=
        // false gives Right) and to the left in a right-to-left one (true != true gives Left). Up
        // is the reverse in both.
        const bool rightward = onward != (layoutDirection() == Qt::RightToLeft);
        QKeyEvent along(QEvent::KeyPress, rightward ? Qt::Key_Right : Qt::Key_Left, event->modifiers(), QString(),
            event->isAutoRepeat());
        QAbstractButton::keyPressEvent(&along);
        event->accept();
    }

private:
    DesignContext& context_;
};

}  // namespace

SegmentedControl::SegmentedControl(DesignContext& context, const QStringList& titles, QWidget* parent)
    : QWidget(parent), context_(context)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* segment = new Segment(context, titles[i], this);
        // The button's id is the index of its title, which is what lets currentIndex,
        // setCurrentIndex, segment and the activated signal all speak in indexes.
        group_.addButton(segment, i);
        row->addWidget(segment);
    }
    group_.setExclusive(true);
    // Its segments read as one of several in a group the view names.
    setAccessibleRole(this, QAccessible::Grouping);
    // idClicked follows a click, not setChecked, so setCurrentIndex moves the choice without
    // sending activated.
    QObject::connect(&group_, &QButtonGroup::idClicked, this, &SegmentedControl::activated);
    QObject::connect(&context_, &DesignContext::appearanceChanged, this, [this] {
        update();
        for (QAbstractButton* button : group_.buttons())
            button->update();
    });
}

int SegmentedControl::currentIndex() const
{
    // This is -1 while no segment is checked.
    return group_.checkedId();
}

void SegmentedControl::setCurrentIndex(int index)
{
    if (QAbstractButton* button = group_.button(index)) {
        // The exclusive group unchecks the previous segment by itself.
        button->setChecked(true);
    } else if (QAbstractButton* checked = group_.checkedButton()) {
        // An index with no segment, such as -1, clears the choice. An exclusive group refuses to
        // have its checked button unchecked, so the rule is lifted for that one call and put back
        // straight after.
        group_.setExclusive(false);
        checked->setChecked(false);
        group_.setExclusive(true);
    }
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    return group_.button(index);
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(context_.color(context_.palette().bgInput));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

// --- ElidedLabel ----------------------------------------------------------------

namespace {

bool isDigit(QChar c)
{
    // Only the ten digits that equalDigitRuns measures for its cell count here; digits of other
    // scripts stay in the runs drawn whole.
    return c >= u'0' && c <= u'9';
}

// The runs of `text`, digits one by one and everything else whole, each
// with the x it is drawn at and its own advance; digits stand centred in a
// cell as wide as the widest digit. Returns the whole width.
qreal equalDigitRuns(const QString& text, const QFontMetricsF& metrics,
    const std::function<void(const QString& run, qreal x)>& each = {})
{
    // The cell is measured anew on each call because it depends on the font. With a cell of 8 and
    // a "1" that is 5 wide, the "1" is drawn 1.5 in and the next run starts at 8, so "11" and "48"
    // take the same 16.
    qreal cell = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        cell = std::max(cell, metrics.horizontalAdvance(QChar(digit)));
    qreal x = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        if (isDigit(text[start])) {
            const QString digit(text[start]);
            // With no callback the walk only measures. Measuring and painting go through the same
            // steps, so the width returned always matches what is drawn.
            if (each)
                each(digit, x + (cell - metrics.horizontalAdvance(digit)) / 2);
            x += cell;
            ++start;
            continue;
        }
        qsizetype end = start;
        while (end < text.size() && !isDigit(text[end]))
            ++end;
        const QString run = text.mid(start, end - start);
        if (each)
            each(run, x);
        x += metrics.horizontalAdvance(run);
        start = end;
    }
    return x;
}

}  // namespace

ElidedLabel::ElidedLabel(const QString& text, const QFont& font, ColorFn color, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , color_(std::move(color))
{
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    // Compared before text_ is overwritten, so setting the same text again announces nothing. A
    // label with an accessible name of its own stays silent too, since its name has not changed.
    const bool renamed = text != text_;
    text_ = text;
    updateGeometry();
    updateHelp();
    update();
    // A screen reader reads the whole text as the label's name.
    if (renamed && accessibleName().isEmpty()) {
        QAccessibleEvent named(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

void ElidedLabel::setMaxLines(int lines)
{
    maxLines_ = std::max(1, lines);
    QSizePolicy policy = sizePolicy();
    // A layout asks heightForWidth only of a widget whose policy carries this flag, so it has to
    // follow the line count. The rest of the policy is kept, including one set by
    // setGrowsWithItsLines.
    policy.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(policy);
    updateGeometry();
}

void ElidedLabel::setGrowsWithItsLines()
{
    // A vertical policy of Preferred instead of Fixed lets a layout give the label more or less
    // height than its hint; shownLines then fits the lines to what it got.
    QSizePolicy grows(QSizePolicy::Preferred, QSizePolicy::Preferred);
    grows.setHeightForWidth(maxLines_ > 1);
    setSizePolicy(grows);
    updateGeometry();
}

void ElidedLabel::setWrapWidth(int width)
{
    wrapWidth_ = width;
    updateGeometry();
    update();
}

qreal ElidedLabel::lineWidth(qreal width) const
{
    // The wrap width is a ceiling, and counts only when several lines are allowed. With 200 set, a
    // label 320 wide wraps at 200 and one 150 wide wraps at 150.
    return maxLines_ > 1 && wrapWidth_ ? std::min<qreal>(width, *wrapWidth_) : width;
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    elideMode_ = mode;
    update();
}

void ElidedLabel::setHelpWhenTruncated(bool help)
{
    helpWhenTruncated_ = help;
    updateHelp();
}

void ElidedLabel::setAlwaysHelp(bool help)
{
    alwaysHelp_ = help;
    updateHelp();
}

void ElidedLabel::setEqualWidthDigits(bool equal)
{
    equalWidthDigits_ = equal;
    updateGeometry();
    updateHelp();
    update();
}

qreal ElidedLabel::shownWidth() const
{
    return width();
}

qreal ElidedLabel::fullWidth() const
{
    // This is the width of the whole text set on a single line, even for a label that wraps. Equal
    // digit cells apply to one-line labels only, as in paintEvent.
    if (equalWidthDigits_ && maxLines_ == 1)
        return equalDigitRuns(text_, QFontMetricsF(font()));
    return QFontMetricsF(font()).horizontalAdvance(text_);
}

bool ElidedLabel::isTruncated() const
{
    if (maxLines_ == 1)
        return TruncationHelp::isCutOff(fullWidth(), shownWidth());
    const QStringList lines = shownLines();
    // With several lines the cut is read off the layout: the last line ends in an ellipsis that
    // the text itself does not end in.
    return !lines.isEmpty() && lines.constLast().endsWith(QChar(0x2026)) && !text_.trimmed().endsWith(QChar(0x2026));
}

QStringList ElidedLabel::shownLines() const
{
    // As many lines as its height holds, up to its most: given less room
    // than its text wants, the last line it shows ends in the ellipsis
    // rather than being cut by its edge.
    const QFontMetricsF metrics(font());
    // The first line needs the font's height and each further one a line spacing. With a height of
    // 16 and a spacing of 18, a label 52 high holds 1 + 36 / 18 = 3 lines and one 51 high holds 2.
    // The 0.01 keeps a rounding error from losing a line that fits exactly, and the clamp below
    // shows one line even when there is room for none.
    const int fit = 1 + int(std::floor((height() - metrics.height()) / metrics.lineSpacing() + 0.01));
    return layoutLines(lineWidth(width()), std::clamp(fit, 1, maxLines_));
}

QStringList ElidedLabel::layoutLines(qreal width, int limit) const
{
    const QFontMetricsF metrics(font());
    // A label that may wrap but has room for one line gets its line breaks and repeated spaces
    // folded into single spaces first, so the text after a break still follows on the same line.
    if (limit == 1)
        return {TruncationHelp::line(maxLines_ == 1 ? text_ : text_.simplified(), font(), width, elideMode_)};

    QStringList lines;
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width is what makes the layout break the line, so it has to be set before the line's
        // start and length are read.
        line.setLineWidth(width);
        // With a limit of 3, two lines come from the layout as they break, and the third is built
        // from everything after them. elidedText leaves that rest whole when it fits.
        if (lines.size() == limit - 1) {
            // The last line allowed takes the rest, cut off at its end.
            const QString rest = text_.mid(line.textStart()).simplified();
            lines << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int full = int(std::ceil(fullWidth()));
    // A text wider than the wrap width asks for that width and the height of its wrapped lines; a
    // shorter one asks for just its own width and one line.
    if (maxLines_ > 1 && wrapWidth_ && full > *wrapWidth_)
        return {*wrapWidth_, heightForWidth(*wrapWidth_)};
    return {full, int(std::ceil(metrics.height()))};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const QFontMetricsF metrics(font());
    // Room for the ellipsis, but never more than the whole text takes: a
    // count narrower than "…" keeps its own width beside its neighbour.
    const int ellipsis = int(std::ceil(metrics.horizontalAdvance(QChar(0x2026)))) + 2;
    return {std::min(ellipsis, int(std::ceil(fullWidth()))), int(std::ceil(metrics.height()))};
}

int ElidedLabel::heightForWidth(int width) const
{
    const QFontMetricsF metrics(font());
    // Counts lines against maxLines_ and not against the present height, since this is the height
    // being asked for. It is the reverse of the sum in shownLines: 3 lines at spacing 18 and
    // height 16 give 18 * 2 + 16 = 52.
    const qsizetype lines = std::max<qsizetype>(1, layoutLines(lineWidth(width), maxLines_).size());
    return int(std::ceil(metrics.lineSpacing() * (lines - 1) + metrics.height()));
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(color_());
    const QFontMetricsF metrics(font());
    // One line is centred in the height it is given; more start at the top.
    if (equalWidthDigits_ && maxLines_ == 1) {
        const qreal full = equalDigitRuns(text_, metrics);
        // Digit cells are used only while the whole text fits. Once it is cut off, the code below
        // draws the elided line with the font's own digit widths.
        if (!TruncationHelp::isCutOff(full, shownWidth())) {
            const qreal y = (height() - metrics.height()) / 2;
            qreal x = 0;
            if (alignment_ & Qt::AlignHCenter)
                x = (width() - full) / 2;
            else if (alignment_ & Qt::AlignRight)
                x = width() - full;
            // Never left of the edge, so a text that is too wide loses its end and not its start.
            x = std::max<qreal>(0, x);
            equalDigitRuns(text_, metrics, [&](const QString& run, qreal at) {
                // drawText at a point takes the baseline, hence the ascent added to the top of the
                // line.
                painter.drawText(QPointF(x + at, y + metrics.ascent()), run);
            });
            return;
        }
    }
    const QStringList lines = shownLines();
    qreal y = lines.size() == 1 ? (height() - metrics.height()) / 2 : 0;
    for (const QString& line : lines) {
        qreal x = 0;
        if (alignment_ & Qt::AlignHCenter)
            x = (width() - metrics.horizontalAdvance(line)) / 2;
        else if (alignment_ & Qt::AlignRight)
            x = width() - metrics.horizontalAdvance(line);
        painter.drawText(QPointF(std::max<qreal>(0, x), y + metrics.ascent()), line);
        y += metrics.lineSpacing();
    }
}

qreal ElidedLabel::lastBaseline() const
{
    const QFontMetricsF metrics(font());
    const qsizetype lines = shownLines().size();
    // Repeats the placement in paintEvent, one line centred and several from the top, so the two
    // have to change together. Three lines at spacing 18 and ascent 12 put the last baseline at 36
    // + 12 = 48.
    if (lines <= 1)
        return (height() - metrics.height()) / 2 + metrics.ascent();
    return metrics.lineSpacing() * qreal(lines - 1) + metrics.ascent();
}

void ElidedLabel::setTextAlignment(Qt::Alignment horizontal)
{
    // The vertical part is dropped, because paintEvent decides the vertical place by the number of
    // lines.
    alignment_ = horizontal & Qt::AlignHorizontal_Mask;
    update();
}

void ElidedLabel::resizeEvent(QResizeEvent*)
{
    // Whether the text is cut depends on the size, so the tooltip is decided again at each resize.
    updateHelp();
}

void ElidedLabel::updateHelp()
{
    // Constant help wins over help for a cut text. With neither switched on the tooltip is not
    // touched, so one set from outside stays.
    if (alwaysHelp_)
        setToolTip(text_);
    else if (helpWhenTruncated_)
        setToolTip(isTruncated() ? text_ : QString());
}

// --- Spinner --------------------------------------------------------------------

Spinner::Spinner(DesignContext& context, ColorFn color, QWidget* parent, Size size)
    : QWidget(parent)
    , context_(context)
    , color_(std::move(color))
    , size_(size)
    , turn_(new QVariantAnimation(this))
{
    setFixedSize(sizeHint());
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(900);
    // A loop count of -1 runs until stopped, and since 360 degrees looks the same as 0 the turn
    // has no visible seam.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize Spinner::sizeHint() const
{
    const int side = size_ == Size::Regular ? 32 : 14;
    return {side, side};
}

bool Spinner::isTurning() const
{
    return turn_->state() == QAbstractAnimation::Running;
}

void Spinner::showEvent(QShowEvent*)
{
    // The setting is read each time the spinner is shown. With reduced motion the animation does
    // not start and the spokes are drawn standing still.
    if (!context_.reducesMotion())
        turn_->start();
}

void Spinner::hideEvent(QHideEvent*)
{
    // A hidden spinner would otherwise keep its animation ticking and asking for repaints.
    turn_->stop();
}

void Spinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.rotate(turn_->currentValue().toDouble());
    // Eight spokes, fading round the circle, drawn for 14 and scaled.
    const qreal scale = std::min(width(), height()) / 14.0;
    const QColor base = color_();
    for (int spoke = 0; spoke < 8; ++spoke) {
        QColor color = base;
        // Opacity climbs from 0.25 at the first spoke to the full colour at the eighth. Both the
        // spokes and the animation go clockwise, so the brightest one leads and the fainter ones
        // trail behind it. The colour's own alpha is multiplied in, so a translucent colour stays
        // so.
        color.setAlphaF(base.alphaF() * float(0.25 + 0.75 * spoke / 7.0));
        painter.setPen(QPen(color, 1.6 * scale, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(0, -3 * scale), QPointF(0, -6 * scale));
        painter.rotate(45);
    }
}

}  // namespace wendril::design

namespace wendril::design {

// --- SectionHeader --------------------------------------------------------------

SectionHeader::SectionHeader(DesignContext& context, const QString& text, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , text_(text)
{
    QFont font = DSFont::xsSemibold();
    // Capitals are a matter of the font here: text_ and the accessible name keep the case they
    // were given, while font metrics measure the capitals and spacing that are drawn.
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    setFont(font);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(text);
    setAccessibleRole(this, QAccessible::Heading);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QColor SectionHeader::textColor() const
{
    return context_.color(context_.palette().textTertiary);
}

QSize SectionHeader::sizeHint() const
{
    return {QFontMetrics(font()).horizontalAdvance(text_), 32};
}

void SectionHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(textColor());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

}  // namespace wendril::design
