#pragma once

// An in-place edit: a field that stands in for a label while the user edits
// it and ends, as its view decides, once the keyboard leaves it. A press of
// the mouse anywhere else in the field's window takes the keyboard from it,
// also on a part that takes no keyboard itself, so every click elsewhere ends
// the edit; the next keys go where the click went, or nowhere. A press in
// another window is that window's to take (the field's view judges the
// switch), and one in a menu or list opened over the field is no click
// elsewhere.

class QWidget;

namespace wendril::design {

// Makes `field` an in-place edit for as long as it lives.
void endsOnPressOutside(QWidget* field);

}  // namespace wendril::design
