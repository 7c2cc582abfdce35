#include "coding/Graphemes.h"

#include <gtest/gtest.h>

namespace wendril {
namespace {

// What a person counts as one character, whatever UTF-16 makes of it.
const QString flag = QStringLiteral("\U0001F1E9\U0001F1EA");                                 // a flag: two regional letters
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");          // joined by zero-width joiners
const QString accented = QStringLiteral("e\u0301");                                          // e and a combining accent
const QString beyondTheBasicPlane = QStringLiteral("\U0001F600");                           // one surrogate pair
const QString thumbWithTone = QStringLiteral("\U0001F44D\U0001F3FD");                        // an emoji and its skin tone

TEST(Graphemes, CountsWhatAPersonSeesAsOneCharacter)
{
    const std::pair<QString, qsizetype> cases[] = {
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {flag, 1},
        {family, 1},
        {accented, 1},
        {beyondTheBasicPlane, 1},
        {thumbWithTone, 1},
        {QStringLiteral("a") + flag + accented + QStringLiteral(" ") + family, 5},
        {QStringLiteral("\r\n"), 1},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(Graphemes::count(text), count) << text.toStdString();
    EXPECT_EQ(Graphemes::ends(QStringLiteral("a") + flag + accented), (QList<qsizetype>{1, 5, 7}));
    EXPECT_TRUE(Graphemes::ends(QString()).isEmpty());
}

TEST(Graphemes, LeadingNeverSplitsACharacter)
{
    const QString text = flag + QStringLiteral("x") + family + accented;
    EXPECT_EQ(Graphemes::leading(text, 0), QString());
    EXPECT_EQ(Graphemes::leading(text, -2), QString());
    EXPECT_EQ(Graphemes::leading(text, 1), flag);
    EXPECT_EQ(Graphemes::leading(text, 2), flag + QStringLiteral("x"));
    EXPECT_EQ(Graphemes::leading(text, 3), flag + QStringLiteral("x") + family);
    // As many characters as the text has, or more: the whole text.
    EXPECT_EQ(Graphemes::leading(text, 4), text);
    EXPECT_EQ(Graphemes::leading(text, 40), text);
    EXPECT_EQ(Graphemes::leading(QString(), 3), QString());
}

TEST(Graphemes, LongerThanCountsWholeCharacters)
{
    const QString text = flag + QStringLiteral("x") + family + accented;  // 4 characters, 15 units
    struct Case {
        QString text;
        qsizetype limit;
        bool longer;
    };
    const Case cases[] = {
        {text, 3, true},
        {text, 4, false},
        {text, 15, false},
        {text, 0, true},
        {text, -1, true},
        {QString(), 0, false},
        {accented, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Graphemes::longerThan(c.text, c.limit), c.longer) << c.text.toStdString() << " " << c.limit;
}

}  // namespace
}  // namespace wendril
