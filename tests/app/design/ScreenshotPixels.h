#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Pixel reading for the screenshot tests, which check a few pixels of each
// picture they save.
namespace wendril::test {

// The sum of the three channels' differences.
inline int distance(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A colour at its own alpha over another, as the painter blends it.
inline QColor over(const QColor& top, const QColor& bottom)
{
    QImage blend(1, 1, QImage::Format_RGB32);
    blend.fill(bottom);
    QPainter(&blend).fillRect(0, 0, 1, 1, top);
    return blend.pixelColor(0, 0);
}

// The pixel of the area closest to the colour, for strokes and glyphs whose
// edges blend; the part of the area outside the image is left out.
inline QColor closest(const QImage& image, const QRect& area, const QColor& wanted)
{
    QColor best = image.pixelColor(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.rect().contains(x, y) && distance(image.pixelColor(x, y), wanted) < distance(best, wanted))
                best = image.pixelColor(x, y);
    return best;
}

// Which of the colours the area is drawn in: the one whose closest pixel is
// nearest to it. Text blends at its edges, so no pixel need be exact; the
// colour it was drawn in is always the nearer one.
inline int drawnIn(const QImage& image, const QRect& area, const std::vector<QColor>& colours)
{
    int best = -1;
    int bestDistance = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
        const int d = distance(closest(image, area, colours[i]), colours[i]);
        if (best < 0 || d < bestDistance) {
            best = int(i);
            bestDistance = d;
        }
    }
    return best;
}

// Which of the colours dark text on a light ground was drawn in: the one
// nearest its glyphs' full-strength pixels (the area's darkest), as the
// blended edges come near any lighter colour.
inline int inkedIn(const QImage& image, const QRect& area, const std::vector<QColor>& colours)
{
    const QColor ink = closest(image, area, QColor(0, 0, 0));
    int best = 0;
    for (size_t i = 1; i < colours.size(); ++i)
        if (distance(ink, colours[i]) < distance(ink, colours[size_t(best)]))
            best = int(i);
    return best;
}

// The lightness of the darkest pixel: where dark ink was drawn on a light
// ground, however thin the glyphs.
inline int darkestLightness(const QImage& image)
{
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, image.pixelColor(x, y).lightness());
    return darkest;
}

// The widget as it paints itself over a plain fill, for a view that draws
// no background of its own.
inline QImage drawnOver(QWidget* widget, const QColor& fill)
{
    QImage image(widget->size(), QImage::Format_RGB32);
    image.fill(fill);
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace wendril::test
