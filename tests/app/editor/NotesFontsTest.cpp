/*
 * Checks how note fonts and colours become Qt ones: point sizes are taken as pixel sizes, weights
 * map across, monospaced fonts give equal advances, and colour parts are clamped to 0 to 1.
 */
#include "editor/NotesFonts.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

namespace wendril::editor {
namespace {

TEST(NotesFonts, SizesAreLogicalPixelsAndWeightsCarryOver)
{
    const QFont heading = qtFont({.pointSize = 18, .weight = NotesFont::Weight::Semibold});
    EXPECT_EQ(heading.pixelSize(), 18);
    EXPECT_EQ(heading.weight(), QFont::DemiBold);

    const QFont code = qtFont({.pointSize = 13, .monospaced = true});
    EXPECT_EQ(code.pixelSize(), 13);
    // Code lines up whatever fonts are installed: narrow and wide glyphs
    // advance alike.
    const QFontMetricsF metrics(code);
    EXPECT_NEAR(metrics.horizontalAdvance(QStringLiteral("iiii....")),
        metrics.horizontalAdvance(QStringLiteral("MMMMWWWW")), 0.05)
        << QFontInfo(code).family().toStdString();
}

TEST(NotesFonts, ColoursAreClampedIntoRange)
{
    EXPECT_EQ(qtColor({.red = 1, .green = 0.5, .blue = 0, .alpha = 0.25}),
        QColor::fromRgbF(1.0f, 0.5f, 0.0f, 0.25f));
    // Red 2 comes out as 1 and green -1 as 0. Alpha is left out, and the expected 1.0 shows that
    // it defaults to opaque.
    EXPECT_EQ(qtColor({.red = 2, .green = -1, .blue = 0.5}), QColor::fromRgbF(1.0f, 0.0f, 0.5f, 1.0f));
}

}  // namespace
}  // namespace wendril::editor
