#include "detail/DetailPanelView.h"

#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "design/Popover.h"
#include "design/Shortcuts.h"
#include "design/Tooltip.h"
#include "detail/DetailEditBuffer.h"
#include "detail/DetailMetadataFooter.h"
#include "detail/DetailPropertiesSection.h"
#include "detail/DetailTexts.h"
#include "detail/DetailTitleField.h"
#include "editor/NotesNSTextView.h"
#include "menus/ContextMenuContent.h"
#include "menus/ShareIntroPopover.h"
#include "models/ActivityLog.h"
#include "models/Goal.h"
#include "models/ProjectPlacement.h"
#include "models/TaskHome.h"
#include "models/TaskMarkers.h"
#include "models/WendrilTask.h"
#include "notes/CommentFiles.h"
#include "notes/NoteFileOpener.h"
#include "notes/NoteFileUploads.h"
#include "notes/NotesPalette.h"
#include "pickers/DeadlinePickerView.h"
#include "pickers/GoalPickerView.h"
#include "pickers/MovePickerView.h"
#include "pickers/PickerFrame.h"
#include "pickers/RepeatPickerView.h"
#include "pickers/SchedulePickerView.h"
#include "pickers/SharedCalendarView.h"
#include "projects/CommentFilesRow.h"
#include "projects/NoteUploadStatusLine.h"
#include "rows/CheckboxView.h"
#include "rows/NoteIconView.h"
#include "rows/WaitingPickerView.h"
#include "services/IntegrationLinks.h"
#include "sql/Database.h"
#include "sql/DatabaseError.h"
#include "sql/DatabaseWriter.h"
#include "state/AppState.h"  // the assistant switch only
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "stores/FollowUpStore.h"
#include "stores/TaskStore.h"
#include "utilities/HostWindow.h"
#include "viewlogic/TaskMenuAvailability.h"
#include "viewlogic/ToastManager.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace wendril::detail {

Q_LOGGING_CATEGORY(logDetailDatabase, "wendril.app.DB")

using namespace design;

namespace {

constexpr Qt::KeyboardModifiers commandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// The read-only title of a task whose app refuses title edits here.
class ReadOnlyTitle : public ElidedLabel {
public:
    using ElidedLabel::ElidedLabel;
};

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
    , notes_(new DetailEditBuffer(DetailEditBuffer::Kind::Notes, this))
{
    setObjectName(QStringLiteral("DetailPanelView"));
    setAccessibleName(QStringLiteral("Task details"));
    openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    build();
    title_->onPause = [this] {
        // A marker still being typed is not saved yet.
        if (marker_.isOpen())
            return;
        commitTitle(false);
    };
    notes_->onPause = [this] { commitDescription(); };
    watchTriggers();
    connect(&sources_.session.session(), &SessionStatus::isPemmoEnabledChanged, this, [this] { pemmo_->setVisible(sources_.session.session().isPemmoEnabled()); });
    startObservingTask();
}

DetailPanelView::~DetailPanelView()
{
    if (appeared_)
        disappeared();
    disconnect(focusWatch_);
}

QAbstractButton* DetailPanelView::pemmoButton() const
{
    return pemmo_;
}

QAbstractButton* DetailPanelView::actionsButton() const
{
    return actions_;
}

QAbstractButton* DetailPanelView::closeButton() const
{
    return close_;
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
    pages_->addWidget(waiting);

    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    titleRow_ = new QWidget(page);
    titleRow_->setObjectName(QStringLiteral("detailTitleRow"));
    auto* row = new QHBoxLayout(titleRow_);
    row->setContentsMargins(20, 0, 20, 12);
    row->setSpacing(8);
    leading_ = new QWidget(titleRow_);
    // The glyph sits on the title's first line.
    const int glyphTop = std::max(0, (QFontMetrics(DSFont::xlSemibold()).height() - 16) / 2);
    leading_->setFixedSize(16, 16 + glyphTop);
    new QHBoxLayout(leading_);
    leading_->layout()->setContentsMargins(0, glyphTop, 0, 0);
    row->addWidget(leading_, 0, Qt::AlignTop);
    titleColumn_ = new QVBoxLayout;
    titleColumn_->setSpacing(4);
    titleField_ = new DetailTitleField(context_, titleRow_);
    titleField_->onEdit = [this](const QString& text) {
        title_->edit(text);
        refreshMarkerAutocomplete();
    };
    titleField_->onSubmit = [this] {
        title_->cancelPause();
        focusNotes();
        commitTitle(true);
    };
    titleColumn_->addWidget(titleField_);
    auto* readOnly = new ReadOnlyTitle(QString(), DSFont::xlSemibold(), [this] {
        const bool finished = task_ && (task_->completed || task_->canceled);
        return context_.color(finished ? context_.palette().textTertiary : context_.palette().textPrimary);
    }, titleRow_);
    readOnly->setMaxLines(12);
    readOnly->hide();
    readOnlyTitle_ = readOnly;
    titleColumn_->addWidget(readOnlyTitle_);
    row->addLayout(titleColumn_, 1);
    row->addSpacing(8);

    auto* icons = new QHBoxLayout;
    icons->setSpacing(4);
    pemmo_ = new SymbolButton(QStringLiteral("sparkle"), 16, context_.roleColor(&ThemePalette::textSecondary), titleRow_);
    pemmo_->setAccessibleName(QStringLiteral("Switch to Pemmo AI"));
    tooltip(pemmo_, QStringLiteral("Ask Pemmo"), ShortcutId::OpenPemmo);
    iconButtonHover(pemmo_, context_);
    pemmo_->setVisible(sources_.session.session().isPemmoEnabled());
    connect(pemmo_, &QAbstractButton::clicked, this, [this] { sources_.sidebar.openPemmo(); });
    icons->addWidget(pemmo_);
    actions_ = new SymbolButton(QStringLiteral("ellipsis"), 16, context_.roleColor(&ThemePalette::textSecondary), titleRow_);
    actions_->setFixedSize(28, 28);
    actions_->setAccessibleName(QStringLiteral("Task actions menu"));
    tooltip(actions_, QStringLiteral("More Actions"));
    menuIconButtonHover(actions_, context_);
    connect(actions_, &QAbstractButton::clicked, this, [this] {
        if (!task_)
            return;
        QMenu* menu = makeActionsMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(actions_->mapToGlobal(QPoint(0, actions_->height())));
    });
    icons->addWidget(actions_);
    close_ = new SymbolButton(QStringLiteral("xmark"), 14, context_.roleColor(&ThemePalette::textSecondary), titleRow_);
    close_->setAccessibleName(QStringLiteral("Deselect task"));
    tooltip(close_, QStringLiteral("Close"), ShortcutId::DeselectTask);
    iconButtonHover(close_, context_);
    connect(close_, &QAbstractButton::clicked, this, [this] { sources_.selection.deselectTask(); });
    icons->addWidget(close_);
    for (QWidget* icon : {static_cast<QWidget*>(pemmo_), static_cast<QWidget*>(actions_), static_cast<QWidget*>(close_)})
        icon->setFocusPolicy(Qt::NoFocus);
    row->addLayout(icons);
    row->setAlignment(icons, Qt::AlignTop);
    column->addWidget(titleRow_);

    middle_ = new QScrollArea(page);
    middle_->setObjectName(QStringLiteral("detailMiddle"));
    middle_->setFrameShape(QFrame::NoFrame);
    middle_->setWidgetResizable(true);
    middle_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    middle_->viewport()->setAutoFillBackground(false);
    middle_->setFocusPolicy(Qt::NoFocus);
    auto* inside = new QWidget(middle_);
    auto* insideColumn = new QVBoxLayout(inside);
    insideColumn->setContentsMargins(0, 0, 0, 0);
    insideColumn->setSpacing(0);
    properties_ = new DetailPropertiesSection(sources_.properties, context_, [this](DetailPicker picker) { presentPicker(picker); }, inside);
    insideColumn->addWidget(properties_);
    shareIntro_ = new menus::ShareIntroHost(sources_.properties.sharing, context_, properties_, this);
    connect(properties_, &DetailPropertiesSection::rebuilt, this, [this] { QTimer::singleShot(0, this, &DetailPanelView::fitNotesHeight); });

    notesSection_ = new QWidget(inside);
    notesSection_->setObjectName(QStringLiteral("detailNotes"));
    auto* notesColumn = new QVBoxLayout(notesSection_);
    notesColumn->setContentsMargins(15, 16, 20, 12);
    notesColumn->setSpacing(0);
    projects::NotesTextView::Inputs notesInputs;
    notesInputs.placeholder = QStringLiteral("Notes");
    notesView_ = new projects::NotesTextView(context_, notesInputs, &notesHandle_, notesSection_);
    notesEditor_ = notesView_->editor();
    notesEditor_->setAccessibleName(QStringLiteral("Notes"));
    notesEditor_->setFrameShape(QFrame::NoFrame);
    notesView_->onTextChange = [this](const QString& text) {
        if (loadingNotes_ || !notesEditable())
            return;
        notes_->edit(text);
    };
    notesView_->onCompositionEnd = [this] {
        if (notesEditable())
            notesCompositionEnded();
    };
    notesView_->onOpenFileReference = [this](const FileReference& reference) { openFileReference(reference); };
    notesEditor_->onOpenURL = [this](const QUrl& url) {
        if (openURL)
            openURL(url);
    };
    notesColumn->addWidget(notesView_);
    uploadLine_ = new projects::NoteUploadStatusLine(context_, sources_.noteFiles, taskId_, notesSection_);
    uploadLine_->setContentsMargins(5, 8, 0, 0);
    uploadLine_->hide();
    notesColumn->addWidget(uploadLine_);
    commentFiles_ = new projects::CommentFilesRow(context_, [this](const FileReference& reference) { openFileReference(reference); }, notesSection_);
    commentFiles_->setContentsMargins(5, 8, 0, 0);
    commentFiles_->hide();
    notesColumn->addWidget(commentFiles_);
    connect(&sources_.noteFiles, &NoteFileUploads::uploadsChanged, this, &DetailPanelView::refreshNotesExtras);
    connect(&sources_.commentFiles, &CommentFiles::changed, this, [this](const QString& id) {
        if (id == taskId_)
            refreshNotesExtras();
    });
    insideColumn->addWidget(notesSection_);
    insideColumn->addStretch(1);
    middle_->setWidget(inside);
    // setWidget turns the fill back on; the card shows through instead.
    inside->setAutoFillBackground(false);
    column->addWidget(middle_, 1);

    footer_ = new DetailMetadataFooter(
        sources_.integrations, sources_.properties.db, sources_.properties.clock, sources_.properties.calendar, context_,
        [this](const QUrl& url) {
            if (openURL)
                openURL(url);
        },
        page);
    column->addWidget(footer_);
    pages_->addWidget(page);

    markerList_ = new rows::MarkerAutocompleteList(context_, false,
        [this](const MarkerSuggestions::Item& item) { pickMarker(item); }, this);
    markerList_->hide();

    titleField_->installEventFilter(this);
    middle_->viewport()->installEventFilter(this);
    utilities::dropsTextUndoOnDisappear(titleField_, titleField_->document());
}

bool DetailPanelView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == titleField_ && event->type() == QEvent::Resize) || (watched == middle_->viewport() && event->type() == QEvent::Resize)) {
        placeMarkerList();
        QTimer::singleShot(0, this, &DetailPanelView::fitNotesHeight);
    }
    return QWidget::eventFilter(watched, event);
}

void DetailPanelView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeMarkerList();
}

// --- Appearing and going away ------------------------------------------------

void DetailPanelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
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
    if (!observation_.isActive())
        startObservingTask();
    keyMonitor_ = EventMonitor::keyDown([this](QKeyEvent* event, QWidget* window) { return handleKey(event, window); });
    mouseMonitor_ = EventMonitor::mouseDown([this](QMouseEvent* event, QWidget* window) {
        if (window != this->window())
            return false;
        if (presented_)
            closingClick_ = this->window()->mapFromGlobal(event->globalPosition().toPoint());
        else
            releaseTitleAfterPicker_ = false;
        return false;
    });
    focusWatch_ = connect(qApp, &QApplication::focusChanged, this, &DetailPanelView::focusMoved);
    sources_.sidebar.registerDetailEditsFlush(flushToken_, [this](const std::optional<QString>& into) { saveCurrentEdits(into); });
    refreshCommentFiles();
    QTimer::singleShot(pickerTriggerDelay, this, &DetailPanelView::checkPendingPickerTriggers);
}

void DetailPanelView::disappeared()
{
    appeared_ = false;
    commentFilesFor_.reset();
    sources_.sidebar.unregisterDetailEditsFlush(flushToken_);
    keyMonitor_.reset();
    mouseMonitor_.reset();
    disconnect(focusWatch_);
    closePicker();
    titleField_->document()->clearUndoRedoStacks();
    discardDraftIfClosed();
}

void DetailPanelView::discardDraftIfClosed()
{
    if (!trimmed(title_->text()).isEmpty() || !trimmed(notes_->text()).isEmpty())
        return;
    // The check may run after the panel is gone: it lives with the
    // session's selection, and no store goes before the selection does.
    SelectionState* selection = &sources_.selection;
    stores::TaskStore* tasks = &sources_.properties.tasks;
    const QString id = taskId_;
    QTimer::singleShot(draftDiscardDelay, selection, [selection, tasks, id] {
        if (selection->selectedTaskId() == id)
            return;
        tasks->discardIfAbandonedDraft(id);
    });
}

void DetailPanelView::setTaskId(const QString& taskId)
{
    if (taskId == taskId_)
        return;
    saveCurrentEdits(std::nullopt);
    taskId_ = taskId;
    startObservingTask();
    titleField_->document()->clearUndoRedoStacks();
}

// --- The task row and the buffers --------------------------------------------

void DetailPanelView::startObservingTask()
{
    observation_ = Observation();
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
    if (!row) {
        task_.reset();
        shareIntro_->setTask(std::nullopt);
        pages_->setCurrentIndex(0);
        return;
    }
    const bool isInitialLoad = !task_;
    task_ = row;
    if (title_->offer(row->title, isInitialLoad))
        titleField_->load(title_->text());
    adoptStoredNotes(row->description.value_or(QString()), isInitialLoad);
    if (isInitialLoad) {
        // Text whose save failed as an earlier panel went away comes back
        // as an unsaved edit.
        if (auto pending = sources_.pendingEdits.take(row->id)) {
            if (pending->title) {
                title_->restoreUnsaved(*pending->title);
                titleField_->load(*pending->title);
            }
            if (pending->notes)
                notes_->restoreUnsaved(*pending->notes);
            sources_.properties.toasts.show(pending->message);
        }
    }
    pages_->setCurrentIndex(1);
    refreshTitleRow();
    refreshNotes();
    properties_->setTask(*row);
    shareIntro_->setTask(*row);
    footer_->setTask(*row);
    if (isInitialLoad && row->title.isEmpty() && title_->text().isEmpty())
        QTimer::singleShot(newTaskFocusDelay, this, [this] { focusTitle(); });
}

void DetailPanelView::refreshTitleRow()
{
    const WendrilTask& task = *task_;
    // The leading glyph: a checkbox for a task, the note mark for a note.
    QLayoutItem* item;
    while ((item = leading_->layout()->takeAt(0))) {
        delete item->widget();
        delete item;
    }
    if (task.isNote()) {
        leading_->layout()->addWidget(new rows::NoteIconView(context_, 16, leading_));
    } else {
        const rows::CheckboxState checkbox = task.completed ? rows::CheckboxState::Checked
            : task.canceled                                 ? rows::CheckboxState::Canceled
            : task.someday                                  ? rows::CheckboxState::Someday
                                                            : rows::CheckboxState::Unchecked;
        const WendrilTask shown = task;
        // The store plays the completion and records it.
        auto* box = new rows::CheckboxView(context_, checkbox, [this, shown] {
            sources_.properties.tasks.toggleComplete(shown, ActivityLog::Actor::user);
        }, rows::CheckboxStyle{}, leading_);
        box->setAccessibleName(task.completed ? QStringLiteral("Mark as not done") : QStringLiteral("Mark as done"));
        leading_->layout()->addWidget(box);
    }
    const bool finished = task.completed || task.canceled;
    const bool editable = TaskHome::canEdit(TaskHome::Field::Title, task);
    titleField_->setVisible(editable);
    titleField_->setFinished(finished);
    readOnlyTitle_->setVisible(!editable);
    auto* readOnly = static_cast<ElidedLabel*>(readOnlyTitle_);
    QFont font = DSFont::xlSemibold();
    font.setStrikeOut(finished);
    readOnly->setFont(font);
    readOnly->setText(task.title);
    readOnly->setAccessibleName(task.title);
}

bool DetailPanelView::notesEditable() const
{
    return task_ && TaskHome::canEdit(TaskHome::Field::Notes, *task_);
}

void DetailPanelView::refreshNotes()
{
    const QString stored = task_->description.value_or(QString());
    const bool editable = notesEditable();
    const bool notesShown = editable || !stored.trimmed().isEmpty();
    // The section coming back on screen fetches the comments' files again.
    if (notesShown && notesSection_->isHidden())
        commentFilesFor_.reset();
    notesSection_->setVisible(notesShown);
    pushNotes();
    uploadLine_->setTaskId(task_->id);
    refreshCommentFiles();
    refreshNotesExtras();
}

void DetailPanelView::refreshCommentFiles()
{
    // Once for each task shown, and again each time the panel or its notes
    // come back on screen.
    if (!task_ || !appeared_ || notesSection_->isHidden() || commentFilesFor_ == task_->id)
        return;
    commentFilesFor_ = task_->id;
    if (CommentFiles::applies(*task_)) {
        QCoro::Task<> refreshing = sources_.commentFiles.refresh(*task_);
        Q_UNUSED(refreshing);
    }
}

void DetailPanelView::pushNotes()
{
    if (!task_)
        return;
    const bool editable = notesEditable();
    projects::NotesTextView::Inputs inputs = notesView_->inputs();
    inputs.text = editable ? notes_->text() : task_->description.value_or(QString());
    inputs.isEditable = editable;
    inputs.isFocused = focusedField() == Field::Description;
    inputs.provider = task_->integrationProvider();
    inputs.placeholder = QStringLiteral("Notes");
    inputs.taskId = task_->id;
    inputs.files = &sources_.noteFiles;
    loadingNotes_ = true;
    notesView_->setInputs(inputs);
    loadingNotes_ = false;
}

void DetailPanelView::refreshNotesExtras()
{
    if (!task_)
        return;
    uploadLine_->setVisible(sources_.noteFiles.hasStatus(task_->id));
    const std::vector<CommentFile> files =
        CommentFiles::applies(*task_) ? sources_.commentFiles.files(task_->id) : std::vector<CommentFile>();
    commentFiles_->setFiles(files);
    commentFiles_->setVisible(!files.empty());
    QTimer::singleShot(0, this, &DetailPanelView::fitNotesHeight);
}

void DetailPanelView::openFileReference(const FileReference& reference)
{
    using Kind = FileReference::Opens::Kind;
    switch (reference.opens.kind) {
    case Kind::Url:
        if (openURL)
            openURL(reference.opens.url);
        return;
    case Kind::Task:
        if (task_)
            if (const auto url = IntegrationLinks::taskURL(*task_, sources_.properties.db.dbWriter()); url && openURL)
                openURL(*url);
        return;
    case Kind::WendrilFile: {
        QCoro::Task<> opening = openAttachment(reference.opens.id);
        Q_UNUSED(opening);
        return;
    }
    case Kind::Nothing:
        return;
    }
}

QCoro::Task<> DetailPanelView::openAttachment(QString id)
{
    const QPointer<DetailPanelView> self(this);
    ToastManager* toasts = &sources_.properties.toasts;
    QCoro::Task<NoteFileOpener::Result> copying = sources_.noteFileOpener.localCopy(id);
    const NoteFileOpener::Result result = co_await copying;
    if (const auto* path = std::get_if<QString>(&result)) {
        // The preview opens only while the editor it came from is there.
        if (self && self->notesHandle_.textView)
            self->notesHandle_.textView->quickLook().showQuickLook(QUrl::fromLocalFile(*path));
    } else if (const auto message = NoteFileOpener::message(std::get<NoteFileOpener::Failure>(result))) {
        toasts->show(*message);
    }
}

void DetailPanelView::adoptStoredNotes(const QString& stored, bool isInitialLoad)
{
    notes_->offer(stored, isInitialLoad, notesEditor_ && notesEditor_->isComposing());
}

void DetailPanelView::notesCompositionEnded()
{
    QTimer::singleShot(0, this, [this] {
        std::optional<WendrilTask> row;
        try {
            const QString id = taskId_;
            row = sources_.properties.db.dbWriter().read([&](Database& db) { return Records::fetchByKey<WendrilTask>(db, id); });
        } catch (...) {
            row.reset();
        }
        if (row) {
            adoptStoredNotes(row->description.value_or(QString()), false);
            refreshNotes();
        }
    });
}

void DetailPanelView::reportSaveFailure(const QString& message)
{
    sources_.properties.toasts.show(message);
}

void DetailPanelView::commitTitle(bool revertIfEmpty)
{
    if (!task_ || !title_->hasUnsavedEdit())
        return;
    const QString typed = title_->text();
    const TitleCommit::Outcome outcome = TitleCommit::resolve(typed, task_->title);
    if (const auto* save = std::get_if<TitleCommit::Save>(&outcome)) {
        if (const std::optional<QString> failure = saveTitle(task_->id, typed, save->title)) {
            reportSaveFailure(*failure);
            return;
        }
        sources_.pendingEdits.take(task_->id);
    } else if (std::holds_alternative<TitleCommit::NoChange>(outcome)) {
        title_->committed(typed);
    } else if (revertIfEmpty) {
        title_->reset(task_->title);
        titleField_->load(task_->title);
    }
}

void DetailPanelView::commitDescription()
{
    if (!task_ || !notesEditable() || !notes_->hasUnsavedEdit())
        return;
    if (const std::optional<QString> failure = saveNotes(task_->id, notes_->text())) {
        reportSaveFailure(*failure);
        return;
    }
    sources_.pendingEdits.take(task_->id);
}

std::optional<QString> DetailPanelView::saveTitle(const QString& target, const QString& typed, const QString& title)
{
    const QString startedFrom = title_->lastCommitted().trimmed();
    const auto result = sources_.properties.tasks.updateTitle(target, title, ActivityLog::Actor::user);
    if (const auto* error = std::get_if<WriteError>(&result))
        return error->reason();
    title_->committed(typed);
    // The row as the save found it holds what another program wrote since
    // this edit began; the user's title stands, theirs is one click away.
    const QString found = std::get<TaskWrites::Change>(result).before.title;
    if (found.trimmed() != startedFrom && found.trimmed() != title) {
        stores::TaskStore* tasks = &sources_.properties.tasks;
        sources_.properties.toasts.show(DetailTexts::titleChangedElsewhere(found), DetailTexts::useOtherTitle,
            [tasks, target, found] { tasks->updateTitle(target, found, ActivityLog::Actor::user); });
    }
    return std::nullopt;
}

std::optional<QString> DetailPanelView::saveNotes(const QString& target, const QString& text)
{
    const auto result = sources_.properties.tasks.saveEditedNotes(target, text, notes_->lastCommitted());
    if (const auto* error = std::get_if<WriteError>(&result))
        return error->reason();
    const QString saved = std::get<TaskWrites::Change>(result).after.description.value_or(QString());
    // Read before the buffer takes the saved text: `text` may be the
    // buffer's own.
    const bool keptBoth = saved != text;
    notes_->reset(saved);
    if (keptBoth) {
        // Both versions are in the field now, the typed one first.
        pushNotes();
        sources_.properties.toasts.show(DetailTexts::notesChangedElsewhere);
    }
    return std::nullopt;
}

void DetailPanelView::saveCurrentEdits(const std::optional<QString>& into)
{
    title_->cancelPause();
    notes_->cancelPause();
    const std::optional<QString> target = into ? into : (task_ ? std::optional(task_->id) : std::nullopt);
    if (!target)
        return;
    DetailPendingEdits::Entry failed;
    if (title_->hasUnsavedEdit()) {
        const QString typed = title_->text();
        const TitleCommit::Outcome outcome = TitleCommit::resolve(typed, task_ ? task_->title : title_->lastCommitted());
        if (const auto* save = std::get_if<TitleCommit::Save>(&outcome)) {
            if (std::optional<QString> failure = saveTitle(*target, typed, save->title)) {
                failed.title = typed;
                failed.message = std::move(*failure);
            }
        } else if (std::holds_alternative<TitleCommit::NoChange>(outcome)) {
            title_->committed(typed);
        }
    }
    if (notesEditable() || !task_) {
        const QString text = notesEditor_ ? notesEditor_->commitComposition().value_or(notes_->text()) : notes_->text();
        if (text != notes_->lastCommitted()) {
            if (std::optional<QString> failure = saveNotes(*target, text)) {
                failed.notes = text;
                failed.message = std::move(*failure);
            }
        }
    }
    if (failed.title || failed.notes) {
        // The text stays with its task; the next panel for it starts from it.
        sources_.pendingEdits.keep(*target, failed);
        reportSaveFailure(failed.message);
    } else {
        sources_.pendingEdits.take(*target);
    }
}

// --- Focus, keys and pickers -------------------------------------------------

std::optional<DetailPanelView::Field> DetailPanelView::focusedField() const
{
    const QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return std::nullopt;
    if (focus == titleField_)
        return Field::Title;
    if (focus == notesEditor_ || notesEditor_->isAncestorOf(focus))
        return Field::Description;
    return std::nullopt;
}

void DetailPanelView::focusTitle()
{
    if (!titleField_->isVisible()) {
        clearFieldFocus();
        return;
    }
    titleField_->window()->activateWindow();
    titleField_->setFocus(Qt::OtherFocusReason);
}

void DetailPanelView::focusNotes()
{
    if (!notesSection_->isVisible())
        return;
    notesEditor_->window()->activateWindow();
    notesEditor_->setFocus(Qt::OtherFocusReason);
}

void DetailPanelView::clearFieldFocus()
{
    if (titleField_->hasFocus())
        titleField_->clearFocus();
    if (notesEditor_->hasFocus())
        notesEditor_->clearFocus();
}

void DetailPanelView::focusMoved(QWidget* old, QWidget* now)
{
    Q_UNUSED(old);
    Q_UNUSED(now);
    const std::optional<Field> field = focusedField();
    // A focus change inside the notes editor (its viewport) is no move.
    if (field == lastField_)
        return;
    const std::optional<Field> previous = lastField_;
    lastField_ = field;
    if (previous == Field::Title) {
        title_->cancelPause();
        commitTitle(true);
        marker_.close();
        placeMarkerList();
    }
    if (previous == Field::Description) {
        notes_->cancelPause();
        commitDescription();
    }
    if (field && releaseTitleAfterPicker_ && !presented_) {
        if (field == Field::Title)
            QTimer::singleShot(0, this, &DetailPanelView::releaseTitleIfRefocused);
        else
            releaseTitleAfterPicker_ = false;
    }
}

void DetailPanelView::cycleFocus(bool reverse)
{
    cycleFrom(focusedField(), reverse);
}

void DetailPanelView::cycleFrom(std::optional<Field> current, bool reverse)
{
    static constexpr Field order[] = {Field::Title, Field::Move, Field::When, Field::Deadline, Field::Description};
    if (!current) {
        focusTitle();
        return;
    }
    const int index = int(std::find(std::begin(order), std::end(order), *current) - std::begin(order));
    const int count = int(std::size(order));
    const Field target = order[(index + (reverse ? count - 1 : 1)) % count];
    switch (target) {
    case Field::Title:
        closePicker();
        focusTitle();
        break;
    case Field::Move:
        presentPicker(DetailPicker::Move);
        break;
    case Field::When:
        presentPicker(DetailPicker::When);
        break;
    case Field::Deadline:
        presentPicker(DetailPicker::Deadline);
        break;
    case Field::Description:
        closePicker();
        focusNotes();
        break;
    }
    if (target == Field::Move || target == Field::When || target == Field::Deadline)
        cycleStop_ = presented_ ? std::optional(target) : std::nullopt;
}

bool DetailPanelView::handleKey(QKeyEvent* event, QWidget* window)
{
    // Tab goes on from a picker that Tab opened to the next stop.
    if (popover_ && window == popover_ && cycleStop_
        && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        cycleFrom(cycleStop_, event->key() == Qt::Key_Backtab || event->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    }
    if (window != this->window() || !isVisible())
        return false;
    if (releaseTitleAfterPicker_ && !presented_) {
        releaseTitleIfRefocused();
        releaseTitleAfterPicker_ = false;
    }
    const int key = event->key();
    const std::optional<Field> field = focusedField();
    if (field == Field::Title && marker_.isOpen()) {
        const int count = int(marker_.items.size());
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
            if (marker_.highlighted >= 0 && marker_.highlighted < count)
                pickMarker(marker_.items[size_t(marker_.highlighted)]);
            return true;
        case Qt::Key_Escape:
            marker_ = rows::MarkerAutocomplete{};
            marker_.dismissedText = title_->text();
            placeMarkerList();
            return true;
        case Qt::Key_Down:
            marker_.highlighted = std::min(count - 1, std::max(0, marker_.highlighted + 1));
            placeMarkerList();
            return true;
        case Qt::Key_Up:
            marker_.highlighted = std::min(count - 1, std::max(0, marker_.highlighted - 1));
            placeMarkerList();
            return true;
        default:
            break;
        }
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        if (!field)
            return false;
        cycleFocus(key == Qt::Key_Backtab || event->modifiers().testFlag(Qt::ShiftModifier));
        return true;
    }
    if (event->modifiers() & commandKeys) {
        if (QKeySequence(event->keyCombination()) == Shortcuts::keys(ShortcutId::OpenPemmo) && sources_.session.session().isPemmoEnabled()) {
            sources_.sidebar.openPemmo();
            return true;
        }
        return false;
    }
    if (key == Qt::Key_Down && field == Field::Title) {
        const QString text = titleField_->toPlainText();
        if (text.mid(titleField_->caret()).contains(QLatin1Char('\n')))
            return false;
        focusNotes();
        return true;
    }
    if (key == Qt::Key_Up && field == Field::Description) {
        const qsizetype caret = notesEditor_->selectedRange().location;
        if (notesEditor_->text().left(caret).contains(QLatin1Char('\n')))
            return false;
        focusTitle();
        return true;
    }
    return false;
}

void DetailPanelView::watchTriggers()
{
    // Each flag is read and lowered through plain functions of the menu
    // commands; the picker opens only once the panel is on screen.
    const auto take = [this](DetailPicker picker, auto raised, auto lower) {
        return [this, picker, raised, lower] {
            if (!appeared_ || !raised(sources_.menus))
                return;
            lower(sources_.menus);
            presentPicker(picker);
        };
    };
    connect(&sources_.menus, &MenuCommands::triggerSchedulePickerChanged, this,
        take(DetailPicker::When, [](const MenuCommands& menus) { return menus.triggerSchedulePicker(); },
            [](MenuCommands& menus) { menus.setTriggerSchedulePicker(false); }));
    connect(&sources_.menus, &MenuCommands::triggerMovePickerChanged, this,
        take(DetailPicker::Move, [](const MenuCommands& menus) { return menus.triggerMovePicker(); },
            [](MenuCommands& menus) { menus.setTriggerMovePicker(false); }));
    connect(&sources_.menus, &MenuCommands::triggerDeadlinePickerChanged, this,
        take(DetailPicker::Deadline, [](const MenuCommands& menus) { return menus.triggerDeadlinePicker(); },
            [](MenuCommands& menus) { menus.setTriggerDeadlinePicker(false); }));
    connect(&sources_.menus, &MenuCommands::triggerRepeatPickerChanged, this,
        take(DetailPicker::Repeat, [](const MenuCommands& menus) { return menus.triggerRepeatPicker(); },
            [](MenuCommands& menus) { menus.setTriggerRepeatPicker(false); }));
    connect(&sources_.menus, &MenuCommands::triggerWaitingPickerChanged, this,
        take(DetailPicker::Waiting, [](const MenuCommands& menus) { return menus.triggerWaitingPicker(); },
            [](MenuCommands& menus) { menus.setTriggerWaitingPicker(false); }));
    connect(&sources_.sidebar, &SidebarState::triggerFocusDetailTitleChanged, this, [this] {
        if (!appeared_ || !sources_.sidebar.triggerFocusDetailTitle())
            return;
        focusTitle();
        sources_.sidebar.setTriggerFocusDetailTitle(false);
    });
}

void DetailPanelView::checkPendingPickerTriggers()
{
    if (!appeared_)
        return;
    if (sources_.menus.triggerMovePicker()) {
        sources_.menus.setTriggerMovePicker(false);
        presentPicker(DetailPicker::Move);
    }
    if (sources_.menus.triggerSchedulePicker()) {
        sources_.menus.setTriggerSchedulePicker(false);
        presentPicker(DetailPicker::When);
    }
    if (sources_.menus.triggerDeadlinePicker()) {
        sources_.menus.setTriggerDeadlinePicker(false);
        presentPicker(DetailPicker::Deadline);
    }
    if (sources_.menus.triggerRepeatPicker()) {
        sources_.menus.setTriggerRepeatPicker(false);
        presentPicker(DetailPicker::Repeat);
    }
    if (sources_.menus.triggerWaitingPicker()) {
        sources_.menus.setTriggerWaitingPicker(false);
        presentPicker(DetailPicker::Waiting);
    }
}

void DetailPanelView::presentPicker(DetailPicker picker)
{
    if (!task_)
        return;
    QWidget* anchor = properties_->anchor(picker);
    if (!anchor)
        return;
    closePicker();
    clearFieldFocus();
    middle_->ensureWidgetVisible(anchor);
    releaseTitleAfterPicker_ = false;
    closingClick_.reset();
    cycleStop_.reset();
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
                sources_.properties.recurrence, sources_.properties.clock, sources_.properties.calendar, context_, task, std::move(dismiss));
        case DetailPicker::Goal:
            return new pickers::GoalPickerView(
                sources_.properties.goals, sources_.properties.tasks, context_, task, std::move(dismiss));
        case DetailPicker::Waiting:
            break;
        }
        return new rows::WaitingPickerView(sources_.properties.followUps, sources_.taskActions,
            sources_.dates.days, context_, task, std::move(dismiss));
    }, picker == DetailPicker::Goal ? design::DSShadow::elevated() : Popover::defaultShadow());
    const QPointer<Popover> shown = popover_;
    connect(popover_, &Popover::closed, this, [this, shown] {
        if (popover_ != shown)
            return;
        presented_.reset();
        popover_ = nullptr;
        cycleStop_.reset();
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
        popover_ = nullptr;
        presented_.reset();
        cycleStop_.reset();
        open->hide();
    }
}

void DetailPanelView::releaseTitleIfRefocused()
{
    if (!releaseTitleAfterPicker_ || presented_)
        return;
    if (!titleField_->hasFocus())
        return;
    releaseTitleAfterPicker_ = false;
    const std::optional<QPoint> click = std::exchange(closingClick_, std::nullopt);
    if (click) {
        const QPoint inField = titleField_->mapFrom(window(), *click);
        if (titleField_->rect().contains(inField)) {
            titleField_->setTextCursor(titleField_->cursorForPosition(titleField_->viewport()->mapFrom(titleField_, inField)));
            return;
        }
    }
    titleField_->clearFocus();
}

// --- Marker completion -------------------------------------------------------

void DetailPanelView::refreshMarkerAutocomplete()
{
    const QString text = title_->text();
    if (focusedField() != Field::Title) {
        marker_.close();
        placeMarkerList();
        return;
    }
    if (marker_.dismissedText && *marker_.dismissedText == text)
        return;
    marker_.dismissedText.reset();
    const qsizetype caret = std::min<qsizetype>(titleField_->caret(), text.size());
    const auto query = TaskMarkers::query(text, caret);
    if (!query) {
        marker_.close();
        placeMarkerList();
        return;
    }
    if (!markerWords_) {
        try {
            markerWords_ = sources_.properties.db.dbWriter().read(
                [](Database& db) { return TaskMarkerVocabulary::fetch(db, QLocale()); });
        } catch (...) {
            markerWords_ = TaskMarkerVocabulary::Words::empty;
        }
    }
    const auto items = query->kind == TaskMarkers::Kind::Person
        ? MarkerSuggestions::people(query->prefix, markerWords_->people, sources_.properties.followUps.personHistory())
        : MarkerSuggestions::actions(query->prefix, markerWords_->actions);
    if (items != marker_.items)
        marker_.highlighted = 0;
    marker_.query = query;
    marker_.items = items;
    placeMarkerList();
}

void DetailPanelView::pickMarker(const MarkerSuggestions::Item& item)
{
    if (!marker_.query)
        return;
    const TaskMarkers::Insertion inserted = TaskMarkers::insert(item.name, *marker_.query, title_->text());
    marker_.close();
    titleField_->load(inserted.text);
    QTextCursor cursor = titleField_->textCursor();
    cursor.setPosition(int(std::min<qsizetype>(inserted.caretUTF16, inserted.text.size())));
    titleField_->setTextCursor(cursor);
    title_->edit(inserted.text);
    placeMarkerList();
}

void DetailPanelView::placeMarkerList()
{
    const bool shown = marker_.isOpen() && focusedField() == Field::Title;
    if (!shown) {
        markerList_->hide();
        return;
    }
    markerList_->setAutocomplete(marker_);
    const QPoint rowTopLeft = titleRow_->mapTo(this, QPoint(0, 0));
    const QSize size = markerList_->sizeHint();
    markerList_->setGeometry(rowTopLeft.x() + 32, rowTopLeft.y() + titleRow_->height() - 8,
        std::min(size.width(), std::max(120, width() - 48)), size.height());
    markerList_->show();
    markerList_->raise();
}

// --- Layout --------------------------------------------------------------------

void DetailPanelView::fitNotesHeight()
{
    const int middleHeight = middle_->viewport()->height();
    const int editorHeight = std::max(middleHeight - properties_->sizeHint().height() - 28, minimumNotesHeight);
    // The lines under the editor, at the column's width (their heights
    // count their top padding; the chips may wrap onto several lines).
    const QMargins margins = notesSection_->layout()->contentsMargins();
    const int columnWidth = std::max(0, middle_->viewport()->width() - margins.left() - margins.right());
    const auto heightOf = [columnWidth](const QWidget* line) {
        return line->hasHeightForWidth() ? line->heightForWidth(columnWidth) : line->sizeHint().height();
    };
    int notesHeight = editorHeight;
    if (!uploadLine_->isHidden())
        notesHeight -= heightOf(uploadLine_);
    if (!commentFiles_->isHidden())
        notesHeight -= heightOf(commentFiles_);
    notesView_->setFixedHeight(std::max(notesHeight, minimumNotesHeight));
}

// --- The actions menu ----------------------------------------------------------

menus::ContextMenuActions DetailPanelView::detailPanelActions(const WendrilTask& task)
{
    menus::ContextMenuActions a = menus::ContextMenuActions::standard(task, sources_.session);
    const bool open = !task.completed && !task.canceled && !task.archived && !task.trashedAt;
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
    a.onRepeat = open && !task.isNote() && !TaskHome::answerFor(TaskHome::Field::RepeatRule, task).isRefused()
        ? picker(DetailPicker::Repeat)
        : nullptr;
    a.onWaitingOn = TaskPropertyLayout::canWait(task) ? picker(DetailPicker::Waiting) : nullptr;
    a.onChaseAgain = nullptr;
    stores::TaskStore* tasks = &sources_.properties.tasks;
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
    if (!task.plannedAt && !task.someday)
        a.onClearSchedule = nullptr;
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
    menu->setAccessibleName(QStringLiteral("Task actions"));
    if (task_)
        menus::ContextMenuContent(*task_, detailPanelActions(*task_), menus::ContextMenuStyle::Full).build(*menu, &context_);
    return menu;
}

}  // namespace wendril::detail
