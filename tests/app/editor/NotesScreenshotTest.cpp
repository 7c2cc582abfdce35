/*
 * Renders a note in a real window and checks the picture by sampling single pixels. The test loads
 * text with a heading, both kinds of box, a link and two chips, grabs the window, then asks the
 * view where each piece lies and compares the colour there with the palette. It runs once per
 * appearance and saves each picture before any pixel is checked, so a failed colour still leaves
 * an image to look at.
 */
#include "editor/NotesNSTextView.h"

#include "app/editor/NotesEditorFixture.h"
#include "editor/NotesFonts.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace wendril::editor {
namespace {

// A small note in both appearances on a real X server (the run sets
// WENDRIL_SCREENSHOT_DIR and the xcb platform); the pictures stay in the
// build folder for a person to look at.
class NotesScreenshot : public testing::TestWithParam<NotesAppearance> {};

// Allows a difference of 8 per channel for blending and rounding: against a red of 30, 38 still
// matches and 39 does not. Alpha is ignored.
bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

std::string describe(const QColor& color)
{
    return color.name().toStdString();
}

TEST_P(NotesScreenshot, DrawsBoxesLinksAndChips)
{
    const QString folder = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR");
    // Without a folder there is nowhere to save to, so an ordinary test run skips here before
    // making a window.
    if (folder.isEmpty())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    const bool dark = GetParam() == NotesAppearance::Dark;
    const NotesPalette palette = fixture::palette(GetParam());
    const QColor background = dark ? QColor(30, 30, 34) : QColor(255, 255, 255);

    QWidget window;
    window.setAutoFillBackground(true);
    QPalette windowPalette = window.palette();
    windowPalette.setColor(QPalette::Window, background);
    windowPalette.setColor(QPalette::Base, background);
    window.setPalette(windowPalette);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(12, 12, 12, 12);
    NotesNSTextView* view = NotesNSTextView::make(palette, &window);
    layout->addWidget(view);
    window.resize(520, 260);

    const QString app = fixture::appFile("Quarterly report.pdf");
    const QString web = "![diagram.png](https://example.com/files/diagram.png)";
    view->load("# Launch plan\n- [x] Draft the outline\n- [ ] Send it to **Sam** tomorow\nSee [the brief](https://example.com/brief) "
               "and " + app + " with " + web + "\n");
    window.show();
    // The grab and the rectangles below need a window that has been shown and laid out, so the
    // test waits for exposure and then lets queued events run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();

    const QImage shot = window.grab().toImage();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(dark ? "notes-dark.png" : "notes-light.png");
    ASSERT_TRUE(shot.save(path)) << path.toStdString();

    // A theme colour as it shows over the window's background.
    const auto shown = [&](const NotesColor& color) {
        // Mixes by alpha, since a translucent theme colour never appears in the picture as
        // written: a channel of 0 at alpha 0.5 over a background of 255 shows as about 128.
        const QColor c = qtColor(color);
        const double a = c.alphaF();
        return QColor::fromRgbF(float(c.redF() * a + background.redF() * (1 - a)),
            float(c.greenF() * a + background.greenF() * (1 - a)), float(c.blueF() * a + background.blueF() * (1 - a)));
    };
    // The view reports rectangles in viewport coordinates while the picture is of the whole
    // window, so each point is moved by the viewport's place in the window.
    const QPoint origin = view->viewport()->mapTo(&window, QPoint(0, 0));
    // Uses window units directly as picture pixels, which holds at a device pixel ratio of 1.
    const auto pixel = [&](QPointF at) { return shot.pixelColor((at + origin).toPoint()); };
    const QString text = view->text();

    const QRectF doneBox = view->pointer().viewportRect({text.indexOf("[x]"), 3});
    // Two pixels in from the left edge of the box, away from its centre, where a done box is
    // expected to show its accent fill.
    const QPointF doneCorner(doneBox.center().x() - palette.boxSize / 2 + 2, doneBox.center().y());
    EXPECT_PRED2(near, pixel(doneCorner), shown(palette.accentPrimary)) << describe(pixel(doneCorner));

    const QRectF openBox = view->pointer().viewportRect({text.indexOf("[ ]"), 3});
    EXPECT_PRED2(near, pixel(openBox.center()), background) << describe(pixel(openBox.center()));
    // Half a line width inside the left edge, which is the middle of the outline's stroke. The
    // centre of an open box shows the background, so this point alone tells that the box is drawn.
    const QPointF openEdge(openBox.center().x() - palette.boxSize / 2 + palette.boxLineWidth / 2, openBox.center().y());
    EXPECT_FALSE(near(pixel(openEdge), background)) << "the outline of the open box";

    for (const QString& chip : {app, web}) {
        const QRectF run = view->pointer().viewportRect({text.indexOf(chip), 1});
        // Starts from the first character of the reference and steps past half the chip gap, so
        // the sample lands on the chip's fill rather than on the space before it.
        const QPointF inside(run.left() + palette.chipGap / 2 + 2, run.center().y());
        EXPECT_PRED2(near, pixel(inside), shown(palette.chipBackground)) << describe(pixel(inside));
    }
    // Characters 2 to 7 are "Launch", after the "# " marker.
    const QRectF heading = view->pointer().viewportRect({2, 6});
    bool inked = false;
    // Where the strokes fall depends on the installed font, so the whole rectangle is searched.
    // One pixel of full ink is enough, as blended edge pixels may not match.
    for (int y = int(heading.top()); y < int(heading.bottom()) && !inked; ++y) {
        for (int x = int(heading.left()); x < int(heading.right()) && !inked; ++x)
            inked = near(pixel(QPointF(x, y)), shown(palette.textPrimary));
    }
    EXPECT_TRUE(inked) << "the heading is drawn in the primary colour " << describe(shown(palette.textPrimary));
}

INSTANTIATE_TEST_SUITE_P(Appearances, NotesScreenshot, testing::Values(NotesAppearance::Light, NotesAppearance::Dark),
    [](const testing::TestParamInfo<NotesAppearance>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must
        // differ between the parameters.
        return info.param == NotesAppearance::Dark ? std::string("dark") : std::string("light");
    });

}  // namespace
}  // namespace wendril::editor
