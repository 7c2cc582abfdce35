/*
 * Draws the notice strips for sync errors, stuck items, updates and news. BannerFrame is the
 * common base: setShown steers a glide, and applyReveal turns its value into height, opacity and
 * finally visibility. The sync and update strips work out their state in refresh, run at the end
 * of construction and again on the status object's changed signal; the two notices built on
 * NoticeBanner get theirs from their owner. The stuck item notice also opens a list in a popover,
 * whose rows call back into it. Its callbacks that may finish late check a QPointer first.
 */
#include "chrome/Banners.h"

#include "coding/Graphemes.h"
#include "design/AccessibilityActions.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Popover.h"
#include "design/Surfaces.h"
#include "design/Symbols.h"
#include "design/Tooltip.h"
#include "planning/PastItsDay.h"
#include "planning/PastItsDayNotice.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace wendril::design {

namespace {

// Passed by name where a colour callback is wanted, so the content on the danger and accent strips
// stays white in every appearance.
QColor white()
{
    return Qt::white;
}

class MessageBoxDialogs final : public BannerDialogs {
public:
    void confirm(QWidget* parent, const StuckSyncItem::Confirmation& texts, std::function<void(bool)> answer) override
    {
        auto* box = askQuestion(parent, {QMessageBox::Warning, texts.title, texts.message});
        QPushButton* destructive = box->addButton(texts.button, QMessageBox::DestructiveRole);
        QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
        // Cancel is the default, so pressing Enter on a freshly opened box does not discard
        // anything.
        box->setDefaultButton(cancel);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // The answer is given when the box finishes, however that happens. Escape or the window's
        // close button leaves some other button, or none, as the clicked one, so only a press of
        // the destructive button answers true.
        QObject::connect(box, &QMessageBox::finished, box,
            [box, destructive, answer = std::move(answer)](int) { answer(box->clickedButton() == destructive); });
        // open() returns at once and the answer comes later, so callers must not rely on it after
        // the call.
        box->open();
    }

    void inform(QWidget* parent, const QString& title, const QString& message, std::function<void()> closed) override
    {
        auto* box = askQuestion(parent, {QMessageBox::Warning, title, message});
        box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)](int) { closed(); });
        box->open();
    }
};

// The banner row, laid out as in the full strip and held to the strip's
// bottom edge: while the strip is shorter (coming in or going), the row
// stands above its top and only its lower part shows.
class StripRow final : public QHBoxLayout {
public:
    explicit StripRow(QWidget* parent) : QHBoxLayout(parent) {}
    // The rectangle's bottom edge is kept and the height replaced by the full one. If the full
    // height were 40 and the strip 10 tall at y 0, bottom() would be 9 and the row would start at
    // 9 + 1 - 40 = -30, leaving its last 10 pixels in view. The contents are thus not squeezed
    // while the strip moves.
    void setGeometry(const QRect& rect) override
    {
        QHBoxLayout::setGeometry(
            QRect(rect.x(), rect.bottom() + 1 - BannerFrame::stripHeight, rect.width(), BannerFrame::stripHeight));
    }
};

// A button whose face is a row of child views (which take no clicks
// themselves), so its whole rectangle, blank room included, is pressable.
class RowButton final : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        layout_ = new QHBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }

    QHBoxLayout* row() const { return layout_; }
    void add(QWidget* face)
    {
        // Without this the label or symbol under the pointer would receive the press, and the
        // button would react only in its blank parts.
        face->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout_->addWidget(face);
    }
    QSize sizeHint() const override { return layout_->sizeHint(); }
    QSize minimumSizeHint() const override { return layout_->minimumSize(); }

protected:
    // The paint method of QAbstractButton is pure virtual, so it has to exist; the child views
    // draw everything there is to see.
    void paintEvent(QPaintEvent*) override {}

private:
    QHBoxLayout* layout_;
};

}  // namespace

BannerDialogs& BannerDialogs::messageBoxes()
{
    // One shared instance, created on first use. It has no fields, so notices can use it side by
    // side.
    static MessageBoxDialogs dialogs;
    return dialogs;
}

// --- The frame ------------------------------------------------------------------

BannerFrame::BannerFrame(DesignContext& context, std::function<QColor()> fill, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , fill_(std::move(fill))
{
    setFixedHeight(stripHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    reveal_ = new Motion::Glide(this, context_, 1, transition, [this](double reveal) { applyReveal(reveal); });
    row_ = new StripRow(this);
    row_->setContentsMargins(sidePadding, 0, sidePadding, 0);
    row_->setSpacing(spacing);
    // Spacer items take no spacing of their own, so the gap carries the 12
    // that follows it.
    row_->addSpacing(leadingGap + spacing);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

// With a least of 12 and a spacing of 12 the spacer asks for 24, and MinimumExpanding treats that
// as its floor. With no least the plain Expanding spacer may shrink to nothing when the strip is
// narrow.
void BannerFrame::addFlexibleGap(int least)
{
    // The gap takes no spacing of its own: the 12 before it is in it.
    if (least > 0)
        row_->addSpacerItem(new QSpacerItem(spacing + least, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    else
        row_->addSpacerItem(new QSpacerItem(spacing, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

// Sets the wanted state and either glides or jumps to it. The subclasses call it on every refresh,
// so repeated values are normal: shownChanged goes out only when the value differs from the last
// one. shown_ is written before anything else because both setVisible and applyReveal consult it.
void BannerFrame::setShown(bool shown)
{
    const bool changed = shown != shown_;
    shown_ = shown;
    // A strip moves only in a window on screen; otherwise, and before it is
    // placed, it stands at once where it ends.
    const bool moves = parentWidget() && parentWidget()->isVisible();
    if (!shown) {
        if (moves && isVisible())
            reveal_->to(0);
        else
            reveal_->jumpTo(0);
    } else if (!moves) {
        reveal_->jumpTo(1);
        if (parentWidget())
            show();
    } else {
        // Only a strip that is fully hidden starts from nothing. One still on its way out keeps
        // its present height and turns round from there, without a jump.
        if (isHidden())
            reveal_->jumpTo(0);
        show();
        reveal_->to(1);
    }
    if (changed)
        Q_EMIT shownChanged(shown);
}

double BannerFrame::reveal() const
{
    return reveal_->value();
}

// Runs for the values of the glide, from 0 for gone to 1 for full. With a full height of 40, a
// reveal of 0.36 gives 14.4 and so a strip 14 tall at 36 percent opacity.
void BannerFrame::applyReveal(double reveal)
{
    setFixedHeight(int(std::lround(stripHeight * reveal)));
    // The fade is drawn off screen: only while the strip moves.
    if (reveal >= 1) {
        // Passing null makes the widget drop and delete the effect it had, so a strip at rest is
        // painted directly.
        setGraphicsEffect(nullptr);
    } else {
        // The effect is reused from step to step of a movement; the widget owns it, and it is made
        // anew only after a full strip has dropped it.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(reveal);
    }
    // Gone, it takes no room.
    if (reveal <= 0 && !shown_)
        QWidget::setVisible(false);
}

// A call to show() from outside, by a parent or a layout for instance, cannot bring out a strip
// whose condition is off: while shown_ is false the result is hidden. Hiding from outside leaves
// shown_ as it was, so a later show() works again.
void BannerFrame::setVisible(bool visible)
{
    QWidget::setVisible(visible && shown_);
}

void BannerFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), fill_());
}

// --- Sync error -----------------------------------------------------------------

SyncErrorBanner::SyncErrorBanner(DesignContext& context, SyncStatus& sync, QWidget* parent)
    : BannerFrame(context, context.roleColor(&ThemePalette::accentDanger), parent)
    , sync_(sync)
{
    row()->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), symbolSize, white, this));
    auto* label = new ElidedLabel(text, DSFont::smMedium(), white, this);
    row()->addWidget(label);
    addFlexibleGap();
    retry_ = new TextButton(QStringLiteral("Retry"), DSFont::smSemibold(), white, this);
    spinner_ = new Spinner(context, white, this);
    row()->addWidget(retry_);
    row()->addWidget(spinner_);
    connect(retry_, &QAbstractButton::clicked, this, &SyncErrorBanner::retry);
    connect(&sync_, &SyncStatus::changed, this, &SyncErrorBanner::refresh);
    // One element: its label carries the error, which the sentence shown
    // does not.
    design::setAccessibleElement(this);
    refresh();
}

QString SyncErrorBanner::accessibleLabel(const QString& error)
{
    return QStringLiteral("Sync error: ") + error + QStringLiteral(". Tap retry to try again.");
}

// An empty error counts as none. While a sync runs the spinner takes the place of the button, and
// the Retry action offered to assistive tools is withdrawn with it, so both ways in agree on when
// a retry is possible.
void SyncErrorBanner::refresh()
{
    const std::optional<QString> error = sync_.syncError();
    const bool shown = error && !error->isEmpty();
    setShown(shown);
    setAccessibleName(shown ? accessibleLabel(*error) : QString());
    const bool syncing = sync_.isSyncing();
    retry_->setEnabled(!syncing);
    retry_->setVisible(!syncing);
    spinner_->setVisible(syncing);
    design::AccessibilityActionList actions;
    if (!syncing)
        actions.emplace_back(QStringLiteral("Retry"), [this] { retry(); });
    design::setAccessibilityActions(this, QAccessible::Grouping, std::move(actions));
}

// Both the button and the accessibility action end here, so the state is checked again in case a
// press was already on its way when a sync began. The completion callback is empty because the
// changed signal refreshes the strip.
void SyncErrorBanner::retry()
{
    if (sync_.isSyncing())
        return;
    sync_.retryNow([] {});
}

// --- Quarantine notice ----------------------------------------------------------

SyncQuarantineNotice::SyncQuarantineNotice(DesignContext& context, SyncStatus& sync, StuckItemNavigation navigation,
    BannerDialogs& dialogs, QWidget* parent)
    : BannerFrame(context, context.roleColor(&ThemePalette::bgSecondary), parent)
    , sync_(sync)
    , navigation_(std::move(navigation))
    , dialogs_(dialogs)
{
    const auto secondary = context.roleColor(&ThemePalette::textSecondary);
    row()->addWidget(new SymbolView(QStringLiteral("tray.and.arrow.up"), symbolSize, secondary, this));
    warning_ = new ElidedLabel(QString(), DSFont::smMedium(), secondary, this);
    warning_->setElideMode(Qt::ElideMiddle);
    warning_->setAlwaysHelp(true);
    // It keeps its width while the gap can still give way.
    warning_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row()->addWidget(warning_, 0);
    addFlexibleGap(12);
    show_ = noticeButton(QStringLiteral("Show"), [] { return false; });
    retry_ = noticeButton(tryAgain, [this] { return isRetrying_; });
    discard_ = noticeButton(discardTitle, [] { return false; });
    retry_->setAccessibleName(QStringLiteral("Try saving again"));
    connect(show_, &QAbstractButton::clicked, this, &SyncQuarantineNotice::showPressed);
    connect(retry_, &QAbstractButton::clicked, this, &SyncQuarantineNotice::retry);
    connect(discard_, &QAbstractButton::clicked, this, [this] {
        // Read again at the moment of the press, since the set may have changed since the button
        // was drawn. Discarding from the strip works only while exactly one item is stuck; with
        // several, the choice is made in the list.
        const std::vector<StuckSyncItem> items = sync_.stuckItems();
        if (items.size() == 1)
            askToDiscard(items.front());
    });
    connect(&sync_, &SyncStatus::changed, this, &SyncQuarantineNotice::refresh);
    refresh();
}

// The popover is a child of the window, not of the notice, so it would otherwise stay open after
// the notice had gone.
SyncQuarantineNotice::~SyncQuarantineNotice()
{
    if (popover_)
        delete popover_.data();
}

// An actual sync error takes precedence, so this notice and the error strip do not claim the room
// together. Without an error, both a warning and at least one stuck item are needed; a warning
// with a count of 0 shows nothing.
bool SyncQuarantineNotice::showsFor(
    const std::optional<QString>& syncError, const std::optional<QString>& warning, size_t stuckCount)
{
    return (!syncError || syncError->isEmpty()) && warning && stuckCount > 0;
}

TextButton* SyncQuarantineNotice::noticeButton(const QString& title, std::function<bool()> disabled)
{
    // The colour is a callback, worked out when it is asked for, so a button turns grey as soon as
    // its disabled test answers true and it is repainted. The update() at the end of refresh
    // brings that about.
    auto* button = new TextButton(title, DSFont::smSemibold(),
        [this, disabled] {
            const ThemePalette& palette = context_.palette();
            return context_.color(disabled() ? palette.textTertiary : palette.accentText);
        },
        this);
    button->setLinkCursor(true);
    row()->addWidget(button);
    return button;
}

// Raises the first visible character, which may be more than one code unit: a letter followed by a
// combining accent ends at 2, so both are passed to toUpper together. "disk full" has its first
// end at 1 and becomes "Disk full".
QString SyncQuarantineNotice::capitalizedReason(const QString& reason)
{
    if (reason.isEmpty())
        return reason;
    const QList<qsizetype> ends = Graphemes::ends(reason);
    const qsizetype first = ends.isEmpty() ? 1 : ends.constFirst();
    return reason.left(first).toUpper() + reason.mid(first);
}

// Brings the whole notice in line with the sync status and isRetrying_. It may run while the list
// is open, in which case the rows are replaced in place and the popover stays where it is.
void SyncQuarantineNotice::refresh()
{
    const std::vector<StuckSyncItem> items = sync_.stuckItems();
    const std::optional<QString> warning = sync_.quarantineWarning();
    const bool shown = showsFor(sync_.syncError(), warning, items.size());
    setShown(shown);
    if (!shown) {
        // The popover goes with the notice.
        closeList();
        return;
    }
    warning_->setText(*warning);
    setAccessibleName(*warning);
    const bool one = items.size() == 1;
    show_->setAccessibleName(
        one ? QStringLiteral("Show ") + items.front().title : QStringLiteral("Show the items that couldn't be saved"));
    discard_->setVisible(one);
    if (one)
        discard_->setAccessibleName(QStringLiteral("Discard the local change to ") + items.front().title);
    retry_->setText(isRetrying_ ? trying : tryAgain);
    retry_->setEnabled(!isRetrying_);
    // The two captions can differ in width, so the layout is told to measure the button again.
    retry_->updateGeometry();
    if (list_)
        list_->setItems(items);
    update();
}

// One stuck item is opened straight away, as there is nothing to choose from; two or more are
// listed. While the list is open another press does nothing, so a second popover is not stacked on
// the first.
void SyncQuarantineNotice::showPressed()
{
    const std::vector<StuckSyncItem> items = sync_.stuckItems();
    if (items.empty())
        return;
    if (items.size() == 1) {
        show(items.front());
        return;
    }
    if (list_)
        return;
    QPointer<SyncQuarantineNotice> self(this);
    list_ = new StuckItemList(
        context_,
        [self](const StuckSyncItem& item) {
            // The notice can be gone by the time a row is pressed, so the pointer is tested before
            // any member is touched.
            if (!self)
                return;
            // The item is a reference into the pressed button's own connection. It stays valid
            // after this call only because closeList puts the popover's deletion off to the event
            // loop.
            self->closeList();
            self->show(item);
        },
        [self](const StuckSyncItem& item) {
            if (!self)
                return;
            // The popover closes before the confirmation is asked.
            self->closeList();
            self->askToDiscard(item);
        },
        nullptr);
    list_->setItems(items);
    popover_ = new Popover(context_, list_, window());
    popover_->setFill(context_.roleColor(&ThemePalette::bgSecondary));
    // A press outside or Escape closes it, as Open and Discard… do.
    connect(popover_, &Popover::closed, this, [self] {
        if (self)
            self->closeList();
    });
    // Hangs from the button, its arrow on the button's bottom edge.
    popover_->open(show_, Popover::Edge::Bottom);
}

// Both members are cleared before the popover is hidden: hiding may report closed, which calls
// this method again, and that second call then finds nothing to do. Deletion is deferred because
// the call often comes from a button inside the popover, which must survive its own click.
void SyncQuarantineNotice::closeList()
{
    list_ = nullptr;
    if (!popover_)
        return;
    Popover* popover = popover_;
    popover_ = nullptr;
    popover->hide();
    popover->deleteLater();
}

void SyncQuarantineNotice::retry()
{
    // Checked and set in one turn of the loop: a second press meanwhile does nothing.
    if (isRetrying_)
        return;
    isRetrying_ = true;
    refresh();
    QPointer<SyncQuarantineNotice> self(this);
    // Until this callback runs, isRetrying_ holds the button disabled and keeps its other caption.
    // Clearing the flag and refreshing belong together, or the strip would go on showing a retry
    // that is over.
    sync_.retryQuarantined([self] {
        if (!self)
            return;
        self->isRetrying_ = false;
        self->refresh();
    });
}

// Sends the item to the handler for its kind. The handlers are optional, and a kind without one is
// ignored.
void SyncQuarantineNotice::show(const StuckSyncItem& item)
{
    switch (item.kind) {
    case StuckSyncItem::Kind::Task:
        if (navigation_.openTask)
            navigation_.openTask(item.id);
        break;
    case StuckSyncItem::Kind::Project:
        if (navigation_.openProject)
            navigation_.openProject(item.id);
        break;
    case StuckSyncItem::Kind::Folder:
        if (navigation_.openFolder)
            navigation_.openFolder(item.id);
        break;
    }
}

// One question at a time: pendingDiscard_ is set from the moment of asking until the alert closes,
// and requests made meanwhile are dropped. The item is copied into the callback, because the
// status may have a new set of stuck items by the time the user answers.
void SyncQuarantineNotice::askToDiscard(const StuckSyncItem& item)
{
    if (pendingDiscard_)
        return;
    pendingDiscard_ = item;
    QPointer<SyncQuarantineNotice> self(this);
    dialogs_.confirm(this, item.discardConfirmation(), [self, item](bool confirmed) {
        if (!self)
            return;
        // Any way of closing the alert ends the wait.
        self->pendingDiscard_.reset();
        if (confirmed)
            self->discard(item);
    });
}

void SyncQuarantineNotice::discard(const StuckSyncItem& item)
{
    // A never-synced task is deleted from this computer: it must not stay selected.
    if (item.kind == StuckSyncItem::Kind::Task && item.neverSynced && navigation_.selectedTaskId
        && navigation_.selectedTaskId() == item.id && navigation_.deselectTask)
        navigation_.deselectTask();
    QPointer<SyncQuarantineNotice> self(this);
    // Only a failure needs a word from here, and any other outcome returns quietly. discardError_
    // holds the message for as long as the alert is open and is emptied when it closes.
    sync_.discardLocalChange(item, [self](DiscardOutcome outcome) {
        if (!self || outcome.kind != DiscardOutcome::Kind::Failed)
            return;
        self->discardError_ = outcome.message;
        self->dialogs_.inform(self, failureTitle, outcome.message, [self] {
            if (self)
                self->discardError_.reset();
        });
    });
}

// --- The list of stuck items ----------------------------------------------------

StuckItemList::StuckItemList(DesignContext& context, std::function<void(const StuckSyncItem&)> onOpen,
    std::function<void(const StuckSyncItem&)> onDiscard, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , onOpen_(std::move(onOpen))
    , onDiscard_(std::move(onDiscard))
{
    // The width is fixed and the scroll area has a greatest height, so a long list scrolls inside
    // the popover and does not stretch it.
    setFixedWidth(fixedWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(0);
    header_ = new ElidedLabel(QString(), DSFont::smSemibold(),
        context_.roleColor(&ThemePalette::textPrimary), this);
    auto* headerBox = new QWidget(this);
    auto* headerRow = new QHBoxLayout(headerBox);
    headerRow->setContentsMargins(16, 12, 16, 12);
    headerRow->addWidget(header_);
    column->addWidget(headerBox);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumHeight(maxListHeight);
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget(scroll);
    rows_ = new QVBoxLayout(body);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    scroll->setWidget(body);
    // After setWidget, which makes the body fill itself: the rows lie on the
    // popover's own colour.
    body->setAutoFillBackground(false);
    column->addWidget(scroll);
    connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
}

QString StuckItemList::header() const
{
    return QString::number(count_) + QStringLiteral(" items couldn't be saved");
}

QStringList StuckItemList::reasons() const
{
    QStringList result;
    for (const ElidedLabel* label : reasonLabels_)
        result << label->text();
    return result;
}

// Rebuilds every row from the given items, so callers pass the complete set and not just what
// changed. The count is stored first because header() reads it.
void StuckItemList::setItems(const std::vector<StuckSyncItem>& items)
{
    count_ = items.size();
    header_->setText(header());
    // This empties the stretch at the end as well as the rows, so repeated calls do not pile
    // stretches up. takeAt hands over the layout item, which is deleted here, while its widget is
    // deleted later, as the refresh may have been set off by a button in that very row.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // The lists hold plain pointers to the old rows' widgets, so they are emptied before row()
    // fills them again in item order.
    openButtons_.clear();
    discardButtons_.clear();
    reasonLabels_.clear();
    for (const StuckSyncItem& item : items)
        rows_->addWidget(row(item));
    rows_->addStretch();
}

// Builds one line and adds its buttons and reason label to the lists. The line has no parent yet;
// adding it to rows_ gives it one, so the caller must place it.
QWidget* StuckItemList::row(const StuckSyncItem& item)
{
    auto* line = new QWidget;
    auto* layout = new QHBoxLayout(line);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    const QString symbol = item.kind == StuckSyncItem::Kind::Task ? QStringLiteral("circle")
        : item.kind == StuckSyncItem::Kind::Project              ? QStringLiteral("list.bullet")
                                                                 : QStringLiteral("folder");
    auto* icon = new SymbolView(symbol, 12, context_.roleColor(&ThemePalette::textTertiary), line);
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new ElidedLabel(item.title, DSFont::smMedium(), context_.roleColor(&ThemePalette::textPrimary), line);
    auto* reason = new ElidedLabel(SyncQuarantineNotice::capitalizedReason(item.reason), DSFont::xsRegular(),
        context_.roleColor(&ThemePalette::textSecondary), line);
    reason->setMaxLines(2);
    reasonLabels_ << reason;
    // With an ignored width the texts take whatever room the icon and the buttons leave, and a
    // long title is shortened and does not push the buttons out of the fixed width.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    reason->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    texts->addWidget(reason);
    layout->addLayout(texts, 1);
    // A flexible gap of at least 8, with the spacing on each side of it.
    layout->addSpacing(8 + 12);

    auto button = [&](const QString& text, const QString& accessible,
                      const std::function<void(const StuckSyncItem&)>& action) {
        auto* b = new TextButton(text, DSFont::smSemibold(), context_.roleColor(&ThemePalette::accentText), line);
        b->setLinkCursor(true);
        b->setAccessibleName(accessible);
        // The item is captured by value, so the button keeps acting on the item it was made for
        // after the vector passed to setItems has gone.
        connect(b, &QAbstractButton::clicked, this, [item, action] {
            if (action)
                action(item);
        });
        layout->addWidget(b, 0, Qt::AlignTop);
        return b;
    };
    openButtons_ << button(QStringLiteral("Open"), QStringLiteral("Open ") + item.title, onOpen_);
    discardButtons_ << button(SyncQuarantineNotice::discardTitle,
        QStringLiteral("Discard the local change to ") + item.title, onDiscard_);
    return line;
}

// --- Update ready ---------------------------------------------------------------

UpdateReadyBanner::UpdateReadyBanner(DesignContext& context, UpdateStatus& updater, TitleFn title, QWidget* parent)
    : BannerFrame(context, context.roleColor(&ThemePalette::accentPrimary), parent)
    , updater_(updater)
    , title_(std::move(title))
{
    row()->addWidget(new SymbolView(QStringLiteral("arrow.down.circle.fill"), symbolSize, white, this));
    titleLabel_ = new ElidedLabel(QString(), DSFont::smMedium(), white, this);
    titleLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row()->addWidget(titleLabel_);
    addFlexibleGap();
    update_ = new TextButton(QStringLiteral("Update"), DSFont::smSemibold(), white, this);
    update_->setLinkCursor(true);
    row()->addWidget(update_);
    connect(update_, &QAbstractButton::clicked, this, [this] { updater_.installNow(); });
    connect(&updater_, &UpdateStatus::changed, this, &UpdateReadyBanner::refresh);
    design::setAccessibleElement(this);
    // The strip is presented as a single element, so the button's action is offered again on the
    // strip itself; both call installNow.
    design::setAccessibilityActions(
        this, QAccessible::Grouping, {{QStringLiteral("Update"), [this] { updater_.installNow(); }}});
    refresh();
}

// Without a title function the text is empty, and the accessible name set in refresh is then the
// suffix alone.
QString UpdateReadyBanner::title() const
{
    return title_ ? title_(updater_.readyVersion()) : QString();
}

// The texts are set whether or not the strip shows, so a strip that is going out or coming back
// has current words.
void UpdateReadyBanner::refresh()
{
    setShown(updater_.updateReady());
    const QString text = title();
    titleLabel_->setText(text);
    setAccessibleName(text + labelSuffix);
}

// --- What's New and past its day ------------------------------------------------

NoticeBanner::NoticeBanner(
    DesignContext& context, std::function<void()> onOpen, std::function<void()> onDismiss, QWidget* parent)
    : BannerFrame(context, context.roleColor(&ThemePalette::bgSecondary), parent)
{
    // Symbol and texts live inside one button that takes all the stretch, so a press anywhere left
    // of the dismiss button opens the notice.
    auto* open = new RowButton(this);
    open_ = open;
    open->setCursor(Qt::PointingHandCursor);
    lead_ = new ElidedLabel(QString(), DSFont::smMedium(), context_.roleColor(&ThemePalette::textSecondary), open);
    link_ = new ElidedLabel(QString(), DSFont::smSemibold(), context_.roleColor(&ThemePalette::accentText), open);
    lead_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    link_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Left empty until the first setTexts, which creates the symbol because only the texts name
    // it; the null also tells that method it is the first call.
    symbol_ = nullptr;
    open->add(lead_);
    open->add(link_);
    // The blank room after the texts is part of the button.
    open->row()->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    row()->addWidget(open, 1);
    dismiss_ = new SymbolButton(
        QStringLiteral("xmark"), symbolSize, context_.roleColor(&ThemePalette::textTertiary), this);
    dismiss_->setAccessibleName(QStringLiteral("Dismiss"));
    tooltip(dismiss_, QStringLiteral("Dismiss"));
    row()->addWidget(dismiss_);
    connect(open_, &QAbstractButton::clicked, this, [onOpen] {
        if (onOpen)
            onOpen();
    });
    connect(dismiss_, &QAbstractButton::clicked, this, [onDismiss] {
        if (onDismiss)
            onDismiss();
    });
}

void NoticeBanner::setTexts(const Texts& texts)
{
    // The cast holds because the constructor puts nothing but a RowButton in open_.
    auto* open = static_cast<RowButton*>(open_);
    // The symbol is made once, with the first texts, and goes in at index 0, ahead of the two
    // labels the constructor has already placed. Later calls change the words and the accessible
    // name only.
    if (!symbol_) {
        symbol_ = new SymbolView(texts.symbol, symbolSize,
            context_.roleColor(&ThemePalette::textSecondary), open);
        symbol_->setAttribute(Qt::WA_TransparentForMouseEvents);
        open->row()->insertWidget(0, symbol_);
    }
    lead_->setText(texts.lead);
    link_->setText(texts.link);
    open_->setAccessibleName(texts.accessibleLabel);
}

WhatsNewBanner::WhatsNewBanner(
    DesignContext& context, bool isVisible, std::function<void()> onOpen, std::function<void()> onDismiss, QWidget* parent)
    : NoticeBanner(context, std::move(onOpen), std::move(onDismiss), parent)
{
    // The link ends in an arrow character that is there for the eye, so the accessible label is a
    // full sentence of its own and not the two texts joined.
    setTexts({QStringLiteral("sparkles"), tr("Wendril updated."), tr("What's new \u203A"),
        QStringLiteral("Wendril updated. Show what's new.")});
    setVisibleFlag(isVisible);
}

PastItsDayBanner::PastItsDayBanner(DesignContext& context, bool isVisible, int count, std::function<void()> onOpen,
    std::function<void()> onDismiss, QWidget* parent)
    : NoticeBanner(context, std::move(onOpen), std::move(onDismiss), parent)
{
    setCount(count);
    setVisibleFlag(isVisible);
}

// May be called again whenever the number changes. The summary is used twice, as the visible lead
// and as the start of the accessible label, so the two cannot name different counts.
void PastItsDayBanner::setCount(int count)
{
    const QString summary = PastItsDay::summary(count);
    setTexts({QStringLiteral("calendar.badge.clock"), summary, PastItsDayNotice::reviewLink,
        summary + QStringLiteral(" Review them.")});
}

}  // namespace wendril::design
