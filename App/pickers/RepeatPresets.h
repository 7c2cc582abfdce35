#pragma once

// The repeat picker's rules as values: the five presets built from the
// task's day, which of them a stored rule is, the editor's starting values
// and the sentence of the rule being edited. Pure.

#include "days/CalendarDay.h"
#include "models/RecurrenceRule.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace wendril::pickers {

struct RepeatPreset {
    QString id;
    QString label;
    RecurrenceMode mode = RecurrenceMode::FixedSchedule;
    RecurrenceFreq freq = RecurrenceFreq::Daily;
    int interval = 1;
    std::optional<int> byWeekday;  // bit 0 Monday … bit 6 Sunday
    std::optional<int> byMonthDay;
    std::optional<int> byMonth;

    // Whether the stored rule is this preset.
    bool matches(const RecurrenceRule& rule) const;
};

// Every Day, Every Weekday, Weekly on <weekday>, Monthly on the <nth>,
// Yearly on <Mon d>, from the anchor day.
std::vector<RepeatPreset> repeatPresets(const LocalDate& anchor);

// What the custom editor edits.
struct RepeatDraft {
    RecurrenceMode mode = RecurrenceMode::FixedSchedule;
    RecurrenceFreq freq = RecurrenceFreq::Daily;
    int interval = 1;
    int weekdayMask = 0;
    int monthDay = 1;  // -1 the last day
    int month = 1;
    std::optional<QDate> endsOn;

    friend bool operator==(const RepeatDraft&, const RepeatDraft&) = default;
};
// From the current rule, or from the anchor day without one.
RepeatDraft seededDraft(const RecurrenceRule* rule, const LocalDate& anchor);
// An emptied weekday row stands for the anchor's weekday.
int normalizedWeekdayMask(const RepeatDraft& draft, const LocalDate& anchor);
// "Every 2 weeks on Mon, Wed".
QString draftSummary(const RepeatDraft& draft, const LocalDate& anchor);
// "day", "weeks" …: the unit word for the interval.
QString unitWord(RecurrenceFreq freq, int interval);

}  // namespace wendril::pickers
