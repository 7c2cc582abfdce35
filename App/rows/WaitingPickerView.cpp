/*
 * Lays out the waiting panel and keeps it in step with the follow-up store. The state is not
 * stored in the panel: whether the task waits is asked of the store each time, and only the chosen
 * day, the last write error and the text in the name field are the panel's own. Typing and store
 * signals lead to two update methods, one that rebuilds the name rows and one that sets titles,
 * buttons and the error line. A save writes to the store first, then dismisses the panel, then
 * announces the result, and that order matters because the dismissal may destroy the panel.
 */
#include "rows/WaitingPickerView.h"

#include "rows/FollowUpDayPicker.h"

#include "design/Boxes.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Motion.h"
#include "design/Symbols.h"
#include "design/RoleColours.h"
#include "stores/FollowUpStore.h"

#include "models/FollowUp.h"
#include "models/WendrilTask.h"
#include "platform/Clock.h"
#include "state/TaskActions.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace wendril::rows {

using namespace design;

namespace {

constexpr int panelWidth = 280;

// A line one pixel high across the panel. The colour is looked up at each paint, so a repaint is
// enough after a change of theme. The context is held by reference and must outlive the widget.
class Divider : public QWidget {
public:
    Divider(DesignContext& context, QWidget* parent) : QWidget(parent), context_(context) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), context_.color(context_.palette().borderSubtle));
    }

private:
    DesignContext& context_;
};

// One earlier name: a clock glyph and the name, 30 high.
class SuggestionButton : public QAbstractButton {
public:
    SuggestionButton(DesignContext& context, const QString& name, QWidget* parent)
        : QAbstractButton(parent), context_(context)
    {
        setText(name);
        setAccessibleName(name);
        setFixedHeight(30);
        // A stop after the name field: Space or Return puts the name there.
        setFocusPolicy(Qt::TabFocus);
        ringInsideWhileFocused(this, context_, 6);
        setCursor(Qt::PointingHandCursor);
    }
    // The button paints itself and has no layout to give it a size, so it states one: the full
    // panel width.
    QSize sizeHint() const override { return {panelWidth, 30}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ThemePalette& palette = context_.palette();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centred on the row: at height 30 the glyph runs from y 10 to y 20, and from x 12 to x
        // 22.
        Symbols::paint(painter, QRectF(12, height() / 2.0 - 5, 10, 10), QStringLiteral("clock.arrow.circlepath"),
            context_.color(palette.textTertiary), 10);
        painter.setFont(DSFont::mdRegular());
        painter.setPen(context_.color(palette.textPrimary));
        // Starts 8 after the glyph and leaves 12 at the right edge: at width 280 the text gets
        // 238, from x 30 to x 268. Longer names are elided to that width.
        const QRectF text(30, 0, width() - 42, height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetricsF(DSFont::mdRegular()).elidedText(this->text(), Qt::ElideRight, text.width()));
    }

private:
    DesignContext& context_;
};

// Adds a bar 36 high to the column and returns its inner row for the caller to fill. The layout
// belongs to the bar, so widgets added to it become the bar's children, even those made without a
// parent.
QHBoxLayout* barRow(QWidget* parent, QVBoxLayout* column)
{
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(36);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    column->addWidget(bar);
    return row;
}

}  // namespace

// Builds the rows from top to bottom, connects the store and only then prefills. The prefill has
// to stay last, because setting the name runs both update methods, and these use the suggestion,
// error and footer widgets, which must exist by then.
WaitingPickerView::WaitingPickerView(stores::FollowUpStore& followUps, TaskActions& actions,
    pickers::CalendarSources days, DesignContext& context, const WendrilTask& task, std::function<void()> onDismiss,
    QWidget* parent)
    : QWidget(parent)
    , followUps_(followUps)
    , actions_(actions)
    , days_(std::move(days))
    , context_(context)
    , task_(task)
    , onDismiss_(std::move(onDismiss))
{
    setFixedWidth(panelWidth);
    // Leaves the corners outside the rounded box of paintEvent() see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Named as its row is, like the other pickers.
    setAccessibleName(QStringLiteral("Waiting"));
    dsShadow(this, ShadowStyle{QColor(0, 0, 0, 64), 12, 0, 4});
    // Reads the member, since the parameter has been moved from. It must be set before the day
    // picker is built, which takes day_ as its first day.
    day_ = FollowUpRules::defaultDay(days_.clock.now(), FollowUpRules::defaultDaysOut, days_.calendar());

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header.
    QHBoxLayout* header = barRow(this, column);
    // The colour is a function of the waiting state, so refresh() has to ask for a repaint of the
    // icon when that state may have changed.
    icon_ = new SymbolView(QStringLiteral("person.badge.clock"), 14, [this] {
        return isWaiting() ? context_.color(context_.palette().accentPrimary)
                           : context_.color(context_.palette().textSecondary);
    });
    title_ = new ElidedLabel(QString(), DSFont::mdMedium(), context_.roleColor(&ThemePalette::textSecondary));
    auto* close = new SymbolButton(QStringLiteral("xmark"), 10, context_.roleColor(&ThemePalette::textTertiary));
    close->setFixedSize(20, 20);
    close->setAccessibleName(QStringLiteral("Close the waiting picker"));
    // onDismiss_ may be empty, so each caller tests it first.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (onDismiss_)
            onDismiss_();
    });
    close_ = close;
    header->addWidget(icon_);
    header->addWidget(title_, 1);
    header->addWidget(close);
    column->addWidget(new Divider(context_, this));

    // Name field.
    QHBoxLayout* field = barRow(this, column);
    field->addWidget(new SymbolView(QStringLiteral("person"), 12, context_.roleColor(&ThemePalette::textTertiary)));
    name_ = new QLineEdit;
    name_->setFrame(false);
    name_->setPlaceholderText(QStringLiteral("Who?"));
    name_->setFont(DSFont::mdRegular());
    name_->setAccessibleName(QStringLiteral("Who?"));
    name_->setAttribute(Qt::WA_MacShowFocusRect, false);
    design::colourWidget(name_, context_,
        {{QPalette::Text, &ThemePalette::textPrimary}, {QPalette::PlaceholderText, &ThemePalette::textTertiary},
            {QPalette::Base, design::Role::clear()}});
    design::ringTextWhileFocused(name_, context_, 4);
    field->addWidget(name_, 1);
    // Runs for typed text and for setText() alike, so choosing a suggestion and the prefill take
    // the same path as the keyboard.
    connect(name_, &QLineEdit::textChanged, this, [this] {
        rebuildSuggestions();
        refresh();
    });
    connect(name_, &QLineEdit::returnPressed, this, [this] { save(); });

    suggestionsDivider_ = new Divider(context_, this);
    column->addWidget(suggestionsDivider_);
    suggestions_ = new QWidget(this);
    suggestionRows_ = new QVBoxLayout(suggestions_);
    suggestionRows_->setContentsMargins(0, 2, 0, 2);
    suggestionRows_->setSpacing(0);
    column->addWidget(suggestions_);
    column->addWidget(new Divider(context_, this));

    // The picker reports a choice through the callback, which keeps day_ current; save() reads
    // day_ and not the picker. In the other direction a new day has to be handed over with
    // setDay().
    dayPicker_ = new FollowUpDayPicker(
        context_, days_.clock, days_.calendar, day_, [this](const QString& day) { day_ = day; }, &days_.db, this);
    column->addWidget(dayPicker_);

    errorDivider_ = new Divider(context_, this);
    column->addWidget(errorDivider_);
    errorLine_ = new ElidedLabel(QString(), DSFont::xsRegular(), context_.roleColor(&ThemePalette::dangerText), this);
    errorLine_->setMaxLines(3);
    errorLine_->setTextAlignment(Qt::AlignHCenter);
    errorLine_->setContentsMargins(12, 4, 12, 4);
    column->addWidget(errorLine_);
    column->addWidget(new Divider(context_, this));

    // Footer.
    QHBoxLayout* footer = barRow(this, column);
    takeBack_ = new TextButton(QStringLiteral("Take it back"), DSFont::smMedium(), context_.roleColor(&ThemePalette::textTertiary));
    takeBack_->setToolTip(QStringLiteral("Clears the marker; the task comes back to your lists"));
    connect(takeBack_, &QAbstractButton::clicked, this, [this] {
        followUps_.clearWaiting(task_.id);
        if (onDismiss_)
            onDismiss_();
    });
    // The text colour follows the same test that enables the button in refresh(), so the two
    // agree.
    main_ = new TextButton(QStringLiteral("Wait"), DSFont::smMedium(), [this] {
        return isNameValid() ? context_.color(context_.palette().accentText)
                             : context_.color(context_.palette().textTertiary);
    });
    connect(main_, &QAbstractButton::clicked, this, [this] { save(); });
    footer->addWidget(takeBack_);
    footer->addStretch(1);
    footer->addWidget(main_);

    // The store may change while the panel is open: the state follows.
    stores::FollowUpStore& store = followUps_;
    connect(&store, &stores::FollowUpStore::openByTaskIdChanged, this, [this] { refresh(); });
    connect(&store, &stores::FollowUpStore::personHistoryChanged, this, [this] { rebuildSuggestions(); });
    // update() is overloaded; qOverload<>() picks the form without arguments, which repaints the
    // whole panel.
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));

    // The prefill, once, from the open follow-up.
    const auto& open = store.openByTaskId();
    // Without an open follow-up the default day and the empty name stay. The lookup uses find(),
    // so it adds no entry to the store's map.
    if (const auto found = open.find(task_.id); found != open.end()) {
        day_ = found->second.followUpOn;
        // Assigning day_ alone would leave the picker showing the default day it was built with.
        dayPicker_->setDay(day_);
        name_->setText(found->second.personName);
    }
    // Needed when there was nothing to prefill: an unchanged empty field emits no textChanged, so
    // neither method would have run yet.
    rebuildSuggestions();
    refresh();
    // Unless the keys have already gone on to another of its controls.
    Motion::after(this, 50, [this] {
        // The name field takes the focus if no widget has it, if the window itself has it, or if
        // it lies outside this panel. A user who has already tabbed to the day picker within the
        // delay keeps that place.
        QWidget* now = window()->focusWidget();
        if (!now || now == window() || !isAncestorOf(now))
            name_->setFocus(Qt::OtherFocusReason);
    });
}

bool WaitingPickerView::isWaiting() const
{
    return followUps_.openByTaskId().count(task_.id) > 0;
}

QString WaitingPickerView::title() const
{
    return isWaiting() ? QStringLiteral("Waiting on") : QStringLiteral("Wait on someone");
}

bool WaitingPickerView::isNameValid() const
{
    // The rules return no value for a name they do not accept, so the button and save() share one
    // definition of a valid name.
    return FollowUpRules::normalizedPersonName(name_->text()).has_value();
}

QAbstractButton* WaitingPickerView::mainButton() const
{
    return main_;
}

QAbstractButton* WaitingPickerView::takeBackButton() const
{
    // isHidden() tells whether the button was hidden explicitly. isVisible() would also be false
    // while the panel itself is not yet on screen.
    return takeBack_->isHidden() ? nullptr : takeBack_;
}

QAbstractButton* WaitingPickerView::closeButton() const
{
    return close_;
}

QStringList WaitingPickerView::suggestions() const
{
    QStringList names;
    for (QAbstractButton* button : suggestionButtons())
        names << button->text();
    return names;
}

QList<QAbstractButton*> WaitingPickerView::suggestionButtons() const
{
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < suggestionRows_->count(); ++i) {
        // The rows are read back from the layout, so the result follows their order on screen. The
        // cast goes to QAbstractButton because SuggestionButton declares no Q_OBJECT of its own.
        if (auto* button = qobject_cast<QAbstractButton*>(suggestionRows_->itemAt(i)->widget()))
            buttons << button;
    }
    return buttons;
}

// Replaces all name rows with those that match the field now. It can run inside the click of one
// of the very buttons it removes, since that click sets the name and so emits textChanged.
void WaitingPickerView::rebuildSuggestions()
{
    while (QLayoutItem* item = suggestionRows_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once so that old and new rows are not shown together, but deleted later,
            // because the button may still be in the middle of its own click handler.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the layout item to the caller; deleting it does not delete the widget.
        delete item;
    }
    // The name already in the field is not offered again.
    const QString typed = name_->text();
    // Finds the name without spaces and tabs at either end. For " Ann " the size is 5, from stops
    // at 1 and to at 4, so exact is the three characters "Ann". For a field of blanks alone the
    // two meet and exact is empty.
    qsizetype from = 0;
    qsizetype to = typed.size();
    const auto spaceOrTab = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (from < to && spaceOrTab(typed.at(from)))
        ++from;
    while (to > from && spaceOrTab(typed.at(to - 1)))
        --to;
    const QString exact = typed.mid(from, to - from);
    QStringList names;
    for (const QString& name : FollowUpPeople::matches(typed, followUps_.personHistory())) {
        // Compared without case, so typing "ann" also drops "Ann" from the rows.
        if (name.compare(exact, Qt::CaseInsensitive) != 0)
            names << name;
    }
    // Cut after the filter, so the name already typed does not use up one of the five places.
    for (const QString& name : names.mid(0, shownSuggestions)) {
        auto* button = new SuggestionButton(context_, name, suggestions_);
        connect(button, &QAbstractButton::clicked, this, [this, button, name] {
            // The rows are made anew for the name: the keys go back to it.
            const bool hadKeys = button->hasFocus();
            // Rebuilds the rows and hides this button, which then loses the focus. That is why
            // hadKeys is read before this line.
            name_->setText(name);
            if (hadKeys)
                name_->setFocus(Qt::OtherFocusReason);
        });
        suggestionRows_->addWidget(button);
    }
    suggestionsDivider_->setVisible(!names.isEmpty());
    suggestions_->setVisible(!names.isEmpty());
    // Rows have come or gone, so the panel's height is fitted again; its width is fixed.
    adjustSize();
}

// Sets everything that depends on the waiting state, the validity of the name or the last error.
// It changes none of these, so it may be called at any time after construction.
void WaitingPickerView::refresh()
{
    const bool waiting = isWaiting();
    title_->setText(title());
    icon_->update();
    takeBack_->setVisible(waiting);
    main_->setText(waiting ? QStringLiteral("Save") : QStringLiteral("Wait"));
    main_->setEnabled(isNameValid());
    main_->update();
    // error_ is cleared only by a successful save, so a refresh caused by typing leaves the
    // message in place.
    errorDivider_->setVisible(error_.has_value());
    errorLine_->setVisible(error_.has_value());
    errorLine_->setText(error_.value_or(QString()));
    adjustSize();
}

void WaitingPickerView::save()
{
    // The disabled button does not cover the Return key, which calls save() directly from the name
    // field.
    if (!isNameValid())
        return;
    // Read before the write, which can itself make the task a waiting one. The announcement needs
    // to tell a new wait from an edited one.
    const bool wasWaiting = isWaiting();
    const auto result = followUps_.setWaiting(task_.id, name_->text(), day_);
    // The result holds either a WriteError or the success value. On an error the panel is not
    // dismissed, and the name and day stay for another try.
    if (const auto* error = std::get_if<stores::FollowUpStore::WriteError>(&result)) {
        error_ = error->reason();
        refresh();
        return;
    }
    error_.reset();
    refresh();
    // Closing may delete the panel: keep what the notice needs.
    TaskActions& actions = actions_;
    const QString taskId = task_.id;
    if (onDismiss_)
        onDismiss_();
    // From the dismissal on no member may be touched; this line uses only locals.
    actions.announceWaitingQuiet(taskId, wasWaiting);
}

void WaitingPickerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The box is drawn here because the widget's own background is translucent.
    paintBox(painter, QRectF(rect()), 12, context_.color(context_.palette().bgPrimary),
        QPen(context_.color(context_.palette().borderDefault), 1));
}

}  // namespace wendril::rows
