#pragma once

// The block under a day's plan that offers what could still go into the
// day: one row per suggestion (leftovers, due follow-ups, due and dated
// tasks), then, when asked, the line that opens the past-its-day sheet, and
// always the foot line (the way to the Planner, more or fewer, and on the
// planning first page the settle button). The day page resolves which
// suggestions exist and hands them in; the list lays them out and keeps each
// row's own state for as long as a row with that id stays.
//
// Beside it: `SuggestionFootLine`, which the day page also shows alone under
// the Day One slot, and `SettledSuggestionsLine`, the one-line summary shown
// after the day is settled.

#include "suggestions/SuggestionRow.h"

#include "planning/TodayHeaderRows.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace wendril {
class MenuCommands;
class SidebarState;
namespace stores {
class PastItsDayStore;
}
namespace design {
class DesignContext;
class TextButton;
}  // namespace design
}  // namespace wendril

namespace wendril::suggestions {

// The button that ends the morning's planning.
struct SettleAction {
    QString label;
    std::function<void()> action;
};

// What the list shows; the day page builds it from the resolved header.
struct SuggestionListContent {
    QDateTime day;
    std::vector<TodayHeader::Suggestion> rows;
    std::optional<TodayHeader::Foot> foot;
    bool showsPastItsDayRow = false;
    int pastItsDayCount = 0;
    // Leftover suggestions (their `TaskSuggestion` ids) whose task's home
    // refuses letting it go.
    QSet<QString> dropRefusedIds;
    std::optional<SuggestionBringAll> bringAll;
    std::optional<SettleAction> settle;
};

// The foot line: the planner link, the more/fewer control and the settle
// button by the foot's case.
class SuggestionFootLine : public QWidget {
    Q_OBJECT

public:
    SuggestionFootLine(design::DesignContext& design, const std::optional<TodayHeader::Foot>& foot,
        const std::optional<SettleAction>& settle, std::function<void()> onToggleMore, std::function<void()> onPlanner,
        QWidget* parent = nullptr);

    // Absent where the foot's case has none.
    QAbstractButton* plannerLink() const { return planner_; }
    QAbstractButton* moreControl() const { return more_; }
    QAbstractButton* settleButton() const { return settle_; }
    // The visible texts left to right, the separator included.
    QStringList texts() const;

private:
    QAbstractButton* planner_ = nullptr;
    QAbstractButton* more_ = nullptr;
    QAbstractButton* settle_ = nullptr;
};

// After the day is settled: "3 more for today ›", a click opens or folds
// the list under it.
class SettledSuggestionsLine : public QAbstractButton {
    Q_OBJECT

public:
    SettledSuggestionsLine(design::DesignContext& design, const QString& text, bool isOpen, std::function<void()> action,
        QWidget* parent = nullptr);

    bool isOpen() const { return open_; }
    void setOpen(bool open);
    void setText(const QString& text);
    // "open" or "folded", as assistive technology reads it.
    QString accessibleValue() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void updateAccessibility();

    design::DesignContext& design_;
    bool open_;
    bool hovered_ = false;
};

class SuggestionListView : public QWidget {
    Q_OBJECT

public:
    // `isExpanded` and `setExpanded` are the day page's expanded flag: the
    // more/fewer control inverts it and the page resolves its header again.
    // What the list reads and writes besides its rows': the past-its-day
    // notice, the Inbox sort it stops and the sidebar it opens.
    struct Sources {
        SuggestionRow::Sources rows;
        stores::PastItsDayStore& pastItsDay;
        MenuCommands& menus;
        SidebarState& sidebar;
    };

    SuggestionListView(Sources sources, design::DesignContext& design, SuggestionListContent content, bool isExpanded,
        std::function<void(bool)> setExpanded, QWidget* parent = nullptr);

    // New content; rows whose id stays keep their state.
    void setContent(SuggestionListContent content);
    void setExpanded(bool expanded) { isExpanded_ = expanded; }
    bool isExpanded() const { return isExpanded_; }
    const SuggestionListContent& content() const { return content_; }
    // Every row's single-task menu (the page's, as for its task rows).
    void setMenuProvider(SuggestionRow::MenuProvider provider);

    QList<SuggestionRow*> rows() const;
    SuggestionRow* row(const QString& id) const;
    // Absent while not shown.
    QAbstractButton* pastItsDayLine() const { return pastItsDay_; }
    SuggestionFootLine* footLine() const { return foot_; }

    // A row's `canDrop` and `bringAll`, by its kind.
    static bool canDrop(const TodayHeader::Suggestion& suggestion, const QSet<QString>& dropRefusedIds);
    void toggleMore();
    void openPastItsDay();

    // The list's height while it glides to a new set of rows (null at rest).
    QVariantAnimation* heightGlide() const { return heightGlide_; }

private:
    void rebuild();
    std::vector<QString> rowIds() const;
    void animateChange(const QPixmap& before, int heightBefore, const std::vector<SuggestionRow*>& arrived,
        design::AnimationToken token);

    Sources sources_;
    design::DesignContext& design_;
    SuggestionListContent content_;
    bool isExpanded_;
    std::function<void(bool)> setExpanded_;
    SuggestionRow::MenuProvider menuProvider_;
    QVBoxLayout* column_ = nullptr;
    std::vector<SuggestionRow*> rows_;
    // The motion a row's action asked for, taken by the next change.
    std::optional<design::AnimationToken> nextChange_;
    QPointer<QVariantAnimation> heightGlide_;
    QAbstractButton* pastItsDay_ = nullptr;
    SuggestionFootLine* foot_ = nullptr;
};

}  // namespace wendril::suggestions
