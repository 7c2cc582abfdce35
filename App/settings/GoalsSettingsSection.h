#pragma once

// The goals block of the settings page: a pointer to the goals panel of the
// main window and the two yearly goal review dates, each a day and a month
// menu. A changed date is stored at once and the goal review store works out
// its window again.

#include "settings/SettingsKit.h"

#include "goals/GoalReviewSchedule.h"
#include "platform/PreferenceStore.h"

#include <QWidget>

#include <functional>

class QComboBox;

namespace wendril {
class GoalReviewStore;
}

namespace wendril::settings {

// A day menu and a month menu over one review date ("31 December").
class ReviewDatePicker : public QWidget {
    Q_OBJECT

public:
    ReviewDatePicker(design::DesignContext& context, const QString& accessibilityName, QWidget* parent = nullptr);
    ReviewMonthDay date() const { return date_; }
    void setDate(const ReviewMonthDay& date);
    QComboBox* dayMenu() const { return day_; }
    QComboBox* monthMenu() const { return month_; }

Q_SIGNALS:
    // The user chose another day or month.
    void dateChosen(const ReviewMonthDay& date);

private:
    void fillDays();

    QComboBox* day_;
    QComboBox* month_;
    ReviewMonthDay date_ = GoalReviewSchedule::defaultFirstDate;
};

class GoalsSettingsSection : public QWidget {
    Q_OBJECT

public:
    GoalsSettingsSection(design::DesignContext& context, PreferenceStore& preferences, GoalReviewStore& reviews,
        std::function<void()> openGoals, QWidget* parent = nullptr);

    ReviewDatePicker* firstPicker() const { return first_; }
    ReviewDatePicker* secondPicker() const { return second_; }
    QAbstractButton* openGoalsButton() const { return openGoals_; }
    // The stored dates, each its default when the text does not read as one.
    void refresh();

private:
    void store(const QString& key, const ReviewMonthDay& date);

    PreferenceStore& preferences_;
    GoalReviewStore& reviews_;
    ReviewDatePicker* first_;
    ReviewDatePicker* second_;
    QAbstractButton* openGoals_;
};

}  // namespace wendril::settings
