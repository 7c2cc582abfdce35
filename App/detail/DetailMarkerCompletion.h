#pragma once

// The people and actions offered under the detail panel's title while a
// marker ("@", "#") is typed in it: Return, Enter or Tab takes the
// highlighted one, the arrows move the highlight, Escape closes the list for
// the text as it stands. The words come from the database once a panel.

#include "rows/MarkerAutocompleteView.h"

#include <QObject>

#include <optional>

namespace wendril {
class DatabaseManager;
namespace design {
class DesignContext;
}
namespace stores {
class FollowUpStore;
}
}  // namespace wendril

namespace wendril::detail {

class DetailEditBuffer;
class DetailTitleField;

class DetailMarkerCompletion : public QObject {
    Q_OBJECT

public:
    // Where the words and the people asked before come from.
    struct Sources {
        DatabaseManager& db;
        stores::FollowUpStore& followUps;
    };

    // The list opens under `row`, over `panel`.
    DetailMarkerCompletion(const Sources& sources, design::DesignContext& context, DetailTitleField& field,
        DetailEditBuffer& title, QWidget& row, QWidget& panel);

    const rows::MarkerAutocomplete& autocomplete() const { return marker_; }
    rows::MarkerAutocompleteList* list() const { return list_; }

    // The title changed: the list follows the marker at the caret.
    void refresh();
    void close();
    // Shows the list under the title row, or hides it.
    void place();
    // Takes the list's keys while it is open in the focused title.
    bool handleKey(int key);

private:
    void pick(const MarkerSuggestions::Item& item);
    bool titleHasFocus() const;

    Sources sources_;
    DetailTitleField& field_;
    DetailEditBuffer& title_;
    QWidget& row_;
    QWidget& panel_;
    rows::MarkerAutocompleteList* list_;
    rows::MarkerAutocomplete marker_;
    std::optional<TaskMarkerVocabulary::Words> words_;
};

}  // namespace wendril::detail
