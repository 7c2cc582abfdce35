#pragma once

// The small pieces the goals views share: a button whose face is a row of
// child views (its whole rectangle presses), a borderless text field in the
// palette's colours, and a label in a palette role.

#include "design/Controls.h"
#include "design/DesignContext.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLineEdit>

#include <functional>

namespace wendril::goals {

// A palette role read while painting.
template <class Role>
design::ColorFn role(design::DesignContext& context, Role ThemePalette::* member)
{
    return context.roleColor(member);
}

// A label of at most `maxLines` lines (0: as many as it needs).
design::ElidedLabel* label(design::DesignContext& context, const QString& text, const QFont& font,
    design::ColorFn color, int maxLines = 1, QWidget* parent = nullptr);

// `child` in a box with these margins (the kit's labels draw from their
// own edge, so room around them is the box's). The box takes the child's
// place among its siblings, so a screen reader meets it where the child
// was made, not after the siblings made since.
QWidget* padded(QWidget* child, int left, int top, int right, int bottom);

// A plain button made of child views laid out in a row; the children take
// no clicks, so blank room presses too. It paints nothing itself; while it
// has the keyboard the kit's ring stands round it, and Return presses it as
// Space does.
class FaceButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit FaceButton(QWidget* parent = nullptr, QBoxLayout::Direction direction = QBoxLayout::LeftToRight);
    QBoxLayout* row() const { return row_; }
    void add(QWidget* face, int stretch = 0);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override {}
    void keyPressEvent(QKeyEvent* event) override;

private:
    QBoxLayout* row_;
};

// The app's tooltip on `control`, its label kept in the "tooltipLabel"
// property for those who read it back; a later call replaces it, an empty
// label removes it.
void tip(QWidget* control, const QString& label);

// A borderless single-line field in `font`, coloured by the palette and
// recoloured when the appearance changes.
QLineEdit* plainField(design::DesignContext& context, const QString& placeholder, const QFont& font,
    QWidget* parent = nullptr);

// The "+" at the head of an add-a-goal line, centred in a 20-point column;
// dimmed while the line is being typed into.
QWidget* addGoalMark(design::DesignContext& context, bool typing, QWidget* parent);

}  // namespace wendril::goals
