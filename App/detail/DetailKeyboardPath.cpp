/*
 * Moves the keyboard focus round the panel's stops and through the controls of an open picker. The
 * order of stops is rebuilt at each move, and cycleFrom() tries them in turn until one can take
 * the focus or its picker opens. An opened picker leaves two marks, cycleStop_ and pickerEntry_;
 * cycleInPicker() walks its controls with their help and hands back to cycleFrom() at either end.
 * The arrow keys go straight between title and notes.
 */
#include "detail/DetailKeyboardPath.h"

#include "detail/DetailNotesSection.h"
#include "detail/DetailTitleField.h"
#include "design/Popover.h"
#include "editor/NotesNSTextView.h"

#include <QApplication>

#include <algorithm>

namespace wendril::detail {

// The title and the notes are held by reference and must outlive this object. The callbacks
// present, close and isOpen are called unchecked and must be set; the others may be empty, and an
// empty drawn stands for all six pickers.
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
    for (const Field button : {Field::Checkbox, Field::Pemmo, Field::Actions, Field::Close})
        if (pickers_.button && focus == pickers_.button(button))
            return button;
    if (const std::optional<DetailPicker> row = pickers_.rowOf ? pickers_.rowOf(focus) : std::nullopt) {
        switch (*row) {
        case DetailPicker::Move: return Field::Move;
        case DetailPicker::When: return Field::When;
        case DetailPicker::Deadline: return Field::Deadline;
        case DetailPicker::Repeat: return Field::Repeat;
        case DetailPicker::Goal: return Field::Goal;
        case DetailPicker::Waiting: return Field::Waiting;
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
    // The keyboard may be in another window, such as a picker's. On its own, setFocus() would only
    // mark the field as the one to get the keyboard once its window becomes active.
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

std::vector<DetailKeyboardPath::Field> DetailKeyboardPath::order() const
{
    // The box stands left of the title, the icons right of it; the property
    // rows and chips below them, the notes below those.
    std::vector<Field> order{Field::Checkbox, Field::Title, Field::Pemmo, Field::Actions, Field::Close};
    const std::vector<DetailPicker> drawn = pickers_.drawn
        ? pickers_.drawn()
        : std::vector<DetailPicker>{DetailPicker::Move, DetailPicker::When, DetailPicker::Deadline, DetailPicker::Repeat,
              DetailPicker::Goal, DetailPicker::Waiting};
    for (const DetailPicker picker : drawn) {
        switch (picker) {
        case DetailPicker::Move: order.push_back(Field::Move); break;
        case DetailPicker::When: order.push_back(Field::When); break;
        case DetailPicker::Deadline: order.push_back(Field::Deadline); break;
        case DetailPicker::Repeat: order.push_back(Field::Repeat); break;
        case DetailPicker::Goal: order.push_back(Field::Goal); break;
        case DetailPicker::Waiting: order.push_back(Field::Waiting); break;
        }
    }
    order.push_back(Field::Description);
    return order;
}

void DetailKeyboardPath::cycleFrom(std::optional<Field> current, bool reverse)
{
    if (!current) {
        focusTitle();
        return;
    }
    std::vector<Field> order = this->order();
    // A picker whose row went while it was open goes on from below the rows.
    if (std::find(order.begin(), order.end(), *current) == order.end())
        order.insert(order.end() - 1, *current);
    // A stop missing from the order was put in just before the notes, so Tab goes on to the notes
    // and Shift-Tab to the last stop drawn above them.
    const int index = int(std::find(order.begin(), order.end(), *current) - order.begin());
    const int count = int(order.size());
    for (int step = 1; step < count; ++step) {
        // Going back adds count - step instead of subtracting, which keeps the sum from going
        // negative: with 12 stops, Shift-Tab from index 0 gives (0 + 11) % 12 = 11, the notes, and
        // Tab from 11 gives 12 % 12 = 0, the box. The loop ends at count - 1, so the starting stop
        // is not tried again.
        const Field target = order[(index + (reverse ? count - step : step)) % count];
        if (const std::optional<DetailPicker> picker = pickerOf(target)) {
            // Presenting may open nothing, so isOpen() decides afterwards whether the round rests
            // here.
            pickers_.present(*picker);
            if (pickers_.isOpen(*picker)) {
                cycleStop_ = target;
                QWidget* window = pickers_.window ? pickers_.window() : nullptr;
                // Noted before the backward jump below moves the focus, since pickerStops() turns
                // its list round to begin at this widget.
                pickerEntry_ = window ? window->focusWidget() : nullptr;
                // Back into a picker: at its last control, where Tab left it.
                if (reverse)
                    if (const QList<QWidget*> stops = pickerStops(); stops.size() > 1)
                        stops.last()->setFocus(Qt::BacktabFocusReason);
                return;
            }
            // A property this task does not offer: on to the next stop.
            continue;
        }
        if (target == Field::Title || target == Field::Description) {
            cycleStop_.reset();
            pickers_.close();
            if (target == Field::Title)
                focusTitle();
            else
                focusNotes();
            return;
        }
        QWidget* button = pickers_.button ? pickers_.button(target) : nullptr;
        if (!button || !button->isVisible())
            continue;
        cycleStop_.reset();
        pickers_.close();
        button->window()->activateWindow();
        button->setFocus(reverse ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return;
    }
}

namespace {

// The stop of `stops` that `widget` is or is in: the innermost, for a stop
// that holds others (a picker holding the keyboard for its rows, with its
// close button inside it); -1 for none.
qsizetype stopAt(const QList<QWidget*>& stops, const QWidget* widget)
{
    // The scan goes on after a match and the last one wins, so a holder must be listed before what
    // it holds: with a holder at 0 and its close button at 2, focus on the button gives 2.
    qsizetype at = -1;
    for (qsizetype i = 0; i < stops.size() && widget; ++i)
        if (stops.at(i) == widget || stops.at(i)->isAncestorOf(widget))
            at = i;
    return at;
}

}  // namespace

QList<QWidget*> DetailKeyboardPath::pickerStops() const
{
    QWidget* window = pickers_.window ? pickers_.window() : nullptr;
    if (!window)
        return {};
    QList<QWidget*> stops = design::Popover::tabStops(window);
    // The controls drawn before the one it opened at (a close button in the
    // header above its field) come after those drawn after it.
    const qsizetype entry = stopAt(stops, pickerEntry_);
    // With the stops close, field, list and the entry at 1, the result is field, list, close. An
    // entry of 0, or of -1 when the widget is gone or is no stop, leaves the order as drawn.
    if (entry > 0)
        stops = stops.mid(entry) + stops.first(entry);
    return stops;
}

void DetailKeyboardPath::cycleInPicker(bool reverse)
{
    const QList<QWidget*> stops = pickerStops();
    QWidget* window = pickers_.window ? pickers_.window() : nullptr;
    QWidget* focus = QApplication::focusWidget();
    // With the keyboard in another window or nowhere, the picker window's own focus widget stands
    // for the place reached.
    if (window && (!focus || focus->window() != window))
        focus = window->focusWidget();
    const qsizetype at = stopAt(stops, focus);
    const qsizetype to = at < 0 ? -1 : at + (reverse ? -1 : 1);
    // Of three stops, Tab on the last gives 3 and Shift-Tab on the first gives -1; both leave the
    // picker, as does a focus on no stop. Without a cycleStop_ the round then starts at the title.
    if (to < 0 || to >= stops.size()) {
        cycleFrom(cycleStop_, reverse);
        return;
    }
    stops.at(to)->setFocus(reverse ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

std::optional<DetailPicker> DetailKeyboardPath::pickerOf(Field field)
{
    switch (field) {
    case Field::Move: return DetailPicker::Move;
    case Field::When: return DetailPicker::When;
    case Field::Deadline: return DetailPicker::Deadline;
    case Field::Repeat: return DetailPicker::Repeat;
    case Field::Goal: return DetailPicker::Goal;
    case Field::Waiting: return DetailPicker::Waiting;
    case Field::Checkbox:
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
        // A newline after the caret means a line further down, so the key is left to the field.
        // With "ab" and "cd" on two lines, caret 1 stays in the title and caret 4 goes to the
        // notes.
        if (text.mid(title_.caret()).contains(QLatin1Char('\n')))
            return false;
        focusNotes();
        return true;
    }
    if (key == Qt::Key_Up && field == Field::Description) {
        editor::NotesNSTextView* editor = notes_.editor();
        const qsizetype caret = editor->selectedRange().location;
        // The mirror of the Down case: a newline before the caret means there is still a line
        // above to move to.
        if (editor->text().left(caret).contains(QLatin1Char('\n')))
            return false;
        focusTitle();
        return true;
    }
    return false;
}

}  // namespace wendril::detail
