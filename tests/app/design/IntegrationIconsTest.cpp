/*
 * Checks which symbol each provider slug maps to, and that the icon widget paints its mark in the
 * colour its callback returns.
 */
#include "design/IntegrationIcons.h"

#include "design/Symbols.h"

#include <QImage>

#include <gtest/gtest.h>

namespace wendril::design {
namespace {

TEST(IntegrationIcon, EachProviderHasItsMarkAndAnythingElseALink)
{
    const std::vector<std::pair<std::optional<QString>, QString>> cases{{"todoist", "TodoistGlyph"},
        {"ticktick", "TickTickLogo"}, {"linear", "LinearLogo"}, {"trello", "TrelloLogo"}, {"things", "ThingsGlyph"},
        {"google_calendar", "GoogleCalendarLogo"}, {std::nullopt, "link"}, {"asana", "link"}, {"Todoist", "link"}};
    for (const auto& [slug, symbol] : cases) {
        EXPECT_EQ(IntegrationIcon::symbol(slug), symbol) << slug.value_or("none").toStdString();
        EXPECT_TRUE(Symbols::exists(symbol)) << symbol.toStdString();
    }
}

TEST(IntegrationIconView, DrawsTheMarkInTheSurroundingColour)
{
    IntegrationIconView view(QStringLiteral("trello"), 16, [] { return QColor(Qt::red); });
    EXPECT_EQ(view.sizeHint(), QSize(16, 16));
    EXPECT_EQ(view.accessibleName(), QStringLiteral("Trello"));
    const QImage image = view.grab().toImage();
    bool red = false;
    // One matching pixel is enough and stops the scan. Pure red (255, 0) passes, while white fails
    // on its green and black on its red, so neither as a background can pass for the mark.
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x)
            red = image.pixelColor(x, y).red() > 200 && image.pixelColor(x, y).green() < 60;
    EXPECT_TRUE(red);
}

}  // namespace
}  // namespace wendril::design
