/*
 * Shows a session's transcript in one scroll area and keeps it in step with the session manager.
 * The manager's signals lead to rebuildRows() for stored messages, refreshStream() for the running
 * query, refreshWelcome() for an empty session, and to the error banner and task card. Scrolling
 * by code goes through glideTo(); gliding_ quiets the scroll bar's handlers during an animation,
 * and atBottom_ lets growing content pull the view along. Layout lags behind changes, so positions
 * are measured after adjustSize() or a short delay. MessageRow keeps its action bar on a layer
 * above the rows.
 */
#include "chat/MessageList.h"

#include "chat/ChatRows.h"
#include "chat/MessageBubble.h"

#include "assistant/ChipContext.h"
#include "design/AccessibilityActions.h"
#include "design/Boxes.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/FocusRing.h"
#include "design/Hover.h"
#include "design/Motion.h"
#include "design/Tooltip.h"
#include "design/RoleColours.h"
#include "models/AIMessage.h"
#include "models/AISession.h"
#include "pemmo/AISessionManager.h"
#include "pemmo/ActiveQuery.h"
#include "pemmo/ChipContextStore.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "state/AppOpenSequence.h"
#include "state/DayChange.h"
#include "state/DaySettling.h"
#include "state/SelectionState.h"
#include "state/SessionStatus.h"
#include "stores/TodayViewModel.h"
#include "viewlogic/AddedBucket.h"
#include "viewlogic/EmptyState.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <QVariantAnimation>

namespace wendril::chat {

using namespace design;

namespace {

void setTextColor(QLabel* label, const DesignContext& context, const Role& role)
{
    colourWidget(label, context, {{QPalette::WindowText, role}});
}

// Empties a layout for good, nested layouts included. Widgets vanish at once but are destroyed
// later from the event loop, so callers must drop their own pointers to them.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        // A view may be going while its own click is still being handled.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Without a parent the widget is out of the tree at once, so nothing that walks or
            // measures the old parent meets it before the deferred delete.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        else if (QLayout* child = item->layout())
            clearLayout(child);
        // For a widget this frees just the layout's item, not the widget. For a nested layout the
        // item is the layout itself, which is why it is emptied first.
        delete item;
    }
}

// The round button's circle: bgElevated with a soft shadow below.
class RoundBottomButton : public SymbolButton {
public:
    RoundBottomButton(DesignContext& context, QWidget* parent)
        : SymbolButton(QStringLiteral("arrow.down"), 12, context.roleColor(&ThemePalette::textSecondary), parent)
        , context_(context)
    {
        setFixedSize(32, 32);
        dsShadow(this, ShadowStyle{QColor(0, 0, 0, 38), 4, 0, 2});
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner scope ends this painter before SymbolButton paints, since two painters may
            // not be active on one widget; the circle then lies under the arrow.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            paintEllipse(painter, QRectF(rect()), context_.color(context_.palette().bgElevated));
        }
        SymbolButton::paintEvent(event);
    }

private:
    DesignContext& context_;
};

}  // namespace

// --- Message row ------------------------------------------------------------------------

MessageRow::MessageRow(DesignContext& context, const AIMessage& message, const ChatEnvironment& environment,
    QWidget* parent, QWidget* barLayer)
    : QWidget(parent)
    , message_(message)
{
    setAttribute(Qt::WA_Hover);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bubble_ = new PemmoMessageBubble(context, message, std::nullopt, std::nullopt, environment.openUrl, this);
    column->addWidget(bubble_);
    // The row reserves this strip whether or not the bar is to be seen, so hovering does not move
    // the messages below.
    column->addSpacing(actionBarSlot);
    // With a layer given, the bar is the layer's child and not the row's. That lets it reach past
    // the row without being clipped, but the row must then place, hide and delete it by hand.
    actionBar_ = new PemmoMessageActionBar(context, message, message.role == AIMessage::Role::assistant,
        environment.copyText, environment.after, barLayer ? barLayer : this);
    // The bar lies partly outside the row: the pointer over it still hovers
    // this message.
    connect(actionBar_, &PemmoMessageActionBar::pointerOver, this,
        [this](bool over) { Q_EMIT hoverChanged(message_.id, over || underMouse()); });
    // When an ancestor moves, the row's place within the layer changes without the row itself
    // getting a move event, so each ancestor below the layer is watched. In the message list that
    // is rowsHost_, between the row and content_.
    for (QWidget* ancestor = parent; barLayer && ancestor && ancestor != barLayer; ancestor = ancestor->parentWidget())
        ancestor->installEventFilter(this);
}

MessageRow::~MessageRow()
{
    // A bar on another layer would outlive its row, so it is deleted here. One parented to the row
    // is left to QWidget's own clean-up, and the null check covers a bar that is already gone.
    if (actionBar_ && actionBar_->parentWidget() != this)
        delete actionBar_.data();
}

PemmoMessageActionBar* MessageRow::actionBar() const
{
    return actionBar_.data();
}

void MessageRow::enterEvent(QEnterEvent* event)
{
    Q_EMIT hoverChanged(message_.id, true);
    QWidget::enterEvent(event);
}

void MessageRow::leaveEvent(QEvent* event)
{
    // Moving from the row on to an overhanging bar also counts as leaving the row; the bar's
    // pointerOver signal then reports the message as hovered again.
    Q_EMIT hoverChanged(message_.id, false);
    QWidget::leaveEvent(event);
}

void MessageRow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placeActionBar();
}

void MessageRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeActionBar();
}

void MessageRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    placeActionBar();
}

void MessageRow::hideEvent(QHideEvent* event)
{
    // Hiding the row does not hide a bar on another layer, as it is no child of the row, so it has
    // to be taken down here. showEvent() brings it back through placeActionBar().
    if (actionBar_ && actionBar_->parentWidget() != this)
        actionBar_->hide();
    QWidget::hideEvent(event);
}

bool MessageRow::eventFilter(QObject* watched, QEvent* event)
{
    // Watches only: the event goes on to the ancestor after the bar has been placed.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        placeActionBar();
    return QWidget::eventFilter(watched, event);
}

// The bar's 24-point frame starts at the slot's top, its lower 8 beyond the
// row; a button the kit's hover makes taller grows about the frame's centre.
void MessageRow::placeActionBar()
{
    if (!actionBar_)
        return;
    QWidget* layer = actionBar_->parentWidget();
    // mapTo() needs the layer to be an ancestor of the row. That no longer holds once
    // clearLayout() has unparented the row, though its bar still sits on the layer until the row
    // is destroyed.
    if (layer != this && !layer->isAncestorOf(this)) {
        actionBar_->hide();  // the row is being taken away
        return;
    }
    // With a row 100 high, a slot of 16 and a button size of 24, the bar spans 84 to 108. If hover
    // raises the button's minimum height to 28, the top moves up by (28 - 24) / 2 = 2 and the bar
    // spans 82 to 110, still centred on 96.
    const int tall = std::max(PemmoMessageActionBar::buttonSize, actionBar_->copyButton()->minimumHeight());
    const QPoint slot(0, height() - actionBarSlot - (tall - PemmoMessageActionBar::buttonSize) / 2);
    const QPoint origin = layer == this ? slot : mapTo(layer, slot);
    actionBar_->setGeometry(QRect(origin, QSize(width(), tall)));
    actionBar_->layout()->setGeometry(actionBar_->rect());  // now, also while hidden
    // The bar overlaps what comes below the row, so it has to lie above its siblings on the layer.
    actionBar_->raise();
    // Visibility follows the row, not the pointer; hovering is passed on separately through the
    // bar's setHovered().
    actionBar_->setVisible(isVisible());
}

// --- List ------------------------------------------------------------------------------

PemmoMessageList::PemmoMessageList(const Sources& sources, AISessionManager& manager, DesignContext& context,
    const ChatEnvironment& environment, QWidget* parent)
    : QWidget(parent)
    , sources_(sources)
    , manager_(manager)
    , context_(context)
    , environment_(environment)
    , scrollGlide_(new QVariantAnimation(this))
{
    setAccessibleName(QStringLiteral("Conversation"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, so text wraps to it, and with the horizontal bar off
    // there is no sideways scroll.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->installEventFilter(this);
    // A stop of its own, so that the keys scroll a long reply: named and
    // ringed while it has the keyboard.
    scroll_->setAccessibleName(QStringLiteral("Messages"));
    design::ringWhileFocused(scroll_, context_, 8);
    outer->addWidget(scroll_);

    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    content_ = new QWidget();
    // The order of adding is the order on screen: card, welcome or stored messages, the reply
    // being written, its tool progress, then the error. refreshStream() counts on its hosts
    // standing after the rows.
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(12, 8, 12, 8);
    stack->setSpacing(0);
    taskCard_ =
        new TaskContextCard(context, sources.sidebarVM, sources.db, sources.chips.clock, sources.chips.calendar, content_);
    stack->addWidget(taskCard_);
    welcome_ = new QWidget(content_);
    welcome_->setAccessibleName(QStringLiteral("Welcome"));
    // refreshWelcome() casts this layout to QVBoxLayout and refills it, so it has to exist, and be
    // of that type, before the first refresh.
    new QVBoxLayout(welcome_);
    stack->addWidget(welcome_, 1);
    rowsHost_ = new QWidget(content_);
    rowsLayout_ = new QVBoxLayout(rowsHost_);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(0);
    stack->addWidget(rowsHost_);
    streamHost_ = new QWidget(content_);
    auto* streamLayout = new QVBoxLayout(streamHost_);
    streamLayout->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(streamHost_);
    toolsHost_ = new QWidget(content_);
    auto* toolsLayout = new QVBoxLayout(toolsHost_);
    toolsLayout->setContentsMargins(0, 0, 0, 0);
    toolsLayout->setSpacing(0);
    stack->addWidget(toolsHost_);
    errorBanner_ = new InlineErrorBanner(context, [this] { manager_.turns().retryLastMessageCancellable(); }, content_);
    stack->addWidget(errorBanner_);
    // Takes up the height a short transcript leaves, so the rows stay at the top. With factor 0 it
    // gives way to the welcome, whose factor is 1.
    stack->addStretch(0);
    scroll_->setWidget(content_);
    // The panel draws no ground of its own (setWidget turns filling on).
    content_->setAutoFillBackground(false);
    content_->installEventFilter(this);

    // The button comes and goes growing from 0.8 and fading, drawn through
    // its holder's effect (the button's own effect is its hover).
    bottomHolder_ = new QWidget(this);
    bottomHolder_->setFixedSize(32, 32);
    bottomButton_ = new RoundBottomButton(context, bottomHolder_);
    bottomButton_->setAccessibleName(QStringLiteral("Scroll to bottom"));
    iconButtonOpacityHover(bottomButton_, context);
    tooltip(bottomButton_, QStringLiteral("Scroll to Bottom"));
    bottomButton_->hide();
    bottomHolder_->hide();
    // Its grow and fade stay while motion is reduced: that rule covers only
    // the list's scrolls.
    bottomShown_ = new Motion::Glide(bottomHolder_, context, 0, DSAnimation::normalAnimation,
        [this](double shown) { showBottomButton(shown); }, MotionKind::Fade);
    connect(bottomButton_, &QAbstractButton::clicked, this, [this] {
        // The handler for the bar's value stands aside during the glide, so the state is set by
        // hand right after it starts; the button fades out while the list is still moving.
        scrollToBottom(true, DSAnimation::normalAnimation);
        setAtBottom(true);
    });

    QScrollBar* bar = scroll_->verticalScrollBar();
    // During a glide this stands aside, because setting the value here would fight the animation;
    // the glide's end catches up with any growth.
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        // New content while the user is at the end keeps the end in view;
        // an empty session has no end to follow.
        if (atBottom_ && !gliding_ && !manager_.messages().isEmpty())
            bar->setValue(maximum);
    });
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // The steps of a glide are not the user scrolling. Read as such, the first of them would
        // report a place away from the end and bring the button up.
        if (gliding_)
            return;
        // The scroll bar's page step is the viewport's height and its range
        // the rest of the content. An empty session offers no way down.
        setAtBottom(manager_.messages().isEmpty()
            || ChatScrollFollow::isNearBottom(
                value, bar->pageStep(), double(bar->maximum()) + bar->pageStep(), bottomThreshold));
    });
    connect(scrollGlide_, &QVariantAnimation::valueChanged, this,
        [bar](const QVariant& value) { bar->setValue(value.toInt()); });
    connect(scrollGlide_, &QVariantAnimation::finished, this, [this, bar] {
        // Cleared before the final setValue(), so that the bar's handlers work again for that
        // move.
        gliding_ = false;
        // No target means the end, wherever it is by now. If the glide set out for 900 and the
        // reply grew meanwhile to a maximum of 950, this last step lands on 950.
        if (!glideTarget_) {
            bar->setValue(bar->maximum());
            setAtBottom(true);
            return;
        }
        bar->setValue(*glideTarget_);
        setAtBottom(ChatScrollFollow::isNearBottom(
            bar->value(), bar->pageStep(), double(bar->maximum()) + bar->pageStep(), bottomThreshold));
    });

    // Rows and welcome are brought up to date first, so that the scroll in messageCountChanged()
    // measures the new content.
    connect(&manager_, &AISessionManager::messagesChanged, this, [this] {
        rebuildRows();
        refreshWelcome();
        messageCountChanged();
    });
    connect(&manager_, &AISessionManager::currentSessionChanged, this, [this] {
        const std::optional<QString> id
            = manager_.currentSession() ? std::optional<QString>(manager_.currentSession()->id) : std::nullopt;
        rebuildRows();
        refreshWelcome();
        watchQuery();
        refreshError();
        // The signal may come again for the session already shown; the view then stays where the
        // user left it and just the content is refreshed.
        if (id != sessionId_) {
            sessionId_ = id;
            // Late layout of a long transcript: land at its end twice.
            for (int delay : {50, 300})
                environment_.after(delay, this, [this] { land(); });
        }
    });
    connect(&manager_.turns(), &AITurns::activeQueriesChanged, this, [this] { watchQuery(); });
    connect(&manager_, &AISessionManager::sessionErrorsChanged, this, [this] { refreshError(); });
    connect(&manager_, &AISessionManager::contextTaskChanged, this, [this] { refreshCard(); });
    // The card's dates are told from the active day ("Today", "Tomorrow").
    connect(&sources_.chips.today, &stores::TodayViewModel::todayAnchorChanged, this, [this] { refreshCard(); });
    // The connections from here on cover what welcomeMessage() and suggestedChips() read, so the
    // greeting and chips follow those inputs while the session is empty.
    connect(&sources_.session, &SessionStatus::isOfflineChanged, this, [this] { refreshWelcome(); });
    onChipInputsChanged(sources_.chips, this, [this] { refreshWelcome(); });
    connect(&sources_.chips.selection, &SelectionState::selectedTaskIdChanged, this, [this] { refreshWelcome(); });
    connect(&sources_.appOpen, &AppOpenSequence::detectedStateChanged, this, [this] { refreshWelcome(); });
    connect(&context_, &DesignContext::appearanceChanged, this, [this] { refreshWelcome(); });

    // Both are taken before any signal can arrive, so the first change is compared with what is
    // shown here and not with nothing.
    sessionId_ = manager_.currentSession() ? std::optional<QString>(manager_.currentSession()->id) : std::nullopt;
    messageCount_ = manager_.messages().size();
    rebuildRows();
    refreshWelcome();
    watchQuery();
    refreshError();
    refreshCard();
    // The widget has no final size during construction, so a scroll now would aim at a wrong end.
    environment_.after(100, this, [this] { land(); });
}

// Puts a newly shown session at its resting place without animation: the top when it is empty, the
// end when it has messages.
void PemmoMessageList::land()
{
    if (manager_.messages().isEmpty()) {
        // Nothing said yet: the session shows from its top, a task's card
        // first, above the suggested chips.
        content_->adjustSize();
        // The empty token is the one scrollToBottom() passes for a move without animation.
        glideTo(0, {});
    } else {
        scrollToBottom(false);
    }
    // Set for an empty session too, although it shows its top: that keeps the button away and lets
    // the first messages pull the view to the end.
    setAtBottom(true);
}

PemmoMessageList::~PemmoMessageList()
{
    // QObject would cut these connections as well, but only in its own destructor, after this
    // class's members are gone. A query held elsewhere could otherwise still reach refreshStream()
    // in between.
    for (const QMetaObject::Connection& connection : queryConnections_)
        disconnect(connection);
}

void PemmoMessageList::setTaskMode(bool taskMode)
{
    if (taskMode_ == taskMode)
        return;
    taskMode_ = taskMode;
    // The mode decides whether the card gets a task at all, and it picks the greeting and chips
    // while there is no session.
    refreshCard();
    refreshWelcome();
}

bool PemmoMessageList::isWelcomeShown() const
{
    return !welcome_->isHidden();
}

// Picks the greeting from the session's type. Before a session exists, the task mode decides
// instead, with the same words a task or ritual session would then show; the first-run greeting is
// kept for ritual sessions.
QString PemmoMessageList::welcomeMessage() const
{
    const std::optional<AISession>& session = manager_.currentSession();
    if (!session)
        return taskMode_ ? QStringLiteral("Ask me anything about this task.")
                         : QStringLiteral("What would make today feel complete?");
    if (session->type == AISession::SessionType::ritual) {
        const auto& detected = sources_.appOpen.detectedState();
        return detected && detected->kind == AppOpenState::Kind::FirstRun ? QStringLiteral("Hi! I'm Pemmo, your planning assistant.")
                                                               : QStringLiteral("What would make today feel complete?");
    }
    if (session->type == AISession::SessionType::task)
        return QStringLiteral("Ask me anything about this task.");
    if (session->type == AISession::SessionType::conversation)
        return QStringLiteral("What's on your mind?");
    return QStringLiteral("How can I help?");
}

std::vector<ChipEngine::ChipState> PemmoMessageList::suggestedChips() const
{
    const std::optional<AISession>& session = manager_.currentSession();
    QString type;
    bool firstRun = false;
    ChipContext context;
    // Task mode without a session asks for a task's chips with an empty context, so today's plan
    // has no part in them. Otherwise the context is built, and a missing session counts as a
    // ritual.
    if (!session && taskMode_) {
        type = AISession::SessionType::task;
    } else {
        context = chipContext(sources_.chips);
        if (!session) {
            type = AISession::SessionType::ritual;
        } else {
            type = session->type;
            const auto& detected = sources_.appOpen.detectedState();
            firstRun = detected && detected->kind == AppOpenState::Kind::FirstRun;
        }
    }
    return chipEngine(sources_.chips).welcomeChips(type, firstRun, context, sources_.chips.settling.lastMorningPlanDate, sources_.chips.settling.lastClosedDate,
        sources_.chips.settling.lastWeeklyReviewDate, weeklyReviewDay(sources_.chips.preferences), sources_.chips.clock.now());
}

void PemmoMessageList::handleChipTap(const ChipEngine::ChipState& chip)
{
    performChipAction(chip, sources_.chips, manager_, environment_, /*ensureSession=*/true);
}

void PemmoMessageList::sendGenericPrompt(const QString& text)
{
    // A prompt needs a session to go to. Without one, the selected task gets its session, and with
    // no task selected the ritual session is used; the choice goes by the selection, not by
    // taskMode_.
    if (!manager_.currentSession()) {
        if (const std::optional<QString> taskId = sources_.chips.selection.selectedTaskId())
            manager_.loadOrCreateTaskSession(*taskId);
        else
            manager_.rituals().loadOrCreateRitualSession();
    }
    manager_.turns().sendMessageCancellable(text, false);
}

// Brings the rows in line with the stored messages, then gives the latest reply its thinking.
// System messages are left out from the start, so indexes here refer to the visible list and not
// to the manager's.
void PemmoMessageList::rebuildRows()
{
    QList<AIMessage> visible;
    for (const AIMessage& message : manager_.messages())
        if (message.role != AIMessage::Role::system)
            visible.append(message);
    QStringList ids;
    // The length is part of the key so that a stored message whose text grows counts as changed:
    // "m7|120" turning into "m7|185" no longer matches, and the rows are made again.
    for (const AIMessage& message : visible)
        ids << message.id + QLatin1Char('|') + QString::number(message.content.size());

    qsizetype lastAssistant = -1;
    for (qsizetype i = 0; i < visible.size(); ++i)
        if (visible[i].role == AIMessage::Role::assistant)
            lastAssistant = i;
    const bool running = manager_.turns().currentActiveQuery() != nullptr;

    if (ids != shownIds_) {
        // New messages at the end keep the rows already drawn.
        qsizetype first = 0;
        // Rows are kept only when all the old keys lead the new list in the same order. With a and
        // b drawn and a, b, c wanted, first becomes 2 and just c is made; a removed, changed or
        // inserted message clears everything.
        if (shownIds_.size() <= ids.size() && ids.mid(0, shownIds_.size()) == shownIds_ && !shownIds_.isEmpty()) {
            first = shownIds_.size();
        } else {
            hovered_.reset();
            // The lists are emptied before the widgets go. Hiding a row under the pointer can send
            // a hover change, and its handler walks rows_, which must not lead to rows being taken
            // away.
            rows_.clear();
            separators_.clear();
            clearLayout(rowsLayout_);
        }
        shownIds_ = ids;
        const Calendar calendar = sources_.chips.calendar();
        const QDateTime now = sources_.chips.clock.now();
        for (qsizetype i = first; i < visible.size(); ++i) {
            const AIMessage& message = visible[i];
            if (shouldShowDaySeparator(i, visible, calendar)) {
                auto* separator = new DaySeparator(context_, formatDaySeparator(message.timestamp, now, calendar), rowsHost_);
                rowsLayout_->addWidget(separator);
                separators_.append(separator);
            }
            // Such a message can still bring a day separator but gets no row. The loop that sets
            // the thinking skips the same roles, which keeps its row index in step.
            if (message.role != AIMessage::Role::assistant && message.role != AIMessage::Role::user)
                continue;
            // content_ is the layer for the action bars, so a bar can reach over into the next
            // message without being clipped by its row or by rowsHost_.
            auto* row = new MessageRow(context_, message, environment_, rowsHost_, content_);
            connect(row, &MessageRow::hoverChanged, this, [this](const QString& id, bool hovered) {
                // A leave clears the hover only if it is still this message's. If the pointer is
                // already known to be over B when A's leave arrives, B stays hovered.
                if (hovered)
                    hovered_ = id;
                else if (hovered_ == id)
                    hovered_.reset();
                // All bars are told, so the one hovered before lets go; with nothing hovered the
                // comparison is false for each row.
                for (MessageRow* each : rows_)
                    each->actionBar()->setHovered(hovered_ == each->message().id);
            });
            rowsLayout_->addWidget(row);
            rows_.append(row);
        }
    }
    // The last reply shows the thinking of the turn that made it, once the
    // turn is over.
    qsizetype index = 0;
    // Goes over all rows, so a reply that is no longer the last loses its thinking. While a query
    // runs no row shows any, as the streaming bubble has it then. Here i counts messages and index
    // counts rows.
    for (qsizetype i = 0; i < visible.size(); ++i) {
        if (visible[i].role != AIMessage::Role::assistant && visible[i].role != AIMessage::Role::user)
            continue;
        if (index < rows_.size())
            rows_[index]->bubble()->setThinkingText(
                i == lastAssistant && !running ? lastThinking_ : std::optional<QString>());
        ++index;
    }
    // The same test as in refreshWelcome(), reversed, so either the rows or the welcome can be
    // seen, not both.
    rowsHost_->setVisible(!manager_.messages().isEmpty());
}

void PemmoMessageList::messageCountChanged()
{
    const qsizetype count = manager_.messages().size();
    // Text that changes without a new message does not scroll from here; the range handler follows
    // it if the view is at the end.
    if (count == messageCount_)
        return;
    messageCount_ = count;
    if (count == 0) {
        land();
        return;
    }
    // A new message brings the view to the end even if the user had scrolled up, and the state set
    // next makes the reply's growth follow.
    scrollToBottom(true);
    setAtBottom(true);
}

void PemmoMessageList::refreshWelcome()
{
    const bool empty = manager_.messages().isEmpty();
    welcome_->setVisible(empty);
    // Nothing is built while hidden. When the messages go, messagesChanged calls this again and
    // the welcome is made from the inputs of that moment.
    if (!empty)
        return;
    auto* column = static_cast<QVBoxLayout*>(welcome_->layout());
    // A chip's own click can lead here by way of a new session, so clearLayout()'s deferred delete
    // matters: the button has to last until its handler returns.
    clearLayout(column);
    column->setContentsMargins(0, 16, 0, 16);
    column->setSpacing(16);
    // Together with the stretch at the end this centres the welcome in the height it is given.
    column->addStretch(1);
    // The labels start out as children of welcome_; adding one to the header's layout moves it to
    // the header, which then owns it.
    const auto centred = [&](const QString& text, const QFont& font, const Role& color) {
        auto* label = new QLabel(text, welcome_);
        label->setTextFormat(Qt::PlainText);
        label->setFont(font);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter);
        setTextColor(label, context_, color);
        return label;
    };
    if (sources_.session.isOffline()) {
        auto* header = new QWidget(welcome_);
        header->setObjectName(QStringLiteral("offline"));
        auto* headerColumn = new QVBoxLayout(header);
        headerColumn->setContentsMargins(0, 0, 0, 0);
        headerColumn->setSpacing(12);
        auto* cloud = new SymbolView(
            QStringLiteral("cloud.slash"), 48, context_.roleColor(&ThemePalette::textTertiary), header);
        setHiddenFromAccessibility(cloud, true);
        headerColumn->addWidget(cloud, 0, Qt::AlignHCenter);
        headerColumn->addWidget(
            centred(QStringLiteral("You're offline"), DSFont::lgSemibold(), &ThemePalette::textSecondary));
        header->setAccessibleName(QStringLiteral("You're offline"));
        // One element, read once by its name.
        setAccessibleRole(header, QAccessible::StaticText);
        setAccessibleElement(header);
        column->addWidget(header);
        // The column's spacing of 16 and this -12 add up to a gap of 4, so the explanation sits
        // close under its heading while other gaps stay at 16.
        column->addSpacing(4 - 16);
        column->addWidget(centred(QStringLiteral("Pemmo needs internet to help plan your day. You can still manage your "
                                                 "tasks manually."),
            DSFont::baseRegular(), &ThemePalette::textSecondary));
    } else {
        auto* header = new QWidget(welcome_);
        header->setObjectName(QStringLiteral("greeting"));
        auto* headerColumn = new QVBoxLayout(header);
        headerColumn->setContentsMargins(0, 0, 0, 0);
        headerColumn->setSpacing(12);
        auto* sparkle = new SymbolView(
            QStringLiteral("sparkle"), 48, context_.roleColor(&ThemePalette::accentPrimary), header);
        setHiddenFromAccessibility(sparkle, true);
        headerColumn->addWidget(sparkle, 0, Qt::AlignHCenter);
        // Read once, so the label and the name a screen reader gives cannot differ.
        const QString greeting = welcomeMessage();
        headerColumn->addWidget(centred(greeting, DSFont::lgSemibold(), &ThemePalette::textSecondary));
        header->setAccessibleName(greeting);
        setAccessibleRole(header, QAccessible::StaticText);
        setAccessibleElement(header);
        column->addWidget(header);
        const std::vector<ChipEngine::ChipState> chips = suggestedChips();
        if (!chips.empty()) {
            auto* chipColumn = new QVBoxLayout();
            chipColumn->setSpacing(8);
            for (const ChipEngine::ChipState& chip : chips) {
                auto* button = new ChipButton(context_, chip, ChipButton::Style::Welcome, welcome_);
                // The chip is captured by copy because the list it comes from ends with this call,
                // long before a click.
                connect(button, &QAbstractButton::clicked, this, [this, chip] { handleChipTap(chip); });
                chipColumn->addWidget(button, 0, Qt::AlignHCenter);
            }
            column->addLayout(chipColumn);
        }
    }
    column->addStretch(1);
}

// Moves the signal connections from the previous query to the current one. It also runs when the
// query is the same, and then just refreshes the stream, which depends on the messages too.
void PemmoMessageList::watchQuery()
{
    const std::shared_ptr<ActiveQuery> query = manager_.turns().currentActiveQuery();
    if (query != query_.lock()) {
        for (const QMetaObject::Connection& connection : queryConnections_)
            disconnect(connection);
        queryConnections_.clear();
        // The query is held weakly: the list does not keep a finished one alive, and each use has
        // to lock it and allow for null.
        query_ = query;
        if (query) {
            const auto refresh = [this] { refreshStream(); };
            queryConnections_ << connect(query.get(), &ActiveQuery::displayTextChanged, this, refresh)
                              << connect(query.get(), &ActiveQuery::stateChanged, this, refresh)
                              << connect(query.get(), &ActiveQuery::toolProgressChanged, this, refresh)
                              << connect(query.get(), &ActiveQuery::thinkingTextChanged, this, [this] {
                                     // Locked here rather than captured, since a shared pointer
                                     // held by the query's own connection would keep that query
                                     // alive.
                                     if (const auto running = query_.lock()) {
                                         if (running->thinkingText().isEmpty())
                                             lastThinking_.reset();
                                         else
                                             lastThinking_ = running->thinkingText();
                                     }
                                     refreshStream();
                                 });
            // A new reply starts without thinking.
            if (query->thinkingText().isEmpty())
                lastThinking_.reset();
            else
                lastThinking_ = query->thinkingText();
        }
        // Whether a query is running decides if the last row may show thinking, so the rows are
        // gone over again when it changes; matching keys mean none is made anew.
        rebuildRows();
    }
    refreshStream();
}

// Turns the running query into at most one bubble or one waiting indicator, plus its tool rows.
// Without a query, or with an empty session, all of them are taken away.
void PemmoMessageList::refreshStream()
{
    const std::shared_ptr<ActiveQuery> query = query_.lock();
    const bool hasMessages = !manager_.messages().isEmpty();
    std::optional<QString> bubbleText;
    std::optional<QString> thinking;
    bool indicator = false;
    if (query && hasMessages) {
        if (!query->thinkingText().isEmpty())
            thinking = query->thinkingText();
        // The state matters as well as the text. With thinking but no reply text to show, the
        // bubble gets a single space, so it exists to carry the thinking block; with neither, the
        // indicator stands in.
        if (query->state() == ChatState::streaming && !query->displayText().isEmpty())
            bubbleText = query->displayText();
        else if (thinking)
            bubbleText = QStringLiteral(" ");
        else
            indicator = true;
    }
    if (bubbleText) {
        if (!streamingBubble_) {
            // The bubble wants a message, and none is stored yet for a reply still being written.
            // This one just gives it the assistant's shape; the text shown is the streaming one.
            AIMessage placeholder;
            placeholder.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            placeholder.sessionId = manager_.currentSession() ? manager_.currentSession()->id : QString();
            placeholder.role = AIMessage::Role::assistant;
            placeholder.timestamp = sources_.chips.clock.now();
            streamingBubble_
                = new PemmoMessageBubble(context_, placeholder, bubbleText, thinking, environment_.openUrl, streamHost_);
            streamHost_->layout()->addWidget(streamingBubble_);
        } else {
            streamingBubble_->setStreamingText(bubbleText);
            streamingBubble_->setThinkingText(thinking);
        }
    } else if (streamingBubble_) {
        // Deleting the widget also takes it out of the host's layout. The pointer is cleared so
        // that the next reply gets a new bubble, with its thinking closed.
        delete streamingBubble_;
        streamingBubble_ = nullptr;
    }
    // An indicator already there is left alone, so repeated updates do not make it start over.
    if (indicator && !indicator_) {
        indicator_ = new PemmoStreamingIndicator(context_, streamHost_);
        streamHost_->layout()->addWidget(indicator_);
    } else if (!indicator && indicator_) {
        delete indicator_;
        indicator_ = nullptr;
    }

    const QList<ToolProgress> progress = query && hasMessages ? query->toolProgress() : QList<ToolProgress>();
    // Rows are matched to the progress by position. With three rows and one entry, the last two go
    // and the first is updated; an empty list removes them all.
    while (toolRows_.size() > progress.size())
        delete toolRows_.takeLast();
    for (qsizetype i = 0; i < progress.size(); ++i) {
        if (i < toolRows_.size()) {
            toolRows_[i]->setProgress(progress[i]);
        } else {
            auto* row = new PemmoToolProgressRow(context_, progress[i], toolsHost_);
            toolsHost_->layout()->addWidget(row);
            toolRows_.append(row);
        }
    }
}

void PemmoMessageList::refreshError()
{
    const std::optional<QString> error = manager_.errorMessage();
    errorBanner_->setError(error);
    // Just an error that differs from the last moves the view, so a repeated signal does not pull
    // the user back. Once the error is cleared, lastError_ is empty and the same text counts as
    // new.
    if (error && error != lastError_) {
        // Left to a later turn of the event loop so that the banner can be laid out first. By then
        // it may be gone, hence the check.
        environment_.after(0, this, [this] {
            if (errorBanner_->isVisible())
                glideToBanner();
        });
    }
    lastError_ = error;
}

void PemmoMessageList::refreshCard()
{
    taskCard_->setTask(taskMode_ ? manager_.contextTask() : std::nullopt);
}

void PemmoMessageList::scrollToBottom(bool animated, AnimationToken token)
{
    // Applies the pending size now, which brings the bar's maximum up to date; otherwise the
    // scroll would aim at the end of the old content.
    content_->adjustSize();
    glideTo(std::nullopt, animated ? token : AnimationToken{});
}

void PemmoMessageList::glideToBanner()
{
    content_->adjustSize();
    // The least scroll that shows the whole banner.
    const QScrollBar* bar = scroll_->verticalScrollBar();
    const int top = errorBanner_->mapTo(content_, QPoint(0, 0)).y();
    const int bottom = top + errorBanner_->height();
    const int viewport = scroll_->viewport()->height();
    int target = bar->value();
    // With a viewport of 400 at 500 and a banner from 950 to 1010, the bottom lies past 900, so
    // the target becomes 1010 - 400 = 610.
    if (bottom > target + viewport)
        target = bottom - viewport;
    // Covers a banner above the view and also one taller than the viewport, where the top wins:
    // from 950 to 1400 with a viewport of 400, the step above gives 1000 and this one brings it
    // back to 950.
    if (top < target)
        target = top;
    glideTo(std::clamp(target, bar->minimum(), bar->maximum()), DSAnimation::fastAnimation);
}

// Moves the scroll bar to a target, or to the end when there is none, and replaces any glide under
// way. The target is kept because the end of the animation reads it.
void PemmoMessageList::glideTo(std::optional<int> target, AnimationToken token)
{
    QScrollBar* bar = scroll_->verticalScrollBar();
    scrollGlide_->stop();
    // Stopping an animation midway sends no finished signal, so the flag has to be cleared here,
    // or a following jump would leave the bar's handlers silent.
    gliding_ = false;
    glideTarget_ = target;
    const int end = target.value_or(bar->maximum());
    const int duration = context_.duration(token.milliseconds);
    // A jump happens with gliding_ false, so the value handler judges the new place by itself.
    if (duration <= 0 || bar->value() == end) {
        bar->setValue(end);
        return;
    }
    // Set before start(), so that the first step is already known as part of a glide.
    gliding_ = true;
    scrollGlide_->setStartValue(bar->value());
    scrollGlide_->setEndValue(end);
    scrollGlide_->setDuration(duration);
    scrollGlide_->setEasingCurve(token.curve);
    scrollGlide_->start();
}

void PemmoMessageList::setAtBottom(bool atBottom)
{
    // Both the flag and the direction of the fade have to agree before there is nothing to do; the
    // flag alone would miss a button still heading the other way.
    if (atBottom_ == atBottom && (bottomShown_->target() == 0) == atBottom)
        return;
    atBottom_ = atBottom;
    if (!atBottom) {
        placeBottomButton();
        bottomHolder_->raise();
    }
    bottomShown_->to(atBottom ? 0 : 1);
    // Shows the current value at once: a button about to come becomes visible, still fully faded,
    // without waiting for the first step.
    showBottomButton(bottomShown_->value());
}

void PemmoMessageList::showBottomButton(double shown)
{
    // Coming, it is there (at nothing) from the fade's first step.
    const bool visible = shown > 0 || bottomShown_->target() > 0;
    bottomButton_->setVisible(visible);
    bottomHolder_->setVisible(visible);
    auto* effect = qobject_cast<Motion::ShiftFadeEffect*>(bottomHolder_->graphicsEffect());
    // Fully shown or gone, the holder needs no effect, and dropping it lets the button paint
    // directly. Setting a null effect also deletes the old one.
    if (!visible || shown >= 1) {
        if (effect)
            bottomHolder_->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new Motion::ShiftFadeEffect(bottomHolder_);
        bottomHolder_->setGraphicsEffect(effect);
    }
    // With a hidden scale of 0.8, halfway through gives 0.8 + 0.2 * 0.5 = 0.9 at half opacity.
    effect->setScale(bottomHiddenScale + (1 - bottomHiddenScale) * shown);
    effect->setOpacity(shown);
}

double PemmoMessageList::scrollToBottomButtonScale() const
{
    const auto* effect = qobject_cast<const Motion::ShiftFadeEffect*>(bottomHolder_->graphicsEffect());
    // Without an effect the answer is 1, which covers a button at rest and also a hidden one; the
    // opacity tells those two apart.
    return effect ? effect->scale() : 1;
}

double PemmoMessageList::scrollToBottomButtonOpacity() const
{
    return bottomShown_->value();
}

void PemmoMessageList::placeBottomButton()
{
    // Centred, 8 above the lower edge: in a list 400 by 600 the 32-point holder goes to 184, 560.
    // It is a child of the list and not of the content, so it stays put while the messages scroll.
    bottomHolder_->move((width() - bottomHolder_->width()) / 2, height() - bottomHolder_->height() - 8);
}

void PemmoMessageList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBottomButton();
}

bool PemmoMessageList::eventFilter(QObject* watched, QEvent* event)
{
    // Hears of releases on the content or the viewport itself and of those a child leaves
    // unhandled, which travel up to them. The event is passed on, so it still does its usual work.
    if ((watched == content_ || watched == scroll_->viewport()) && event->type() == QEvent::MouseButtonRelease)
        Q_EMIT clicked();
    return QWidget::eventFilter(watched, event);
}

}  // namespace wendril::chat
