#pragma once

#include "design/Symbols.h"
#include "ScreenshotPixels.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <limits>
#include <vector>

// Which symbol a view drew, and in which colour, read from its pixels: the
// bundled drawing is the same on every machine, so its blend over the
// ground can be matched pixel for pixel, where a thin stroke alone would
// not tell two close inks apart.
namespace wendril::test {

struct SymbolMatch {
    // The index of the colour the symbol was drawn in; -1 when no place in
    // the area shows the symbol (another shape, a text glyph, nothing).
    int colour = -1;
    // Where its square's top-left corner lies in the image.
    QPoint at;
};

// Slides the symbol, `pixelSize` square, over every place in `area` and
// compares it, drawn in each of `colours` over the area's commonest pixel
// (its ground), with the pixels there. The best fit names the colour when
// it strays from the image by less than a quarter of what the symbol's ink
// itself adds to the ground.
inline SymbolMatch drawnSymbol(
    const QImage& image, const QRect& area, const QString& name, int pixelSize, const std::vector<QColor>& colours)
{
    const QRect inside = area & image.rect();
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb commonest = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        if (count.value() > counts.value(commonest))
            commonest = count.key();
    const QColor ground = QColor::fromRgb(commonest);

    std::vector<QImage> drawings;
    for (const QColor& colour : colours) {
        QImage drawing(pixelSize, pixelSize, QImage::Format_RGB32);
        drawing.fill(ground);
        QPainter(&drawing).drawPixmap(0, 0, design::Symbols::pixmap(name, colour, pixelSize));
        drawings.push_back(drawing);
    }
    SymbolMatch best;
    double bestError = std::numeric_limits<double>::max();
    for (int top = inside.top(); top + pixelSize - 1 <= inside.bottom(); ++top)
        for (int left = inside.left(); left + pixelSize - 1 <= inside.right(); ++left)
            for (size_t i = 0; i < drawings.size(); ++i) {
                double error = 0;
                for (int y = 0; y < pixelSize && error < bestError; ++y)
                    for (int x = 0; x < pixelSize; ++x)
                        error += distance(image.pixelColor(left + x, top + y), drawings[i].pixelColor(x, y));
                if (error < bestError) {
                    bestError = error;
                    best = {int(i), QPoint(left, top)};
                }
            }
    if (best.colour < 0)
        return {};
    double ink = 0;
    for (int y = 0; y < pixelSize; ++y)
        for (int x = 0; x < pixelSize; ++x)
            ink += distance(drawings[size_t(best.colour)].pixelColor(x, y), ground);
    if (ink == 0 || bestError * 4 > ink)
        return {};
    return best;
}

}  // namespace wendril::test
