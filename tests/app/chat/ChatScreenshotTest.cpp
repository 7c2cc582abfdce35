/*
 * Renders chat widgets in both colour schemes, writes each picture as a PNG and probes a few of
 * its pixels against the design palette. Each test first checks skipped(), then builds its widget
 * on the bgSecondary colour, either in the fixture's panel through open() and paintCard() or in a
 * plain holder widget. save() lets the widget settle, grabs it and writes the file, and its
 * returned image feeds the pixel checks. The scheme comes from the test parameter, which picks
 * both the colours and the file name's ending, so light and dark runs don't overwrite each other.
 */
#include "ChatFixture.h"

#include "chat/ChatRows.h"
#include "chat/InputArea.h"
#include "chat/MessageBubble.h"
#include "chat/MessageList.h"
#include "design/Controls.h"
#include "api/ErrorClassifier.h"
#include "pemmo/AITurns.h"
#include "window/PanelCard.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>

namespace wendril::test {
namespace {

// The assistant panel on a real X server, light and dark: the welcome state,
// and a conversation with a user bubble, a Markdown reply, a running turn
// with its tool row and the error banner. The pictures stay in the build
// folder for a person to look at; a few pixels are checked here.
class ChatScreenshots : public ChatFixture, public ::testing::WithParamInterface<design::ColorScheme> {
protected:
    void SetUp() override
    {
        // The base set-up runs first; the scheme is then in place before a test body creates
        // widgets or reads a palette colour.
        ChatFixture::SetUp();
        design.context.setScheme(GetParam());
    }
    QString shotFolder() const { return qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR"); }
    // Needs both a target folder and a platform other than offscreen. The tests call GTEST_SKIP
    // themselves because it works by returning from the function it stands in; inside this helper
    // it would not end the test.
    bool skipped() const
    {
        return shotFolder().isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen");
    }
    QString suffix() const { return GetParam() == design::ColorScheme::Dark ? QStringLiteral("dark") : QStringLiteral("light"); }
    QImage save(QWidget* widget, const QString& name)
    {
        // Runs the event loop for 200 ms, so pending layout, paint and hover events are handled
        // before the grab.
        QTest::qWait(200);
        const QImage shot = widget->grab().toImage();
        // QImage::save doesn't create folders, so the path is made first; mkpath also succeeds
        // when it already exists.
        QDir().mkpath(shotFolder());
        // The name "chat-welcome" in the dark run gives "/chat-welcome-dark.png" below the folder.
        // A failed write fails the test but still returns the picture, so later checks run.
        EXPECT_TRUE(shot.save(shotFolder() + QStringLiteral("/%1-%2.png").arg(name, suffix())));
        return shot;
    }
    // Compares channel by channel, with the limit included and alpha ignored: at tolerance 12, a
    // red of 40 matches 52 but not 53.
    static bool near(const QColor& a, const QColor& b, int tolerance = 12)
    {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }
    // The panel on its card's colour.
    void paintCard()
    {
        // Without autofill a child widget leaves its background to its parent, and the palette's
        // Window colour wouldn't show. Call this after open(), since it uses the panel.
        panel->setAutoFillBackground(true);
        QPalette colours = panel->palette();
        colours.setColor(QPalette::Window, design.context.color(design.context.palette().bgSecondary));
        panel->setPalette(colours);
    }
};

TEST_P(ChatScreenshots, Welcome)
{
    if (skipped())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    open(420, 640);
    paintCard();
    const QImage shot = save(panel.get(), QStringLiteral("chat-welcome"));
    ASSERT_FALSE(shot.isNull());
}

TEST_P(ChatScreenshots, Panel)
{
    if (skipped())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    open(420, 760);
    paintCard();
    storeMessage(AIMessage::Role::user, QStringLiteral("What should I focus on today?"), clock.now().addSecs(-120));
    storeMessage(AIMessage::Role::assistant,
        QStringLiteral("Here's a plan.**Big 3** first:\n\n| Task | When |\n|---|---|\n| Draft the report | 9:00 |\n"
                       "| Call the bank | 11:30 |\n\n- [x] Inbox sorted\n- [ ] Review the budget\n\n"
                       "```\nfocus(90);\n```\n\nSee [the guide](https://example.org)."),
        clock.now().addSecs(-60));
    reload();
    // Two scripted replies for one turn: a tool call, then text that is left streaming, so the
    // picture catches the turn while it runs.
    replies = {sse::toolCall(QStringLiteral("create_task"), R"({"title":"Buy milk"})"), sse::hanging(QStringLiteral("Adding it now"))};
    manager->turns().sendMessageCancellable(QStringLiteral("Add buy milk"));
    chat::PemmoMessageList& list = *panel->messageList();
    // Waits for the tool row and the streaming bubble together; either alone would give a picture
    // of a half-built turn.
    ASSERT_TRUE(processEventsUntil([&] { return !list.toolRows().isEmpty() && list.streamingBubble(); }));
    list.errorBanner()->setError(QStringLiteral("Pemmo couldn't reach the assistant. Check your connection."));
    list.scrollToBottom(false);
    const QImage shot = save(panel.get(), QStringLiteral("chat-panel"));

    const qreal ratio = shot.devicePixelRatio();
    // Maps a point in the widget's own coordinates to the panel, then to device pixels, as the
    // grabbed image is larger on a scaled screen. At ratio 2, panel point (10, 20) is read at (20,
    // 40).
    const auto pixel = [&](QWidget* widget, QPoint at) {
        const QPoint p = widget->mapTo(panel.get(), at) * ratio;
        return shot.pixelColor(p);
    };
    const design::DesignContext& c = design.context;
    // The user's bubble is filled with bgElevated.
    chat::MessageRow* user = nullptr;
    // No break, so the last user row in the list wins.
    for (chat::MessageRow* row : list.rows())
        if (row->message().role == AIMessage::Role::user)
            user = row;
    ASSERT_TRUE(user);
    QLabel* bubble = user->bubble()->userText();
    // A bubble scrolled out of the list has an empty visible region; its mapped point would then
    // hit something else or fall outside the picture, so the check is left out.
    if (!bubble->visibleRegion().isEmpty()) {
        EXPECT_TRUE(near(pixel(bubble, QPoint(4, bubble->height() / 2)), c.color(c.palette().bgElevated)));
    }
    // The error banner is filled with bgTertiary.
    chat::InlineErrorBanner* banner = list.errorBanner();
    ASSERT_TRUE(banner->isVisible());
    EXPECT_TRUE(near(pixel(banner, QPoint(banner->width() - 4, banner->height() / 2)), c.color(c.palette().bgTertiary)));
    // While the reply streams the send button is the stop square in accentDanger.
    chat::SendButton* stop = panel->inputArea()->sendButton();
    // Allows 40 per channel instead of the default 12.
    EXPECT_TRUE(near(pixel(stop, QPoint(stop->width() / 2, stop->height() / 2)), c.color(c.palette().accentDanger), 40));
    // Ends the turn that was kept running for the picture.
    manager->turns().stopStreaming();
}

// The task card on the panel's colour: its hairline, the inner half only.
TEST_P(ChatScreenshots, TheTaskCard)
{
    if (skipped())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    QWidget holder;
    holder.setAutoFillBackground(true);
    QPalette colours = holder.palette();
    colours.setColor(QPalette::Window, design.context.color(design.context.palette().bgSecondary));
    holder.setPalette(colours);
    // Owned by the holder, which deletes it when the test returns.
    auto* card = new chat::TaskContextCard(
        design.context, state->sidebarVM(), state->db(), state->clock(), state->calendarSource(), &holder);
    WendrilTask t = task("card", "Send the invoice to the accountant");
    t.dueAt = clock.now().addDays(2);
    t.description = QStringLiteral("Attach the March receipts.");
    card->setTask(t);
    card->move(12, 8);
    // 396 wide at x 12 leaves 12 on the right of the 420 holder; the 16 added to its height gives
    // 8 above and below.
    card->resize(396, card->sizeHint().height());
    holder.resize(420, card->height() + 16);
    holder.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
    const QImage shot = save(&holder, QStringLiteral("chat-task-card"));
    ASSERT_FALSE(shot.isNull());
}

// The header with the pointer on the session button: the icon buttons'
// wash behind it.
TEST_P(ChatScreenshots, TheSessionButtonUnderThePointer)
{
    if (skipped())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    open(420, 200);
    paintCard();
    chat::SessionButton* button = panel->sessionButton();
    QTest::mouseMove(button, button->rect().center());
    const QImage shot = save(panel.get(), QStringLiteral("chat-session-hover"));
    // Sampled 2 below the button's top edge, at mid width, to read the background there and not
    // the middle of the button.
    const QPoint top = button->mapTo(panel.get(), QPoint(button->width() / 2, 2));
    // Passes when some channel differs from the card colour by more than 2; the small tolerance
    // lets a faint wash count.
    EXPECT_FALSE(near(shot.pixelColor(top), design.context.color(design.context.palette().bgSecondary), 2))
        << "no wash behind the session button";
    // Takes the pointer off the button, as its position outlives this test and could put a hover
    // into a later picture.
    QCursor::setPos(QPoint(5000, 5000));
}

// The failure sentences in the banner at the panel's own width: the user's
// own key, and a development run without a backend. Each is whole.
TEST_P(ChatScreenshots, TheErrorSentencesAtThePanelsWidth)
{
    if (skipped())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    open(int(window::PanelLayout::minimumPanelWidth), 360);
    paintCard();
    chat::InlineErrorBanner* banner = panel->messageList()->errorBanner();
    const std::vector<std::pair<QString, QString>> sentences = {
        {QStringLiteral("chat-error-own-key"), ErrorClassifier::unreachableText(PemmoKeyMode::customKey)},
        {QStringLiteral("chat-error-no-backend"), AITurns::noBackendText},
    };
    for (const auto& [name, sentence] : sentences) {
        banner->setError(sentence);
        QTest::qWait(200);
        // Read from the screen, as it shows.
        const QImage shot = panel->screen()->grabWindow(panel->winId()).toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(shotFolder() + QStringLiteral("/%1-%2.png").arg(name, suffix())));
        auto* label = banner->findChild<design::ElidedLabel*>();
        ASSERT_TRUE(label);
        // The picture alone wouldn't fail on a shortened sentence, so the label is asked directly.
        // The name tells which of the two sentences was cut.
        EXPECT_FALSE(label->isTruncated()) << name.toStdString();
    }
}

// A reply with every block the painter draws, on the panel's card colour.
TEST_P(ChatScreenshots, Markdown)
{
    if (skipped())
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    AIMessage reply;
    reply.id = QStringLiteral("md");
    reply.role = AIMessage::Role::assistant;
    // Covers a heading, quote, code blocks of one and several lines, a code line too long for the
    // 400 width, checked and open tasks, both list kinds, a table with a link and a rule.
    reply.content = QStringLiteral(
        "## Today\n\n> Plans change.\n> Keep the **Big 3** small.\n\nRun this:\n\n```\nnpm test\n```\n\n"
        "```\nlet a = 1\nlet b = a + 1\nprint(b)\n```\n\n"
        "```\nlet everything = [first, second, third, fourth, fifth, sixth, seventh, eighth, ninth, tenth]\n```\n\n"
        "- [x] Write the report\n- [ ] Call *Sam* about `focus`\n- a plain bullet\n\n1. one\n2. two\n\n"
        "| Day | Plan |\n|---|---|\n| Mon | Gym |\n| Tue | Deep work on the [guide](https://example.org) |\n\n---\n\nDone.");
    QWidget card;
    card.setAutoFillBackground(true);
    QPalette colours = card.palette();
    colours.setColor(QPalette::Window, design.context.color(design.context.palette().bgSecondary));
    card.setPalette(colours);
    auto* bubble = new chat::PemmoMessageBubble(design.context, reply, std::nullopt, std::nullopt, [](const QUrl&) {}, &card);
    card.resize(400, 900);
    // The height of 900 is provisional. The bubble is first shown at its final width of 400, then
    // its size hint gives the height for both bubble and card, so the picture ends where the reply
    // does.
    bubble->setGeometry(0, 0, 400, 900);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    bubble->resize(400, bubble->sizeHint().height());
    card.resize(400, bubble->height());
    const QImage shot = save(&card, QStringLiteral("chat-markdown"));
    ASSERT_FALSE(shot.isNull());
}

// Runs every TEST_P above once per scheme. The lambda makes readable test names, such as
// Appearances/ChatScreenshots.Welcome/Dark; they must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Appearances, ChatScreenshots,
    ::testing::Values(design::ColorScheme::Light, design::ColorScheme::Dark),
    [](const auto& info) { return info.param == design::ColorScheme::Dark ? std::string("Dark") : std::string("Light"); });

}  // namespace
}  // namespace wendril::test
