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
// By the keys it is one Tab stop, on the selection; the arrows move the
// keyboard through the four and Space or Return picks the one it is on.
class ReviewChoiceBar : public QWidget {
    Q_OBJECT

public:
    ReviewChoiceBar(design::DesignContext& context, const QString& goalTitle, HalfYearReview::Choice selection,
        std::function<void(HalfYearReview::Choice)> select, QWidget* parent = nullptr);

    HalfYearReview::Choice selection() const { return selection_; }
    QAbstractButton* button(HalfYearReview::Choice choice) const;
    // The keyboard on the button of `choice`, which becomes the bar's stop.
    void focusChoice(HalfYearReview::Choice choice, Qt::FocusReason reason = Qt::OtherFocusReason);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    int indexOf(const QObject* button) const;
    void setTabStop(HalfYearReview::Choice choice);

    design::DesignContext& context_;
    HalfYearReview::Choice selection_;
    std::vector<QAbstractButton*> buttons_;
};

}  // namespace wendril::goals
