/*
 * Builds one goal row from its Input: a leading star or its empty room, a title column, and a
 * trailing part that depends on the style. The constructor decides between a rename field and a
 * clickable title, and later methods tell the two apart by which child pointers are set. User
 * actions leave through the callbacks in Input; the handlers here change no goal data themselves.
 * Hover and focus events repaint the row together with its star, while the event filter watches
 * the rename field for its end and the title text for moves that call for realigning the trailing
 * text.
 */
#include "goalviews/GoalRowView.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/InPlaceEdit.h"
#include "design/Symbols.h"
#include "goals/GoalTitleHint.h"
#include "goalviews/GoalWeekDotsView.h"
#include "goalviews/GoalsKit.h"
#include "menus/MenuItems.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace wendril::goals {

using design::DesignContext;
using design::ElidedLabel;
namespace DSFont = design::DSFont;

namespace {

// The focus star: filled for a focus goal, an outline otherwise that shows
// only while the row is under the pointer or holds the keyboard focus.
class StarButton final : public QAbstractButton {
public:
    // `visible` is asked again at each paint, not stored as a state. Whoever changes its answer
    // must therefore also call `update()` on the star, as the row's hover and focus handlers do.
    StarButton(DesignContext& context, bool isFocus, std::function<bool()> visible, QWidget* parent)
        : QAbstractButton(parent), context_(context), isFocus_(isFocus), visible_(std::move(visible))
    {
        setFixedWidth(20);
        setMinimumHeight(20);
        // A plain button: its name says whether the goal is in focus.
        setFocusPolicy(Qt::NoFocus);
    }
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Painting nothing, rather than hiding the widget, keeps the star's place in the layout,
        // so the title doesn't shift sideways when the outline comes and goes.
        if (!visible_())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QColor colour = isFocus_ ? context_.color(context_.palette().accentStar)
                                       : context_.color(context_.palette().textTertiary);
        design::Symbols::paint(painter, QRectF(0, 0, 20, 20), isFocus_ ? QStringLiteral("star.fill") : QStringLiteral("star"),
            colour, 12);
    }

private:
    DesignContext& context_;
    bool isFocus_;
    std::function<bool()> visible_;
};

}  // namespace

GoalRowView::GoalRowView(DesignContext& context, Input input, QWidget* parent)
    : QWidget(parent), context_(context), input_(std::move(input))
{
    // The row itself takes the keyboard focus, by Tab or by click. The star and the title button
    // refuse it, so outside a rename the row is a single stop.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(32);
    setAccessibleName(input_.goal.description);
    // A goal of the panel's list, heard by its title and its focus as the
    // keyboard comes to it. While it is renamed it is only the place of its
    // field, which speaks for itself.
    if (!input_.renameDraft)
        design::setAccessibleRole(this, QAccessible::ListItem);
    // The constructor's `input` has been moved from by now, so everything below must read
    // `input_`.
    const Goal& goal = input_.goal;
    const auto& palette = context_.palette();
    Q_UNUSED(palette);

    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(4, 4, 4, 4);
    line->setSpacing(8);

    // Leading column.
    if (input_.style == Style::Closed) {
        // No star, but the room of one, so the titles line up.
        auto* room = new QWidget(this);
        // The same 20 by 20 as the star button's smallest size.
        room->setFixedSize(20, 20);
        line->addWidget(room, 0, Qt::AlignTop);
    } else {
        star_ = new StarButton(context_, goal.isFocus, [this] { return isStarVisible(); }, this);
        // A blocked reason replaces only the tooltip. The star stays enabled and a click still
        // calls `toggleFocus`, so the limit is not enforced here. A goal already in focus shows
        // "Remove from focus" even when a reason is given.
        const QString help = goal.isFocus ? QStringLiteral("Remove from focus")
                                          : input_.focusBlockedReason.value_or(QStringLiteral("Focus"));
        tip(star_, help);
        star_->setAccessibleName((goal.isFocus ? QStringLiteral("Remove from focus: ") : QStringLiteral("Focus: "))
            + goal.description);
        connect(star_, &QAbstractButton::clicked, this, [this] {
            // Callbacks may be left empty, and calling an empty `std::function` throws, hence the
            // test before each call.
            if (input_.actions.toggleFocus)
                input_.actions.toggleFocus();
        });
        line->addWidget(star_, 0, Qt::AlignTop);
    }

    // Title column.
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->setContentsMargins(0, 0, 0, 0);
    if (input_.renameDraft) {
        renameField_ = plainField(context_, QStringLiteral("Goal title"), DSFont::baseRegular(), this);
        // `setText` doesn't emit `textEdited`, so filling in the draft is not reported back
        // through `editDraft`; only the user's own edits are.
        renameField_->setText(*input_.renameDraft);
        renameField_->setAccessibleName(QStringLiteral("Goal title"));
        // Sends the field's Return, Escape and loss of focus through `eventFilter`, which ends the
        // rename.
        renameField_->installEventFilter(this);
        design::endsOnPressOutside(renameField_);
        connect(renameField_, &QLineEdit::textEdited, this, [this](const QString& text) {
            if (input_.editDraft)
                input_.editDraft(text);
            updateHint();
        });
        // The panel gives the field the keyboard once the row is shown: a
        // late focus of its own would take it back from a field the user
        // clicked in the meantime.
        column->addWidget(renameField_);
    } else {
        auto* button = new FaceButton(this);
        auto* text = label(context_, goal.description, DSFont::baseRegular(),
            input_.style == Style::Closed ? role(context_, &ThemePalette::textTertiary)
                                          : role(context_, &ThemePalette::textPrimary),
            2, button);
        button->add(text, 1);
        titleText_ = text;
        // Lets `eventFilter` see when the layout moves or resizes the title, the moment at which
        // the trailing text may need a new offset.
        text->installEventFilter(this);
        button->setCursor(Qt::IBeamCursor);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAccessibleName(goal.description);
        button->setAccessibleDescription(QStringLiteral("Rename"));
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (input_.actions.beginRename)
                input_.actions.beginRename();
        });
        title_ = button;
        column->addWidget(button);
    }
    // Created in both modes because `updateHint` uses it without a null test. It must also come
    // after the rename field, whose text decides whether the hint shows.
    hint_ = label(context_, GoalTitleHint::hint, DSFont::smRegular(), role(context_, &ThemePalette::textTertiary), 0, this);
    hint_->setAccessibleName(GoalTitleHint::hintAccessibilityLabel);
    column->addWidget(hint_);
    updateHint();
    if (input_.style == Style::Focus && input_.lastMoved) {
        lastMoved_ = label(context_, *input_.lastMoved, DSFont::xsRegular(), role(context_, &ThemePalette::textTertiary), 1, this);
        column->addWidget(lastMoved_);
    }
    line->addLayout(column, 1);

    // Trailing column. A trailing text stands on the title's first baseline
    // (`alignTrailing`, as the title is laid out).
    switch (input_.style) {
    case Style::Focus:
        if (input_.dots) {
            dots_ = new GoalWeekDotsView(context_, *input_.dots, goal.description, std::nullopt, std::nullopt, {}, this);
            line->addWidget(dots_, 0, Qt::AlignTop);
        }
        break;
    case Style::Open:
        if (input_.pillarName) {
            trailing_ = label(context_, *input_.pillarName, DSFont::smRegular(), role(context_, &ThemePalette::textTertiary), 1, this);
            // The box starts without margins and exists so that `alignTrailing` can later push the
            // label down through the top margin.
            trailingBox_ = padded(trailing_, 0, 0, 0, 0);
            line->addWidget(trailingBox_, 0, Qt::AlignTop);
        }
        break;
    case Style::Closed:
        // Only Done is tested for, so a goal of any other status in this style reads "Dropped".
        trailing_ = label(context_, goal.status == GoalStatus::Done ? QStringLiteral("Done") : QStringLiteral("Dropped"),
            DSFont::smRegular(), role(context_, &ThemePalette::textTertiary), 1, this);
        trailingBox_ = padded(trailing_, 0, 0, 0, 0);
        line->addWidget(trailingBox_, 0, Qt::AlignTop);
        break;
    }
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QWidget* GoalRowView::hintLine() const
{
    return hint_;
}

QString GoalRowView::lastMovedText() const
{
    return lastMoved_ ? lastMoved_->text() : QString();
}

QString GoalRowView::trailingText() const
{
    return trailing_ ? trailing_->text() : QString();
}

// A closed row has no star and answers false. A focus goal's star always shows; any other star
// needs the row to be highlighted.
bool GoalRowView::isStarVisible() const
{
    return star_ && (input_.goal.isFocus || isHighlighted());
}

// Without a rename field the hint is always hidden. It is a member of the title column's layout,
// so showing or hiding it also changes the height the row needs.
void GoalRowView::updateHint()
{
    const bool shows = renameField_ && GoalTitleHint::needsHint(renameField_->text());
    hint_->setVisible(shows);
}

// The menu belongs to `parent`, and the caller decides when it goes. Handlers hold copies of the
// callbacks, since the local `actions` is gone by the time an entry is chosen.
QMenu* GoalRowView::buildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("goalRowMenu"));
    const Goal& goal = input_.goal;
    Actions actions = input_.actions;
    auto add = [menu](const QString& text, std::function<void()> run) {
        QAction* action = menu->addAction(text);
        // The action is its own context object, so the connection ends with the menu. An entry
        // without a callback still appears and does nothing.
        QObject::connect(action, &QAction::triggered, action, [run = std::move(run)] {
            if (run)
                run();
        });
        return action;
    };
    auto pillarMenu = [&] {
        QMenu* sub = menu->addMenu(QStringLiteral("Pillar"));
        auto choice = [&](const QString& name, const std::optional<QString>& id) {
            QAction* action = sub->addAction(name);
            action->setCheckable(true);
            // Both sides are optionals: a goal without a folder equals `std::nullopt` and ticks
            // "No pillar". A folder id that is not among `input_.pillars` leaves every entry
            // unticked.
            action->setChecked(goal.folderId == id);
            QObject::connect(action, &QAction::triggered, action, [setPillar = actions.setPillar, id] {
                if (setPillar)
                    setPillar(id);
            });
        };
        for (const auto& [id, name] : input_.pillars)
            choice(name, id);
        if (!input_.pillars.empty())
            sub->addSeparator();
        choice(QStringLiteral("No pillar"), std::nullopt);
    };
    if (goal.status == GoalStatus::Open) {
        add(QStringLiteral("Rename"), actions.beginRename);
        add(goal.isFocus ? QStringLiteral("Remove from focus") : QStringLiteral("Focus"), actions.toggleFocus);
        pillarMenu();
        menu->addSeparator();
        // The wrapping lambda is never empty, so the test inside `add` can't catch a missing
        // `setStatus`; the lambda has to test for it itself.
        add(QStringLiteral("Done"), [set = actions.setStatus] { if (set) set(GoalStatus::Done); });
        add(QStringLiteral("Drop"), [set = actions.setStatus] { if (set) set(GoalStatus::Dropped); });
        if (input_.offersMoveToLater)
            add(QStringLiteral("Move to Later"), actions.moveToLater);
        else
            add(QStringLiteral("Move to this year"), actions.moveToThisYear);
        menu->addSeparator();
    } else {
        add(QStringLiteral("Reopen"), [set = actions.setStatus] { if (set) set(GoalStatus::Open); });
        pillarMenu();
        menu->addSeparator();
    }
    // The row asks for no confirmation: choosing this entry calls `remove` directly.
    menus::MenuItems::markDestructive(*menu, add(QStringLiteral("Delete…"), actions.remove), context_);
    return menu;
}

void GoalRowView::paintEvent(QPaintEvent*)
{
    if (!isHighlighted())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    QColor fill = context_.color(context_.palette().bgElevated);
    // Scales the colour's own alpha instead of replacing it: an opaque fill becomes 0.3, one at
    // 0.5 becomes 0.15.
    fill.setAlphaF(fill.alphaF() * 0.3);
    painter.fillPath(shape, fill);
    if (hasFocus())
        design::paintFocusRing(painter, QRectF(rect()), context_, 6);
}

void GoalRowView::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    // The star is a separate widget that reads its visibility while painting, so it gets its own
    // repaint request.
    if (star_)
        star_->update();
    QWidget::enterEvent(event);
}

void GoalRowView::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    if (star_)
        star_->update();
    QWidget::leaveEvent(event);
}

void GoalRowView::focusInEvent(QFocusEvent* event)
{
    update();
    if (star_)
        star_->update();
    QWidget::focusInEvent(event);
}

void GoalRowView::focusOutEvent(QFocusEvent* event)
{
    update();
    if (star_)
        star_->update();
    QWidget::focusOutEvent(event);
}

void GoalRowView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = buildMenu(this);
    // Each request builds a new menu with the row as parent. Without this, closed menus would pile
    // up until the row is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    design::popupContextMenu(menu, event);
}

// Moves the trailing text down until its first baseline meets the title's. Say the title label
// sits at y 4, is 20 high, and its font has height 16 and ascent 12: its baseline is 4 + 2 + 12 =
// 18. With a top margin of 4 and a trailing baseline of 11, the lift is 3. During a rename there
// is no title text, and nothing is moved.
void GoalRowView::alignTrailing()
{
    if (!trailing_ || !trailingBox_ || !titleText_)
        return;
    // Where a label's first line stands on its baseline: a single line is
    // centred in the label's height, several start at its top.
    const auto baseline = [](const ElidedLabel* label) {
        const QFontMetricsF metrics(label->font());
        const double top = label->shownLines().size() == 1 ? (label->height() - metrics.height()) / 2 : 0;
        return top + metrics.ascent();
    };
    // The label is nested inside the title button, so its position has to be mapped to the row's
    // coordinates.
    const double title = titleText_->mapTo(this, QPoint(0, 0)).y() + baseline(titleText_);
    // The trailing box stands at the top of the row's line.
    const double trailingTop = layout()->contentsMargins().top();
    // A negative lift is cut to 0: the trailing text can be lowered, never raised above the top of
    // its box.
    const int lift = std::max(0, int(std::lround(title - trailingTop - baseline(trailing_))));
    // Setting margins triggers another layout pass, which may resize the title and call this
    // again. Skipping an unchanged value lets that cycle come to rest.
    if (lift != trailingBox_->layout()->contentsMargins().top())
        trailingBox_->layout()->setContentsMargins(0, lift, 0, 0);
}

bool GoalRowView::eventFilter(QObject* watched, QEvent* event)
{
    // After the layout pass that moved the title has placed everything.
    if (watched == titleText_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        QMetaObject::invokeMethod(this, &GoalRowView::alignTrailing, Qt::QueuedConnection);
    if (watched == renameField_) {
        // Return and Escape end the rename here and go no further: the row
        // would take a Return for a new rename.
        const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent*>(event)->key() : 0;
        if (key == Qt::Key_Escape) {
            if (input_.actions.cancelRename)
                input_.actions.cancelRename();
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (input_.actions.commitRename)
                input_.actions.commitRename();
            return true;
        }
        // Unlike the keys above, this event is passed on, because the field still has to handle
        // losing the focus.
        if (event->type() == QEvent::FocusOut && input_.actions.commitRename) {
            // Leaving the field saves; the owner ignores a commit after the
            // rename already ended.
            const auto commit = input_.actions.commitRename;
            // The commit waits for the next turn of the event loop, so the owner may replace the
            // row without pulling the field away in the middle of its focus event. With `this` as
            // context, the call is dropped if the row is destroyed first.
            QTimer::singleShot(0, this, [commit] { commit(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace wendril::goals
