#pragma once

// The day chooser of the waiting picker: three quick rows ("In 3 days",
// "In a week", "In 2 weeks", counted from the active day) over the shared
// month calendar for any other day. It edits a day string owned by its
// parent ("yyyy-MM-dd") and writes nothing. `FollowUpDayFormat` phrases
// such a day from the active day: "today", "tomorrow", a weekday, "last "
// and a weekday, or "14 Mar".

#include "platform/Calendar.h"
#include "platform/Clock.h"

#include <QAbstractButton>
#include <QWidget>

#include <array>
#include <functional>

namespace wendril {
class DatabaseManager;
namespace design {
class DesignContext;
}
}  // namespace wendril

namespace wendril::rows {

namespace FollowUpDayFormat {
// A malformed day comes back unchanged.
QString shortPhrase(const QString& day, const QDateTime& now, const Calendar& calendar);
}  // namespace FollowUpDayFormat

class FollowUpDayPicker : public QWidget {
    Q_OBJECT

public:
    struct QuickRow {
        const char* label;
        int daysOut;
    };
    static constexpr std::array<QuickRow, 3> quickRows = {
        QuickRow{"In 3 days", 3}, QuickRow{"In a week", 7}, QuickRow{"In 2 weeks", 14}};

    FollowUpDayPicker(design::DesignContext& context, const Clock& clock, std::function<Calendar()> calendar,
        QString day, std::function<void(const QString&)> onChange, DatabaseManager* db = nullptr,
        QWidget* parent = nullptr);

    const QString& day() const { return day_; }
    void setDay(const QString& day);
    // The day a quick row stands for, now.
    QString target(int daysOut) const;
    bool isChosen(int daysOut) const { return target(daysOut) == day_; }
    QAbstractButton* quickRowButton(int index) const;
    // The month calendar below the quick rows (absent until one is built).
    QWidget* calendarView() const { return calendar_; }

private:
    QWidget* makeCalendar();
    void choose(const QString& day);
    void tellChosenRow();

    design::DesignContext& context_;
    const Clock& clock_;
    std::function<Calendar()> calendarOf_;
    QString day_;
    std::function<void(const QString&)> onChange_;
    DatabaseManager* db_;
    std::array<QAbstractButton*, 3> rows_{};
    QWidget* calendar_ = nullptr;
};

}  // namespace wendril::rows
