/*
 * Keeps a suggestion list in step with the marker at the title's caret and writes the chosen word
 * into the title. refresh() works out the query and its items, handleKey() moves the highlight or
 * picks, and both end in place(), which alone shows the list. All of them share marker_, and the
 * title text is read from the edit buffer, while the caret comes from the field.
 */
#include "detail/DetailMarkerCompletion.h"

#include "database/DatabaseManager.h"
#include "detail/DetailEditBuffer.h"
#include "detail/DetailTitleField.h"
#include "models/TaskMarkers.h"
#include "sql/Database.h"
#include "sql/DatabaseWriter.h"
#include "stores/FollowUpStore.h"

#include <QApplication>

namespace wendril::detail {

DetailMarkerCompletion::DetailMarkerCompletion(const Sources& sources, design::DesignContext& context,
    DetailTitleField& field, DetailEditBuffer& title, QWidget& row, QWidget& panel)
    : QObject(&panel)
    , sources_(sources)
    , field_(field)
    , title_(title)
    , row_(row)
    , panel_(panel)
    , list_(new rows::MarkerAutocompleteList(context, false, [this](const MarkerSuggestions::Item& item) { pick(item); }, &panel))
{
    // A child widget not hidden explicitly would appear together with its panel.
    list_->hide();
}

bool DetailMarkerCompletion::titleHasFocus() const
{
    return QApplication::focusWidget() == &field_;
}

void DetailMarkerCompletion::refresh()
{
    const QString text = title_.text();
    if (!titleHasFocus()) {
        close();
        return;
    }
    // After Escape the list stays shut while the text is the same, even if the caret moves; the
    // first different text lifts this.
    if (marker_.dismissedText && *marker_.dismissedText == text)
        return;
    marker_.dismissedText.reset();
    const qsizetype caret = std::min<qsizetype>(field_.caret(), text.size());
    const auto query = TaskMarkers::query(text, caret);
    if (!query) {
        close();
        return;
    }
    if (!words_) {
        try {
            words_ = sources_.db.dbWriter().read([](Database& db) { return TaskMarkerVocabulary::fetch(db, QLocale()); });
        } catch (...) {
            // A failed read is kept as an empty vocabulary, so it is not tried again for the life
            // of this object.
            words_ = TaskMarkerVocabulary::Words::empty;
        }
    }
    const auto items = query->kind == TaskMarkers::Kind::Person
        ? MarkerSuggestions::people(query->prefix, words_->people, sources_.followUps.personHistory())
        : MarkerSuggestions::actions(query->prefix, words_->actions);
    // Compared before the new items are stored: the same suggestions keep the user's highlight,
    // while different ones start again at the first.
    if (items != marker_.items)
        marker_.highlighted = 0;
    marker_.query = query;
    marker_.items = items;
    place();
}

void DetailMarkerCompletion::close()
{
    marker_.close();
    place();
}

bool DetailMarkerCompletion::handleKey(int key)
{
    if (!titleHasFocus() || !marker_.isOpen())
        return false;
    const int count = int(marker_.items.size());
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:  // Shift-Tab
        if (marker_.highlighted >= 0 && marker_.highlighted < count)
            pick(marker_.items[size_t(marker_.highlighted)]);
        return true;
    case Qt::Key_Escape:
        // The state is cleared first and the dismissed text set after it, as the other order would
        // wipe that text.
        marker_ = rows::MarkerAutocomplete{};
        marker_.dismissedText = title_.text();
        place();
        return true;
    case Qt::Key_Down:
        // The highlight stops at the ends instead of wrapping: with 3 items, Down at 2 gives
        // min(2, 3) = 2, and Up at 0 gives 0.
        marker_.highlighted = std::min(count - 1, std::max(0, marker_.highlighted + 1));
        place();
        return true;
    case Qt::Key_Up:
        marker_.highlighted = std::min(count - 1, std::max(0, marker_.highlighted - 1));
        place();
        return true;
    default:
        return false;
    }
}

void DetailMarkerCompletion::pick(const MarkerSuggestions::Item& item)
{
    if (!marker_.query)
        return;
    const TaskMarkers::Query query = *marker_.query;
    const QString text = title_.text();
    marker_.close();
    if (field_.toPlainText() == text) {
        // Written into the field in place, as typing would be, so the
        // title's own undo takes the completion back and keeps what came
        // before it. The whole word goes, with the spaces after it.
        qsizetype end = std::min(query.range.end, text.size());
        // If the query covers 3 to 6 in "Do #ca  now", end moves on to 8; the one space written
        // after the name replaces both.
        while (end < text.size() && text.at(end) == QLatin1Char(' '))
            ++end;
        QTextCursor cursor = field_.textCursor();
        cursor.setPosition(int(std::min(query.range.start, text.size())));
        cursor.setPosition(int(end), QTextCursor::KeepAnchor);
        field_.setTextCursor(cursor);
        field_.insertPlainText(TaskMarkers::sigil(query.kind) + item.name + QLatin1Char(' '));
        // The edit has refreshed the list for the new text; a pick closes it.
        marker_.close();
        place();
        return;
    }
    // The field and the buffer differ here, so the whole text is loaded into the field and the
    // buffer is told of the edit explicitly.
    const TaskMarkers::Insertion inserted = TaskMarkers::insert(item.name, query, text);
    field_.load(inserted.text);
    QTextCursor cursor = field_.textCursor();
    cursor.setPosition(int(std::min<qsizetype>(inserted.caretUTF16, inserted.text.size())));
    field_.setTextCursor(cursor);
    title_.edit(inserted.text);
    place();
}

void DetailMarkerCompletion::place()
{
    if (!marker_.isOpen() || !titleHasFocus()) {
        list_->hide();
        return;
    }
    list_->setAutocomplete(marker_);
    const QPoint rowTopLeft = row_.mapTo(&panel_, QPoint(0, 0));
    const QSize size = list_->sizeHint();
    // The list is a child of the panel, hence the mapped position. Its width follows its hint up
    // to the panel's width less 48, but that limit does not fall below 120: a panel of 400 allows
    // 352, one of 150 still allows 120.
    list_->setGeometry(rowTopLeft.x() + 32, rowTopLeft.y() + row_.height() - 8,
        std::min(size.width(), std::max(120, panel_.width() - 48)), size.height());
    list_->show();
    list_->raise();
}

}  // namespace wendril::detail
