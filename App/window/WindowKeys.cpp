#include "window/WindowKeys.h"

#include "database/DatabaseManager.h"
#include "database/TaskRequests.h"
#include "daypage/DayView.h"
#include "design/Controls.h"
#include "design/EmptyStateViews.h"
#include "detail/DetailPanelView.h"
#include "models/AISession.h"
#include "models/WendrilTask.h"
#include "writes/TaskActionHistory.h"
#include "pemmo/AISessionManager.h"
#include "rows/TaskRowView.h"
#include "sql/Database.h"
#include "state/AppState.h"
#include "state/Drops.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarSelection.h"
#include "state/SidebarState.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/SidebarPage.h"
#include "viewlogic/ToastManager.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

namespace wendril::window {

namespace {

// A widget shows soon when every widget between it and a shown ancestor is
// either shown or hidden only until Qt shows it (a widget added to a shown
// layout shows on the next turn), never hidden on purpose.
bool showsSoon(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget->isVisible())
            return true;
        if (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide))
            return false;
    }
    return false;
}

}  // namespace

WindowKeys::WindowKeys(AppState& state, QObject* parent) : QObject(parent), state_(state)
{
}

void WindowKeys::start()
{
    if (monitor_)
        return;
    monitor_ = design::EventMonitor::keyDown([this](QKeyEvent* event, QWidget* window) { return handleKey(event, window); });
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app)
        watches_ << connect(app, &QApplication::focusChanged, this, [this](QWidget* before, QWidget* now) {
            // The row the page offered keeps that standing only while the
            // keyboard stays on it (or on its task's row built again).
            const auto* row = qobject_cast<const rows::TaskRowView*>(now);
            if (now && !(row && offeredRow_ == row->task().id))
                offeredRow_.reset();
            if (!now || holdsNothing(now)) {
                settleSoon();
            } else if (leftByGoing(before) || (awaitingFirst_ && !before && now->window() == hostWindow_)) {
                // The toolkit moved the keyboard on to the next Tab stop
                // (a toast's button, a section's header) because the row
                // holding it went, or gave the window's first Tab stop the
                // keyboard as the window first came forward: the rule
                // decides instead.
                displaced_ = now;
                settleSoon();
            }
        });
    watches_ << connect(&state_.sidebar(), &SidebarState::sidebarSelectionChanged, this, [this] {
        ++pagesShown_;
        openedElsewhere_.reset();
        undone_.clear();
        pageToTell_ = true;
        settleSoon();
    });
    watches_ << connect(&state_.sidebar(), &SidebarState::viewedDayChanged, this, [this] {
        const SidebarSelection& selection = state_.sidebar().sidebarSelection();
        if (selection.isPage(SidebarPage::Today) || selection.isPage(SidebarPage::Planner)) {
            dayToTell_ = true;
            dayStepFrom_ = QApplication::focusWidget();
            settleSoon();
        }
    });
    watches_ << connect(&state_.selection(), &SelectionState::selectedTaskIdChanged, this, [this] {
        // A task opened that the page does not list (from the command bar).
        const std::optional<QString> selected = state_.selection().selectedTaskId();
        if (selected && !state_.selection().visibleTaskIds().contains(*selected))
            openedElsewhere_ = selected;
        else
            openedElsewhere_.reset();
        if (selected)
            offeredRow_.reset();
        followSelection(false);
    });
    watches_ << connect(&state_.drops(), &Drops::tasksDropped, this, [this](const QStringList& ids) {
        // Once the page has drawn the drop.
        dropped_ = ids;
        settleSoon();
    });
    watches_ << connect(&state_.selection(), &SelectionState::visibleTaskIdsChanged, this, [this] {
        // An undone task's row may have come.
        if (!undone_.isEmpty())
            settleSoon();
        // Rows have come to a page that held the keyboard itself.
        QWidget* page = page_ ? page_() : nullptr;
        if (page && QApplication::focusWidget() == page) {
            page->clearFocus();
            settleKeyboard();
        }
    });
    // The first show: the page takes the keyboard as after a page change,
    // whatever the window's activation gave it to meanwhile.
    awaitingFirst_ = true;
    settleKeyboard();
}

void WindowKeys::stop()
{
    monitor_.reset();
    for (const QMetaObject::Connection& watch : std::as_const(watches_))
        disconnect(watch);
    watches_.clear();
}

void WindowKeys::settleSoon()
{
    if (settling_)
        return;
    settling_ = true;
    // On the next turn: the page being built shows its rows, and whatever
    // takes the keyboard on its own (a field, a card, a bar) has taken it.
    QTimer::singleShot(0, this, [this] {
        settling_ = false;
        settleKeyboard();
    });
}

void WindowKeys::settleKeyboard()
{
    const QPointer<QWidget> before = QApplication::focusWidget();
    if (placeKeyboard())
        tellPage(QApplication::focusWidget() != before);
}

bool WindowKeys::placeKeyboard()
{
    QWidget* window = hostWindow_;
    QWidget* page = page_ ? page_() : nullptr;
    if (!window || !page || page->window() != window || state_.menus().isCommandBarOpen())
        return false;
    if (!page->isVisible()) {
        // A page just put into the shown column shows on a later turn.
        if (showsSoon(page))
            settleSoon();
        return false;
    }
    // The window's first page is the window coming up, not a page changed.
    if (std::exchange(awaitingFirst_, false))
        pageToTell_ = dayToTell_ = false;
    const QPointer<QWidget> displaced = std::exchange(displaced_, nullptr);
    const QStringList order = state_.selection().visibleTaskIds();
    // An undo or a redo: the task it changed is selected and its row takes
    // the keyboard, so that a screen reader reads what came back and the
    // next command acts on it; from the page or from nowhere.
    if (!undone_.isEmpty()) {
        QWidget* focus = window->focusWidget();
        if (focus && focus->isVisible() && !holdsNothing(focus) && !holdsOnThePage(focus) && focus != displaced) {
            undone_.clear();
        } else {
            for (const QString& id : order) {
                if (!undone_.contains(id) || !rowShown(id))
                    continue;
                undone_.clear();
                if (state_.selection().selectedTaskIds().size() < 2 && state_.selection().selectedTaskId() != id)
                    state_.selection().selectTask(id);
                if (focusRow(id, {}))
                    return true;
                break;
            }
        }
    }
    // A drag ended on the page: the keyboard, on the page or nowhere, goes
    // to the row moved (the first in page order of those moved), not to
    // wherever it stood before the drag.
    if (const QStringList dropped = std::exchange(dropped_, {}); !dropped.isEmpty()) {
        QWidget* focus = window->focusWidget();
        if (!focus || !focus->isVisible() || holdsNothing(focus) || holdsOnThePage(focus) || focus == displaced)
            for (const QString& id : order)
                if (dropped.contains(id) && focusRow(id, {}))
                    return true;
    }
    // A page that came takes the keyboard from the panel (Ctrl+1 there).
    QWidget* panel = panel_ ? panel_() : nullptr;
    if (QWidget* focus = window->focusWidget(); focus && focus->isVisible() && !holdsNothing(focus)
        && focus != displaced && !(pageToTell_ && panel && panel->isAncestorOf(focus)))
        return true;
    if (const std::optional<QString> selected = state_.selection().selectedTaskId()) {
        if (focusRow(*selected, {}))
            return true;
        // A task the page does not list is open in the panel (the command
        // bar opened it): the keyboard goes to it, the panel's first stop
        // (its title, a field or read-only), not to another row a Space
        // would open in its place.
        if (QWidget* stop = panelFirstStop(); stop && openedElsewhere_ == selected && !order.contains(*selected)) {
            stop->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    for (const QString& id : order)
        if (focusRow(id, {})) {
            offeredRow_ = id;
            return true;
        }
    page->setFocus(Qt::OtherFocusReason);
    return true;
}

void WindowKeys::tellPage(bool keyboardMoved)
{
    const bool page = std::exchange(pageToTell_, false);
    const bool day = std::exchange(dayToTell_, false);
    QWidget* shown = page_ ? page_() : nullptr;
    if (!(page || day) || !shown || !announce_)
        return;
    // A day stepped on the Planner is told by the day; any other page by
    // its own name, a day page's by the day it now shows: the page may be
    // told while it is still being built for the day (its rows coming
    // settle the keyboard), before it bears the new day's name.
    const SidebarState& sidebar = state_.sidebar();
    QString name = shown->accessibleName();
    if (sidebar.sidebarSelection().isPage(SidebarPage::Today))
        name = daypage::dayPageName(sidebar.resolvedViewedDay(), state_.todayVM().todayAnchor(), state_.calendar());
    else if (!page && sidebar.sidebarSelection().isPage(SidebarPage::Planner))
        name = daypage::dayPageName(sidebar.plannerDay(), state_.todayVM().todayAnchor(), state_.calendar());
    // Said once the keyboard has come to the page's row. A page that took
    // the keyboard itself was read by its name as it came; one that kept it
    // (a day stepped with no rows either side) is not read again unless told.
    const bool onThePage = hostWindow_ && hostWindow_->focusWidget() == shown;
    // A day stepped while the page itself held the keyboard: a screen
    // reader already on the page does not read it again as it takes the
    // keyboard back, so the new day is told whatever the focus did.
    const bool stayedOnThePage = day && !page && std::exchange(dayStepFrom_, nullptr) == shown;
    if (!name.isEmpty() && (stayedOnThePage || !(onThePage && keyboardMoved)))
        announce_(stayedOnThePage && hostWindow_ ? hostWindow_.data() : shown, name);
    if (onThePage)
        for (const design::EmptyStateView* empty : shown->findChildren<design::EmptyStateView*>())
            if (empty->isVisible() && empty->titleLabel()) {
                announce_(shown, empty->titleLabel()->text());
                break;
            }
}

bool WindowKeys::holdsNothing(const QWidget* focus) const
{
    // The window itself, a container the page stands in, or an unnamed
    // scroll area of the page (the toolkit's choice after a click on a row
    // or a sheet closed): nothing a screen reader can name.
    QWidget* page = page_ ? page_() : nullptr;
    if (!focus || !page)
        return false;
    if (focus->isAncestorOf(page))
        return true;
    // The panel's own (the batch panel's, after its calendar or a picker
    // closed) the same.
    QWidget* panel = panel_ ? panel_() : nullptr;
    if (qobject_cast<const QAbstractScrollArea*>(focus) && focus->accessibleName().isEmpty()
        && (page->isAncestorOf(focus) || (panel && panel->isAncestorOf(focus))))
        return true;
    // An unnamed container of the page that takes no keyboard of its own:
    // the toolkit's choice when the page's stack turned to its empty state
    // as the last row went.
    return focus->focusPolicy() == Qt::NoFocus && focus->accessibleName().isEmpty() && page->isAncestorOf(focus);
}

bool WindowKeys::leftByGoing(const QWidget* before) const
{
    // A row of the page that no longer shows; a row being destroyed is no
    // longer a row here, and its going leaves the keyboard nowhere.
    QWidget* page = page_ ? page_() : nullptr;
    const auto* row = qobject_cast<const rows::TaskRowView*>(before);
    return row && page && page->isAncestorOf(row) && !row->isVisible();
}

QWidget* WindowKeys::panelFirstStop() const
{
    QWidget* panel = panel_ ? panel_() : nullptr;
    if (!panel)
        return nullptr;
    for (detail::DetailPanelView* details : panel->findChildren<detail::DetailPanelView*>())
        if (details->isVisible())
            if (QWidget* stop = details->firstStop())
                return stop;
    return nullptr;
}

bool WindowKeys::holdsOnThePage(const QWidget* focus) const
{
    if (!focus)
        return false;
    QWidget* page = page_ ? page_() : nullptr;
    if (focus == page)
        return true;
    const auto* row = qobject_cast<const rows::TaskRowView*>(focus);
    return row && page && page->isAncestorOf(row);
}

void WindowKeys::followSelection(bool always)
{
    if (always || holdsOnThePage(QApplication::focusWidget()))
        focusSelectedRow();
}

bool WindowKeys::focusSelectedRow()
{
    const SelectionState& selection = state_.selection();
    const std::optional<QString> id = selection.selectedTaskId() ? selection.selectedTaskId() : selection.lastSelectedTaskId();
    return id && focusRow(*id, {});
}

bool WindowKeys::isTextResponder(QWidget* widget)
{
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)
        || qobject_cast<QAbstractSpinBox*>(widget);
}

bool WindowKeys::takesTypedText(QWidget* widget)
{
    // An input method composes only in a widget that takes one, and what it
    // composes is not yet in the field's text.
    return isTextResponder(widget) || (widget && widget->testAttribute(Qt::WA_InputMethodEnabled));
}

bool WindowKeys::handleKey(QKeyEvent* event, QWidget* window)
{
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    QWidget* focus = QApplication::focusWidget();
    const bool textResponder = isTextResponder(focus);
    // A key of the user's own ends the wait for an undone task's row.
    if (window == hostWindow_ && key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta)
        undone_.clear();

    // Undo and redo: this window's only.
    if (key == Qt::Key_Z && (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))) {
        if (!hostWindow_ || window != hostWindow_)
            return false;
        // The tasks the step changes: their row takes the keyboard, as a
        // dropped task's does, so that a screen reader reads what changed.
        QStringList changed;
        int depth = 0;
        if (state_.hasUndoHistory() && !textResponder) {
            const TaskActionHistory& history = state_.undoHistory();
            const std::vector<TaskActionHistory::Action>& steps =
                modifiers & Qt::ShiftModifier ? history.redoStack() : history.undoStack();
            if (!steps.empty())
                for (const TaskActionHistory::Change& change : steps.back().changes)
                    changed << change.taskId;
            depth = history.depth();
        }
        if (modifiers & Qt::ShiftModifier)
            state_.menus().commandRedo();
        else
            state_.menus().commandUndo();
        if (!changed.isEmpty() && state_.undoHistory().depth() != depth) {
            undone_ = changed;
            settleSoon();
        }
        return true;
    }
    // Another window's keys are its own.
    if (hostWindow_ && window != hostWindow_)
        return false;
    // The menu bar in keyboard mode (after Alt) takes its own arrows,
    // Return and Escape.
    if (qobject_cast<QMenuBar*>(focus))
        return false;

    if (modifiers == (Qt::ControlModifier | Qt::AltModifier))
        return key == Qt::Key_W && pickerRequest(QLatin1Char('w'));
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        switch (key) {
        case Qt::Key_M: return pickerRequest(QLatin1Char('m'));
        case Qt::Key_S: return pickerRequest(QLatin1Char('s'));
        case Qt::Key_D: return pickerRequest(QLatin1Char('d'));
        default: return false;
        }
    }
    if (modifiers == Qt::ControlModifier) {
        if (key == Qt::Key_C) {
            if (textResponder)
                return false;
            if (!state_.menus().isCommandBarOpen() && copyTaskTitleToPasteboard())
                return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (textResponder)
                return false;
            if (!state_.menus().isCommandBarOpen() && handleOpenAndFocusTitle())
                return true;
        }
        if (key == Qt::Key_Backspace) {
            if (textResponder)
                return false;
            if (!state_.menus().isCommandBarOpen())
                state_.menus().commandDeleteTask();
            return true;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // Only while no text field has the focus, empty or composing:
            // there the chord belongs to the field.
            if (takesTypedText(focus))
                return false;
            const SidebarSelection& selection = state_.sidebar().sidebarSelection();
            if ((selection.isPage(SidebarPage::Today) || selection.isPage(SidebarPage::Planner))
                && !state_.menus().isCommandBarOpen()) {
                state_.sidebar().navigateDay(key == Qt::Key_Left ? -1 : 1);
                return true;
            }
            return false;
        }
        return false;
    }
    if ((modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) && (key == Qt::Key_Down || key == Qt::Key_Up)) {
        // The open command bar's arrows are its own, from its field or its
        // clear button.
        if (textResponder || state_.menus().isCommandBarOpen())
            return false;
        const auto direction = key == Qt::Key_Down ? SelectionState::NavigationDirection::Down : SelectionState::NavigationDirection::Up;
        if (modifiers == Qt::ShiftModifier) {
            state_.selection().extendSelection(direction);
            followSelection(!qobject_cast<rows::TaskRowView*>(focus));
            return true;
        }
        if (state_.sidebar().isGoalRowKeyFocused())
            return false;
        if (stepFromFocusedRow(focus, key))
            return true;
        if (key == Qt::Key_Down)
            state_.selection().navigateToNextTask();
        else
            state_.selection().navigateToPreviousTask();
        // The selected row takes the keyboard as the arrows move it: a
        // screen reader reads it, and its ring shows where the keys are.
        followSelection(true);
        return true;
    }
    if (modifiers == Qt::NoModifier && key == Qt::Key_Escape) {
        // A text field, a menu or a dialog takes its own Escape first.
        if (textResponder || QApplication::activePopupWidget() || QApplication::activeModalWidget())
            return false;
        handleEscape();
        return true;
    }
    return false;
}

bool WindowKeys::pickerRequest(QChar key)
{
    if (!state_.selection().selectedTaskId())
        return false;
    const bool wasPemmo = state_.sidebar().panelModeRaw() == QLatin1String("pemmo");
    auto raise = [this, key] { raisePicker(key); };
    if (wasPemmo && key != QLatin1Char('w')) {
        raise();
        return true;
    }
    state_.sidebar().setPanelModeRaw(QStringLiteral("detail"));
    if (wasPemmo)
        QTimer::singleShot(panelSwitchDelay, this, raise);
    else
        raise();
    return true;
}

void WindowKeys::raisePicker(QChar key)
{
    switch (key.unicode()) {
    case 'm': state_.menus().setTriggerMovePicker(true); break;
    case 's': state_.menus().setTriggerSchedulePicker(true); break;
    case 'd': state_.menus().setTriggerDeadlinePicker(true); break;
    case 'w': state_.menus().setTriggerWaitingPicker(true); break;
    default: break;
    }
}

QStringList WindowKeys::fetchTaskTitles(const QStringList& ids) const
{
    try {
        const std::vector<WendrilTask> tasks =
            state_.db().dbWriter().read([&](Database& db) { return TaskRequests::tasksWithIds(db, ids); });
        QHash<QString, QString> titles;
        for (const WendrilTask& task : tasks)
            titles.insert(task.id, task.title);
        QStringList ordered;
        for (const QString& id : ids)
            if (const auto found = titles.constFind(id); found != titles.constEnd())
                ordered << *found;
        return ordered;
    } catch (const std::exception&) {
        return {};
    }
}

bool WindowKeys::copyTaskTitleToPasteboard()
{
    const QSet<QString>& selected = state_.selection().selectedTaskIds();
    if (selected.size() < 2) {
        const std::optional<QString>& id = state_.selection().selectedTaskId();
        if (!id)
            return false;
        const QStringList titles = fetchTaskTitles({*id});
        if (titles.isEmpty())
            return false;
        QApplication::clipboard()->setText(titles.first());
        return true;
    }
    // In page order; selected tasks the page no longer shows come after.
    QStringList ids;
    for (const QString& id : state_.selection().visibleTaskIds())
        if (selected.contains(id))
            ids << id;
    QStringList rest;
    for (const QString& id : selected)
        if (!ids.contains(id))
            rest << id;
    rest.sort();
    ids << rest;
    const QStringList titles = fetchTaskTitles(ids);
    if (titles.isEmpty())
        return false;
    QApplication::clipboard()->setText(titles.join(QLatin1Char('\n')));
    state_.toastManager().show(QStringLiteral("Copied %1 task titles").arg(titles.size()));
    return true;
}

bool WindowKeys::handleOpenAndFocusTitle()
{
    if (state_.selection().selectedTaskIds().size() > 1 || !state_.selection().selectedTaskId())
        return false;
    const bool wasPemmo = state_.sidebar().panelModeRaw() == QLatin1String("pemmo");
    state_.sidebar().setPanelModeRaw(QStringLiteral("detail"));
    if (wasPemmo)
        QTimer::singleShot(panelSwitchDelay, this, [this] { state_.sidebar().setTriggerFocusDetailTitle(true); });
    else
        state_.sidebar().setTriggerFocusDetailTitle(true);
    return true;
}

void WindowKeys::handleEscape()
{
    if (state_.menus().isCommandBarOpen()) {
        state_.menus().setCommandBarOpen(false);
        return;
    }
    if (state_.drops().focusGoalArm()) {
        state_.drops().setFocusGoalArm(std::nullopt);
        return;
    }
    if (state_.selection().selectedTaskIds().size() >= 2) {
        state_.selection().clearSelection();
        return;
    }
    if (state_.sidebar().isGoalsVisible()) {
        state_.sidebar().setGoalsOpen(false);
        return;
    }
    // The assistant steps back from a task's or a conversation's thread
    // towards the planning thread.
    AISessionManager& sessions = state_.aiSessionManager();
    if (sessions.navigateBack(state_.selection().selectedTaskId())) {
        if (sessions.currentSession() && sessions.currentSession()->type == AISession::SessionType::ritual)
            state_.selection().deselectTask();
        return;
    }
    if (const std::optional<QString> selected = state_.selection().selectedTaskId()) {
        // The keyboard in the closing panel (or nowhere) goes to the list,
        // on the row just closed, rather than to whatever the window finds
        // next once the panel's field is gone.
        QWidget* focus = QApplication::focusWidget();
        QWidget* panel = panel_ ? panel_() : nullptr;
        const bool fromPanel = !focus || holdsOnThePage(focus) || (panel && panel->isAncestorOf(focus));
        const QStringList order = state_.selection().visibleTaskIds();
        state_.selection().deselectTask();
        if (fromPanel)
            focusRow(*selected, order);
    } else if (state_.sidebar().isPemmoOpen()) {
        state_.sidebar().setPemmoOpen(false);
    }
}

bool WindowKeys::rowShown(const QString& id) const
{
    QWidget* page = page_ ? page_() : nullptr;
    if (!page)
        return false;
    for (rows::TaskRowView* row : page->findChildren<rows::TaskRowView*>())
        if (row->task().id == id && showsSoon(row))
            return true;
    return false;
}

bool WindowKeys::focusRow(const QString& id, const QStringList& order)
{
    QWidget* page = page_ ? page_() : nullptr;
    if (!page)
        return false;
    // Shown rows, and rows just built that show on the next turn: those
    // take the keyboard as they show.
    QHash<QString, rows::TaskRowView*> shown;
    for (rows::TaskRowView* row : page->findChildren<rows::TaskRowView*>())
        if (showsSoon(row))
            shown.insert(row->task().id, row);
    std::vector<QString> candidates{id};
    const qsizetype at = order.indexOf(id);
    if (at >= 0) {
        for (qsizetype i = at + 1; i < order.size(); ++i)
            candidates.push_back(order.at(i));
        for (qsizetype i = at - 1; i >= 0; --i)
            candidates.push_back(order.at(i));
    }
    for (const QString& candidate : candidates) {
        if (rows::TaskRowView* row = shown.value(candidate)) {
            row->takeKeyboard();
            // A page builds its rows afresh as the selection or the data
            // changes: the keyboard goes on to the new row of the task, as
            // long as nothing else in the window has taken it meanwhile.
            // Also while another window (Settings) has the keyboard: the
            // row then has it when the window comes back.
            // Only on the same page: after a page change the rule gives
            // the new page the keyboard, without a ring.
            connect(row, &QObject::destroyed, this,
                [this, candidate, window = QPointer<QWidget>(row->window()), shown = pagesShown_] {
                    QTimer::singleShot(0, this, [this, candidate, window, shown] {
                        if (window && !window->focusWidget() && shown == pagesShown_)
                            focusRow(candidate, {});
                    });
                });
            return true;
        }
    }
    return false;
}

bool WindowKeys::stepFromFocusedRow(QWidget* focus, int key)
{
    auto* row = qobject_cast<rows::TaskRowView*>(focus);
    QWidget* page = page_ ? page_() : nullptr;
    if (!row || !page || !page->isAncestorOf(row))
        return false;
    SelectionState& selection = state_.selection();
    if (selection.selectedTaskId()) {
        if (key == Qt::Key_Down)
            selection.navigateToNextTask();
        else
            selection.navigateToPreviousTask();
    } else {
        // Nothing selected: the step goes from the row with the keyboard;
        // the row the page offered as it showed (its first) becomes the
        // selection itself, where the arrows start.
        const QStringList order = selection.visibleTaskIds();
        const QString id = row->task().id;
        const qsizetype at = order.indexOf(id);
        if (at < 0)
            return false;
        const int step = offeredRow_ == id ? 0 : (key == Qt::Key_Down ? 1 : -1);
        selection.selectTask(order.at(std::clamp<qsizetype>(at + step, 0, order.size() - 1)));
    }
    // The ring goes along with the selection.
    if (selection.selectedTaskId())
        focusRow(*selection.selectedTaskId(), {});
    return true;
}

}  // namespace wendril::window
