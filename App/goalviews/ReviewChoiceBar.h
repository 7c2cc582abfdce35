#pragma once

#include "goals/HalfYearReview.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <vector>

namespace wendril::design {
class DesignContext;
}

namespace wendril::goals {

// The four outcomes of one goal in the review ("Done", "Keep", "Later",
// "Drop") as a small segmented row; the selection it is given looks raised.
// It keeps no state: a press reports the choice, also the selected one.
class ReviewChoiceBar : public QWidget {
    Q_OBJECT

public:
    ReviewChoiceBar(design::DesignContext& context, const QString& goalTitle, HalfYearReview::Choice selection,
        std::function<void(HalfYearReview::Choice)> select, QWidget* parent = nullptr);

    HalfYearReview::Choice selection() const { return selection_; }
    QAbstractButton* button(HalfYearReview::Choice choice) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    HalfYearReview::Choice selection_;
    std::vector<QAbstractButton*> buttons_;
};

}  // namespace wendril::goals
