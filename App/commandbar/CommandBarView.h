#pragma once

// The command bar: a search-or-go-to palette over the main window's content.
// A child overlay covering its parent (black at 20 % behind a 500-pixel
// panel), shown while the state's `isCommandBarOpen` is set. Each opening
// starts afresh: an empty search, the first entry highlighted. Typing
// rebuilds the list at once; the arrows wrap through it, Return performs the
// highlighted entry (Ctrl+Return opens a task session's task), Escape clears
// the text and then closes. While a "#" or "@" marker is typed the marker
// completions take the results' place and the keys. The pointer takes the
// highlight only once it really moves, so a row that slides under a resting
// pointer stays unhighlighted.

#include "commandbar/CommandBarItems.h"
#include "rows/MarkerAutocompleteView.h"
#include "viewlogic/FrecencyTracker.h"

#include "design/Motion.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

namespace wendril {

namespace design {
class DesignContext;
class SymbolButton;
}  // namespace design

namespace commandbar {

class CommandBarRow;

class CommandBarView : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 500;
    static constexpr int panelMaxHeight = 400;
    static constexpr int headerHeight = 48;
    static constexpr double backdropOpacity = 0.2;
    // The search field takes the keyboard this long after the bar shows.
    static constexpr int focusDelay = 50;
    static inline const QString placeholder = QStringLiteral("Search or go to…");

    // Covers `parent` and follows its size.
    CommandBarView(const CommandBarSources& sources, design::DesignContext& context, QWidget* parent);
    ~CommandBarView() override;

    // Where the pointer is, in screen coordinates (replaceable for tests).
    std::function<QPoint()> pointerPosition;

    QWidget* panel() const { return panel_; }
    // The coming and going: a fade with a grow from 95 % about the centre,
    // present only while it plays.
    const design::Motion::ShiftFadeEffect* transition() const { return fade_->isEnabled() ? fade_ : nullptr; }
    QVariantAnimation* transitionAnimation() const { return fadeAnimation_; }
    QLineEdit* searchField() const { return field_; }
    design::SymbolButton* clearButton() const { return clear_; }
    QScrollArea* resultsList() const { return list_; }
    rows::MarkerAutocompleteList* completionList() const { return completions_; }

    // --- The state of one opening ---
    QString searchText() const;
    void setSearchText(const QString& text);
    int highlightedIndex() const { return highlightedIndex_; }
    const std::vector<CommandBarItem>& items() const { return model_->items(); }
    bool showsNoResults() const { return model_->showsNoResults(); }
    const rows::MarkerAutocomplete& markerAutocomplete() const { return markerAutocomplete_; }
    bool areCompletionsShown() const { return markerAutocomplete_.isOpen(); }
    const std::optional<QPoint>& pointerAtLastKey() const { return pointerAtLastKey_; }
    CommandBarModel& model() const { return *model_; }

    // The drawn rows, top to bottom, and what stands between them: "label:
    // <text>", "divider", "row: <title>", "no results".
    QStringList layoutOutline() const;
    QList<CommandBarRow*> rows() const;
    CommandBarRow* rowFor(const QString& itemId) const;

    // Performs the highlighted entry; nothing when the highlight is outside
    // the list.
    void confirmHighlighted();
    void selectItem(const CommandBarItem& item, bool forceTaskDetail);
    // A pointer movement over the row at `index` of the list.
    void hoverHighlight(int index);
    void pickMarker(const MarkerSuggestions::Item& item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void openOrClose();
    void open();
    void close();
    void finishClosing();
    // Empties the field without a search; nothing when it is empty.
    void clearFieldQuietly();
    void fitToParent();
    void searchTextChanged();
    void rebuildRows();
    void setHighlightedIndex(int index);
    void scrollToHighlight();
    // The highlighted row is what a screen reader follows while the field
    // keeps the keyboard; told as it changes, and each time when `always`.
    void followHighlight(bool always = true);
    CommandBarRow* highlightedRow() const;
    // What a screen reader heard of a row: its result and title.
    static QString heardOf(const CommandBarRow* row);
    void refreshMarkerAutocomplete();
    void showCompletions();
    bool handleKey(QKeyEvent* event);

    CommandBarSources sources_;
    design::DesignContext& context_;
    FrecencyTracker frecency_;
    std::unique_ptr<CommandBarModel> model_;

    QWidget* panel_;
    QLineEdit* field_;
    design::SymbolButton* clear_;
    QWidget* resultsArea_;
    QScrollArea* list_;
    QWidget* content_ = nullptr;
    rows::MarkerAutocompleteList* completions_;
    design::Motion::ShiftFadeEffect* fade_;
    QVariantAnimation* fadeAnimation_;
    QPointer<QWidget> focusBefore_;
    // An entry was chosen in this opening.
    bool chosen_ = false;

    int highlightedIndex_ = 0;
    // The result the followed row stands for, as last told.
    QString followedItem_;
    bool isHoverHighlight_ = false;
    std::optional<QPoint> pointerAtLastKey_;
    rows::MarkerAutocomplete markerAutocomplete_;
    bool settingText_ = false;
};

}  // namespace commandbar
}  // namespace wendril
