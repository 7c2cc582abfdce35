/*
 * Drives the integration cards and the Google account list as a person would, with mouse moves and
 * clicks, and checks what the widgets report, how they are laid out and, in places, the pixels
 * they draw. The fixture puts both sections over one manager, one design and one toast manager, so
 * a change in the sessions reaches cards, account rows and toasts together. Most tests set the
 * list of sessions the fake backend answers with, refresh or finish a sign-in, and let events run
 * until the widgets have caught up. Two small helpers swap process-wide state, standard error and
 * the browser variables, and put it back when they go out of scope. The last two tests need no
 * manager: one draws a sync line by itself, the other tries the parser for calendar colours.
 */
#include "settings/IntegrationsSettingsSection.h"
#include "settings/IntegrationCardView.h"

#include "api/ClosedNetwork.h"

#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"
#include "app/integrations/IntegrationFixture.h"
#include "design/Controls.h"
#include "support/FrameAnimationDriver.h"
#include "viewlogic/ToastManager.h"

#include "design/DesignTokens.h"

#include <QDir>
#include <QFile>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QPainter>
#include <QVariantAnimation>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace wendril::test {
namespace {

using settings::GoogleCalendarAccountRow;
using settings::IntegrationCardView;

// The integrations section over a manager with its own browser and a toast
// manager standing in for the main window's.
class IntegrationCards : public IntegrationFixture {
protected:
    // The base set-up has to run first, because both sections are built over the manager it leaves
    // behind. Only the cards' section is sized and shown here. The calendars' section is left
    // alone, so that a test can see it hidden until there is an account; tests that look at its
    // layout resize and show it themselves.
    void SetUp() override
    {
        IntegrationFixture::SetUp();
        section = std::make_unique<settings::IntegrationsSettingsSection>(design.context, *manager, toastManager);
        calendars = std::make_unique<settings::CalendarManagementSection>(design.context, *manager, toastManager);
        section->resize(540, 300);
        section->show();
    }
    // Stores the list before refreshing, since the refresh reads it back through the fake backend.
    // Tests look at the cards and rows right after this call, without waiting for anything more.
    // Routes that change `sessionList` later rely on the same list, so positions in it matter to
    // them.
    void showSessions(const QJsonArray& sessions)
    {
        sessionList = sessions;
        runTask(manager->refreshSessions());
    }
    IntegrationCardView* card(const QString& provider) const { return section->card(provider); }
    // Hands the button an enter event directly, without moving a pointer. The event is delivered
    // before this returns, so the card is already hovered on the next line. No leave event
    // follows, and the card stays hovered; the test of the hover's easing moves the mouse over the
    // window instead, because it needs both ways.
    void hover(IntegrationCardView* card)
    {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(card->cardButton(), &enter);
    }
    // Lists the toasts the manager holds at this moment, not all that were ever raised. Comparing
    // the whole list therefore also proves that nothing else was announced.
    QStringList shownToasts() const
    {
        QStringList messages;
        for (const Toast& toast : toastManager.toasts())
            messages.append(toast.message);
        return messages;
    }

    design::test::Design design;
    ManualPollScheduler timers;
    // Must stay below `timers`: members are built in the order they are declared, and this
    // initializer uses it.
    ToastManager toastManager{ToastManager::Dependencies{timers, clock, [] { return true; }, [](const QString&) {}}};
    // Held by pointer because some tests make a new manager and then a new section over it. Being
    // declared last, the two sections are destroyed first, while the design and the toast manager
    // handed to them still exist.
    std::unique_ptr<settings::IntegrationsSettingsSection> section;
    std::unique_ptr<settings::CalendarManagementSection> calendars;
};

// One list covers the states: "active" counts as connected, "expired" and "broken" as broken, and
// "pending" as not connected at all. Google Calendar has two sessions, so its card shows which of
// them decides.
TEST_F(IntegrationCards, EachCardDrawsTheStateOfItsProvidersFirstSession)
{
    showSessions({session("t", "todoist", "active"), session("l", "linear", "expired"), session("r", "trello", "pending"),
        session("g1", "google_calendar", "broken"), session("g2", "google_calendar", "connected")});
    const auto& palette = design.context.palette();

    IntegrationCardView* todoist = card("todoist");
    EXPECT_EQ(todoist->state(), IntegrationCardView::State::Connected);
    EXPECT_EQ(todoist->badgeSymbol(), "checkmark.circle.fill");
    // Colours are compared exactly, alpha included, so a border in the full accent would fail just
    // as one in another colour would.
    QColor success = design.context.color(palette.accentSuccess);
    success.setAlphaF(0.4f);
    EXPECT_EQ(todoist->borderColor(), success);

    IntegrationCardView* linear = card("linear");
    EXPECT_EQ(linear->state(), IntegrationCardView::State::Broken);
    EXPECT_TRUE(linear->showsReconnectRow());
    EXPECT_EQ(linear->reconnectButton()->accessibleName(), "Reconnect");
    EXPECT_EQ(linear->removeButton()->accessibleName(), "Remove connection");
    // With no error of its own, the broken card says why under the pointer.
    QWidget* reconnectRow = linear->reconnectButton()->parentWidget();
    // The row is visible only if everything above it is shown too, which the set-up's show() takes
    // care of. Stopping here also keeps a missing row from being read on the next line.
    ASSERT_TRUE(reconnectRow && reconnectRow->isVisible());
    EXPECT_EQ(reconnectRow->toolTip(), "Session expired \u2014 reconnect to resume syncing");

    EXPECT_EQ(card("trello")->state(), IntegrationCardView::State::NotConnected);
    EXPECT_FALSE(card("trello")->badgeSymbol());
    EXPECT_EQ(card("trello")->borderColor(), design.context.color(palette.borderSubtle));
    // The broken session comes first in the list and wins, although the second account is
    // connected.
    EXPECT_EQ(card("google_calendar")->state(), IntegrationCardView::State::Broken);

    // Things 3 is not on this computer; TickTick cannot sign in here.
    for (const auto& [provider, message] : {std::pair{"things", "Not installed"}, std::pair{"ticktick", "Not available on this computer"}}) {
        IntegrationCardView* dimmed = card(provider);
        EXPECT_FALSE(dimmed->cardButton()->isEnabled()) << provider;
        EXPECT_EQ(dimmed->slotText(), message);
        EXPECT_FALSE(dimmed->slotLine()->isTruncated()) << provider << ": the whole reason shows at this width";
        // A line can be whole and still be clipped by its layout. The check above says no word was
        // cut from the text; this one says the label is tall enough for the lines the text wraps
        // into at its width.
        EXPECT_GE(dimmed->slotLine()->height(), dimmed->slotLine()->heightForWidth(dimmed->slotLine()->width()));
        EXPECT_EQ(dimmed->cardButton()->accessibleDescription(), message);
    }
    EXPECT_EQ(card("todoist")->cardButton()->accessibleName(), "Todoist");
}

// Under the pointer a connected card's fill warms, its icon gives way to the
// remove mark and its check leaves, all eased over a tenth of a second; with
// motion reduced at once.
// The logos are one-colour marks: the TickTick and Linear ones invert in the
// dark scheme as the table says; a long name shrinks to 0.8 of its size
// before it is cut; the badge stands in the tile's top trailing corner,
// moved 4 right and 4 up.
TEST_F(IntegrationCards, LogosNamesAndBadgeAsTheTileDrawsThem)
{
    const auto& palette = design.context.palette();
    const QColor lightInk = design.context.color(palette.textPrimary.in(false));
    // Each colour channel is turned round and the alpha kept: a channel of 0.1 becomes 0.9. An
    // inverting logo in the dark scheme is the light ink turned round, not the dark scheme's own
    // text colour, which is what the other logos take.
    const QColor inverted = QColor::fromRgbF(1 - lightInk.redF(), 1 - lightInk.greenF(), 1 - lightInk.blueF(), lightInk.alphaF());
    for (const auto& [provider, inverts] : {std::pair{"ticktick", true}, std::pair{"linear", true},
             std::pair{"todoist", false}, std::pair{"things", false}, std::pair{"trello", false},
             std::pair{"google_calendar", false}}) {
        SCOPED_TRACE(provider);
        IntegrationCardView* tile = card(QString::fromLatin1(provider));
        EXPECT_EQ(tile->info().invertInDarkMode, inverts);
        design.context.setScheme(design::ColorScheme::Light);
        EXPECT_EQ(tile->logoColor(), lightInk);
        design.context.setScheme(design::ColorScheme::Dark);
        EXPECT_EQ(tile->logoColor(), inverts ? inverted : design.context.color(palette.textPrimary));
    }
    // The loop leaves the dark scheme on; the name and the badge are checked in the light one.
    design.context.setScheme(design::ColorScheme::Light);

    IntegrationCardView* google = card("google_calendar");
    // The width the name takes at full size. The cases are fractions of it, so they hold whatever
    // font the machine really has.
    const double whole = QFontMetricsF(design::DSFont::smMedium()).horizontalAdvance(QStringLiteral("Google Calendar"));
    const double size = design::DSFont::smMedium().pixelSize();
    struct Case {
        double width;
        bool whole;
        double smallest, largest;
    };
    // Take a name 100 wide at a pixel size of 13. At 110 it fits as it is. At 90 it must shrink
    // but stays whole, since at 0.8 it needs only about 80; sizes from 10.4 to 11.7 pass, which
    // means 11. At 50 even the smallest size is too wide, so the text is cut, and the size must
    // lie from 9.4 to 10.4, which means 10. The slack of one pixel is there because pixel sizes
    // are whole numbers.
    for (const Case& c : {Case{whole + 10, true, size, size}, Case{whole * 0.9, true, size * 0.8, size * 0.9},
             Case{whole * 0.5, false, size * 0.8 - 1, size * 0.8}}) {
        SCOPED_TRACE(c.width);
        const auto [font, text] = google->nameLine(c.width);
        EXPECT_GE(font.pixelSize(), c.smallest);
        EXPECT_LE(font.pixelSize(), c.largest);
        EXPECT_EQ(text == QStringLiteral("Google Calendar"), c.whole);
        // Holds for the cut text as well: whatever is returned has to fit the width that was asked
        // for.
        EXPECT_LE(QFontMetricsF(font).horizontalAdvance(text), c.width);
    }

    // For a tile 120 wide the circle starts at 120 - 22 + 4 = 102 and ends at 124, and runs from
    // -4 to 18 downwards, so it sticks out 4 past the top and the trailing edge.
    EXPECT_EQ(IntegrationCardView::badgeCircle(120), QRectF(120 - 22 + 4, -4, 22, 22));
    showSessions({session("t", "todoist", "active")});
    IntegrationCardView* todoist = card("todoist");
    ASSERT_EQ(todoist->badgeSymbol(), "checkmark.circle.fill");
    const QImage tile = todoist->cardButton()->grab().toImage();
    // The circle's centre lies 7 in from the right edge and 7 down, with a radius of 11. The first
    // sample is about 9.6 from that centre, inside the rim and away from the check; the second is
    // about 13.5 away, outside. The positions count image pixels, so they assume a device pixel
    // ratio of 1.
    const int right = tile.width() - 1;
    EXPECT_EQ(tile.pixelColor(right - 16, 8), design.context.color(palette.bgTertiary)) << "the circle";
    EXPECT_NE(tile.pixelColor(right - 20, 8), design.context.color(palette.bgTertiary)) << "clear of the circle";
}

// Runs the same round trip twice and expects the same end states, with only the way there
// differing. The reduced pass goes first and ends at rest, so the pass with motion starts from a
// hover amount of 0.
TEST_F(IntegrationCards, TheHoverEasesInAndOut)
{
    showSessions({session("t", "todoist", "connected")});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(section.get()));
    const auto& palette = design.context.palette();
    const QColor resting = design.context.color(palette.bgInput);
    const QColor hovered = design.context.color(palette.bgElevated);
    IntegrationCardView* todoist = card("todoist");
    const QPoint over = todoist->cardButton()->mapTo(section.get(), todoist->cardButton()->rect().center());
    // Still inside the card, 2 above its bottom edge, but below the button. Leaving the button is
    // enough to end the hover; the pointer need not leave the card.
    const QPoint away = todoist->mapTo(section.get(), QPoint(todoist->width() / 2, todoist->height() - 2));

    for (const bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        design.reduceMotion = reduced;
        int steps = 0;
        QMetaObject::Connection counting;
        QTest::mouseMove(section.get(), over);
        ASSERT_TRUE(todoist->isHovered());
        // The check goes as soon as the pointer arrives, while the colours may still be on their
        // way: the badge follows the pointer and not the animation.
        EXPECT_FALSE(todoist->badgeSymbol());
        if (reduced) {
            EXPECT_EQ(todoist->hoverAmount(), 1.0);
            EXPECT_FALSE(todoist->isHoverAnimating());
        } else {
            EXPECT_LT(todoist->hoverAmount(), 1.0);
            ASSERT_TRUE(todoist->isHoverAnimating());
            // Found by its object name, so renaming the animation in the card breaks this test.
            // Counting starts after the fade has begun, which is why a few steps may be missed.
            const auto fade = todoist->findChild<QVariantAnimation*>("hoverFade");
            ASSERT_TRUE(fade);
            counting = QObject::connect(fade, &QVariantAnimation::valueChanged, todoist, [&steps] { ++steps; });
            // Lets events run only until the fade is well under way, so that the colours below are
            // caught between their two ends. The fill must then match neither end, and the icon
            // neither the success nor the danger accent.
            ASSERT_TRUE(processEventsUntil([&] { return todoist->hoverAmount() > 0.2 && todoist->hoverAmount() < 0.8; }));
            const QColor between = todoist->backgroundColor();
            EXPECT_NE(between, resting);
            EXPECT_NE(between, hovered);
            EXPECT_NE(todoist->iconColor(), design.context.color(palette.accentSuccess));
            EXPECT_NE(todoist->iconColor(), design.context.color(palette.accentDanger));
            ASSERT_TRUE(processEventsUntil([&] { return !todoist->isHoverAnimating(); }));
            // 100 ms in frames of 16 ms, counted from the first frame seen.
            EXPECT_GE(steps, 100 / FrameAnimationDriver::frameMilliseconds - 3);
            // At 16 ms a frame 100 ms make about 6 frames, so from 3 to 8 counted steps pass. Far
            // more would mean that the animation does not keep to the shared frame rate.
            EXPECT_LE(steps, 100 / FrameAnimationDriver::frameMilliseconds + 2);
        }
        EXPECT_EQ(todoist->hoverAmount(), 1.0);
        EXPECT_EQ(todoist->backgroundColor(), hovered);
        EXPECT_EQ(todoist->iconColor(), design.context.color(palette.accentDanger));

        QTest::mouseMove(section.get(), away);
        ASSERT_FALSE(todoist->isHovered());
        // The check is back at once, although with motion the fill has yet to ease back.
        EXPECT_EQ(todoist->badgeSymbol(), "checkmark.circle.fill");
        if (!reduced) {
            EXPECT_GT(todoist->hoverAmount(), 0.0) << "the hover eases out too";
            ASSERT_TRUE(processEventsUntil([&] { return !todoist->isHoverAnimating(); }));
        }
        EXPECT_EQ(todoist->hoverAmount(), 0.0);
        EXPECT_EQ(todoist->backgroundColor(), resting);
        // The counter belongs to this pass of the loop while the animation lives on, so the
        // connection must not outlast the pass. In the reduced pass nothing was connected, and
        // disconnecting an empty connection does nothing.
        QObject::disconnect(counting);
    }
}

TEST_F(IntegrationCards, AFailedConnectionSaysSoInFull)
{
    // Makes the fixture's browser refuse the page, so the sign-in ends in an error straight from
    // the click.
    browserOpens = false;
    IntegrationCardView* todoist = card("todoist");
    QTest::mouseClick(todoist->cardButton(), Qt::LeftButton);
    // Waits for both conditions, because the card must have stopped loading and the manager must
    // hold the error before the text means anything. The short spin after it lets the card take
    // the new text and lay itself out.
    ASSERT_TRUE(processEventsUntil([&] { return !todoist->isLoading() && manager->error("todoist"); }));
    design::test::spin(10);
    EXPECT_EQ(todoist->slotText(), "No web browser could open the sign-in page.");
    EXPECT_FALSE(todoist->slotLine()->isTruncated()) << "the whole sentence shows in the card";
    EXPECT_GE(todoist->slotLine()->height(), todoist->slotLine()->heightForWidth(todoist->slotLine()->width()));
    // Under a real X server, the card as the screen shows it.
    if (const QString shots = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR");
        !shots.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb")) {
        // grabWindow copies what the screen shows instead of asking the widget to paint itself, so
        // it needs a real display. The picture is for a person to look at, and no check depends on
        // its being saved.
        QWidget* window = todoist->window();
        window->screen()->grabWindow(window->winId()).save(QDir(shots).filePath(QStringLiteral("todoist-card-failed.png")));
    }
    // Connecting again takes the failure's sentence away at once: the card
    // waits for its sign-in without it.
    browserOpens = true;
    QTest::mouseClick(todoist->cardButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForSignIn("todoist"));
    EXPECT_TRUE(todoist->isLoading());
    design::test::spin(10);
    EXPECT_EQ(todoist->slotText(), QString());
    EXPECT_FALSE(manager->error("todoist"));
    // A click on a waiting card cancels its sign-in. Waiting for that to finish keeps the test
    // from ending with a sign-in under way.
    QTest::mouseClick(todoist->cardButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !todoist->isLoading(); }, 10000));
}

// Everything written to the process's standard error while it lives: the
// toolkit's own lines and those of any program started meanwhile.
class StandardErrorCapture {
public:
    // Swaps the descriptor itself and not just the C stream, because a program started meanwhile
    // inherits descriptor 2 and would otherwise write past the capture. Flushing first sends text
    // buffered earlier to where it belonged. The file can be closed after dup2, since descriptor 2
    // then keeps it open.
    StandardErrorCapture()
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int file = ::open(folder_.filePath("stderr").toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, STDERR_FILENO);
        ::close(file);
    }
    ~StandardErrorCapture() { restore(); }
    // Ends the capture before reading, so the text is complete, but whatever is written afterwards
    // is not in it. Calling it again is fine and reads the same file once more.
    QByteArray text()
    {
        restore();
        QFile file(folder_.filePath("stderr"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Runs from both text() and the destructor, so it has to bear being called twice.
    void restore()
    {
        if (saved_ < 0)
            return;
        // What still sits in the stream's buffer was written during the capture and must reach the
        // file before the descriptor is switched back.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        // Marks the work as done; a second call would otherwise use a descriptor that is already
        // closed.
        saved_ = -1;
    }
    TemporaryFolder folder_;
    int saved_ = -1;
};

// While it lives the browser is looked up on PATH alone (no BROWSER); PATH
// and BROWSER come back as they were.
class BrowserLookup {
public:
    // Both members are read before this body runs, so BROWSER has been saved by the time it is
    // removed.
    BrowserLookup() { qunsetenv("BROWSER"); }
    // A null value means that BROWSER was not set, and it then stays unset instead of coming back
    // empty. PATH is changed by the tests and not by this class, but it is put back here all the
    // same.
    ~BrowserLookup()
    {
        qputenv("PATH", path_);
        if (!browser_.isNull())
            qputenv("BROWSER", browser_);
    }
    // A copy would put the variables back a second time, at a moment of its own.
    BrowserLookup(const BrowserLookup&) = delete;
    BrowserLookup& operator=(const BrowserLookup&) = delete;

private:
    const QByteArray path_ = qgetenv("PATH");
    const QByteArray browser_ = qgetenv("BROWSER");
};

// Writes a runnable `xdg-open` into `folder`: a shell script of `body`.
bool writeLauncher(const TemporaryFolder& folder, const QByteArray& body)
{
    // The name matters: it is what the lookup on PATH is to find. The address to open arrives as
    // the script's first argument. Gives false when the file cannot be opened or made executable,
    // so callers assert on the result before they point PATH at the folder.
    QFile script(folder.filePath("xdg-open"));
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write("#!/bin/sh\n" + body);
    // Adds the owner's execute bit to the permissions already there. The text reaches the disk at
    // the latest when `script` goes out of scope, before a caller can start it.
    return script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
}

// The Google Calendar card with the program's own browser lookup: with no
// browser installed it says why it cannot sign in, and neither then nor
// when a browser's launcher echoes its address does the sign-in address
// (it carries the token) reach a log line or standard error.
TEST_F(IntegrationCards, TheSignInAddressNeverReachesTheOutputAndNoBrowserIsSaidSo)
{
    // Declared before PATH is touched, so it saves the real one, and as a local it restores it
    // even when an assertion leaves the test early.
    const BrowserLookup lookingUp;
    // The launcher prints its address, as `xdg-open` does when it finds
    // nothing to open it with, and keeps it where the test reads it.
    TemporaryFolder launcherFolder;
    // Shell built-ins only: the test's PATH holds this folder alone.
    ASSERT_TRUE(writeLauncher(launcherFolder,
        "echo \"xdg-open: no method available for opening '$1'\" >&2\n"
        "printf '%s' \"$1\" > '" + launcherFolder.filePath("opened").toLocal8Bit() + "'\n"));
    TemporaryFolder emptyFolder;
    systemBrowser = true;
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "a browser's launcher" : "no browser");
        qputenv("PATH", (installed ? launcherFolder : emptyFolder).path().toLocal8Bit());
        makeManager();
        // The section from the set-up belongs to the earlier manager, so a new manager needs a new
        // section, and the card has to be taken from that one.
        section = std::make_unique<settings::IntegrationsSettingsSection>(design.context, *manager, toastManager);
        section->resize(540, 300);
        section->show();
        IntegrationCardView* google = card("google_calendar");
        // Starts once the section is up and just before the click, so it holds the output of this
        // sign-in alone. Each pass has a capture of its own, which ends with the pass.
        StandardErrorCapture output;
        QTest::mouseClick(google->cardButton(), Qt::LeftButton);
        if (installed) {
            ASSERT_TRUE(waitForSignIn("google_calendar"));
            // The launcher is a separate process and writes the file in its own time. Until the
            // file exists this gives no bytes, so the caller polls it.
            const auto openedAddress = [&] {
                QFile opened(launcherFolder.filePath("opened"));
                return opened.open(QIODevice::ReadOnly) ? opened.readAll() : QByteArray();
            };
            EXPECT_TRUE(processEventsUntil([&] { return openedAddress().contains("secret-token"); }))
                << "the page opens with its token";
            // The script never comes back with a sign-in, so the wait is ended by hand. A sign-in
            // that was cancelled leaves no message on the card.
            manager->cancelSignIn("google_calendar");
            ASSERT_TRUE(processEventsUntil([&] { return !google->isLoading(); }));
            EXPECT_TRUE(google->slotText().isEmpty());
        } else {
            ASSERT_TRUE(processEventsUntil([&] { return !google->isLoading() && manager->error("google_calendar"); }));
            design::test::spin(10);
            EXPECT_EQ(google->slotText(),
                "No web browser could open the sign-in page.");
        }
        // With a launcher installed its echo goes to its own standard error, so this holds only if
        // the program keeps that stream apart from the one it would pass on. The search is for the
        // token and not the address, so a shortened or rewritten address that still carries it
        // fails too.
        EXPECT_FALSE(output.text().contains("secret-token")) << output.text().toStdString();
        for (const QString& line : Lines::everyLine())
            EXPECT_FALSE(line.contains("secret-token")) << line.toStdString();
    }
}

// A launcher that finds no browser behind it (`xdg-open` on a desktop with
// none) exits with a failure: the card says so at once instead of waiting
// for a sign-in that cannot come.
TEST_F(IntegrationCards, ALauncherThatFailsToOpenThePageSaysNoBrowserCouldOpenIt)
{
    const BrowserLookup lookingUp;
    TemporaryFolder launcherFolder;
    // Exit code 3 stands for any failure here: the script was found and started, so only its
    // ending can tell the program that no page was opened.
    ASSERT_TRUE(writeLauncher(launcherFolder, "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n"));
    qputenv("PATH", launcherFolder.path().toLocal8Bit());
    systemBrowser = true;
    // Set far above the 10 seconds the test waits below, so that a sign-in running out of time
    // cannot pass for the launcher's failure being noticed.
    signInLimitMs = 60000;
    makeManager();
    section = std::make_unique<settings::IntegrationsSettingsSection>(design.context, *manager, toastManager);
    section->resize(540, 300);
    section->show();
    IntegrationCardView* trello = card("trello");
    QTest::mouseClick(trello->cardButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !trello->isLoading() && manager->error("trello"); }, 10000))
        << "the card still waits for its sign-in";
    EXPECT_EQ(trello->slotText(), "No web browser could open the sign-in page.");
    EXPECT_FALSE(manager->isWaitingForSignIn("trello"));
}

// A run without a backend lists no sessions and opens no page: a click on
// a card that can connect says at once, in a line that fits the card even
// at the settings window's least width, that it needs the backend (the
// whole sentence stands above the cards), and the card waits for nothing.
TEST_F(IntegrationCards, WithoutABackendACardSaysItNeedsOneInALineThatFitsAndOpensNothing)
{
    // The fixture's own section asks for its sessions as it shows: let that
    // request land before the recording starts.
    ASSERT_TRUE(processEventsUntil([&] { return !backend.requests().isEmpty(); }));
    // A condition that never holds turns this into a plain wait of 20 ms for stragglers; its
    // result is of no interest. The same form is used further down.
    processEventsUntil([] { return false; }, 20);
    backend.clearRequests();
    ClosedNetwork network;
    // Keeps the fake backend's address but sends everything through the closed network. A request
    // that got round that network would land in the backend's record, which the test expects to
    // find empty.
    WendrilAPI closed(backend.baseURL(), &network, [this] { return token; });
    IntegrationManager::Options options;
    options.loadToken = [this] { return token; };
    // Records the page and reports success, so that a card which wrongly tried to open one would
    // be caught by the list below and not end in the no-browser error.
    options.openURL = [this](const QUrl& url, std::function<void()>) {
        opened.append(url);
        return true;
    };
    options.things = ThingsDetector::Environment{home.path()};
    options.errorTracker = &errors;
    IntegrationManager withoutBackend(closed, std::move(options));
    settings::IntegrationsSettingsSection shown(design.context, withoutBackend, toastManager);
    // About the width the section gets in a settings window at its least size.
    shown.resize(420, 300);
    shown.show();
    const QString sentence = "Integrations need the Wendril backend, which this development run doesn't have.";
    ASSERT_TRUE(shown.noBackendLine());
    EXPECT_TRUE(section->noBackendLine() == nullptr) << "a run with a backend has no such line";
    // The label gets its height from the layout, which may come after show(), so the text and the
    // room for it are polled together.
    EXPECT_TRUE(processEventsUntil([&] {
        QLabel* line = shown.noBackendLine();
        return line->isVisible() && line->text() == sentence && line->height() >= line->heightForWidth(line->width());
    })) << "the whole sentence shows before any card is tried";
    // The four providers that can connect here. Things 3 and TickTick are left out because their
    // buttons are disabled and take no click.
    for (const char* provider : {"todoist", "linear", "trello", "google_calendar"}) {
        SCOPED_TRACE(provider);
        IntegrationCardView* card = shown.card(QString::fromLatin1(provider));
        QTest::mouseClick(card->cardButton(), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return !card->slotText().isEmpty(); }));
        // The card has shorter words of its own; the full sentence is kept for the line above the
        // cards and for the tooltip checked below.
        EXPECT_NE(card->slotText(), sentence) << "too long for the card's line";
        EXPECT_TRUE(card->slotText().contains(QStringLiteral("backend"))) << card->slotText().toStdString();
        EXPECT_FALSE(card->slotLine()->isTruncated()) << card->slotLine()->shownLines().join(" / ").toStdString();
        // Joins the wrapped lines again and compares them with the whole text, so a word lost at a
        // line break would show.
        EXPECT_EQ(card->slotLine()->shownLines().join(QLatin1Char(' ')), card->slotText()) << "every word shows";
        EXPECT_FALSE(card->isLoading());
        EXPECT_FALSE(withoutBackend.isWaitingForSignIn(QString::fromLatin1(provider)));
        EXPECT_EQ(card->slotLine()->toolTip(), sentence);
    }
    EXPECT_TRUE(opened.isEmpty());
    // Gives a late request time to arrive before the record is checked; looking at once would
    // prove little.
    processEventsUntil([] { return false; }, 50);
    EXPECT_TRUE(backend.requests().isEmpty());
    const QString folder = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        for (const auto scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
            design.context.setScheme(scheme);
            processEventsUntil([] { return false; }, 100);
            // On the settings page's ground, which the section does not paint.
            QImage picture(shown.size(), QImage::Format_RGB32);
            picture.fill(design.context.color(design.context.palette().bgSecondary));
            QPainter painter(&picture);
            // Draws the children without the widget's own background, which would cover the colour
            // filled in above. The painter has to end before the picture is saved.
            shown.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            painter.end();
            EXPECT_TRUE(picture.save(folder + QStringLiteral("/integrations-without-backend-%1.png")
                                                  .arg(scheme == design::ColorScheme::Dark ? "dark" : "light")));
        }
    }
}

// Goes through the card twice: first a sign-in that is cancelled and must leave neither a toast
// nor a message, then one that comes back. The second also shows that cancelling leaves the card
// able to start again.
TEST_F(IntegrationCards, AClickConnectsThroughTheBrowserAndASecondClickCancels)
{
    IntegrationCardView* todoist = card("todoist");
    QTest::mouseClick(todoist->cardButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForSignIn("todoist"));
    EXPECT_TRUE(todoist->isLoading());
    QTest::mouseClick(todoist->cardButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !todoist->isLoading(); }, 10000));
    EXPECT_TRUE(shownToasts().isEmpty());
    EXPECT_TRUE(todoist->slotText().isEmpty());

    QTest::mouseClick(todoist->cardButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForSignIn("todoist"));
    // Changed before the sign-in is completed, because the completion makes the manager ask for
    // the sessions again, and the card takes its state from that answer.
    sessionList = {session("t", "todoist", "connected")};
    manager->completeSignIn(QUrl("wendrilapp://integrations/refetch"));
    ASSERT_TRUE(processEventsUntil([&] { return !shownToasts().isEmpty(); }, 10000));
    EXPECT_EQ(shownToasts(), QStringList{"Todoist connected"});
    EXPECT_TRUE(todoist->isConnected());
}

TEST_F(IntegrationCards, DisconnectAsksFirstAndConfirmsOrShowsTheFailure)
{
    showSessions({session("t", "todoist", "connected"), session("l", "linear", "connected")});
    backend.route("DELETE", "/api/v1/integrations/todoist/sessions", [this](const RecordedRequest&) {
        sessionList.removeAt(0);
        return FakeResponse::empty(204);
    });
    backend.route("DELETE", "/api/v1/integrations/linear/sessions", FakeResponse::empty(500));

    IntegrationCardView* todoist = card("todoist");
    QTest::mouseClick(todoist->cardButton(), Qt::LeftButton);  // not hovered: nothing
    EXPECT_FALSE(todoist->disconnectDialog());
    hover(todoist);
    EXPECT_FALSE(todoist->badgeSymbol());
    QTest::mouseClick(todoist->cardButton(), Qt::LeftButton);
    // Read right after the click has returned, so the question has to be opened without blocking;
    // a dialog run with exec() would hold the test inside the click.
    QMessageBox* dialog = todoist->disconnectDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->text(), "Disconnect Todoist?");
    EXPECT_EQ(dialog->informativeText(), "Your tasks will remain but won't sync.");
    for (QAbstractButton* button : dialog->buttons())
        if (button->text() == "Disconnect")
            button->click();
    ASSERT_TRUE(processEventsUntil([&] { return !shownToasts().isEmpty(); }, 10000));
    EXPECT_EQ(shownToasts(), QStringList{"Todoist disconnected"});
    EXPECT_EQ(todoist->state(), IntegrationCardView::State::NotConnected);

    IntegrationCardView* linear = card("linear");
    hover(linear);
    QTest::mouseClick(linear->cardButton(), Qt::LeftButton);
    ASSERT_TRUE(linear->disconnectDialog());
    for (QAbstractButton* button : linear->disconnectDialog()->buttons())
        if (button->text() == "Disconnect")
            button->click();
    ASSERT_TRUE(processEventsUntil([&] { return manager->error("linear").has_value(); }, 10000));
    design::test::spin(10);
    EXPECT_EQ(linear->slotText(), "Failed to disconnect. Please try again.");
    EXPECT_TRUE(linear->isConnected());
    EXPECT_EQ(shownToasts().size(), 1);
}

TEST_F(IntegrationCards, GoogleAccountsShowOnlyOnceThereIsOneAndSwitchTheirCalendars)
{
    EXPECT_TRUE(calendars->isHidden());
    // The first account has one calendar switched on and one with no value for it, which counts as
    // off. The second has no e-mail and is therefore listed as an unknown account.
    showSessions({session("g1", "google_calendar", "connected", QStringLiteral("ann@example.com"),
                      {calendar("work", true), calendar("home", std::nullopt)}),
        session("g2", "google_calendar", "expired")});
    EXPECT_FALSE(calendars->isHidden());
    const auto rows = calendars->accountRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->accountName(), "ann@example.com");
    EXPECT_TRUE(rows[0]->disconnectButton());
    EXPECT_EQ(rows[1]->accountName(), "Unknown account");
    EXPECT_EQ(rows[1]->reconnectButton()->accessibleName(), "Reconnect Unknown account");
    EXPECT_EQ(rows[1]->removeButton()->accessibleName(), "Remove Unknown account");

    rows[0]->toggleExpand();
    const auto calendarsOfAnn = rows[0]->calendarRows();
    ASSERT_EQ(calendarsOfAnn.size(), 2u);
    EXPECT_TRUE(calendarsOfAnn[0]->toggle()->isChecked());
    EXPECT_FALSE(calendarsOfAnn[1]->toggle()->isChecked());

    // JSON values are copies, so the account is taken out, changed and put back; changing the copy
    // alone would leave the list as it was.
    backend.route("PATCH", "/api/v1/integrations/google_calendar/sessions/g1", [this](const RecordedRequest&) {
        QJsonObject account = sessionList[0].toObject();
        account["integration_calendars"] = QJsonArray{calendar("work", true), calendar("home", true)};
        sessionList[0] = account;
        return FakeResponse::empty(204);
    });
    QTest::mouseClick(calendarsOfAnn[1]->toggle(), Qt::LeftButton);
    // Asks for the rows afresh on every try, because a refresh may replace them and pointers taken
    // before the click need not be good any more. The account must also still be open after its
    // calendars have changed.
    ASSERT_TRUE(processEventsUntil([&] {
        const auto shown = calendars->accountRows();
        return !shown.empty() && shown[0]->isExpanded() && shown[0]->calendarRows().size() == 2
            && shown[0]->calendarRows()[1]->toggle()->isChecked();
    }, 2000));

    backend.route("DELETE", "/api/v1/integrations/google_calendar/sessions/g2", [this](const RecordedRequest&) {
        sessionList.removeAt(1);
        return FakeResponse::empty(204);
    });
    // Called on the row itself, with no click and no question to answer. The second row is the
    // expired account, which is also second in the list the route removes it from.
    calendars->accountRows()[1]->disconnect();
    ASSERT_TRUE(processEventsUntil([&] { return !shownToasts().isEmpty(); }, 10000));
    EXPECT_EQ(shownToasts(), QStringList{"Unknown account disconnected"});
    EXPECT_EQ(calendars->accountRows().size(), 1u);
    EXPECT_EQ(calendars->connectAnotherButton()->accessibleName(), "Connect another Google account");

    // "Connect another account" says so only when the sign-in brought an
    // account more: one signed in again with an account already there is
    // not announced as connected.
    QAbstractButton* another = calendars->connectAnotherButton();
    // Toasts raised so far, known by id, so that only new ones are counted from here on. Comparing
    // messages would miss one that repeats an earlier text.
    QSet<QUuid> seen;
    for (const Toast& toast : toastManager.toasts())
        seen.insert(toast.id);
    QStringList raised;
    // The signal says that the list changed, not what was added, and older toasts may still be in
    // it. Each new id is noted as it is met, so a toast is recorded once however often the signal
    // comes.
    QObject::connect(&toastManager, &ToastManager::toastsChanged, section.get(), [&] {
        for (const Toast& toast : toastManager.toasts())
            if (!seen.contains(toast.id)) {
                seen.insert(toast.id);
                raised << toast.message;
            }
    });
    // Plays one whole sign-in that ends with the given list of sessions, and returns the toasts
    // raised on the way. If no sign-in starts it returns a marker, which then appears in the
    // message of a failed check.
    const auto connectAnother = [&](const QJsonArray& after) {
        raised.clear();
        QTest::mouseClick(another, Qt::LeftButton, {}, another->rect().center());
        if (!waitForSignIn("google_calendar"))
            return QStringList{"no sign-in"};
        sessionList = after;
        manager->completeSignIn(QUrl("wendrilapp://integrations/refetch"));
        // Waits for the button as well as the manager, because the next call clicks the same
        // button and a disabled one would ignore it.
        processEventsUntil([&] { return !manager->isConnecting("google_calendar") && another->isEnabled(); }, 10000);
        design::test::spin(10);
        return raised;
    };
    // The list is unchanged, as when someone signs in again with an account that is already there:
    // the number of accounts stays at one, so nothing may be announced.
    const QStringList same = connectAnother(sessionList);
    EXPECT_FALSE(same.contains("Google Calendar account connected")) << same.join(u'|').toStdString();
    QJsonArray more = sessionList;
    more.append(session("g3", "google_calendar", "connected", QStringLiteral("bo@example.com")));
    const QStringList added = connectAnother(more);
    EXPECT_TRUE(added.contains("Google Calendar account connected")) << added.join(u'|').toStdString();
    // One account was left after the disconnect and one has been added. The repeated sign-in in
    // between added none.
    EXPECT_EQ(calendars->accountRows().size(), 2u);

    // Reconnect says so only when the sign-in left that account connected.
    QJsonArray broken = sessionList;
    broken.append(session("g4", "google_calendar", "expired", QStringLiteral("cy@example.com")));
    showSessions(broken);
    // Like the helper above, but starting from the Reconnect button of one account. The row is
    // looked up by name on each call, since the refresh after the first attempt may have made new
    // rows.
    const auto reconnectCy = [&](const QJsonArray& after) {
        raised.clear();
        QAbstractButton* reconnect = nullptr;
        for (GoogleCalendarAccountRow* row : calendars->accountRows())
            if (row->accountName() == "cy@example.com")
                reconnect = row->reconnectButton();
        if (!reconnect)
            return QStringList{"no Reconnect"};
        QTest::mouseClick(reconnect, Qt::LeftButton, {}, reconnect->rect().center());
        if (!waitForSignIn("google_calendar"))
            return QStringList{"no sign-in"};
        sessionList = after;
        manager->completeSignIn(QUrl("wendrilapp://integrations/refetch"));
        processEventsUntil([&] { return !manager->isConnecting("google_calendar"); }, 10000);
        design::test::spin(10);
        return raised;
    };
    const QStringList stillBroken = reconnectCy(broken);
    EXPECT_FALSE(stillBroken.contains("cy@example.com reconnected")) << stillBroken.join(u'|').toStdString();
    QJsonArray renewed = sessionList;
    // The account was appended last, so it is the last entry here too. Only its status changes,
    // from "expired" to "active", which is what makes the second attempt worth announcing.
    renewed[renewed.size() - 1] = session("g4", "google_calendar", "active", QStringLiteral("cy@example.com"));
    const QStringList back = reconnectCy(renewed);
    EXPECT_TRUE(back.contains("cy@example.com reconnected")) << back.join(u'|').toStdString();
}

// A primary calendar's "(primary)" stands right after its title; the room
// left goes between it and the switch at the row's end.
TEST_F(IntegrationCards, PrimaryStandsRightAfterTheCalendarsTitle)
{
    QJsonObject primary = calendar("work", true);
    primary.insert("primary", true);
    showSessions({session("g1", "google_calendar", "connected", QStringLiteral("ann@example.com"),
        {primary, calendar("home", false)})});
    calendars->resize(480, 300);
    calendars->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calendars.get()));
    GoogleCalendarAccountRow* ann = calendars->accountRows().at(0);
    QTest::mouseClick(ann->expandButton(), Qt::LeftButton);
    ASSERT_EQ(ann->calendarRows().size(), 2u);
    design::test::spin(10);
    QWidget* row = ann->calendarRows()[0];
    design::ElidedLabel* title = nullptr;
    QWidget* mark = nullptr;
    // The mark is found by its accessible name or its text, whichever kind of widget draws it. The
    // title is matched by type and by text, so that another label on the row cannot be taken for
    // it.
    for (QWidget* child : row->findChildren<QWidget*>()) {
        if (auto* label = dynamic_cast<design::ElidedLabel*>(child); label && label->text() == "Calendar work")
            title = label;
        if (child->accessibleName() == "(primary)" || child->property("text").toString() == "(primary)")
            mark = child;
    }
    ASSERT_TRUE(title && mark);
    // QRect::right() is the last pixel inside, one less than left plus width. A title at 40 that
    // is 60 wide has its right() at 99, so the mark belongs at 99 + 1 + 8 = 108.
    EXPECT_EQ(mark->x(), title->geometry().right() + 1 + 8) << "8 after the title";
    EXPECT_FALSE(title->isTruncated());
    const QRect toggle = ann->calendarRows()[0]->toggle()->geometry();
    EXPECT_EQ(toggle.right(), row->width() - 1) << "the switch at the row's end";
    // Shows that the spare width goes after the mark; a title stretched over the row would push
    // the mark towards the switch and leave no such gap.
    EXPECT_GT(toggle.left() - (mark->geometry().right() + 1), 100) << "the flexible space before the switch";
}

// A calendar's dot is its own colour, or without one the accent of the
// theme in effect, after a change of theme too.
TEST_F(IntegrationCards, ACalendarsDotTakesTheAccentOfTheThemeInEffect)
{
    QJsonObject own = calendar("home", false);
    // In decimal this is 22, 167, 101, the same colour the check below spells out in hex bytes.
    own.insert("background_color", QStringLiteral("#16a765"));
    showSessions({session("g1", "google_calendar", "connected", QStringLiteral("ann@example.com"),
        {calendar("work", true), own})});
    calendars->resize(480, 300);
    calendars->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calendars.get()));
    GoogleCalendarAccountRow* ann = calendars->accountRows().at(0);
    QTest::mouseClick(ann->expandButton(), Qt::LeftButton);
    ASSERT_EQ(ann->calendarRows().size(), 2u);
    design::test::spin(10);
    // The middle of the dot, the first thing on its row, as drawn.
    const auto dot = [&](size_t index) {
        QWidget* row = calendars->accountRows().at(0)->calendarRows().at(index);
        const QImage drawn = row->grab().toImage();
        for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->size() == QSize(10, 10))
                return drawn.pixelColor(child->geometry().center());
        return QColor();
    };
    for (const Theme theme : {Theme::Classic, Theme::Minimal}) {
        SCOPED_TRACE(Themes::rawValue(theme).toStdString());
        design.themes.setTheme(theme);
        design::test::spin(10);
        // The accent is read from the palette of the theme just set and not from the context
        // alone, so a context that failed to follow the change would be noticed. The small
        // tolerance allows for rounding when the dot is painted.
        EXPECT_LE(distance(dot(0), design.context.color(Themes::palette(theme).accentPrimary)), 2) << qUtf8Printable(dot(0).name());
        EXPECT_LE(distance(dot(1), QColor(0x16, 0xa7, 0x65)), 2) << "its own colour";
    }
}

// Clicking an account's header opens its calendars under the old picture,
// which fades out over a tenth of a second (ease-in-out); with motion
// reduced the calendars are there at once.
TEST_F(IntegrationCards, AnAccountOpensUnderAFade)
{
    showSessions({session("g1", "google_calendar", "connected", QStringLiteral("ann@example.com"),
        {calendar("work", true), calendar("home", false)})});
    calendars->resize(480, 300);
    calendars->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(calendars.get()));
    GoogleCalendarAccountRow* ann = calendars->accountRows().at(0);

    // The design starts with motion reduced, so this first click shows the calendars with no
    // picture over them. The second click folds the account again, so the part with motion begins
    // from a closed one.
    QTest::mouseClick(ann->expandButton(), Qt::LeftButton);
    EXPECT_TRUE(ann->isExpanded());
    EXPECT_EQ(ann->calendarRows().size(), 2u);
    EXPECT_FALSE(ann->expandCrossfade()) << "motion reduced: at once";
    QTest::mouseClick(ann->expandButton(), Qt::LeftButton);
    EXPECT_FALSE(ann->isExpanded());

    design.reduceMotion = false;
    QTest::mouseClick(ann->expandButton(), Qt::LeftButton);
    EXPECT_TRUE(ann->isExpanded());
    // A guarded pointer, because the picture is deleted once its fade is over and the pointer then
    // turns null. That is what the wait below looks for.
    QPointer<QWidget> picture = ann->expandCrossfade();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(picture->isVisible());
    auto* fade = picture->findChild<QVariantAnimation*>();
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->duration(), 100);
    EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::InOutQuad);
    int steps = 0;
    // Tied to the picture, so the connection ends along with it.
    QObject::connect(fade, &QVariantAnimation::valueChanged, picture, [&steps] { ++steps; });
    ASSERT_TRUE(processEventsUntil([&] { return !picture; }));
    // 100 ms in frames of 16 ms, counted from the first frame seen.
    EXPECT_GE(steps, 100 / FrameAnimationDriver::frameMilliseconds - 3);
    EXPECT_LE(steps, 100 / FrameAnimationDriver::frameMilliseconds + 2);
    // The rows were in place under the picture from the start, and its removal must not take them
    // away.
    EXPECT_EQ(ann->calendarRows().size(), 2u);
}

// An account opens and folds through its header button alone (chevron,
// status, e-mail, and "Reconnect needed" for a broken one), which is as
// wide as its label: a click on the header's padding, under the label or in
// the flexible space before the header's trailing buttons does nothing.
TEST_F(IntegrationCards, OnlyTheAccountHeadersButtonOpensAndFoldsIt)
{
    // Both states are tried because the header differs: a connected account ends in a disconnect
    // button, a broken one in a reconnect button, and its main button also carries more text.
    for (const char* status : {"connected", "broken"}) {
        SCOPED_TRACE(status);
        showSessions({session("g1", "google_calendar", status, QStringLiteral("ann@example.com"), {calendar("work", true)})});
        calendars->resize(480, 300);
        calendars->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(calendars.get()));
        GoogleCalendarAccountRow* ann = calendars->accountRows().at(0);
        QWidget* header = ann->headerRow();
        QAbstractButton* trailing = ann->disconnectButton() ? ann->disconnectButton() : ann->reconnectButton();
        ASSERT_TRUE(trailing);
        // Spots in the header, from the laid-out geometry of its buttons.
        const std::function<QPoint()> spots[] = {
            [&] { return QPoint(3, 3); },  // the padding's corner
            [&] { return QPoint(ann->expandButton()->geometry().center().x(), header->height() - 3); },  // under the e-mail
            [&] {  // the flexible space, 20 points before the trailing button
                const QRect button = trailing->geometry();
                return QPoint(button.left() - 20, button.center().y());
            },
        };
        for (const auto& spot : spots) {
            // Once laid out, nothing but the header is drawn at the spot.
            QPoint at;
            // childAt() gives the innermost visible child at a point, so getting the header itself
            // means that no button or label lies there. Without this wait a click might be aimed
            // at a place that a button still covers.
            EXPECT_TRUE(processEventsUntil([&] {
                at = header->mapTo(calendars.get(), spot());
                return calendars->childAt(at) == header;
            })) << "a spot the header button covers: " << calendars->childAt(at);
            QTest::mouseClick(header, Qt::LeftButton, {}, header->mapFrom(calendars.get(), at));
            EXPECT_FALSE(ann->isExpanded());
        }
        // The counterpart of the spots above: it shows that the account can be opened at all, so
        // their lack of effect means something.
        QTest::mouseClick(ann->expandButton(), Qt::LeftButton);
        EXPECT_TRUE(ann->isExpanded());
        QTest::mouseClick(ann->expandButton(), Qt::LeftButton);
        EXPECT_FALSE(ann->isExpanded());
    }
}

// A Things 3 sync problem leads with the warning symbol, drawn in the
// warning accent in either scheme, and cuts only its message when the card
// is narrow.
TEST(IntegrationCardSyncLine, DrawsTheWarningSymbolInTheWarningAccentBeforeTheMessage)
{
    const struct {
        const char* name;
        design::ColorScheme scheme;
        QString message;
        bool cut;
    } cases[] = {
        {"light, short", design::ColorScheme::Light, QStringLiteral("Sync paused"), false},
        {"dark, short", design::ColorScheme::Dark, QStringLiteral("Sync paused"), false},
        {"dark, too long for the card", design::ColorScheme::Dark,
            QStringLiteral("Things 3 did not answer; the last changes wait to be written"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A design for each case, so the scheme is set before the line is built. The line is
        // declared after it and is therefore destroyed first.
        design::test::Design design(true, c.scheme);
        settings::IntegrationCardSyncLine line(design.context);
        line.setMessage(c.message);
        // The symbol and its gap take 12 + 4 = 16 of the 120, which leaves at most 104 for the
        // message: enough for the short one, too little for the long one.
        line.resize(120, 16);
        line.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&line));
        // The tooltip carries the whole message even when the line has to cut it.
        EXPECT_EQ(line.toolTip(), "Sync error: " + c.message);
        EXPECT_EQ(line.text()->text(), c.message) << "the sign is no character of the text";
        EXPECT_EQ(line.text()->isTruncated(), c.cut);
        const QRect symbol = line.symbol()->geometry();
        EXPECT_EQ(symbol.size(), QSize(12, 12));
        EXPECT_TRUE(line.rect().contains(symbol));
        EXPECT_EQ(line.text()->x() - (symbol.x() + symbol.width()), 4);

        const QColor warning = design.context.color(design.context.palette().accentWarning);
        const QImage face = line.grab().toImage();
        // Widget geometry is in logical units and the picture in device pixels, so at a ratio of 2
        // the point 5, 3 is read at 10, 6.
        const qreal ratio = face.devicePixelRatio();
        // Counts the points of the symbol's 12 by 12 square whose red, green and blue are each
        // within 8 of the accent. Edges blended with the background fall outside that, so 12 of
        // the 144 points are enough to show the colour without fixing the symbol's exact shape.
        int inWarning = 0;
        for (int y = symbol.top(); y <= symbol.bottom(); ++y) {
            for (int x = symbol.left(); x <= symbol.right(); ++x) {
                const QColor pixel = face.pixelColor(QPoint(x, y) * ratio);
                inWarning += std::abs(pixel.red() - warning.red()) <= 8 && std::abs(pixel.green() - warning.green()) <= 8
                    && std::abs(pixel.blue() - warning.blue()) <= 8;
            }
        }
        EXPECT_GE(inWarning, 12) << "the symbol is drawn in the warning accent";
    }
}

TEST(GoogleCalendarColours, SixHexDigitsWithAtMostOneHashGiveAColour)
{
    using settings::GoogleCalendarCalendarRow;
    EXPECT_EQ(GoogleCalendarCalendarRow::color(QStringLiteral("#1a2B3c")), QColor(0x1a, 0x2b, 0x3c));
    EXPECT_EQ(GoogleCalendarCalendarRow::color(QStringLiteral("1A2B3C")), QColor(0x1a, 0x2b, 0x3c));
    // Three, eight or five digits are refused however they are marked, and so are six-character
    // strings that a lenient number parser would take, with a "0x" prefix, a sign or a space.
    // Checking the length and then converting would let some of these through, so each character
    // has to be a hex digit.
    for (const char* bad : {"#abc", "#11223344", "", "#", "##112233", "12345g", "0x12ab", " 12ab3", "12ab3 ", "+12ab3", "#-12ab"})
        EXPECT_FALSE(GoogleCalendarCalendarRow::color(QString::fromLatin1(bad))) << bad;
    // A calendar that comes without a colour gives none here either, and its dot then takes the
    // theme's accent.
    EXPECT_FALSE(GoogleCalendarCalendarRow::color(std::nullopt));
}

}  // namespace
}  // namespace wendril::test
