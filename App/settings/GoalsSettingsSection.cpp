/*
 * Shows the two goal review dates and stores a changed one. A ReviewDatePicker only proposes: a
 * menu choice is sent out as dateChosen, and its own date changes when setDate is called.
 * GoalsSettingsSection answers the signal in store, which writes the preference, has the review
 * store refresh and reads both dates back into the pickers. A preference changed elsewhere reaches
 * the pickers through the same refresh. The preferences and the review store are held by reference
 * and must outlive the section.
 */
#include "settings/GoalsSettingsSection.h"

#include "design/AccessibilityActions.h"
#include "design/DesignTokens.h"
#include "design/Surfaces.h"
#include "stores/GoalReviewStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

namespace {

// The stand-alone month names of the user's language, read once.
const QStringList& monthNames()
{
    // A static local is filled on the first call and kept until the program ends, so a later
    // change of the default locale does not reach these names.
    static const QStringList names = [] {
        QStringList list;
        const QLocale locale;
        for (int month = 1; month <= 12; ++month)
            list.append(locale.standaloneMonthName(month, QLocale::LongFormat));
        return list;
    }();
    return names;
}

}  // namespace

ReviewDatePicker::ReviewDatePicker(DesignContext& context, const QString& accessibilityName, QWidget* parent)
    : QWidget(parent)
{
    day_ = new design::DropDown(context, this);
    month_ = new design::DropDown(context, this);
    day_->setAccessibleName(accessibilityName + QStringLiteral(" day"));
    month_->setAccessibleName(accessibilityName + QStringLiteral(" month"));
    for (int month = 1; month <= 12; ++month)
        month_->addItem(monthNames().value(month - 1), month);
    day_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    month_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(day_);
    row->addWidget(month_);
    // Fills the day menu for the default date, so that the picker is complete before its owner
    // sets another one.
    setDate(date_);
    // date_ is left alone here. The menu already shows the new entry while date() still gives the
    // old one, until the owner answers with setDate. A day that forms no valid date with the month
    // sends nothing.
    QObject::connect(day_, &QComboBox::activated, this, [this](int index) {
        const auto chosen = ReviewMonthDay::create(date_.month(), day_->itemData(index).toInt());
        if (chosen)
            Q_EMIT dateChosen(*chosen);
    });
    // The day goes along to the new month by the rules of movingTo; without a result nothing is
    // sent.
    QObject::connect(month_, &QComboBox::activated, this, [this](int index) {
        const auto moved = date_.movingTo(month_->itemData(index).toInt());
        if (moved)
            Q_EMIT dateChosen(*moved);
    });
}

// The date is assigned first because fillDays works from date_. Neither menu sends activated for a
// change made in code, so this emits no dateChosen.
void ReviewDatePicker::setDate(const ReviewMonthDay& date)
{
    date_ = date;
    fillDays();
    month_->setCurrentIndex(date.month() - 1);
}

// Rebuilds the entries only when the month's length differs: from a month of 31 days to another of
// 31 the list stays, while one of 30 days has it filled anew. Entries start at day 1, so day 31 is
// index 30.
void ReviewDatePicker::fillDays()
{
    const int count = ReviewMonthDay::dayCount(date_.month());
    if (day_->count() != count) {
        day_->clear();
        for (int day = 1; day <= count; ++day)
            day_->addItem(QString::number(day), day);
    }
    day_->setCurrentIndex(date_.day() - 1);
}

GoalsSettingsSection::GoalsSettingsSection(DesignContext& context, PreferenceStore& preferences,
    GoalReviewStore& reviews, std::function<void()> openGoals, QWidget* parent)
    : QWidget(parent), preferences_(preferences), reviews_(reviews)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(new RoleLabel(
        context, QStringLiteral("Goals"), DSFont::mdSemibold(), context.roleColor(&ThemePalette::textPrimary), this));

    auto* pointer = new QHBoxLayout;
    pointer->setSpacing(0);
    pointer->addWidget(new RoleLabel(context, QStringLiteral("Goals live in the panel \u00b7 "), DSFont::smRegular(),
        context.roleColor(&ThemePalette::textSecondary), this));
    auto* open = new TextButton(QStringLiteral("Open goals"), DSFont::smRegular(), context.roleColor(&ThemePalette::accentText), this);
    open->setLinkCursor(true);
    open->setAccessibleDescription(QStringLiteral("Opens the Goals panel in the main window"));
    openGoals_ = open;
    pointer->addWidget(open);
    pointer->addStretch(1);
    column->addLayout(pointer);
    // The callback is moved into the handler, which then owns it. An empty one makes the button do
    // nothing.
    QObject::connect(open, &QAbstractButton::clicked, this, [openGoals = std::move(openGoals)] {
        if (openGoals)
            openGoals();
    });

    auto* dates = new QVBoxLayout;
    dates->setSpacing(8);
    dates->setContentsMargins(0, 8, 0, 0);
    dates->addWidget(new RoleLabel(context, QStringLiteral("Goal reviews"), DSFont::baseRegular(),
        context.roleColor(&ThemePalette::textPrimary), this));
    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(8);
    first_ = new ReviewDatePicker(context, QStringLiteral("First goal review"), this);
    second_ = new ReviewDatePicker(context, QStringLiteral("Second goal review"), this);
    auto* andWord = new RoleLabel(
        context, QStringLiteral("and"), DSFont::smRegular(), context.roleColor(&ThemePalette::textTertiary), this);
    // Only the pickers are read out.
    design::setHiddenFromAccessibility(andWord, true);
    pickers->addWidget(first_);
    pickers->addWidget(andWord);
    pickers->addWidget(second_);
    pickers->addStretch(1);
    dates->addLayout(pickers);
    auto* hint = new RoleLabel(context, GoalReviewSchedule::settingsHint, DSFont::smRegular(),
        context.roleColor(&ThemePalette::textTertiary), this);
    hint->setWordWrap(true);
    dates->addWidget(hint);
    column->addLayout(dates);

    // The pickers get the stored dates before their signals are connected, so opening the page
    // writes nothing.
    refresh();
    QObject::connect(first_, &ReviewDatePicker::dateChosen, this,
        [this](const ReviewMonthDay& date) { store(GoalReviewSchedule::firstDateKey, date); });
    QObject::connect(second_, &ReviewDatePicker::dateChosen, this,
        [this](const ReviewMonthDay& date) { store(GoalReviewSchedule::secondDateKey, date); });
    // The section's own writes may come back through this as well; a second refresh only sets the
    // same dates again.
    followPreferences(this, preferences_, {GoalReviewSchedule::firstDateKey, GoalReviewSchedule::secondDateKey},
        [this] { refresh(); });
}

void GoalsSettingsSection::refresh()
{
    const auto read = [this](const QString& key, const ReviewMonthDay& fallback) {
        // A key with no value and a text that does not parse both end at the fallback. The
        // preference itself is not corrected.
        return ReviewMonthDay::fromStorageValue(preferences_.string(key).value_or(QString())).value_or(fallback);
    };
    first_->setDate(read(GoalReviewSchedule::firstDateKey, GoalReviewSchedule::defaultFirstDate));
    second_->setDate(read(GoalReviewSchedule::secondDateKey, GoalReviewSchedule::defaultSecondDate));
}

void GoalsSettingsSection::store(const QString& key, const ReviewMonthDay& date)
{
    // An unset preference never equals a date, so choosing the default explicitly does store it.
    // When the date is already stored, the write and the review store's refresh are skipped, but
    // the picker is still set again because its menus may show the entry just clicked.
    if (preferences_.string(key) == date.storageValue()) {
        refresh();
        return;
    }
    // The preference is written before the review store is refreshed, so that anything reading the
    // dates during that refresh finds the new one.
    preferences_.setValue(key, date.storageValue());
    reviews_.refresh(std::nullopt);
    refresh();
}

}  // namespace wendril::settings
