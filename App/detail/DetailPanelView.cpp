/*
 * Shows one task in a panel and keeps it in step with the database. An observation brings the row
 * to deliver(), which offers title and notes to their edit buffers and passes the row to the
 * sections. Edits go back on a typing pause, on submitting the title, when the focus leaves a
 * field, and together through saveCurrentEdits() before the task changes or when the sidebar asks.
 * Showing the panel installs its event monitors and hiding it removes them. The pickers share a
 * few members that settle where the keyboard goes after one closes.
 */
#include "detail/DetailPanelView.h"

#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Popover.h"
#include "design/Shortcuts.h"
#include "design/Surfaces.h"
#include "detail/DetailEditBuffer.h"
#include "detail/DetailMarkerCompletion.h"
#include "detail/DetailMetadataFooter.h"
#include "detail/DetailNotesSection.h"
#include "detail/DetailPickerTriggers.h"
#include "detail/DetailTexts.h"
#include "detail/DetailTitleField.h"
#include "detail/DetailTitleRow.h"
#include "menus/ContextMenuContent.h"
#include "menus/ShareIntroPopover.h"
#include "models/ActivityLog.h"
#include "models/TaskHome.h"
#include "models/WendrilTask.h"
#include "pickers/DeadlinePickerView.h"
#include "pickers/GoalPickerView.h"
#include "pickers/MovePickerView.h"
#include "pickers/PickerFrame.h"
#include "pickers/RepeatPickerView.h"
#include "pickers/SchedulePickerView.h"
#include "pickers/SharedCalendarView.h"
#include "rows/WaitingPickerView.h"
#include "sql/Database.h"
#include "sql/DatabaseError.h"
#include "sql/DatabaseWriter.h"
#include "state/SelectionState.h"
#include "state/SessionStatus.h"
#include "state/SidebarState.h"
#include "stores/TaskStore.h"
#include "utilities/HostWindow.h"
#include "viewlogic/TaskMenuAvailability.h"
#include "viewlogic/ToastManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::detail {

Q_LOGGING_CATEGORY(logDetailDatabase, "wendril.app.DB")

using namespace design;

namespace {

// Shift is left out on purpose: a key pressed with Shift alone still reaches the arrow handling in
// handleKey().
constexpr Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

QString trimmed(const QString& text)
{
    return text.trimmed();
}

}  // namespace

DetailPanelView::DetailPanelView(const Sources& sources, DesignContext& context, const QString& taskId, QWidget* parent)
    : QWidget(parent)
    , sources_(sources)
    , context_(context)
    , taskId_(taskId)
    , title_(new DetailEditBuffer(DetailEditBuffer::Kind::Title, this))
{
    setObjectName(QStringLiteral("DetailPanelView"));
    setAccessibleName(QStringLiteral("Task details"));
    openURL = [this](const QUrl& url) { design::openLink(this, url); };
    build();
    title_->onPause = [this] {
        // A marker still being typed is not saved yet.
        if (markers_->autocomplete().isOpen())
            return;
        // A pause on an empty title must not bring the old one back while the user is about to
        // type another, hence false.
        commitTitle(false);
    };
    // Comes last, because deliver() uses the widgets build() makes.
    startObservingTask();
}

DetailPanelView::~DetailPanelView()
{
    // A panel destroyed while on screen cleans up here: once the base destructor runs, this
    // class's hideEvent() is no longer called.
    if (appeared_)
        disappeared();
    disconnect(focusWatch_);
}

DetailEditBuffer& DetailPanelView::notesBuffer() const
{
    return notes_->buffer();
}

QWidget* DetailPanelView::firstStop() const
{
    // Until a row is there the spinner page shows, so there is no title to stop at.
    if (!task_ || !titleRow_->isVisible())
        return nullptr;
    QWidget* stop = titleRow_->titleStop();
    return stop && stop->isVisible() ? stop : nullptr;
}

DetailTitleField* DetailPanelView::titleField() const
{
    return titleRow_->titleField();
}

editor::NotesNSTextView* DetailPanelView::notesEditor() const
{
    return notes_->editor();
}

void DetailPanelView::build()
{
    pages_ = new QStackedLayout(this);
    pages_->setContentsMargins(0, 0, 0, 0);

    // While no row is there: the spinner in the middle.
    auto* waiting = new QWidget(this);
    auto* waitingColumn = new QVBoxLayout(waiting);
    waitingColumn->addStretch(1);
    auto* spinner = new Spinner(context_, context_.roleColor(&ThemePalette::textTertiary), waiting);
    waitingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    waitingColumn->addStretch(1);
    // The order of the two pages matters: deliver() picks them by index, 0 for the spinner and 1
    // for the task.
    pages_->addWidget(waiting);

    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    const DetailTitleRow::Sources rowSources{sources_.properties.tasks, sources_.sidebar, sources_.selection, sources_.status};
    titleRow_ = new DetailTitleRow(rowSources, context_, [this] {
        if (!task_)
            return;
        // Built anew for each click, so its actions fit the row now on show. Deleting on close
        // keeps used menus from piling up under the panel.
        QMenu* menu = makeActionsMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAbstractButton* actions = titleRow_->actionsButton();
        menu->popup(actions->mapToGlobal(QPoint(0, actions->height())));
    }, page);
    DetailTitleField* titleField = titleRow_->titleField();
    titleField->onEdit = [this](const QString& text) {
        title_->edit(text);
        markers_->refresh();
    };
    titleField->onSubmit = [this] {
        // Stops the typing timer, since the title is saved right here.
        title_->cancelPause();
        keyboard_->focusNotes();
        // The caret goes where the user can see it.
        if (notes_->editor()->hasFocus())
            middle_->ensureWidgetVisible(notes_->editor(), 0, 0);
        // Moving the focus may already have saved the title through focusMoved(); then no unsaved
        // edit is left and this returns at once. It does the work when the focus could not move to
        // the notes.
        commitTitle(true);
    };
    column->addWidget(titleRow_);

    middle_ = new QScrollArea(page);
    middle_->setObjectName(QStringLiteral("detailMiddle"));
    middle_->setFrameShape(QFrame::NoFrame);
    middle_->setWidgetResizable(true);
    middle_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    middle_->viewport()->setAutoFillBackground(false);
    // The scroll area itself takes no focus; the widgets inside it still can.
    middle_->setFocusPolicy(Qt::NoFocus);
    auto* inside = new QWidget(middle_);
    auto* insideColumn = new QVBoxLayout(inside);
    insideColumn->setContentsMargins(0, 0, 0, 0);
    insideColumn->setSpacing(0);
    properties_ = new DetailPropertiesSection(sources_.properties, context_, [this](DetailPicker picker) { presentPicker(picker); }, inside);
    insideColumn->addWidget(properties_);
    shareIntro_ = new menus::ShareIntroHost(sources_.properties.sharing, context_, properties_, this);
    // The fit waits one turn, so the new rows are in place before their size hint is read.
    connect(properties_, &DetailPropertiesSection::rebuilt, this, [this] { QTimer::singleShot(0, this, &DetailPanelView::fitNotesHeight); });

    const DetailNotesSection::Sources notesSources{sources_.properties.tasks, sources_.properties.db,
        sources_.properties.toasts, sources_.pendingEdits, sources_.noteFiles, sources_.commentFiles, sources_.noteFileOpener};
    // Looks openURL up at each click, so a handler assigned later works for the notes and the
    // footer too.
    const auto open = [this](const QUrl& url) {
        if (openURL)
            openURL(url);
    };
    notes_ = new DetailNotesSection(notesSources, context_, taskId_, open, inside);
    connect(notes_, &DetailNotesSection::linesChanged, this, &DetailPanelView::fitNotesHeight);
    insideColumn->addWidget(notes_);
    insideColumn->addStretch(1);
    middle_->setWidget(inside);
    // setWidget turns the fill back on; the card shows through instead.
    inside->setAutoFillBackground(false);
    // The only stretching part of the column: the middle takes the height the title row and the
    // footer leave, and scrolls within it.
    column->addWidget(middle_, 1);

    footer_ = new DetailMetadataFooter(sources_.integrations, sources_.properties.db, sources_.properties.clock,
        sources_.properties.calendar, context_, open, page);
    column->addWidget(footer_);
    pages_->addWidget(page);

    markers_ = new DetailMarkerCompletion({sources_.properties.db, sources_.properties.followUps}, context_, *titleField,
        *title_, *titleRow_, *this);
    // The keyboard path reaches the panel only through these callbacks. Each one asks for the
    // state at the time of the call, so rebuilt property rows and a changed popover are seen.
    DetailKeyboardPath::Pickers pickers{[this](DetailPicker picker) { presentPicker(picker); }, [this] { closePicker(); },
        [this](DetailPicker picker) { return presented_ == picker; },
        [this](const QWidget* widget) -> std::optional<DetailPicker> {
            // Finds the picker a widget belongs to by comparing it with each picker's anchor.
            // Testing for null first keeps a null widget from matching a picker that has no row at
            // the moment.
            for (const DetailPicker picker : {DetailPicker::Move, DetailPicker::When, DetailPicker::Deadline,
                     DetailPicker::Repeat, DetailPicker::Goal, DetailPicker::Waiting})
                if (widget && properties_->anchor(picker) == widget)
                    return picker;
            return std::nullopt;
        },
        [this] { return titleRow_->readOnlyTitle(); },
        [this](DetailKeyboardPath::Field field) -> QWidget* {
            switch (field) {
            case DetailKeyboardPath::Field::Checkbox: return titleRow_->checkbox();
            case DetailKeyboardPath::Field::Pemmo: return titleRow_->pemmoButton();
            case DetailKeyboardPath::Field::Actions: return titleRow_->actionsButton();
            case DetailKeyboardPath::Field::Close: return titleRow_->closeButton();
            default: return nullptr;
            }
        },
        [this] { return properties_->drawnPickers(); }, [this]() -> QWidget* { return popover_; }};
    keyboard_ = new DetailKeyboardPath(*titleField, *notes_, std::move(pickers), this);
    triggers_ = new DetailPickerTriggers(sources_.menus, sources_.sidebar, [this](DetailPicker picker) { presentPicker(picker); },
        [this] { keyboard_->focusTitle(); }, this);

    titleField->installEventFilter(this);
    // The viewport is watched rather than the panel, because its size also changes when the title
    // or footer grows or a scroll bar comes.
    middle_->viewport()->installEventFilter(this);
    utilities::dropsTextUndoOnDisappear(titleField, titleField->document());
}

bool DetailPanelView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == titleField() && event->type() == QEvent::Resize) || (watched == middle_->viewport() && event->type() == QEvent::Resize)) {
        // The marker list is placed against the title at once, while the notes wait a turn for the
        // layout to settle. The event itself goes on to its widget.
        markers_->place();
        QTimer::singleShot(0, this, &DetailPanelView::fitNotesHeight);
    }
    return QWidget::eventFilter(watched, event);
}

void DetailPanelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // However long the title, the properties and the notes below it stay
    // on the panel: the title takes at most a third of its height.
    titleField()->setHeightCap(height() / 3);
    // Placed again after the new cap, which may have changed the title's height.
    markers_->place();
}

// --- Appearing and going away ------------------------------------------------

void DetailPanelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when the window is minimized or restored,
    // and do not count as appearing. The flag keeps the monitors from being installed twice.
    if (!event->spontaneous() && !appeared_)
        appeared();
}

void DetailPanelView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous() && appeared_)
        disappeared();
}

void DetailPanelView::appeared()
{
    appeared_ = true;
    // The constructor has started an observation already; another one begins only if that is no
    // longer active.
    if (!observation_.isActive())
        startObservingTask();
    // handleKey() answers true for a key it has used and false for one that should go on.
    keyMonitor_ = EventMonitor::keyDown([this](QKeyEvent* event, QWidget* window) { return handleKey(event, window); });
    mouseMonitor_ = EventMonitor::mouseDown([this](QMouseEvent* event, QWidget* window) {
        if (window != this->window())
            return false;
        // A click with a picker open is remembered in window coordinates, so
        // releaseTitleIfRefocused() can tell whether it fell on the title. With no picker open, a
        // click means the user chooses the focus, so the title is no longer to be released. Either
        // way the click goes on.
        if (presented_)
            closingClick_ = this->window()->mapFromGlobal(event->globalPosition().toPoint());
        else
            releaseTitleAfterPicker_ = false;
        return false;
    });
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, &DetailPanelView::focusMoved);
    // The sidebar can ask for the edits to be saved, into a task it names or, with none named,
    // into the one on show. The token is what disappeared() unregisters by.
    sources_.sidebar.registerDetailEditsFlush(flushToken_, [this](const std::optional<QString>& into) { saveCurrentEdits(into); });
    notes_->setOnScreen(true);
    triggers_->setOnScreen(true);
}

void DetailPanelView::disappeared()
{
    appeared_ = false;
    notes_->setOnScreen(false);
    triggers_->setOnScreen(false);
    sources_.sidebar.unregisterDetailEditsFlush(flushToken_);
    keyMonitor_.reset();
    mouseMonitor_.reset();
    // Goes before the picker closes, so focus changes the closing causes are not handled as moves
    // between fields.
    disconnect(focusWatch_);
    closePicker();
    titleField()->document()->clearUndoRedoStacks();
    discardDraftIfClosed();
}

void DetailPanelView::discardDraftIfClosed()
{
    // Only a panel left with both title and notes blank goes on; a text of spaces counts as blank.
    if (!trimmed(title_->text()).isEmpty() || !trimmed(notes_->buffer().text()).isEmpty())
        return;
    // The check may run after the panel is gone: it lives with the
    // session's selection, and no store goes before the selection does.
    SelectionState* selection = &sources_.selection;
    stores::TaskStore* tasks = &sources_.properties.tasks;
    const QString id = taskId_;
    QTimer::singleShot(draftDiscardDelay, selection, [selection, tasks, id] {
        // Selected again within the delay, the task stays. Otherwise the store looks at it and
        // decides whether it is an abandoned draft.
        if (selection->selectedTaskId() == id)
            return;
        tasks->discardIfAbandonedDraft(id);
    });
}

void DetailPanelView::setTaskId(const QString& taskId)
{
    if (taskId == taskId_)
        return;
    // Must run while task_ still holds the earlier row: with no target named, the edits go into
    // that row's id.
    saveCurrentEdits(std::nullopt);
    taskId_ = taskId;
    notes_->setTaskId(taskId);
    startObservingTask();
    // Otherwise undo could bring the earlier task's title into the next one.
    titleField()->document()->clearUndoRedoStacks();
}

// --- The task row and the title ----------------------------------------------

void DetailPanelView::startObservingTask()
{
    // Lets the earlier observation go before the next begins, so two of them never feed deliver()
    // side by side.
    observation_ = Observation();
    // The fetch works from its own copy of the id, since setTaskId() changes the member.
    const QString id = taskId_;
    observation_ = sources_.properties.db.dbWriter().observe<std::optional<WendrilTask>>(
        [id](Database& db) { return Records::fetchByKey<WendrilTask>(db, id); },
        [this](const std::optional<WendrilTask>& row) { deliver(row); },
        [](const DatabaseError& error) {
            qCCritical(logDetailDatabase).noquote() << QStringLiteral("DetailPanel observation error: %1").arg(error.message());
        },
        this);
}

void DetailPanelView::deliver(const std::optional<WendrilTask>& row)
{
    // Also true for a row that comes back after it was gone, because task_ was emptied in between.
    const bool isInitialLoad = !task_;
    task_ = row;
    notes_->deliver(row, isInitialLoad);
    if (!row) {
        // Without a row the spinner page returns. The title buffer is not touched, so typed text
        // is still there if the row comes back.
        shareIntro_->setTask(std::nullopt);
        pages_->setCurrentIndex(0);
        return;
    }
    // The field is loaded only when the buffer took the row's title; otherwise the text being
    // typed and its caret stay as they are.
    if (title_->offer(row->title, isInitialLoad))
        titleField()->load(title_->text());
    if (isInitialLoad) {
        // Text whose save failed as an earlier panel went away comes back
        // as an unsaved edit.
        if (auto pending = sources_.pendingEdits.take(row->id)) {
            if (pending->title) {
                title_->restoreUnsaved(*pending->title);
                titleField()->load(*pending->title);
            }
            // Put into the buffer only: notes_->refresh() below carries the text into the editor.
            // The title has no such step, so its field is loaded directly.
            if (pending->notes)
                notes_->buffer().restoreUnsaved(*pending->notes);
            sources_.properties.toasts.show(pending->message);
        }
    }
    pages_->setCurrentIndex(1);
    titleRow_->setTask(*row);
    notes_->refresh();
    properties_->setTask(*row);
    shareIntro_->setTask(*row);
    footer_->setTask(*row);
    // A new task gets the caret in its title. A title restored from a failed save is in the buffer
    // by now and prevents that.
    if (isInitialLoad && row->title.isEmpty() && title_->text().isEmpty())
        QTimer::singleShot(newTaskFocusDelay, this, [this] { keyboard_->focusTitle(); });
}

void DetailPanelView::commitTitle(bool revertIfEmpty)
{
    // Makes repeated calls harmless: after a successful save there is no unsaved edit, so a pause
    // followed by a focus change writes once.
    if (!task_ || !title_->hasUnsavedEdit())
        return;
    const QString typed = title_->text();
    // The typed text is either a title to store, no change, or neither. In the last case a stored
    // title of "Plan" comes back into the field when the focus leaves, but not on a typing pause.
    const TitleCommit::Outcome outcome = TitleCommit::resolve(typed, task_->title);
    if (const auto* save = std::get_if<TitleCommit::Save>(&outcome)) {
        if (const std::optional<QString> failure = saveTitle(task_->id, typed, save->title)) {
            // The typed text stays, the sentence shows.
            sources_.properties.toasts.show(*failure);
            return;
        }
        sources_.pendingEdits.take(task_->id);
    } else if (std::holds_alternative<TitleCommit::NoChange>(outcome)) {
        // Nothing needs writing, but the buffer has to count the typed text as saved, or the edit
        // would stay open.
        title_->committed(typed);
    } else if (revertIfEmpty) {
        title_->reset(task_->title);
        titleField()->load(task_->title);
    }
}

std::optional<QString> DetailPanelView::saveTitle(const QString& target, const QString& typed, const QString& title)
{
    // Read before committed() below moves the buffer's starting point on to the typed text.
    const QString startedFrom = title_->lastCommitted().trimmed();
    const auto result = sources_.properties.tasks.updateTitle(target, title, ActivityLog::Actor::user);
    if (const auto* error = std::get_if<WriteError>(&result))
        return error->reason();
    title_->committed(typed);
    // The row as the save found it holds what another program wrote since
    // this edit began; the user's title stands, theirs is one click away.
    const QString found = std::get<TaskWrites::Change>(result).before.title;
    // If the edit began from A, another program wrote B and the user saves C, the row held B
    // before the save and the toast offers it. If the row still held A, or already C, there is
    // nothing to offer.
    if (found.trimmed() != startedFrom && found.trimmed() != title) {
        stores::TaskStore* tasks = &sources_.properties.tasks;
        // The toast can outlast the panel, so its action holds the store and copies of the id and
        // title, not the panel.
        sources_.properties.toasts.show(DetailTexts::titleChangedElsewhere(found), DetailTexts::useOtherTitle,
            [tasks, target, found] { tasks->updateTitle(target, found, ActivityLog::Actor::user); });
    }
    return std::nullopt;
}

void DetailPanelView::saveCurrentEdits(const std::optional<QString>& into)
{
    // A timer left running could fire after the panel has moved on and save at the wrong time.
    title_->cancelPause();
    notes_->buffer().cancelPause();
    // A named target wins over the task on show; with neither there is nowhere to save and both
    // buffers stay as they are.
    const std::optional<QString> target = into ? into : (task_ ? std::optional(task_->id) : std::nullopt);
    if (!target)
        return;
    DetailPendingEdits::Entry failed;
    if (title_->hasUnsavedEdit()) {
        const QString typed = title_->text();
        // With no row on hand the comparison falls back to the title last committed. A typed text
        // that is neither a title to store nor unchanged is left alone here, without putting the
        // old title back.
        const TitleCommit::Outcome outcome = TitleCommit::resolve(typed, task_ ? task_->title : title_->lastCommitted());
        if (const auto* save = std::get_if<TitleCommit::Save>(&outcome)) {
            if (std::optional<QString> failure = saveTitle(*target, typed, save->title)) {
                // What was typed is kept, not the resolved title, so the next panel shows the
                // user's own text. The notes are still saved below.
                failed.title = typed;
                failed.message = std::move(*failure);
            }
        } else if (std::holds_alternative<TitleCommit::NoChange>(outcome)) {
            title_->committed(typed);
        }
    }
    notes_->flushInto(*target, failed);
    if (failed.title || failed.notes) {
        // The text stays with its task; the next panel for it starts from it.
        sources_.pendingEdits.keep(*target, failed);
        sources_.properties.toasts.show(failed.message);
    } else {
        // Everything went through, so a text kept from an earlier failure must not come back
        // later.
        sources_.pendingEdits.take(*target);
    }
}

// --- Focus, keys and pickers -------------------------------------------------

std::optional<DetailPanelView::Field> DetailPanelView::focusedField() const
{
    return keyboard_->focusedField();
}

void DetailPanelView::focusMoved(QWidget* old, QWidget* now)
{
    Q_UNUSED(old);
    Q_UNUSED(now);
    const std::optional<Field> field = focusedField();
    // A focus change inside the notes editor (its viewport) is no move.
    if (field == lastField_)
        return;
    // lastField_ moves on before anything is saved, so a focus change set off by the saving is
    // compared with the new field.
    const std::optional<Field> previous = lastField_;
    lastField_ = field;
    if (previous == Field::Title) {
        title_->cancelPause();
        // Leaving the title saves at once instead of waiting for the pause, and puts the stored
        // title back if the field was left empty.
        commitTitle(true);
        markers_->close();
    }
    if (previous == Field::Description) {
        notes_->buffer().cancelPause();
        notes_->commit();
    }
    // After a picker closed, the focus may return to the title without the user asking. That case
    // is undone on the next turn, when the focus change is complete; a move to another field ends
    // the wait.
    if (field && releaseTitleAfterPicker_ && !presented_) {
        if (field == Field::Title)
            QTimer::singleShot(0, this, &DetailPanelView::releaseTitleIfRefocused);
        else
            releaseTitleAfterPicker_ = false;
    }
}

bool DetailPanelView::handleKey(QKeyEvent* event, QWidget* window)
{
    // Tab in a picker that Tab opened goes through its controls and on
    // round, but for a Tab in a page of the picker's own controls that
    // keeps it (the custom repeat editor).
    if (popover_ && window == popover_ && keyboard_->cycleStop()
        && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        && !Popover::tabStaysAt(QApplication::focusWidget())) {
        keyboard_->cycleInPicker(event->key() == Qt::Key_Backtab || event->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    }
    // Keys for other windows, an open picker's included, are left alone from here on.
    if (window != this->window() || !isVisible())
        return false;
    // The first key after a picker closed settles the matter now and does not wait for the timer.
    // After that, the title may keep the focus.
    if (releaseTitleAfterPicker_ && !presented_) {
        releaseTitleIfRefocused();
        releaseTitleAfterPicker_ = false;
    }
    const int key = event->key();
    // Comes before Tab and the arrows, so the marker completion has the first use of them.
    if (markers_->handleKey(key))
        return true;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // With the focus in none of the panel's fields, Tab keeps its usual meaning in the window.
        if (!focusedField())
            return false;
        keyboard_->cycleFocus(key == Qt::Key_Backtab || event->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    }
    // With Control, Alt or Meta held, only the one shortcut below is used and the rest goes on, so
    // such a key never walks the fields.
    if (event->modifiers() & commandKeys) {
        if (QKeySequence(event->keyCombination()) == Shortcuts::keys(ShortcutId::OpenPemmo) && sources_.status.isPemmoEnabled()) {
            sources_.sidebar.openPemmo();
            return true;
        }
        return false;
    }
    return keyboard_->handleArrow(key);
}

void DetailPanelView::presentPicker(DetailPicker picker)
{
    if (!task_)
        return;
    // A property without a row on show has no anchor, and then its picker does not open.
    QWidget* anchor = properties_->anchor(picker);
    if (!anchor)
        return;
    // Has to come before presented_ and popover_ are set below, since it clears both.
    closePicker();
    // Taking the focus from the title or notes also saves their unsaved edit, through
    // focusMoved().
    keyboard_->clearFieldFocus();
    middle_->ensureWidgetVisible(anchor);
    // Forgets how the previous picker closed, so an old click or a pending release of the title
    // cannot act on this one.
    releaseTitleAfterPicker_ = false;
    closingClick_.reset();
    keyboard_->forgetStop();
    presented_ = picker;
    const WendrilTask task = *task_;
    popover_ = pickers::presentPicker(context_, anchor, [this, picker, task](std::function<void()> dismiss) -> QWidget* {
        switch (picker) {
        case DetailPicker::Move:
            return new pickers::MovePickerView(
                sources_.move, context_, task, std::move(dismiss));
        case DetailPicker::When:
            return new pickers::SchedulePickerView(
                sources_.dates, context_, task, std::move(dismiss));
        case DetailPicker::Deadline:
            return new pickers::DeadlinePickerView(
                sources_.dates, context_, task, std::move(dismiss));
        case DetailPicker::Repeat:
            return new pickers::RepeatPickerView(
                sources_.properties.recurrence, sources_.dates.days, context_, task, std::move(dismiss));
        case DetailPicker::Goal:
            return new pickers::GoalPickerView(
                sources_.properties.goals, sources_.properties.tasks, context_, task, std::move(dismiss));
        case DetailPicker::Waiting:
            break;
        }
        // Waiting leaves the switch and ends up here, so the builder has a view to return for each
        // picker.
        return new rows::WaitingPickerView(sources_.properties.followUps, sources_.taskActions,
            sources_.dates.days, context_, task, std::move(dismiss));
    }, picker == DetailPicker::Goal ? design::DSShadow::elevated() : Popover::defaultShadow());
    // The rows stay out of the window's Tab chain, the panel walks them itself.
    popover_->setAnchorTakesKeyboard(true);
    const QPointer<Popover> shown = popover_;
    const QPointer<QWidget> opener = anchor;
    connect(popover_, &Popover::closed, this, [this, shown, opener] {
        // closePicker() clears popover_ before it hides the popover, and another picker may be up
        // by now. In both cases this close is no longer the panel's concern, and the focus and
        // state stay untouched.
        if (popover_ != shown)
            return;
        // Closed by its keys or a choice, every picker gives the keyboard
        // back to its property row, where the panel's Tab cycle goes on; a
        // click elsewhere keeps what it gave the keyboard to.
        if (opener && opener->isVisible() && !closingClick_)
            opener->setFocus(Qt::PopupFocusReason);
        presented_.reset();
        popover_ = nullptr;
        keyboard_->forgetStop();
        // From here until the next turn, the next key or a click, focus that lands on the title by
        // itself is given up again.
        releaseTitleAfterPicker_ = true;
        QTimer::singleShot(0, this, &DetailPanelView::releaseTitleIfRefocused);
    });
}

Popover* DetailPanelView::pickerPopover() const
{
    return popover_;
}

void DetailPanelView::closePicker()
{
    if (QPointer<Popover> open = popover_) {
        // Cleared before hide(), so the handler for closed finds another popover_ and does not
        // hand the focus to the property row. The local pointer keeps hold of the popover
        // meanwhile.
        popover_ = nullptr;
        presented_.reset();
        keyboard_->forgetStop();
        open->hide();
    }
}

void DetailPanelView::releaseTitleIfRefocused()
{
    if (!releaseTitleAfterPicker_ || presented_)
        return;
    DetailTitleField* field = titleField();
    if (!field->hasFocus())
        return;
    releaseTitleAfterPicker_ = false;
    // Takes the click out as it is read, so it counts for one release only.
    const std::optional<QPoint> click = std::exchange(closingClick_, std::nullopt);
    if (click) {
        const QPoint inField = field->mapFrom(window(), *click);
        // The click that closed the picker fell on the title, so the user wants to edit it: the
        // focus stays and the caret goes to the clicked place. Any other focus on the title is
        // cleared below.
        if (field->rect().contains(inField)) {
            field->setTextCursor(field->cursorForPosition(field->viewport()->mapFrom(field, inField)));
            return;
        }
    }
    field->clearFocus();
}

// --- Layout --------------------------------------------------------------------

void DetailPanelView::fitNotesHeight()
{
    // The 28 equals the 16 above and 12 below in the margins of the notes section, so the two have
    // to change together. A viewport of 700 with properties of 172 leaves the notes 500. A small
    // or negative result is fine, as fitEditor() raises it to its minimum.
    notes_->fitEditor(middle_->viewport()->height() - properties_->sizeHint().height() - 28, middle_->viewport()->width());
}

// --- The actions menu ----------------------------------------------------------

menus::ContextMenuActions DetailPanelView::detailPanelActions(const WendrilTask& task)
{
    // Starts from the standard actions and then replaces or clears those that differ in the panel.
    menus::ContextMenuActions a = menus::ContextMenuActions::standard(task, sources_.session);
    const bool open = !task.completed && !task.canceled && !task.archived && !task.trashedAt;
    // An action may run after the panel is gone; the guarded pointer turns it into nothing.
    const QPointer<DetailPanelView> panel(this);
    const auto picker = [panel](DetailPicker which) -> menus::MenuAction {
        return [panel, which] {
            if (panel)
                panel->presentPicker(which);
        };
    };
    // The panel's own rows take the pickers.
    a.onWhen = open ? picker(DetailPicker::When) : nullptr;
    a.onMove = open ? picker(DetailPicker::Move) : nullptr;
    a.onDeadline = open ? picker(DetailPicker::Deadline) : nullptr;
    // Repeating asks for more than an open task: it must not be a note, and the task's home must
    // not refuse a repeat rule.
    a.onRepeat = open && !task.isNote() && !TaskHome::answerFor(TaskHome::Field::RepeatRule, task).isRefused()
        ? picker(DetailPicker::Repeat)
        : nullptr;
    // Does not look at open: canWait() alone decides here.
    a.onWaitingOn = TaskPropertyLayout::canWait(task) ? picker(DetailPicker::Waiting) : nullptr;
    a.onChaseAgain = nullptr;
    stores::TaskStore* tasks = &sources_.properties.tasks;
    // Holds the store and a copy of the task, so it works without the panel. Just one of the two
    // entries below gets it, depending on whether the task is completed.
    const menus::MenuAction toggle = [tasks, task] { tasks->toggleComplete(task, ActivityLog::Actor::user); };
    a.onMarkCompleted = task.completed ? nullptr : toggle;
    a.onUncomplete = task.completed ? toggle : nullptr;
    if (task.canceled)
        a.onMarkCancelled = nullptr;
    if (!open) {
        a.onToday = nullptr;
        a.onThisEvening = nullptr;
        a.onSomeday = nullptr;
    }
    // With neither a planned date nor someday set, there is no schedule to clear.
    if (!task.plannedAt && !task.someday)
        a.onClearSchedule = nullptr;
    // Cleared whatever the standard set holds, so the panel's menu carries no handler or label for
    // these.
    a.onUnarchive = nullptr;
    a.onRemoveFromParent = nullptr;
    a.parentName.reset();
    a.onOpenInIntegration = nullptr;
    a.integrationName.reset();
    a.bringAllLabel.reset();
    a.onBringAll = nullptr;
    a.onDropLeftover = nullptr;
    return a;
}

QMenu* DetailPanelView::makeActionsMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("detailActionsMenu"));
    menu->setAccessibleName(QStringLiteral("Task actions"));
    // Without a task the menu is returned empty. It belongs to the given parent; deleting it
    // earlier is up to the caller, as the title row's button does.
    if (task_)
        menus::ContextMenuContent(*task_, detailPanelActions(*task_), menus::ContextMenuStyle::Full).build(*menu, &context_);
    return menu;
}

}  // namespace wendril::detail
