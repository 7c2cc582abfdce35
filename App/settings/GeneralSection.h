#pragma once

// The first section of the settings page: the colour theme, the light or
// dark appearance, the weekly review day and the wrap-up hour. Each row reads
// and writes its own preference (or the theme store), which the rest of the
// program reads too, so a choice takes effect without further calls.

#include "settings/SettingsEnvironment.h"
#include "settings/SettingsKit.h"

#include "platform/PreferenceStore.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;

namespace wendril::settings {

namespace GeneralKeys {
inline const QString appearance = QStringLiteral("appearance");
inline const QString weeklyReviewDay = QStringLiteral("settings.weeklyReviewDay");
inline const QString wrapUpHour = QStringLiteral("settings.wrapUpHour");
inline const QString wrapUpTimeAsked = QStringLiteral("settings.wrapUpTimeAsked");
inline constexpr int defaultWeeklyReviewDay = 2;
inline constexpr int defaultWrapUpHour = 17;
}  // namespace GeneralKeys

class ThemePickerRow : public QWidget {
    Q_OBJECT

public:
    ThemePickerRow(design::DesignContext& context, QWidget* parent = nullptr);
    SegmentedControl* control() const { return control_; }

private:
    SegmentedControl* control_;
};

// One appearance tile: a symbol over its label, outlined in the accent when
// chosen.
class AppearanceTile : public QAbstractButton {
    Q_OBJECT

public:
    AppearanceTile(design::DesignContext& context, const QString& label, const QString& value, const QString& symbol,
        QWidget* parent = nullptr);
    const QString& value() const { return value_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override { return {100, 40 + 4 + 16 + 16}; }
    // The colours it draws with now: fill, stroke, symbol.
    QColor fillColor() const;
    QColor strokeColor() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    QString value_;
    QString symbol_;
    bool selected_ = false;
};

class AppearancePicker : public QWidget {
    Q_OBJECT

public:
    AppearancePicker(design::DesignContext& context, PreferenceStore& preferences,
        std::function<void(const QString&)> setAppearance, QWidget* parent = nullptr);
    AppearanceTile* tile(const QString& value) const;
    void refresh();
    // The old look of each window fading over the new one after a tile was
    // chosen (none while motion is reduced, and once faded).
    std::vector<QWidget*> crossfades() const;

private:
    void choose(const QString& value);

    design::DesignContext& context_;
    PreferenceStore& preferences_;
    std::function<void(const QString&)> setAppearance_;
    std::vector<AppearanceTile*> tiles_;
    std::vector<QPointer<QWidget>> crossfades_;
};

class DaySettingsRows : public QWidget {
    Q_OBJECT

public:
    // `now` and `locale` are read at each label (the clock and the locale of
    // this moment).
    DaySettingsRows(design::DesignContext& context, PreferenceStore& preferences, std::function<QDateTime()> now,
        std::function<QLocale()> locale, QWidget* parent = nullptr);

    // The hour's clock text on today's date in the locale's style.
    static QString hourLabel(int hour, const QDateTime& now, const QLocale& locale);

    QComboBox* weeklyReviewMenu() const { return weekly_; }
    QComboBox* wrapUpMenu() const { return wrapUp_; }
    void refresh();

private:
    PreferenceStore& preferences_;
    QComboBox* weekly_;
    QComboBox* wrapUp_;
};

class GeneralSection : public QWidget {
    Q_OBJECT

public:
    GeneralSection(design::DesignContext& context, PreferenceStore& preferences, const SettingsEnvironment& environment,
        std::function<QDateTime()> now, QWidget* parent = nullptr);
    ThemePickerRow* themeRow() const { return theme_; }
    AppearancePicker* appearancePicker() const { return appearance_; }
    DaySettingsRows* dayRows() const { return days_; }

private:
    ThemePickerRow* theme_;
    AppearancePicker* appearance_;
    DaySettingsRows* days_;
};

}  // namespace wendril::settings
