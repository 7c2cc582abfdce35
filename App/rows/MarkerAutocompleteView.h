#pragma once

// Completion of the "#" action and "@" person markers while a title or a
// search is typed: the value an editor keeps (`MarkerAutocomplete`), the
// rule that writes a chosen completion into the text, the list that draws
// the choices (`MarkerAutocompleteList`) and the driver that attaches all
// of it to a one-line field (`MarkerCompletion`). The list is a child
// overlay under the field, never a popup window, so focus stays in the
// field. Text offsets are UTF-16 units, as QString counts them.

#include "models/TaskMarkers.h"
#include "viewlogic/MarkerSuggestions.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;

namespace wendril::design {
class DesignContext;
}

namespace wendril::rows {

struct MarkerAutocomplete {
    std::optional<TaskMarkers::Query> query;
    std::vector<MarkerSuggestions::Item> items;
    int highlighted = 0;
    // The text when the list was dismissed with Escape; while the text
    // still equals it, no list opens.
    std::optional<QString> dismissedText;

    // Open exactly with a query and at least one item.
    bool isOpen() const { return query && !items.empty(); }
    // Closed; `dismissedText` kept.
    void close();

    // Writes `item` as the completion of the query: the sigil, the name
    // and one space in place of the whole word under the caret and the
    // spaces after it. With `editor` showing exactly `text` the field is
    // edited in place (one undo step) and none is returned; otherwise the
    // new text is. None without a query.
    std::optional<QString> apply(const MarkerSuggestions::Item& item, const QString& text, QLineEdit* editor) const;

    friend bool operator==(const MarkerAutocomplete&, const MarkerAutocomplete&) = default;
};

// "suggested", "yours", "person", "new person" or "new action".
QString markerSourceTag(MarkerSuggestions::Item::Source source, TaskMarkers::Kind kind);

class MarkerAutocompleteList : public QWidget {
    Q_OBJECT

public:
    MarkerAutocompleteList(design::DesignContext& context, bool isInline,
        std::function<void(const MarkerSuggestions::Item&)> onPick, QWidget* parent = nullptr);

    void setAutocomplete(const MarkerAutocomplete& autocomplete);
    const MarkerAutocomplete& autocomplete() const { return autocomplete_; }
    bool isInline() const { return inline_; }
    QRectF rowRect(int index) const;
    // What a row reads as: its marker text, then its source tag.
    QString rowText(int index) const;
    // Picks the row's item, as a click on it does.
    void pickRow(int index);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    design::DesignContext& context_;
    bool inline_;
    std::function<void(const MarkerSuggestions::Item&)> onPick_;
    MarkerAutocomplete autocomplete_;
};

// Drives completion for one field: refreshes on every typed change, takes
// ↑ ↓ Return Tab and Escape while the list is open, and picks.
class MarkerCompletion : public QObject {
    Q_OBJECT

public:
    struct Sources {
        // The user's marker words, asked for once, when first needed.
        std::function<TaskMarkerVocabulary::Words()> vocabulary;
        // The follow-up person history, read at each refresh.
        std::function<QStringList()> personHistory;
    };

    // Owned by `field`; the list is a child of the field's window.
    MarkerCompletion(QLineEdit* field, design::DesignContext& context, Sources sources);

    const MarkerAutocomplete& value() const { return value_; }
    MarkerAutocompleteList* list() const { return list_; }
    bool isOpen() const { return value_.isOpen(); }
    void refresh();
    void pick(const MarkerSuggestions::Item& item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void close();
    void show();

    QLineEdit* field_;
    design::DesignContext& context_;
    Sources sources_;
    std::optional<TaskMarkerVocabulary::Words> words_;
    MarkerAutocomplete value_;
    QPointer<MarkerAutocompleteList> list_;
};

}  // namespace wendril::rows
