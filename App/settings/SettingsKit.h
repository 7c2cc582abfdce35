#pragma once

// The small pieces the settings window's sections are built of: a label in a
// palette role, the on/off switch, a full-width row
// button with a trailing symbol, a filled rounded box, and the look of the
// platform's pop-up menus and text fields in the theme's colours. Every piece
// restyles itself when the design context's appearance changes.

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "platform/PreferenceStore.h"
#include "utilities/ObservedPreferences.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <functional>

class QComboBox;
class QLineEdit;
class QVariantAnimation;

namespace wendril::settings {

using design::ColorFn;
using design::SegmentedControl;

// A text in one font and a colour read at each restyle.
class RoleLabel : public QLabel {
    Q_OBJECT

public:
    RoleLabel(design::DesignContext& context, const QString& text, const QFont& font, ColorFn color,
        QWidget* parent = nullptr);
    void setColor(ColorFn color);
    QColor color() const { return color_(); }
    // More of the label's style sheet (an outline, padding), its colours
    // written as roles in braces (`design::styleWidget`), kept through every
    // change of colour, theme and scheme.
    void setDecoration(const QString& sheet);

private:
    void restyle();

    design::DesignContext& context_;
    ColorFn color_;
    QString decoration_;
};

// The on/off switch: a rounded track in the accent when on, a white knob.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    // The mini one stands in a row of small print (a skill folder's).
    enum class Size { Regular, Mini };

    ToggleSwitch(design::DesignContext& context, QWidget* parent = nullptr, Size size = Size::Regular);
    QSize sizeHint() const override { return size_ == Size::Mini ? QSize(26, 15) : QSize(32, 18); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    Size size_;
};

// A plain full-width row: the text at the leading edge and a symbol at the
// trailing edge; the whole row takes the click.
class RowButton : public QAbstractButton {
    Q_OBJECT

public:
    RowButton(design::DesignContext& context, const QString& text, const QFont& font, ColorFn textColor,
        const QString& symbol, int symbolSize, ColorFn symbolColor, QWidget* parent = nullptr);
    // The symbol before the text instead (Log out), `spacing` apart.
    void setSymbolLeading(bool leading, int spacing = 8)
    {
        symbolLeading_ = leading;
        spacing_ = spacing;
        updateGeometry();
    }
    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol)
    {
        symbol_ = symbol;
        update();
    }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    QFont font_;
    ColorFn textColor_;
    QString symbol_;
    int symbolSize_;
    ColorFn symbolColor_;
    bool symbolLeading_ = false;
    int spacing_ = 8;
};

// A rounded rectangle filled (and optionally stroked) in palette colours,
// as the background of the widgets laid in it.
class FilledBox : public QWidget {
    Q_OBJECT

public:
    FilledBox(design::DesignContext& context, ColorFn fill, qreal radius, QWidget* parent = nullptr);
    void setStroke(ColorFn stroke) { stroke_ = std::move(stroke); update(); }
    void setFill(ColorFn fill) { fill_ = std::move(fill); update(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    ColorFn fill_;
    ColorFn stroke_;
    qreal radius_;
};

// A divider: a box 1 high, as wide as its column, filled with borderSubtle.
FilledBox* hairline(design::DesignContext& context, QWidget* parent);

// A small push button in one of the kit's looks: bordered (a hairline in
// borderDefault), filled with the accent (dimmed while disabled), outlined
// in the accent, or plain text. Restyles on appearance changes.
class KitButton : public QPushButton {
    Q_OBJECT

public:
    enum class Look { Bordered, Filled, AccentOutline, Plain };
    KitButton(design::DesignContext& context, const QString& text, Look look, QWidget* parent = nullptr);
    // The colour of a plain or bordered button's text (unless set,
    // accentText for a plain one, textPrimary for a bordered one).
    void setTextColor(ColorFn color);
    void setTextFont(const QFont& font);
    // Room before the text for a mark the caller places inside the button
    // (a spinner), `contentInset()` from its leading edge.
    void setLeadingRoom(int room);
    int contentInset() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    design::DesignContext& context_;
    Look look_;
    ColorFn textColor_;
    int leadingRoom_ = 0;
};

// A stretch of a row that answers one click (a name, a path and its count).
class ClickArea : public QWidget {
public:
    ClickArea(std::function<void()> clicked, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> clicked_;
};

// The theme's look on a borderless text field, 8 in at the sides and
// `verticalInset` above and below; it follows later appearance changes.
void styleField(design::DesignContext& context, QLineEdit* field, bool monospaced, int verticalInset = 4);
// The rounded-border text field: a 1-point borderDefault outline round the
// input fill, accentPrimary while it has the keyboard; small text.
void styleRoundedField(design::DesignContext& context, QLineEdit* field);

// The sections follow the shared preferences as every window does.
using utilities::followPreferences;

// "#RRGGBB" of a colour, alpha dropped, for style sheets.
QString cssColor(const QColor& color);
// "rgba(…)" with its alpha.
QString cssRgba(const QColor& color);

// What a row's open or fold leaves running, for the tests to follow.
struct DisclosureMotion {
    QPointer<QWidget> crossfade;
    QPointer<QVariantAnimation> chevronTurn;
};

// Opens or folds a row of `section` in place. `change` flips the row, lays
// the section out anew and says whether the row is now open. The section
// crossfades from its old picture while the row's block (asked before and
// after the change) slides in through its top edge, or its old picture
// slides out through it; the row's chevron (asked after) turns. With motion
// reduced the change stands at once; out of sight only the chevron turns.
DisclosureMotion toggleDisclosure(QWidget* section, design::DesignContext& context,
    const std::function<QWidget*()>& block, const std::function<design::SymbolButton*()>& chevron,
    const std::function<bool()>& change);

}  // namespace wendril::settings
