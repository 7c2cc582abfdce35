/*
 * Supplies what the connector card and the tool editor are built from: layout helpers, the reader
 * for stored tool choices and two painted widgets. The widgets look up their colours while
 * painting and repaint on the context's appearance signal, so a theme change needs no rebuilding.
 * The editor and the permission write both use `storedToolChoices`, so they agree on which stored
 * texts count as unreadable.
 */
#include "settings/ConnectorKit.h"

#include "design/AccessibilityActions.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"

#include <QHBoxLayout>
#include <QJsonDocument>
#include <QPainter>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

Q_LOGGING_CATEGORY(logConnectorsDB, "wendril.app.DB.settings")

QVBoxLayout* connectorColumn(QWidget* widget, int spacing)
{
    // The constructor installs the layout on `widget`, which must not have one yet. Zero margins
    // replace the style's defaults; callers set their own afterwards where needed.
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QHBoxLayout* connectorLine(QWidget* widget, int spacing)
{
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QJsonObject storedToolChoices(const MCPConnector& connector)
{
    if (!connector.toolPermissions)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(connector.toolPermissions->toUtf8());
    // Text that fails to parse gives a null document, so this test covers broken JSON as well as
    // arrays.
    if (!document.isObject())
        return {};
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One wrong value rejects the whole text: {"a":"allow","b":1} gives no choices at all, not
        // just the one for a. The words themselves are not checked here.
        if (!it.value().isString())
            return {};
    }
    return object;
}

ConnectorDot::ConnectorDot(DesignContext& context, ColorFn color, bool filled, QWidget* parent)
    : QWidget(parent), color_(std::move(color)), filled_(filled)
{
    setFixedSize(7, 7);
    QObject::connect(&context, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void ConnectorDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (filled_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_());
        painter.drawEllipse(rect());
    } else {
        painter.setPen(QPen(color_(), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen 1 wide is centred on its path, so the 7 by 7 area gets a 6 by 6 ellipse starting
        // at 0.5; the stroke then spans 0 to 7 without being clipped.
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

MarkButton::MarkButton(DesignContext& context, Mark mark, const QString& text, QWidget* parent)
    : QAbstractButton(parent), context_(context), mark_(mark)
{
    setText(text);
    // Qt flips the checked state before `clicked` goes out, so a handler that wants the old mark
    // back has to set it itself.
    setCheckable(true);
    // A plain button for a screen reader: its name says what it is set to.
    setAccessiblePlainButton(this);
    setCursor(Qt::PointingHandCursor);
    setFont(DSFont::smRegular());
    QObject::connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

namespace {
// The radio mark is the 10-point circle symbol; the check box is drawn.
constexpr int radioSize = 10;
constexpr int checkSize = 12;
constexpr int markGap = 4;
}  // namespace

int MarkButton::markWidth() const
{
    return mark_ == Mark::Radio ? radioSize : checkSize;
}

QSize MarkButton::sizeHint() const
{
    const int textWidth = text().isEmpty() ? 0 : markGap + QFontMetrics(font()).horizontalAdvance(text());
    return {markWidth() + textWidth, std::max(16, QFontMetrics(font()).height())};
}

void MarkButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = context_.palette();
    const QColor accent = context_.color(palette.accentPrimary);
    const QColor off = context_.color(palette.textTertiary);
    // Centres the check box vertically: for a height of 16 the top is (16 - 12) / 2 + 0.5 = 2.5.
    // The 12 here is the same size as `checkSize`, so the two change together.
    const QRectF box(0.5, (height() - 12) / 2.0 + 0.5, 11, 11);
    // Set before the drawing starts, so the mark and the text both fade.
    if (!isEnabled())
        painter.setOpacity(0.5);
    if (mark_ == Mark::Radio) {
        // The chosen one filled in the accent, the others an outline.
        design::Symbols::paint(painter, QRectF(0, (height() - radioSize) / 2.0, radioSize, radioSize),
            isChecked() ? QStringLiteral("circle.fill") : QStringLiteral("circle"), isChecked() ? accent : off,
            radioSize);
    } else if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(box, 2.5, 2.5);
        painter.setPen(QPen(context_.color(palette.textOnAccent), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF points[] = {box.topLeft() + QPointF(2.6, 5.6), box.topLeft() + QPointF(4.6, 7.8),
            box.topLeft() + QPointF(8.6, 3.2)};
        painter.drawPolyline(points, 3);
    } else {
        painter.setPen(QPen(off, 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 2.5, 2.5);
    }
    if (!text().isEmpty()) {
        painter.setPen(context_.color(palette.textPrimary));
        painter.setFont(font());
        const int left = markWidth() + markGap;
        painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

}  // namespace wendril::settings
