#pragma once

// What every picker popover is made of: the 36-high search header with its
// close button, the hairline divider, the section label, the 32-high row
// that the keyboard highlight and the pointer share, the watch on Shift and
// Ctrl, and showing a picker in the kit's popover.

#include "design/Controls.h"
#include "design/Popover.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QKeyEvent;

namespace wendril::design {
class DesignContext;
class EventMonitor;
}  // namespace wendril::design

namespace wendril::pickers {

inline constexpr int pickerWidth = 260;

// A row of a picker: icon, label, then a trailing text or a checkmark. Its
// fill shows the picker's one highlight; rows of the goal and move pickers
// also fill under the pointer. A click anywhere in it runs it.
class HoverablePickerRow : public QAbstractButton {
    Q_OBJECT

public:
    HoverablePickerRow(design::DesignContext& context, const QString& icon, design::ColorFn iconColor,
        const QString& label, design::ColorFn labelColor, QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    void setTrailingText(const QString& text);
    QString trailingText() const { return trailing_; }
    // A small symbol at the trailing edge ("chevron.right": the row opens a page).
    void setTrailingSymbol(const QString& symbol);
    QString trailingSymbol() const { return trailingSymbol_; }
    // The pillar before a project's name, drawn dimmed as "Work ›".
    void setPathPrefix(const QString& prefix);
    // Where the prefix (empty without one) and the label are drawn.
    struct TextPlaces {
        QString prefix;
        QRectF prefixRect;
        QRectF labelRect;
    };
    TextPlaces textPlaces() const;
    void setCheckmark(bool shown);
    bool hasCheckmark() const { return checkmark_; }
    // What a screen reader reads as the row's selected state: the keyboard's
    // highlight, or for a row that stands for a current choice, its
    // checkmark (shown or not).
    enum class SelectedReads { Highlight, Choice };
    void setSelectedReads(SelectedReads reads);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }
    // Square corners and no fade (the typed-day rows).
    void setSquare(bool square) { square_ = square; }
    void setFillsOnHover(bool fills) { fillsOnHover_ = fills; }
    bool isHovered() const { return hovered_; }
    // The fill, 0 … 1 (it fades over 0.1 s).
    double fillAmount() const;

    // The pointer entered (true) or left (false).
    std::function<void(bool entered)> onHoverChange;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {80, 32}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refreshFill();
    void refreshSelected();

    design::DesignContext& context_;
    QString icon_;
    design::ColorFn iconColor_;
    design::ColorFn labelColor_;
    QString trailing_;
    QString trailingSymbol_;
    QString prefix_;
    bool checkmark_ = false;
    SelectedReads selectedReads_ = SelectedReads::Highlight;
    bool highlighted_ = false;
    bool hovered_ = false;
    bool square_ = false;
    bool fillsOnHover_ = false;
    QVariantAnimation* fade_;
};

// A 1-point hairline in borderSubtle of the scheme in effect at each paint.
class PickerDivider : public QWidget {
public:
    PickerDivider(design::DesignContext& context, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
};

// "Goals", "Suggested": small text at the leading edge.
class PickerSectionLabel : public QWidget {
public:
    PickerSectionLabel(design::DesignContext& context, const QString& title, QWidget* parent = nullptr);
    QString title() const { return title_; }
    QSize sizeHint() const override { return {pickerWidth, 28}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    QString title_;
};

// Icon, borderless one-line field and close button, 36 high.
struct SearchHeader {
    QWidget* widget = nullptr;
    QLineEdit* field = nullptr;
    design::SymbolButton* close = nullptr;
};
SearchHeader makeSearchHeader(design::DesignContext& context, const QString& icon, const QString& placeholder,
    const QString& closeName, QWidget* parent, int iconSize = 14);

// Follows Shift and Ctrl while it lives, from every key that changes them.
class ModifierMonitor : public QObject {
    Q_OBJECT

public:
    explicit ModifierMonitor(std::function<void(Qt::KeyboardModifiers)> changed, QObject* parent = nullptr);
    ~ModifierMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(Qt::KeyboardModifiers)> changed_;
};

// A picker's key monitor: `handler` sees every key press of the
// application before the widget it is meant for and swallows it by
// returning true, except while a menu or list is open over the picker (the
// field's own edit menu from the Menu key, a drop-down of the picker):
// that takes its own keys, Escape and Return included, and on closing hands
// the keyboard back to where it was in the picker. A picker shown in a popup
// window of its own keeps its keys there.
std::unique_ptr<design::EventMonitor> pickerKeyMonitor(QWidget* picker, std::function<bool(QKeyEvent* event)> handler);

// Ends a monitor that may be calling its handler right now: it stops at
// once and goes away on the next turn of the event loop.
void retireMonitor(std::unique_ptr<design::EventMonitor>& monitor);

// The picker's card: bgPrimary inside the popover's rounded edge.
void paintPickerCard(QWidget& picker, const design::DesignContext& context);

// While the field keeps the keyboard and the arrows move a highlight over
// rows, a screen reader follows the highlighted one of `rows` (none, or
// the field not holding the keyboard yet: the field itself).
void followHighlight(QLineEdit* field, const std::vector<HoverablePickerRow*>& rows);

// Shows the picker that `make` builds in the kit's popover at `anchor`, with
// the shadow under its card; the dismiss action it is handed closes the
// popover, which then goes away. Its search or "When" field has the keyboard
// from the start.
design::Popover* presentPicker(design::DesignContext& context, QWidget* anchor,
    const std::function<QWidget*(std::function<void()> dismiss)>& make,
    const design::ShadowStyle& shadow = design::Popover::defaultShadow());

}  // namespace wendril::pickers
