/*
 * Presents the notes text to assistive technology, with each task box in it as a checkable child
 * of the text view. install() registers a factory that gives Qt an accessible interface for a
 * notes view. That interface finds the boxes by scanning the text, registers one element for each
 * and keeps them until the text or the editability changes. A press on an element goes back to the
 * view as the text position of its box. Elements hold offsets into the text they were made from,
 * so they must be replaced when it changes.
 */
#include "editor/NotesAccessibility.h"

#include "editor/NotesNSTextView.h"
#include "notes/NotesMarkdown.h"
#include "notes/NotesStyler.h"

#include <QAccessibleWidget>
#include <QTextCursor>
#include <QWidget>
#include <QWindow>

#include <map>

namespace wendril::editor {

std::vector<NotesBoxAccessibility> NotesAccessibility::boxes(const QString& text)
{
    std::vector<NotesBoxAccessibility> result;
    NotesStyler::forEachLine(text, [&](NotesRange, NotesRange contents) {
        if (contents.length == 0)
            return true;
        const NotesMarkdown::Block block = NotesMarkdown::classify(text.mid(contents.location, contents.length));
        if (block.kind != NotesMarkdown::Block::Kind::Task)
            return true;
        // Past the indent and the list marker, before the task's text.
        const qsizetype searchStart = contents.location + block.indent.size() + 1;
        // Counted back from the line's end, which relies on the content being the tail of the
        // line. For "- [x] Buy milk" with the content "Buy milk", that is 14 - 8 = 6; the search
        // from 1 finds the bracket at 2, and the range is 2 with length 3.
        const qsizetype contentStart = contents.end() - block.content.size();
        const qsizetype open = text.indexOf(u'[', searchStart);
        // The search runs through the whole text and may stop in this task's own words or on a
        // later line; both lie at or after contentStart and are rejected. The three characters of
        // the box must also fit before it.
        if (open >= 0 && open < contentStart && open + 3 <= contentStart)
            result.push_back({{open, 3}, block.done, block.content});
        return true;
    });
    return result;
}

// enabled_ is a snapshot of the view's editability; refresh() makes new elements when that
// changes.
NotesBoxAccessibilityElement::NotesBoxAccessibilityElement(NotesBoxAccessibility box, NotesNSTextView* owner)
    : box_(std::move(box))
    , owner_(owner)
    , enabled_(owner && owner->isEditable())
{
}

QWindow* NotesBoxAccessibilityElement::window() const
{
    // The native handle belongs to the top-level widget, and is null while that has no native
    // window.
    return owner_ ? owner_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* NotesBoxAccessibilityElement::parent() const
{
    return owner_ ? QAccessible::queryAccessibleInterface(owner_.data()) : nullptr;
}

QString NotesBoxAccessibilityElement::text(QAccessible::Text kind) const
{
    switch (kind) {
    case QAccessible::Name:
        // A box without text still needs something to be announced by.
        return box_.itemText.isEmpty() ? QStringLiteral("Checkbox") : box_.itemText;
    case QAccessible::Value:
        return box_.done ? QStringLiteral("1") : QStringLiteral("0");
    case QAccessible::Help:
        return enabled_ ? QString() : QStringLiteral("Not editable");
    default:
        return {};
    }
}

QRect NotesBoxAccessibilityElement::rect() const
{
    // The empty rectangle also keeps childAt() from finding a box in a hidden view.
    if (!owner_ || !owner_->isVisible())
        return {};
    // Goes from viewport to screen coordinates, which is what accessibility rectangles are given
    // in.
    const QRect local = owner_->pointer().viewportRect(box_.range);
    return {owner_->viewport()->mapToGlobal(local.topLeft()), local.size()};
}

QAccessible::State NotesBoxAccessibilityElement::state() const
{
    QAccessible::State state;
    state.checkable = true;
    state.checked = box_.done;
    state.disabled = !enabled_;
    state.focusable = false;
    return state;
}

void* NotesBoxAccessibilityElement::interface_cast(QAccessible::InterfaceType type)
{
    // The cast to the action base matters: with several bases its address can differ from this
    // object's, and the caller gets only a void pointer.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList NotesBoxAccessibilityElement::actionNames() const
{
    return {pressAction()};
}

void NotesBoxAccessibilityElement::doAction(const QString& actionName)
{
    // Toggle is accepted as well, though actionNames() offers only press.
    if (actionName == pressAction() || actionName == toggleAction())
        performPress();
}

bool NotesBoxAccessibilityElement::performPress()
{
    // Asks the view again instead of trusting enabled_, since the view may have become read-only
    // or gone away after this element was made.
    if (!owner_ || !owner_->isEditable())
        return false;
    return owner_->toggleBox(box_.range.location);
}

namespace {

// The notes view with its boxes as children. The children are made afresh
// whenever the text or the editability changed since they were last asked for.
class NotesTextViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit NotesTextViewAccessible(NotesNSTextView* view)
        : QAccessibleWidget(view, QAccessible::EditableText, QStringLiteral("Notes"))
    {
    }
    // The registered children belong to Qt's accessibility cache, so they would outlive this
    // interface if they were not deleted here.
    ~NotesTextViewAccessible() override { drop(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = view() && view()->isEditable();
        state.readOnly = !state.editable;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // The text as assistive technology reads and moves through it.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        const NotesRange range = view()->selectedRange();
        // Only selection 0 exists, and a bare cursor does not count as one; both cases report 0 to
        // 0.
        const bool any = selectionIndex == 0 && range.length > 0;
        *startOffset = any ? int(range.location) : 0;
        *endOffset = any ? int(range.end()) : 0;
    }
    int selectionCount() const override { return view()->selectedRange().length > 0 ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    // Collapses the selection to a cursor at its start; the text is untouched.
    void removeSelection(int) override { view()->setSelectedRange({view()->selectedRange().location, 0}); }
    void setSelection(int, int startOffset, int endOffset) override
    {
        // The ends may come in either order: 9 and 4 select 5 characters from 4.
        const int start = std::min(startOffset, endOffset);
        view()->setSelectedRange({start, std::abs(endOffset - startOffset)});
    }
    int cursorPosition() const override { return view()->textCursor().position(); }
    void setCursorPosition(int position) override { view()->setSelectedRange({position, 0}); }
    QString text(int startOffset, int endOffset) const override
    {
        const QString& all = view()->text();
        const int start = std::clamp(startOffset, 0, int(all.size()));
        // start is the lower bound here, so the length cannot be negative. In a text of 10
        // characters, 7 to 3 gives nothing and -1 to 50 gives it all.
        const int end = std::clamp(endOffset, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(view()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QRect local = view()->pointer().viewportRect({offset, 1});
        return {view()->viewport()->mapToGlobal(local.topLeft()), local.size()};
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const auto index = view()->pointer().characterIndex(view()->viewport()->mapFromGlobal(point));
        return index ? int(*index) : -1;
    }
    void scrollToSubstring(int startIndex, int) override
    {
        QTextCursor cursor = view()->textCursor();
        // Scrolling works by moving the text cursor, so any selection is lost; the end index is
        // not used. The clamp allows the position just after the last character.
        cursor.setPosition(std::clamp(startIndex, 0, int(view()->text().size())));
        view()->setTextCursor(cursor);
        view()->ensureCursorVisible();
    }
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        // One run, with no attributes, over the whole text: a screen reader
        // joins the runs it is given before it speaks a line, and runs of no
        // characters would cost each line its last one.
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return view() ? view()->text() : QString();
        // A name set on the widget wins over the "Notes" given to the base at construction.
        if (kind == QAccessible::Name && view() && !view()->accessibleName().isEmpty())
            return view()->accessibleName();
        return QAccessibleWidget::text(kind);
    }
    // The base would list child widgets, but the boxes are not widgets, so the child methods here
    // all work from refresh(). Each may rebuild the list, which deletes the interfaces child()
    // handed out earlier.
    int childCount() const override { return int(refresh().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const auto& ids = refresh();
        if (index < 0 || index >= int(ids.size()))
            return nullptr;
        return QAccessible::accessibleInterface(ids[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const auto& ids = refresh();
        for (size_t i = 0; i < ids.size(); ++i) {
            // Compared by address, so an element from an earlier list is not matched to its
            // successor by content.
            if (QAccessible::accessibleInterface(ids[i]) == child)
                return int(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* box = child(i);
            if (box && box->rect().contains(x, y))
                return box;
        }
        return nullptr;
    }

private:
    NotesNSTextView* view() const { return static_cast<NotesNSTextView*>(widget()); }

    // Called from const queries, hence the mutable cache. It compares the whole text, so an edit
    // anywhere rebuilds the boxes, even one that only shifts their offsets.
    const std::vector<QAccessible::Id>& refresh() const
    {
        NotesNSTextView* notes = view();
        const QString text = notes ? notes->text() : QString();
        const bool editable = notes && notes->isEditable();
        if (made_ && text == madeFor_ && editable == editable_)
            return ids_;
        // Must come before made_ is set, because drop() clears that flag; in the other order each
        // call would rebuild the list.
        drop();
        made_ = true;
        madeFor_ = text;
        editable_ = editable;
        for (NotesBoxAccessibility& box : NotesAccessibility::boxes(text))
            ids_.push_back(QAccessible::registerAccessibleInterface(new NotesBoxAccessibilityElement(box, notes)));
        return ids_;
    }
    void drop() const
    {
        for (QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
        ids_.clear();
        made_ = false;
    }

    mutable std::vector<QAccessible::Id> ids_;
    mutable bool made_ = false;
    mutable QString madeFor_;
    mutable bool editable_ = false;
};

QAccessibleInterface* notesAccessibleFactory(const QString& className, QObject* object)
{
    // Qt tries an object's class name and then those of its base classes, so a subclass of the
    // view arrives here under this name too and the cast holds. Returning null lets Qt go on to
    // its other factories.
    if (className == QLatin1String("wendril::editor::NotesNSTextView") && object && object->isWidgetType())
        return new NotesTextViewAccessible(static_cast<NotesNSTextView*>(object));
    return nullptr;
}

}  // namespace

void NotesAccessibility::install()
{
    // The static's initialiser runs once, even with concurrent callers, so calling install() again
    // does not register the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(notesAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace wendril::editor
