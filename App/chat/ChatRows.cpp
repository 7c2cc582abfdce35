/*
 * Builds the small pieces around the chat's messages: progress rows, the copy bar, day separators,
 * the task card and the error banner, with the functions that word their texts. The widgets that
 * change have a setter which stores the new state, then updates or rebuilds their children from
 * it. Colours come from the shared DesignContext, whose appearance signal makes several of them
 * repaint or rebuild. The pulses and the copy bar's fade also ask it about reduced motion. Pulses
 * start once a widget is shown and stop in hideEvent, so a hidden row does not keep one looping.
 */
#include "chat/ChatRows.h"

#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "design/Tooltip.h"
#include "design/RoleColours.h"
#include "stores/SidebarViewModel.h"

#include "coding/Records.h"
#include "database/DatabaseManager.h"
#include "days/DayNavigation.h"
#include "models/AIMessage.h"
#include "models/Folder.h"
#include "models/Project.h"
#include "models/WendrilTask.h"
#include "pemmo/ActiveQuery.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "sql/Database.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <exception>

namespace wendril::chat {

using namespace design;

namespace {

QString spacedName(const QString& name)
{
    QString spaced = name;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    return spaced;
}

// Every word's first letter upper case, the rest lower case.
QString capitalized(const QString& text)
{
    // Lower case comes first, so capitals inside a word are lost: "read CALENDAR" gives "Read
    // Calendar". Only white space starts a new word, so "re-read" becomes "Re-read".
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar& c : result) {
        if (c.isSpace()) {
            wordStart = true;
        } else {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        }
    }
    return result;
}

// Sets both text roles, so the colour holds whether a widget draws with WindowText or with Text.
void setTextColor(QWidget* label, const DesignContext& context, const Role& role)
{
    colourWidget(label, context, {{QPalette::WindowText, role}, {QPalette::Text, role}});
}

QLabel* plainLabel(const QString& text, const QFont& font, const DesignContext& context, const Role& role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // QLabel would otherwise guess the format and could render a name that looks like markup. As
    // plain text, a project called "<b>Home</b>" shows just as it was typed.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, context, role);
    return label;
}

// Each half of the loop (up, then down) on the kit's ease-in-out of its
// own, so the opacity comes to rest at the peak as at the trough.
qreal easedEachWay(qreal progress)
{
    // setCustomType takes a plain function pointer, which can capture nothing, so the curve lives
    // in a static. Progress 0.25 is halfway up and gives half(0.5) / 2; progress 0.75 is halfway
    // down and gives 0.5 + half(0.5) / 2.
    static const QEasingCurve half(DSAnimation::normalAnimation.curve);
    if (progress < 0.5)
        return half.valueForProgress(progress * 2) / 2;
    return 0.5 + half.valueForProgress(progress * 2 - 1) / 2;
}

// A pulse between 0.4 and 1, `halfMs` each way, over an opacity effect.
QVariantAnimation* makePulse(QObject* parent, QGraphicsOpacityEffect* effect, int halfMs)
{
    // The peak lies at the middle of the loop and both ends share 0.4, so the endless repeat has
    // no jump. The caller starts the pulse; here it is just prepared, with `parent` as its owner.
    auto* pulse = new QVariantAnimation(parent);
    pulse->setStartValue(0.4);
    pulse->setKeyValueAt(0.5, 1.0);
    pulse->setEndValue(0.4);
    pulse->setDuration(halfMs * 2);
    QEasingCurve curve;
    curve.setCustomType(easedEachWay);
    pulse->setEasingCurve(curve);
    pulse->setLoopCount(-1);
    // The effect is the connection's receiver, so no value reaches it once it has been deleted.
    QObject::connect(pulse, &QVariantAnimation::valueChanged, effect,
        [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    return pulse;
}

}  // namespace

// For the name "search_tasks" the three kinds give "Queued: search tasks", "Search Tasks..." and
// "Search Tasks done". The queued form keeps the name's own case.
QString toolProgressLabel(const ToolProgress& progress)
{
    const QString spaced = spacedName(progress.name);
    switch (progress.kind) {
    case ToolProgress::Kind::queued:
        return QStringLiteral("Queued: ") + spaced;
    case ToolProgress::Kind::executing:
        return capitalized(spaced) + QStringLiteral("...");
    case ToolProgress::Kind::completed:
        return capitalized(spaced) + QStringLiteral(" done");
    }
    return spaced;
}

// The first row gets a separator whatever its date, and an index past the end gets none. Between
// two rows the calendar's days are compared, not the hours passed, so messages minutes apart are
// still parted when they fall on different days.
bool shouldShowDaySeparator(qsizetype index, const QList<AIMessage>& visible, const Calendar& calendar)
{
    if (index < 1)
        return true;
    if (index >= visible.size())
        return false;
    return calendar.day(visible[index].timestamp) != calendar.day(visible[index - 1].timestamp);
}

// Both moments are turned into days by the same calendar before they are compared. Days other than
// today and yesterday, later ones included, show the weekday and the date without a year, in the
// calendar's locale.
QString formatDaySeparator(const QDateTime& date, const QDateTime& now, const Calendar& calendar)
{
    const QDate day = calendar.day(date);
    const QDate today = calendar.day(now);
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    return calendar.locale().toString(day, QStringLiteral("dddd, MMM d"));
}

// Counts from the active day that DayNavigation works out, where formatDaySeparator compares plain
// calendar days. The two can therefore not be swapped for each other without care. From two days
// away on either side the text is the short month and the day.
QString formatContextDate(const QDateTime& date, const QDateTime& now, const Calendar& calendar)
{
    switch (DayNavigation::daysFromActiveDay(date, now, calendar)) {
    case -1:
        return QStringLiteral("Yesterday");
    case 0:
        return QStringLiteral("Today");
    case 1:
        return QStringLiteral("Tomorrow");
    default:
        return calendar.locale().toString(calendar.day(date), QStringLiteral("MMM d"));
    }
}

// The id may belong to a folder or a project, so both kinds are tried, first in the sidebar's
// loaded lists and then in the database. The lists need no query and follow a rename at once. A
// folder wins over a project with the same id at each stage, and an id found nowhere reads
// "Project".
QString resolveFolderName(const stores::SidebarViewModel& sidebar, DatabaseManager& database, const QString& homeId)
{
    const std::vector<Folder>& folders = sidebar.folders();
    for (const Folder& folder : folders)
        if (folder.id == homeId)
            return folder.name;
    for (const Folder& folder : folders)
        for (const Project& project : folder.projects.value_or(std::vector<Project>{}))
            if (project.id == homeId)
                return project.name;
    // A failed read counts as not found, so the lookup goes on to the next step and the caller
    // still gets a name to show.
    const auto read = [&](auto fetch) -> std::optional<QString> {
        try {
            return database.dbWriter().read(fetch);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    if (const auto name = read([&](Database& db) -> std::optional<QString> {
            const auto folder = Records::fetchByKey<Folder>(db, homeId);
            return folder ? std::optional<QString>(folder->name) : std::nullopt;
        }))
        return *name;
    if (const auto name = read([&](Database& db) -> std::optional<QString> {
            const auto project = Records::fetchByKey<Project>(db, homeId);
            return project ? std::optional<QString>(project->name) : std::nullopt;
        }))
        return *name;
    return QStringLiteral("Project");
}

// --- Streaming indicator ---------------------------------------------------------

PemmoStreamingIndicator::PemmoStreamingIndicator(DesignContext& context, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    setAccessibleName(QStringLiteral("Pemmo is replying"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    icon_ = new SymbolView(QStringLiteral("sparkle"), 18, context.roleColor(&ThemePalette::accentPrimary), this);
    row->addWidget(icon_);
    row->addStretch(1);
    // setGraphicsEffect gives the effect to the icon, which deletes it along with itself. The
    // opacity starts at the pulse's low point, so the first frame does not jump.
    opacity_ = new QGraphicsOpacityEffect(icon_);
    opacity_->setOpacity(0.4);
    icon_->setGraphicsEffect(opacity_);
    pulse_ = makePulse(this, opacity_, 1000);
}

double PemmoStreamingIndicator::iconOpacity() const
{
    return opacity_->opacity();
}

bool PemmoStreamingIndicator::isPulsing() const
{
    return pulse_->state() == QAbstractAnimation::Running;
}

// The pulse starts here and not in the constructor, so an indicator that is built but not shown
// runs no timer. With reduced motion it is not started and the icon stands still.
void PemmoStreamingIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!context_.reducesMotion() && !isPulsing())
        pulse_->start();
}

void PemmoStreamingIndicator::hideEvent(QHideEvent* event)
{
    pulse_->stop();
    QWidget::hideEvent(event);
}

// --- Tool progress row ---------------------------------------------------------------

PemmoToolProgressRow::PemmoToolProgressRow(DesignContext& context, const ToolProgress& progress, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , progress_(progress)
{
    // Only 4 points above and below: the list's own margins place it.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    // The effect sits on this fixed host and not on the icon. refresh can then swap the icon while
    // the effect and the pulse bound to it live on, and the label does not shift between the
    // 14-point and the 12-point symbol.
    iconHost_ = new QWidget(this);
    iconHost_->setObjectName(QStringLiteral("toolIcon"));
    iconHost_->setFixedSize(16, 16);
    auto* hostLayout = new QHBoxLayout(iconHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(iconHost_);
    label_ = plainLabel(QString(), DSFont::smRegular(), context, &ThemePalette::textTertiary, this);
    row->addWidget(label_, 1);
    opacity_ = new QGraphicsOpacityEffect(iconHost_);
    iconHost_->setGraphicsEffect(opacity_);
    pulse_ = makePulse(this, opacity_, 800);
    connect(&context_, &DesignContext::appearanceChanged, this, [this] { refresh(); });
    refresh();
}

// The pulse is touched only when the row enters or leaves the executing state, so a new name
// during execution does not make it jump. From executing to completed, refresh leaves the opacity
// to the running pulse, and restartPulse then stops it and sets 1. From queued to completed,
// refresh sets 1 itself.
void PemmoToolProgressRow::setProgress(const ToolProgress& progress)
{
    if (progress == progress_)
        return;
    const bool wasExecuting = progress_.kind == ToolProgress::Kind::executing;
    progress_ = progress;
    refresh();
    if (wasExecuting != (progress_.kind == ToolProgress::Kind::executing))
        restartPulse();
}

QString PemmoToolProgressRow::label() const
{
    return label_->text();
}

QString PemmoToolProgressRow::symbol() const
{
    return icon_ ? icon_->symbol() : QString();
}

double PemmoToolProgressRow::iconOpacity() const
{
    return opacity_->opacity();
}

bool PemmoToolProgressRow::isPulsing() const
{
    return pulse_->state() == QAbstractAnimation::Running;
}

// Brings the icon, the resting opacity and the text in line with progress_. It also runs when the
// appearance changes, so it must bear being called with nothing new.
void PemmoToolProgressRow::refresh()
{
    const bool done = progress_.kind == ToolProgress::Kind::completed;
    const QString symbol = done ? QStringLiteral("checkmark") : QStringLiteral("sparkle");
    // The icon is replaced only when its symbol differs. Deleting the old one also takes it out of
    // the host's layout, so the two do not stand side by side.
    if (!icon_ || icon_->symbol() != symbol) {
        delete icon_;
        icon_ = new SymbolView(symbol, done ? 12 : 14,
            done ? context_.roleColor(&ThemePalette::accentSuccess) : context_.roleColor(&ThemePalette::accentPrimary),
            iconHost_);
        iconHost_->layout()->addWidget(icon_);
    }
    // A running pulse owns the opacity; setting it here would make the icon flicker for a frame.
    if (!isPulsing())
        opacity_->setOpacity(done ? 1.0 : 0.4);
    label_->setText(toolProgressLabel(progress_));
    setAccessibleName(label_->text());
}

// Stops first, so a pulse that runs again begins at 0.4. A row that is executing but not yet
// visible takes the else branch and rests at 0.4 until showEvent calls this again.
void PemmoToolProgressRow::restartPulse()
{
    pulse_->stop();
    if (progress_.kind == ToolProgress::Kind::executing && !context_.reducesMotion() && isVisible())
        pulse_->start();
    else
        opacity_->setOpacity(progress_.kind == ToolProgress::Kind::completed ? 1.0 : 0.4);
}

void PemmoToolProgressRow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!isPulsing())
        restartPulse();
}

// The opacity stays where the pulse stopped. The next showEvent goes through restartPulse, which
// starts the loop anew or sets the resting value.
void PemmoToolProgressRow::hideEvent(QHideEvent* event)
{
    pulse_->stop();
    QWidget::hideEvent(event);
}

// --- Action bar ---------------------------------------------------------------------

PemmoMessageActionBar::PemmoMessageActionBar(DesignContext& context, const AIMessage& message, bool isAI,
    std::function<void(const QString&)> copyText, std::function<void(int, QObject*, std::function<void()>)> after,
    QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , message_(message)
    , isAI_(isAI)
    , copyText_(std::move(copyText))
    , after_(std::move(after))
    , fade_(new QVariantAnimation(this))
{
    // The bar is made invisible by opacity and not by hide(), so it keeps its room in the layout
    // and the messages do not move when it appears. It also lets the mouse through until
    // setHovered turns that off, so an unseen button cannot be clicked.
    opacity_ = new QGraphicsOpacityEffect(this);
    opacity_->setOpacity(0);
    setGraphicsEffect(opacity_);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    connect(fade_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { opacity_->setOpacity(value.toDouble()); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    // Comes last because rebuildButton reads the layout installed just above.
    rebuildButton();
}

double PemmoMessageActionBar::barOpacity() const
{
    return opacity_->opacity();
}

// Mouse events are switched before the fade begins, so the button can be clicked while it is still
// appearing and lets go of the pointer as soon as it starts to leave.
void PemmoMessageActionBar::setHovered(bool hovered)
{
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    setAttribute(Qt::WA_TransparentForMouseEvents, !hovered);
    fade_->stop();
    const double target = hovered ? 1.0 : 0.0;
    // A hover fade: while motion is reduced the bar comes and goes at once.
    const int duration = context_.duration(DSAnimation::normalAnimation.milliseconds);
    if (duration <= 0) {
        opacity_->setOpacity(target);
        return;
    }
    // Starts from the opacity reached so far: a pointer that leaves at 0.6 fades from 0.6 to 0,
    // without a jump to 1.
    fade_->setStartValue(opacity_->opacity());
    fade_->setEndValue(target);
    fade_->setDuration(duration);
    fade_->setEasingCurve(DSAnimation::normalAnimation.curve);
    fade_->start();
}

// The bar does not set its own hover state; it reports the pointer and leaves the call of
// setHovered to its owner.
void PemmoMessageActionBar::enterEvent(QEnterEvent* event)
{
    Q_EMIT pointerOver(true);
    QWidget::enterEvent(event);
}

void PemmoMessageActionBar::leaveEvent(QEvent* event)
{
    Q_EMIT pointerOver(false);
    QWidget::leaveEvent(event);
}

// The text is copied at each click, also while the check mark shows, but such a click does not
// lengthen the confirmation. copiedId_ is changed before each rebuild, since rebuildButton asks
// for the confirmed state when it picks the symbol.
void PemmoMessageActionBar::copy()
{
    copyText_(message_.content);
    if (isConfirmed())
        return;  // the running confirmation keeps its end
    copiedId_ = message_.id;
    // The number ties the delayed work to this confirmation: if a later one has raised the
    // counter, the older work returns and leaves the newer check mark in place.
    const int run = ++confirmation_;
    after_(confirmationMs, this, [this, run] {
        if (run != confirmation_)
            return;
        copiedId_.reset();
        rebuildButton();
    });
    rebuildButton();
}

// Empties the row and fills it again, because the button gets its symbol, colour and accessible
// name as it is built. The click that leads here comes from the old button, so that one is hidden,
// detached and deleted later: deleting it at once would destroy an object whose signal is still
// running.
void PemmoMessageActionBar::rebuildButton()
{
    const bool confirmed = isConfirmed();
    auto* row = static_cast<QHBoxLayout*>(layout());
    while (QLayoutItem* item = row->takeAt(0)) {
        // The button is replaced from inside its own click.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    copy_ = new SymbolButton(confirmed ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"), 11,
        confirmed ? context_.roleColor(&ThemePalette::accentSuccess) : context_.roleColor(&ThemePalette::textTertiary),
        this);
    copy_->setAccessibleName(confirmed ? QStringLiteral("Copied") : QStringLiteral("Copy message"));
    copy_->setFixedSize(buttonSize, buttonSize);
    iconButtonHover(copy_, context_);
    // The hover's hit area grows the 24-point frame; it stays one fixed size.
    copy_->setFixedSize(copy_->minimumSize());
    tooltip(copy_, QStringLiteral("Copy"));
    connect(copy_, &QAbstractButton::clicked, this, [this] { copy(); });
    // The stretch takes the free room on one side: after the button for an AI message, which puts
    // it on the left, and before it for the others, which puts it on the right.
    if (!isAI_)
        row->addStretch(1);
    row->addWidget(copy_);
    if (isAI_)
        row->addStretch(1);
}

// --- Day separator ------------------------------------------------------------------

DaySeparator::DaySeparator(DesignContext& context, const QString& label, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , text_(label.toUpper())
{
    // The accessible name keeps the label's own case, while the drawn text is upper case.
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&context_, &DesignContext::appearanceChanged, this, [this] { update(); });
}

QSize DaySeparator::sizeHint() const
{
    return {200, QFontMetrics(DSFont::smSemibold()).height() + 24};
}

// The text stands centred between two rules of equal length. With a width of 400 and a textWidth
// of 80 each rule is (400 - 24 - 80 - 16) / 2 = 140 long: the left one runs from 12 to 152, the
// text from 160 to 240, and the right rule from 248 to 388. When the width is too small for the
// text, the rules shrink to nothing.
void DaySeparator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont font = DSFont::smSemibold();
    // The metrics must be taken after the spacing is set, or the measured text would be narrower
    // than the drawn one.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    const QFontMetricsF metrics(font);
    const double textWidth = metrics.horizontalAdvance(text_) + 2;
    const double inset = 12;
    const double gap = 8;
    const double centre = height() / 2.0;
    const double ruleWidth = std::max(0.0, (width() - 2 * inset - textWidth - 2 * gap) / 2);
    const QColor rule = context_.color(context_.palette().borderSubtle);
    painter.fillRect(QRectF(inset, centre - 0.25, ruleWidth, 0.5), rule);
    painter.fillRect(QRectF(width() - inset - ruleWidth, centre - 0.25, ruleWidth, 0.5), rule);
    painter.setFont(font);
    painter.setPen(context_.color(context_.palette().textTertiary));
    painter.drawText(QRectF(inset + ruleWidth + gap, 0, textWidth, height()), Qt::AlignCenter, text_);
}

// --- Task context card ------------------------------------------------------------------

TaskContextCard::TaskContextCard(DesignContext& context, const stores::SidebarViewModel& sidebar, DatabaseManager& db,
    const Clock& clock, std::function<Calendar()> calendar, QWidget* parent)
    : QWidget(parent)
    , context_(context)
    , sidebar_(sidebar)
    , db_(db)
    , clock_(clock)
    , calendar_(std::move(calendar))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    setVisible(false);
    // The card's texts take their colours as it is built: a new scheme builds it again.
    const auto again = [this] {
        if (task_)
            setTask(std::optional<WendrilTask>(task_));
    };
    connect(&context_, &DesignContext::appearanceChanged, this, again);
    // The home line names the pillar or project as the sidebar lists it now:
    // a rename there (by the user, a sync or the assistant) shows here too.
    for (auto signal : {&stores::SidebarViewModel::foldersChanged, &stores::SidebarViewModel::unassignedProjectsChanged})
        connect(&sidebar_, signal, this, [this, again] {
            if (task_ && body_ && homeShown_ != homeText())
                again();
        });
}

// Throws the old body away and builds a new one, so no widget from an earlier task is left behind.
// body_ is cleared right after the delete, since paintEvent, dateTexts and the sidebar's handler
// use it to tell whether there is a card. With no task the card hides and stays empty.
void TaskContextCard::setTask(const std::optional<WendrilTask>& task)
{
    task_ = task;
    delete body_;
    body_ = nullptr;
    setVisible(task_.has_value());
    if (!task_)
        return;
    const WendrilTask& t = *task_;
    const Role tertiary = &ThemePalette::textTertiary;
    body_ = new QWidget(this);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);

    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(8);
    auto* status = new SymbolView(t.completed ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), 12,
        t.completed ? context_.roleColor(&ThemePalette::accentSuccess) : context_.roleColor(&ThemePalette::textSecondary),
        body_);
    status->setObjectName(QStringLiteral("status"));
    titleRow->addWidget(status, 0, Qt::AlignVCenter);
    auto* title = new ElidedLabel(titleText(), DSFont::baseSemibold(), context_.roleColor(&ThemePalette::textPrimary), body_);
    title->setMaxLines(2);
    title->setObjectName(QStringLiteral("title"));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    // The name is kept as shown, so the sidebar's handler can compare it and rebuild only when it
    // differs, not at each change of the lists.
    homeShown_ = homeText();
    if (!homeShown_.isEmpty()) {
        auto* home = plainLabel(homeShown_, DSFont::smRegular(), context_, tertiary, body_);
        home->setObjectName(QStringLiteral("home"));
        column->addWidget(home);
    }

    auto* dates = new QHBoxLayout();
    dates->setSpacing(12);
    // These labels get no object name, and dateTexts finds them by that. Another QLabel added to
    // the body needs a name, as the home line has, or it would be listed among the dates.
    const auto item = [&](const QString& symbol, const QString& text, const Role& iconColor, const Role& textColor) {
        auto* box = new QHBoxLayout();
        box->setSpacing(4);
        // The role is captured by value because the colour function outlives this call, and it is
        // looked up in the context whenever the function runs.
        box->addWidget(new SymbolView(symbol, 10, [this, iconColor] { return iconColor.in(context_); }, body_));
        box->addWidget(plainLabel(text, DSFont::smRegular(), context_, textColor, body_));
        dates->addLayout(box);
    };
    const QDateTime now = clock_.now();
    const Calendar calendar = calendar_();
    // A planned date wins over the someday mark, so a task that has both shows its date. The due
    // date stands apart from this choice and can appear beside either.
    if (t.plannedAt)
        item(QStringLiteral("calendar"), formatContextDate(*t.plannedAt, now, calendar), tertiary, tertiary);
    else if (t.someday)
        item(QStringLiteral("archivebox.fill"), QStringLiteral("Someday"), tertiary, tertiary);
    if (t.dueAt) {
        const bool overdue = t.isOverdue(now, calendar);
        item(QStringLiteral("flag.fill"), formatContextDate(*t.dueAt, now, calendar),
            overdue ? Role(&ThemePalette::accentDanger) : tertiary,
            overdue ? Role(&ThemePalette::dangerText) : tertiary);
    }
    dates->addStretch(1);
    column->addLayout(dates);

    if (!notesText().isEmpty()) {
        column->addSpacing(2);
        auto* notes = new ElidedLabel(notesText(), DSFont::baseRegular(), context_.roleColor(&ThemePalette::textTertiary), body_);
        notes->setMaxLines(2);
        notes->setObjectName(QStringLiteral("notes"));
        column->addWidget(notes);
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(body_);
}

QString TaskContextCard::titleText() const
{
    if (!task_)
        return {};
    return task_->title.isEmpty() ? QStringLiteral("Untitled") : task_->title;
}

// An absent or empty id gives an empty text, and setTask then leaves the home line out. An id that
// is set but cannot be resolved still shows the fallback name.
QString TaskContextCard::homeText() const
{
    if (!task_ || !task_->parentableId || task_->parentableId->isEmpty())
        return {};
    return resolveFolderName(sidebar_, db_, *task_->parentableId);
}

// Lists the texts in the order the labels were made: the planned date or "Someday" first, then the
// due date.
QStringList TaskContextCard::dateTexts() const
{
    QStringList texts;
    if (!body_)
        return texts;
    for (QLabel* label : body_->findChildren<QLabel*>())
        if (label->objectName().isEmpty())
            texts << label->text();
    return texts;
}

QString TaskContextCard::notesText() const
{
    if (!task_ || !task_->description)
        return {};
    return *task_->description;
}

// The outline follows the body and not the whole widget, so the 8 points below it stay empty as
// the space to the next item.
void TaskContextCard::paintEvent(QPaintEvent*)
{
    if (!body_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke lies on the card's edge and is clipped to the card, so
    // only its inner half shows.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(body_->geometry()), 8, 8);
    painter.setClipPath(shape);
    painter.setPen(QPen(context_.color(context_.palette().borderSubtle), 1));
    painter.drawPath(shape);
}

// --- Error banner ---------------------------------------------------------------------

InlineErrorBanner::InlineErrorBanner(DesignContext& context, std::function<void()> retry, QWidget* parent)
    : QWidget(parent)
    , context_(context)
{
    auto* row = new QHBoxLayout(this);
    // The 8 is the strip left unpainted above and below the box in paintEvent, and the 12 is the
    // padding inside it. A change to one 8 has to be made in both places.
    row->setContentsMargins(12, 8 + 12, 12, 8 + 12);
    row->setSpacing(8);
    row->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12,
        context.roleColor(&ThemePalette::accentDanger), this));
    label_ = new ElidedLabel(QString(), DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary), this);
    // An error sentence shows whole: it wraps at the panel's width. Only a
    // text longer than any sentence of ours (a provider's message) is cut,
    // and then the help tag has all of it.
    label_->setMaxLines(maxErrorLines);
    label_->setHelpWhenTruncated(true);
    // The label may be as tall as its text needs at its width, not one
    // line's height.
    QSizePolicy twoLines(QSizePolicy::Preferred, QSizePolicy::Preferred);
    twoLines.setHeightForWidth(true);
    label_->setSizePolicy(twoLines);
    row->addWidget(label_, 1);
    retry_ = new TextButton(QStringLiteral("Try again"), DSFont::smMedium(), context.roleColor(&ThemePalette::accentText), this);
    retry_->setLinkCursor(true);
    // The function is moved into the connection and called without a check, so the caller must
    // pass one that is not empty.
    connect(retry_, &QAbstractButton::clicked, this, [retry = std::move(retry)] { retry(); });
    row->addWidget(retry_);
    setVisible(false);
}

void InlineErrorBanner::setError(const std::optional<QString>& text)
{
    // A new error shown is read out: the keyboard stays where it was.
    const bool news = text && (isHidden() || *text != label_->text());
    // The comparison above has to come before this line, which overwrites the old text. A first
    // "Offline" is announced and a second in a row is not; after the banner was cleared and
    // hidden, the same text counts as new again.
    label_->setText(text.value_or(QString()));
    setAccessibleName(text.value_or(QString()));
    setVisible(text.has_value());
    if (news)
        context_.announce(this, *text);
}

QString InlineErrorBanner::text() const
{
    return label_->text();
}

// Paints the rounded box 8 points in from the top and bottom, which gives the banner its distance
// from its neighbours.
void InlineErrorBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0, 8, 0, -8), 6, 6);
    painter.fillPath(shape, context_.color(context_.palette().bgTertiary));
}

}  // namespace wendril::chat
