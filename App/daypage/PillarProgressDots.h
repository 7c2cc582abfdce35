#pragma once

// One pillar's progress this week as a short row of 5-pixel dots (done,
// planned, still empty, in the order given), with a summary sentence as its
// help tag and accessible name: "Health · 20% · 5 of 7 this week (2 done)".

#include "planning/PillarProgress.h"

#include <QWidget>

namespace wendril {

namespace design {
class DesignContext;
}

namespace daypage {

class PillarProgressDots : public QWidget {
    Q_OBJECT

public:
    static constexpr int dotSize = 5;
    static constexpr int spacing = 4;
    static constexpr int leading = 4;

    PillarProgressDots(design::DesignContext& context, PillarProgress progress, const QString& pillarName,
        double percentage, QWidget* parent = nullptr);

    static QString summary(const PillarProgress& progress, const QString& pillarName, double percentage);
    QString summary() const { return toolTip(); }
    // Where each dot sits, in order.
    QRectF dotRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    PillarProgress progress_;
};

}  // namespace daypage
}  // namespace wendril
