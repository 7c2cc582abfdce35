/*
 * Keeps the page's scroll position, the sidebar's mark and the remembered section in step.
 * Scrolling, resizing and sections changing height lead to trackSection, which picks the section
 * from the groups' positions. Clicks, requests and reopening lead to scrollToSection, which picks
 * the section first and then moves the page. Both go through setSelectedSection, which updates the
 * mark and the stored value together. Two flags keep trackSection quiet while the page is on its
 * way or has yet to return. Showing the view also starts the folder observation that feeds the
 * pillar fields.
 */
#include "settings/SettingsView.h"

#include "chrome/ToastViews.h"

#include "api/KeychainHelper.h"
#include "database/DatabaseManager.h"
#include "database/FolderQueries.h"
#include "design/DesignTokens.h"
#include "integrations/IntegrationManager.h"
#include "models/Folder.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "services/Analytics.h"
#include "services/CrashReporter.h"
#include "sql/Database.h"
#include "sql/DatabaseError.h"
#include "state/SidebarState.h"
#include "stores/FolderStore.h"
#include "stores/GoalReviewStore.h"
#include "sync/PollScheduler.h"
#include "viewlogic/PanelRules.h"
#include "viewlogic/ToastManager.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace wendril::settings {

using namespace design;

namespace {

Q_LOGGING_CATEGORY(logSettingsFolders, "wendril.app.DB.settings")

// A group of sections stacked 20 apart.
QWidget* groupOf(QWidget* parent, std::initializer_list<QWidget*> sections)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    for (QWidget* section : sections) {
        // The sections were created as children of the page's column; from here on the box owns
        // them, and they move with it as one group.
        section->setParent(box);
        column->addWidget(section);
    }
    return box;
}

// The column background of the sidebar.
class SidebarColumn : public QWidget {
public:
    SidebarColumn(DesignContext& context, QWidget* parent) : QWidget(parent), context_(context)
    {
        QObject::connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), context_.color(context_.palette().bgPrimary));
        // The divider takes the last pixel column, which the layout's right margin of 1 keeps free
        // of the sidebar: 180 for the sidebar and 1 for the line make 181.
        painter.fillRect(QRect(width() - 1, 0, 1, height()), context_.color(context_.palette().borderSubtle));
    }

private:
    DesignContext& context_;
};

}  // namespace

// Builds from the outside in: environment and toasts, the two columns, the sections, their groups,
// and the connections last, because their handlers use the widgets made before them.
SettingsView::SettingsView(Sources sources, DesignContext& context, SettingsEnvironment environment, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), context_(context), environment_(std::move(environment))
{
    setMinimumSize(660, 500);
    // Filled in before any section is built, since the sections are handed this environment below.
    if (environment_.appVersion.isEmpty())
        environment_.appVersion = buildVersionText();
    // Must exist before the account section and the toast container, which are both given
    // *toasts_.
    toasts_ = std::make_unique<ToastManager>(ToastManager::Dependencies{PollScheduler::mainLoop(), sources_.clock,
        [&context] { return context.reducesMotion(); }, [this](const QString& text) { context_.announce(this, text); }});

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* sidebarColumn = new SidebarColumn(context, this);
    auto* sidebarLayout = new QVBoxLayout(sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 1, 0);
    sidebar_ = new SettingsSidebarView(context, sidebarColumn);
    sidebarLayout->addWidget(sidebar_);
    row->addWidget(sidebarColumn);

    page_ = new QScrollArea(this);
    page_->setWidgetResizable(true);
    page_->setFrameShape(QFrame::NoFrame);
    page_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page scrolls to whatever takes the keyboard inside it; it is no
    // stop of its own.
    page_->setFocusPolicy(Qt::NoFocus);
    // The page shows the window's own background.
    page_->viewport()->setAutoFillBackground(false);
    page_->setAutoFillBackground(false);
    row->addWidget(page_, 1);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(0, 0, 0, 0);
    // The column has the only stretch factor, so it takes the width first, up to 560; what is left
    // is split between the two empty stretches. A page 760 wide leaves 100 on either side, and one
    // narrower than 560 is filled by the column.
    auto* columnWidget = new QWidget(content);
    columnWidget->setMaximumWidth(columnWidth);
    auto* column = new QVBoxLayout(columnWidget);
    // The first section 28 below the page's top: 8 of space and a spacing.
    column->setContentsMargins(24, 8 + 20, 24, 0);
    column->setSpacing(20);
    centre->addStretch(0);
    centre->addWidget(columnWidget, 1);
    centre->addStretch(0);

    // Clock and calendar are both asked at each call, so a time zone that changes while the window
    // is open is followed.
    const auto now = [this] { return sources_.clock.now().toTimeZone(sources_.calendar().timeZone()); };
    SettingsEnvironment sections = environment_;
    general_ = new GeneralSection(context, sources_.preferences, sections, now, columnWidget);
    // The section shares the pillarFields_ record with this view: the folder observation writes
    // the percentages into it and reads from it which fields have been edited.
    pillars_ = new PillarSettingsSection(context, sources_.folderStore, pillarFields_, columnWidget);
    goals_ = new GoalsSettingsSection(context, sources_.preferences, sources_.goalReviewStore,
        [this] {
            sources_.sidebar.openGoals();
            if (environment_.showMainWindow)
                environment_.showMainWindow();
        },
        columnWidget);
    integrations_ =
        new IntegrationsSettingsSection(context, sources_.integrationManager, sources_.toastManager, columnWidget);
    calendars_ = new CalendarManagementSection(context, sources_.integrationManager, sources_.toastManager, columnWidget);
    pemmo_ = new PemmoSettingsSection(context, sources_.pemmo, environment_, columnWidget);
    account_ = new AccountSettingsSection(context, sources_.account, *toasts_, environment_, columnWidget);
    // Runs with the new consent value. Without an analytics client nothing happens; without a
    // breadcrumb path clearBreadcrumb stays an empty function. The path is copied into the
    // closure, so that it does not depend on the local variable.
    privacy_ = new PrivacySettingsSection(context, sources_.preferences, [this](bool granted) {
        if (Analytics* analytics = sources_.analytics()) {
            Analytics::CrashReports crashReports;
            if (const QString path = sources_.crashBreadcrumbPath; !path.isEmpty())
                crashReports.clearBreadcrumb = [path] { CrashReporter::clearBreadcrumb(path); };
            analytics->consentChanged(granted, KeychainHelper::loadUserId(), crashReports);
        }
    }, columnWidget);
    about_ = new AboutSettingsSection(context, sources_.about, environment_, columnWidget);

    // The keys must match the ids of settingsSections, which the sidebar's rows send back as
    // scroll targets. The map sorts by id, so its own order is not the page's order.
    groups_[QStringLiteral("general")] = general_;
    groups_[QStringLiteral("pillarsGoals")] = groupOf(columnWidget, {pillars_, goals_});
    groups_[QStringLiteral("integrations")] = groupOf(columnWidget, {integrations_, calendars_});
    groups_[QStringLiteral("pemmo")] = groupOf(columnWidget, {pemmo_});
    groups_[QStringLiteral("account")] = groupOf(columnWidget, {account_, privacy_, about_});
    bool first = true;
    // The page order comes from the list, not from the map. A divider goes before each group but
    // the first, so five groups get four dividers.
    for (const SettingsSectionInfo& section : settingsSections()) {
        if (!first)
            column->addWidget(hairline(context, columnWidget));
        first = false;
        column->addWidget(groups_.at(section.id));
    }
    // A flexible space of at least 32 after the last group's spacing (a
    // spacer takes no spacing of its own).
    column->addSpacerItem(new QSpacerItem(0, 20 + 32, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
    page_->setWidget(content);
    // (The scroll area fills its widget's background; the window draws it.)
    content->setAutoFillBackground(false);

    // Created after the sidebar column and the page, so it stacks above both; it is not added to
    // the row layout.
    toastView_ = new ToastContainerView(context, *toasts_, this);

    // The animation moves the page through its scroll bar, so each animated step also reaches
    // trackSection through the bar's valueChanged; isScrollingToSection_ is what makes it ignore
    // those steps.
    scroll_ = new QVariantAnimation(this);
    scroll_->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(scroll_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& value) { page_->verticalScrollBar()->setValue(value.toInt()); });

    QObject::connect(sidebar_, &SettingsSidebarView::scrollTargetRequested, this, &SettingsView::scrollToSection);
    QObject::connect(page_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SettingsView::trackSection);
    // The mark follows what moves the sections without a scroll too: the
    // window's size and a section growing or shrinking.
    page_->viewport()->installEventFilter(this);
    // A group moves when one above it changes height and resizes when its own content does, so
    // every group is watched.
    for (const auto& [id, group] : groups_)
        group->installEventFilter(this);
    // A request made while the view is hidden stays in the sidebar state, and showEvent picks it
    // up.
    QObject::connect(&sources_.sidebar, &SidebarState::requestedSettingsSectionChanged, this, [this] {
        if (isVisible())
            consumeRequestedSection();
    });
    QObject::connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    // Wherever the keyboard comes from (the section list, the window coming
    // forward), the control it lands on in the page is scrolled into sight,
    // with room for the ring round it.
    QObject::connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && page_->widget() && page_->widget()->isAncestorOf(now))
            page_->ensureWidgetVisible(now, 16, 16);
    });
    // Goes straight to the sidebar: setSelectedSection would return early here, because
    // selectedSection_ already starts as "general".
    sidebar_->setSelectedSection(selectedSection_);
}

SettingsView::~SettingsView() = default;

// Gives null for an id without a group; scrollToSection relies on that.
QWidget* SettingsView::group(const QString& id) const
{
    const auto found = groups_.find(id);
    return found == groups_.end() ? nullptr : found->second;
}

void SettingsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), context_.color(context_.palette().bgSecondary));
}

void SettingsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. It does not count as opening the settings, so nothing is tracked, observed anew or
    // scrolled.
    if (event->spontaneous())
        return;
    startObservingFolders();
    if (Analytics* analytics = sources_.analytics())
        analytics->track(QStringLiteral("settings_opened"));
    // A pending request wins over the remembered section.
    if (sources_.sidebar.requestedSettingsSection()) {
        consumeRequestedSection();
        return;
    }
    QString last = sources_.preferences.string(lastSectionKey).value_or(QStringLiteral("general"));
    // A stored "appearance" has no group on the page and is read as "general".
    if (last == QLatin1String("appearance"))
        last = QStringLiteral("general");
    // "general" is the first group, so a page still at its top needs no scroll.
    if (last == QLatin1String("general"))
        return;
    // Set before the delayed call, because layout events arriving in between would let
    // trackSection mark the section at the top and store it over the remembered one.
    // scrollToSection clears the flag.
    isRestoringSection_ = true;
    // After the first layout, so that the page knows its sections' places.
    QTimer::singleShot(0, this, [this, last] { scrollToSection(last); });
}

void SettingsView::consumeRequestedSection()
{
    const std::optional<QString> requested = sources_.sidebar.requestedSettingsSection();
    if (!requested)
        return;
    // Cleared before scrolling, so that a request is served once. If clearing it brings the change
    // signal back here, the empty value ends that call at the check above.
    sources_.sidebar.setRequestedSettingsSection(std::nullopt);
    scrollToSection(*requested);
}

void SettingsView::setSelectedSection(const QString& id)
{
    // trackSection comes here for each step of a scroll; this check keeps the sidebar and the
    // preferences untouched until the section really changes.
    if (selectedSection_ == id)
        return;
    selectedSection_ = id;
    sidebar_->setSelectedSection(id);
    sources_.preferences.setValue(lastSectionKey, id);
}

void SettingsView::scrollToSection(const QString& id)
{
    // Each step holds for its own 0.4 s; the first to end lets go, so
    // overlapping steps do not add up.
    isScrollingToSection_ = true;
    QTimer::singleShot(scrollHoldMilliseconds, this, [this] { isScrollingToSection_ = false; });
    // Emptied so that the same id passes the check in setSelectedSection: choosing the section
    // that is already current marks and stores it again.
    selectedSection_.clear();
    setSelectedSection(id);
    QWidget* target = group(id);
    // Read before the flag is cleared on the next line, since restoring is one of the two reasons
    // to jump without animation. The flag is cleared before the check for a missing target, or an
    // unknown id would leave trackSection switched off.
    const bool instant = isRestoringSection_ || context_.reducesMotion();
    isRestoringSection_ = false;
    if (!target)
        return;
    // The sections' places as laid out now, also right after the first show.
    if (layout())
        layout()->activate();
    if (QWidget* content = page_->widget(); content && content->layout())
        content->layout()->activate();
    QScrollBar* bar = page_->verticalScrollBar();
    // The position is measured in the page's content, so it does not depend on the current scroll.
    // A group near the end may not be able to reach the top: with content 1500 high in a viewport
    // of 500 the bar ends at 1000, so a group at 1200 gets 1000. Without the limit the animation
    // would run on towards 1200 after the page had stopped.
    const int y = std::min(target->mapTo(page_->widget(), QPoint(0, 0)).y(), bar->maximum());
    // Also needed before an instant jump: an animation still running would overwrite the new
    // position at its next step.
    scroll_->stop();
    if (instant) {
        bar->setValue(y);
        return;
    }
    scroll_->setDuration(DSAnimation::slowAnimation.milliseconds);
    // Starts from where the page stands now, so a click during a running scroll continues from
    // there without a jump.
    scroll_->setStartValue(bar->value());
    scroll_->setEndValue(y);
    scroll_->start();
}

bool SettingsView::eventFilter(QObject* watched, QEvent* event)
{
    // Queued, so that trackSection reads the positions after the current layout pass has placed
    // all groups and not halfway through it. Several events may queue several calls; those that
    // find the same section end at the check in setSelectedSection.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible())
        QMetaObject::invokeMethod(this, &SettingsView::trackSection, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void SettingsView::trackSection()
{
    // Not while a sidebar click's scroll runs, nor before the page has
    // returned to the section it last showed.
    if (isScrollingToSection_ || isRestoringSection_)
        return;
    // Chooses the group whose top is lowest on screen while still at or above the line at 60. With
    // tops at -300, 40 and 420 the one at 40 wins. The positions have to be compared because the
    // map runs in id order, not page order. If no top has reached the line, the mark stays where
    // it was.
    std::optional<std::pair<QString, int>> chosen;
    for (const auto& [id, widget] : groups_) {
        const int y = widget->mapTo(page_->viewport(), QPoint(0, 0)).y();
        if (y <= trackingLine && (!chosen || y > chosen->second))
            chosen = std::make_pair(id, y);
    }
    if (chosen)
        setSelectedSection(chosen->first);
}

void SettingsView::startObservingFolders()
{
    // The callback checks this pointer before touching the view, so a delivery after the view is
    // gone does nothing.
    QPointer<SettingsView> self(this);
    // Each opening assigns a new observation over the one kept from an earlier show. The first
    // closure reads the live pillars in order, without the inbox-like ones; the second takes the
    // result to the fields.
    folderObservation_ = sources_.db.dbWriter().observe<std::vector<Folder>>(
        [](Database& db) { return Folder::excludingInboxLike(FolderQueries::livePillarsInOrder(db)); },
        [self](const std::vector<Folder>& folders) {
            if (!self)
                return;
            for (const Folder& folder : folders) {
                // A field the user has edited keeps its text; the others take the percentage from
                // the database.
                if (!self->pillarFields_->edited.contains(folder.id))
                    self->pillarFields_->percentages.insert(folder.id, PillarPercentageField::text(folder.percentage));
            }
            // Comes after the loop, so the texts in the shared record are already up to date when
            // the section receives the folders.
            self->pillars_->setFolders(folders);
        },
        [](const DatabaseError& error) {
            // An error is only logged; the section keeps the folders it was last given.
            qCCritical(logSettingsFolders).noquote() << "Settings: folder observation error:" << error.what();
        },
        this);
}

}  // namespace wendril::settings
