// Shows the design kit's widgets (banners, status icons, section headers,
// streaming dots, an icon button's hover wash, a tooltip with key caps and
// toasts) in the light and the dark scheme side by side, or in one of them.
//
//   wendril-design-gallery [--scheme light|dark] [--theme minimal|classic]
//                          [--screenshot file.png]
//
// With --screenshot it draws once, writes the picture and, beside it, a JSON
// list of sample points with the palette role each should show, and exits.

#include "chrome/Banners.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "chrome/StatusIconsView.h"
#include "design/StreamingDot.h"
#include "chrome/ToastViews.h"
#include "design/Tooltip.h"
#include "platform/Clock.h"
#include "platform/MemoryPreferenceStore.h"
#include "sync/PollScheduler.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEnterEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using namespace wendril;
using namespace wendril::design;

namespace {

// Fixed states to show.
class DemoSync final : public SyncStatus {
public:
    DemoSync(std::optional<QString> error, std::vector<StuckSyncItem> items, bool syncing = false)
        : error_(std::move(error))
        , items_(std::move(items))
        , syncing_(syncing)
    {
    }
    bool isSyncing() const override { return syncing_; }
    bool isServerUnreachable() const override { return false; }
    std::optional<QString> syncError() const override { return error_; }
    std::optional<QString> quarantineWarning() const override { return StuckSyncItem::notice(items_); }
    std::vector<StuckSyncItem> stuckItems() const override { return items_; }
    // Calls done later from the event loop and not inside the call itself; the timer holds a copy
    // of done and no pointer to this object.
    void retryNow(std::function<void()> done) override { QTimer::singleShot(1500, done); }
    void retryQuarantined(std::function<void()> done) override { QTimer::singleShot(1500, done); }
    void discardLocalChange(const StuckSyncItem&, std::function<void(DiscardOutcome)> done) override
    {
        QTimer::singleShot(300, [done] { done(DiscardOutcome::failed(QStringLiteral("Couldn't reach the server. Try again when you're online."))); });
    }

private:
    std::optional<QString> error_;
    std::vector<StuckSyncItem> items_;
    bool syncing_;
};

class DemoConnections final : public ConnectionStatus {
public:
    bool isOffline() const override { return true; }
    QStringList brokenProviders() const override { return {QStringLiteral("todoist"), QStringLiteral("linear")}; }
};

class DemoUpdater final : public UpdateStatus {
public:
    bool updateReady() const override { return true; }
    std::optional<QString> readyVersion() const override { return QStringLiteral("1.8.0"); }
    void installNow() override {}
};

// The scheme's page: filled with bgPrimary.
class Page final : public QWidget {
public:
    explicit Page(DesignContext& context)
        : context_(context)
    {
        // qOverload<> picks the update() without arguments, which connect could not choose by
        // itself. With this as the receiver, the connection ends with the page.
        connect(&context_, &DesignContext::appearanceChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is looked up at each paint, so a repaint is enough to follow a change of
        // theme.
        painter.fillRect(rect(), context_.color(context_.palette().bgPrimary));
    }

private:
    DesignContext& context_;
};

// A point whose colour is known by role. It is kept in the widget's own coordinates, because the
// widget has no final place until the window is laid out; main maps it when the picture is taken.
// The pointer owns nothing and is good while the page lives.
struct Sample {
    QString name;
    QWidget* widget;
    QPoint at;  // in the widget
    QString role;
};

// One scheme's page with everything it draws from. Banners and icons are given the context and the
// status objects, so these are held here by pointer, at addresses that do not move, and outlive
// the page: the destructor's body runs before the members are destroyed.
struct Panel {
    // The page draws from everything below: it goes first.
    ~Panel() { delete page; }

    std::unique_ptr<DesignContext> context;
    std::unique_ptr<DemoSync> errorSync;
    std::unique_ptr<DemoSync> stuckSync;
    std::unique_ptr<DemoSync> quietSync;
    std::unique_ptr<DemoConnections> connections;
    std::unique_ptr<DemoUpdater> updater;
    std::unique_ptr<ToastManager> toasts;
    // Owned by the panel, though it also becomes a child of the window. Deleting it takes it out
    // of its parent, so the window does not delete it again.
    Page* page = nullptr;
    TooltipLayer* tooltips = nullptr;
    QWidget* hoverButton = nullptr;
    QWidget* tooltipButton = nullptr;
    std::vector<Sample> samples;
};

StuckSyncItem stuck(const QString& id, const QString& title, const QString& reason)
{
    StuckSyncItem item;
    item.id = id;
    item.title = title;
    item.reason = reason;
    return item;
}

// Fills the panel from the bottom up: context first, then the status objects, then the page and
// its widgets, which are handed both. The page has no parent yet; main places it in the window and
// shows the toasts.
std::unique_ptr<Panel> makePanel(ThemeStore& themes, ColorScheme scheme)
{
    auto panel = std::make_unique<Panel>();
    // Local to this function, so the lambdas below capture it by copy; a reference would dangle
    // once the panel is returned.
    const MotionSetting motion(nullptr);
    panel->context = std::make_unique<DesignContext>(
        themes, scheme, DesignContext::Platform{[motion] { return motion.reducesMotion(); }, design::announce});
    DesignContext& context = *panel->context;
    // Three separate status objects, so that the error, the stuck item and the running sync each
    // show in their own widget and do not mix.
    panel->errorSync = std::make_unique<DemoSync>(QStringLiteral("The server did not answer in time."), std::vector<StuckSyncItem>{});
    panel->stuckSync = std::make_unique<DemoSync>(std::nullopt,
        std::vector<StuckSyncItem>{stuck(QStringLiteral("t1"), QStringLiteral("Renew the passport"),
            QStringLiteral("the server refused the title"))});
    panel->quietSync = std::make_unique<DemoSync>(std::nullopt, std::vector<StuckSyncItem>{}, true);
    panel->connections = std::make_unique<DemoConnections>();
    panel->updater = std::make_unique<DemoUpdater>();

    auto* page = new Page(context);
    panel->page = page;
    page->resize(760, 720);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* error = new SyncErrorBanner(context, *panel->errorSync);
    auto* notice = new SyncQuarantineNotice(context, *panel->stuckSync, {});
    auto* update = new UpdateReadyBanner(context, *panel->updater, [](const std::optional<QString>& version) {
        // The window passes the shared update wording; a stand-in here.
        return version ? QStringLiteral("Wendril %1 is ready to install").arg(*version)
                       : QStringLiteral("An update is ready to install");
    });
    auto* whatsNew = new WhatsNewBanner(context, true, [] {}, [] {});
    auto* pastItsDay = new PastItsDayBanner(context, true, 3, [] {}, [] {});
    // The casts give the list a single element type, without which the loop could not deduce one.
    // The layout makes each banner a child of the page, which then owns it.
    for (QWidget* banner : {static_cast<QWidget*>(error), static_cast<QWidget*>(notice), static_cast<QWidget*>(update),
             static_cast<QWidget*>(whatsNew), static_cast<QWidget*>(pastItsDay)})
        column->addWidget(banner);
    panel->samples.push_back({QStringLiteral("syncErrorBanner"), error, QPoint(4, 4), QStringLiteral("accentDanger")});
    panel->samples.push_back({QStringLiteral("quarantineNotice"), notice, QPoint(4, 4), QStringLiteral("bgSecondary")});
    panel->samples.push_back({QStringLiteral("updateBanner"), update, QPoint(4, 4), QStringLiteral("accentPrimary")});

    auto* body = new QWidget;
    auto* content = new QVBoxLayout(body);
    content->setContentsMargins(24, 8, 24, 8);
    content->setSpacing(0);
    column->addWidget(body, 1);
    // (6, 6) lies inside the margins of 24 and 8, so no row of the content covers it. The body
    // paints nothing of its own, and the page's fill shows through.
    panel->samples.push_back({QStringLiteral("page"), body, QPoint(6, 6), QStringLiteral("bgPrimary")});

    content->addWidget(new SectionHeader(context, QStringLiteral("Status icons")));
    auto* icons = new StatusIconsView(context, *panel->quietSync, *panel->connections, [](const QString&) {});
    auto* iconRow = new QHBoxLayout;
    iconRow->addWidget(icons);
    iconRow->addStretch();
    content->addLayout(iconRow);

    content->addWidget(new SectionHeader(context, QStringLiteral("Streaming dots")));
    auto* dots = new QHBoxLayout;
    dots->setSpacing(8);
    for (const auto& [streaming, unread] : {std::pair{true, false}, std::pair{false, true}, std::pair{false, false}}) {
        auto* dot = new StreamingDot(context, false);
        dot->setState(streaming, unread);
        dots->addWidget(dot);
        const QString name = streaming ? QStringLiteral("streaming") : unread ? QStringLiteral("unread") : QStringLiteral("idle");
        auto* label = new ElidedLabel(name, DSFont::smRegular(), context.roleColor(&ThemePalette::textSecondary));
        dots->addWidget(label);
        dots->addSpacing(12);
    }
    dots->addStretch();
    content->addLayout(dots);

    content->addWidget(new SectionHeader(context, QStringLiteral("Icon buttons and tooltips")));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Two buttons with the same hover behaviour: main sends hover() to this one alone, so the wash
    // can be compared with the resting look beside it.
    auto* hovered = new SymbolButton(QStringLiteral("sparkles"), 14, context.roleColor(&ThemePalette::textSecondary));
    hovered->setAccessibleName(QStringLiteral("Pemmo"));
    iconButtonHover(hovered, context);
    tooltip(hovered, QStringLiteral("Pemmo"), {QStringLiteral("Ctrl"), QStringLiteral("T")});
    auto* resting = new SymbolButton(QStringLiteral("folder"), 14, context.roleColor(&ThemePalette::textSecondary));
    resting->setAccessibleName(QStringLiteral("Pillars"));
    iconButtonHover(resting, context);
    buttons->addWidget(hovered);
    buttons->addWidget(resting);
    buttons->addStretch();
    content->addLayout(buttons);
    panel->hoverButton = hovered;
    panel->tooltipButton = hovered;
    content->addStretch(1);

    panel->tooltips = new TooltipLayer(context, page);
    panel->toasts = std::make_unique<ToastManager>(ToastManager::Dependencies{PollScheduler::mainLoop(), Clock::system(),
        [motion] { return motion.reducesMotion(); }, [](const QString&) {}});
    new ToastContainerView(context, *panel->toasts, page);
    return panel;
}

// Shows a short toast and a long one with an action. The long one comes last and is thus the
// newest, the one sampled for the picture.
void showToasts(Panel& panel)
{
    panel.toasts->show(QStringLiteral("API key saved"));
    panel.toasts->show(QStringLiteral("Moved \"Quarterly numbers for the board meeting next week\" to Trash"),
        QStringLiteral("Undo"), [] {});
}

// Points the pointer at the button, so its wash and tooltip show.
void hover(QWidget* widget)
{
    QEnterEvent event(QPointF(4, 4), QPointF(4, 4), widget->mapToGlobal(QPointF(4, 4)));
    // Delivered before sendEvent returns, which is why the event can live on the stack.
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("wendril-design-gallery"));

    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption schemeOption(QStringLiteral("scheme"), QStringLiteral("light or dark (both when left out)"), QStringLiteral("scheme"));
    QCommandLineOption themeOption(QStringLiteral("theme"), QStringLiteral("minimal or classic"), QStringLiteral("theme"), QStringLiteral("minimal"));
    QCommandLineOption shotOption(QStringLiteral("screenshot"), QStringLiteral("write a PNG here and exit"), QStringLiteral("file"));
    parser.addOptions({schemeOption, themeOption, shotOption});
    // Handles --help and unknown options itself by ending the program, so the code below runs with
    // known option names.
    parser.process(app);

    MemoryPreferenceStore defaults;
    ThemeStore themes(defaults);
    themes.setTheme(Themes::fromPersisted(parser.value(themeOption)));

    // The order, light then dark, is the order from left to right in the window, and the picture
    // code relies on schemes and panels sharing their indexes.
    std::vector<ColorScheme> schemes;
    const QString scheme = parser.value(schemeOption);
    if (scheme == QLatin1String("light") || scheme.isEmpty())
        schemes.push_back(ColorScheme::Light);
    if (scheme == QLatin1String("dark") || scheme.isEmpty())
        schemes.push_back(ColorScheme::Dark);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Wendril design kit"));
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Declared after the window, so the panels and their pages are destroyed first, while the
    // window still exists.
    std::vector<std::unique_ptr<Panel>> panels;
    for (ColorScheme each : schemes) {
        panels.push_back(makePanel(themes, each));
        row->addWidget(panels.back()->page);
        panels.back()->page->setMinimumSize(760, 720);
    }
    window.show();
    // Done after show(), when the pages are laid out and the button has a place on screen.
    for (auto& panel : panels) {
        showToasts(*panel);
        hover(panel->hoverButton);
    }

    if (!parser.isSet(shotOption))
        return app.exec();

    // The timer's lambda refers to this and other locals of main, which stay alive because main
    // waits in app.exec() until the loop ends.
    const QString file = parser.value(shotOption);
    // Drawn once the layout and the toasts have settled.
    QTimer::singleShot(400, [&] {
        for (auto& panel : panels)
            hover(panel->hoverButton);
        // Lets the repaints and layout changes that the hover caused take place before the grab.
        QCoreApplication::processEvents();
        // The picture has device pixels, while the sample points are in widget coordinates: at a
        // pixel ratio of 2, the point (4, 4) is pixel (8, 8).
        const QImage image = window.grab().toImage();
        if (!image.save(file)) {
            qCritical("Could not write %s", qPrintable(file));
            // exit() just asks the event loop to end, so the return is needed to keep the list
            // from being written without its picture.
            QCoreApplication::exit(1);
            return;
        }
        QJsonArray samples;
        for (size_t i = 0; i < panels.size(); ++i) {
            Panel& panel = *panels[i];
            auto add = [&](const QString& name, const QPoint& at, const QString& role) {
                samples.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("x"), at.x()},
                    {QStringLiteral("y"), at.y()}, {QStringLiteral("role"), role},
                    {QStringLiteral("scheme"), schemes[i] == ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light")}});
            };
            // mapTo adds the panel's place in the window: with a light page 760 wide, (4, 4) in
            // the dark error banner becomes (764, 4).
            for (const Sample& sample : panel.samples)
                add(sample.name, sample.widget->mapTo(&window, sample.at), sample.role);
            // Inside the newest toast card, clear of its text, and the tooltip box.
            if (const auto* container = panel.page->findChild<ToastContainerView*>()) {
                if (!container->items().empty()) {
                    ToastItemView* card = container->items().front();
                    add(QStringLiteral("toast"), card->mapTo(&window, QPoint(5, card->height() / 2)), QStringLiteral("bgTertiary"));
                }
            }
        }
        // shot.png gives shot.json. Without a dot lastIndexOf is -1, and left(-1) keeps the whole
        // name, so shot gives shot.json too.
        QFile json(file.left(file.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".json"));
        if (!json.open(QIODevice::WriteOnly) || json.write(QJsonDocument(QJsonObject{{QStringLiteral("theme"), Themes::rawValue(themes.theme())}, {QStringLiteral("samples"), samples}}).toJson()) < 0) {
            QCoreApplication::exit(1);
            return;
        }
        QCoreApplication::exit(0);
    });
    // Returns the code given to exit(): 1 if the picture or the list could not be written, 0 once
    // both are done.
    return app.exec();
}
