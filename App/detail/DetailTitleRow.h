#pragma once

// The detail panel's top row: the task's checkbox (a note's mark for a
// note), its title, editable or read-only as its app allows, and the icons
// that ask Pemmo, open the actions menu and close the panel.

#include <QWidget>

#include <QString>

#include <functional>

class QAbstractButton;

namespace wendril {
class SessionStatus;
class SelectionState;
class SidebarState;
struct WendrilTask;
namespace design {
class DesignContext;
class SymbolButton;
}  // namespace design
namespace rows {
class CheckboxView;
}
namespace stores {
class TaskStore;
}
}  // namespace wendril

namespace wendril::detail {

class DetailTitleField;

class DetailTitleRow : public QWidget {
    Q_OBJECT

public:
    // What the checkbox and the icons call.
    struct Sources {
        stores::TaskStore& tasks;
        SidebarState& sidebar;
        SelectionState& selection;
        // The assistant switch.
        SessionStatus& session;
    };

    // `onActions` opens the actions menu under its icon.
    DetailTitleRow(const Sources& sources, design::DesignContext& context, std::function<void()> onActions,
        QWidget* parent = nullptr);

    void setTask(const WendrilTask& task);

    DetailTitleField* titleField() const { return titleField_; }
    QWidget* readOnlyTitle() const { return readOnlyTitle_; }
    // The row's keyboard stop: the title field, or the read-only title of a
    // task whose title cannot be edited here.
    QWidget* titleStop() const;
    // The task's completion box, a stop of the panel's Tab round left of
    // the title; none for a note.
    QAbstractButton* checkbox() const;
    QAbstractButton* pemmoButton() const;
    QAbstractButton* actionsButton() const;
    QAbstractButton* closeButton() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeLeading();

    Sources sources_;
    design::DesignContext& context_;
    bool finished_ = false;
    // The glyph's slot in the row, and the glyph's holder over it with room
    // for the checked glow, which the slot's bounds would cut.
    QWidget* leadingSlot_ = nullptr;
    QWidget* leading_ = nullptr;
    int glyphTop_ = 0;
    // The box over `leading_`, and the task it stands for: the same task's
    // next row turns it to its new state, where it keeps the keyboard.
    rows::CheckboxView* checkbox_ = nullptr;
    QString checkboxTaskId_;
    DetailTitleField* titleField_ = nullptr;
    QWidget* readOnlyTitle_ = nullptr;
    design::SymbolButton* pemmo_ = nullptr;
    design::SymbolButton* actions_ = nullptr;
    design::SymbolButton* close_ = nullptr;
};

}  // namespace wendril::detail
