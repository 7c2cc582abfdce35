/*
 * Tests the completion of #action and @person markers in a text field, and the bar of chips that
 * filters by them. The completion tests go from the plain replacement of a word to a
 * MarkerCompletion on a real QLineEdit, driven by keys and clicks. In the filter tests a click
 * hands a new filter to the callback, and the test passes it back through set before it looks at
 * the chips again. The tests of drawing, accessibility and spacing each build bars of their own.
 */
#include "rows/CapsuleChip.h"
#include "rows/MarkerAutocompleteView.h"
#include "rows/MarkerFilterBar.h"

#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

using namespace rows;
using Item = MarkerSuggestions::Item;

// Fills in the query alone and leaves the suggestions as they are by default, which is enough for
// apply because the chosen item is passed to it. The query is empty where the caret stands in no
// marker.
MarkerAutocomplete at(const QString& text, qsizetype caret)
{
    MarkerAutocomplete value;
    value.query = TaskMarkers::query(text, caret);
    return value;
}

TEST(MarkerAutocomplete, ApplyReplacesTheWholeWordInUtf16)
{
    struct Case {
        const char* name;
        QString text;
        qsizetype caret;
        QString expected;
    };
    const QString emoji = QStringLiteral("\U0001F600");  // two UTF-16 units
    // The caret counts UTF-16 units. In "Ring #ca" the hash is at 5 and the end at 8; an emoji in
    // front adds two units, hence 10. In "Ring #cafe now" the same 8 falls between "a" and "f",
    // and the letters after the caret are replaced as well.
    for (const Case& c : {Case{"at the end", "Ring #ca", 8, "Ring #call "},
             Case{"inside the word", "Ring #cafe now", 8, "Ring #call now"},
             Case{"spaces after shrink to one", "Ring #ca    now", 8, "Ring #call now"},
             Case{"emoji before the caret", emoji + " Ring #ca", 10, emoji + " Ring #call "},
             Case{"emoji after the word", "#c " + emoji, 2, "#call " + emoji}}) {
        const MarkerAutocomplete value = at(c.text, c.caret);
        ASSERT_TRUE(value.query) << c.name;
        // Without a field, apply returns the new text. With a field that shows the same text it
        // edits the field and returns nothing, so the caller can tell that no text is left to set.
        EXPECT_EQ(value.apply(Item{"call", Item::Source::Suggested}, c.text, nullptr), c.expected) << c.name;
        // In place, the field shows the same text.
        QLineEdit field(c.text);
        EXPECT_FALSE(value.apply(Item{"call", Item::Source::Suggested}, c.text, &field)) << c.name;
        EXPECT_EQ(field.text(), c.expected) << c.name;
    }
    // Only spaces are merged into the one that apply adds. The tab is kept behind that space, so
    // both stand in the result.
    const QString tabbed = QStringLiteral("#ca\tnext");
    EXPECT_EQ(at(tabbed, 3).apply(Item{"call", Item::Source::Suggested}, tabbed, nullptr), QStringLiteral("#call \tnext"))
        << "a tab after the word stays";
    EXPECT_FALSE(MarkerAutocomplete().apply(Item{"call", Item::Source::Suggested}, "text", nullptr)) << "no query";
    // The field's text is not the text the query was made from, so its positions would mean
    // nothing there. The result comes back as if no field had been given.
    QLineEdit other("something else");
    EXPECT_EQ(at("Ring #ca", 8).apply(Item{"call", Item::Source::Suggested}, "Ring #ca", &other), "Ring #call ");
    EXPECT_EQ(other.text(), "something else") << "another field is not touched";
}

TEST(MarkerAutocomplete, SourceTags)
{
    EXPECT_EQ(markerSourceTag(Item::Source::Suggested, TaskMarkers::Kind::Action), "suggested");
    EXPECT_EQ(markerSourceTag(Item::Source::Yours, TaskMarkers::Kind::Action), "yours");
    EXPECT_EQ(markerSourceTag(Item::Source::Person, TaskMarkers::Kind::Person), "person");
    EXPECT_EQ(markerSourceTag(Item::Source::New, TaskMarkers::Kind::Person), "new person");
    EXPECT_EQ(markerSourceTag(Item::Source::New, TaskMarkers::Kind::Action), "new action");
}

// A completion on a focused field in a shown window, with one known action, one known person and
// one name from the history. Each test types into the field and reads the state from
// completion->value().
class MarkerCompletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        field = new QLineEdit(&window);
        field->setGeometry(10, 10, 300, 24);
        // The first callback supplies the known words and counts how often it is asked, the second
        // the names from the history. The count lets a test see that the words are kept between
        // openings.
        completion = new MarkerCompletion(field, design.context,
            {[this] {
                 ++vocabularyReads;
                 return TaskMarkerVocabulary::Words{{"invoice"}, {"Ann"}};
             },
                [] { return QStringList{"Bo Smith"}; }});
        window.show();
        // A widget gets the keyboard focus only in the active window, so the window is shown and
        // activated before the field asks for it.
        QApplication::setActiveWindow(&window);
        field->setFocus();
    }
    QStringList names() const
    {
        QStringList shown;
        for (const Item& item : completion->value().items)
            shown << item.name;
        return shown;
    }

    // Declared before window and so destroyed after it: the field goes while the design context
    // given to its completion still exists.
    design::test::Design design;
    QWidget window;
    QLineEdit* field = nullptr;
    MarkerCompletion* completion = nullptr;
    int vocabularyReads = 0;
};

TEST_F(MarkerCompletionTest, KeysMoveWithoutWrapAndPickInserts)
{
    // A bare hash is already a query. It brings seven suggestions, and the known word "invoice" is
    // not among them.
    QTest::keyClicks(field, "Ring #");
    ASSERT_TRUE(completion->isOpen());
    EXPECT_EQ(names(), (QStringList{"waiting", "discuss", "call", "buy", "errand", "read", "schedule"}));
    EXPECT_EQ(completion->list()->accessibleName(), "Action suggestions");
    EXPECT_TRUE(completion->list()->isVisible());
    EXPECT_EQ(completion->list()->parentWidget(), &window) << "a child of the window, not a popup";
    // The first row is highlighted from the start, so Up has nowhere to go. The two Downs then
    // lead from 0 to 2, which is "call".
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(completion->value().highlighted, 0) << "no wrap at the top";
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(completion->value().highlighted, 2);
    // To assistive technology each row is a button; the highlighted one is selected.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(completion->list());
    ASSERT_TRUE(list);
    // Asserted before the loop, so that the rows read below are the completions one for one and in
    // their order.
    ASSERT_EQ(list->childCount(), int(completion->value().items.size()));
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->role(), QAccessible::Button);
        EXPECT_EQ(row->state().selected, i == 2) << i;
        EXPECT_EQ(list->indexOfChild(row), i);
    }
    EXPECT_EQ(list->child(2)->text(QAccessible::Name), "#call suggested");
    // Return takes the highlighted "call": "Ring #" becomes "Ring #call " with the space added,
    // and the focus stays in the field so that typing can go on.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "Ring #call ");
    EXPECT_FALSE(completion->isOpen());
    EXPECT_TRUE(field->hasFocus());

    field->clear();
    QTest::keyClicks(field, "#ca");
    ASSERT_TRUE(completion->isOpen());
    // More presses than "#ca" has completions, so the later ones meet the end of the list.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(completion->value().highlighted, int(completion->value().items.size()) - 1) << "no wrap at the bottom";
    completion->refresh();
    EXPECT_EQ(completion->value().highlighted, int(completion->value().items.size()) - 1)
        << "the same completions keep the highlight";
    // Copied before the key is sent, because the pick changes the text and the completions depend
    // on the text.
    const QString last = completion->value().items.back().name;
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(field->text(), "#" + last + " ") << "Tab picks too";
    // The list has opened twice by now, for "Ring #" and for "#ca", and the callback has run once
    // for both.
    EXPECT_EQ(vocabularyReads, 1) << "the words are read once";

    // A letter that changes the completions starts them again from the first.
    field->clear();
    // The bare hash lists the seven actions again and two Downs reach index 2. The "r" then
    // narrows the list, where an old index could point at another word or past the end.
    QTest::keyClicks(field, "#");
    QTest::keyClick(field, Qt::Key_Down);
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_EQ(completion->value().highlighted, 2);
    QTest::keyClicks(field, "r");
    ASSERT_TRUE(completion->isOpen());
    EXPECT_EQ(completion->value().highlighted, 0) << "new completions, from the first";
}

TEST_F(MarkerCompletionTest, EscapeClosesUntilTheTextChanges)
{
    // The at sign asks for people. "Ann" comes from the known words and "Bo" from "Bo Smith" in
    // the history.
    QTest::keyClicks(field, "Ask @");
    ASSERT_TRUE(completion->isOpen());
    EXPECT_EQ(names(), (QStringList{"Ann", "Bo"})) << "a history name by its first word";
    EXPECT_EQ(completion->list()->accessibleName(), "People suggestions");
    // Escape stores the text it was pressed on. As long as the field holds that same text, refresh
    // leaves the list closed; "Ask @B" differs from the stored "Ask @" and opens it again.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(completion->isOpen());
    EXPECT_EQ(completion->value().dismissedText, "Ask @");
    completion->refresh();
    EXPECT_FALSE(completion->isOpen()) << "the same text keeps it closed";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "Ask @") << "closed, Return is the field's";
    QTest::keyClicks(field, "B");
    ASSERT_TRUE(completion->isOpen());
    EXPECT_EQ(names().front(), "Bo");
    // rowRect is in the list's own coordinates, as mouseClick needs them. The click picks as
    // Return does and completes the typed "B" to "Bo ".
    QTest::mouseClick(completion->list(), Qt::LeftButton, Qt::NoModifier, completion->list()->rowRect(0).center().toPoint());
    EXPECT_EQ(field->text(), "Ask @Bo ");
}

TEST(MarkerFilterBar, ChipsToggleTheFilterAndClearIt)
{
    design::test::Design design;
    MarkerFilter current;
    // The callback stores each filter the bar reports. The bar is then given that filter again
    // through set, as its owner would do.
    MarkerFilterBar bar(design.context, [&](const MarkerFilter& filter) { current = filter; });
    bar.resize(200, 40);
    bar.set({}, MarkerFilter({"call"}, {}));
    EXPECT_TRUE(bar.isHidden()) << "nothing on offer: no space, whatever the filter holds";
    EXPECT_EQ(bar.sizeHint().height(), 0);

    // The first list holds the actions on offer, the second the people. The divider shows only
    // once both have something in them.
    bar.set({{"call", "Invoice"}, {}}, MarkerFilter());
    bar.show();
    EXPECT_FALSE(bar.hasDivider()) << "actions only";
    EXPECT_FALSE(bar.clearButton());
    bar.set({{"call", "Invoice"}, {"Ann"}}, MarkerFilter());
    EXPECT_TRUE(bar.hasDivider());
    CapsuleChip* ann = bar.chip("Ann", TaskMarkers::Kind::Person);
    CapsuleChip* call = bar.chip("call", TaskMarkers::Kind::Action);
    ASSERT_TRUE(ann && call);
    EXPECT_EQ(ann->accessibleName(), "Filter by @Ann");
    EXPECT_NE(ann->foreground(), call->foreground()) << "people and actions differ at rest";
    EXPECT_NE(ann->fill(), call->fill());
    QTest::mouseClick(ann, Qt::LeftButton);
    // The filter names its markers in lower case, although the chip reads "Ann"; "Invoice" below
    // is matched as "invoice" in the same way.
    EXPECT_EQ(current, MarkerFilter({}, {"ann"}));
    bar.set({{"call", "Invoice"}, {"Ann"}}, current);
    QTest::mouseClick(bar.chip("Invoice", TaskMarkers::Kind::Action), Qt::LeftButton);
    EXPECT_EQ(current, MarkerFilter({"invoice"}, {"ann"}));
    bar.set({{"call", "Invoice"}, {"Ann"}}, current);
    // Asked for again after set, so the test does not rely on the earlier chips having survived
    // the new content.
    ann = bar.chip("Ann", TaskMarkers::Kind::Person);
    call = bar.chip("Invoice", TaskMarkers::Kind::Action);
    EXPECT_EQ(ann->accessibleName(), "Remove @Ann filter");
    EXPECT_EQ(ann->fill(), call->fill()) << "active chips look the same";
    EXPECT_EQ(ann->foreground(), call->foreground());
    QTest::mouseClick(ann, Qt::LeftButton);
    EXPECT_EQ(current, MarkerFilter({"invoice"}, {})) << "a second click takes it back";
    // The filter holds "gone" while the bar offers only "call". Without the clear button no chip
    // could take such a filter back.
    bar.set({{"call"}, {}}, MarkerFilter({"gone"}, {}));
    ASSERT_TRUE(bar.clearButton()) << "a marker no longer offered still shows the clear button";
    QTest::mouseClick(bar.clearButton(), Qt::LeftButton);
    EXPECT_TRUE(current.isEmpty());
    EXPECT_EQ(bar.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

// Each chip as drawn, in both schemes, against the roles it is drawn in: at
// rest a person's in the accent text on a 12 % accent wash, an action's in
// the secondary text on the tertiary ground; chosen, either in the text on
// the accent over the accent. The label's ink is read against each of the
// three inks that shows on the chip's fill.
TEST(MarkerFilterBar, EachChipIsDrawnInItsRolesInBothSchemes)
{
    // Works in three steps for each chip: the expected fill is mixed from the palette, the fill is
    // read from the drawing, and the label's ink is then named by comparing it with the candidates
    // on that fill.
    design::test::Design design;
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SCOPED_TRACE(scheme == design::ColorScheme::Dark ? "dark" : "light");
        design.context.setScheme(scheme);
        const ThemePalette& palette = design.context.palette();
        const auto colour = [&](const auto& role) { return design.context.color(role); };
        const QColor ground = colour(palette.bgSecondary);
        QColor wash = colour(palette.accentPrimary);
        // Scales the alpha that the role already has instead of setting it: an opaque accent gets
        // 0.12, one at half alpha 0.06.
        wash.setAlphaF(wash.alphaF() * 0.12f);
        const std::vector<std::pair<const char*, QColor>> inks{{"accentText", colour(palette.accentText)},
            {"textSecondary", colour(palette.textSecondary)}, {"textOnAccent", colour(palette.textOnAccent)}};
        struct Case {
            const char* name;
            TaskMarkers::Kind kind;
            bool active;
            QColor fill;
            const char* ink;
        };
        // The two fills at rest are laid over the ground, since a translucent colour is drawn
        // mixed with what lies behind it. The accent of a chosen chip is compared as it is.
        const Case cases[] = {
            {"person at rest", TaskMarkers::Kind::Person, false, over(wash, ground), "accentText"},
            {"action at rest", TaskMarkers::Kind::Action, false, over(colour(palette.bgTertiary), ground), "textSecondary"},
            {"person chosen", TaskMarkers::Kind::Person, true, colour(palette.accentPrimary), "textOnAccent"},
            {"action chosen", TaskMarkers::Kind::Action, true, colour(palette.accentPrimary), "textOnAccent"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            MarkerFilterBar bar(design.context, [](const MarkerFilter&) {});
            bar.resize(400, 40);
            // The same two markers are offered in each case and only the filter differs, so a
            // chosen chip and one at rest have the same label.
            bar.set({{"call"}, {"Ann"}}, c.active ? MarkerFilter({"call"}, {"ann"}) : MarkerFilter());
            bar.show();
            CapsuleChip* chip = bar.chip(c.kind == TaskMarkers::Kind::Person ? "Ann" : "call", c.kind);
            ASSERT_TRUE(chip);
            const QImage drawn = drawnOver(chip, ground);
            // Four pixels from the left edge at half height: inside the capsule's rounded end and
            // clear of the label, which is searched from 8 on.
            const QColor fill = drawn.pixelColor(4, chip->height() / 2);
            EXPECT_LE(distance(fill, c.fill), 3) << qUtf8Printable(fill.name()) << " for " << qUtf8Printable(c.fill.name());
            // An ink the fill's own colour would hide tells nothing.
            std::vector<QColor> shown;
            QStringList names;
            // shown and names grow together, so an index into one is valid for the other. Each ink
            // is mixed with the fill that was read, because the label is drawn on that fill.
            for (const auto& [name, ink] : inks)
                if (distance(over(ink, fill), fill) > 24) {
                    shown.push_back(over(ink, fill));
                    names << QString::fromUtf8(name);
                }
            // drawnIn answers with an index into shown. The 8 pixels left off at each side keep
            // the rounded ends, where fill and ground mix, out of the search. An index out of
            // range would give an empty name and fail the comparison without reading past the
            // list.
            const int read = drawnIn(drawn, chip->rect().adjusted(8, 0, -8, 0), shown);
            EXPECT_EQ(names.value(read), QString::fromUtf8(c.ink));
        }
    }
}

// A screen reader hears a chip as a button, selected while its marker is
// chosen: never a check box to toggle.
TEST(MarkerFilterBar, AChipReadsAsAButtonThatIsSelectedWhileChosen)
{
    design::test::Design design;
    MarkerFilter current({"call"}, {});
    MarkerFilterBar bar(design.context, [&](const MarkerFilter& filter) { current = filter; });
    bar.resize(300, 40);
    bar.set({{"call"}, {"Ann"}}, current);
    bar.show();
    // The chips are read and clicked only once the window is on the screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // Reads what assistive technology is told about one chip. The chip is looked up on each call,
    // so the lambda can be used again after set has given the bar new content.
    const auto expectRead = [&](const QString& name, TaskMarkers::Kind kind, bool chosen) {
        SCOPED_TRACE(name.toStdString());
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(bar.chip(name, kind));
        ASSERT_TRUE(read);
        // A choice, heard "selected" while chosen.
        EXPECT_EQ(read->role(), QAccessible::RadioButton);
        EXPECT_TRUE(read->state().checkable);
        // checked and selected have to agree; a reader may announce either of them.
        EXPECT_EQ(read->state().checked, chosen);
        EXPECT_EQ(read->state().selected, chosen);
        ASSERT_TRUE(read->actionInterface());
        // The whole list is compared, so a toggle action next to the press would fail here.
        EXPECT_EQ(read->actionInterface()->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    };
    expectRead("call", TaskMarkers::Kind::Action, true);
    expectRead("Ann", TaskMarkers::Kind::Person, false);
    // The click adds "Ann" to the filter through the callback, and the chip is read as chosen
    // after set has passed that filter back.
    QTest::mouseClick(bar.chip("Ann", TaskMarkers::Kind::Person), Qt::LeftButton);
    bar.set({{"call"}, {"Ann"}}, current);
    expectRead("Ann", TaskMarkers::Kind::Person, true);
}

// Between the actions and the people the divider keeps the row's spacing
// and 4 of its own padding on each side.
TEST(MarkerFilterBar, TheDividerStandsTwelveFromEachGroup)
{
    design::test::Design design;
    MarkerFilterBar bar(design.context, [](const MarkerFilter&) {});
    bar.resize(400, 40);
    bar.set({{"call", "Invoice"}, {"Ann"}}, MarkerFilter());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QWidget* divider = bar.divider();
    ASSERT_TRUE(divider);
    CapsuleChip* invoice = bar.chip("Invoice", TaskMarkers::Kind::Action);
    CapsuleChip* ann = bar.chip("Ann", TaskMarkers::Kind::Person);
    ASSERT_TRUE(invoice && ann);
    EXPECT_EQ(divider->size(), QSize(1, 16));
    // QRect::right() is the last column inside the rectangle, so 1 is added to reach its edge. A
    // chip from 50 with a width of 60 has right() 109 and its edge at 110, and the divider then
    // starts at 122. The 12 is a spacing of 8 and the padding of 4.
    EXPECT_EQ(divider->geometry().left() - (invoice->geometry().right() + 1), 12);
    EXPECT_EQ(ann->geometry().left() - (divider->geometry().right() + 1), 12);
}

}  // namespace
}  // namespace wendril::test
