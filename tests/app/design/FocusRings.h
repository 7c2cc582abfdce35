#pragma once

// Reading the focus ring from a window's picture: the tests give the
// keyboard to a control by keys, take a picture of the window round it, move
// the keyboard on, take the same picture again and look for the ring that
// went: a closed line in the accent across each of the control's four edges.
// No font plays a part: only what changed, and in which colour.

#include "app/design/ScreenshotPixels.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <algorithm>

namespace wendril::test {

// How far round the control the pictures reach.
inline constexpr int ringReach = 6;

// The window's picture of the control with `ringReach` round it.
inline QImage pictureAround(QWidget* control)
{
    QWidget* window = control->window();
    const QRect area(control->mapTo(window, QPoint(-ringReach, -ringReach)),
        control->size() + QSize(2 * ringReach, 2 * ringReach));
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

// On how many of the control's four sides a pixel turned to `accent` between
// the picture without the keyboard and the one with it. A side is read at
// five places along its middle half, from 6 inside the edge to 4 outside.
inline int ringSides(const QImage& focused, const QImage& unfocused, const QColor& accent)
{
    if (focused.size() != unfocused.size() || focused.isNull())
        return 0;
    const int w = focused.width() - 2 * ringReach;
    const int h = focused.height() - 2 * ringReach;
    const auto turned = [&](int x, int y) {
        if (!focused.rect().contains(x, y))
            return false;
        const int near = 120;
        return distance(focused.pixelColor(x, y), accent) < near && distance(unfocused.pixelColor(x, y), accent) >= near;
    };
    // (along, across) of side `side` in the picture; `across` counts from
    // the edge outwards.
    const auto at = [&](int side, int along, int across, bool& hit) {
        int x = 0;
        int y = 0;
        switch (side) {
        case 0: x = ringReach + along; y = ringReach - 1 - across; break;      // top
        case 1: x = ringReach + along; y = ringReach + h + across; break;      // bottom
        case 2: x = ringReach - 1 - across; y = ringReach + along; break;      // left
        default: x = ringReach + w + across; y = ringReach + along; break;     // right
        }
        hit = hit || turned(x, y);
    };
    int sides = 0;
    for (int side = 0; side < 4; ++side) {
        const int length = side < 2 ? w : h;
        int places = 0;
        for (int step = 0; step < 5; ++step) {
            const int along = length / 4 + (length / 2) * step / 4;
            bool hit = false;
            for (int across = -6; across < 4; ++across)
                at(side, along, across, hit);
            places += hit ? 1 : 0;
        }
        // A ring is a closed line: every place along the side crosses it.
        sides += places == 5 ? 1 : 0;
    }
    return sides;
}

}  // namespace wendril::test
