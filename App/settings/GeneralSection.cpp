/*
 * Builds the general settings rows and keeps them in step with what is stored. A choice by the
 * user is written to the theme store or the preferences, and the controls are then set from the
 * stored value, either by the row itself or through a change notice. GeneralSection stacks the
 * three rows and refreshes the appearance and day rows when one of their preferences changes,
 * while the theme row listens to the theme store on its own. The context and the preferences are
 * held by reference, so both must outlive these widgets.
 */
#include "settings/GeneralSection.h"

#include "design/AccessibilityActions.h"
#include "design/Boxes.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Motion.h"
#include "design/Surfaces.h"
#include "design/Symbols.h"
#include "days/TimeDisplay.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

namespace {

// A chosen appearance takes over under the old look, fading.
constexpr AnimationToken appearanceFade{QEasingCurve::InOutQuad, 200};

// Puts the label at the left and the control at the right edge, and gives the control the same
// text as its accessible name. The returned layout has no parent yet: the caller must add it to a
// layout, which then owns it.
QHBoxLayout* labelledRow(DesignContext& context, QWidget* parent, const QString& label, QWidget* control)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new RoleLabel(context, label, DSFont::baseRegular(), context.roleColor(&ThemePalette::textPrimary), parent));
    row->addStretch(1);
    row->addWidget(control);
    control->setAccessibleName(label);
    return row;
}

}  // namespace

ThemePickerRow::ThemePickerRow(DesignContext& context, QWidget* parent) : QWidget(parent)
{
    QStringList titles;
    for (Theme theme : Themes::allCases)
        titles.append(Themes::displayName(theme));
    control_ = new SegmentedControl(context, titles, this);
    control_->setFixedWidth(160);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(labelledRow(context, this, QStringLiteral("Theme"), control_));
    // Looks up the current theme's place in Themes::allCases, whose order is also that of the
    // titles, so a segment's index and a theme's index are the same number. It runs once now and
    // again on each themeChanged, which also covers a theme set from elsewhere.
    const auto show = [this, &context] {
        const Theme current = context.themes().theme();
        for (int i = 0; i < int(Themes::allCases.size()); ++i) {
            if (Themes::allCases[std::size_t(i)] == current)
                control_->setCurrentIndex(i);
        }
    };
    show();
    QObject::connect(control_, &SegmentedControl::activated, this,
        [&context](int index) { context.themes().setTheme(Themes::allCases[std::size_t(index)]); });
    QObject::connect(&context.themes(), &ThemeStore::themeChanged, this, show);
}

AppearanceTile::AppearanceTile(
    DesignContext& context, const QString& label, const QString& value, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), context_(context), value_(value), symbol_(symbol)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Round the outside: a chosen tile's outline is in the accent already.
    design::ringWhileFocused(this, context_, 8);
    QObject::connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

void AppearanceTile::setSelected(bool selected)
{
    // Nothing tells the other tiles: AppearancePicker::refresh sets all of them, which is what
    // keeps at most one chosen.
    selected_ = selected;
    design::setAccessibleSelected(this, selected);
    update();
}

QColor AppearanceTile::fillColor() const
{
    return context_.color(selected_ ? context_.palette().bgElevated : context_.palette().bgInput);
}

QColor AppearanceTile::strokeColor() const
{
    return selected_ ? context_.color(context_.palette().accentPrimary) : context_.color(context_.palette().borderSubtle);
}

void AppearanceTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = context_.palette();
    paintBox(painter, QRectF(rect()), 8, fillColor(), QPen(strokeColor(), 1));
    // From the top: 8 of margin, 40 for the symbol, 4 of gap and 16 for the label, so the label
    // runs from 52 to 68. With 8 below, that makes the 76 of sizeHint; a change to one of these
    // numbers has to be made in both places.
    const QRectF symbolRect(0, 8, width(), 40);
    Symbols::paint(painter, symbolRect, symbol_,
        selected_ ? context_.color(palette.accentPrimary) : context_.color(palette.textSecondary), 20);
    painter.setFont(DSFont::smMedium());
    painter.setPen(context_.color(selected_ ? palette.textPrimary : palette.textSecondary));
    painter.drawText(QRectF(0, 8 + 40 + 4, width(), 16), Qt::AlignCenter, text());
}

AppearancePicker::AppearancePicker(DesignContext& context, PreferenceStore& preferences,
    std::function<void(const QString&)> setAppearance, QWidget* parent)
    : QWidget(parent), context_(context), preferences_(preferences), setAppearance_(std::move(setAppearance))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    struct Option {
        const char* label;
        const char* value;
        const char* symbol;
    };
    for (const Option& option : {Option{"Dark", "dark", "moon.fill"}, Option{"Light", "light", "sun.max.fill"},
             Option{"Auto", "auto", "circle.lefthalf.filled"}}) {
        auto* tile = new AppearanceTile(context, QString::fromLatin1(option.label), QString::fromLatin1(option.value),
            QString::fromLatin1(option.symbol), this);
        tiles_.push_back(tile);
        row->addWidget(tile, 1);
        // The value is copied into the handler, so it does not depend on the tile or on the loop's
        // option.
        QObject::connect(tile, &QAbstractButton::clicked, this, [this, value = tile->value()] { choose(value); });
    }
    refresh();
}

void AppearancePicker::choose(const QString& value)
{
    // Every window changes its look under a picture of the old one, which
    // fades out over 0.2 s (ease-in-out); with motion reduced at once.
    std::vector<std::pair<QPointer<QWidget>, QPixmap>> before;
    // The pictures have to be taken before the appearance is set below, since afterwards the
    // windows would already draw the new look. A duration of zero leaves the list empty, and with
    // it the fade is skipped.
    if (context_.duration(appearanceFade.milliseconds) > 0) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Popups, tool tips and other window types are left out, as are hidden and minimized
            // windows.
            const Qt::WindowType type = window->windowType();
            if (window->isVisible() && !window->isMinimized() && (type == Qt::Window || type == Qt::Dialog))
                before.emplace_back(window, window->grab());
        }
    }
    // The callback, when there is one, takes the place of the direct write, so storing the value
    // is then its task. The refresh that follows reads the preference and not the value passed in,
    // so the tiles show what was really stored.
    if (setAppearance_)
        setAppearance_(value);
    else
        preferences_.setValue(GeneralKeys::appearance, value);
    refresh();
    // Forgets the pictures of an earlier choice. The list holds guarded pointers and owns nothing,
    // so clearing it deletes no widget.
    crossfades_.clear();
    for (const auto& [window, picture] : before) {
        // The pointer is guarded because a window may be destroyed while the appearance changes.
        // The size is taken in logical pixels: a picture of 1600 by 1200 at a device ratio of 2
        // covers 800 by 600.
        if (window)
            crossfades_.emplace_back(Motion::crossfade(
                window, QRect(QPoint(), picture.deviceIndependentSize().toSize()), picture, context_, appearanceFade));
    }
}

std::vector<QWidget*> AppearancePicker::crossfades() const
{
    // A picture that has been deleted since reads as null here and is passed over.
    std::vector<QWidget*> shown;
    for (const QPointer<QWidget>& picture : crossfades_) {
        if (picture)
            shown.push_back(picture);
    }
    return shown;
}

AppearanceTile* AppearancePicker::tile(const QString& value) const
{
    for (AppearanceTile* tile : tiles_) {
        if (tile->value() == value)
            return tile;
    }
    return nullptr;
}

void AppearancePicker::refresh()
{
    // With nothing stored, Auto is chosen. A stored text that is none of the three values leaves
    // all tiles unchosen.
    const QString stored = preferences_.string(GeneralKeys::appearance).value_or(QStringLiteral("auto"));
    for (AppearanceTile* tile : tiles_)
        tile->setSelected(tile->value() == stored);
}

QString DaySettingsRows::hourLabel(int hour, const QDateTime& now, const QLocale& locale)
{
    // The hour is placed in the time zone of now, not the system's, and formatted in that same
    // zone, so the two cannot shift the label. If the date, hour and zone give no valid moment,
    // now itself is formatted.
    QDateTime at(now.date(), QTime(hour, 0), now.timeZone());
    if (!at.isValid())
        at = now;
    return TimeDisplay::shortTime(at, locale, now.timeZone());
}

DaySettingsRows::DaySettingsRows(DesignContext& context, PreferenceStore& preferences, std::function<QDateTime()> now,
    std::function<QLocale()> locale, QWidget* parent)
    : QWidget(parent), preferences_(preferences)
{
    weekly_ = new design::DropDown(context, this);
    wrapUp_ = new design::DropDown(context, this);
    const QLocale here = locale();
    for (int day = 1; day <= 7; ++day) {
        // 1 is Sunday; Qt counts Monday as 1 and Sunday as 7.
        const int qtDay = day == 1 ? 7 : day - 1;
        // The entry carries the stored number as its data. In that numbering 2 is Monday: it
        // becomes Qt day 1, and it is also the default review day.
        weekly_->addItem(here.standaloneDayName(qtDay, QLocale::LongFormat), day);
    }
    const QDateTime moment = now();
    // Only noon to 23:00 is offered. Entry 0 stands for hour 12, so the default of 17 is entry 5;
    // code should go by the item data and not by the index.
    for (int hour = 12; hour <= 23; ++hour)
        wrapUp_->addItem(hourLabel(hour, moment, here), hour);
    for (QComboBox* menu : {weekly_, wrapUp_})
        menu->setFixedWidth(140);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addLayout(labelledRow(context, this, QStringLiteral("Weekly review"), weekly_));
    column->addLayout(labelledRow(context, this, QStringLiteral("Wrap-up time"), wrapUp_));
    refresh();
    // activated fires for a choice by the user and not for setCurrentIndex, so refresh can set the
    // menus without writing anything back.
    QObject::connect(weekly_, &QComboBox::activated, this,
        [this](int index) { preferences_.setValue(GeneralKeys::weeklyReviewDay, weekly_->itemData(index).toInt()); });
    QObject::connect(wrapUp_, &QComboBox::activated, this, [this](int index) {
        preferences_.setValue(GeneralKeys::wrapUpHour, wrapUp_->itemData(index).toInt());
        // activated also fires when the entry already shown is picked again, so confirming the
        // present hour sets this mark too.
        preferences_.setValue(GeneralKeys::wrapUpTimeAsked, true);
    });
}

void DaySettingsRows::refresh()
{
    const QVariant day = preferences_.value(GeneralKeys::weeklyReviewDay);
    const QVariant hour = preferences_.value(GeneralKeys::wrapUpHour);
    // A stored value outside the menu shows no entry.
    weekly_->setCurrentIndex(weekly_->findData(day.isValid() ? day.toInt() : GeneralKeys::defaultWeeklyReviewDay));
    wrapUp_->setCurrentIndex(wrapUp_->findData(hour.isValid() ? hour.toInt() : GeneralKeys::defaultWrapUpHour));
}

GeneralSection::GeneralSection(DesignContext& context, PreferenceStore& preferences,
    const SettingsEnvironment& environment, std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(new RoleLabel(context, QStringLiteral("General"), DSFont::mdSemibold(),
        context.roleColor(&ThemePalette::textPrimary), this));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(12);
    theme_ = new ThemePickerRow(context, this);
    appearance_ = new AppearancePicker(context, preferences, environment.setAppearance, this);
    // QLocale() is the application's default locale at the time of the call. The rows call it
    // once, while they fill their menus.
    days_ = new DaySettingsRows(context, preferences, std::move(now), [] { return QLocale(); }, this);
    rows->addWidget(theme_);
    rows->addWidget(appearance_);
    rows->addWidget(days_);
    column->addLayout(rows);
    // A value written elsewhere (the assistant sets the wrap-up hour) shows
    // at once.
    followPreferences(this, preferences, {GeneralKeys::appearance, GeneralKeys::weeklyReviewDay, GeneralKeys::wrapUpHour},
        [this] {
            appearance_->refresh();
            days_->refresh();
        });
}

}  // namespace wendril::settings
