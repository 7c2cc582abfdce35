/*
 * Checks what a drag of task rows carries: which ids are taken, how they become text and how text
 * becomes ids again. One ids() overload picks and orders the ids from the selection, payload()
 * joins them with line breaks, and the other ids() overload splits dropped texts, so the last two
 * must agree on the separator.
 */
#include "models/TaskDrag.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

QSet<QString> set(const QStringList& ids)
{
    return QSet<QString>(ids.begin(), ids.end());
}

TEST(TaskDragIds, TheSelectionOnlyWhenTheDraggedRowIsPartOfSeveral)
{
    const QStringList order{"a", "b", "c", "d"};
    EXPECT_EQ(TaskDrag::ids("d", set({"a", "b", "c"}), order), QStringList({"d"})) << "outside the selection";
    EXPECT_EQ(TaskDrag::ids("b", set({"b"}), order), QStringList({"b"}));
    EXPECT_EQ(TaskDrag::ids("b", {}, order), QStringList({"b"}));
    EXPECT_EQ(TaskDrag::ids("c", set({"c", "a"}), order), QStringList({"a", "c"})) << "in the list's order";
    EXPECT_EQ(TaskDrag::ids("a", set({"a", "zeta", "c", "Beta", QString::fromUtf8("\u00E9t\u00E9")}), order),
        QStringList({"a", "c", "Beta", "zeta", QString::fromUtf8("\u00E9t\u00E9")}))
        << "ids the list lacks follow in scalar order";
    // Composed, the accented id sorts as U+00E9, after x; uncomposed it would start with a plain e
    // and come before f. The id returned keeps its original spelling.
    EXPECT_EQ(TaskDrag::ids("x", set({"x", QString::fromUtf8("e\u0301"), "f"}), {}),
        QStringList({"f", "x", QString::fromUtf8("e\u0301")}))
        << "composed before comparing: e with a combining accent is \u00E9";
}

TEST(TaskDragPayload, OneIdPerLineAndBackAgain)
{
    EXPECT_EQ(TaskDrag::payload({"a", "b", "c"}), "a\nb\nc");
    EXPECT_EQ(TaskDrag::payload({"a"}), "a");
    EXPECT_EQ(TaskDrag::payload({}), "");
    // Repeated ids and their order survive the round trip.
    EXPECT_EQ(TaskDrag::ids(QStringList{TaskDrag::payload({"a", "b", "a"})}), QStringList({"a", "b", "a"}));
    EXPECT_EQ(TaskDrag::ids(QStringList{" id-1 \r\n\r\n\tid-2  "}), QStringList({"id-1", "id-2"}));
    EXPECT_EQ(TaskDrag::label({"a"}, "Book the dentist"), "Book the dentist");
    EXPECT_EQ(TaskDrag::label({"a", "b", "c"}, "Book the dentist"), "3 tasks");
}

TEST(TaskDrag, IdsInPayloadSplitAtEveryLineBreakAndTrimSpaces)
{
    // Texts are read one after another and blank lines are dropped. Trimming covers the no-break
    // and the ideographic space too, but a space inside a line stays part of the id.
    const struct {
        QStringList texts;
        QStringList expected;
    } cases[] = {
        {{QStringLiteral(" a1 \r\n\r\n\tb2  ")}, {"a1", "b2"}},
        {{QStringLiteral("a\u2028b\u2029c\u0085d\ve\ff\rg")}, {"a", "b", "c", "d", "e", "f", "g"}},
        {{QStringLiteral("a\u00A0"), QStringLiteral("\u3000a\nb")}, {"a", "a", "b"}},
        {{QString(), QStringLiteral("  \n \t")}, {}},
        {{QStringLiteral("two words")}, {"two words"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskDrag::ids(c.texts), c.expected) << c.texts.join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace wendril
