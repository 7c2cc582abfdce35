/*
 * Draws a row of buttons, one for each half-year review outcome, and hands the clicked one to the
 * caller's select callback. A click changes nothing here: the selected look and selection_ stay as
 * the constructor set them. The buttons stand in the order of HalfYearReview::allChoices, and the
 * lookups between choice, index and button depend on that match. Keys reach the bar through an
 * event filter on each button, and Tab through focusNextPrevChild. Both work with a single movable
 * Tab stop, which returns to the selection once the keyboard leaves the bar.
 */
#include "goalviews/ReviewChoiceBar.h"

#include "design/AccessibilityActions.h"
#include "design/Boxes.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace wendril::goals {

using design::DesignContext;
namespace DSFont = design::DSFont;

namespace {

// One outcome in the bar. Whether it is selected is fixed at construction, while colours are read
// from the context at each paint, so the context must outlive the button.
class ChoiceButton final : public QAbstractButton {
public:
    ChoiceButton(DesignContext& context, const QString& text, bool selected, QWidget* parent)
        : QAbstractButton(parent), context_(context), selected_(selected)
    {
        setText(text);
        setCursor(Qt::ArrowCursor);
    }

    QSize sizeHint() const override
    {
        // Measures with the widget's own font, whereas painting picks its font from selected_. The
        // bar therefore sets the same font on the button, or the text could be measured at the
        // wrong width. A text 40 wide and 14 high gives 56 by 22.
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
        if (hasFocus())
            design::paintFocusRing(painter, QRectF(rect()), context_, 4);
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
        // The callback and the choice are captured by value, so they outlast the constructor's
        // arguments.
        connect(button, &QAbstractButton::clicked, this, [select, choice] { select(choice); });
        button->installEventFilter(this);
        row->addWidget(button);
        buttons_.push_back(button);
    }
    // One Tab stop for the four, on the choice made; the arrows go through
    // them and Space or Return picks the one the keyboard is on.
    setTabStop(selection);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Outcome of ") + goalTitle);
    design::setAccessibleRole(this, QAccessible::Grouping);
    // The buttons paint no opaque background, so repainting the bar redraws them in the new
    // colours as well.
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

// Gives null for a choice that is not in allChoices; callers check for it.
QAbstractButton* ReviewChoiceBar::button(HalfYearReview::Choice choice) const
{
    for (size_t i = 0; i < HalfYearReview::allChoices.size(); ++i) {
        if (HalfYearReview::allChoices[i] == choice)
            return buttons_[i];
    }
    return nullptr;
}

int ReviewChoiceBar::indexOf(const QObject* button) const
{
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i] == button)
            return int(i);
    }
    return -1;
}

// Leaves exactly one button reachable by Tab and takes the others out of the chain. TabFocus also
// means that a mouse click does not move the keyboard here.
void ReviewChoiceBar::setTabStop(HalfYearReview::Choice choice)
{
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFocusPolicy(HalfYearReview::allChoices[i] == choice ? Qt::TabFocus : Qt::NoFocus);
}

void ReviewChoiceBar::focusChoice(HalfYearReview::Choice choice, Qt::FocusReason reason)
{
    setTabStop(choice);
    if (QAbstractButton* target = button(choice))
        target->setFocus(reason);
}

bool ReviewChoiceBar::focusNextPrevChild(bool next)
{
    // Tab from any of the four leaves the bar from where its stop stands in
    // the window's chain (the others, no stops, stand wherever they were
    // made).
    QWidget* stop = button(selection_);
    if (!stop || !isAncestorOf(QApplication::focusWidget()))
        return QWidget::focusNextPrevChild(next);
    // Starts at the stop, not at the focused button, and walks the chain until it comes round to
    // the stop again. If nothing on the way qualifies, Qt's own handling takes over.
    for (QWidget* at = next ? stop->nextInFocusChain() : stop->previousInFocusChain(); at && at != stop;
         at = next ? at->nextInFocusChain() : at->previousInFocusChain()) {
        // Passes over the bar's own buttons, other windows, and widgets that hand their focus on
        // to a proxy.
        if (at == this || isAncestorOf(at) || at->window() != window() || at->focusProxy())
            continue;
        if ((at->focusPolicy() & Qt::TabFocus) && at->isVisibleTo(window()) && at->isEnabled()) {
            at->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            // Scrolled into sight, as a scroll area does for the stops Tab
            // reaches inside it.
            for (QWidget* up = at->parentWidget(); up; up = up->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(up))
                    area->ensureWidgetVisible(at);
            return true;
        }
    }
    return QWidget::focusNextPrevChild(next);
}

// Sees the keys before the button does, so QAbstractButton's own arrow handling does not run for
// plain arrows. Space is not handled here and reaches the button, which clicks itself.
bool ReviewChoiceBar::eventFilter(QObject* watched, QEvent* event)
{
    const int index = indexOf(watched);
    if (index < 0)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const int count = int(buttons_.size());
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: step = -1; break;
        case Qt::Key_Right:
        case Qt::Key_Down: step = 1; break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            buttons_[size_t(index)]->click();
            return true;
        default: return QWidget::eventFilter(watched, event);
        }
        // Arrows held with Ctrl, Alt or Meta are passed on. The keypad modifier is not tested, so
        // arrows that carry it still move.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return QWidget::eventFilter(watched, event);
        // Adding count keeps the remainder from going negative. With four buttons, Left on index 0
        // gives (0 - 1 + 4) % 4 = 3, and Right on index 3 gives 8 % 4 = 0.
        const int next = (index + step + count) % count;
        focusChoice(HalfYearReview::allChoices[size_t(next)], step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    if (event->type() == QEvent::FocusOut) {
        // Left for another control: the stop is the choice made again.
        QWidget* now = QApplication::focusWidget();
        // Qt has already set the new focus widget when FocusOut arrives, so an arrow move within
        // the bar keeps the stop that focusChoice just set. A null widget, as when the application
        // loses focus, resets it too.
        if (!now || !isAncestorOf(now))
            setTabStop(selection_);
    }
    return QWidget::eventFilter(watched, event);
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
