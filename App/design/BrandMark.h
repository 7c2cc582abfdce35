#pragma once

// The planner's own mark: three stacked bars on the accent square, the
// three things of a day. Drawn, so it is sharp at any size.

#include <QWidget>

namespace wendril::design {

class DesignContext;

class BrandMark : public QWidget {
    Q_OBJECT

public:
    BrandMark(DesignContext& context, int side, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DesignContext& context_;
    int side_;
};

}  // namespace wendril::design
