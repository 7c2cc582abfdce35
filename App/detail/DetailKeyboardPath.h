#pragma once

// The keyboard's way through the detail panel: Tab and Shift-Tab walk, round
// and in the order drawn, the completion box, the title, the title row's
// icons (Pemmo, More Actions, Close: those shown), the Move, When, Deadline,
// Repeat, Goal and Waiting pickers (those the task offers, as their rows and
// chips stand) and the notes; Down on the title's last line goes into the
// notes, Up on the notes' first line back into the title. A picker the round
// opened is walked on the way: Tab goes through its own controls in the order
// drawn, from where the keyboard lands as it opens, and from its last on to
// the round's next stop; Shift-Tab goes the same way back, into a picker at
// its last control.

#include "detail/DetailPicker.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

namespace wendril::detail {

class DetailNotesSection;
class DetailTitleField;

class DetailKeyboardPath : public QObject {
    Q_OBJECT

public:
    // The stops, in Tab order (the pickers' as their rows and chips stand).
    enum class Field { Checkbox, Title, Pemmo, Actions, Close, Move, When, Deadline, Repeat, Goal, Waiting, Description };
    // The picker a stop opens; none for the title, the buttons and the notes.
    static std::optional<DetailPicker> pickerOf(Field field);

    // How the path opens, closes and sees the panel's pickers.
    struct Pickers {
        std::function<void(DetailPicker)> present;
        std::function<void()> close;
        // Whether that picker is the one open.
        std::function<bool(DetailPicker)> isOpen;
        // The picker whose property row `widget` is, when it is one: the
        // row holds the keyboard once its picker has closed.
        std::function<std::optional<DetailPicker>(const QWidget* widget)> rowOf;
        // The read-only title shown in place of the field for a task whose
        // title cannot be edited here.
        std::function<QWidget*()> readOnlyTitle;
        // The title row's button at a button stop (the completion box,
        // Pemmo, Actions, Close); none where the row has none (a note has
        // no box).
        std::function<QWidget*(Field)> button;
        // The pickers whose rows and chips the panel shows, in the order
        // drawn: the rows down the panel, then the chips along their line.
        std::function<std::vector<DetailPicker>()> drawn;
        // The window of the picker open, whose own controls the round walks.
        std::function<QWidget*()> window;
    };

    DetailKeyboardPath(DetailTitleField& title, DetailNotesSection& notes, Pickers pickers, QObject* parent);

    std::optional<Field> focusedField() const;
    // Goes on from the focused field, or from `current`.
    void cycleFocus(bool reverse);
    void cycleFrom(std::optional<Field> current, bool reverse);
    // Tab or Shift-Tab at a control of the picker the round opened: on to
    // its next control, or from its last (back: its first) on round.
    void cycleInPicker(bool reverse);
    // The stop Tab last reached, while its picker is open.
    std::optional<Field> cycleStop() const { return cycleStop_; }
    // The picker Tab opened is gone, or another took its place.
    void forgetStop()
    {
        cycleStop_.reset();
        pickerEntry_ = nullptr;
    }

    void focusTitle();
    void focusNotes();
    void clearFieldFocus();
    // Up or Down across the edge of the title or the notes.
    bool handleArrow(int key);

private:
    // The stops of the round as the panel shows them now.
    std::vector<Field> order() const;
    // The open picker's stops in the order Tab walks them: as drawn, from
    // the one the keyboard landed on as it opened.
    QList<QWidget*> pickerStops() const;

    DetailTitleField& title_;
    DetailNotesSection& notes_;
    Pickers pickers_;
    std::optional<Field> cycleStop_;
    // Where the keyboard landed in the picker the round opened.
    QPointer<QWidget> pickerEntry_;
};

}  // namespace wendril::detail
