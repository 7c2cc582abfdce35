#pragma once

// Chasing a person again: "Chase Sam again" with a Save button over the
// waiting picker's day chooser. The day belongs to the row that opened the
// picker (it starts on the computed chase day); Save moves the follow-up to
// the picked day, open again, and closes the popover whatever came of the
// write.

#include "viewlogic/WaitingList.h"

#include <QWidget>

#include <functional>

class QAbstractButton;
class QLabel;

namespace wendril {
class Calendar;
class Clock;
class DatabaseManager;
namespace stores {
class FollowUpStore;
}
namespace design {
class DesignContext;
}
namespace rows {
class FollowUpDayPicker;
}
}  // namespace wendril

namespace wendril::suggestions {

class FollowUpChasePicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 280;

    // `day` reads the row's chase day and `setDay` writes it.
    // `db` feeds the month calendar.
    FollowUpChasePicker(const WaitingEntry& entry, stores::FollowUpStore& followUps, DatabaseManager& db,
        const Clock& clock, std::function<Calendar()> calendar, design::DesignContext& design, QString day,
        std::function<void(const QString&)> setDay, std::function<void()> onDone, QWidget* parent = nullptr);

    static QString title(const QString& personName);
    QString titleText() const;
    QAbstractButton* saveButton() const { return save_; }
    rows::FollowUpDayPicker* dayPicker() const { return dayPicker_; }
    void save();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    WaitingEntry entry_;
    stores::FollowUpStore& followUps_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    design::DesignContext& design_;
    QString day_;
    std::function<void(const QString&)> setDay_;
    std::function<void()> onDone_;
    QLabel* title_ = nullptr;
    QAbstractButton* save_ = nullptr;
    rows::FollowUpDayPicker* dayPicker_ = nullptr;
};

}  // namespace wendril::suggestions
