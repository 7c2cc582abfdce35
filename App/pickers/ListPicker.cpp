/*
 * Runs the keyboard, highlight and layout of a searchable list whose content a subclass supplies.
 * rebuild() empties the layout and calls populate(), which adds rows through addRow(); a row's
 * place in rows_ is its flat index, and choose() gets that index on a click or Return. A key
 * monitor, set up on show and retired on hiding or dismissal, catches the keys while the search
 * field keeps the focus. dismiss() runs the owner's callback once at most.
 */
#include "pickers/ListPicker.h"

#include "design/AccessibilityActions.h"
#include "design/DesignContext.h"
#include "design/EventMonitors.h"
#include "pickers/PickerFrame.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::pickers {

// Builds the frame and leaves the list empty: populate() is still pure virtual here, so the
// subclass calls rebuild() from its own constructor.
ListPicker::ListPicker(design::DesignContext& context, const QString& icon, const QString& placeholder,
    const QString& closeName, std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), context_(context), onDismiss_(std::move(onDismiss))
{
    setFixedWidth(pickerWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const SearchHeader header = makeSearchHeader(context_, icon, placeholder, closeName, this);
    searchField_ = header.field;
    closeButton_ = header.close;
    connect(closeButton_, &QAbstractButton::clicked, this, &ListPicker::dismiss);
    connect(searchField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The subclass hears the new text first, so that the rebuild below draws from state that
        // already fits it.
        searchChanged(text);
        highlighted_ = -1;
        rebuild();
    });
    column->addWidget(header.widget);
    column->addWidget(new PickerDivider(context_));

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    list_ = new QWidget;
    list_->setAutoFillBackground(false);
    list_->setAccessibleName(placeholder);
    design::setAccessibleRole(list_, QAccessible::List);
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 4, 0, 4);
    listLayout_->setSpacing(0);
    scroll_->setWidget(list_);
    // The scroll area fills its widget by default; the picker's card shows through.
    list_->setAutoFillBackground(false);
    column->addWidget(scroll_);
}

ListPicker::~ListPicker() = default;

QString ListPicker::searchText() const
{
    return searchField_->text();
}

// Reads the layout top down. addDivider() wraps its divider in a plain box, hence the search among
// a widget's children; anything unknown is given by its accessible name.
QStringList ListPicker::shownLines() const
{
    QStringList lines;
    for (int i = 0; i < listLayout_->count(); ++i) {
        QWidget* widget = listLayout_->itemAt(i)->widget();
        if (!widget)
            continue;
        if (auto* row = qobject_cast<HoverablePickerRow*>(widget))
            lines << (row->hasCheckmark() ? row->text() + QStringLiteral(" ✓") : row->text());
        else if (auto* label = dynamic_cast<PickerSectionLabel*>(widget))
            lines << label->title().toUpper();
        else if (dynamic_cast<PickerDivider*>(widget) || widget->findChild<PickerDivider*>())
            lines << QStringLiteral("—");
        else
            lines << widget->accessibleName();
    }
    return lines;
}

HoverablePickerRow* ListPicker::addRow(const QString& icon, design::ColorFn iconColor, const QString& label)
{
    // Taken before the row is appended, so the first row gets 0. The click handler keeps this
    // number, which holds until the next rebuild() replaces the row.
    const int index = int(rows_.size());
    auto* row = new HoverablePickerRow(context_, icon, std::move(iconColor), label,
        context_.roleColor(&ThemePalette::textPrimary), list_);
    row->setFillsOnHover(true);
    row->setHighlighted(index == highlighted_);
    connect(row, &QAbstractButton::clicked, this, [this, index] { choose(index); });
    listLayout_->addWidget(row);
    // New child widgets start hidden and a layout gives hidden ones no room, so without this
    // rebuild() would measure the list too short.
    row->show();
    rows_.push_back(row);
    return row;
}

void ListPicker::addLabel(const QString& title)
{
    auto* label = new PickerSectionLabel(context_, title, list_);
    listLayout_->addWidget(label);
    label->show();
}

void ListPicker::addDivider(bool padded)
{
    auto* box = new QWidget(list_);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, padded ? 4 : 0, 0, padded ? 4 : 0);
    layout->addWidget(new PickerDivider(context_, box));
    listLayout_->addWidget(box);
    box->show();
}

// For content that is no row: it gets no flat index, so the arrow keys pass over it. The list
// becomes its parent and owns it.
void ListPicker::addWidget(QWidget* widget)
{
    widget->setParent(list_);
    listLayout_->addWidget(widget);
    widget->show();
}

void ListPicker::rebuild()
{
    // The rows being replaced are no longer what a screen reader follows.
    design::setAccessibleHighlightFollowed(searchField_, nullptr, nullptr);
    // A rebuild can start inside a row's own click, when the choice changes a store, so the old
    // widgets are deleted later and not at once. They are hidden now because they would otherwise
    // stay on screen until then.
    while (QLayoutItem* item = listLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // Emptied before populate(), because addRow() numbers the rows by the size of this vector.
    rows_.clear();
    populate();
    list_->adjustSize();
    // The list is as high as its content up to the limit: 180 stays 180, while 520 becomes 300 and
    // scrolls.
    const int height = std::min(maxListHeight, listLayout_->sizeHint().height());
    scroll_->setFixedHeight(height);
    // The window shrinks or grows on the next pass of the event loop, after the new height is set.
    // Passing top as the context drops the call if the window is gone by then.
    if (isVisible())
        if (QWidget* top = window(); top && top != this)
            QTimer::singleShot(0, top, [top] { top->adjustSize(); });
}

void ListPicker::setHighlighted(int index)
{
    highlighted_ = index;
    for (size_t i = 0; i < rows_.size(); ++i)
        rows_[i]->setHighlighted(int(i) == highlighted_);
    // The search field keeps the keyboard; the highlighted row is heard.
    design::setAccessibleHighlightFollowed(searchField_, list_,
        highlighted_ >= 0 && highlighted_ < int(rows_.size()) ? rows_[size_t(highlighted_)] : nullptr);
}

void ListPicker::dismiss()
{
    if (dismissed_)
        return;
    // Set before the callback, so that a second dismiss() from inside it returns at once.
    dismissed_ = true;
    retireMonitor(keyMonitor_);
    if (onDismiss_)
        onDismiss_();
}

void ListPicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can get more than one show event; a running monitor or a finished picker needs no
    // second setup.
    if (keyMonitor_ || dismissed_)
        return;
    QPointer<ListPicker> self(this);
    keyMonitor_ = pickerKeyMonitor(this, [self](QKeyEvent* key) { return self && self->handleKey(key->key()); });
    // Comes before rebuild() because it may load what populate() draws, as the move picker does
    // with its suggestions.
    appeared();
    rebuild();
}

void ListPicker::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    retireMonitor(keyMonitor_);
}

// Returns true when the key is used up and false to let it go on. The highlight stops at both ends
// and does not wrap. From -1, Down gives min(count - 1, 0) and Up gives max(0, -2), so either key
// first lands on row 0.
bool ListPicker::handleKey(int key)
{
    const int count = itemCount();
    switch (key) {
    case Qt::Key_Down:
        if (count > 0)
            setHighlighted(std::min(count - 1, highlighted_ + 1));
        return true;
    case Qt::Key_Up:
        if (count > 0)
            setHighlighted(std::max(0, highlighted_ - 1));
        return true;
    // The keypad's Enter is not Return here: it goes on to the field.
    case Qt::Key_Return:
        // With nothing highlighted Return does nothing, but it is still used up.
        if (highlighted_ >= 0 && highlighted_ < count)
            choose(highlighted_);
        return true;
    case Qt::Key_Escape:
        // The field's own: elsewhere in the picker Escape goes on to the
        // popover, which closes.
        if (!searchField_->hasFocus())
            return false;
        // Empties the search first, then closes.
        if (!searchField_->text().isEmpty()) {
            // clear() does not emit textEdited, so the steps of that handler are repeated here.
            searchField_->clear();
            searchChanged(QString());
            highlighted_ = -1;
            rebuild();
        } else {
            dismiss();
        }
        return true;
    default:
        return false;
    }
}

void ListPicker::paintEvent(QPaintEvent*)
{
    paintPickerCard(*this, context_);
}

}  // namespace wendril::pickers
