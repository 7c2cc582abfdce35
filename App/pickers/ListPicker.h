#pragma once

// The frame the goal and move pickers share: a search header, a divider and
// a scrolling list (at most 300 high) of section labels, dividers and rows.
// The rows form one flat list that Up and Down walk with a highlight that
// starts on nothing; Return chooses the highlighted row. Those three keys
// are used up while the picker is open; typing resets the highlight.

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "design/Controls.h"

class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace wendril::design {
class DesignContext;
class EventMonitor;
}  // namespace wendril::design

namespace wendril::pickers {

class HoverablePickerRow;

class ListPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int maxListHeight = 300;

    ~ListPicker() override;

    QLineEdit* searchField() const { return searchField_; }
    design::SymbolButton* closeButton() const { return closeButton_; }
    QString searchText() const;
    int highlightedIndex() const { return highlighted_; }
    // The rows in flat order.
    const std::vector<HoverablePickerRow*>& rows() const { return rows_; }
    // The section labels and row labels top down, dividers as "—".
    QStringList shownLines() const;

protected:
    ListPicker(design::DesignContext& context, const QString& icon, const QString& placeholder,
        const QString& closeName, std::function<void()> onDismiss, QWidget* parent);

    // Lays the list out again (labels, dividers and rows in display order).
    virtual void populate() = 0;
    virtual int itemCount() const = 0;
    // Runs the item at a flat index (a click or Return).
    virtual void choose(int index) = 0;
    // Before the highlight goes back to nothing.
    virtual void searchChanged(const QString&) {}
    virtual void appeared() {}

    HoverablePickerRow* addRow(const QString& icon, design::ColorFn iconColor, const QString& label);
    void addLabel(const QString& title);
    void addDivider(bool padded);
    void addWidget(QWidget* widget);
    void rebuild();
    void dismiss();

    design::DesignContext& context_;

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    bool handleKey(int key);
    void setHighlighted(int index);

    std::function<void()> onDismiss_;
    bool dismissed_ = false;
    int highlighted_ = -1;
    QLineEdit* searchField_ = nullptr;
    design::SymbolButton* closeButton_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    std::vector<HoverablePickerRow*> rows_;
    std::unique_ptr<design::EventMonitor> keyMonitor_;
};

}  // namespace wendril::pickers
