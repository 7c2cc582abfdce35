/*
 * A small panel for choosing the next day to chase a person and saving it. Picking a day only
 * updates `day_` and tells the owner through `setDay_`; the follow-up itself is written when Save
 * is clicked. `save()` then combines the picked day with the follow-up's existing one, passes the
 * result to the store and calls `onDone_`.
 */
#include "suggestions/FollowUpChasePicker.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/RoleColours.h"
#include "rows/FollowUpDayPicker.h"
#include "stores/FollowUpStore.h"

#include "database/FollowUpQueries.h"
#include "models/FollowUp.h"
#include "planning/PastItsDay.h"
#include "platform/Clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace wendril::suggestions {

FollowUpChasePicker::FollowUpChasePicker(const WaitingEntry& entry, stores::FollowUpStore& followUps,
    DatabaseManager& db, const Clock& clock, std::function<Calendar()> calendar, design::DesignContext& design,
    QString day, std::function<void(const QString&)> setDay, std::function<void()> onDone, QWidget* parent)
    : QWidget(parent)
    , entry_(entry)
    , followUps_(followUps)
    , clock_(clock)
    , calendar_(std::move(calendar))
    , design_(design)
    , day_(std::move(day))
    , setDay_(std::move(setDay))
    , onDone_(std::move(onDone))
{
    setFixedWidth(width);
    // A widget without a cursor of its own takes its parent's, so the arrow is set explicitly to
    // keep a different cursor of the parent from showing over the panel.
    setCursor(Qt::ArrowCursor);
    setAccessibleName(title(entry.followUp.personName));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 12, 8);
    header->setSpacing(8);
    title_ = new QLabel(title(entry.followUp.personName), this);
    // The panel's width is fixed, so a long name has to grow the title downwards.
    title_->setWordWrap(true);
    title_->setFont(design::DSFont::mdMedium());
    header->addWidget(title_, 1);
    auto* save = new design::TextButton(
        QStringLiteral("Save"), design::DSFont::smMedium(), design.roleColor(&ThemePalette::accentText), this);
    connect(save, &QAbstractButton::clicked, this, &FollowUpChasePicker::save);
    save_ = save;
    header->addWidget(save_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    // A plain child widget paints no background by itself; without this the Window colour given
    // below would not be drawn and the line would be invisible.
    divider->setAutoFillBackground(true);
    column->addWidget(divider);
    // The title and the divider take their roles again when the scheme
    // changes while the picker is open.
    design::colourWidget(title_, design_, {{QPalette::WindowText, &ThemePalette::textSecondary}});
    design::colourWidget(divider, design_, {{QPalette::Window, &ThemePalette::borderSubtle}});

    dayPicker_ = new rows::FollowUpDayPicker(
        design, clock_, calendar_, day_,
        [this](const QString& picked) {
            // Kept here for `save()` whether or not the owner supplied `setDay_`.
            day_ = picked;
            if (setDay_)
                setDay_(picked);
        },
        &db, this);
    column->addWidget(dayPicker_);
}

QString FollowUpChasePicker::title(const QString& personName)
{
    // For the name "Sam" this gives "Chase Sam again", used both as the visible title and as the
    // accessible name.
    return QStringLiteral("Chase ") + personName + QStringLiteral(" again");
}

QString FollowUpChasePicker::titleText() const
{
    return title_->text();
}

void FollowUpChasePicker::save()
{
    // The clock and calendar are read at the click, so a panel left open past midnight is judged
    // by the day on which it is saved.
    const QString next = FollowUpRules::chaseDay(entry_.followUp.followUpOn, day_, clock_.now(), calendar_());
    // A failed write shows nothing here; the store logs it.
    followUps_.chase(entry_.followUp.id, next);
    // Runs whether or not the write succeeded, and comes last so that no member is used after the
    // owner has reacted.
    if (onDone_)
        onDone_();
}

// Paints only the rounded shape, leaving the corners outside it untouched. The colour is looked up
// at each paint, so a changed palette shows at the next repaint.
void FollowUpChasePicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(shape, design_.color(design_.palette().bgPrimary));
}

}  // namespace wendril::suggestions
