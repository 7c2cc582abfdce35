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
    if (focus == &title_)
        return Field::Title;
    if (notes_.editorHasFocus())
        return Field::Description;
    return std::nullopt;
}

void DetailKeyboardPath::focusTitle()
{
    if (!title_.isVisible()) {
        clearFieldFocus();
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
    const std::optional<Field> current = focusedField();
    static constexpr Field order[] = {Field::Title, Field::Move, Field::When, Field::Deadline, Field::Description};
    if (!current) {
        focusTitle();
        return;
    }
    const int index = int(std::find(std::begin(order), std::end(order), *current) - std::begin(order));
    const int count = int(std::size(order));
    const Field target = order[(index + (reverse ? count - 1 : 1)) % count];
    switch (target) {
    case Field::Title:
        pickers_.close();
        focusTitle();
        break;
    case Field::Move:
        pickers_.present(DetailPicker::Move);
        break;
    case Field::When:
        pickers_.present(DetailPicker::When);
        break;
    case Field::Deadline:
        pickers_.present(DetailPicker::Deadline);
        break;
    case Field::Description:
        pickers_.close();
        focusNotes();
        break;
    }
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
