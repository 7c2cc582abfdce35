/*
 * Draws where an imported task came from as a small icon and label, and turns that into a link
 * when the task's item can be opened. Whether it opens is settled once, in the constructor, and
 * that one flag then governs the cursor, tooltip, underline, external glyph and mouse handling. A
 * mouse click and the accessibility press both end in open(), which hands a URL to the caller's
 * callback. sizeHint() and paintEvent() lay out the same pieces from the same constants, so they
 * have to change together.
 */
#include "detail/IntegrationSourceLink.h"

#include "database/DatabaseManager.h"
#include "design/AccessibilityActions.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/IntegrationIcons.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "detail/DetailTexts.h"
#include "integrations/IntegrationManager.h"
#include "models/WendrilTask.h"
#include "services/IntegrationLinks.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace wendril::detail {

using namespace design;

namespace {
constexpr int iconSize = 12;
constexpr int glyphSize = 10;
constexpr int spacing = 4;
}  // namespace

// clickable_ reads integrations_, so that member must stay declared before it in the class. The
// task is copied, so later changes to the caller's task do not reach this widget.
IntegrationSourceLink::IntegrationSourceLink(IntegrationManager& integrations, DatabaseManager& db,
    DesignContext& context, const WendrilTask& task, const QString& label, bool showsExternalGlyph,
    std::function<void(const QUrl&)> openURL, QWidget* parent)
    : QWidget(parent)
    , integrations_(integrations)
    , db_(db)
    , context_(context)
    , task_(task)
    , label_(label)
    , glyph_(showsExternalGlyph)
    , clickable_(DetailTexts::sourceLinkOpens(task, integrations_.isThingsInstalled()))
    , openURL_(std::move(openURL))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (clickable_) {
        const QString help = QStringLiteral("Open in ") + providerName();
        setAccessibleName(help);
        // A link to assistive technology, which opens it with Press.
        addAccessibilityAction(this, QAccessible::Link, QAccessibleActionInterface::pressAction(), [this] { open(); });
        setCursor(Qt::PointingHandCursor);
        tooltip(this, help);
    } else {
        setAccessibleName(label_);
    }
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QString IntegrationSourceLink::providerName() const
{
    return DetailTexts::providerName(task_.integrationType);
}

void IntegrationSourceLink::open()
{
    // The URL is built at each call rather than kept. An empty callback also ends here, with
    // nothing opened.
    const auto url = IntegrationLinks::taskURL(task_, db_.dbWriter());
    if (url && openURL_)
        openURL_(*url);
}

QSize IntegrationSourceLink::sizeHint() const
{
    const QFontMetricsF metrics(DSFont::smRegular());
    double w = iconSize + spacing + metrics.horizontalAdvance(label_);
    if (glyph_ && clickable_)
        w += spacing + glyphSize;
    // Rounding up and the extra pixel keep a fractional text width from being cut. A 40.3 wide
    // label with the glyph gives 12 + 4 + 40.3 + 4 + 10 = 70.3, then 71, then 72.
    return {int(std::ceil(w)) + 1, int(std::ceil(metrics.height()))};
}

void IntegrationSourceLink::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = context_.color(context_.palette().textTertiary);
    Symbols::paint(painter, QRectF(0, (height() - iconSize) / 2.0, iconSize, iconSize),
        IntegrationIcon::symbol(task_.integrationType), color, iconSize);
    QFont font = DSFont::smRegular();
    font.setUnderline(clickable_ && hovering_);
    painter.setFont(font);
    painter.setPen(color);
    // The glyph is placed after the measured label, not at the right edge: a 40.3 wide label puts
    // it at 12 + 4 + 40.3 + 4 = 60.3.
    const double textWidth = QFontMetricsF(font).horizontalAdvance(label_);
    painter.drawText(QRectF(iconSize + spacing, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    if (glyph_ && clickable_)
        Symbols::paint(painter,
            QRectF(iconSize + spacing + textWidth + spacing, (height() - glyphSize) / 2.0, glyphSize, glyphSize),
            QStringLiteral("arrow.up.right.square"), color, glyphSize);
}

void IntegrationSourceLink::enterEvent(QEnterEvent* event)
{
    if (clickable_) {
        hovering_ = true;
        update();
    }
    QWidget::enterEvent(event);
}

void IntegrationSourceLink::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QWidget::leaveEvent(event);
}

void IntegrationSourceLink::mousePressEvent(QMouseEvent* event)
{
    // QWidget's own handler ignores a press, which would pass it to the parent; accepting it here
    // makes the matching release arrive at this widget.
    if (clickable_ && event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void IntegrationSourceLink::mouseReleaseEvent(QMouseEvent* event)
{
    // The release still comes here after the pointer was dragged off, so the bounds check lets the
    // user back out of a click.
    if (clickable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        open();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace wendril::detail
