// A widget coloured from roles takes the new scheme's values at every change,
// as one built in that scheme has them: its palette, its style sheet, a
// menu's card and a picker's search field.

#include "design/RoleColours.h"

#include "app/design/DesignFakes.h"
#include "design/DesignContext.h"
#include "design/Surfaces.h"
#include "pickers/PickerFrame.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace wendril::design::test {
namespace {

QColor dark(const SchemePair& role)
{
    return qtColor(role.dark);
}

TEST(RoleColours, AWidgetsRolesAreAppliedAgainAtEverySchemeChange)
{
    Design design;
    const ThemePalette& roles = design.context.palette();
    QLabel label;
    colourWidget(&label, design.context,
        {{QPalette::WindowText, &ThemePalette::textSecondary}, {QPalette::Window, Role::clear()}});
    // A later call sets the slots it names and keeps the others.
    colourWidget(&label, design.context, {{QPalette::Text, Role(&ThemePalette::accentPrimary).faded(0.5)}});
    QLineEdit field;
    styleWidget(&field, design.context, QStringLiteral("QLineEdit { color: {textPrimary}; border: 1px solid {borderDefault/50}; }"));
    QMenu menu;
    colourMenu(&menu, design.context);

    design.context.setScheme(ColorScheme::Dark);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), dark(roles.textSecondary));
    EXPECT_EQ(label.palette().color(QPalette::Window).alpha(), 0);
    QColor accent = qtColor(roles.accentPrimary);
    accent.setAlphaF(0.5f);
    EXPECT_EQ(label.palette().color(QPalette::Text), accent);
    QColor border = dark(roles.borderDefault);
    border.setAlphaF(border.alphaF() * 0.5f);
    EXPECT_EQ(field.styleSheet(), QStringLiteral("QLineEdit { color: %1; border: 1px solid %2; }")
                                      .arg(cssColour(dark(roles.textPrimary)), cssColour(border)));
    EXPECT_EQ(menu.palette().color(QPalette::Window), dark(roles.bgElevated));
    EXPECT_EQ(menu.palette().color(QPalette::Text), dark(roles.textPrimary));

    // A second sheet replaces the first; back in light, the light values.
    styleWidget(&field, design.context, QStringLiteral("color: {textTertiary};"));
    design.context.setScheme(ColorScheme::Light);
    EXPECT_EQ(field.styleSheet(), QStringLiteral("color: %1;").arg(cssColour(qtColor(roles.textTertiary.light))));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), qtColor(roles.textSecondary.light));
    EXPECT_EQ(menu.palette().color(QPalette::Window), qtColor(roles.bgElevated.light));
}

// The When, Deadline, Move and Goal pickers share the search header: its
// text and placeholder switched dark are the dark ones (#8E8E98), not the
// light scheme's #6E6E78.
TEST(RoleColours, APickersSearchFieldTakesTheSchemeItIsSwitchedTo)
{
    for (const ColorScheme start : {ColorScheme::Light, ColorScheme::Dark}) {
        const ColorScheme other = start == ColorScheme::Light ? ColorScheme::Dark : ColorScheme::Light;
        SCOPED_TRACE(start == ColorScheme::Light ? "started light" : "started dark");
        Design design(true, start);
        QWidget parent;
        const pickers::SearchHeader header = pickers::makeSearchHeader(
            design.context, QStringLiteral("magnifyingglass"), QStringLiteral("Search"), QStringLiteral("Close"), &parent);
        design.context.setScheme(other);
        Design fresh(true, other);
        QWidget freshParent;
        const pickers::SearchHeader started = pickers::makeSearchHeader(
            fresh.context, QStringLiteral("magnifyingglass"), QStringLiteral("Search"), QStringLiteral("Close"), &freshParent);
        for (const QPalette::ColorRole slot : {QPalette::Text, QPalette::PlaceholderText, QPalette::Base})
            EXPECT_EQ(header.field->palette().color(slot), started.field->palette().color(slot)) << int(slot);
        EXPECT_EQ(header.field->palette().color(QPalette::PlaceholderText),
            design.context.color(design.context.palette().textTertiary));
    }
}

// A field styled by a sheet whose placeholder is a role of its own: in
// the placeholder's role however the field came to be drawn, started in a
// scheme or switched to it, its window shown before or after.
TEST(RoleColours, APaletteRoleHoldsUnderAStyleSheet)
{
    const auto placeholder = [](Design& design, bool switched) {
        QWidget window;
        auto* editor = new QPlainTextEdit(&window);
        editor->setPlaceholderText(QStringLiteral("Tell Pemmo how you like to work"));
        styleWidget(editor, design.context, QStringLiteral("QPlainTextEdit { color: {textPrimary}; background: transparent; }"));
        colourWidget(editor, design.context, {{QPalette::PlaceholderText, &ThemePalette::textTertiary}});
        window.show();
        spin(5);
        if (switched)
            design.context.setScheme(ColorScheme::Dark);
        spin(5);
        return editor->palette().color(QPalette::PlaceholderText);
    };
    Design started(true, ColorScheme::Dark);
    Design light;
    const QColor tertiary = qtColor(started.context.palette().textTertiary.dark);
    EXPECT_EQ(placeholder(started, false), tertiary);
    EXPECT_EQ(placeholder(light, true), tertiary);
}

}  // namespace
}  // namespace wendril::design::test
