#pragma once

// The keyboard's way through the detail panel: Tab and Shift-Tab walk the
// title, the Move, When and Deadline pickers and the notes, round; Down on
// the title's last line goes into the notes, Up on the notes' first line
// back into the title.

#include "detail/DetailPicker.h"

#include <QObject>

#include <functional>
#include <optional>

namespace wendril::detail {

class DetailNotesSection;
class DetailTitleField;

class DetailKeyboardPath : public QObject {
    Q_OBJECT

public:
    // The stops, in Tab order.
    enum class Field { Title, Move, When, Deadline, Description };

    // How the path opens and closes the panel's pickers.
    struct Pickers {
        std::function<void(DetailPicker)> present;
        std::function<void()> close;
    };

    DetailKeyboardPath(DetailTitleField& title, DetailNotesSection& notes, Pickers pickers, QObject* parent);

    std::optional<Field> focusedField() const;
    // Goes on from the focused field; the title when none has focus. A
    // stop between the title and the notes opens its picker, which then
    // has the keys (Tab among them) to itself.
    void cycleFocus(bool reverse);

    void focusTitle();
    void focusNotes();
    void clearFieldFocus();
    // Up or Down across the edge of the title or the notes.
    bool handleArrow(int key);

private:
    DetailTitleField& title_;
    DetailNotesSection& notes_;
    Pickers pickers_;
};

}  // namespace wendril::detail
