/*
 * Builds the assistant panel and keeps it in step with the app's shared state. The constructor
 * lays out header, transcript, nudge bar and message box, then connects the session manager, the
 * selection, the sidebar and the menu commands to small handlers. A selection change asks the
 * manager for a session; the manager's currentSessionChanged swaps the typed drafts, and
 * refreshHeader recomputes what depends on the session. Requests for focus or a picker arrive as
 * raised flags, which the panel lowers as it takes them. A panel that is explicitly hidden puts
 * off choosing a session until showEvent.
 */
#include "chat/PemmoPanelView.h"

#include "chat/InputArea.h"
#include "chat/MessageList.h"
#include "chat/NudgeChipBar.h"

#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "design/Popover.h"
#include "design/StreamingDot.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "menus/ContextMenuActions.h"
#include "menus/ContextMenuContent.h"
#include "models/AISession.h"
#include "models/ProjectPlacement.h"
#include "models/WendrilTask.h"
#include "pemmo/AISessionManager.h"
#include "pickers/DeadlinePickerView.h"
#include "pickers/MovePickerView.h"
#include "pickers/PickerFrame.h"
#include "pickers/SchedulePickerView.h"
#include "pickers/SharedCalendarView.h"
#include "state/MenuCommands.h"
#include "state/SelectionState.h"
#include "state/SidebarState.h"
#include "utilities/HostWindow.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QShowEvent>
#include <QVBoxLayout>

namespace wendril::chat {

using namespace design;

namespace {

// Whether a press of the pointer lands outside `panel` while it watches:
// the keyboard a click put somewhere else is the user's choice.
class PressElsewhere : public QObject {
public:
    // The filter sits on the application, so it sees presses bound for widgets anywhere in it. As
    // a child of the panel the watcher goes with it at the latest, and Qt drops the filter of a
    // destroyed object.
    explicit PressElsewhere(QWidget* panel) : QObject(panel), panel_(panel) { qApp->installEventFilter(this); }
    bool happened() const { return happened_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Once set, happened_ stays set. Events are also delivered to objects that are not
        // widgets, such as windows; the cast gives null for those and they do not count.
        if (event->type() == QEvent::MouseButtonPress) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget != panel_ && !panel_->isAncestorOf(widget))
                happened_ = true;
        }
        // False lets the event go on to its receiver; true would swallow input for the whole
        // application.
        return false;
    }

private:
    QWidget* panel_;
    bool happened_ = false;
};

}  // namespace

// --- Session button -------------------------------------------------------------------------

SessionButton::SessionButton(DesignContext& context, QWidget* parent)
    : QAbstractButton(parent)
    , context_(context)
    , streamingDot_(new StreamingDot(context, /*standalone=*/true, this))
{
    setFont(DSFont::mdSemibold());
    // The header's icon buttons' wash under the pointer; the arrow stays.
    iconButtonHover(this, context_);
    // Tab reaches the button but a click does not move the keyboard to it, so the text field keeps
    // its focus when the header is clicked.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    streamingDot_->setState(true, false);
    streamingDot_->hide();
    connect(&context_, &DesignContext::appearanceChanged, this, [this] { update(); });
}

void SessionButton::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

// The streaming dot is a child widget that is shown or hidden, while the unread dot is painted by
// paintEvent; both stand where dotRect puts them. The direct call to resizeEvent places the child
// without waiting for a real resize, which is why that method accepts a null event.
void SessionButton::setDot(Dot dot)
{
    dot_ = dot;
    streamingDot_->setVisible(dot == Dot::Streaming);
    resizeEvent(nullptr);
    update();
}

// The sum mirrors paintEvent: 4 margin, 14 sparkle, 4 gap, the title, 4 gap, 10 chevron and 8 at
// the end. A title 100 wide asks for 144. Change a number here and the same one in paintEvent,
// chevronRect and minimumSizeHint must follow.
QSize SessionButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {4 + 14 + 4 + metrics.horizontalAdvance(text()) + 4 + 10 + 4 + 4, 28};
}

// Leaves the title 40 plus the fixed parts, 84 in all; below its full width paintEvent shortens
// the title with an ellipsis.
QSize SessionButton::minimumSizeHint() const
{
    return {4 + 14 + 4 + 40 + 4 + 10 + 8, 28};
}

QRectF SessionButton::chevronRect() const
{
    return {double(width() - 4 - 10 - 2), (height() - 10) / 2.0, 10, 10};
}

void SessionButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemePalette& palette = context_.palette();
    Symbols::paint(painter, QRectF(4, (height() - 14) / 2.0, 14, 14), QStringLiteral("sparkle"),
        context_.color(palette.accentPrimary), 14);
    const QRectF chevron = chevronRect();
    // The title gets what lies between the sparkle and the chevron. At a width of 144 the chevron
    // starts at 128, so the title runs from 22 to 124 and has 102, two more than the 100 that
    // sizeHint counted.
    const QRectF title(4 + 14 + 4, 0, chevron.left() - 4 - (4 + 14 + 4), height());
    painter.setFont(font());
    painter.setPen(context_.color(palette.textPrimary));
    painter.drawText(title, Qt::AlignVCenter | Qt::AlignLeft,
        QFontMetrics(font()).elidedText(text(), Qt::ElideRight, int(title.width())));
    Symbols::paint(painter, chevron, QStringLiteral("chevron.down"), context_.color(palette.textTertiary), 10);
    if (dot_ == Dot::Unread) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(context_.color(palette.accentPrimary));
        painter.drawEllipse(dotRect(QSizeF(6, 6)));
    }
    if (hasFocus())
        paintFocusRing(painter, QRectF(rect()), context_, 4);
}

void SessionButton::resizeEvent(QResizeEvent* event)
{
    if (event)
        QAbstractButton::resizeEvent(event);
    streamingDot_->setGeometry(dotRect(streamingDot_->sizeHint()).toRect());
}

QRectF SessionButton::dotRect(const QSizeF& size) const
{
    // Laid over the chevron's top-trailing corner, then moved 3 right and
    // 3 up: the dot's own top-trailing corner lands there.
    const QRectF chevron = chevronRect();
    // For a button 144 wide and 28 high the chevron spans x 128 to 138 from y 9, so the corner is
    // (141, 6) and a 6 by 6 dot covers x 135 to 141 and y 6 to 12.
    const QPointF corner = chevron.topRight() + QPointF(3, -3);
    return {corner.x() - size.width(), corner.y(), size.width(), size.height()};
}

// --- Panel ----------------------------------------------------------------------------------

PemmoPanelView::PemmoPanelView(
    const Sources& sources, AISessionManager& manager, DesignContext& context, ChatEnvironment environment, QWidget* parent)
    : QWidget(parent)
    , sources_(sources)
    , selection_(sources.transcript.chips.selection)
    , sidebar_(sources.transcript.chips.sidebar)
    , menus_(sources.transcript.chips.menus)
    , manager_(manager)
    , context_(context)
    , environment_(ChatEnvironment::withDefaults(std::move(environment)))
{
    setAccessibleName(QStringLiteral("Pemmo"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    header->setFixedHeight(48);
    // The controls sit at the top of the 48-point bar, not in its middle.
    auto* headerColumn = new QVBoxLayout(header);
    headerColumn->setContentsMargins(20, 0, 20, 0);
    headerColumn->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    headerColumn->addLayout(row);
    headerColumn->addStretch(1);
    const ColorFn secondary = context.roleColor(&ThemePalette::textSecondary);
    sessionButton_ = new SessionButton(context, header);
    tooltip(sessionButton_, QStringLiteral("Switch Session"));
    connect(sessionButton_, &QAbstractButton::clicked, this, [this] { menus_.setCommandBarOpen(true); });
    row->addWidget(sessionButton_, 1, Qt::AlignLeft);
    // Shared by the plain icon buttons. The task actions button is built by hand below, since it
    // opens a menu and takes the menu variant of the hover. The references captured here end with
    // the constructor, so the lambda must not be kept.
    const auto iconButton = [&](const QString& symbol, int size, const QString& name, const QString& tip) {
        auto* button = new SymbolButton(symbol, size, secondary, header);
        button->setAccessibleName(name);
        iconButtonHover(button, context_);
        tooltip(button, tip);
        row->addWidget(button);
        return button;
    };
    newConversation_ = iconButton(QStringLiteral("square.and.pencil"), 16, QStringLiteral("New conversation"),
        QStringLiteral("New Conversation"));
    connect(newConversation_, &QAbstractButton::clicked, this, [this] { manager_.createConversationSession(); });
    taskDetails_ = iconButton(QStringLiteral("doc.text"), 16, QStringLiteral("Switch to task detail"),
        QStringLiteral("Task Details"));
    connect(taskDetails_, &QAbstractButton::clicked, this, [this] {
        // The mode is written before Pemmo closes, so a listener to the second change already
        // finds the detail mode in place.
        sidebar_.setPanelModeRaw(QStringLiteral("detail"));
        sidebar_.setPemmoOpen(false);
    });
    taskActions_ = new SymbolButton(QStringLiteral("ellipsis"), 16, secondary, header);
    taskActions_->setFixedSize(28, 28);
    taskActions_->setAccessibleName(QStringLiteral("Task actions"));
    design::setAccessibleOpensMenu(taskActions_);
    menuIconButtonHover(taskActions_, context_);
    tooltip(taskActions_, QStringLiteral("More Actions"));
    row->addWidget(taskActions_);
    connect(taskActions_, &QAbstractButton::clicked, this, [this] {
        // A fresh menu is built for each press, from the task as it is then, and deletes itself
        // when it closes. Null means there is no task to act on.
        QMenu* menu = buildTaskMenu(this);
        if (!menu)
            return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(taskActions_->mapToGlobal(QPoint(0, taskActions_->height())));
    });
    close_ = new SymbolButton(QStringLiteral("xmark"), 14, secondary, header);
    close_->setAccessibleName(QStringLiteral("Close Pemmo"));
    iconButtonHover(close_, context_);
    // The Escape key itself belongs to the main window; the cap is a hint.
    closeTip_ = tooltip(close_, QStringLiteral("Close"), {QStringLiteral("Esc")});
    row->addWidget(close_);
    // In a task session the button clears the selection, and selectionChanged then asks for the
    // ritual session. In other sessions it closes Pemmo, and a task that is still selected gets
    // its detail view.
    connect(close_, &QAbstractButton::clicked, this, [this] {
        if (isTaskSession()) {
            selection_.deselectTask();
        } else {
            sidebar_.setPemmoOpen(false);
            if (selection_.selectedTaskId())
                sidebar_.setPanelModeRaw(QStringLiteral("detail"));
        }
    });
    column->addWidget(header);

    // The children are given the member environment_, not the parameter, which was moved from in
    // the initialiser list; the nudge bar keeps a reference to it.
    list_ = new PemmoMessageList(sources_.transcript, manager, context, environment_, this);
    // The message box is created a few lines further down; the lambda reads input_ only when a
    // click arrives.
    connect(list_, &PemmoMessageList::clicked, this, [this] { input_->focusField(); });
    column->addWidget(list_, 1);
    nudge_ = new PemmoNudgeChipBar(sources_.transcript.chips, manager, context, environment_, this);
    column->addWidget(nudge_);
    column->addSpacing(24);
    input_ = new PemmoInputArea(sources_.transcript.chips.preferences, selection_, sources_.transcript.session, manager, context, environment_, this);
    column->addWidget(input_);
    // What was typed stays while the panel is away; its undo steps do not.
    utilities::dropsTextUndoOnDisappear(input_->field(), input_->field()->document());

    // The signal can also come without a change of session, so the ids are compared first. With
    // "abc" typed in A, a move to B stores it under A and puts B's own draft in the box. Coming
    // back to A takes "abc" out of drafts_ again, so a box the user has since emptied does not get
    // old text back on a later visit.
    connect(&manager_, &AISessionManager::currentSessionChanged, this, [this] {
        const std::optional<QString> id
            = manager_.currentSession() ? std::optional<QString>(manager_.currentSession()->id) : std::nullopt;
        if (id != sessionId_) {
            // What was typed never follows into another session: it waits
            // with the session it was typed in, and comes back with it.
            if (sessionId_ && !input_->text().isEmpty())
                drafts_.insert(*sessionId_, input_->text());
            sessionId_ = id;
            input_->setText(id ? drafts_.take(*id) : QString());
        }
        refreshHeader();
    });
    for (auto signal : {&AISessionManager::contextTaskChanged, &AISessionManager::unreadSessionIdsChanged})
        connect(&manager_, signal, this, [this] { refreshHeader(); });
    connect(&manager_.turns(), &AITurns::activeQueriesChanged, this, [this] { refreshHeader(); });
    connect(&selection_, &SelectionState::selectedTaskIdChanged, this, [this] { selectionChanged(); });
    connect(&sidebar_, &SidebarState::triggerFocusPemmoComposerChanged, this, [this] { consumeComposerFocusTrigger(); });
    connect(&menus_, &MenuCommands::triggerMovePickerChanged, this, [this] { consumePickerTrigger(Picker::Move); });
    connect(&menus_, &MenuCommands::triggerSchedulePickerChanged, this, [this] { consumePickerTrigger(Picker::Schedule); });
    connect(&menus_, &MenuCommands::triggerDeadlinePickerChanged, this, [this] { consumePickerTrigger(Picker::Deadline); });

    // The connections above are already live, so the handlers may run inside initializeSession.
    // The ids are recorded here as well, because a session that was current from the start raises
    // no signal.
    selectedTaskId_ = selection_.selectedTaskId();
    initializeSession();
    sessionId_ = manager_.currentSession() ? std::optional<QString>(manager_.currentSession()->id) : std::nullopt;
    refreshHeader();
}

PemmoPanelView::~PemmoPanelView()
{
    if (popover_)
        popover_->deleteLater();
}

bool PemmoPanelView::isTaskSession() const
{
    return manager_.currentSession() && manager_.currentSession()->type == AISession::SessionType::task;
}

// Chooses the first title that fits. A task session reads "Task: Buy milk" while the manager holds
// its task, and falls back to the session's own name, then to "Task Session". Without a session
// the selection decides, which is why selectionChanged refreshes the header too.
QString PemmoPanelView::headerTitle() const
{
    const std::optional<AISession>& session = manager_.currentSession();
    if (!session)
        return selection_.selectedTaskId() ? QStringLiteral("Task Session") : QStringLiteral("Pemmo");
    if (session->type == AISession::SessionType::ritual)
        return QStringLiteral("Pemmo");
    if (session->type == AISession::SessionType::task) {
        if (const std::optional<WendrilTask>& task = manager_.contextTask())
            return QStringLiteral("Task: ") + task->title;
        return session->name && !session->name->isEmpty() ? *session->name : QStringLiteral("Task Session");
    }
    if (session->type == AISession::SessionType::conversation)
        return session->name && !session->name->isEmpty() ? *session->name : QStringLiteral("New Conversation");
    return QStringLiteral("Pemmo");
}

// A selected task wins over whatever session is current, unless that session is already the task's
// own. With nothing selected, a conversation or ritual session is left alone; only a missing
// session or a leftover task session is replaced by the ritual one. Calling it again is therefore
// harmless, as showEvent does.
void PemmoPanelView::initializeSession()
{
    const std::optional<AISession>& session = manager_.currentSession();
    if (const std::optional<QString> taskId = selection_.selectedTaskId()) {
        if (session && session->type == AISession::SessionType::task && session->taskId == taskId)
            return;
        manager_.loadOrCreateTaskSession(*taskId);
        return;
    }
    if (!session || session->type == AISession::SessionType::task)
        manager_.rituals().loadOrCreateRitualSession();
}

void PemmoPanelView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Each time it comes on screen (the window coming back from a minimise
    // is no new appearance): the kept panel chooses its session again and
    // takes a focus request raised while it was away.
    if (event->spontaneous())
        return;
    initializeSession();
    refreshHeader();
    consumeComposerFocusTrigger();
}

void PemmoPanelView::selectionChanged()
{
    const std::optional<QString> now = selection_.selectedTaskId();
    const std::optional<QString> before = selectedTaskId_;
    // Without a session the title follows the selection.
    refreshHeader();
    if (now == before)
        return;
    // Recorded even when the panel is hidden, so the next change is compared with the latest
    // selection and not with the one last shown.
    selectedTaskId_ = now;
    // Set aside while another panel shows: it chooses its session again
    // when it comes back.
    if (isHidden())
        return;
    // A new session takes its own text (above); in the same one what was
    // typed stays.
    if (now)
        manager_.loadOrCreateTaskSession(*now);
    else if (before)
        manager_.rituals().loadOrCreateRitualSession();
}

void PemmoPanelView::consumeComposerFocusTrigger()
{
    // A request raised while the panel is off screen waits for it.
    if (!isVisible() || !sidebar_.triggerFocusPemmoComposer())
        return;
    // Lowered before the wait, so one request is taken once: a second call, including one set off
    // by this very change, finds the flag down and returns.
    sidebar_.setTriggerFocusPemmoComposer(false);
    auto* pressed = new PressElsewhere(this);
    environment_.after(100, this, [this, pressed = QPointer<PressElsewhere>(pressed)] {
        // The command bar opened in the meantime keeps the keys it was
        // opened for, and a click elsewhere keeps them where it put them.
        const bool clickedAway = pressed && pressed->happened();
        // The watcher is finished once its answer is read. The QPointer is null if it has already
        // gone, and deleting null does nothing.
        delete pressed;
        if (!menus_.isCommandBarOpen() && !clickedAway)
            input_->focusField();
    });
}

// Derives the whole header from current state, so it may be called at any time and in any order.
// Work in another session outranks unread ones for the dot; when the current session is the one
// streaming, the dot can only be Unread or None.
void PemmoPanelView::refreshHeader()
{
    const bool task = isTaskSession();
    sessionButton_->setTitle(headerTitle());
    const AITurns& turns = manager_.turns();
    const bool streamingElsewhere = turns.hasActiveQueries() && !turns.isCurrentSessionStreaming();
    sessionButton_->setDot(streamingElsewhere               ? SessionButton::Dot::Streaming
            : !manager_.unreadSessionIds().isEmpty() ? SessionButton::Dot::Unread
                                                     : SessionButton::Dot::None);
    taskDetails_->setVisible(task);
    // The actions need the task itself as well as a task session, so the button waits until the
    // manager has loaded it, under the same condition buildTaskMenu checks.
    taskActions_->setVisible(task && manager_.contextTask().has_value());
    close_->setAccessibleName(task ? QStringLiteral("Deselect task") : QStringLiteral("Close Pemmo"));
    list_->setTaskMode(task);
    input_->setTaskMode(task);
}

QMenu* PemmoPanelView::buildTaskMenu(QWidget* parent)
{
    if (!isTaskSession() || !manager_.contextTask())
        return nullptr;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("pemmoTaskActionsMenu"));
    // These callbacks look up the context task only when run, so a picker opens for the task
    // current at that moment, or not at all if there is none.
    const auto move = [this] { presentPicker(Picker::Move); };
    const auto schedule = [this] { presentPicker(Picker::Schedule); };
    const auto deadline = [this] { presentPicker(Picker::Deadline); };
    const WendrilTask& task = *manager_.contextTask();
    if (taskMenuContent_) {
        taskMenuContent_(menu, task, move, schedule, deadline);
    } else {
        menus::MenuSystem system{environment_.openUrl, environment_.copyText};
        menus::ContextMenuContent(task,
            menus::ContextMenuActions::forPemmoPanel(task, sources_.session, move, schedule, deadline, system),
            menus::ContextMenuStyle::Full)
            .build(*menu, &context_);
    }
    return menu;
}

// A request that cannot be taken, with no task selected or the panel hidden, stays raised for
// another listener. Otherwise the flag is lowered before the picker opens, and the changed signal
// that may follow finds it down.
void PemmoPanelView::consumePickerTrigger(Picker picker)
{
    const bool raised = picker == Picker::Move ? menus_.triggerMovePicker()
        : picker == Picker::Schedule           ? menus_.triggerSchedulePicker()
                                               : menus_.triggerDeadlinePicker();
    // Set aside, the panel leaves the request to the one shown.
    if (!raised || !selection_.selectedTaskId() || isHidden())
        return;
    if (picker == Picker::Move)
        menus_.setTriggerMovePicker(false);
    else if (picker == Picker::Schedule)
        menus_.setTriggerSchedulePicker(false);
    else
        menus_.setTriggerDeadlinePicker(false);
    // The pickers hang on the task actions menu: without it the request is dropped.
    if (isTaskSession() && manager_.contextTask())
        presentPicker(picker);
}

// popover_ becomes null by itself when the popover is destroyed, while presented_ keeps its last
// value, so the popover has to be asked first.
std::optional<PemmoPanelView::Picker> PemmoPanelView::presentedPicker() const
{
    return popover_ ? presented_ : std::nullopt;
}

void PemmoPanelView::presentPicker(Picker picker)
{
    if (!manager_.contextTask())
        return;
    if (popover_)
        popover_->close();
    // Copied, because the manager's task can change or vanish while the picker is open; the picker
    // keeps working on the task it was opened for.
    const WendrilTask task = *manager_.contextTask();
    presented_ = picker;
    popover_ = pickers::presentPicker(context_, taskActions_, [this, picker, task](std::function<void()> dismiss) -> QWidget* {
        switch (picker) {
        case Picker::Move:
            return new pickers::MovePickerView(sources_.move, context_, task, dismiss);
        case Picker::Schedule:
            return new pickers::SchedulePickerView(sources_.dates, context_, task, dismiss);
        case Picker::Deadline:
            return new pickers::DeadlinePickerView(sources_.dates, context_, task, dismiss);
        }
        // Reached only by a value outside the enum, as the three cases return.
        return nullptr;
    });
}

}  // namespace wendril::chat
