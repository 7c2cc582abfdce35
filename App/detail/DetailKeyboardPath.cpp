#include "detail/DetailKeyboardPath.h"

#include "detail/DetailNotesSection.h"
#include "detail/DetailTitleField.h"
#include "editor/NotesNSTextView.h"

#include <QApplication>

namespace wendril::detail {

DetailKeyboardPath::DetailKeyboardPath(DetailTitleField& title, DetailNotesSection& notes, Pickers pickers, QObject* parent)
    : QObject(parent)
    , title_(title)
    , notes_(notes)
    , pickers_(std::move(pickers))
{
}

std::optional<DetailKeyboardPath::Field> DetailKeyboardPath::focusedField() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return std::nullopt;
    if (focus == &title_ || (pickers_.readOnlyTitle && focus == pickers_.readOnlyTitle()))
        return Field::Title;
    if (notes_.editorHasFocus())
        return Field::Description;
    for (const Field icon : {Field::Pemmo, Field::Actions, Field::Close})
        if (pickers_.icon && focus == pickers_.icon(icon))
            return icon;
    if (const std::optional<DetailPicker> row = pickers_.rowOf ? pickers_.rowOf(focus) : std::nullopt) {
        switch (*row) {
        case DetailPicker::Move: return Field::Move;
        case DetailPicker::When: return Field::When;
        case DetailPicker::Deadline: return Field::Deadline;
        case DetailPicker::Repeat: return Field::Repeat;
        // Waiting on stands below Goal, the last picker row of the cycle.
        case DetailPicker::Goal:
        case DetailPicker::Waiting: return Field::Goal;
        }
    }
    return std::nullopt;
}

void DetailKeyboardPath::focusTitle()
{
    if (!title_.isVisible()) {
        clearFieldFocus();
        if (QWidget* readOnly = pickers_.readOnlyTitle ? pickers_.readOnlyTitle() : nullptr; readOnly && readOnly->isVisible()) {
            readOnly->window()->activateWindow();
            readOnly->setFocus(Qt::OtherFocusReason);
        }
        return;
    }
    title_.window()->activateWindow();
    title_.setFocus(Qt::OtherFocusReason);
}

void DetailKeyboardPath::focusNotes()
{
    if (!notes_.isVisible())
        return;
    notes_.editor()->window()->activateWindow();
    notes_.editor()->setFocus(Qt::OtherFocusReason);
}

void DetailKeyboardPath::clearFieldFocus()
{
    if (title_.hasFocus())
        title_.clearFocus();
    if (notes_.editor()->hasFocus())
        notes_.editor()->clearFocus();
}

void DetailKeyboardPath::cycleFocus(bool reverse)
{
    cycleFrom(focusedField(), reverse);
}

void DetailKeyboardPath::cycleFrom(std::optional<Field> current, bool reverse)
{
    static constexpr Field order[] = {Field::Title, Field::Pemmo, Field::Actions, Field::Close, Field::Move, Field::When,
        Field::Deadline, Field::Repeat, Field::Goal, Field::Description};
    if (!current) {
        focusTitle();
        return;
    }
    const int index = int(std::find(std::begin(order), std::end(order), *current) - std::begin(order));
    const int count = int(std::size(order));
    for (int step = 1; step < count; ++step) {
        const Field target = order[(index + (reverse ? count - step : step)) % count];
        if (const std::optional<DetailPicker> picker = pickerOf(target)) {
            pickers_.present(*picker);
            if (pickers_.isOpen()) {
                cycleStop_ = target;
                return;
            }
            // A property this task does not offer: on to the next stop.
            continue;
        }
        QWidget* icon = pickers_.icon ? pickers_.icon(target) : nullptr;
        if (icon && !icon->isVisible())
            continue;
        cycleStop_.reset();
        pickers_.close();
        if (icon) {
            icon->window()->activateWindow();
            icon->setFocus(reverse ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        } else if (target == Field::Title) {
            focusTitle();
        } else {
            focusNotes();
        }
        return;
    }
}

std::optional<DetailPicker> DetailKeyboardPath::pickerOf(Field field)
{
    switch (field) {
    case Field::Move: return DetailPicker::Move;
    case Field::When: return DetailPicker::When;
    case Field::Deadline: return DetailPicker::Deadline;
    case Field::Repeat: return DetailPicker::Repeat;
    case Field::Goal: return DetailPicker::Goal;
    case Field::Title:
    case Field::Pemmo:
    case Field::Actions:
    case Field::Close:
    case Field::Description: break;
    }
    return std::nullopt;
}

bool DetailKeyboardPath::handleArrow(int key)
{
    const std::optional<Field> field = focusedField();
    if (key == Qt::Key_Down && field == Field::Title) {
        const QString text = title_.toPlainText();
        if (text.mid(title_.caret()).contains(QLatin1Char('\n')))
            return false;
        focusNotes();
        return true;
    }
    if (key == Qt::Key_Up && field == Field::Description) {
        editor::NotesNSTextView* editor = notes_.editor();
        const qsizetype caret = editor->selectedRange().location;
        if (editor->text().left(caret).contains(QLatin1Char('\n')))
            return false;
        focusTitle();
        return true;
    }
    return false;
}

}  // namespace wendril::detail
