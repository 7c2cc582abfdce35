/*
 * Keeps colours that depend on the theme right on widgets for as long as they live. The widget
 * functions find or create one helper object on the widget, store the request in it and call its
 * `apply`, which the helper runs again at each `appearanceChanged`. Requests are stored
 * unresolved, as roles, text with braces or palette functions, and turned into colours at each
 * `apply`, so none goes stale. An event filter puts the palette roles back when a style sheet has
 * replaced them.
 */
#include "design/RoleColours.h"

#include "design/DesignContext.h"
#include "design/Surfaces.h"
#include "design/Symbols.h"

#include <QAbstractButton>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QWidget>

#include <algorithm>

namespace wendril::design {

namespace {

// What one widget takes from roles; a child of the widget, so it lives as
// long as the widget and no longer.
class Colouring : public QObject {
public:
    Colouring(QWidget* widget, const DesignContext& context) : QObject(widget), widget_(widget), context_(&context)
    {
        setObjectName(QStringLiteral("wendril-role-colours"));
        connect(&context, &DesignContext::appearanceChanged, this, &Colouring::apply);
        widget->installEventFilter(this);
    }

    // The context of the first call stays with the helper; when one is found, the `context` passed
    // here is not read.
    static Colouring& of(QWidget* widget, const DesignContext& context)
    {
        // `Colouring` declares no Q_OBJECT, so its type alone would match other QObject children:
        // the object name picks it out. Only direct children are searched, or the helper of a
        // nested widget could be returned for its parent.
        if (auto* existing = widget->findChild<Colouring*>(
                QStringLiteral("wendril-role-colours"), Qt::FindDirectChildrenOnly))
            return *existing;
        return *new Colouring(widget, context);
    }

    void setRoles(const std::vector<PaletteRole>& roles)
    {
        // Slot and group together are the key. Text for every group and Text for Disabled are two
        // entries, while a second Text for every group overwrites the first in its old place.
        // `applyPalette` goes through the list in order, so a single group's colour has to come
        // after the entry for every group, which would otherwise paint over it.
        for (const PaletteRole& role : roles) {
            const auto same = std::find_if(roles_.begin(), roles_.end(), [&](const PaletteRole& known) {
                return known.slot == role.slot && known.group == role.group;
            });
            if (same != roles_.end())
                *same = role;
            else
                roles_.push_back(role);
        }
    }
    void setSheet(const QString& sheet) { sheet_ = sheet; }
    void setRichText(const QString& text) { richText_ = text; }
    void setSymbol(const QString& symbol, const Role& role, int pixelSize) { symbol_ = Symbol{symbol, role, pixelSize}; }
    void setWholePalette(std::function<QPalette(const DesignContext&)> palette) { whole_ = std::move(palette); }

    // Redoes everything stored, not just the latest request, since a scheme change touches all of
    // it. Parts never asked for are skipped, so a widget with only a symbol keeps its sheet and
    // palette.
    void apply()
    {
        // The sheet first: its polish sets the palette it derives (a
        // placeholder from its text colour), which the roles then replace.
        if (!sheet_.isNull())
            widget_->setStyleSheet(resolvedSheet(*context_, sheet_));
        if (!richText_.isNull())
            if (auto* label = qobject_cast<QLabel*>(widget_))
                label->setText(resolvedSheet(*context_, richText_));
        // The pixmap has its colour and pixel ratio drawn in, so it can't follow a change by
        // itself and is made anew.
        if (symbol_)
            if (auto* button = qobject_cast<QAbstractButton*>(widget_))
                button->setIcon(QIcon(Symbols::pixmap(
                    symbol_->name, symbol_->role.in(*context_), symbol_->pixelSize, widget_->devicePixelRatioF())));
        applyPalette();
        widget_->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A style sheet sets the palette it derives again at each polish
        // and each palette the widget inherits (a placeholder from its text
        // colour): the roles win over it whenever it comes.
        if (watched == widget_ && !applying_ && !widget_->styleSheet().isEmpty()
            && (event->type() == QEvent::Polish || event->type() == QEvent::PaletteChange) && !holds())
            applyPalette();
        return QObject::eventFilter(watched, event);
    }

private:
    // Whether the widget's palette has every role's colour.
    bool holds() const
    {
        const QPalette colours = widget_->palette();
        return std::all_of(roles_.begin(), roles_.end(), [&](const PaletteRole& role) {
            return colours.color(role.group.value_or(QPalette::Active), role.slot) == role.role.in(*context_);
        });
    }

    void applyPalette()
    {
        // Leaves the palette alone for a widget that asked only for a sheet, a text or a symbol.
        if (!whole_ && roles_.empty())
            return;
        applying_ = true;
        // Starting from the widget's present palette keeps the slots no role names. With a whole
        // palette the start is fresh each time, and the roles still go on top.
        QPalette colours = whole_ ? whole_(*context_) : widget_->palette();
        for (const PaletteRole& role : roles_) {
            if (role.group)
                colours.setColor(*role.group, role.slot, role.role.in(*context_));
            else
                colours.setColor(role.slot, role.role.in(*context_));
        }
        widget_->setPalette(colours);
        applying_ = false;
    }

public:

private:
    QWidget* widget_;
    // Not owned. It is read at each `apply` and by the filter, so the context has to outlive the
    // widget.
    const DesignContext* context_;
    std::vector<PaletteRole> roles_;
    // Null means never asked for, here and in `richText_`; `apply` tests for that.
    QString sheet_;
    QString richText_;
    struct Symbol {
        QString name;
        Role role;
        int pixelSize;
    };
    std::optional<Symbol> symbol_;
    std::function<QPalette(const DesignContext&)> whole_;
    bool applying_ = false;
};

// The match is exact, case included, and scheme tokens are tried before fixed ones. An unknown
// name gives nullopt, so the caller can leave the text as it is.
std::optional<QColor> namedRole(const DesignContext& context, const QString& name)
{
    const ThemePalette& palette = context.palette();
    for (const auto& token : palette.schemeTokens())
        if (name == QLatin1String(token.name))
            return context.color(token.pair);
    for (const auto& token : palette.fixedTokens())
        if (name == QLatin1String(token.name))
            return context.color(token.color);
    return std::nullopt;
}

}  // namespace

// The opacity multiplies the role's own alpha: a role at 0.8 faded to 0.5 is drawn at 0.4.
// `Role::clear` stays transparent whatever its opacity.
QColor Role::in(const DesignContext& context) const
{
    QColor colour = std::visit(
        [&](auto role) -> QColor {
            using Kind = decltype(role);
            if constexpr (std::is_same_v<Kind, std::monostate>)
                return QColor(Qt::transparent);
            else
                return context.color(context.palette().*role);
        },
        role_);
    if (opacity_ != 1)
        colour.setAlphaF(float(colour.alphaF() * opacity_));
    return colour;
}

void followAppearance(QObject* owner, const DesignContext& context, std::function<void()> apply)
{
    // Has to run before the connect, which moves `apply` away.
    apply();
    QObject::connect(&context, &DesignContext::appearanceChanged, owner, std::move(apply));
}

void colourWidget(QWidget* widget, const DesignContext& context, std::initializer_list<PaletteRole> roles)
{
    colourWidget(widget, context, std::vector<PaletteRole>(roles));
}

void colourWidget(QWidget* widget, const DesignContext& context, const std::vector<PaletteRole>& roles)
{
    Colouring& colouring = Colouring::of(widget, context);
    colouring.setRoles(roles);
    colouring.apply();
}

void styleWidget(QWidget* widget, const DesignContext& context, const QString& sheet)
{
    Colouring& colouring = Colouring::of(widget, context);
    // `apply` skips a null sheet, which would leave the former one on the widget, so null is
    // swapped for a string that is not null.
    colouring.setSheet(sheet.isNull() ? QStringLiteral("") : sheet);
    colouring.apply();
}

// Braces count only when they hold nothing but letters and an optional share, so a rule block such
// as "QLabel { color: red }" passes through unchanged.
QString resolvedSheet(const DesignContext& context, const QString& sheet)
{
    // A role's name, and after a slash the share of its opacity in percent.
    static const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z]+)(?:/(\\d+))?\\}"));
    QString resolved;
    qsizetype from = 0;
    for (auto match = placeholder.globalMatch(sheet); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const std::optional<QColor> colour = namedRole(context, found.captured(1));
        // `from` stays where it is, so the unknown placeholder is copied as written along with the
        // next stretch of text.
        if (!colour)
            continue;
        QColor shown = *colour;
        if (found.hasCaptured(2))
            shown.setAlphaF(float(shown.alphaF() * found.captured(2).toInt() / 100.0));
        // In "color: {accentText};" the match starts at 7: the seven characters before it are
        // copied, the colour follows, and `from` moves to 19, the semicolon.
        resolved += sheet.mid(from, found.capturedStart() - from) + cssColour(shown);
        from = found.capturedEnd();
    }
    return resolved + sheet.mid(from);
}

void colourMenu(QMenu* menu, const DesignContext& context)
{
    Colouring& colouring = Colouring::of(menu, context);
    // The function is stored, not its result, so the palette is computed again for each scheme.
    colouring.setWholePalette(&menuPalette);
    colouring.apply();
}

void colourPopup(QWidget* window, const DesignContext& context)
{
    Colouring& colouring = Colouring::of(window, context);
    colouring.setWholePalette(&windowPalette);
    colouring.apply();
}

void symbolIcon(QAbstractButton* button, const DesignContext& context, const QString& symbol, const Role& role, int pixelSize)
{
    Colouring& colouring = Colouring::of(button, context);
    colouring.setSymbol(symbol, role, pixelSize);
    colouring.apply();
}

void richText(QLabel* label, const DesignContext& context, const QString& text)
{
    // Fixes the format first, so the label does not have to guess from the text whether it is
    // markup.
    label->setTextFormat(Qt::RichText);
    Colouring& colouring = Colouring::of(label, context);
    colouring.setRichText(text.isNull() ? QStringLiteral("") : text);
    colouring.apply();
}

QString cssColour(const QColor& colour)
{
    // #AARRGGBB: the opacity rounded to the nearest of 255 steps, as the
    // colour holds it (a decimal fraction would lose half a step).
    return colour.name(QColor::HexArgb);
}

}  // namespace wendril::design
