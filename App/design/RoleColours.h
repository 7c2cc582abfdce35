#pragma once

// The one way a view colours a widget it does not paint itself: it names
// palette roles, never colours, and the kit applies them now and again at
// every theme or scheme change for as long as the widget lives. A colour
// set once would stay in the scheme it was set in.
//
//   colourWidget(field, context, {{QPalette::Text, &ThemePalette::textPrimary},
//                                 {QPalette::Base, Role::clear()}});
//   styleWidget(badge, context, "color: {textTertiary}; border: 1px solid {borderDefault};");
//   colourMenu(menu, context);
//   symbolIcon(button, context, "chevron.down", &ThemePalette::textSecondary, 10);
//   richText(label, context, "<span style=\"color: {accentText}\">…</span>");
//   followAppearance(view, context, [=] { ... });  // anything else read from roles
//
// Palette slots accumulate (a later call sets only the slots it names); a
// widget has one style sheet, and a later `styleWidget` replaces it.

#include "models/Theme.h"

#include <QColor>
#include <QPalette>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <variant>
#include <vector>

class QAbstractButton;
class QLabel;
class QMenu;
class QObject;
class QWidget;

namespace wendril::design {

class DesignContext;

// A palette role, a fixed role, or no colour at all; with an opacity on top.
class Role {
public:
    Role(SchemePair ThemePalette::* role) : role_(role) {}
    Role(RGBA ThemePalette::* role) : role_(role) {}
    // Nothing drawn: a field over the card behind it.
    static Role clear() { return Role(); }
    // The role at `opacity` of its own alpha.
    Role faded(double opacity) const
    {
        Role role = *this;
        role.opacity_ = opacity;
        return role;
    }
    QColor in(const DesignContext& context) const;

private:
    Role() = default;
    std::variant<std::monostate, SchemePair ThemePalette::*, RGBA ThemePalette::*> role_;
    double opacity_ = 1;
};

struct PaletteRole {
    QPalette::ColorRole slot;
    Role role;
    // Every group, or only this one (a disabled text).
    std::optional<QPalette::ColorGroup> group = std::nullopt;
};

// Runs `apply` now and after every theme or scheme change while `owner`
// lives.
void followAppearance(QObject* owner, const DesignContext& context, std::function<void()> apply);

// The widget's palette slots from roles.
void colourWidget(QWidget* widget, const DesignContext& context, std::initializer_list<PaletteRole> roles);
void colourWidget(QWidget* widget, const DesignContext& context, const std::vector<PaletteRole>& roles);
// The widget's style sheet, its colours written as roles in braces:
// "{textPrimary}", "{borderDefault}", "{accentPrimary}"; "{textTertiary/30}"
// is the role at 30 % of its opacity.
void styleWidget(QWidget* widget, const DesignContext& context, const QString& sheet);
// The sheet with its roles read in the scheme in effect.
QString resolvedSheet(const DesignContext& context, const QString& sheet);
// A menu built by a view, or a popup's window, in the kit's elevated card
// (`menuPalette`) or a window of the scheme (`windowPalette`).
void colourMenu(QMenu* menu, const DesignContext& context);
void colourPopup(QWidget* window, const DesignContext& context);

// A button's symbol in a role's colour, drawn again at every change; a later
// call gives it another symbol.
void symbolIcon(QAbstractButton* button, const DesignContext& context, const QString& symbol, const Role& role, int pixelSize);
// A label's rich text, its colours written as roles in braces as in a
// `styleWidget` sheet: <span style="color: {textTertiary}">…</span>.
void richText(QLabel* label, const DesignContext& context, const QString& text);

// A colour as a style sheet writes it.
QString cssColour(const QColor& colour);

}  // namespace wendril::design
