/*
 * Writes dates and month names through one fixed US English locale, whatever the system is set to.
 * `format` first translates the Unicode pattern with `qtPattern`, then hands the result to that
 * locale. The two weekday functions stand apart and undo each other for 1 to 7.
 */
#include "days/DayFormats.h"

#include <QLocale>

namespace wendril::DayFormats {

namespace {

const QLocale& usEnglish()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

}  // namespace

QString qtPattern(const QString& unicodePattern)
{
    QString out;
    qsizetype i = 0;
    const qsizetype n = unicodePattern.size();
    while (i < n) {
        const QChar c = unicodePattern.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted text, '' standing for one quote, copied with its quotes
            // (Qt reads them the same way).
            qsizetype j = i + 1;
            while (j < n) {
                if (unicodePattern.at(j) == QLatin1Char('\'')) {
                    // A doubled quote is text, not the end: in 'o''clock' the inner pair is
                    // skipped and the scan goes on to the last quote.
                    if (j + 1 < n && unicodePattern.at(j + 1) == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed quote runs to the end of the pattern, and `min` keeps the length within
            // it.
            out += unicodePattern.mid(i, std::min(j + 1, n) - i);
            i = j + 1;
            continue;
        }
        // A run of one letter is translated as a unit, since its length picks the form: EEEE gives
        // dddd, EE gives ddd and a single y gives yyyy.
        qsizetype run = 1;
        while (i + run < n && unicodePattern.at(i + run) == c)
            ++run;
        if (c == QLatin1Char('E') || c == QLatin1Char('e') || c == QLatin1Char('c'))
            out += run >= 4 ? QStringLiteral("dddd") : QStringLiteral("ddd");
        else if (c == QLatin1Char('y') || c == QLatin1Char('Y') || c == QLatin1Char('u'))
            out += run == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (c == QLatin1Char('L'))
            out += QString(qMin<qsizetype>(run, 4), QLatin1Char('M'));
        else
            out += QString(run, c);
        i += run;
    }
    return out;
}

QString format(const QDate& day, const QString& unicodePattern)
{
    return usEnglish().toString(day, qtPattern(unicodePattern));
}

QString relativePhrase(const QDate& day, const QDate& today)
{
    // `daysTo` gives 0 when either date is invalid, so that case reads as today too.
    const qint64 days = today.daysTo(day);
    if (days == 0)
        return QStringLiteral("today");
    if (days == 1)
        return QStringLiteral("tomorrow");
    if (days == -1)
        return QStringLiteral("yesterday");
    if (days > 0)
        return QStringLiteral("in %1 days").arg(days);
    return QStringLiteral("%1 days ago").arg(-days);
}

QString monthName(int month)
{
    return month >= 1 && month <= 12 ? usEnglish().monthName(month, QLocale::LongFormat) : QString();
}

QString shortMonthName(int month)
{
    return month >= 1 && month <= 12 ? usEnglish().monthName(month, QLocale::ShortFormat) : QString();
}

int sundayFirstWeekday(int qtWeekday)
{
    if (qtWeekday < 1 || qtWeekday > 7)
        return 0;
    // Sunday, 7, wraps to 0 and becomes 1; Saturday, 6, becomes 7.
    return qtWeekday % 7 + 1;
}

int qtWeekday(int sundayFirstWeekday)
{
    if (sundayFirstWeekday < 1 || sundayFirstWeekday > 7)
        return 0;
    return sundayFirstWeekday == 1 ? 7 : sundayFirstWeekday - 1;
}

}  // namespace wendril::DayFormats
