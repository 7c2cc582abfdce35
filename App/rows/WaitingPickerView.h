#pragma once

// The small panel in which the user says a task waits on a person and
// picks the day to follow up: a name field with the names of earlier
// follow-ups below it (prefix matches first), the follow-up day picker,
// and "Wait" (or "Save" for a task already waiting, with "Take it back").
// It writes only through the follow-up store; a refused save shows the
// write's sentence and keeps the panel open. Each opening builds a new panel.

#include "models/WendrilTask.h"
#include "pickers/PickerSources.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;
class QAbstractButton;

namespace wendril {
class TaskActions;
namespace stores {
class FollowUpStore;
}
namespace design {
class DesignContext;
class ElidedLabel;
class SymbolView;
class TextButton;
}  // namespace design
}  // namespace wendril

namespace wendril::rows {

class FollowUpDayPicker;

class WaitingPickerView : public QWidget {
    Q_OBJECT

public:
    static constexpr int shownSuggestions = 5;

    // `days` feeds the month calendar; `actions` tells that the task went
    // quiet.
    WaitingPickerView(stores::FollowUpStore& followUps, TaskActions& actions, pickers::CalendarSources days,
        design::DesignContext& context, const WendrilTask& task, std::function<void()> onDismiss,
        QWidget* parent = nullptr);

    // Waiting: the task has an open follow-up now.
    bool isWaiting() const;
    QString title() const;
    QLineEdit* nameField() const { return name_; }
    QAbstractButton* mainButton() const;
    // Absent in the new state.
    QAbstractButton* takeBackButton() const;
    QAbstractButton* closeButton() const;
    QStringList suggestions() const;
    QList<QAbstractButton*> suggestionButtons() const;
    const QString& day() const { return day_; }
    FollowUpDayPicker* dayPicker() const { return dayPicker_; }
    const std::optional<QString>& errorMessage() const { return error_; }
    bool isNameValid() const;

    void save();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void refresh();
    void rebuildSuggestions();

    stores::FollowUpStore& followUps_;
    TaskActions& actions_;
    pickers::CalendarSources days_;
    design::DesignContext& context_;
    WendrilTask task_;
    std::function<void()> onDismiss_;
    QString day_;
    std::optional<QString> error_;

    design::SymbolView* icon_;
    design::ElidedLabel* title_;
    QAbstractButton* close_;
    QLineEdit* name_;
    QWidget* suggestionsDivider_;
    QWidget* suggestions_;
    QVBoxLayout* suggestionRows_;
    FollowUpDayPicker* dayPicker_;
    QWidget* errorDivider_;
    design::ElidedLabel* errorLine_;
    design::TextButton* takeBack_;
    design::TextButton* main_;
};

}  // namespace wendril::rows
