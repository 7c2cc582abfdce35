#pragma once

// The habits every window opened beside the main one shares (Settings, the
// reviews, the sheets):
// - Escape closes the innermost thing open. An open list or menu is a window
//   of its own and takes its own Escape, and so does a popover; what is left
//   to the window (no field inside it used the key) closes the window. A
//   dialog rejects itself on Escape as it always does.
// - A window that closes while it holds the keyboard hands it back to the
//   window it was opened from, to the widget that had it when this window
//   opened (`FocusReturn`). A window manager would pick a window; on a
//   desktop without one the keys would otherwise go nowhere until a click.
//   Every dialog has this habit too (`installDialogHabits`): one of the
//   window's own that took the keyboard gives it back to the window, to the
//   widget that had it, when it closes.

#include "design/FocusReturn.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace wendril::design {

class SecondaryWindow : public QObject {
    Q_OBJECT

public:
    // Gives `window` both habits; the keyboard goes back to `opener` (the
    // window of `window`'s parent when none is given). Owned by `window`.
    static SecondaryWindow* attach(QWidget* window, QWidget* opener = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SecondaryWindow(QWidget* window, QWidget* opener);
    QWidget* opener() const;
    bool holdsKeyboard() const;

    QWidget* window_;
    QPointer<QWidget> opener_;
    FocusReturn openerFocus_;
    bool holdsKeyboard_ = false;
};

// The habits every dialog, alert and sheet shares, whoever makes it:
// - Closed by any of its buttons or by Escape, it hands the keyboard back
//   to the window it was opened over, to the control that had it then
//   (`SecondaryWindow`): on a desktop without a window manager the keys
//   would otherwise go nowhere until a click.
// - A sheet's push buttons take no Return from another control: Return on
//   a choice or a disclosure presses nothing, and a sheet's own default
//   (set on purpose) is the only button Return presses from elsewhere. An
//   alert and the file chooser keep the toolkit's rule: their buttons are
//   what they hold, and Return presses the one with the keyboard.
// Once for the application; each design context does it.
void installDialogHabits();

}  // namespace wendril::design
