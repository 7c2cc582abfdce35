/*
 * Tests the check that shows a hint under goal titles that name no number, time or date. words
 * turns a title into lower-case words, and needsHint stays false when the title holds a number
 * character, a listed word or a listed phrase. The early tests pin the texts and word lists, the
 * later ones the splitting and matching. The lists are spelled out here in full, so adding a word
 * means changing both the expected sizes and the expected contents.
 */
#include "goals/GoalTitleHint.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace wendril {
namespace {

TEST(GoalTitleHint, TextsAreTheUsersWords)
{
    EXPECT_EQ(GoalTitleHint::fieldPlaceholder, QStringLiteral("Goal, e.g. Read 12 books by December"));
    EXPECT_EQ(GoalTitleHint::hint, QStringLiteral("Add a number or a date so you know when it's done."));
    // Contains the whole hint sentence after its prefix, so a reworded hint has to be changed in
    // both texts.
    EXPECT_EQ(GoalTitleHint::hintAccessibilityLabel,
        QStringLiteral("Goal hint: Add a number or a date so you know when it's done."));
}

TEST(GoalTitleHint, WordListsAreComplete)
{
    // A dropped or doubled entry in a list shows here first.
    EXPECT_EQ(GoalTitleHint::numberWords().size(), 58);
    EXPECT_EQ(GoalTitleHint::frequencyWords().size(), 9);
    EXPECT_EQ(GoalTitleHint::monthWords().size(), 106);
    EXPECT_EQ(GoalTitleHint::seasonAndHolidayWords().size(), 40);
    // The sum, 213, holds only if joining the four lists neither loses nor adds an entry.
    EXPECT_EQ(GoalTitleHint::terms().size(), 58 + 9 + 106 + 40);
    EXPECT_EQ(GoalTitleHint::phrases().size(), 11);
    // Runs each phrase through the splitter that titles go through, so an entry with a third word,
    // or an apostrophe inside a word, would be caught.
    for (const QString& phrase : GoalTitleHint::phrases())
        EXPECT_EQ(GoalTitleHint::words(phrase).size(), 2) << phrase.toStdString();
}

// The word lists as the hint's rules give every member of them.
QSet<QString> wordSet(std::initializer_list<const char*> words)
{
    // A set ignores order and swallows repeats, so a word typed twice in an expected list goes
    // unnoticed here; the separate size checks pin the counts.
    QSet<QString> set;
    // The lists hold Cyrillic text in plain char literals, so they must be decoded as UTF-8.
    for (const char* word : words)
        set.insert(QString::fromUtf8(word));
    return set;
}

TEST(GoalTitleHint, WordListsHoldEveryWordOfTheRules)
{
    // яносто looks cut off but is needed: words splits дев'яносто at the apostrophe into дев and
    // яносто, so the full spelling could never match a single word.
    EXPECT_EQ(GoalTitleHint::numberWords(), wordSet({
        "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven", "twelve",
        "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty", "thirty",
        "forty", "fifty", "sixty", "seventy", "eighty", "ninety", "hundred", "thousand", "один", "одна", "два",
        "дві", "три", "десять", "дванадцять", "тридцять", "сорок", "шістдесят", "сімдесят", "вісімдесят", "сто",
        "тисяча", "тисячі", "тисячу", "тисяч", "яносто", "две", "двенадцать", "тридцать", "шестьдесят", "семьдесят",
        "восемьдесят", "девяносто", "тысяча", "тысячи", "тысячу", "тысяч"}));
    EXPECT_EQ(GoalTitleHint::frequencyWords(), wordSet({
        "daily", "weekly", "monthly", "щодня", "щотижня", "щомісяця", "ежедневно", "еженедельно", "ежемесячно"}));
    // Matching takes whole words and does not reduce them to a stem, so each inflected form needs
    // its own entry. січня is listed and counts as a date, while січнем is not and leaves the hint
    // showing.
    EXPECT_EQ(GoalTitleHint::monthWords(), wordSet({
        "january", "february", "march", "april", "may", "june", "july", "august", "september", "october", "november",
        "december", "січень", "січня", "січні", "січню", "лютий", "лютого", "лютому", "березень", "березня",
        "березні", "березню", "квітень", "квітня", "квітні", "квітню", "травень", "травня", "травні", "травню",
        "червень", "червня", "червні", "червню", "липень", "липня", "липні", "липню", "серпень", "серпня", "серпні",
        "серпню", "вересень", "вересня", "вересні", "вересню", "жовтень", "жовтня", "жовтні", "жовтню", "листопад",
        "листопада", "листопаді", "листопаду", "грудень", "грудня", "грудні", "грудню", "январь", "января", "январе",
        "январю", "февраль", "февраля", "феврале", "февралю", "март", "марта", "марте", "марту", "апрель", "апреля",
        "апреле", "апрелю", "май", "мая", "мае", "июнь", "июня", "июне", "июню", "июль", "июля", "июле", "июлю",
        "август", "августа", "августе", "августу", "сентябрь", "сентября", "сентябре", "сентябрю", "октябрь",
        "октября", "октябре", "октябрю", "ноябрь", "ноября", "ноябре", "ноябрю", "декабрь", "декабря", "декабре",
        "декабрю"}));
    // Spellings that Ukrainian and Russian share, such as весна and зима, stand once and count
    // once towards the 40.
    EXPECT_EQ(GoalTitleHint::seasonAndHolidayWords(), wordSet({
        "spring", "summer", "autumn", "fall", "winter", "christmas", "весна", "весни", "весні", "навесні", "літо",
        "літа", "літу", "влітку", "осінь", "осені", "восени", "зима", "зими", "зимі", "взимку", "різдво", "різдва",
        "різдву", "весны", "весне", "весной", "лето", "лета", "лету", "летом", "осень", "осени", "осенью", "зимы",
        "зиме", "зимой", "рождество", "рождества", "рождеству"}));
    // A list, not a set, so the order of the phrases counts in the comparison too.
    QStringList phrases;
    for (const char* phrase : {
        "every day", "every week", "every month", "new year", "новий рік", "нового року", "новому році", "новый год",
        "нового года", "новому году", "новом году"})
        phrases << QString::fromUtf8(phrase);
    EXPECT_EQ(GoalTitleHint::phrases(), phrases);
}

TEST(GoalTitleHint, WordsSplitAtEverythingButLettersAndNumbers)
{
    struct Case {
        const char* text;
        QStringList words;
    };
    // Hyphen, apostrophe and # all separate, so "co-op's #1 plan!" gives five words. Runs of
    // separators yield no empty words, and blank text gives an empty list. The curly and the
    // straight apostrophe split alike, so both spellings of дев'яносто end in the listed яносто.
    const Case cases[] = {
        {"Read 12 books, by Dec.", {"read", "12", "books", "by", "dec"}},
        {"  ", {}},
        {"", {}},
        {"co-op's #1 plan!", {"co", "op", "s", "1", "plan"}},
        {"дев\u2019яносто днів", {"дев", "яносто", "днів"}},
        {"ДЕВ'ЯНОСТО", {"дев", "яносто"}},
        {"emoji\U0001F600split", {"emoji", "split"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GoalTitleHint::words(QString::fromUtf8(c.text)), c.words);
    }
}

TEST(GoalTitleHint, HintShowsUnderTitlesWithoutAMeasure)
{
    struct Case {
        const char* title;
        bool needsHint;
    };
    // Blank titles get no hint although they name no measure. "Year of new habits" holds both
    // words of "new year", but neither adjacent nor in order, so it still needs one. Of the two
    // rows with січня, the one without a digit shows that the month is enough by itself.
    const Case cases[] = {
        {"", false},
        {" \n\t ", false},
        {"Read more books", true},
        {"  Read more books\n", true},
        {"Read 12 books", false},
        {"Read twelve books", false},
        {"Run weekly", false},
        {"Finish by March", false},
        {"Ship before Christmas", false},
        {"Learn Spanish every day", false},
        // Whole words only, and phrases as adjacent words in order.
        {"Everyday reading", true},
        {"Monthly review", false},
        {"Mayday", true},
        {"Launch in may", false},
        {"New year plan", false},
        {"Year of new habits", true},
        {"Every single day", true},
        {"Twentyfold growth", true},
        // Ukrainian and Russian words, only in the forms the lists hold.
        {"Здати звіт до 1 січня", false},
        {"Здати звіт до січня", false},
        {"Здати звіт у січнем", true},
        {"Читать каждый день", true},
        {"Бегать ежедневно", false},
        {"Ремонт до Нового року", false},
        {"Прочитати дев'яносто сторінок", false},
        {"Подготовиться к новом году", false},
        // Any Unicode number character counts.
        {"Drink \u00BD the coffee", false},
        {"Chapter \u2163 done", false},
        {"Run \u0669 km", false},
        {"Level up\u00B2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(GoalTitleHint::needsHint(QString::fromUtf8(c.title)), c.needsHint);
    }
}

TEST(GoalTitleHint, LettersTypedWithCombiningMarksMatchTheLists)
{
    // й typed as и + combining breve is the same letter as the listed one.
    const QString decomposed = QString::fromUtf8("Plan новии\u0306 рік");
    // The result holds the single composed letter, so words must compose the text as well as split
    // it; QString equality does not treat the two forms as equal.
    EXPECT_EQ(GoalTitleHint::words(decomposed),
        (QStringList{QStringLiteral("plan"), QString::fromUtf8("новий"), QString::fromUtf8("рік")}));
    // новий рік is a listed phrase; without composing, it would be missed and the hint would show.
    EXPECT_FALSE(GoalTitleHint::needsHint(decomposed));
    // A combining mark stays with its letter and never splits a word in two.
    const QString underlined = QString::fromUtf8("May\u0332be later");
    EXPECT_EQ(GoalTitleHint::words(underlined).size(), 2);
    // A split at the mark would leave may as a word of its own, which is a listed month, and the
    // hint would disappear.
    EXPECT_TRUE(GoalTitleHint::needsHint(underlined));
}

}  // namespace
}  // namespace wendril
