/*
 * Drives the sign-in and first-sync screens as shown widgets and checks what a person or a screen
 * reader would meet. The sign-in tests run on a fake backend, an in-memory keychain and a fixed
 * clock: make() builds the AuthManager and then the view, the test types or clicks, settle() runs
 * events until the send has ended, and the requests kept by the backend are compared. The
 * first-sync tests need a design alone and build their view on the stack. The screenshot test goes
 * through the same views and two toasts, saving pictures for each colour scheme, and skips itself
 * unless a folder is set and the platform is not offscreen.
 */
#include "window/InitialSyncView.h"
#include "window/LoginView.h"

#include "chrome/ToastViews.h"
#include "database/DatabaseOpenFailure.h"
#include "state/Startup.h"
#include "viewlogic/EmptyState.h"
#include "viewlogic/ToastManager.h"

#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"
#include "design/Controls.h"
#include "design/Surfaces.h"
#include "platform/MemoryKeychain.h"
#include "platform/MemoryPreferenceStore.h"
#include "api/KeychainHelper.h"
#include "state/AuthManager.h"
#include "support/FakeBackend.h"
#include "support/SyncFixtures.h"
#include "support/TestDatabase.h"
#include "support/TestValues.h"
#include "support/AccessibleTree.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace wendril::test {
namespace {

// Used both to route the reply and to count requests; if the two differed, sends() would stay at
// 0.
const QByteArray sendPath = "/api/v1/users/auth/generate_code";
const QJsonObject userReply{{"data", QJsonObject{{"id", "user-1"}, {"email", "a@example.com"}}}};

// Members are destroyed in reverse order of declaration, so view and auth stay below the design,
// preferences, clock and api they are built from.
class SignInScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store is set through a static call and so reaches beyond this fixture. Each test
        // brings its own keychain, and TearDown takes it out again, so no token passes from one
        // test to the next.
        KeychainHelper::setStore(keychain);
        // The default answer. A test that wants a failure routes the same method and path again.
        backend.route("POST", sendPath, FakeResponse::json(200, userReply));
    }
    void TearDown() override
    {
        // The view was built on *auth, so it goes first, and the AuthManager goes while the
        // keychain is still in place.
        view.reset();
        auth.reset();
        KeychainHelper::setStore(nullptr);
    }

    // May be called more than once in a test; each call replaces the manager and the view. The
    // default wait keeps Resend away for 30 seconds, so a test that needs the button passes a few
    // milliseconds instead.
    void make(std::chrono::milliseconds resendDelay = std::chrono::seconds(30))
    {
        // Assigning auth below destroys the previous manager, so a view still built on it has to
        // go before that.
        view.reset();
        auth = std::make_unique<AuthManager>(api, preferences, clock, AuthManager::Options{folder.filePath("db.sqlite3"), false, {}});
        LoginView::Options options;
        options.resendDelay = resendDelay;
        // Reads `opens` at the moment of the click, so a test can change it without another
        // make(). The address is recorded even when the answer is false.
        options.openUrl = [this](const QUrl& url) {
            opened << url;
            return opens;
        };
        view = std::make_unique<LoginView>(*auth, design.context, options);
        view->resize(900, 700);
        // isVisible() is false for every child of a window that isn't shown, so the visibility
        // checks depend on this.
        view->show();
    }
    // Waits for the sends under way to answer.
    void settle()
    {
        // Returns at once if no send has started, so call it after the click or key press. Running
        // out of the 5 seconds isn't reported here; it shows in what the caller checks next.
        processEventsUntil([&] { return !auth->isLoading(); }, 5000);
    }
    int sends() const { return backend.count("POST", sendPath); }

    design::test::Design design;
    std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
    MemoryPreferenceStore preferences;
    FixedClock clock{utc(2026, 5, 4, 10, 30, 0)};
    TemporaryFolder folder;
    FakeBackend backend;
    bool opens = true;
    // Takes the address of the backend while it is being constructed, so backend must stay
    // declared above it.
    WendrilAPI api{backend.baseURL(), nullptr, WendrilAPI::defaultTokenProvider()};
    std::unique_ptr<AuthManager> auth;
    std::unique_ptr<LoginView> view;
    QList<QUrl> opened;
};

TEST_F(SignInScreen, ContinueFollowsTheFieldAsTypedAndSendsIt)
{
    make();
    EXPECT_EQ(view->sendButton()->text(), "Continue");
    EXPECT_FALSE(view->sendButton()->isEnabled());
    QTest::keyClicks(view->emailField(), "  ");
    EXPECT_TRUE(view->sendButton()->isEnabled()) << "blanks count as typed";
    view->emailField()->clear();
    // The leading blank tells two uses of the text apart: the request carries it as typed, while
    // the label names the address without it.
    QTest::keyClicks(view->emailField(), " ann@example.com");
    QTest::mouseClick(view->sendButton(), Qt::LeftButton);
    // From here to settle() the send is still under way, so these lines see the state between the
    // click and the answer.
    EXPECT_TRUE(auth->isLoading());
    EXPECT_FALSE(view->sendButton()->isEnabled()) << "disabled while sending";
    EXPECT_TRUE(view->sendButton()->text().isEmpty()) << "the spinner stands in for the text";
    EXPECT_TRUE(view->emailField()->isEnabled());
    settle();
    ASSERT_EQ(sends(), 1);
    // The extra parentheses are needed: the preprocessor doesn't treat braces as grouping, so the
    // comma inside them would split the macro's arguments.
    EXPECT_EQ(backend.requests().first().jsonBody().toObject(), (QJsonObject{{"email", " ann@example.com"}}));
    EXPECT_TRUE(view->isCheckEmailStepShown());
    EXPECT_EQ(view->linkSentLabel()->text(), "Link sent to ann@example.com");
}

TEST_F(SignInScreen, ReturnSendsEvenAnEmptyField)
{
    make();
    // With an empty field Continue is disabled, yet Return still sends. The body then holds an
    // empty string under "email", not a missing key.
    QTest::keyClick(view->emailField(), Qt::Key_Return);
    settle();
    ASSERT_EQ(sends(), 1);
    EXPECT_EQ(backend.requests().first().jsonBody().toObject(), (QJsonObject{{"email", ""}}));
}

TEST_F(SignInScreen, ResendComesBackAfterItsWaitAndSendsToTheStoredAddress)
{
    make();
    EXPECT_EQ(view->resendTimer()->interval(), 30000);
    // The first view only proves the default of 30 s, read as 30000 ms. This one replaces it with
    // a wait short enough to sit through.
    make(std::chrono::milliseconds(80));
    QTest::keyClicks(view->emailField(), "ann@example.com");
    view->sendButton()->click();
    settle();
    ASSERT_TRUE(view->isCheckEmailStepShown());
    EXPECT_FALSE(view->resendButton()->isVisible()) << "no Resend and no countdown before the wait";
    ASSERT_TRUE(processEventsUntil([&] { return view->resendButton()->isVisible(); }, 10000));

    // The field changes behind the step: Resend still uses the stored address.
    view->emailField()->setText("other@example.com");
    view->resendButton()->click();
    EXPECT_FALSE(view->resendButton()->isVisible()) << "hidden at once when pressed";
    // Read before settle(), so the second send is under way and not yet counted by the view.
    EXPECT_EQ(view->sendCount(), 1);
    settle();
    ASSERT_EQ(sends(), 2);
    EXPECT_EQ(backend.requests().last().jsonBody().toObject(), (QJsonObject{{"email", "ann@example.com"}}));
    // The second send starts the wait over, after which Resend is offered again.
    ASSERT_TRUE(processEventsUntil([&] { return view->resendButton()->isVisible(); }, 10000));
}

TEST_F(SignInScreen, UseADifferentEmailKeepsTheFieldAndTheMessages)
{
    backend.route("POST", sendPath, FakeResponse::empty(500));
    make(std::chrono::milliseconds(20));
    QTest::keyClicks(view->emailField(), "ann@example.com");
    view->sendButton()->click();
    settle();
    // A failed send stays in the entry step with the error under it.
    EXPECT_FALSE(view->isCheckEmailStepShown());
    EXPECT_TRUE(view->errorLabel()->isVisible());
    EXPECT_EQ(view->errorLabel()->text(), AuthManager::sendFailedMessage);

    backend.route("POST", sendPath, FakeResponse::json(200, userReply));
    // Nothing is typed again: the failed send left the address in the field, and the same button
    // is ready for another try.
    view->sendButton()->click();
    settle();
    ASSERT_TRUE(view->isCheckEmailStepShown());
    view->differentEmailButton()->click();
    EXPECT_FALSE(view->isCheckEmailStepShown());
    EXPECT_EQ(view->emailField()->text(), "ann@example.com");
}

TEST_F(SignInScreen, BothBannersShowTheErrorAboveTheExpiry)
{
    // Stored before make(), so a session is in the keychain when the manager is built and is then
    // told that it expired.
    KeychainHelper::saveToken(QStringLiteral("Bearer s-1"));
    backend.route("POST", sendPath, FakeResponse::empty(500));
    make();
    auth->handleSessionExpired();
    view->emailField()->setText("a@example.com");
    view->sendButton()->click();
    settle();
    ASSERT_TRUE(view->errorLabel()->isVisible());
    ASSERT_TRUE(view->bannerLabel()->isVisible());
    EXPECT_EQ(view->bannerLabel()->text(), AuthManager::sessionExpiredText);
    // Both positions are mapped to the view, since y() alone is relative to each label's own
    // parent. The smaller y is the higher one.
    EXPECT_LT(view->errorLabel()->mapTo(view.get(), QPoint()).y(), view->bannerLabel()->mapTo(view.get(), QPoint()).y());
    // The error in dangerText, the expiry in warningText.
    const ThemePalette& palette = design.context.palette();
    // The order matters: drawnIn's answers below are positions in this list, 0 for dangerText and
    // 1 for warningText. The two ordinary text colours are there so that a banner drawn in one of
    // them gives another answer.
    const std::vector<QColor> inks{design.context.color(palette.dangerText), design.context.color(palette.warningText),
        design.context.color(palette.textSecondary), design.context.color(palette.textPrimary)};
    const QImage drawn = view->grab().toImage();
    const auto area = [&](QWidget* label) { return QRect(label->mapTo(view.get(), QPoint()), label->size()); };
    EXPECT_EQ(wendril::test::drawnIn(drawn, area(view->errorLabel()), inks), 0) << "the error";
    EXPECT_EQ(wendril::test::drawnIn(drawn, area(view->bannerLabel()), inks), 1) << "the expiry";
}

TEST_F(SignInScreen, LegalLinksAndLogos)
{
    make();
    view->termsButton()->click();
    view->privacyButton()->click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_TRUE(opened[0].path().endsWith("/terms"));
    EXPECT_TRUE(opened[1].path().endsWith("/privacy"));
    QStringList labels;
    for (const LoginView::Logo& logo : LoginView::logos()) {
        labels << logo.label;
        EXPECT_TRUE(view->findChild<QWidget*>(logo.label)) << logo.label.toStdString();
    }
    EXPECT_EQ(labels, (QStringList{"Todoist", "TickTick", "Things", "Linear", "Trello"}));
    EXPECT_TRUE(LoginView::logos()[1].invertedInDark);

    // With nothing to open them, each link says so over the window.
    opens = false;
    for (QAbstractButton* link : {view->termsButton(), view->privacyButton()}) {
        QTest::mouseClick(link, Qt::LeftButton);
        QMessageBox* box = nullptr;
        // The assignment inside the condition is intended: the pointer ends the wait once it is
        // not null, and box then holds the question for the lines below.
        ASSERT_TRUE(processEventsUntil([&] { return (box = design::test::shownQuestion(design::linkNotOpenedTitle)); }))
            << link->text().toStdString();
        EXPECT_EQ(box->informativeText(), design::linkNotOpenedDetail(opened.back()));
        // Closes the question so that the next round can't find this link's box in place of its
        // own.
        box->accept();
    }
    // Two openings that worked and two that were refused, as the opener records both kinds.
    EXPECT_EQ(opened.size(), 4);
    EXPECT_TRUE(LoginView::logos()[3].invertedInDark);
    EXPECT_FALSE(LoginView::logos()[0].invertedInDark);
}

// As a screen reader walks the screen: the two titles are headings, Terms
// and Privacy are links, and the separating dots are not there at all.
TEST_F(SignInScreen, TitlesAreHeadingsLinksAreLinksAndTheDotsAreNotRead)
{
    make(std::chrono::milliseconds(0));
    QStringList headings;
    QStringList links;
    for (QAccessibleInterface* node : accessibleNodes(view.get())) {
        if (node->role() == QAccessible::Heading)
            headings << node->text(QAccessible::Name);
        if (node->role() == QAccessible::Link)
            links << node->text(QAccessible::Name);
        EXPECT_NE(node->text(QAccessible::Name), QStringLiteral("\u00b7"));
        EXPECT_FALSE(node->text(QAccessible::Description).contains("heading"));
    }
    // Sorted, so the order of the walk doesn't matter for headings and the expected pair must be
    // in sorted order. The links aren't sorted: Terms has to be met before Privacy.
    headings.sort();
    // Nothing was sent, yet the title of the check-email step is expected too: the walk reaches
    // both steps.
    EXPECT_EQ(headings, (QStringList{EmptyStateCopy::checkEmailTitle, EmptyStateCopy::signInHeadline}));
    EXPECT_EQ(links, (QStringList{EmptyStateCopy::termsLabel, EmptyStateCopy::privacyLabel}));
    for (QLabel* dot : view->findChildren<QLabel*>()) {
        if (dot->text() == QStringLiteral("\u00b7")) {
            EXPECT_FALSE(reachedFrom(view.get(), dot));
        }
    }
}

class FirstSyncScreen : public ::testing::Test {
protected:
    design::test::Design design;
};

TEST_F(FirstSyncScreen, StaysSilentForASecondThenShowsOneElement)
{
    InitialSyncView view(design.context);
    view.resize(800, 600);
    view.show();
    EXPECT_EQ(view.revealTimer()->interval(), 1000);
    EXPECT_FALSE(view.isRevealed());
    // The name stays empty until the reveal, so a sync that ends within the second announces
    // nothing from this group.
    EXPECT_TRUE(view.group()->accessibleName().isEmpty()) << "nothing for assistive technology yet";
    ASSERT_TRUE(processEventsUntil([&] { return view.isRevealed(); }, 10000));
    EXPECT_EQ(view.group()->accessibleName(), "Opening Wendril…");
    EXPECT_EQ(view.messageLabel()->text(), "Opening Wendril…");
    EXPECT_TRUE(view.spinner()->isVisible());
    EXPECT_FALSE(view.tryAgainButton()->isVisible());
    // The spinner of the regular control size, drawn to its edges (not the
    // 14 of a button's).
    EXPECT_EQ(view.spinner()->size(), QSize(32, 32));
    QImage drawn(view.spinner()->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // DrawChildren alone leaves out the window background, which would otherwise fill the
    // transparent image and make every row count as drawn.
    view.spinner()->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // Start values for an empty picture: with no pixel drawn, bottom - top is -1 - 32 = -33, which
    // fails the check below.
    int top = drawn.height();
    int bottom = -1;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixelColor(x, y).alpha() > 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // A difference of 24 means 25 rows, as both ends count. A 14 px spinner could reach 13 at
    // most.
    EXPECT_GE(bottom - top, 24) << "the spokes span " << bottom - top + 1 << " px";

    view.restart();
    EXPECT_FALSE(view.isRevealed()) << "shown anew, the hidden second starts again";
}

TEST_F(FirstSyncScreen, AFailureShowsItsSentenceAndTryAgain)
{
    InitialSyncView view(design.context);
    view.show();
    int retries = 0;
    QObject::connect(&view, &InitialSyncView::tryAgainRequested, [&] { ++retries; });
    view.showFailure(QStringLiteral("Wendril couldn't open its database."));
    // No events are run in between, so the failure doesn't wait for the reveal timer.
    EXPECT_TRUE(view.isRevealed()) << "a failure shows at once";
    EXPECT_EQ(view.messageLabel()->text(), "Wendril couldn't open its database.");
    EXPECT_FALSE(view.spinner()->isVisible());
    ASSERT_TRUE(view.tryAgainButton()->isVisible());
    QTest::mouseClick(view.tryAgainButton(), Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    view.restart();
    EXPECT_FALSE(view.tryAgainButton()->isVisible());
    // isVisibleTo asks whether the spinner is hidden anywhere below the view, whatever the state
    // of the window itself.
    EXPECT_TRUE(view.spinner()->isVisibleTo(&view));
}

// The open failure's sentence lost its end in the default window ("…away,
// then try again.") and half of it at 900 px: the label asked for one line
// of height. It wraps, whole, above the button, at both widths.
TEST_F(FirstSyncScreen, AFailureSentenceWrapsWholeAboveTryAgain)
{
    const QString sentence = QStringLiteral(
        "The database at /home/alexandra/.local/share/WendrilApp/profiles/morning-planning/wendril.sqlite3 is "
        "damaged, so Wendril couldn't open it. Nothing was changed. Put a backup in its place or move it away, then "
        "try again.");
    for (const int width : {900, 1280}) {
        SCOPED_TRACE(width);
        InitialSyncView view(design.context);
        view.resize(width, 800);
        view.show();
        view.showFailure(sentence);
        // Each level of layout asks the one above it in an event of its own.
        for (int level = 0; level < 4; ++level)
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        design::ElidedLabel* label = view.messageLabel();
        // A precondition: a sentence that fitted on one line would prove nothing about wrapping.
        ASSERT_GT(label->fullWidth(), width) << "the sentence is longer than the window is wide";

        const QStringList lines = label->shownLines();
        EXPECT_GE(lines.size(), 2);
        EXPECT_FALSE(label->isTruncated());
        // Blanks are dropped on both sides because a line break may take the place of one; every
        // other character must match in order.
        EXPECT_EQ(lines.join(QString()).remove(u' '), QString(sentence).remove(u' ')) << "every word is shown";
        const QFontMetricsF metrics(label->font());
        // The last line needs its height but no spacing after it. With a spacing of 20 and a
        // height of 18, three lines need 2 * 20 + 18 = 58.
        EXPECT_GE(label->height(), int(metrics.lineSpacing() * (lines.size() - 1) + metrics.height()))
            << "the label is as tall as its lines";
        const QRect shownAt(label->mapTo(&view, QPoint(0, 0)), label->size());
        EXPECT_TRUE(view.rect().contains(shownAt));
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), label->width() + 1) << line.toStdString();
        const QRect button(view.tryAgainButton()->mapTo(&view, QPoint(0, 0)), view.tryAgainButton()->size());
        // QRect::bottom() is the last row inside the rectangle, so a button directly below the
        // label starts at bottom() + 1.
        EXPECT_GE(button.top(), shownAt.bottom()) << "Try Again sits below the sentence";
    }
}

// The open failure at the two widths and a failed save's toast, on a real X
// server, light and dark (the run sets WENDRIL_SCREENSHOT_DIR); the pictures
// stay in the build folder for a person to look at.
class OpenFailureScreenshots : public ::testing::TestWithParam<design::ColorScheme> {
protected:
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    QString suffix() const { return GetParam() == design::ColorScheme::Dark ? "dark" : "light"; }
};

TEST_P(OpenFailureScreenshots, SentenceAndToast)
{
    if (shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    design::test::Design design(true, GetParam());
    {
        // Opening: the spinner of the regular size above its line.
        InitialSyncView view(design.context);
        view.resize(900, 400);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        ASSERT_TRUE(processEventsUntil([&] { return view.isRevealed(); }, 10000));
        QTest::qWait(300);
        ASSERT_TRUE(view.grab().toImage().save(shotFolder() + QStringLiteral("/first-sync-opening-%1.png").arg(suffix())));
    }
    for (const int width : {900, 1280}) {
        InitialSyncView view(design.context);
        view.resize(width, 800);
        view.show();
        view.showFailure(Startup::openFailureSentence(DatabaseOpenFailure::Damaged,
            QStringLiteral("/home/alexandra/.local/share/WendrilApp/wendril.sqlite3")));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        for (int level = 0; level < 4; ++level)
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_FALSE(view.messageLabel()->isTruncated());
        // Width and scheme are both in the name, so the runs don't overwrite each other:
        // open-failure-900-light.png, open-failure-1280-dark.png.
        ASSERT_TRUE(view.grab().toImage().save(shotFolder() + QStringLiteral("/open-failure-%1-%2.png").arg(width).arg(suffix())));
    }

    // The manager is built from timers and clock, so both are declared before it. Nothing below
    // moves either of them on.
    ManualPollScheduler timers;
    FixedClock clock{utc(2026, 3, 10, 12, 0, 0)};
    ToastManager manager{{timers, clock, [] { return true; }, [](const QString&) {}}};
    InitialSyncView window(design.context);
    window.resize(900, 400);
    // Declared after window, so it is destroyed first. In the other order a parent window would
    // delete a child that lives on the stack.
    design::ToastContainerView toasts(design.context, manager, &window);
    window.show();
    manager.show(Startup::unwritableSentence());
    manager.show(QStringLiteral("Couldn't save the change: the database file is read-only."));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int level = 0; level < 4; ++level)
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Stops here if a message is absent or the two were merged, since the loop below would pass on
    // an empty list.
    ASSERT_EQ(toasts.items().size(), 2u);
    for (design::ToastItemView* item : toasts.items())
        EXPECT_FALSE(item->message()->isTruncated()) << item->message()->text().toStdString();
    ASSERT_TRUE(window.grab().toImage().save(shotFolder() + QStringLiteral("/failed-save-toast-%1.png").arg(suffix())));
}

// The last argument names each run by its scheme, as in
// Appearances/OpenFailureScreenshots.SentenceAndToast/Dark, where gtest would otherwise append a
// number.
INSTANTIATE_TEST_SUITE_P(Appearances, OpenFailureScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

// A screen reader reads the send button as "Continue", also while the
// spinner stands in for its text, and then as unavailable.
TEST_F(SignInScreen, TheSendButtonIsReadAsContinueWhileItSends)
{
    make();
    // Fetched once and asked again during the send, so the later answers must follow the button's
    // present state.
    QAccessibleInterface* button = accessible(view->sendButton());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_EQ(button->text(QAccessible::Name), "Continue");
    QTest::keyClicks(view->emailField(), "ann@example.com");
    QTest::mouseClick(view->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(auth->isLoading());
    // The button's own text is empty by now, so the name has to come from somewhere else.
    EXPECT_EQ(button->text(QAccessible::Name), "Continue");
    EXPECT_TRUE(button->state().disabled);
    // Lets the send finish before TearDown destroys the view and the manager.
    settle();
}

}  // namespace
}  // namespace wendril::test
