#include "goalviews/ReviewChoiceBar.h"

#include "design/AccessibilityActions.h"
#include "design/Boxes.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace wendril::goals {

using design::DesignContext;
namespace DSFont = design::DSFont;

namespace {

class ChoiceButton final : public QAbstractButton {
public:
    ChoiceButton(DesignContext& context, const QString& text, bool selected, QWidget* parent)
        : QAbstractButton(parent), context_(context), selected_(selected)
    {
        setText(text);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 8};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& palette = context_.palette();
        if (selected_) {
            design::paintBox(painter, QRectF(rect()), 4, context_.color(palette.bgElevated),
                QPen(context_.color(palette.borderDefault), 1));
        }
        painter.setFont(selected_ ? DSFont::smMedium() : DSFont::smRegular());
        painter.setPen(context_.color(selected_ ? palette.textPrimary : palette.textSecondary));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    DesignContext& context_;
    bool selected_;
};

}  // namespace

ReviewChoiceBar::ReviewChoiceBar(DesignContext& context, const QString& goalTitle, HalfYearReview::Choice selection,
    std::function<void(HalfYearReview::Choice)> select, QWidget* parent)
    : QWidget(parent), context_(context), selection_(selection)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    for (HalfYearReview::Choice choice : HalfYearReview::allChoices) {
        const bool selected = choice == selection;
        auto* button = new ChoiceButton(context_, HalfYearReview::label(choice), selected, this);
        button->setFont(selected ? DSFont::smMedium() : DSFont::smRegular());
        button->setAccessibleName(HalfYearReview::label(choice) + QStringLiteral(": ") + goalTitle);
        design::setAccessibleSelected(button, selected);
        connect(button, &QAbstractButton::clicked, this, [select, choice] { select(choice); });
        row->addWidget(button);
        buttons_.push_back(button);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Outcome of ") + goalTitle);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QAbstractButton* ReviewChoiceBar::button(HalfYearReview::Choice choice) const
{
    for (size_t i = 0; i < HalfYearReview::allChoices.size(); ++i) {
        if (HalfYearReview::allChoices[i] == choice)
            return buttons_[i];
    }
    return nullptr;
}

void ReviewChoiceBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, context_.color(context_.palette().bgSecondary));
}

}  // namespace wendril::goals
