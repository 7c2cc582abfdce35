#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Whether a goal title says how much or by when (a number, a frequency, a
// month, a season or holiday, or a set phrase), in English, Ukrainian or
// Russian, and the gentle hint shown under a title that does not. The hint
// never blocks saving.
namespace wendril::GoalTitleHint {

inline const QString fieldPlaceholder = QStringLiteral("Goal, e.g. Read 12 books by December");
inline const QString hint = QStringLiteral("Add a number or a date so you know when it's done.");
inline const QString hintAccessibilityLabel =
    QStringLiteral("Goal hint: Add a number or a date so you know when it's done.");

// Lower-case words that make a title measurable.
const QSet<QString>& numberWords();
const QSet<QString>& frequencyWords();
const QSet<QString>& monthWords();
const QSet<QString>& seasonAndHolidayWords();
// The four sets together.
const QSet<QString>& terms();
// Two-word phrases that count only as adjacent words in this order.
const QStringList& phrases();

// True when the trimmed title is not empty and not measurable.
bool needsHint(const QString& title);
// A number character anywhere, a word of `terms()`, or one of `phrases()`.
bool isMeasurable(const QString& title);
// The text lower-cased and split at every character that is neither a letter
// nor a number, without empty pieces.
QStringList words(const QString& text);

}  // namespace wendril::GoalTitleHint
