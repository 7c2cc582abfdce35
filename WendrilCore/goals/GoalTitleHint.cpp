/*
 * Decides whether a goal title says how much or by when. isMeasurable first looks for a number
 * character, then has words() split the title into lower-case pieces, looks these up in the union
 * of four word sets, and last compares adjacent pieces with the two-word phrases. needsHint puts a
 * blank check in front of that. The vocabulary sits in function-local statics, built on first use
 * and then shared by reference. List entries must be spelled as words() would produce them,
 * lower-case and without inner punctuation, or they can never match.
 */
#include "goals/GoalTitleHint.h"

#include <QTextBoundaryFinder>

#include <vector>

namespace wendril::GoalTitleHint {

// Entries are compared with whole pieces from words(), so a compound needs no entry of its own:
// "twenty-five" splits at the hyphen and matches through "twenty". A spelling shared by Ukrainian
// and Russian, such as "три" or "сорок", is listed once.
const QSet<QString>& numberWords()
{
    // "яносто" is the second piece of the Ukrainian ninety, which the word
    // split breaks at its apostrophe.
    static const QSet<QString> set = {
        QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four"),
        QStringLiteral("five"), QStringLiteral("six"), QStringLiteral("seven"), QStringLiteral("eight"),
        QStringLiteral("nine"), QStringLiteral("ten"), QStringLiteral("eleven"), QStringLiteral("twelve"),
        QStringLiteral("thirteen"), QStringLiteral("fourteen"), QStringLiteral("fifteen"), QStringLiteral("sixteen"),
        QStringLiteral("seventeen"), QStringLiteral("eighteen"), QStringLiteral("nineteen"),
        QStringLiteral("twenty"), QStringLiteral("thirty"), QStringLiteral("forty"), QStringLiteral("fifty"),
        QStringLiteral("sixty"), QStringLiteral("seventy"), QStringLiteral("eighty"), QStringLiteral("ninety"),
        QStringLiteral("hundred"), QStringLiteral("thousand"), QStringLiteral("один"), QStringLiteral("одна"),
        QStringLiteral("два"), QStringLiteral("дві"), QStringLiteral("три"), QStringLiteral("десять"),
        QStringLiteral("дванадцять"), QStringLiteral("тридцять"), QStringLiteral("сорок"),
        QStringLiteral("шістдесят"), QStringLiteral("сімдесят"), QStringLiteral("вісімдесят"), QStringLiteral("сто"),
        QStringLiteral("тисяча"), QStringLiteral("тисячі"), QStringLiteral("тисячу"), QStringLiteral("тисяч"),
        QStringLiteral("яносто"), QStringLiteral("две"), QStringLiteral("двенадцать"), QStringLiteral("тридцать"),
        QStringLiteral("шестьдесят"), QStringLiteral("семьдесят"), QStringLiteral("восемьдесят"),
        QStringLiteral("девяносто"), QStringLiteral("тысяча"), QStringLiteral("тысячи"), QStringLiteral("тысячу"),
        QStringLiteral("тысяч")
    };
    return set;
}

// Single words only. A frequency written as two words, such as "every day", belongs in phrases(),
// because words() would split it and a set lookup could not find it.
const QSet<QString>& frequencyWords()
{
    static const QSet<QString> set = {
        QStringLiteral("daily"), QStringLiteral("weekly"), QStringLiteral("monthly"), QStringLiteral("щодня"),
        QStringLiteral("щотижня"), QStringLiteral("щомісяця"), QStringLiteral("ежедневно"),
        QStringLiteral("еженедельно"), QStringLiteral("ежемесячно")
    };
    return set;
}

// The lookup does no stemming, so each inflected form needs its own entry: "до грудня" matches
// through "грудня", not through "грудень". Matching goes by spelling alone, whatever the word
// means in its sentence.
const QSet<QString>& monthWords()
{
    static const QSet<QString> set = {
        QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"), QStringLiteral("april"),
        QStringLiteral("may"), QStringLiteral("june"), QStringLiteral("july"), QStringLiteral("august"),
        QStringLiteral("september"), QStringLiteral("october"), QStringLiteral("november"),
        QStringLiteral("december"), QStringLiteral("січень"), QStringLiteral("січня"), QStringLiteral("січні"),
        QStringLiteral("січню"), QStringLiteral("лютий"), QStringLiteral("лютого"), QStringLiteral("лютому"),
        QStringLiteral("березень"), QStringLiteral("березня"), QStringLiteral("березні"), QStringLiteral("березню"),
        QStringLiteral("квітень"), QStringLiteral("квітня"), QStringLiteral("квітні"), QStringLiteral("квітню"),
        QStringLiteral("травень"), QStringLiteral("травня"), QStringLiteral("травні"), QStringLiteral("травню"),
        QStringLiteral("червень"), QStringLiteral("червня"), QStringLiteral("червні"), QStringLiteral("червню"),
        QStringLiteral("липень"), QStringLiteral("липня"), QStringLiteral("липні"), QStringLiteral("липню"),
        QStringLiteral("серпень"), QStringLiteral("серпня"), QStringLiteral("серпні"), QStringLiteral("серпню"),
        QStringLiteral("вересень"), QStringLiteral("вересня"), QStringLiteral("вересні"), QStringLiteral("вересню"),
        QStringLiteral("жовтень"), QStringLiteral("жовтня"), QStringLiteral("жовтні"), QStringLiteral("жовтню"),
        QStringLiteral("листопад"), QStringLiteral("листопада"), QStringLiteral("листопаді"),
        QStringLiteral("листопаду"), QStringLiteral("грудень"), QStringLiteral("грудня"), QStringLiteral("грудні"),
        QStringLiteral("грудню"), QStringLiteral("январь"), QStringLiteral("января"), QStringLiteral("январе"),
        QStringLiteral("январю"), QStringLiteral("февраль"), QStringLiteral("февраля"), QStringLiteral("феврале"),
        QStringLiteral("февралю"), QStringLiteral("март"), QStringLiteral("марта"), QStringLiteral("марте"),
        QStringLiteral("марту"), QStringLiteral("апрель"), QStringLiteral("апреля"), QStringLiteral("апреле"),
        QStringLiteral("апрелю"), QStringLiteral("май"), QStringLiteral("мая"), QStringLiteral("мае"),
        QStringLiteral("июнь"), QStringLiteral("июня"), QStringLiteral("июне"), QStringLiteral("июню"),
        QStringLiteral("июль"), QStringLiteral("июля"), QStringLiteral("июле"), QStringLiteral("июлю"),
        QStringLiteral("август"), QStringLiteral("августа"), QStringLiteral("августе"), QStringLiteral("августу"),
        QStringLiteral("сентябрь"), QStringLiteral("сентября"), QStringLiteral("сентябре"),
        QStringLiteral("сентябрю"), QStringLiteral("октябрь"), QStringLiteral("октября"), QStringLiteral("октябре"),
        QStringLiteral("октябрю"), QStringLiteral("ноябрь"), QStringLiteral("ноября"), QStringLiteral("ноябре"),
        QStringLiteral("ноябрю"), QStringLiteral("декабрь"), QStringLiteral("декабря"), QStringLiteral("декабре"),
        QStringLiteral("декабрю")
    };
    return set;
}

// Inflected forms are listed one by one, as for the months. Adverbs such as "влітку" or "зимой"
// are here because they are one word, while the new year takes two and is found in phrases().
const QSet<QString>& seasonAndHolidayWords()
{
    static const QSet<QString> set = {
        QStringLiteral("spring"), QStringLiteral("summer"), QStringLiteral("autumn"), QStringLiteral("fall"),
        QStringLiteral("winter"), QStringLiteral("christmas"), QStringLiteral("весна"), QStringLiteral("весни"),
        QStringLiteral("весні"), QStringLiteral("навесні"), QStringLiteral("літо"), QStringLiteral("літа"),
        QStringLiteral("літу"), QStringLiteral("влітку"), QStringLiteral("осінь"), QStringLiteral("осені"),
        QStringLiteral("восени"), QStringLiteral("зима"), QStringLiteral("зими"), QStringLiteral("зимі"),
        QStringLiteral("взимку"), QStringLiteral("різдво"), QStringLiteral("різдва"), QStringLiteral("різдву"),
        QStringLiteral("весны"), QStringLiteral("весне"), QStringLiteral("весной"), QStringLiteral("лето"),
        QStringLiteral("лета"), QStringLiteral("лету"), QStringLiteral("летом"), QStringLiteral("осень"),
        QStringLiteral("осени"), QStringLiteral("осенью"), QStringLiteral("зимы"), QStringLiteral("зиме"),
        QStringLiteral("зимой"), QStringLiteral("рождество"), QStringLiteral("рождества"),
        QStringLiteral("рождеству")
    };
    return set;
}

const QSet<QString>& terms()
{
    // unite() changes the set it is called on, so the chain starts from a copy of the number words
    // and leaves the shared set as it was. The four source functions must not call terms() in
    // turn, since that would re-enter this initialisation.
    static const QSet<QString> set =
        QSet<QString>(numberWords()).unite(frequencyWords()).unite(monthWords()).unite(seasonAndHolidayWords());
    return set;
}

const QStringList& phrases()
{
    // Each entry must split into exactly two words. isMeasurable reads the first and second piece
    // without checking the size, so a one-word entry would index past the end, and a third word
    // would be ignored.
    static const QStringList list = {QStringLiteral("every day"), QStringLiteral("every week"),
        QStringLiteral("every month"), QStringLiteral("new year"), QStringLiteral("новий рік"),
        QStringLiteral("нового року"), QStringLiteral("новому році"), QStringLiteral("новый год"),
        QStringLiteral("нового года"), QStringLiteral("новому году"), QStringLiteral("новом году")};
    return list;
}

// Collects letters and numbers into the current word and closes it at the first other character.
// "Read 12 books!" gives "read", "12", "books". An empty text, or one of punctuation alone, gives
// an empty list.
QStringList words(const QString& text)
{
    // Composed form first, so a letter typed as base and combining mark (й as
    // и + breve) matches the listed word; then whole user-perceived
    // characters, so a combining mark stays with its letter instead of
    // splitting the word.
    const QString lowered = text.normalized(QString::NormalizationForm_C).toLower();
    QStringList result;
    QString current;
    // The finder reports offsets into the lowered text, so the pieces below have to be cut from
    // that same string. Lower-casing or normalizing can change the length, and offsets taken from
    // the original text could then be wrong.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, lowered);
    qsizetype start = 0;
    // The finder starts at position 0, so the first call already returns the end of the first
    // character. It returns -1 when no boundary is left, which also ends the loop at once for an
    // empty text.
    for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
        const QString character = lowered.mid(start, end - start);
        start = end;
        // The first code point decides for the whole character, so a combining mark that follows a
        // letter is kept with it. Going through UCS-4 keeps a letter stored as a surrogate pair in
        // one piece.
        const char32_t first = character.toUcs4().value(0);
        if (QChar::isLetterOrNumber(first)) {
            current += character;
        } else if (!current.isEmpty()) {
            result << current;
            current.clear();
        }
    }
    // A word that runs to the end of the text has no separator after it to close it, so it is
    // added here.
    if (!current.isEmpty())
        result << current;
    return result;
}

// Runs the three tests from the simplest to the most involved and stops at the first match. The
// title need not be trimmed or lower-cased beforehand, since words() takes care of both spaces and
// case.
bool isMeasurable(const QString& title)
{
    // Works on code points rather than UTF-16 units. QChar::isNumber covers the Unicode number
    // categories, not just 0 to 9, so "½" counts as well, and so does a digit inside a word, as in
    // "5km".
    for (const char32_t scalar : title.toUcs4()) {
        if (QChar::isNumber(scalar))
            return true;
    }
    const QStringList titleWords = words(title);
    // A title such as "!!!" has no words and is not measurable, so needsHint returns true for it.
    if (titleWords.isEmpty())
        return false;
    for (const QString& word : titleWords) {
        if (terms().contains(word))
            return true;
    }
    // The phrases go through the same words() as the title, so both sides have the same case and
    // composed form. The split is done once, on the first title that gets this far.
    static const std::vector<QStringList> phraseWords = [] {
        std::vector<QStringList> split;
        for (const QString& phrase : phrases())
            split.push_back(words(phrase));
        return split;
    }();
    for (const QStringList& pair : phraseWords) {
        // The bound keeps i + 1 inside the list, and a one-word title skips the loop. "Run every
        // day" matches at i = 1 with "every" and "day", while "every single day" does not, because
        // the two words are not neighbours.
        for (qsizetype i = 0; i + 1 < titleWords.size(); ++i) {
            if (titleWords[i] == pair[0] && titleWords[i + 1] == pair[1])
                return true;
        }
    }
    return false;
}

// A blank title gets no hint, so an empty field stays quiet until something has been typed.
bool needsHint(const QString& title)
{
    const QString trimmed = title.trimmed();
    return !trimmed.isEmpty() && !isMeasurable(trimmed);
}

}  // namespace wendril::GoalTitleHint
