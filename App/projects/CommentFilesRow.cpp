/*
 * Draws files as clickable chips and keeps them in step with a changing list. setFiles() matches
 * files to chips by the id stored as the chip's object name, updates a reused chip whose reference
 * changed, creates chips for new files and retires the rest. A click reads the chip's reference at
 * that moment, so a reused chip opens the file it now names. sizeHint() and paintEvent() add up
 * the same constants and must change together.
 */
#include "projects/CommentFilesRow.h"

#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Symbols.h"
#include "rows/ChipFlow.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

namespace wendril::projects {

using namespace design;

namespace {

constexpr int symbolSize = 12;
constexpr int arrowSize = 10;
constexpr int gap = 4;
constexpr int padX = 4;
constexpr int padY = 2;
constexpr qreal radius = 6;

}  // namespace

CommentFileChip::CommentFileChip(DesignContext& design, FileReference reference, QWidget* parent)
    : QAbstractButton(parent), design_(design)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the chip, but a mouse click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setReference(std::move(reference));
    // Colours are looked up while painting, so a repaint is enough to follow a new appearance.
    connect(&design_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void CommentFileChip::setReference(FileReference reference)
{
    reference_ = std::move(reference);
    // Without a tooltip the empty string also clears what an earlier reference left behind.
    const QString help = reference_.tooltip().value_or(QString());
    setToolTip(help);
    setAccessibleName(reference_.label);
    setAccessibleDescription(help);
    // A new label can change the width, so the layout has to ask for the size again; a repaint
    // alone would keep the old one.
    updateGeometry();
    update();
}

QString CommentFileChip::symbol() const
{
    return reference_.isImage ? QStringLiteral("photo") : QStringLiteral("doc");
}

QString CommentFileChip::shownName() const
{
    return QFontMetricsF(DSFont::smRegular()).elidedText(reference_.label, Qt::ElideMiddle, maxNameWidth);
}

QColor CommentFileChip::fillColor() const
{
    const ThemePalette& palette = design_.palette();
    return design_.color(hovered_ ? palette.bgElevated : palette.bgTertiary);
}

QSize CommentFileChip::sizeHint() const
{
    const QFontMetricsF metrics(DSFont::smRegular());
    const qreal name = std::min<qreal>(metrics.horizontalAdvance(shownName()), maxNameWidth);
    // A name 100 wide gives 4 + 12 + 4 + 100 + 4 + 10 + 4 = 138.
    const qreal width = padX + symbolSize + gap + name + gap + arrowSize + padX;
    const qreal height = std::max<qreal>(metrics.height(), symbolSize) + 2 * padY;
    // The extra pixel makes up for toSize() rounding down: a width of 138.4 becomes 138, then 139.
    return QSizeF(width, height).toSize() + QSize(1, 0);
}

// Only the rounded shape takes clicks: the point (0, 0) lies about 8.5 from the corner's centre at
// (6, 6), beyond the radius of 6, and misses.
bool CommentFileChip::hitButton(const QPoint& pos) const
{
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    return shape.contains(pos);
}

void CommentFileChip::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CommentFileChip::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CommentFileChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), radius, radius);

    const ThemePalette& palette = design_.palette();
    const qreal middle = height() / 2.0;
    qreal x = padX;
    Symbols::paint(painter, QRectF(x, middle - symbolSize / 2.0, symbolSize, symbolSize), symbol(),
        design_.color(palette.textSecondary), symbolSize);
    x += symbolSize + gap;
    const QFontMetricsF metrics(DSFont::smRegular());
    const QString name = shownName();
    const qreal nameWidth = std::min<qreal>(metrics.horizontalAdvance(name), maxNameWidth);
    painter.setFont(DSFont::smRegular());
    painter.setPen(design_.color(palette.textPrimary));
    // The rectangle has one pixel to spare so that a fractional width does not clip the text; x
    // still advances by the bare width, which keeps the arrow where sizeHint() made room for it.
    painter.drawText(QRectF(x, 0, nameWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    x += nameWidth + gap;
    Symbols::paint(painter, QRectF(x, middle - arrowSize / 2.0, arrowSize, arrowSize), QStringLiteral("arrow.up.right"),
        design_.color(palette.textTertiary), arrowSize);
}

CommentFilesRow::CommentFilesRow(DesignContext& design, std::function<void(const FileReference&)> open, QWidget* parent)
    : QWidget(parent), design_(design), open_(std::move(open))
{
    setAccessibleName(accessibleLabel);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The flow becomes this widget's layout, which setFiles() reaches through layout().
    new rows::ChipFlow(4, this);
}

// Going from files a, b, c to c, a, d reuses the chips of c and a in their new order, creates one
// for d and retires the one of b.
void CommentFilesRow::setFiles(const std::vector<CommentFile>& files)
{
    if (files == files_)
        return;
    files_ = files;
    // The chips there now, by file id; each is taken at most once.
    std::vector<CommentFileChip*> old = chips_;
    // A taken entry is set to null, not erased. If an id comes twice, the second search skips it
    // and a new chip is made; entries still set at the end belong to no file.
    const auto take = [&old](const QString& id) -> CommentFileChip* {
        const auto found = std::find_if(old.begin(), old.end(),
            [&id](const CommentFileChip* chip) { return chip && chip->objectName() == id; });
        if (found == old.end())
            return nullptr;
        CommentFileChip* chip = *found;
        *found = nullptr;
        return chip;
    };
    // Deletes only the layout's items; the chips are children of the row and live on to be added
    // again.
    while (QLayoutItem* item = layout()->takeAt(0))
        delete item;
    chips_.clear();
    for (const CommentFile& file : files) {
        CommentFileChip* chip = take(file.id);
        if (chip) {
            if (!(chip->reference() == file.reference()))
                chip->setReference(file.reference());
        } else {
            chip = new CommentFileChip(design_, file.reference(), this);
            chip->setObjectName(file.id);
            // The connection ends with the chip, its sender, so the captured pointer cannot
            // outlive it.
            connect(chip, &QAbstractButton::clicked, this, [this, chip] {
                if (open_)
                    open_(chip->reference());
            });
        }
        layout()->addWidget(chip);
        chips_.push_back(chip);
    }
    // Later: a chip's own click may bring the new list.
    for (CommentFileChip* chip : old) {
        if (!chip)
            continue;
        // Hidden at once, so it does not linger among the new chips until the event loop deletes
        // it.
        chip->hide();
        chip->deleteLater();
    }
    updateGeometry();
}

}  // namespace wendril::projects
