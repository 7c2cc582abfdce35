#pragma once

#include <QDate>
#include <QString>

namespace wendril {

// Calendar days as the pages and menus write them: always in US English
// (month and weekday names do not follow the system language), with
// patterns written in the Unicode date-pattern letters the designs use.
namespace DayFormats {

// A Unicode date pattern ("EEEE, MMM d", "MMMM yyyy") in Qt's letters
// ("dddd, MMM d"): E (weekday) becomes d, with one to three E the short name
// and four or more the full one; y alone or yyyy is the full year; quoted
// text is copied as it stands.
QString qtPattern(const QString& unicodePattern);

// The day in the pattern (Unicode letters), in US English.
QString format(const QDate& day, const QString& unicodePattern);

// "today", "tomorrow", "yesterday", "in 2 days", "3 days ago": where `day`
// lies from `today`.
QString relativePhrase(const QDate& day, const QDate& today);

// "January" … "December" for 1 … 12; empty for any other number.
QString monthName(int month);
QString shortMonthName(int month);

// Qt numbers weekdays 1 = Monday … 7 = Sunday; the planner's settings and
// the backend count 1 = Sunday … 7 = Saturday. Out-of-range numbers give 0.
int sundayFirstWeekday(int qtWeekday);
int qtWeekday(int sundayFirstWeekday);

}  // namespace DayFormats

}  // namespace wendril
