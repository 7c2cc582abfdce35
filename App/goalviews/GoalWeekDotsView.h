#pragma once

#include "goals/GoalProgress.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace wendril::design {
class DesignContext;
}

namespace wendril::goals {

// A goal's strip of day dots: filled on a day something serving the goal
// was finished, a ring on a day nothing was, empty room on a day that does
// not count. The hover help names what moved the goal on which day.
class GoalWeekDotsView : public QWidget {
    Q_OBJECT

public:
    static constexpr int dotSize = 5;
    static constexpr int spacing = 4;
    static constexpr int verticalPadding = 4;

    // Without `summary` the help is the dots' own summary; without `label`
    // the accessible name is "Last 7 days for " and the title.
    GoalWeekDotsView(design::DesignContext& context, std::vector<GoalDot> dots, const QString& goalTitle,
        const std::optional<QString>& summary = std::nullopt, const std::optional<QString>& label = std::nullopt,
        const QSet<QString>& blankDays = {}, QWidget* parent = nullptr);

    const std::vector<GoalDot>& dots() const { return dots_; }
    QString summary() const { return summary_; }
    // The centre of the dot at `index`, in this view's coordinates.
    QPointF dotCentre(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    std::vector<GoalDot> dots_;
    QSet<QString> blankDays_;
    QString summary_;
};

}  // namespace wendril::goals
