#pragma once

// The strip of marker chips above a list: one toggle chip for each action
// ("#call") and person ("@Ann") among the page's tasks, a divider between
// the two groups, and a clear button while the filter holds anything. The
// page owns the filter and the markers on offer; the bar shows them and
// hands every change back through `onChange`. It never wraps: a row wider
// than the page scrolls sideways, without scroll bars. With nothing on
// offer it takes no space and is no object at all: the bar alone decides
// whether it shows, and a `show()` from outside keeps an empty bar hidden.

#include "viewlogic/MarkerFilter.h"

#include <QScrollArea>

#include <functional>

class QAbstractButton;
class QHBoxLayout;

namespace wendril::design {
class DesignContext;
class SymbolButton;
}  // namespace wendril::design

namespace wendril::rows {

class CapsuleChip;

class MarkerFilterBar : public QScrollArea {
    Q_OBJECT

public:
    MarkerFilterBar(design::DesignContext& context, std::function<void(const MarkerFilter&)> onChange,
        QWidget* parent = nullptr);

    // Rebuilds the chips for what is offered and what is chosen.
    void set(const MarkerFilter::Available& available, const MarkerFilter& filter);
    const MarkerFilter& filter() const { return filter_; }

    // The chip of a name (by kind), for tests and keyboard walks.
    CapsuleChip* chip(const QString& name, TaskMarkers::Kind kind) const;
    bool hasDivider() const;
    QWidget* divider() const { return divider_; }
    QAbstractButton* clearButton() const;
    static QString chipAccessibleName(const QString& name, TaskMarkers::Kind kind, bool active);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Shows only while something is on offer.
    void setVisible(bool visible) override;

private:
    void rebuild();
    CapsuleChip* makeChip(const QString& name, TaskMarkers::Kind kind);

    design::DesignContext& context_;
    std::function<void(const MarkerFilter&)> onChange_;
    MarkerFilter::Available available_;
    MarkerFilter filter_;
    QWidget* strip_;
    QHBoxLayout* row_;
    // What the strip shows now (the replaced ones are on their way out).
    QList<CapsuleChip*> chips_;
    QWidget* divider_ = nullptr;
    QAbstractButton* clear_ = nullptr;
};

}  // namespace wendril::rows
