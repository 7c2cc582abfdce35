/*
 * Lays out the panel's top row: a leading checkbox or note mark, the title, and the icon buttons.
 * The constructor builds both an editable and a read-only title, and setTask shows the one the
 * task allows and refreshes the glyph and the finished look. The glyph lives in leading_, which is
 * outside the layout and is laid over the layout's leadingSlot_ so that the checkbox's glow has
 * room. A click on the box goes to the task store, and its new state is drawn when setTask is
 * called again.
 */
#include "detail/DetailTitleRow.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Hover.h"
#include "design/Shortcuts.h"
#include "design/Tooltip.h"
#include "detail/DetailTitleField.h"
#include "models/ActivityLog.h"
#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "rows/CheckboxView.h"
#include "rows/NoteIconView.h"
#include "state/SessionStatus.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "stores/TaskStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <QPainter>

#include <cmath>

namespace wendril::detail {

using namespace design;

namespace {

// The corners of the completion box, which its ring follows.
constexpr double boxCornerRadius = 4;

// The read-only title of a task whose app refuses title edits here: the
// panel's first stop all the same, ringed while it has the keyboard.
class ReadOnlyTitle : public ElidedLabel {
public:
    ReadOnlyTitle(DesignContext& context, const QFont& font, ColorFn color, QWidget* parent)
        : ElidedLabel(QString(), font, std::move(color), parent), context_(context)
    {
        // Tab reaches the title, but a click does not take the keyboard to it.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The label paints first so that the ring lies on top of the text.
        ElidedLabel::paintEvent(event);
        if (hasFocus()) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            paintFocusRing(painter, QRectF(rect()), context_, 4);
        }
    }
    void focusInEvent(QFocusEvent* event) override
    {
        // The ring depends on hasFocus(), so gaining and losing focus both have to ask for a
        // repaint.
        update();
        ElidedLabel::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        update();
        ElidedLabel::focusOutEvent(event);
    }

private:
    DesignContext& context_;
};

}  // namespace

DetailTitleRow::DetailTitleRow(const Sources& sources, DesignContext& context, std::function<void()> onActions, QWidget* parent)
    : QWidget(parent)
    , sources_(sources)
    , context_(context)
{
    setObjectName(QStringLiteral("detailTitleRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 20, 12);
    row->setSpacing(8);
    leadingSlot_ = new QWidget(this);
    // The glyph sits on the title's first line.
    const int glyphTop = std::max(0, (QFontMetrics(DSFont::xlSemibold()).height() - 16) / 2);
    // The slot only reserves space. With a title font 28 pixels high glyphTop is (28 - 16) / 2 =
    // 6, so the slot is 16 by 22 and the glyph is centred on the first line.
    leadingSlot_->setFixedSize(16, 16 + glyphTop);
    row->addWidget(leadingSlot_, 0, Qt::AlignTop);
    // leading_ is in no layout of the row, so it has to be told when the slot moves or changes
    // size; eventFilter does that through placeLeading.
    leadingSlot_->installEventFilter(this);
    leading_ = new QWidget(this);
    new QHBoxLayout(leading_);
    leading_->layout()->setSpacing(0);
    glyphTop_ = glyphTop;
    auto* titleColumn = new QVBoxLayout;
    titleColumn->setSpacing(4);
    titleField_ = new DetailTitleField(context_, this);
    titleColumn->addWidget(titleField_);
    // The colour is a function that reads finished_ when called, so it follows both the task and
    // the theme without being set again.
    auto* readOnly = new ReadOnlyTitle(context_, DSFont::xlSemibold(), [this] {
        return context_.color(finished_ ? context_.palette().textTertiary : context_.palette().textPrimary);
    }, this);
    // The same limit as DetailTitleField::maximumLines; change the two together so that both
    // titles stop growing at the same line.
    readOnly->setMaxLines(12);
    readOnly->setGrowsWithItsLines();
    readOnly->hide();
    readOnlyTitle_ = readOnly;
    titleColumn->addWidget(readOnlyTitle_);
    row->addLayout(titleColumn, 1);
    row->addSpacing(8);

    auto* icons = new QHBoxLayout;
    icons->setSpacing(4);
    pemmo_ = new SymbolButton(QStringLiteral("sparkle"), 16, context_.roleColor(&ThemePalette::textSecondary), this);
    pemmo_->setAccessibleName(QStringLiteral("Switch to Pemmo AI"));
    tooltip(pemmo_, QStringLiteral("Ask Pemmo"), ShortcutId::OpenPemmo);
    iconButtonHover(pemmo_, context_);
    // Sets the state at the start; the connection below keeps it in step when the session's flag
    // changes.
    pemmo_->setVisible(sources_.session.isPemmoEnabled());
    connect(pemmo_, &QAbstractButton::clicked, this, [this] { sources_.sidebar.openPemmo(); });
    connect(&sources_.session, &SessionStatus::isPemmoEnabledChanged, this, [this] { pemmo_->setVisible(sources_.session.isPemmoEnabled()); });
    icons->addWidget(pemmo_);
    actions_ = new SymbolButton(QStringLiteral("ellipsis"), 16, context_.roleColor(&ThemePalette::textSecondary), this);
    actions_->setFixedSize(28, 28);
    actions_->setAccessibleName(QStringLiteral("Task actions menu"));
    setAccessibleOpensMenu(actions_);
    tooltip(actions_, QStringLiteral("More Actions"));
    menuIconButtonHover(actions_, context_);
    connect(actions_, &QAbstractButton::clicked, this, std::move(onActions));
    icons->addWidget(actions_);
    close_ = new SymbolButton(QStringLiteral("xmark"), 14, context_.roleColor(&ThemePalette::textSecondary), this);
    close_->setAccessibleName(QStringLiteral("Deselect task"));
    tooltip(close_, QStringLiteral("Close"), ShortcutId::DeselectTask);
    iconButtonHover(close_, context_);
    connect(close_, &QAbstractButton::clicked, this, [this] { sources_.selection.deselectTask(); });
    icons->addWidget(close_);
    // Stops of the panel's Tab cycle after the title (`DetailKeyboardPath`),
    // each ringed while it has the keyboard.
    row->addLayout(icons);
    row->setAlignment(icons, Qt::AlignTop);
}

QWidget* DetailTitleRow::titleStop() const
{
    // isVisibleTo asks whether the label would show if the row did, so the answer also holds while
    // the row itself is hidden. Plain isVisible would then choose the editable field for a
    // read-only task.
    return readOnlyTitle_->isVisibleTo(this) ? readOnlyTitle_ : static_cast<QWidget*>(titleField_);
}

QAbstractButton* DetailTitleRow::checkbox() const
{
    return checkbox_;
}

QAbstractButton* DetailTitleRow::pemmoButton() const
{
    return pemmo_;
}

QAbstractButton* DetailTitleRow::actionsButton() const
{
    return actions_;
}

QAbstractButton* DetailTitleRow::closeButton() const
{
    return close_;
}

bool DetailTitleRow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == leadingSlot_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeLeading();
    // The event is only observed here, and the slot still handles it.
    return QWidget::eventFilter(watched, event);
}

void DetailTitleRow::placeLeading()
{
    const int glow = int(std::ceil(rows::CheckboxStyle{}.glowRadius));
    // Grows the slot's rectangle by the glow on every side: with a glow of 6, a 16 by 22 slot
    // gives a leading_ of 28 by 34. Raising it keeps neighbouring widgets from covering the glow.
    leading_->setGeometry(leadingSlot_->geometry().adjusted(-glow, -glow, glow, glow));
    leading_->raise();
}

// Shows the task in the row and may be called again for the same one. The editable field gets its
// visibility and strike-through here but not its text, whereas the read-only title gets its text
// too.
void DetailTitleRow::setTask(const WendrilTask& task)
{
    // The leading glyph: a checkbox for a task, the note mark for a note.
    const bool keepsBox = !task.isNote() && checkbox_ && checkboxTaskId_ == task.id;
    // Read before the old box is deleted, which would lose the answer. A new box for another task
    // then takes the keyboard over; a note has no box to give it to.
    const bool boxHadKeyboard = checkbox_ && checkbox_->hasFocus();
    // A box already showing this task is kept and only given its new state. Replacing it would cut
    // off a completion it is playing and drop its focus.
    if (!keepsBox) {
        checkbox_ = nullptr;
        QLayoutItem* item;
        // takeAt hands over the layout item but does not delete its widget, so both are deleted
        // here.
        while ((item = leading_->layout()->takeAt(0))) {
            delete item->widget();
            delete item;
        }
    }
    // The checkbox keeps its glow's room itself; the note glyph is given it.
    const int glow = int(std::ceil(rows::CheckboxStyle{}.glowRadius));
    if (task.isNote()) {
        // The glow margins cancel the amount by which leading_ sticks out of the slot, so the note
        // mark starts at the slot's left edge and glyphTop_ below its top.
        leading_->layout()->setContentsMargins(glow, glyphTop_ + glow, glow, glow);
        leading_->layout()->addWidget(new rows::NoteIconView(context_, 16, leading_));
    } else {
        // The first match wins: a completed task shows as checked even if it is also canceled or
        // set to someday.
        const rows::CheckboxState checkbox = task.completed ? rows::CheckboxState::Checked
            : task.canceled                                 ? rows::CheckboxState::Canceled
            : task.someday                                  ? rows::CheckboxState::Someday
                                                            : rows::CheckboxState::Unchecked;
        if (keepsBox) {
            checkbox_->setState(checkbox);
        } else {
            // The handler holds the id by value, so it needs nothing of the task passed in, which
            // may be gone by the time of the click.
            const QString id = task.id;
            // The store plays the completion and records it; the box stays
            // for the row the write brings, so it toggles the stored task.
            checkbox_ = new rows::CheckboxView(context_, checkbox, [this, id] {
                sources_.tasks.toggleCompleteById(id, ActivityLog::Actor::user);
            }, rows::CheckboxStyle{}, leading_);
            // Recorded with the box so that the next setTask can tell whether the box belongs to
            // the same task.
            checkboxTaskId_ = id;
            // Reached by the panel's Tab round, like the icons; a click
            // leaves the keyboard where it was.
            checkbox_->setFocusPolicy(Qt::TabFocus);
            // The ring stands round the box, a point clear of it, in the
            // glow's room, where the row would cut the box's own drawing.
            const int boxToEdge = checkbox_->glowMargin();
            // The margin is added to the corner radius and taken off the outset, because the ring
            // is given relative to the widget and not to the box drawn inside it. With a margin of
            // 6 the radius passed is 4 + 6 = 10.
            ringWhileFocused(checkbox_, context_, boxCornerRadius + boxToEdge, focusRingOutset - boxToEdge);
            leading_->layout()->setContentsMargins(0, glyphTop_, 0, 0);
            leading_->layout()->addWidget(checkbox_);
            if (boxHadKeyboard)
                checkbox_->setFocus(Qt::OtherFocusReason);
        }
        // Set for kept and new boxes alike, as the wording changes with completion. A canceled
        // task still reads "Mark as done".
        checkbox_->setAccessibleName(task.completed ? QStringLiteral("Mark as not done") : QStringLiteral("Mark as done"));
    }
    finished_ = task.completed || task.canceled;
    // Exactly one of the two titles is shown, so titleStop always has a single answer.
    const bool editable = TaskHome::canEdit(TaskHome::Field::Title, task);
    titleField_->setVisible(editable);
    titleField_->setFinished(finished_);
    readOnlyTitle_->setVisible(!editable);
    // The constructor stores nothing but a ReadOnlyTitle in this member, which is what makes the
    // unchecked cast valid.
    auto* readOnly = static_cast<ElidedLabel*>(readOnlyTitle_);
    QFont font = DSFont::xlSemibold();
    font.setStrikeOut(finished_);
    readOnly->setFont(font);
    readOnly->setText(task.title);
    readOnly->setAccessibleName(task.title);
}

}  // namespace wendril::detail
