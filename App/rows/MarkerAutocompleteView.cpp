/*
 * Offers completions for a marked word in a line edit and writes the chosen name back into the
 * text. MarkerCompletion holds the state in value_ and filters the field's events: an edit goes
 * through refresh(), while a key or a click on a row can lead to pick(). The list works on its own
 * copy of that state, handed over by show(), so a change to value_ is not seen until show() runs.
 * The rows are painted rather than being widgets, so the accessibility classes present them as
 * buttons that read the list's copy.
 */
#include "rows/MarkerAutocompleteView.h"

#include "design/Boxes.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace wendril::rows {

using namespace design;

namespace {

constexpr int popupWidth = 240;
constexpr double outer = 4;

// The 12 is the 6 above and 6 below the text that paintEvent() insets. A font height of 17.2 gives
// 18 + 12 = 30.
double rowHeight()
{
    return std::ceil(QFontMetricsF(DSFont::baseMedium()).height()) + 12;
}

// One painted row as an element of its own: a button (selected while
// highlighted) that picks its item with its Press action.
class MarkerRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // Holds a position, not an item, so the same object describes whatever item is at that index
    // after the list changes. The list is held by a QPointer because assistive technology may
    // still ask after the widget is gone.
    MarkerRowAccessible(MarkerAutocompleteList* list, int index) : list_(list), index_(index) {}

    // Turns false when the list shrinks past this index, and the name, the rectangle and the press
    // action all check it first.
    bool isValid() const override { return list_ && index_ < int(list_->autocomplete().items.size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? list_->rowText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = list_->rowRect(index_).toAlignedRect();
        // Accessibility rectangles are in screen coordinates. The row is first widened to whole
        // pixels, then its corner is mapped and its size kept.
        return QRect(list_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.selectable = true;
        s.selected = isValid() && list_->autocomplete().highlighted == index_;
        s.invisible = !list_ || !list_->isVisible();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Assistive technology reaches doAction() through this cast; without it the row would have
        // no press action to offer.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid())
            list_->pickRow(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<MarkerAutocompleteList> list_;
    int index_;
};

// The list: a container named by its query kind whose children are its rows.
class MarkerListAccessible : public QAccessibleWidget {
public:
    explicit MarkerListAccessible(MarkerAutocompleteList* list) : QAccessibleWidget(list, QAccessible::List) {}
    ~MarkerListAccessible() override
    {
        // The rows were registered in Qt's accessibility cache, which holds them by id, so they
        // have to be deleted there when the list's own interface goes.
        for (QAccessible::Id id : std::as_const(rows_))
            QAccessible::deleteAccessibleInterface(id);
    }

    MarkerAutocompleteList* list() const { return static_cast<MarkerAutocompleteList*>(widget()); }
    int childCount() const override { return int(list()->autocomplete().items.size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Row objects are made on first request and then reused. Asking for index 2 first creates
        // 0, 1 and 2, which keeps each position in rows_ equal to its row's index. A shorter list
        // leaves the surplus objects in place, hidden by the bounds check above.
        while (rows_.size() <= index)
            rows_.append(QAccessible::registerAccessibleInterface(new MarkerRowAccessible(list(), int(rows_.size()))));
        return QAccessible::accessibleInterface(rows_[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compares only with rows already created, since a row that was never handed out cannot be
        // the one asked about.
        for (int i = 0; i < rows_.size() && i < childCount(); ++i)
            if (QAccessible::accessibleInterface(rows_[i]) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The point arrives in screen coordinates, while rowRect() works in the list's own.
        const QPoint local = list()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (list()->rowRect(i).contains(local))
                return child(i);
        return nullptr;
    }

private:
    mutable QList<QAccessible::Id> rows_;
};

QAccessibleInterface* markerListAccessibleFactory(const QString&, QObject* object)
{
    if (auto* list = qobject_cast<MarkerAutocompleteList*>(object))
        return new MarkerListAccessible(list);
    // A null result tells Qt that this factory does not handle the object, so it goes on to
    // others.
    return nullptr;
}

}  // namespace

// Leaves dismissedText alone, so closing does not forget which text was dismissed with Escape.
void MarkerAutocomplete::close()
{
    query.reset();
    items.clear();
    highlighted = 0;
}

// Has two ways to deliver the result. With an editor that holds exactly this text, it edits in
// place and returns nothing; otherwise it returns the new text for the caller to store. It also
// returns nothing when no query is open, so an empty result does not prove that an edit was made.
std::optional<QString> MarkerAutocomplete::apply(
    const MarkerSuggestions::Item& item, const QString& text, QLineEdit* editor) const
{
    if (!query)
        return std::nullopt;
    if (!editor || editor->text() != text)
        return TaskMarkers::insert(item.name, *query, text).text;
    // Spaces after the query are replaced too, because the replacement brings its own. With a
    // query at 5 to 8 and spaces at 8 and 9, end moves to 10, five characters are selected and a
    // single space follows the name.
    qsizetype end = query->range.end;
    while (end < text.size() && text.at(end) == QLatin1Char(' '))
        ++end;
    const QString replacement = TaskMarkers::sigil(query->kind) + item.name + QLatin1Char(' ');
    editor->setSelection(int(query->range.start), int(end - query->range.start));
    // Replacing a selection keeps the editor's undo history, which setText() would clear.
    editor->insert(replacement);
    return std::nullopt;
}

QString markerSourceTag(MarkerSuggestions::Item::Source source, TaskMarkers::Kind kind)
{
    switch (source) {
    case MarkerSuggestions::Item::Source::Suggested:
        return QStringLiteral("suggested");
    case MarkerSuggestions::Item::Source::Yours:
        return QStringLiteral("yours");
    case MarkerSuggestions::Item::Source::Person:
        return QStringLiteral("person");
    case MarkerSuggestions::Item::Source::New:
        break;
    }
    // Only a new item's tag depends on the kind of the query.
    return kind == TaskMarkers::Kind::Person ? QStringLiteral("new person") : QStringLiteral("new action");
}

// --- The list ----------------------------------------------------------------

MarkerAutocompleteList::MarkerAutocompleteList(
    DesignContext& context, bool isInline, std::function<void(const MarkerSuggestions::Item&)> onPick, QWidget* parent)
    : QWidget(parent), context_(context), inline_(isInline), onPick_(std::move(onPick))
{
    // The static initialiser runs once per process, so further lists do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(markerListAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    // A click here must not take the focus from the field, as its FocusOut would close the list
    // before the mouse release could pick a row.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    if (!inline_)
        dsShadow(this, DSShadow::elevated());
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void MarkerAutocompleteList::setAutocomplete(const MarkerAutocomplete& autocomplete)
{
    autocomplete_ = autocomplete;
    const bool person = autocomplete_.query && autocomplete_.query->kind == TaskMarkers::Kind::Person;
    setAccessibleName(person ? QStringLiteral("People suggestions") : QStringLiteral("Action suggestions"));
    updateGeometry();
    // The popup is placed by hand rather than by a layout, so it has to take its new size itself;
    // show() relies on the resulting width when it positions the list.
    resize(sizeHint());
    update();
    // The highlight is only painted, so assistive technology has to be told about a possible
    // change; the event is skipped when none is listening.
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&changed);
    }
}

QString MarkerAutocompleteList::rowText(int index) const
{
    if (!autocomplete_.query || index < 0 || index >= int(autocomplete_.items.size()))
        return {};
    const TaskMarkers::Kind kind = autocomplete_.query->kind;
    const MarkerSuggestions::Item& item = autocomplete_.items[size_t(index)];
    return TaskMarkers::sigil(kind) + item.name + QLatin1Char(' ') + markerSourceTag(item.source, kind);
}

void MarkerAutocompleteList::pickRow(int index)
{
    if (index >= 0 && index < int(autocomplete_.items.size()) && onPick_)
        onPick_(autocomplete_.items[size_t(index)]);
}

// Single source of row geometry for painting, clicks and accessibility. With rows 30 high, row 2
// starts at 4 + 60 = 64.
QRectF MarkerAutocompleteList::rowRect(int index) const
{
    return QRectF(0, 4 + index * rowHeight(), width(), rowHeight());
}

QSize MarkerAutocompleteList::sizeHint() const
{
    // The 8 is 4 above the first row and 4 below the last, so three rows of 30 give 98.
    const int height = int(std::ceil(8 + double(autocomplete_.items.size()) * rowHeight()));
    if (!inline_)
        return {popupWidth, height};
    return {parentWidget() ? parentWidget()->width() : popupWidth, height};
}

void MarkerAutocompleteList::paintEvent(QPaintEvent*)
{
    const ThemePalette& palette = context_.palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!inline_) {
        paintBox(painter, QRectF(rect()), 8, context_.color(palette.bgPrimary),
            QPen(context_.color(palette.borderDefault), 1));
    }
    if (!autocomplete_.query)
        return;
    const TaskMarkers::Kind kind = autocomplete_.query->kind;
    const QChar sigil = TaskMarkers::sigil(kind);
    for (int i = 0; i < int(autocomplete_.items.size()); ++i) {
        const MarkerSuggestions::Item& item = autocomplete_.items[size_t(i)];
        const QRectF row = rowRect(i).adjusted(outer, 0, -outer, 0);
        if (i == autocomplete_.highlighted) {
            QPainterPath highlight;
            highlight.addRoundedRect(row, 4, 4);
            painter.fillPath(highlight, context_.color(palette.bgElevated));
        }
        const QRectF inside = row.adjusted(12, 6, -12, -6);
        const QString tag = markerSourceTag(item.source, kind);
        const double tagWidth = std::ceil(QFontMetricsF(DSFont::xsRegular()).horizontalAdvance(tag));
        painter.setFont(DSFont::xsRegular());
        painter.setPen(context_.color(palette.textTertiary));
        painter.drawText(inside, Qt::AlignRight | Qt::AlignVCenter, tag);
        painter.setFont(DSFont::baseMedium());
        painter.setPen(item.source == MarkerSuggestions::Item::Source::Person ? context_.color(palette.accentText)
                                                                               : context_.color(palette.textPrimary));
        // The tag is measured first and the name gets what is left. In the 240-wide popup the
        // insets leave 240 - 8 - 24 = 208, so a tag of 50 leaves 208 - 50 - 8 = 150; the lower
        // bound of 0 covers a tag wider than the row.
        const double room = std::max(0.0, inside.width() - tagWidth - 8);
        const QString name = QFontMetricsF(DSFont::baseMedium()).elidedText(sigil + item.name, Qt::ElideRight, room);
        painter.drawText(QRectF(inside.left(), inside.top(), room, inside.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    }
}

void MarkerAutocompleteList::mouseReleaseEvent(QMouseEvent* event)
{
    for (int i = 0; i < int(autocomplete_.items.size()); ++i) {
        if (rowRect(i).contains(event->position())) {
            pickRow(i);
            // Stops at once, because the pick callback may change the items this loop runs over.
            return;
        }
    }
}

// --- The driver --------------------------------------------------------------

MarkerCompletion::MarkerCompletion(QLineEdit* field, DesignContext& context, Sources sources)
    : QObject(field), field_(field), context_(context), sources_(std::move(sources))
{
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textEdited, this, [this] { refresh(); });
}

void MarkerCompletion::refresh()
{
    const QString text = field_->text();
    // After Escape the same text does not reopen the list. The first different text drops the
    // dismissal, so coming back to the old text later can open it again.
    if (value_.dismissedText && *value_.dismissedText == text)
        return;
    value_.dismissedText.reset();
    const qsizetype caret = std::min<qsizetype>(field_->cursorPosition(), text.size());
    const auto query = TaskMarkers::query(text, caret);
    if (!query) {
        close();
        return;
    }
    // The vocabulary is fetched at the first query and then kept, while the person history is
    // asked for again at each person query.
    if (!words_)
        words_ = sources_.vocabulary ? sources_.vocabulary() : TaskMarkerVocabulary::Words::empty;
    const std::vector<MarkerSuggestions::Item> items = query->kind == TaskMarkers::Kind::Person
        ? MarkerSuggestions::people(query->prefix, words_->people, sources_.personHistory ? sources_.personHistory() : QStringList())
        : MarkerSuggestions::actions(query->prefix, words_->actions);
    // The highlight survives typing as long as the matches stay the same; a changed list starts
    // again at its first row.
    if (items != value_.items)
        value_.highlighted = 0;
    value_.query = query;
    value_.items = items;
    show();
}

void MarkerCompletion::pick(const MarkerSuggestions::Item& item)
{
    const MarkerAutocomplete picked = value_;
    close();
    if (const auto text = picked.apply(item, field_->text(), field_))
        field_->setText(*text);
}

void MarkerCompletion::close()
{
    // Emptying the state is not enough, as the list on screen changes only through show().
    value_.close();
    show();
}

void MarkerCompletion::show()
{
    if (!value_.isOpen()) {
        if (list_)
            list_->hide();
        return;
    }
    QWidget* host = field_->window();
    if (!list_) {
        // Created on first need as a child of the window, so the parent of the field does not clip
        // it.
        list_ = new MarkerAutocompleteList(context_, false, [this](const MarkerSuggestions::Item& item) { pick(item); }, host);
    }
    list_->setAutocomplete(value_);
    // Under the field, inside the window.
    QPoint at = field_->mapTo(host, QPoint(0, field_->height() + 2));
    // A field at x 250 in a window 400 wide moves the 240-wide list to 160. In a window narrower
    // than the list the upper bound becomes 0, since std::clamp needs it not to fall below the
    // lower one.
    at.setX(std::clamp(at.x(), 0, std::max(0, host->width() - list_->width())));
    list_->move(at);
    // Keeps the list above sibling widgets that were added to the window after it.
    list_->raise();
    list_->show();
}

bool MarkerCompletion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != field_)
        return false;
    if (event->type() == QEvent::FocusOut) {
        close();
        // The field still has to handle its own loss of focus, so the event is passed on.
        return false;
    }
    if (event->type() != QEvent::KeyPress || !value_.isOpen())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int last = int(value_.items.size()) - 1;
    switch (key->key()) {
    case Qt::Key_Down:
        // The highlight stops at the ends instead of wrapping: with three items, Down on index 2
        // stays at 2.
        value_.highlighted = std::min(last, std::max(0, value_.highlighted + 1));
        show();
        return true;
    case Qt::Key_Up:
        value_.highlighted = std::min(last, std::max(0, value_.highlighted - 1));
        show();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        pick(value_.items[size_t(value_.highlighted)]);
        // Consuming the key keeps Return from submitting the field and Tab from moving the focus
        // while the list is open; with it closed, both reach the field as usual.
        return true;
    case Qt::Key_Escape:
        value_.close();
        // Remembers the text so that refresh() leaves the list closed for it.
        value_.dismissedText = field_->text();
        show();
        return true;
    default:
        return false;
    }
}

}  // namespace wendril::rows
