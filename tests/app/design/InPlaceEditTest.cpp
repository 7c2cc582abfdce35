/*
 * Checks when a press ends the edit in a line field and where typed keys go afterwards. One host
 * window holds the edited field and the widgets pressed around it, and a table of presses runs
 * over those same widgets, each round putting text and focus back first. A round counts the
 * field's editingFinished signals after the press and again after typing.
 */
#include "design/InPlaceEdit.h"

#include "app/design/DesignFakes.h"
#include "app/design/InPlaceEdits.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace wendril::design {
namespace {

using wendril::test::blankStrip;
using wendril::test::keyboardHolder;
using wendril::test::typeOnTheDisplay;

// An edit ends, as its views have it, when its field gives up the keyboard
// (the field's editingFinished after a change). Each press lands somewhere
// else in the window, or in the field itself, and keys follow it.
TEST(InPlaceEdit, APressAnywhereElseInTheWindowEndsTheEditAndTheKeysGoWhereItWent)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* field = new QLineEdit(&host);
    field->setObjectName(QStringLiteral("edited"));
    auto* other = new QLineEdit(&host);
    other->setObjectName(QStringLiteral("other"));
    auto* noClickFocus = new QPushButton(QStringLiteral("Skip"), &host);
    // Reachable by Tab but not by a click, so a press on it would not by itself take the keyboard
    // from the field.
    noClickFocus->setFocusPolicy(Qt::TabFocus);
    QWidget* blank = blankStrip(&host);
    for (QWidget* part : {static_cast<QWidget*>(field), static_cast<QWidget*>(other), static_cast<QWidget*>(noClickFocus), blank})
        column->addWidget(part);
    QWidget elsewhere;
    QWidget* elsewhereBlank = blankStrip(&elsewhere);
    elsewhere.resize(200, 40);
    elsewhere.move(600, 0);
    elsewhere.show();
    // Set up for this one field only; the check after the loop relies on that, since `other` has
    // to keep the keyboard there.
    endsOnPressOutside(field);
    int ends = 0;
    QObject::connect(field, &QLineEdit::editingFinished, [&] { ++ends; });
    host.resize(300, 200);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));

    struct Case {
        const char* name;
        QWidget* pressed;
        Qt::MouseButton button;
        bool ends;
        // Where the typed keys land; none for nowhere.
        QLineEdit* typedInto;
        // Where on it; its centre when none.
        std::optional<QPoint> at = std::nullopt;
    };
    // The rounds share their widgets and run in this order: the margin is pressed right after the
    // field itself was, so a field just clicked must still give the keyboard up.
    const std::vector<Case> cases{
        {"a part that takes no keyboard", blank, Qt::LeftButton, true, nullptr},
        {"the same with the other button", blank, Qt::RightButton, true, nullptr},
        {"a button that takes no keyboard on a click", noClickFocus, Qt::LeftButton, true, nullptr},
        {"a field that takes the keyboard", other, Qt::LeftButton, true, other},
        {"the field itself", field, Qt::LeftButton, false, field},
        {"the window's own margin, round the field pressed before", &host, Qt::LeftButton, true, nullptr, QPoint(1, 1)},
        {"the field again", field, Qt::LeftButton, false, field},
        {"another window, whose switch the field's view judges", elsewhereBlank, Qt::LeftButton, false, field},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        field->setText(QStringLiteral("Draft"));
        other->clear();
        field->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(field->hasFocus());
        // Zeroed once text and focus are back in place, so only what the press and the keys cause
        // is counted.
        ends = 0;
        if (c.at) {
            // No child may lie at the point, or the press would not be one on the host's own
            // margin.
            ASSERT_EQ(c.pressed->childAt(*c.at), nullptr);
        }
        QTest::mouseClick(c.pressed, c.button, {}, c.at.value_or(c.pressed->rect().center()));
        test::spin();
        EXPECT_EQ(ends, c.ends ? 1 : 0) << "the keyboard is with " << keyboardHolder();
        typeOnTheDisplay(QStringLiteral("xyz"));
        test::spin();
        // Five letters of "Draft" and three typed make 8, so nothing was replaced. The keys go in
        // where the click left the cursor: "Drxyzaft" passes as well as "Draftxyz".
        if (c.typedInto == field)
            EXPECT_TRUE(field->text().size() == 8 && field->text().contains(QStringLiteral("xyz"))) << field->text().toStdString();
        else
            EXPECT_EQ(field->text(), QStringLiteral("Draft"));
        EXPECT_EQ(other->text(), c.typedInto == other ? QStringLiteral("xyz") : QString());
        if (!c.typedInto) {
            EXPECT_EQ(QApplication::focusWidget(), nullptr) << "the keys went to " << keyboardHolder();
        }
        // Typing must add no second end to the one the press caused, and no first one where the
        // edit goes on.
        EXPECT_EQ(ends, c.ends ? 1 : 0) << "ended again";
    }

    // Only the field gives the keyboard up: another field keeps it.
    other->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(blank, Qt::LeftButton, {}, blank->rect().center());
    EXPECT_TRUE(other->hasFocus());
}

}  // namespace
}  // namespace wendril::design
