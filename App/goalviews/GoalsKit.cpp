/*
 * Makes the labels, margin boxes, buttons, tooltips and fields the goals views are put together
 * from. FaceButton leaves its size to its layout, so its faces must go in through add, which also
 * makes them leave the mouse to the button. Label colours come in as functions, so a repaint on
 * appearanceChanged is enough to recolour a label.
 */
#include "goalviews/GoalsKit.h"

#include "design/Controls.h"
#include "design/FocusRing.h"
#include "design/Tooltip.h"
#include "design/RoleColours.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPalette>
#include <QVBoxLayout>

namespace wendril::goals {

using design::DesignContext;
using design::ElidedLabel;

ElidedLabel* label(DesignContext& context, const QString& text, const QFont& font, design::ColorFn color,
    int maxLines, QWidget* parent)
{
    auto* view = new ElidedLabel(text, font, std::move(color), parent);
    // 0 asks for no limit and is passed on as 1000 lines.
    view->setMaxLines(maxLines == 0 ? 1000 : maxLines);
    QObject::connect(&context, &DesignContext::appearanceChanged, view, qOverload<>(&QWidget::update));
    return view;
}

QWidget* padded(QWidget* child, int left, int top, int right, int bottom)
{
    // The order matters here: stackUnder works only between siblings, and addWidget below moves
    // the child out of its old parent and into the box.
    auto* box = new QWidget(child->parentWidget());
    if (child->parentWidget())
        box->stackUnder(child);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(0);
    layout->addWidget(child);
    return box;
}

FaceButton::FaceButton(QWidget* parent, QBoxLayout::Direction direction) : QAbstractButton(parent)
{
    row_ = new QBoxLayout(direction, this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    design::ringWhileFocused(this, 6);
}

void FaceButton::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void FaceButton::add(QWidget* face, int stretch)
{
    // The attribute covers the face's own children too, so a nested face also leaves the press to
    // the button.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->addWidget(face, stretch);
}

QSize FaceButton::sizeHint() const
{
    return row_->sizeHint();
}

QSize FaceButton::minimumSizeHint() const
{
    return row_->minimumSize();
}

bool FaceButton::hasHeightForWidth() const
{
    return row_->hasHeightForWidth();
}

int FaceButton::heightForWidth(int width) const
{
    return row_->heightForWidth(width);
}

void tip(QWidget* control, const QString& label)
{
    // One tooltip per control: a new label replaces the old one, an empty
    // one takes it away.
    QObject* old = control->property("tooltipPublisher").value<QObject*>();
    if (old && control->property("tooltipLabel").toString() == label)
        return;
    // Deleting null does nothing, which covers the first call and a call after the label was
    // emptied. The null stored below marks a control without a tooltip.
    delete old;
    QObject* publisher = label.isEmpty() ? nullptr : design::tooltip(control, label);
    control->setProperty("tooltipPublisher", QVariant::fromValue(publisher));
    control->setProperty("tooltipLabel", label);
}

QLineEdit* plainField(DesignContext& context, const QString& placeholder, const QFont& font, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setFrame(false);
    field->setFont(font);
    field->setPlaceholderText(placeholder);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    design::colourWidget(field, context,
        {{QPalette::Base, design::Role::clear()}, {QPalette::Text, &ThemePalette::textPrimary},
            {QPalette::PlaceholderText, &ThemePalette::textTertiary}, {QPalette::Highlight, &ThemePalette::accentPrimary}});
    return field;
}

QWidget* addGoalMark(DesignContext& context, bool typing, QWidget* parent)
{
    auto* plus = new design::SymbolView(QStringLiteral("plus"), 12,
        typing ? role(context, &ThemePalette::textTertiary) : role(context, &ThemePalette::accentPrimary));
    auto* box = new QWidget(parent);
    // The goals panel indents its title hint by 28, which is this 20 plus the line's gap of 8, so
    // the two widths belong together.
    box->setFixedWidth(20);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plus, 0, Qt::AlignCenter);
    return box;
}

}  // namespace wendril::goals
