#pragma once

// The task boxes of a note as accessible check boxes. The box is drawn over
// three invisible characters, so without this assistive technology would
// meet only "[ ]" or "[x]"; here each box is a child of the notes view with
// the check-box role, the task's text as its name, its state, its place on
// the screen and a press that toggles it.

#include "notes/NotesRange.h"

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>
#include <QString>

#include <vector>

namespace wendril::editor {

class NotesNSTextView;

struct NotesBoxAccessibility {
    NotesRange range;  // the three characters of the box, from its "["
    bool done = false;
    QString itemText;  // the task's text after the box

    friend bool operator==(const NotesBoxAccessibility&, const NotesBoxAccessibility&) = default;
};

namespace NotesAccessibility {

// The boxes of a text in text order, line by line (fenced code included).
std::vector<NotesBoxAccessibility> boxes(const QString& text);
// Makes the notes view answer with its boxes as accessible children; once.
void install();

}  // namespace NotesAccessibility

// One box of one view. Its name, state and help are those of the moment it
// was made; its frame is asked afresh. Outliving its view is harmless.
class NotesBoxAccessibilityElement : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    NotesBoxAccessibilityElement(NotesBoxAccessibility box, NotesNSTextView* owner);

    const NotesBoxAccessibility& box() const { return box_; }
    // Toggles the box; whether it did.
    bool performPress();

    bool isValid() const override { return true; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    NotesBoxAccessibility box_;
    QPointer<NotesNSTextView> owner_;
    bool enabled_ = false;
};

}  // namespace wendril::editor
