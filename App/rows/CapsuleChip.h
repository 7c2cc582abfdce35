#pragma once

// A plain button drawn as its text on a filled capsule, at its ideal size:
// the answer chips of the ghost and past-its-day rows and the filter bar's
// marker chips. Colours are read while painting.

#include "design/Controls.h"

#include <QAbstractButton>
#include <QFont>

namespace wendril::rows {

class CapsuleChip : public QAbstractButton {
    Q_OBJECT

public:
    CapsuleChip(const QString& text, const QFont& font, design::ColorFn foreground, design::ColorFn fill,
        QSize padding, QWidget* parent = nullptr);

    QColor foreground() const { return foreground_(); }
    QColor fill() const { return fill_(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::ColorFn foreground_;
    design::ColorFn fill_;
    QSize padding_;
};

}  // namespace wendril::rows
