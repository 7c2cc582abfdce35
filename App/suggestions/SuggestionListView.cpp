/*
 * Turns a day's suggestions into a column of widgets and keeps that column in step as new content
 * comes in. Content enters through the list's constructor or setContent(), and both end in
 * rebuild(), which reuses row widgets by suggestion id and makes the past-its-day line and the
 * foot line afresh. Clicks travel outward through callbacks and shared state, and the rows change
 * when the owner hands in new content. A row's actionAnimating signal leaves a token in
 * nextChange_ that the next rebuild consumes, so the signal has to come before the content it
 * belongs to. If the ids changed while the list was visible, animateChange() fades and glides from
 * a picture taken before the rows were touched.
 */
#include "suggestions/SuggestionListView.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Motion.h"
#include "design/Symbols.h"
#include "design/RoleColours.h"
#include "stores/PastItsDayStore.h"

#include "planning/PastItsDay.h"
#include "planning/TodayHeaderRows.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "viewlogic/SidebarPage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace wendril::suggestions {

using design::DesignContext;
using Foot = TodayHeader::Foot;

namespace {

// Stripped from a planner link's title to make its accessible name, so "Planner ›" is announced as
// "Planner". The titles passed to addPlanner must end in exactly this text, space included.
const QString angle = QStringLiteral(" ›");

// The settle button: its label on a rounded wash that shows under the pointer.
class SettleButton : public QAbstractButton {
public:
    SettleButton(DesignContext& design, const QString& label, QWidget* parent) : QAbstractButton(parent), design_(design)
    {
        setText(label);
        setAccessibleName(label);
        setAccessibleDescription(QStringLiteral("Ends the morning: the plan for the rest of the day"));
        // paintEvent below draws no focus ring, so this call is what gives the button one.
        design::ringWhileFocused(this, design_, 6);
    }
    // The text is drawn centred, so the extra 16 and 4 become 8 at each side and 2 above and
    // below. A label 60 wide gives a button 76 wide.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(design::DSFont::smMedium());
        return {metrics.horizontalAdvance(text()) + 16, metrics.height() + 4};
    }
    bool isHot() const { return hot_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& palette = design_.palette();
        if (hot_) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(shape, design_.color(palette.borderSubtle));
        }
        painter.setFont(design::DSFont::smMedium());
        painter.setPen(design_.color(hot_ ? palette.textPrimary : palette.textTertiary));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
    void enterEvent(QEnterEvent*) override
    {
        hot_ = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        hot_ = false;
        update();
    }

private:
    DesignContext& design_;
    bool hot_ = false;
};

// The line that opens the past-its-day sheet.
class PastItsDayRowLine : public QAbstractButton {
public:
    PastItsDayRowLine(DesignContext& design, const QString& text, QWidget* parent) : QAbstractButton(parent), design_(design)
    {
        setText(text);
        setAccessibleName(text);
        setAccessibleDescription(QStringLiteral("Opens the Past its day list"));
        // Reached by Tab, ringed inside its edge; Space opens the list.
        setFocusPolicy(Qt::TabFocus);
        setFixedHeight(32);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const auto& palette = design_.palette();
        if (hot_) {
            QColor wash = design_.color(palette.bgElevated);
            // Scales the palette colour's own alpha and does not replace it: a colour at 0.5 ends
            // at 0.15, so a theme that already uses a translucent colour keeps its proportion.
            wash.setAlphaF(wash.alphaF() * 0.3);
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), 6, 6);
            painter.fillPath(shape, wash);
        }
        painter.setFont(design::DSFont::smRegular());
        painter.setPen(design_.color(hot_ ? palette.textPrimary : palette.textSecondary));
        const QFontMetricsF metrics(design::DSFont::smRegular());
        // Lines the text up with the row titles above: a SuggestionRow has a margin of 12, a
        // checkbox column of 26 and a spacing of 12, which makes 50. The foot line uses the same
        // 50 as its left margin, so a change to one of these needs the others changed too.
        const qreal x = 50;
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        const qreal chevron = x + metrics.horizontalAdvance(text()) + 2;
        design::Symbols::paint(painter, QRectF(chevron, (height() - 10) / 2.0, 10, 10), QStringLiteral("chevron.right"),
            design_.color(palette.textTertiary), 10);
        if (hasFocus())
            design::paintFocusRing(painter, QRectF(rect()), design_, 6);
    }
    void enterEvent(QEnterEvent*) override
    {
        hot_ = true;
        update();
    }
    void leaveEvent(QEvent*) override
    {
        hot_ = false;
        update();
    }

private:
    DesignContext& design_;
    bool hot_ = false;
};

}  // namespace

// --- The foot line --------------------------------------------------------------------------

SuggestionFootLine::SuggestionFootLine(DesignContext& design, const std::optional<Foot>& foot,
    const std::optional<SettleAction>& settle, std::function<void()> onToggleMore, std::function<void()> onPlanner,
    QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(50, 0, 12, 0);
    row->setSpacing(4);

    // The builders capture by reference because they run only inside this constructor. The click
    // handlers inside them outlive it, so those copy their callback.
    const auto addPlanner = [&](const QString& title) {
        auto* link = new design::TextButton(title, design::DSFont::smRegular(), design.roleColor(&ThemePalette::accentText), this);
        link->setAccessibleName(QString(title).remove(angle));
        link->setAccessibleDescription(QStringLiteral("Opens the Planner on this day"));
        connect(link, &QAbstractButton::clicked, this, [onPlanner] {
            // The callback may be empty, and calling an empty std::function throws.
            if (onPlanner)
                onPlanner();
        });
        row->addWidget(link);
        planner_ = link;
    };
    // Adds the control and the separator after it, so it has to run before addPlanner: the line
    // then reads control, "·", planner link. A foot without a label gives a button with empty
    // text.
    const auto addMore = [&](const Foot& shown) {
        auto* more = new design::TextButton(
            shown.label().value_or(QString()), design::DSFont::smRegular(), design.roleColor(&ThemePalette::textSecondary), this);
        more->setAccessibleDescription(shown.kind == Foot::Kind::Fewer ? QStringLiteral("Shows four suggestions")
                                                                        : QStringLiteral("Shows every suggestion"));
        connect(more, &QAbstractButton::clicked, this, [onToggleMore] {
            if (onToggleMore)
                onToggleMore();
        });
        row->addWidget(more);
        more_ = more;
        auto* dot = new QLabel(QStringLiteral("·"), this);
        dot->setFont(design::DSFont::smRegular());
        design::colourWidget(dot, design, {{QPalette::WindowText, &ThemePalette::textTertiary}});
        design::setHiddenFromAccessibility(dot, true);
        row->addWidget(dot);
    };
    // Without a foot the line holds at most the settle button, and plannerLink() and moreControl()
    // stay null.
    if (foot) {
        switch (foot->kind) {
        case Foot::Kind::PickFromPlanner:
            addPlanner(QStringLiteral("Pick from the Planner ›"));
            break;
        case Foot::Kind::PlannerOnly:
            addPlanner(QStringLiteral("Planner ›"));
            break;
        case Foot::Kind::More:
        case Foot::Kind::Fewer:
            addMore(*foot);
            addPlanner(QStringLiteral("Planner ›"));
            break;
        }
    }
    // Takes up the free width so that the settle button sits at the right edge.
    row->addStretch(1);
    row->addSpacing(8);
    if (settle) {
        auto* button = new SettleButton(design, settle->label, this);
        // Copied out because settle refers to the caller's object, which may be gone by the time
        // of a click.
        const std::function<void()> action = settle->action;
        connect(button, &QAbstractButton::clicked, this, [action] {
            if (action)
                action();
        });
        row->addWidget(button);
        settle_ = button;
    }
}

// The stretch and the spacing are layout items without a widget; the casts give null for them and
// they are skipped. With a More foot and a settle action the result has four entries: the more
// label, "·", "Planner ›" and the settle label.
QStringList SuggestionFootLine::texts() const
{
    QStringList shown;
    QLayout* row = layout();
    for (int i = 0; i < row->count(); ++i) {
        QWidget* part = row->itemAt(i)->widget();
        if (auto* button = qobject_cast<QAbstractButton*>(part))
            shown << button->text();
        else if (auto* label = qobject_cast<QLabel*>(part))
            shown << label->text();
    }
    return shown;
}

// --- The settled line -----------------------------------------------------------------------

SettledSuggestionsLine::SettledSuggestionsLine(
    DesignContext& design, const QString& text, bool isOpen, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), design_(design), open_(isOpen)
{
    // Resolves to this class's setText(), which already reads open_ for the accessible value;
    // open_ is set in the initialiser list before this runs.
    setText(text);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Reached by Tab, ringed inside its edge; Space opens or folds the list.
    setFocusPolicy(Qt::TabFocus);
    // A click does not change open_ itself. The owner decides in its callback and reports the new
    // state through setOpen().
    connect(this, &QAbstractButton::clicked, this, [action] {
        if (action)
            action();
    });
    updateAccessibility();
}

void SettledSuggestionsLine::setOpen(bool open)
{
    open_ = open;
    updateAccessibility();
    update();
}

// Hides the base class's setText(), which is not virtual. A call through a QAbstractButton pointer
// would change the text but leave the accessible name as it was.
void SettledSuggestionsLine::setText(const QString& text)
{
    QAbstractButton::setText(text);
    updateAccessibility();
    update();
}

QString SettledSuggestionsLine::accessibleValue() const
{
    return open_ ? QStringLiteral("open") : QStringLiteral("folded");
}

void SettledSuggestionsLine::updateAccessibility()
{
    setAccessibleName(text());
    design::setAccessibleValue(this, accessibleValue());
    setAccessibleDescription(open_ ? QStringLiteral("Folds the list") : QStringLiteral("Shows what else could go in the plan"));
}

// The 80 beyond the text leaves room for the inset of 12, the gaps and what paintEvent draws after
// the text, "· Hide" or "›".
QSize SettledSuggestionsLine::sizeHint() const
{
    const QFontMetrics metrics(design::DSFont::smRegular());
    return {metrics.horizontalAdvance(text()) + 80, 32};
}

void SettledSuggestionsLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto& palette = design_.palette();
    const QFontMetricsF regular(design::DSFont::smRegular());
    const QFontMetricsF medium(design::DSFont::smMedium());
    // x is a running pen position, moved on by each drawn piece plus a gap of 4. Text 100 wide
    // puts the next piece at 12 + 100 + 4 = 116.
    qreal x = 12;
    painter.setFont(design::DSFont::smRegular());
    painter.setPen(design_.color(hovered_ ? palette.textPrimary : palette.textSecondary));
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += regular.horizontalAdvance(text()) + 4;
    if (open_) {
        painter.setPen(design_.color(palette.textTertiary));
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("·"));
        x += regular.horizontalAdvance(QStringLiteral("·")) + 4;
        painter.setFont(design::DSFont::smMedium());
        painter.setPen(design_.color(palette.accentText));
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Hide"));
    } else {
        painter.setFont(design::DSFont::smMedium());
        painter.setPen(design_.color(palette.accentText));
        painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("›"));
    }
    (void)medium;
    if (hasFocus())
        design::paintFocusRing(painter, QRectF(rect()), design_, 6);
}

void SettledSuggestionsLine::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void SettledSuggestionsLine::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

// --- The list -------------------------------------------------------------------------------

SuggestionListView::SuggestionListView(Sources sources, DesignContext& design, SuggestionListContent content,
    bool isExpanded, std::function<void(bool)> setExpanded, QWidget* parent)
    : QWidget(parent)
    , sources_(std::move(sources))
    , design_(design)
    , content_(std::move(content))
    , isExpanded_(isExpanded)
    , setExpanded_(std::move(setExpanded))
{
    // With Maximum the size hint is the upper limit, so spare height in the page does not stretch
    // the list.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    // The widget is not visible yet, so this first build takes no picture and runs no animation.
    rebuild();
}

// Refusal applies to leftovers alone: get_if gives null for other kinds, which therefore return
// true whatever the set holds.
bool SuggestionListView::canDrop(const TodayHeader::Suggestion& suggestion, const QSet<QString>& dropRefusedIds)
{
    const auto* leftover = std::get_if<TodayHeader::Suggestion::LeftoverKind>(&suggestion.kind);
    return !leftover || !dropRefusedIds.contains(leftover->suggestion.id);
}

// There is no comparison with the old content: even equal content updates the rows and makes a new
// foot line.
void SuggestionListView::setContent(SuggestionListContent content)
{
    content_ = std::move(content);
    rebuild();
}

// The provider is stored as well as handed out, because rebuild() passes it to rows created later.
void SuggestionListView::setMenuProvider(SuggestionRow::MenuProvider provider)
{
    menuProvider_ = std::move(provider);
    for (SuggestionRow* row : rows_)
        row->setMenuProvider(menuProvider_);
}

QList<SuggestionRow*> SuggestionListView::rows() const
{
    return QList<SuggestionRow*>(rows_.begin(), rows_.end());
}

// Null when no row on show has this id.
SuggestionRow* SuggestionListView::row(const QString& id) const
{
    for (SuggestionRow* row : rows_)
        if (row->suggestion().id() == id)
            return row;
    return nullptr;
}

// Flips the flag before telling the owner but leaves the rows alone. They change once the owner
// answers with setContent().
void SuggestionListView::toggleMore()
{
    isExpanded_ = !isExpanded_;
    if (setExpanded_)
        setExpanded_(isExpanded_);
}

// The sheet's flag is set last, so code that reacts to it runs after the notice, the selection and
// the Inbox sort have been dealt with.
void SuggestionListView::openPastItsDay()
{
    sources_.pastItsDay.markNoticeDone();
    sources_.rows.selection.deselectTask();
    sources_.menus.stopInboxSort();
    sources_.sidebar.setPastItsDayPresented(true);
}

// Ids in display order. Comparing two such lists therefore notices a reordering as well as rows
// added or removed.
std::vector<QString> SuggestionListView::rowIds() const
{
    std::vector<QString> ids;
    for (SuggestionRow* row : rows_)
        ids.push_back(row->suggestion().id());
    return ids;
}

void SuggestionListView::rebuild()
{
    // A change of the rows' ids moves: rows that go fade out with the old
    // picture, rows that come fade in, and the list's height glides between.
    const std::vector<QString> idsBefore = rowIds();
    // Rows that arrive in an empty list fade in too.
    const bool moves = isVisible() && !design_.reducesMotion();
    // Has to come before the loop below, since setSuggestion() redraws kept rows in place and the
    // old look would be lost.
    const QPixmap before = moves ? grab() : QPixmap();
    const int heightBefore = height();

    // Rows are kept by their suggestion's id, so a row's hover, open picker
    // and chase day survive a redraw.
    std::vector<SuggestionRow*> kept;
    std::vector<SuggestionRow*> arrived;
    // A working copy from which matched rows are taken out; what is left at the end has gone. With
    // rows A, B, C and content B, D, row B is kept, D is created, and A and C are hidden and
    // deleted.
    std::vector<SuggestionRow*> old = rows_;
    for (const TodayHeader::Suggestion& suggestion : content_.rows) {
        const bool leftover = std::holds_alternative<TodayHeader::Suggestion::LeftoverKind>(suggestion.kind);
        const bool drop = canDrop(suggestion, content_.dropRefusedIds);
        const std::optional<SuggestionBringAll> bringAll = leftover ? content_.bringAll : std::nullopt;
        const QString id = suggestion.id();
        auto found = std::find_if(old.begin(), old.end(), [&](SuggestionRow* row) { return row->suggestion().id() == id; });
        SuggestionRow* row = nullptr;
        if (found != old.end()) {
            row = *found;
            // Once taken, a row cannot match again, so a repeated id gets a row of its own and the
            // same widget is not placed twice.
            old.erase(found);
            row->setSuggestion(suggestion, content_.day, drop, bringAll);
        } else {
            row = new SuggestionRow(sources_.rows, design_, suggestion, content_.day, drop, bringAll, this);
            // Connected for new rows only. Kept rows still have their connection, and connecting
            // again would run the handler twice.
            connect(row, &SuggestionRow::actionAnimating, this,
                [this](design::AnimationToken token) { nextChange_ = token; });
            row->setMenuProvider(menuProvider_);
            arrived.push_back(row);
        }
        kept.push_back(row);
    }
    for (SuggestionRow* gone : old) {
        // The row may be the sender of the click that led here, so it leaves the screen now and is
        // deleted once control is back in the event loop.
        gone->hide();
        gone->deleteLater();
    }
    rows_ = kept;

    // Deleting a layout item does not delete its widget, so the kept rows survive this and are
    // added again in the new order.
    while (QLayoutItem* item = column_->takeAt(0))
        delete item;
    for (SuggestionRow* row : rows_) {
        column_->addWidget(row);
        row->show();
    }
    // The line is rebuilt and not updated, as is the foot line below, so pointers got from
    // pastItsDayLine() or footLine() are good only until the next setContent().
    if (pastItsDay_) {
        pastItsDay_->hide();
        pastItsDay_->deleteLater();
        pastItsDay_ = nullptr;
    }
    // Two conditions: the page asks for the line, and countLine() has a text for this count.
    if (content_.showsPastItsDayRow)
        if (const std::optional<QString> line = PastItsDay::countLine(content_.pastItsDayCount)) {
            pastItsDay_ = new PastItsDayRowLine(design_, *line, this);
            connect(pastItsDay_, &QAbstractButton::clicked, this, &SuggestionListView::openPastItsDay);
            column_->addWidget(pastItsDay_);
        }
    if (foot_) {
        foot_->hide();
        foot_->deleteLater();
    }
    foot_ = new SuggestionFootLine(
        design_, content_.foot, content_.settle, [this] { toggleMore(); },
        [this] { sources_.sidebar.selectSidebarItem(SidebarPage::Planner); }, this);
    column_->addWidget(foot_);
    updateGeometry();
    // A row's completion, dismissal or answer moves the list with its own
    // motion; any other change with the list's.
    const design::AnimationToken token = nextChange_.value_or(design::DSAnimation::normalAnimation);
    // Cleared even if nothing moves this time, so that an old action's motion does not attach
    // itself to a later, unrelated change.
    nextChange_.reset();
    // rowIds() now reads the new rows. A change that leaves the ids alone, such as a new title or
    // foot, shows at once.
    if (moves && rowIds() != idsBefore)
        animateChange(before, heightBefore, arrived, token);
}

void SuggestionListView::animateChange(
    const QPixmap& before, int heightBefore, const std::vector<SuggestionRow*>& arrived, design::AnimationToken token)
{
    for (SuggestionRow* row : arrived)
        design::Motion::fadeIn(row, design_, token);
    // The picture is in device pixels. At a scale of 2, a grab of 1200 by 400 covers 600 by 200
    // here.
    design::Motion::crossfade(this, QRect(QPoint(), before.deviceIndependentSize().toSize()), before, design_, token);

    // Makes the layout take in the widgets just added, so that the size hint below is the new
    // height.
    layout()->activate();
    const int heightAfter = sizeHint().height();
    // Two glides running at once would set the height against each other. A stopped glide loses
    // nothing visible, because heightBefore is the height it had reached.
    if (heightGlide_)
        heightGlide_->stop();
    // Nothing to glide, but a glide stopped just above may have left the height fixed, so the
    // limits are released here too.
    if (heightBefore == heightAfter) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // Holds the old height until the first step; otherwise the list would jump to its new size and
    // then animate. Going from two rows to one with the foot line glides from 2 × 40 + 32 = 112 to
    // 72.
    setFixedHeight(heightBefore);
    heightGlide_ = design::Motion::animate(this, design_, heightBefore, heightAfter, token, [this, heightAfter](const QVariant& value) {
        setFixedHeight(value.toInt());
        // At rest the list takes its own height again.
        if (value.toInt() == heightAfter) {
            // setFixedHeight() sets both limits, so both are undone. If they stayed, the list
            // could not grow or shrink with later content.
            setMinimumHeight(0);
            setMaximumHeight(QWIDGETSIZE_MAX);
        }
    });
}

}  // namespace wendril::suggestions
