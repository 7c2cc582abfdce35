/*
 * Lays the command bar over its whole parent: a backdrop, a centred panel with the search field,
 * and below it either the result rows or the marker completions. The menus' open flag is the one
 * switch: code here sets it, its change signal leads to open or close, and the end of the fade-out
 * hides the bar. Each text change rebuilds the model's entries, puts the highlight on the first
 * and builds the rows anew. The highlight is an index into the model's list, not a position on
 * screen. Keys pass through the event filter before the field sees them.
 */
#include "commandbar/CommandBarView.h"

#include "commandbar/CommandBarRow.h"
#include "design/AccessibilityActions.h"
#include "design/Boxes.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/EmptyStateViews.h"
#include "design/RoleColours.h"
#include "models/AISession.h"
#include "models/TaskHome.h"
#include "pemmo/AISessionManager.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "state/MenuCommands.h"
#include "stores/FollowUpStore.h"
#include "viewlogic/EmptyState.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <utility>

namespace wendril::commandbar {

using namespace design;
using Kind = CommandBarItem::Kind;

namespace {

// The bar grows to its size from this scale as it fades in, and back.
constexpr double hiddenScale = 0.95;

// The panel's card: the secondary background in a 12-pixel rounded shape
// with a hairline along it. It keeps the clicks that land on it.
class PanelCard : public QWidget {
public:
    PanelCard(DesignContext& context, QWidget* parent) : QWidget(parent), context_(context)
    {
        setObjectName(QStringLiteral("commandBarPanel"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBox(painter, QRectF(rect()), 12, context_.color(context_.palette().bgSecondary),
            QPen(context_.color(context_.palette().borderSubtle), 1));
    }
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }

private:
    DesignContext& context_;
};

// A one-pixel line across the width, with room above and below.
class Divider : public QWidget {
public:
    Divider(DesignContext& context, int padding, QWidget* parent) : QWidget(parent), context_(context), padding_(padding)
    {
        setObjectName(QStringLiteral("commandBarDivider"));
        // With a padding of 4 the widget is 9 pixels high and the line lies at y = 4.
        setFixedHeight(1 + 2 * padding);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(0, padding_, width(), 1), context_.color(context_.palette().borderSubtle));
    }

private:
    DesignContext& context_;
    int padding_;
};

// A group's heading: upper case, small semibold, widely tracked.
class SectionLabel : public QWidget {
public:
    SectionLabel(DesignContext& context, const QString& text, QWidget* parent)
        : QWidget(parent), context_(context), text_(text.toUpper())
    {
        setObjectName(QStringLiteral("commandBarSectionLabel"));
        // The spoken name keeps the casing it was given; only the drawn text is upper case.
        setAccessibleName(text);
        font_ = DSFont::xsSemibold();
        font_.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
        // 12 pixels above the text and 4 below; paintEvent takes the same 16 off the height.
        setFixedHeight(12 + int(std::ceil(QFontMetricsF(font_).height())) + 4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setFont(font_);
        painter.setPen(context_.color(context_.palette().textTertiary));
        painter.drawText(QRectF(12, 12, width() - 24, height() - 16), Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    DesignContext& context_;
    QString text_;
    QFont font_;
};

// The kind is checked first, since only an entry of kind Task is expected to carry a task.
bool isTerminal(const CommandBarItem& item)
{
    return item.kind == Kind::Task && item.task->isTerminal();
}

}  // namespace

CommandBarView::CommandBarView(const CommandBarSources& sources, DesignContext& context, QWidget* parent)
    : QWidget(parent), sources_(sources), context_(context), frecency_(sources.preferences, sources.clock)
{
    setObjectName(QStringLiteral("commandBar"));
    setAccessibleName(QStringLiteral("Command bar"));
    // Global coordinates: they stay the same when rows move under a still pointer, which is what
    // the hover check compares.
    pointerPosition = [] { return QCursor::pos(); };
    // The model keeps a reference to frecency_, so the one tracker serves each model that replaces
    // this one.
    model_ = std::make_unique<CommandBarModel>(sources_, frecency_);

    panel_ = new PanelCard(context_, this);
    dsShadow(panel_, DSShadow::modal());
    auto* column = new QVBoxLayout(panel_);
    // Room below the list, so no row runs into the rounded corners.
    column->setContentsMargins(0, 0, 0, 6);
    column->setSpacing(0);

    auto* header = new QWidget(panel_);
    header->setFixedHeight(headerHeight);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(12);
    row->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 16, context_.roleColor(&ThemePalette::textTertiary), header));
    field_ = new QLineEdit(header);
    field_->setObjectName(QStringLiteral("commandBarSearch"));
    field_->setAccessibleName(QStringLiteral("Search"));
    field_->setPlaceholderText(placeholder);
    field_->setFrame(false);
    field_->setFont(DSFont::mdRegular());
    row->addWidget(field_, 1);
    clear_ = new SymbolButton(QStringLiteral("xmark.circle.fill"), 16, context_.roleColor(&ThemePalette::textTertiary), header);
    clear_->setObjectName(QStringLiteral("commandBarClear"));
    clear_->setAccessibleName(QStringLiteral("Clear search"));
    clear_->setFixedSize(28, 28);
    // The bar's second stop while there is text: Tab goes between it and
    // the field, and never to the window behind the bar.
    clear_->setFocusPolicy(Qt::TabFocus);
    clear_->hide();
    row->addWidget(clear_);
    column->addWidget(header);
    column->addWidget(new Divider(context_, 0, panel_));

    resultsArea_ = new QWidget(panel_);
    column->addWidget(resultsArea_, 1);
    list_ = new QScrollArea(resultsArea_);
    list_->setObjectName(QStringLiteral("commandBarResults"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the list nor its rows take the keyboard, so it stays in the field while the results
    // are scrolled or clicked.
    list_->setFocusPolicy(Qt::NoFocus);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    completions_ = new rows::MarkerAutocompleteList(
        context_, true, [this](const MarkerSuggestions::Item& item) { pickMarker(item); }, resultsArea_);
    completions_->hide();
    // The results area has no layout. The list and the completions overlap in it and are given
    // their geometry by hand, in the event filter and in showCompletions.
    resultsArea_->installEventFilter(this);

    design::colourWidget(field_, context_,
        {{QPalette::Base, design::Role::clear()}, {QPalette::Text, &ThemePalette::textPrimary},
            {QPalette::PlaceholderText, &ThemePalette::textTertiary}});
    // A thin scroll indicator without arrows, in the tertiary text colour.
    design::styleWidget(list_->verticalScrollBar(), context_,
        QStringLiteral("QScrollBar:vertical { background: transparent; width: 8px; margin: 4px 2px 4px 0; }"
                       "QScrollBar::handle:vertical { background: {textTertiary/43}; border-radius: 3px;"
                       " min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));

    fade_ = new Motion::ShiftFadeEffect(this);
    fade_->setOpacity(1);
    // Switched on only for the length of a fade; at rest the bar is painted without the effect.
    fade_->setEnabled(false);
    setGraphicsEffect(fade_);
    fadeAnimation_ = new QVariantAnimation(this);
    fadeAnimation_->setEasingCurve(DSAnimation::normalAnimation.curve);
    connect(fadeAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double shown = value.toDouble();
        fade_->setOpacity(shown);
        // Halfway through, at 0.5, the scale is 0.95 + 0.05 * 0.5 = 0.975.
        fade_->setScale(hiddenScale + (1 - hiddenScale) * shown);
    });
    // Runs when a fade reaches its end, not when stop() breaks it off. The open flag tells a
    // finished fade-out, which still has to hide the bar, from a finished fade-in.
    connect(fadeAnimation_, &QVariantAnimation::finished, this, [this] {
        fade_->setEnabled(false);
        if (!sources_.menus.isCommandBarOpen())
            finishClosing();
    });

    // Typing, setSearchText, the clear button and a picked marker all arrive here. Only
    // clearFieldQuietly is kept out, by settingText_.
    connect(field_, &QLineEdit::textChanged, this, [this] {
        if (!settingText_)
            searchTextChanged();
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        // Pressed from the keys, the keyboard goes back to the emptied field
        // before the button goes.
        if (clear_->hasFocus())
            field_->setFocus(Qt::OtherFocusReason);
        field_->clear();
    });
    field_->installEventFilter(this);
    clear_->installEventFilter(this);
    // The bar covers its parent and has to follow its size, so a parent must be given.
    parent->installEventFilter(this);
    connect(&sources_.menus, &MenuCommands::isCommandBarOpenChanged, this, &CommandBarView::openOrClose);
    hide();
    fitToParent();
}

CommandBarView::~CommandBarView() = default;

QString CommandBarView::searchText() const
{
    return field_->text();
}

// Goes the same way as typing: the change signal rebuilds the results. Setting the text already
// shown changes nothing.
void CommandBarView::setSearchText(const QString& text)
{
    field_->setText(text);
}

void CommandBarView::openOrClose()
{
    if (sources_.menus.isCommandBarOpen())
        open();
    else
        close();
}

// Resets what the last opening left behind, builds a new model and its rows, and only then shows
// the bar. It may be called while the bar is still fading out, and then turns that fade around.
void CommandBarView::open()
{
    // Fully open already: a second call must not throw away the text and the highlight.
    if (isVisible() && fadeAnimation_->state() != QAbstractAnimation::Running)
        return;
    fadeAnimation_->stop();
    // Remembered only when coming from hidden. Reopened during the fade-out, the keyboard may
    // still be in the bar itself, and the widget noted the first time is the one to go back to.
    if (!isVisible())
        focusBefore_ = QApplication::focusWidget();
    chosen_ = false;
    // Every opening starts afresh.
    model_ = std::make_unique<CommandBarModel>(sources_, frecency_);
    highlightedIndex_ = 0;
    isHoverHighlight_ = false;
    markerAutocomplete_ = {};
    // The quiet clear skips the change handler, so the clear button, the completions and the
    // results are reset here one by one.
    clearFieldQuietly();
    clear_->hide();
    showCompletions();
    // Noted as if a key had been pressed: a row that appears under the resting pointer does not
    // take the highlight from the first entry.
    pointerAtLastKey_ = pointerPosition();
    model_->rebuild(QString());
    // The rows being replaced are no longer what a screen reader follows.
    setAccessibleHighlightFollowed(field_, nullptr, nullptr);
    // Must come before rebuildRows, which would otherwise look for a row to keep from the last
    // opening.
    followedItem_.clear();
    rebuildRows();
    fitToParent();
    raise();
    show();
    const int duration = context_.duration(DSAnimation::normalAnimation.milliseconds);
    if (duration > 0) {
        fade_->setEnabled(true);
        // A fade-out broken off at 0.6 goes on from 0.6. At rest the opacity is 1, and then the
        // fade starts from 0.
        fadeAnimation_->setStartValue(fade_->opacity() < 1 ? fade_->opacity() : 0.0);
        fadeAnimation_->setEndValue(1.0);
        fadeAnimation_->setDuration(duration);
        fadeAnimation_->start();
    }
    // The bar may have been closed again during the delay, so the flag is asked once more. With
    // field_ as the context, the timer does nothing once the field is gone.
    QTimer::singleShot(focusDelay, field_, [this] {
        if (sources_.menus.isCommandBarOpen())
            field_->setFocus(Qt::PopupFocusReason);
    });
}

// Starts the fade-out; the actual hiding is done by finishClosing when the fade ends. Without a
// duration it is done at once, within this call.
void CommandBarView::close()
{
    if (!isVisible())
        return;
    const int duration = context_.duration(DSAnimation::normalAnimation.milliseconds);
    if (duration == 0) {
        finishClosing();
        return;
    }
    fadeAnimation_->stop();
    fade_->setEnabled(true);
    // Starts from the opacity reached, so closing during the fade-in does not jump to full first.
    fadeAnimation_->setStartValue(fade_->opacity());
    fadeAnimation_->setEndValue(0.0);
    fadeAnimation_->setDuration(duration);
    fadeAnimation_->start();
}

void CommandBarView::finishClosing()
{
    // The focus widget may be null. isAncestorOf then answers false, so it is used below only when
    // it is set.
    QWidget* focus = QApplication::focusWidget();
    const bool hadFocus = isAncestorOf(focus);
    // Let go of the keyboard first: a field hidden with it hands it to the
    // next widget in the chain, the sidebar's first button.
    if (hadFocus)
        focus->clearFocus();
    setAccessibleHighlightFollowed(field_, nullptr, nullptr);
    hide();
    // The next opening starts from an empty field that it leaves alone.
    clearFieldQuietly();
    // Back to the resting values: open() reads an opacity below 1 as a fade that was broken off.
    fade_->setOpacity(1);
    fade_->setScale(1);
    fade_->setEnabled(false);
    // Closed without a choice, the keyboard goes back where it was. A chosen
    // entry leaves it to what the entry shows: the window gives it to the
    // page, on the row of the task opened, or the panel's title takes it.
    if (hadFocus && !chosen_ && focusBefore_ && focusBefore_->isVisible())
        focusBefore_->setFocus(Qt::OtherFocusReason);
    // Both belong to a single opening and must not reach into the next one.
    focusBefore_ = nullptr;
    chosen_ = false;
}

void CommandBarView::clearFieldQuietly()
{
    // An empty field is not touched: clearing it still reports a caret
    // move, and a screen reader that takes that move in after the field
    // took the keyboard makes the field its own without a word.
    if (field_->text().isEmpty())
        return;
    // Keeps the change handler from rebuilding results for a bar that is closing or that open() is
    // about to fill itself.
    settingText_ = true;
    field_->clear();
    settingText_ = false;
}

// Covers the parent and centres the panel, leaving at least 16 pixels on each side. A parent 400
// wide allows the panel at most 400 - 32 = 368, however large panelWidth is; a parent below 32
// gives a width of 0, not a negative one.
void CommandBarView::fitToParent()
{
    QWidget* host = parentWidget();
    if (!host)
        return;
    setGeometry(host->rect());
    const int w = std::min(panelWidth, std::max(0, width() - 32));
    const int h = std::min(panelMaxHeight, std::max(0, height() - 32));
    panel_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

// The order matters: the model is rebuilt first, the rows take the highlight from the index reset
// here, and the screen reader can be pointed at a row only once the new rows exist.
void CommandBarView::searchTextChanged()
{
    clear_->setVisible(!field_->text().isEmpty());
    // Typing moves the rows under the pointer. Noting its position lets hoverHighlight tell that
    // from a real movement.
    pointerAtLastKey_ = pointerPosition();
    model_->rebuild(field_->text());
    highlightedIndex_ = 0;
    isHoverHighlight_ = false;
    // Typed text: what Return would open (the first row) is what a screen
    // reader follows, heard as it changes; emptied, the field itself again.
    const bool typed = !CommandBarListBuilder::trimmedQuery(field_->text()).isEmpty();
    // Text that trims to nothing counts as emptied, the same test by which rebuildRows chooses its
    // layout. The followed entry is forgotten before the rebuild, so no row is carried over for
    // it.
    if (!typed) {
        setAccessibleHighlightFollowed(field_, nullptr, nullptr);
        followedItem_.clear();
    }
    rebuildRows();
    if (typed)
        followHighlight(false);
    refreshMarkerAutocomplete();
}

// --- The results ------------------------------------------------------------------

void CommandBarView::rebuildRows()
{
    // Builds a whole new content widget from the model's entries and swaps it in at the end. Only
    // the row last told to a screen reader may move over from the old one.
    const std::vector<CommandBarItem>& items = model_->items();
    CommandBarRow* told = nullptr;
    for (CommandBarRow* row : rows())
        if (!followedItem_.isEmpty() && heardOf(row) == followedItem_)
            told = row;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("commandBarRows"));
    content->setAccessibleName(QStringLiteral("Results"));
    setAccessibleRole(content, QAccessible::List);
    content->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 4, 0, 4);
    stack->setSpacing(0);

    AISessionManager& sessions = sources_.sessions;
    const std::optional<AISession>& current = sessions.currentSession();
    const std::function<QString(const AISession&)> sessionTitle = [this](const AISession& session) {
        return model_->sessionDisplayTitle(session);
    };
    auto nowFn = [this] { return sources_.clock.now(); };
    const QTimeZone zone = sources_.calendar().timeZone();
    auto addRow = [&](const CommandBarItem& item) {
        // The index is the entry's place in the model's list. Grouping the rows or moving the
        // create entry to the end therefore leaves highlight, hover and keys agreeing with each
        // other.
        const auto found = std::find(items.begin(), items.end(), item);
        const int index = found == items.end() ? -1 : int(found - items.begin());
        CommandBarRow::State rowState;
        rowState.item = item;
        rowState.title = titleFor(item, sessionTitle);
        rowState.isHighlighted = index >= 0 && index == highlightedIndex_;
        if (item.kind == Kind::Session) {
            const AISession& session = *item.session;
            rowState.isActiveItem = current && current->id == session.id;
            rowState.isStreaming = sessions.turns().isSessionStreaming(session.id);
            rowState.isUnread = sessions.unreadSessionIds().contains(session.id);
            rowState.canResolveTask = model_->resolvedTaskSessionIds().contains(session.id);
            // A ritual session gets no age at its trailing end.
            if (session.type != AISession::SessionType::ritual)
                rowState.updatedAt = session.updatedAt;
        }
        rowState.stateLabel = stateLabel(item);
        // The row a screen reader was told of, its result unchanged, is
        // kept rather than built again: a reader that comes to read it after
        // the next letter finds it still there, and the same result is not
        // told again.
        CommandBarRow* row = nullptr;
        // Entries compare equal by id alone, so the other fields of the row's state are compared
        // one by one. The highlight is left out, because it can be set on the kept row afterwards.
        if (told && told->state().item == item && told->state().title == rowState.title
            && told->state().stateLabel == rowState.stateLabel && told->state().updatedAt == rowState.updatedAt
            && told->state().isActiveItem == rowState.isActiveItem && told->state().isStreaming == rowState.isStreaming
            && told->state().isUnread == rowState.isUnread && told->state().canResolveTask == rowState.canResolveTask) {
            // Emptying `told` hands the row over at most once. The new parent also takes it out of
            // the old content, which is deleted with its children further down.
            row = std::exchange(told, nullptr);
            row->setParent(content);
            row->setHighlighted(rowState.isHighlighted);
        } else {
            row = new CommandBarRow(context_, rowState, nowFn, zone, content);
        }
        // Set on a kept row too: the same entry may have another index in the new list, and both
        // the property and the callbacks carry it.
        row->setProperty("itemIndex", index);
        row->onSelect = [this, item] { selectItem(item, false); };
        row->onHover = [this, index] { hoverHighlight(index); };
        stack->addWidget(row);
    };

    const QString query = CommandBarListBuilder::trimmedQuery(field_->text());
    // Without a search the entries are sorted into groups, each in the model's order. A group with
    // no entries leaves out its heading or divider as well.
    if (query.isEmpty()) {
        std::vector<CommandBarItem> sessionGroup;
        std::vector<CommandBarItem> taskGroup;
        std::vector<CommandBarItem> actionGroup;
        for (const CommandBarItem& item : items) {
            if (item.kind == Kind::Session || item.kind == Kind::NewConversation)
                sessionGroup.push_back(item);
            else if (item.kind == Kind::Task)
                taskGroup.push_back(item);
            else if (item.kind == Kind::Goals || item.kind == Kind::NewTask)
                actionGroup.push_back(item);
        }
        if (!sessionGroup.empty()) {
            stack->addWidget(new SectionLabel(context_, QStringLiteral("Sessions"), content));
            for (const CommandBarItem& item : sessionGroup)
                addRow(item);
        }
        if (!taskGroup.empty()) {
            stack->addWidget(new SectionLabel(context_, QStringLiteral("Tasks"), content));
            for (const CommandBarItem& item : taskGroup)
                addRow(item);
        }
        if (!actionGroup.empty()) {
            stack->addWidget(new Divider(context_, 0, content));
            for (const CommandBarItem& item : actionGroup)
                addRow(item);
        }
    } else {
        // With a search the model's ranking is kept as it is, and headings and dividers are
        // slipped in between the rows.
        bool first = true;
        bool placeLabelled = false;
        bool finishedDivided = false;
        for (const CommandBarItem& item : items) {
            // The create entry is held back here and added below, after the results or the
            // no-results row.
            if (item.kind == Kind::CreateWithTitle || item.kind == Kind::NewConversation || item.kind == Kind::NewTask)
                continue;
            // Only the first place gets the heading before it, so the heading fits as long as the
            // places stand together in the list.
            if (item.kind == Kind::Place && !placeLabelled) {
                stack->addWidget(new SectionLabel(context_, QStringLiteral("Go to"), content));
                placeLabelled = true;
            }
            // One divider goes before the first finished task, and none if no row stands above it.
            if (isTerminal(item) && !finishedDivided) {
                if (!first)
                    stack->addWidget(new Divider(context_, 4, content));
                finishedDivided = true;
            }
            addRow(item);
            first = false;
        }
        if (model_->showsNoResults()) {
            auto* none = new NoResultsRow(context_, EmptyStateCopy::noResults, 18, 12, content);
            none->setObjectName(QStringLiteral("commandBarNoResults"));
            stack->addWidget(none);
        }
        // At most one create row is added, the first in the list, with or without a title.
        const auto create = std::find_if(items.begin(), items.end(), [](const CommandBarItem& item) {
            return item.kind == Kind::CreateWithTitle || item.kind == Kind::NewTask;
        });
        if (create != items.end()) {
            stack->addWidget(new Divider(context_, 0, content));
            addRow(*create);
        }
    }
    stack->addStretch(1);
    // Points at the new content before the old one is deleted, so rows() does not reach into a
    // deleted widget.
    content_ = content;
    list_->setWidget(content);  // deletes the previous rows
    // QScrollArea::setWidget turns the background fill on, so it is turned off a second time.
    content->setAutoFillBackground(false);
    list_->verticalScrollBar()->setValue(0);
}

// Only direct children count, and the result is empty while no content has been built.
QList<CommandBarRow*> CommandBarView::rows() const
{
    return content_ ? content_->findChildren<CommandBarRow*>(Qt::FindDirectChildrenOnly) : QList<CommandBarRow*>();
}

CommandBarRow* CommandBarView::rowFor(const QString& itemId) const
{
    for (CommandBarRow* row : rows())
        if (row->state().item.id() == itemId)
            return row;
    return nullptr;
}

// A plain text picture of the results from top to bottom, one line for each row, label, divider or
// no-results row.
QStringList CommandBarView::layoutOutline() const
{
    QStringList outline;
    if (!content_)
        return outline;
    QLayout* stack = content_->layout();
    for (int i = 0; i < stack->count(); ++i) {
        QWidget* widget = stack->itemAt(i)->widget();
        // The stretch at the end is a layout item without a widget.
        if (!widget)
            continue;
        // SectionLabel and Divider carry no Q_OBJECT, so they are told apart with dynamic_cast.
        if (auto* row = qobject_cast<CommandBarRow*>(widget))
            outline << QStringLiteral("row: ") + row->state().title;
        else if (auto* label = dynamic_cast<SectionLabel*>(widget))
            outline << QStringLiteral("label: ") + label->text();
        else if (dynamic_cast<Divider*>(widget))
            outline << QStringLiteral("divider");
        else if (qobject_cast<NoResultsRow*>(widget))
            outline << QStringLiteral("no results");
    }
    return outline;
}

// Moves the highlight for keys and pointer alike. For a key move it also tells the screen reader
// and scrolls to the row; for a hover it does neither.
void CommandBarView::setHighlightedIndex(int index)
{
    if (index == highlightedIndex_)
        return;
    highlightedIndex_ = index;
    for (CommandBarRow* row : rows())
        row->setHighlighted(row->property("itemIndex").toInt() == index);
    if (!isHoverHighlight_)
        followHighlight();
    // A hover uses up its flag here and leaves the scroll position alone: scrolling would slide
    // another row under the pointer.
    if (isHoverHighlight_) {
        isHoverHighlight_ = false;
        return;
    }
    scrollToHighlight();
}

// Null when the list is empty, where the index is still 0, and when the entry has no row.
CommandBarRow* CommandBarView::highlightedRow() const
{
    const std::vector<CommandBarItem>& items = model_->items();
    if (highlightedIndex_ < 0 || highlightedIndex_ >= int(items.size()))
        return nullptr;
    return rowFor(items[size_t(highlightedIndex_)].id());
}

// What a screen reader was told, as one key: the task with id 7 titled "Call" gives "task_7", a
// line break and "Call". With the title in it, a renamed entry counts as new. No row gives an
// empty string, the same as nothing followed.
QString CommandBarView::heardOf(const CommandBarRow* row)
{
    return row ? row->state().item.id() + QLatin1Char('\n') + row->state().title : QString();
}

// Points the screen reader at the highlighted row while the keyboard stays in the field. With
// `always` the row is told even if it was the last one heard.
void CommandBarView::followHighlight(bool always)
{
    CommandBarRow* row = highlightedRow();
    // The same result with its row built again (another letter typed) was
    // heard already; anything else is told.
    const QString heard = heardOf(row);
    const bool tell = always || heard != followedItem_;
    followedItem_ = heard;
    setAccessibleHighlightFollowed(field_, content_, row, tell);
}

void CommandBarView::scrollToHighlight()
{
    const std::vector<CommandBarItem>& items = model_->items();
    if (highlightedIndex_ < 0 || highlightedIndex_ >= int(items.size()))
        return;
    CommandBarRow* row = rowFor(items[size_t(highlightedIndex_)].id());
    if (!row)
        return;
    // Rows just built have no position until their layout has run, and row->y() is read next.
    if (content_->layout())
        content_->layout()->activate();
    // Puts the row in the middle of the view: a row at y = 400 and 40 high has its middle at 420,
    // and in a view 300 high the bar is set to 420 - 150 = 270. Near the ends the scroll bar keeps
    // the value within its range.
    const int middle = row->y() + row->height() / 2;
    list_->verticalScrollBar()->setValue(middle - list_->viewport()->height() / 2);
}

// An index of -1, given to a row whose entry was not found in the list, is turned away here.
void CommandBarView::hoverHighlight(int index)
{
    if (index < 0 || index >= int(model_->items().size()) || index == highlightedIndex_)
        return;
    // A row that came to lie under a resting pointer does not take the
    // highlight: only a real movement does.
    if (pointerAtLastKey_ && *pointerAtLastKey_ == pointerPosition())
        return;
    // After one real movement the pointer is free to highlight until the next key or text change
    // notes a position again.
    pointerAtLastKey_.reset();
    // Set before the call, which reads the flag and clears it.
    isHoverHighlight_ = true;
    setHighlightedIndex(index);
}

// --- Performing ------------------------------------------------------------------

void CommandBarView::confirmHighlighted()
{
    const std::vector<CommandBarItem>& items = model_->items();
    if (highlightedIndex_ < 0 || highlightedIndex_ >= int(items.size()))
        return;
    const CommandBarItem item = items[size_t(highlightedIndex_)];
    selectItem(item, false);
}

void CommandBarView::selectItem(const CommandBarItem& item, bool forceTaskDetail)
{
    // A copy, because the argument may belong to a row's callback, and the rows can be replaced
    // while the entry is performed.
    const CommandBarItem chosen = item;
    // Set before the model runs: without a fade the bar finishes closing inside that call, and
    // finishClosing reads this to decide where the keyboard goes.
    chosen_ = true;
    // The callback only lowers the open flag; the flag's change signal then leads to close().
    model_->select(chosen, forceTaskDetail, [this] { sources_.menus.setCommandBarOpen(false); });
}

// --- Marker completion ----------------------------------------------------------

void CommandBarView::refreshMarkerAutocomplete()
{
    const QString text = field_->text();
    // Completions dismissed with Escape stay away for exactly that text; any other text lets them
    // come back.
    if (markerAutocomplete_.dismissedText && *markerAutocomplete_.dismissedText == text)
        return;
    markerAutocomplete_.dismissedText.reset();
    // Without the keyboard the field's caret says little, so a text set by the program is read as
    // if the caret stood at its end.
    const qsizetype caret = std::clamp<qsizetype>(field_->hasFocus() ? field_->cursorPosition() : text.size(), 0, text.size());
    const std::optional<TaskMarkers::Query> query = TaskMarkers::query(text, caret);
    if (query) {
        // Asked for only when the caret is in a marker, so an ordinary search does not read the
        // vocabulary.
        const TaskMarkerVocabulary::Words& words = model_->markerWords();
        const std::vector<MarkerSuggestions::Item> found = query->kind == TaskMarkers::Kind::Person
            ? MarkerSuggestions::people(query->prefix, words.people, sources_.followUps.personHistory())
            : MarkerSuggestions::actions(query->prefix, words.actions);
        // The highlight goes back to the top only when the suggestions differ; the same list keeps
        // the one chosen with the arrows.
        if (found != markerAutocomplete_.items)
            markerAutocomplete_.highlighted = 0;
        markerAutocomplete_.query = query;
        markerAutocomplete_.items = found;
    } else {
        markerAutocomplete_.query.reset();
        markerAutocomplete_.items.clear();
        markerAutocomplete_.highlighted = 0;
    }
    showCompletions();
}

// Shows either the completions or the results, never both, since they share one area. It is called
// after each change to markerAutocomplete_, whose isOpen decides.
void CommandBarView::showCompletions()
{
    if (!markerAutocomplete_.isOpen()) {
        completions_->hide();
        list_->show();
        return;
    }
    completions_->setAutocomplete(markerAutocomplete_);
    // The height is asked for after the suggestions were handed over, because it depends on them.
    completions_->setGeometry(0, 0, resultsArea_->width(), completions_->sizeHint().height());
    list_->hide();
    completions_->show();
    completions_->raise();
}

// The completions are closed before the new text is set. Setting it goes through the change
// handler, which rebuilds the results and looks for a marker again.
void CommandBarView::pickMarker(const MarkerSuggestions::Item& item)
{
    const rows::MarkerAutocomplete picked = markerAutocomplete_;
    markerAutocomplete_.query.reset();
    markerAutocomplete_.items.clear();
    markerAutocomplete_.highlighted = 0;
    showCompletions();
    if (const std::optional<QString> text = picked.apply(item, field_->text(), field_))
        field_->setText(*text);
}

// --- Keys and the pointer -----------------------------------------------------------

bool CommandBarView::handleKey(QKeyEvent* event)
{
    // Returns true when the key is used up and false when the field is to get it. Open completions
    // have the first claim, and keys they do not use fall through to the results.
    const int key = event->key();
    // Only Return: the keypad's Enter goes on to the field.
    const bool isReturn = key == Qt::Key_Return;
    // Only a fresh press of Return chooses something; the repeats of a held key do not.
    if (isReturn && event->isAutoRepeat())
        return false;
    if (markerAutocomplete_.isOpen()) {
        const int count = int(markerAutocomplete_.items.size());
        const bool valid = markerAutocomplete_.highlighted >= 0 && markerAutocomplete_.highlighted < count;
        switch (key) {
        case Qt::Key_Escape:
            markerAutocomplete_.query.reset();
            markerAutocomplete_.items.clear();
            markerAutocomplete_.highlighted = 0;
            // Without this note the next refresh for the same text would open the completions
            // again.
            markerAutocomplete_.dismissedText = field_->text();
            showCompletions();
            return true;
        case Qt::Key_Tab:
            if (!valid)
                return false;
            pickMarker(markerAutocomplete_.items[size_t(markerAutocomplete_.highlighted)]);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
            // Stops at the ends, unlike the results, which wrap: with 3 suggestions, Down on index
            // 2 stays on min(2, 3) = 2, and Up on 0 stays on 0.
            markerAutocomplete_.highlighted = std::min(
                count - 1, std::max(0, markerAutocomplete_.highlighted + (key == Qt::Key_Down ? 1 : -1)));
            showCompletions();
            return true;
        default:
            if (isReturn && valid) {
                pickMarker(markerAutocomplete_.items[size_t(markerAutocomplete_.highlighted)]);
                return true;
            }
            break;
        }
    }
    const int count = int(model_->items().size());
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Nothing to complete: on to the bar's other stop, the clear
        // button, while there is one; the window behind the bar takes no
        // keys while it is open.
        if (clear_->isVisible())
            clear_->setFocus(key == Qt::Key_Tab ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        event->accept();
        return true;
    case Qt::Key_Escape:
        // Escape works in two steps: with text it empties the field, and in an empty field it
        // closes the bar.
        if (field_->text().isEmpty()) {
            sources_.menus.setCommandBarOpen(false);
            return true;
        }
        field_->clear();
        // The keyboard stays on the field a screen reader is already on, and
        // text the program takes away is not read: say what happened.
        context_.announce(field_, QStringLiteral("Search cleared"));
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // An empty list also has to be turned away because the index is taken modulo the count
        // below.
        if (count == 0)
            return false;
        pointerAtLastKey_ = pointerPosition();
        isHoverHighlight_ = false;
        // Wraps around: with 5 entries, Down on 4 gives 5 % 5 = 0, and Up on 0 gives 4 % 5 = 4.
        setHighlightedIndex(key == Qt::Key_Down ? (highlightedIndex_ + 1) % count : (highlightedIndex_ + count - 1) % count);
        // Also when the highlight stays (a list of one): the row is heard.
        followHighlight();
        return true;
    default: break;
    }
    if (!isReturn)
        return false;
    // Ctrl with Return asks for a task session's task instead of the session, the second hint its
    // row shows. The flag is passed on for other entries as well.
    if (event->modifiers() & Qt::ControlModifier) {
        if (highlightedIndex_ < 0 || highlightedIndex_ >= count)
            return false;
        const CommandBarItem item = model_->items()[size_t(highlightedIndex_)];
        selectItem(item, true);
        return true;
    }
    // Return is used up even when there is no entry to perform.
    confirmHighlighted();
    return true;
}

// Watches four widgets: the field and the clear button for keys, the field also for focus, and the
// parent and the results area for their size.
bool CommandBarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent*>(event));
    // When FocusOut arrives, Qt has already set the new focus widget. The highlight turns faint
    // only if that is the clear button, and stays full when the keyboard leaves for elsewhere.
    if (watched == field_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        for (CommandBarRow* row : rows())
            row->setKeysOnList(event->type() == QEvent::FocusIn || !clear_->hasFocus());
    if (watched == clear_ && event->type() == QEvent::KeyPress) {
        // Space and Return press it; every other key is the field's, which
        // takes the keyboard back first.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Space is left to the button's own handling. A modifier pressed alone must not move the
        // keyboard before the key it goes with arrives.
        if (key == Qt::Key_Space || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
            || key == Qt::Key_Meta)
            return false;
        // Taken here, it goes no further up (the window would move the
        // keyboard on again).
        event->accept();
        // The button does not react to Return by itself, so it is clicked here; its handler moves
        // the keyboard to the field.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            clear_->click();
            return true;
        }
        field_->setFocus(key == Qt::Key_Backtab ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return true;
        // Sent to the field, the key passes this filter again as one of the field's own, so
        // Escape, the arrows and typed letters work from the button too.
        QCoreApplication::sendEvent(field_, event);
        return true;
    }
    // Not returned from: the parent still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitToParent();
    if (watched == resultsArea_ && event->type() == QEvent::Resize) {
        list_->setGeometry(resultsArea_->rect());
        // Hidden completions are skipped, since showCompletions sizes them when they appear.
        if (completions_->isVisible())
            completions_->setGeometry(0, 0, resultsArea_->width(), completions_->sizeHint().height());
    }
    return QWidget::eventFilter(watched, event);
}

void CommandBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor backdrop(Qt::black);
    backdrop.setAlphaF(float(backdropOpacity));
    painter.fillRect(rect(), backdrop);
}

// A press on the backdrop closes the bar. It is accepted wherever it lands, so it does not travel
// on to the parent.
void CommandBarView::mousePressEvent(QMouseEvent* event)
{
    if (!panel_->geometry().contains(event->position().toPoint()))
        sources_.menus.setCommandBarOpen(false);
    event->accept();
}

}  // namespace wendril::commandbar
