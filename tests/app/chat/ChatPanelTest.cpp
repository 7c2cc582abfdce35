#include "ChatFixture.h"

#include "app/design/DrawnTexts.h"
#include "app/design/DrawnSymbols.h"
#include "app/design/ScreenshotPixels.h"
#include "app/menus/MenuClicks.h"
#include "app/menus/TaskMenuCases.h"

#include "chat/ChatRows.h"
#include "chat/InputArea.h"
#include "chat/MessageBubble.h"
#include "chat/MessageList.h"
#include "chat/NudgeChipBar.h"

#include "coding/Records.h"
#include "design/Tooltip.h"
#include "design/Controls.h"
#include "design/DesignTokens.h"
#include "design/Hover.h"
#include "design/Popover.h"
#include "design/StreamingDot.h"
#include "design/Symbols.h"

#include "assistant/ModelChoice.h"
#include "providers/ModelCatalog.h"
#include "integrations/IntegrationManager.h"
#include "pemmo/ChipContextStore.h"
#include "stores/TodayViewModel.h"
#include "support/AccessibleTree.h"
#include "support/DelayBounds.h"
#include "support/SyncFixtures.h"
#include "assistant/RecommendedModels.h"
#include "state/MenuCommands.h"
#include "state/SidebarState.h"
#include "state/SessionStatus.h"
#include "state/DayChange.h"
#include "stores/FolderStore.h"
#include "stores/SidebarViewModel.h"
#include "utilities/ObservedPreferences.h"
#include "window/PanelCard.h"

#include <QVBoxLayout>
#include <functional>
#include <tuple>
#include <QClipboard>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <numbers>

namespace wendril::test {
namespace {

using chat::SendButton;

// One reply of the assistant's, as a bubble is given it.
AIMessage assistantReply(const QString& content)
{
    AIMessage reply;
    reply.id = QStringLiteral("m1");
    reply.role = AIMessage::Role::assistant;
    reply.content = content;
    return reply;
}

class ChatPanelTest : public ChatFixture {
protected:
    chat::PemmoInputArea& input() { return *panel->inputArea(); }
    chat::PemmoMessageList& list() { return *panel->messageList(); }

    void type(const QString& text)
    {
        input().field()->setFocus();
        QTest::keyClicks(input().field(), text);
    }
    // Two open tasks of our own.
    QStringList someTasks()
    {
        insertTasks({QStringLiteral("chat-t1"), QStringLiteral("chat-t2")});
        return {QStringLiteral("chat-t1"), QStringLiteral("chat-t2")};
    }
    // The panel, 420 by 420, on a session of twelve messages: more than it
    // shows at once.
    void openOnMoreMessagesThanItShows()
    {
        open(420, 420);
        design::test::spin(350);  // the landing scrolls of the session opened on appear
        for (int i = 0; i < 12; ++i)
            storeMessage(i % 2 ? AIMessage::Role::assistant : AIMessage::Role::user,
                QStringLiteral("Message %1 with enough words to take a line or two of the panel").arg(i), clock.now());
        reload();
    }
    // The panel with a task selected, on a session whose last word is two
    // days old: the nudge row comes with a chip.
    void openOnANudge()
    {
        const QStringList tasks = someTasks();
        state->selection().setSelectedTaskId(tasks[0]);
        open();
        chat::PemmoNudgeChipBar& bar = *panel->nudgeBar();
        ASSERT_FALSE(bar.chipButton());
        storeMessage(AIMessage::Role::assistant, QStringLiteral("How is it going?"), clock.now().addDays(-2));
        reload();
        ASSERT_TRUE(bar.chipButton());
    }
    // Past ten with nothing planned today and the sample's tasks carried
    // from yesterday, the morning chip insists: the ritual session open on it.
    void openOnAnInsistentNudge()
    {
        clock.set(utc(2026, 3, 10, 11, 0, 0));
        state->db().dbWriter().write([](Database& db) {
            db.execute(QStringLiteral("UPDATE task SET pinned_type = NULL WHERE planned_at >= '2026-03-10'"));
        });
        ASSERT_TRUE(processEventsUntil([&] {
            const ChipContextStore::Snapshot& snapshot = state->chipContextStore().snapshot();
            return snapshot.carryCount >= 1 && !snapshot.planExists;
        })) << state->chipContextStore().snapshot().carryCount << " carried, a plan: "
            << state->chipContextStore().snapshot().planExists;
        open();
        ASSERT_EQ(manager->currentSession()->type, AISession::SessionType::ritual);
        storeMessage(AIMessage::Role::assistant, QStringLiteral("Good morning."), clock.now().addSecs(-3600));
        chat::PemmoNudgeChipBar& bar = *panel->nudgeBar();
        ASSERT_FALSE(bar.chipButton());
        reload();
        ASSERT_TRUE(bar.chipButton());
        ASSERT_TRUE(bar.activeChip() && bar.activeChip()->isInsistent) << bar.chipButton()->text().toStdString();
    }
    QStringList storedRoles() const
    {
        QStringList roles;
        for (const AIMessage& message : manager->messages())
            roles << message.role;
        return roles;
    }
};

// --- The message box ----------------------------------------------------------------------------

TEST_F(ChatPanelTest, ReturnSendsTheTrimmedTextAndClearsTheField)
{
    open();
    ASSERT_TRUE(manager->currentSession());
    EXPECT_EQ(manager->currentSession()->type, AISession::SessionType::ritual);
    replies = {sse::text(QStringLiteral("Sure."))};

    // Spaces and line breaks only: nothing is sent, the text stays.
    type(QStringLiteral("   "));
    press(input().field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(input().sendButton()->mode(), SendButton::Mode::Empty);
    EXPECT_FALSE(input().sendButton()->isEnabled());
    press(input().field(), Qt::Key_Return);
    EXPECT_EQ(input().text(), QStringLiteral("   \n"));
    EXPECT_TRUE(manager->messages().isEmpty());

    input().setText(QString());
    type(QStringLiteral("  Plan my morning  "));
    EXPECT_EQ(input().sendButton()->mode(), SendButton::Mode::Send);
    EXPECT_EQ(input().sendButton()->circleColor(), design.context.color(design.context.palette().accentPrimary));
    press(input().field(), Qt::Key_Return);
    EXPECT_TRUE(input().text().isEmpty());
    ASSERT_TRUE(waitForTurns(1));
    EXPECT_EQ(storedRoles(), (QStringList{"user", "assistant"}));
    EXPECT_EQ(manager->messages()[0].content, QStringLiteral("Plan my morning"));
    ASSERT_TRUE(processEventsUntil([&] { return list().rows().size() == 2; }));
    EXPECT_EQ(list().rows()[1]->bubble()->shownText(), QStringLiteral("Sure."));
}

TEST_F(ChatPanelTest, ShiftReturnAddsALineBreakAtTheEndWhereverTheCaretIs)
{
    open();
    type(QStringLiteral("first"));
    QTextCursor cursor = input().field()->textCursor();
    cursor.setPosition(2);
    input().field()->setTextCursor(cursor);
    press(input().field(), Qt::Key_Return, Qt::ShiftModifier);
    press(input().field(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(input().text(), QStringLiteral("first\n\n"));
    EXPECT_TRUE(manager->messages().isEmpty());
    // Tab types nothing: it goes on to the next stop, and the text stays.
    press(input().field(), Qt::Key_Tab);
    EXPECT_FALSE(input().field()->hasFocus());
    EXPECT_EQ(input().text(), QStringLiteral("first\n\n"));
}

// A click in the margin around the box gives the field the keyboard, and
// the box's edge is drawn in the accent while the field has it, in
// borderSubtle once it has gone.
TEST_F(ChatPanelTest, AClickInTheBoxsMarginFocusesTheFieldAndItsEdgeFollowsTheFocus)
{
    open();
    chat::PemmoInputArea& area = input();
    const ThemePalette& roles = design.context.palette();
    const QColor ground = design.context.color(roles.bgPrimary);
    const auto edge = [&] {
        const QImage drawn = drawnOver(&area, ground);
        const qreal scale = drawn.devicePixelRatio();
        // The top edge of the box, clear of its rounded corners.
        const QRect top(QPoint(40, 0) * scale, QSize(area.width() - 80, 1) * scale);
        return drawnIn(drawn, top,
            {over(design.context.color(roles.accentPrimary), ground), over(design.context.color(roles.borderSubtle), ground)});
    };
    area.field()->clearFocus();
    ASSERT_FALSE(area.field()->hasFocus());
    EXPECT_EQ(edge(), 1) << "0 accent, 1 borderSubtle";
    for (const QPoint margin : {QPoint(6, area.height() / 2), QPoint(area.width() / 2, area.height() - 6)}) {
        area.field()->clearFocus();
        ASSERT_EQ(area.childAt(margin), nullptr) << "a point of the margin";
        QTest::mouseClick(&area, Qt::LeftButton, {}, margin);
        EXPECT_TRUE(area.field()->hasFocus()) << margin.x() << "," << margin.y();
        EXPECT_EQ(edge(), 0) << "0 accent, 1 borderSubtle";
    }
}

TEST_F(ChatPanelTest, TheFieldGrowsToSixLinesThenScrolls)
{
    open();
    const int one = input().field()->height();
    input().setText(QStringLiteral("1\n2\n3"));
    EXPECT_EQ(input().field()->shownLines(), 3);
    EXPECT_GT(input().field()->height(), one);
    input().setText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8"));
    EXPECT_EQ(input().field()->shownLines(), 6);
}

TEST_F(ChatPanelTest, ACompositionInProgressIsNeverSent)
{
    open();
    type(QStringLiteral("ni"));
    QInputMethodEvent composing(QStringLiteral("hao"), {});
    QApplication::sendEvent(input().field(), &composing);
    EXPECT_TRUE(input().field()->isComposing());
    press(input().field(), Qt::Key_Return);
    EXPECT_TRUE(manager->messages().isEmpty());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("hao"));
    QApplication::sendEvent(input().field(), &commit);
    EXPECT_FALSE(input().field()->isComposing());
}

TEST_F(ChatPanelTest, ReturnWhileStreamingReplacesTheReplyAndTheStopButtonKeepsTheText)
{
    open();
    replies = {sse::hanging(QStringLiteral("Thinking about")), sse::hanging(QStringLiteral("Second"))};
    EXPECT_EQ(input().sendTooltip(), QStringLiteral("Send Message")) << "no text yet";
    type(QStringLiteral("First"));
    EXPECT_EQ(input().sendTooltip(), QStringLiteral("Send Message"));
    press(input().field(), Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return manager->turns().isCurrentSessionStreaming(); }));
    EXPECT_EQ(input().sendButton()->mode(), SendButton::Mode::Stop);
    EXPECT_EQ(input().sendButton()->accessibleName(), QStringLiteral("Stop generating"));
    EXPECT_EQ(input().sendTooltip(), QStringLiteral("Stop Generating"));
    {
        // The stop square in the danger accent, on no circle.
        const ThemePalette& roles = design.context.palette();
        QWidget* button = input().sendButton();
        const QImage drawn = drawnOver(button, design.context.color(roles.bgPrimary));
        EXPECT_EQ(drawnSymbol(drawn, drawn.rect(), QStringLiteral("stop.fill"), 16,
                      {design.context.color(roles.accentDanger), design.context.color(roles.textTertiary),
                          design.context.color(roles.accentPrimary)})
                      .colour,
            0);
    }
    const auto first = manager->turns().currentActiveQuery();

    type(QStringLiteral("Instead this"));
    press(input().field(), Qt::Key_Return);
    EXPECT_TRUE(input().text().isEmpty());
    EXPECT_TRUE(first->isCancelled());
    ASSERT_TRUE(processEventsUntil([&] {
        const auto query = manager->turns().currentActiveQuery();
        return query && query != first;
    }));
    EXPECT_EQ(manager->messages().last().content, QStringLiteral("Instead this"));

    type(QStringLiteral("keep me"));
    QTest::mouseClick(input().sendButton(), Qt::LeftButton);
    EXPECT_FALSE(manager->turns().isCurrentSessionStreaming());
    EXPECT_EQ(input().text(), QStringLiteral("keep me"));
    EXPECT_EQ(input().sendButton()->mode(), SendButton::Mode::Send);
}

// The arrow and the stop square are the 16-point symbols, centred.
TEST_F(ChatPanelTest, TheSendAndStopGlyphsAreSixteenPointSymbols)
{
    // Within `area` only: the circle's antialiased rim is no part of the glyph.
    const auto bounds = [](const QImage& image, const QRect& area, const std::function<bool(QColor)>& inGlyph) {
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (inGlyph(image.pixelColor(x, y)))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    for (const SendButton::Mode mode : {SendButton::Mode::Send, SendButton::Mode::Stop}) {
        SendButton button(design.context);
        button.setMode(mode);
        const QColor glyph = button.glyphColor();
        const QImage drawnSymbol = design::Symbols::pixmap(button.symbol(), glyph, 16).toImage();
        // Pixels at least three quarters covered, in both pictures.
        const QRect symbol = bounds(drawnSymbol, drawnSymbol.rect(), [](const QColor& pixel) { return pixel.alpha() >= 192; });
        const QImage shot = button.grab().toImage();
        // What lies behind the glyph: the circle, or the corner's background.
        const QColor behind = button.circleColor().alpha() ? button.circleColor() : shot.pixelColor(0, 0);
        const QRect drawn = bounds(shot, shot.rect().adjusted(4, 4, -4, -4),
            [&](const QColor& pixel) { return distance(pixel, glyph) * 4 <= distance(behind, glyph); });
        SCOPED_TRACE(button.symbol().toStdString());
        ASSERT_FALSE(symbol.isEmpty());
        EXPECT_NEAR(drawn.width(), symbol.width(), 1);
        EXPECT_NEAR(drawn.height(), symbol.height(), 1);
    }
}

TEST_F(ChatPanelTest, ARefusedSendKeepsTheText)
{
    open();
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse_user BEFORE INSERT ON ai_message WHEN NEW.role = 'user' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    type(QStringLiteral("Don't lose me"));
    press(input().field(), Qt::Key_Return);
    EXPECT_EQ(input().text(), QStringLiteral("Don't lose me"));
    ASSERT_TRUE(manager->errorMessage());
    ASSERT_TRUE(processEventsUntil([&] { return list().errorBanner()->isVisible(); }));
    EXPECT_EQ(list().errorBanner()->text(), *manager->errorMessage());
}

// With no session open (the database refused one when the panel came up),
// a send opens the selected task's session, or with no task selected the
// day's ritual session, and the message goes there.
TEST_F(ChatPanelTest, ASendWithNoSessionOpensTheSelectedTasksSessionElseTheRitual)
{
    const QStringList tasks = someTasks();
    const auto refuseSessions = [this](bool refuse) {
        state->db().dbWriter().write([refuse](Database& db) {
            db.execute(refuse ? QStringLiteral("CREATE TRIGGER refuse_sessions BEFORE INSERT ON ai_session "
                                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                              : QStringLiteral("DROP TRIGGER refuse_sessions"));
        });
    };
    struct Case {
        const char* name;
        std::optional<QString> selected;
        QString type;
    };
    const Case cases[] = {{"a task selected", tasks[0], AISession::SessionType::task},
        {"no task selected", std::nullopt, AISession::SessionType::ritual}};
    int turns = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        refuseSessions(true);
        makeManager();
        if (c.selected)
            state->selection().setSelectedTaskId(*c.selected);
        else
            state->selection().deselectTask();
        open();
        ASSERT_FALSE(manager->currentSession());
        refuseSessions(false);
        replies = {sse::text(QStringLiteral("Sure."))};
        type(QStringLiteral("Plan it"));
        press(input().field(), Qt::Key_Return);
        ASSERT_TRUE(manager->currentSession());
        EXPECT_EQ(manager->currentSession()->type, c.type);
        EXPECT_EQ(manager->currentSession()->taskId, c.selected);
        EXPECT_TRUE(input().text().isEmpty());
        ASSERT_TRUE(waitForTurns(++turns));
        ASSERT_FALSE(manager->messages().isEmpty());
        EXPECT_EQ(manager->messages().front().content, QStringLiteral("Plan it"));
        EXPECT_EQ(manager->messages().front().sessionId, manager->currentSession()->id);
    }
}

// A send nothing answers says why, whole, in the panel at its own width:
// the connection in an installed program, the missing backend in a
// development run that has none, the model's API with the user's own key
// (Power Mode).
TEST_F(ChatPanelTest, ASendNothingAnswersSaysWhyInFull)
{
    const QUrl refusing(QStringLiteral("http://127.0.0.1:9"));
    struct Case {
        const char* name;
        bool ownKey;
        bool withoutBackend;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"an installed program", false, false,
            QStringLiteral("Couldn't reach Wendril. Check your internet connection and try again.")},
        {"a development run without a backend", false, true,
            QStringLiteral("Pemmo needs the Wendril backend, which this development run doesn't have.")},
        {"the user's own key", true, false,
            QStringLiteral("Can't reach the Anthropic API (api.anthropic.com). Check your internet connection and try "
                           "again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.ownKey)
            KeychainHelper::saveAIKey(QStringLiteral("sk-own"));
        else
            KeychainHelper::deleteAIKey();
        makeManager([&](AISessionManager::Dependencies& deps) {
            deps.withoutBackend = c.withoutBackend;
            deps.streaming.baseURL = refusing;
        });
        open(int(window::PanelLayout::minimumPanelWidth), 640);
        type(QStringLiteral("Plan my morning"));
        press(input().field(), Qt::Key_Return);
        chat::InlineErrorBanner* banner = list().errorBanner();
        ASSERT_TRUE(processEventsUntil([&] { return banner->isVisible(); }, 10000));
        EXPECT_EQ(banner->text(), c.shown);
        design::test::spin(20);
        auto* label = banner->findChild<design::ElidedLabel*>();
        ASSERT_TRUE(label);
        EXPECT_FALSE(label->isTruncated()) << label->shownLines().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(label->shownLines().join(QLatin1Char(' ')), c.shown);
        EXPECT_TRUE(label->toolTip().isEmpty()) << "no help tag while the sentence is whole";
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        EXPECT_TRUE(banner->rect().contains(label->geometry()));
    }
}

// --- The transcript ----------------------------------------------------------------------------

TEST_F(ChatPanelTest, DaySeparatorsSplitCalendarDaysAndSystemRowsAreNotShown)
{
    open();
    const QDateTime now = clock.now();  // Tuesday 10 March 2026, 09:00
    storeMessage(AIMessage::Role::user, QStringLiteral("old"), utc(2026, 3, 2, 23, 59, 0));
    storeMessage(AIMessage::Role::system, QStringLiteral("[ritual]"), utc(2026, 3, 3, 0, 1, 0));
    storeMessage(AIMessage::Role::assistant, QStringLiteral("after midnight"), utc(2026, 3, 3, 0, 1, 0));
    storeMessage(AIMessage::Role::user, QStringLiteral("yesterday"), now.addDays(-1));
    storeMessage(AIMessage::Role::assistant, QStringLiteral("today"), now);
    reload();
    QStringList labels;
    for (chat::DaySeparator* separator : list().separators())
        labels << separator->text();
    EXPECT_EQ(labels, (QStringList{"MONDAY, MAR 2", "TUESDAY, MAR 3", "YESTERDAY", "TODAY"}));
    // Days are written in the calendar's locale, as the rest of the window.
    const Calendar german(QTimeZone::utc(), Qt::Monday, QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(chat::formatDaySeparator(utc(2026, 3, 2, 12, 0, 0), now, german), "Montag, M\u00e4rz 2");
    EXPECT_EQ(chat::formatContextDate(utc(2026, 3, 20, 12, 0, 0), now, german), "M\u00e4rz 20");
    EXPECT_EQ(list().rows().size(), 4);
    EXPECT_FALSE(list().isWelcomeShown());

    // Only system rows: no rows, no separator, and no welcome either.
    manager->createConversationSession();
    storeMessage(AIMessage::Role::system, QStringLiteral("[ritual]"), now);
    reload();
    EXPECT_TRUE(list().rows().isEmpty());
    EXPECT_TRUE(list().separators().isEmpty());
    EXPECT_FALSE(list().isWelcomeShown());
}

TEST_F(ChatPanelTest, NewMessagesScrollToTheEndButStreamedTextDoesNotPullAScrolledUpList)
{
    openOnMoreMessagesThanItShows();
    QScrollBar* bar = list().scrollArea()->verticalScrollBar();
    ASSERT_TRUE(processEventsUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    EXPECT_TRUE(list().isAtBottom());
    EXPECT_FALSE(list().scrollToBottomButton()->isVisible());
    // Within 20 of the end still counts as at the bottom; 21 does not.
    bar->setValue(bar->maximum() - 20);
    EXPECT_TRUE(list().isAtBottom());
    bar->setValue(bar->maximum() - 21);
    EXPECT_FALSE(list().isAtBottom());

    bar->setValue(0);
    EXPECT_FALSE(list().isAtBottom());
    EXPECT_TRUE(list().scrollToBottomButton()->isVisible());
    EXPECT_EQ(list().scrollToBottomButton()->accessibleName(), QStringLiteral("Scroll to bottom"));

    replies = {sse::hanging(QStringLiteral("A long streamed answer"))};
    manager->turns().sendMessageCancellable(QStringLiteral("Question"));  // a new stored message pulls the list down
    ASSERT_TRUE(processEventsUntil([&] { return list().rows().size() == 13; }));
    design::test::spin(50);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(list().isAtBottom());

    bar->setValue(0);
    ASSERT_FALSE(list().isAtBottom());
    ASSERT_TRUE(processEventsUntil([&] {
        const auto query = manager->turns().currentActiveQuery();
        return query && !query->displayText().isEmpty() && list().streamingBubble();
    }));
    design::test::spin(50);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(list().isAtBottom());

    QTest::mouseClick(list().scrollToBottomButton(), Qt::LeftButton);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(list().isAtBottom());
    manager->turns().stopStreaming();
}

// With motion: the scroll-to-bottom button comes growing from 0.8 and
// fading in, its press glides to the end over 0.15 s and the button goes
// the way it came; a new error glides the list to its banner over 0.1 s.
TEST_F(ChatPanelTest, TheScrollToBottomButtonAndANewErrorGlide)
{
    design.reduceMotion = false;
    openOnMoreMessagesThanItShows();
    QScrollBar* bar = list().scrollArea()->verticalScrollBar();
    ASSERT_TRUE(processEventsUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum() && !list().scrollGlide(); }));
    QAbstractButton* button = list().scrollToBottomButton();

    bar->setValue(0);
    EXPECT_TRUE(button->isVisible());
    EXPECT_LT(list().scrollToBottomButtonOpacity(), 1) << "it fades in";
    EXPECT_GE(list().scrollToBottomButtonScale(), chat::PemmoMessageList::bottomHiddenScale);
    EXPECT_LT(list().scrollToBottomButtonScale(), 1) << "growing from 0.8";
    ASSERT_TRUE(processEventsUntil([&] { return list().scrollToBottomButtonOpacity() == 1; }));
    EXPECT_EQ(list().scrollToBottomButtonScale(), 1);

    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QVariantAnimation* glide = list().scrollGlide();
    ASSERT_TRUE(glide) << "the press jumped to the end";
    EXPECT_EQ(glide->duration(), design::DSAnimation::normalAnimation.milliseconds);
    EXPECT_EQ(glide->easingCurve().type(), design::DSAnimation::normalAnimation.curve);
    ASSERT_TRUE(processEventsUntil([&] {
        const double opacity = list().scrollToBottomButtonOpacity();
        return button->isVisible() && opacity > 0 && opacity < 1 && list().scrollToBottomButtonScale() < 1;
    })) << "it fades out as it shrinks";
    ASSERT_TRUE(processEventsUntil([&] { return !button->isVisible() && bar->value() == bar->maximum(); }));

    // A refused message sets the session's error at once; the list, scrolled
    // up, glides to the banner.
    bar->setValue(0);
    ASSERT_TRUE(processEventsUntil([&] { return list().scrollToBottomButtonOpacity() == 1; }));
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse_user BEFORE INSERT ON ai_message WHEN NEW.role = 'user' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    type(QStringLiteral("Don't lose me"));
    press(input().field(), Qt::Key_Return);
    ASSERT_TRUE(manager->errorMessage());
    ASSERT_TRUE(processEventsUntil([&] { return list().scrollGlide(); }));
    EXPECT_EQ(list().scrollGlide()->duration(), design::DSAnimation::fastAnimation.milliseconds);
    EXPECT_EQ(list().scrollGlide()->easingCurve().type(), design::DSAnimation::fastAnimation.curve);
    ASSERT_TRUE(processEventsUntil([&] { return !list().scrollGlide(); }));
    chat::InlineErrorBanner* banner = list().errorBanner();
    const QRect shown(banner->mapTo(list().scrollArea()->viewport(), QPoint(0, 0)), banner->size());
    EXPECT_TRUE(list().scrollArea()->viewport()->rect().contains(shown)) << "the banner is in view";
}

// Reduce motion stops the list's scrolls and nothing else of it: the
// scroll-to-bottom button still grows and fades in and out, its press jumps
// to the end, and a message's action bar fades in over 0.15 s with the
// pointer over it.
TEST_F(ChatPanelTest, UnderReduceMotionTheListStillFadesItsButtonButNeverGlidesAndTheActionBarComesAtOnce)
{
    ASSERT_TRUE(design.reduceMotion);
    openOnMoreMessagesThanItShows();
    QScrollBar* bar = list().scrollArea()->verticalScrollBar();
    ASSERT_TRUE(processEventsUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }));
    QAbstractButton* button = list().scrollToBottomButton();

    bar->setValue(0);
    EXPECT_TRUE(button->isVisible());
    EXPECT_LT(list().scrollToBottomButtonOpacity(), 1) << "it fades in";
    EXPECT_LT(list().scrollToBottomButtonScale(), 1) << "growing from 0.8";
    ASSERT_TRUE(processEventsUntil([&] {
        const double opacity = list().scrollToBottomButtonOpacity();
        return opacity > 0 && opacity < 1;
    })) << "a frame half-way";
    ASSERT_TRUE(processEventsUntil([&] { return list().scrollToBottomButtonOpacity() == 1; }));
    EXPECT_EQ(list().scrollToBottomButtonScale(), 1);

    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_FALSE(list().scrollGlide()) << "the scroll does not glide";
    EXPECT_EQ(bar->value(), bar->maximum());
    ASSERT_TRUE(processEventsUntil([&] {
        const double opacity = list().scrollToBottomButtonOpacity();
        return button->isVisible() && opacity > 0 && opacity < 1 && list().scrollToBottomButtonScale() < 1;
    })) << "it fades out as it shrinks";
    ASSERT_TRUE(processEventsUntil([&] { return !button->isVisible(); }));

    chat::MessageRow* row = list().rows().back();
    chat::PemmoMessageActionBar* actions = row->actionBar();
    ASSERT_EQ(actions->barOpacity(), 0);
    // The bar's hover fade is dropped: it is whole as the pointer comes and
    // gone as it leaves.
    QTest::mouseMove(list().scrollArea()->viewport(), row->mapTo(list().scrollArea()->viewport(), QPoint(40, 8)));
    ASSERT_TRUE(processEventsUntil([&] { return list().hoveredMessageId() == row->message().id; }));
    EXPECT_EQ(actions->barOpacity(), 1) << "whole at once";
    QTest::mouseMove(panel.get(), QPoint(panel->width() / 2, 5));
    ASSERT_TRUE(processEventsUntil([&] { return !list().hoveredMessageId(); }));
    EXPECT_EQ(actions->barOpacity(), 0) << "gone at once";
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
}

TEST_F(ChatPanelTest, CopyPutsTheTextOnTheClipboardAndShowsACheckmarkForTwoSeconds)
{
    open();
    storeMessage(AIMessage::Role::assistant, QStringLiteral("**Copy** me"), clock.now().addSecs(-60));
    storeMessage(AIMessage::Role::user, QStringLiteral("Thanks"), clock.now());
    reload();
    ASSERT_EQ(list().rows().size(), 2);
    chat::MessageRow* row = list().rows()[0];
    ASSERT_EQ(row->message().role, AIMessage::Role::assistant);
    chat::PemmoMessageActionBar* bar = row->actionBar();
    EXPECT_EQ(bar->barOpacity(), 0);
    EXPECT_TRUE(bar->testAttribute(Qt::WA_TransparentForMouseEvents));

    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_EQ(list().hoveredMessageId(), row->message().id);
    ASSERT_TRUE(processEventsUntil([&] { return bar->barOpacity() == 1; }));
    EXPECT_EQ(bar->copyButton()->accessibleName(), QStringLiteral("Copy message"));
    EXPECT_EQ(bar->copyButton()->symbol(), QStringLiteral("doc.on.doc"));
    // The assistant's Copy sits at the leading edge, the user's at the
    // trailing one, each 12 in.
    EXPECT_EQ(bar->copyButton()->x(), 12);
    chat::PemmoMessageActionBar* userBar = list().rows()[1]->actionBar();
    EXPECT_EQ(userBar->copyButton()->geometry().right(), userBar->width() - 1 - 12);

    // The Copy symbol in textTertiary, the checkmark after the click in
    // accentSuccess, each read from the pixels drawn.
    const ThemePalette& roles = design.context.palette();
    const std::vector<QColor> inks{design.context.color(roles.accentSuccess), design.context.color(roles.textTertiary),
        design.context.color(roles.accentPrimary)};
    const auto inkOf = [&](const QString& symbol) {
        QWidget* button = bar->copyButton();
        const QImage drawn = drawnOver(button, design.context.color(roles.bgPrimary));
        return drawnSymbol(drawn, drawn.rect(), symbol, 11, inks).colour;
    };
    EXPECT_EQ(inkOf(QStringLiteral("doc.on.doc")), 1) << "Copy in textTertiary";
    QTest::mouseClick(bar->copyButton(), Qt::LeftButton);
    EXPECT_EQ(copied, QStringList{QStringLiteral("**Copy** me")});
    EXPECT_TRUE(bar->isConfirmed());
    EXPECT_EQ(accessible(bar->copyButton())->text(QAccessible::Name), QStringLiteral("Copied"));
    EXPECT_EQ(bar->copyButton()->symbol(), QStringLiteral("checkmark"));
    EXPECT_EQ(inkOf(QStringLiteral("checkmark")), 0) << "the checkmark in accentSuccess";
    // A second press during the confirmation does not restart it.
    QTest::mouseClick(bar->copyButton(), Qt::LeftButton);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].ms, 2000);
    runHeldTimers();
    EXPECT_FALSE(bar->isConfirmed());
    EXPECT_EQ(bar->copyButton()->accessibleName(), QStringLiteral("Copy message"));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(row, &leave);
    ASSERT_TRUE(processEventsUntil([&] { return bar->barOpacity() == 0; }));
}

// The bar takes 16 points under its message; its 24-point button reaches 8
// beyond, over what follows, and takes a click there while its message is
// hovered.
TEST_F(ChatPanelTest, TheActionBarTakesSixteenPointsAndItsButtonReachesBeyond)
{
    open();
    storeMessage(AIMessage::Role::assistant, QStringLiteral("First"), clock.now());
    storeMessage(AIMessage::Role::user, QStringLiteral("Second"), clock.now());
    reload();
    ASSERT_TRUE(processEventsUntil([&] { return list().rows().size() == 2; }));
    design::test::spin(20);
    chat::MessageRow* first = list().rows()[0];
    chat::MessageRow* second = list().rows()[1];
    EXPECT_EQ(first->height(), first->bubble()->height() + 16);
    EXPECT_EQ(second->y(), first->y() + first->height());

    chat::PemmoMessageActionBar* bar = first->actionBar();
    QWidget* layer = bar->parentWidget();
    const QRect button(bar->copyButton()->mapTo(layer, QPoint(0, 0)), bar->copyButton()->size());
    const QRect slot(first->mapTo(layer, QPoint(0, first->height() - 16)), QSize(first->width(), 16));
    // The 24-point frame starts at the slot's top and ends 8 below the slot;
    // the kit's hover grows the button about that frame's centre.
    EXPECT_GE(button.height(), 24);
    EXPECT_EQ(button.top() + button.height() / 2, slot.top() + 12)
        << "bar " << bar->geometry().y() << "+" << bar->height() << ", button " << bar->copyButton()->y() << "+"
        << button.height() << " (minimum " << bar->copyButton()->minimumHeight() << "), slot " << slot.top();
    EXPECT_GE(button.bottom() + 1, slot.bottom() + 1 + 8);
    EXPECT_TRUE(layer->rect().contains(button)) << "the whole button is drawn";

    // Over the next message the bar lets the pointer through at rest.
    const QPoint below = button.center() + QPoint(0, 8);
    QTest::mouseMove(layer, first->mapTo(layer, QPoint(button.center().x(), 4)));
    ASSERT_EQ(list().hoveredMessageId(), first->message().id);
    ASSERT_EQ(layer->childAt(below), bar->copyButton());
    QTest::mouseMove(layer, below);
    EXPECT_EQ(list().hoveredMessageId(), first->message().id) << "the button still hovers its message";
    QWidget* hit = layer->childAt(below);
    ASSERT_TRUE(hit);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(layer, below));
    EXPECT_EQ(copied, QStringList{QStringLiteral("First")});
    QCursor::setPos(QPoint(5000, 5000));  // out of the way of later tests
}

TEST_F(ChatPanelTest, ToolRowsReadQueuedRunningAndDone)
{
    struct Case {
        ToolProgress progress;
        QString label;
        QString symbol;
    };
    const std::vector<Case> cases{
        {ToolProgress::queued("create_task"), "Queued: create task", "sparkle"},
        {ToolProgress::executing("create_task"), "Create Task...", "sparkle"},
        {ToolProgress::completed("create_task", "{\"id\":1}"), "Create Task done", "checkmark"},
        {ToolProgress::executing("get_TODAY"), "Get Today...", "sparkle"},
        {ToolProgress::queued("a__b"), "Queued: a  b", "sparkle"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chat::toolProgressLabel(c.progress), c.label);

    design.reduceMotion = false;
    chat::PemmoToolProgressRow row(design.context, cases[0].progress);
    row.resize(300, 24);
    row.show();
    // No side padding of its own: the icon starts at the row's edge.
    ASSERT_TRUE(row.findChild<QWidget*>(QStringLiteral("toolIcon")));
    EXPECT_EQ(row.findChild<QWidget*>(QStringLiteral("toolIcon"))->x(), 0);
    EXPECT_FALSE(row.isPulsing());
    EXPECT_DOUBLE_EQ(row.iconOpacity(), 0.4);
    row.setProgress(cases[1].progress);
    EXPECT_TRUE(row.isPulsing());
    row.setProgress(cases[2].progress);
    EXPECT_FALSE(row.isPulsing());
    EXPECT_EQ(row.symbol(), QStringLiteral("checkmark"));
    EXPECT_DOUBLE_EQ(row.iconOpacity(), 1.0);
    EXPECT_EQ(row.label(), QStringLiteral("Create Task done"));

    // Reduce motion: a running call rests at 0.4, and so does the indicator.
    design.reduceMotion = true;
    chat::PemmoToolProgressRow still(design.context, cases[1].progress);
    still.show();
    EXPECT_FALSE(still.isPulsing());
    EXPECT_DOUBLE_EQ(still.iconOpacity(), 0.4);
    chat::PemmoStreamingIndicator indicator(design.context);
    indicator.show();
    EXPECT_FALSE(indicator.isPulsing());
    EXPECT_DOUBLE_EQ(indicator.iconOpacity(), 0.4);
}

// The thinking pulse and a running tool's icon ease in and out on each
// change, up and down (1.0 s and 0.8 s): near the peak the opacity has
// almost come to rest on either side of it, as near the trough.
TEST_F(ChatPanelTest, EachChangeOfThePulseEasesInAndOut)
{
    design.reduceMotion = false;
    struct Case {
        const char* name;
        int half;
    };
    for (const Case& c : {Case{"thinking", 1000}, Case{"tool", 800}}) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> view;
        std::function<double()> opacity;
        if (c.half == 1000) {
            auto* indicator = new chat::PemmoStreamingIndicator(design.context);
            opacity = [indicator] { return indicator->iconOpacity(); };
            view.reset(indicator);
        } else {
            auto* row = new chat::PemmoToolProgressRow(design.context, ToolProgress::executing("create_task"));
            opacity = [row] { return row->iconOpacity(); };
            view.reset(row);
        }
        // One clock started with the pulse; each frame read against where
        // the clock stands (up for the first half, down for the second).
        QVariantAnimation clock;
        clock.setStartValue(0.0);
        clock.setEndValue(1.0);
        clock.setDuration(c.half * 2);
        double worst = 0;
        int frames = 0;
        QObject::connect(&clock, &QVariantAnimation::valueChanged, [&] {
            const double t = double(clock.currentTime()) / c.half;
            const double change = t <= 1 ? t : 2 - t;
            const double eased = change < 0.5 ? 2 * change * change : 1 - 2 * (1 - change) * (1 - change);
            worst = std::max(worst, std::abs(opacity() - (0.4 + 0.6 * eased)));
            ++frames;
        });
        view->show();
        clock.start();
        ASSERT_TRUE(processEventsUntil([&] { return clock.state() == QAbstractAnimation::Stopped; }));
        EXPECT_GT(frames, c.half * 2 / 16 - 4);
        EXPECT_LT(worst, 0.03);
    }
}

TEST_F(ChatPanelTest, TheRunningTurnShowsTheIndicatorThenItsTextAndToolRows)
{
    open();
    replies = {sse::toolCall(QStringLiteral("create_task"), R"({"title":"Buy milk"})"), sse::hanging(QStringLiteral("Added"))};
    manager->turns().sendMessageCancellable(QStringLiteral("Add buy milk"));
    ASSERT_TRUE(list().streamingIndicator() || list().streamingBubble());
    ASSERT_TRUE(processEventsUntil([&] {
        return !list().toolRows().isEmpty() && list().streamingBubble()
            && list().streamingBubble()->shownText() == QStringLiteral("Added");
    }));
    EXPECT_EQ(list().toolRows()[0]->label(), QStringLiteral("Create Task done"));
    EXPECT_FALSE(list().streamingIndicator());
    manager->turns().stopStreaming();
    ASSERT_TRUE(processEventsUntil([&] { return !list().streamingBubble(); }));
    EXPECT_TRUE(list().toolRows().isEmpty());
}

TEST_F(ChatPanelTest, TheErrorBannersTryAgainResends)
{
    open();
    StreamScript refused;
    refused.status = 400;
    refused.headers = {{"Content-Type", "application/json"}};
    refused.pieces = {R"({"type":"error","error":{"type":"invalid_request_error","message":"bad"}})"};
    replies = {refused, sse::text(QStringLiteral("Hello."))};
    type(QStringLiteral("Hi"));
    press(input().field(), Qt::Key_Return);
    ASSERT_TRUE(waitForTurns(1));
    ASSERT_TRUE(processEventsUntil([&] { return list().errorBanner()->isVisible(); }));
    // A refused request says what the service said, beside the way to try again.
    EXPECT_EQ(design::test::notDrawn(list().errorBanner(), {"bad", "Try again"}), QString());
    // Read out as it shows, once, the keyboard staying in the field.
    EXPECT_EQ(design.announcements.count(list().errorBanner()->text()), 1) << design.announcements.join(" | ").toStdString();
    design::test::spin(20);
    EXPECT_EQ(design.announcements.count(list().errorBanner()->text()), 1);

    QTest::mouseClick(list().errorBanner()->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForTurns(2));
    EXPECT_EQ(storedRoles(), (QStringList{"user", "assistant"}));
    EXPECT_FALSE(list().errorBanner()->isVisible());
    EXPECT_EQ(server.requests().size(), 2);
}

// The header's controls sit at the top of its 48 points, 20 in from each side.
TEST_F(ChatPanelTest, TheHeaderControlsSitAtTheTopOfTheBar)
{
    open();
    QWidget* newConversation = nullptr;
    for (QAbstractButton* button : panel->findChildren<QAbstractButton*>())
        if (button->accessibleName() == QStringLiteral("New conversation"))
            newConversation = button;
    ASSERT_TRUE(newConversation);
    QWidget* header = newConversation->parentWidget();
    EXPECT_EQ(header->height(), 48);
    int top = header->height();
    int right = 0;
    for (QWidget* control : header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (control->isVisible()) {
            top = std::min(top, control->y());
            right = std::max(right, control->geometry().right() + 1);
        }
    EXPECT_EQ(top, 0);
    EXPECT_EQ(right, header->width() - 20);
}

// The activity dot over the session button's chevron: laid on the chevron's
// top-trailing corner and moved 3 points right and 3 up, so that the dot's
// own top-trailing corner stands there; the unread dot (6 points, in the
// accent) and the streaming dot alike. The chevron is a 10-point symbol,
// drawn centred in its square.
TEST_F(ChatPanelTest, TheActivityDotsCornerIsTheChevronsMovedThreeRightAndThreeUp)
{
    open();
    chat::SessionButton* button = panel->sessionButton();
    ASSERT_TRUE(button);
    // The pixels of the button's trailing part where `image` differs from
    // `ground` (the button's own ground, or the button without its dot).
    const auto differing = [&](const QImage& image, const std::function<QColor(int, int)>& ground) {
        QRect ink;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() - 24; x < image.width(); ++x)
                if (distance(image.pixelColor(x, y), ground(x, y)) > 48)
                    ink |= QRect(x, y, 1, 1);
        return ink;
    };
    button->setDot(chat::SessionButton::Dot::None);
    const QImage bare = button->grab().toImage();
    const QColor ground = bare.pixelColor(bare.width() - 1, 0);
    const QRect trailing = differing(bare, [&](int, int) { return ground; });
    ASSERT_FALSE(trailing.isEmpty());
    // The chevron: the ink from the trailing end back to the first clear
    // column (the title's last letter stands beyond it).
    QRect chevron;
    for (int x = trailing.right(); x >= trailing.left(); --x) {
        const QRect column = differing(bare.copy(0, 0, x + 1, bare.height()), [&](int, int) { return ground; })
                                 .intersected(QRect(x, 0, 1, bare.height()));
        if (column.isEmpty())
            break;
        chevron |= column;
    }
    const QPointF square = QRectF(chevron).center() + QPointF(5, -5);
    const QPointF corner = square + QPointF(3, -3);

    button->setDot(chat::SessionButton::Dot::Unread);
    const QRect unread = differing(button->grab().toImage(), [&](int x, int y) { return bare.pixelColor(x, y); });
    ASSERT_FALSE(unread.isEmpty());
    EXPECT_NEAR(unread.x() + unread.width(), corner.x(), 1) << "the unread dot's trailing edge";
    EXPECT_NEAR(unread.y(), corner.y(), 1) << "the unread dot's top";
    EXPECT_NEAR(unread.width(), 6, 1);

    button->setDot(chat::SessionButton::Dot::Streaming);
    auto* streaming = button->findChild<design::StreamingDot*>();
    ASSERT_TRUE(streaming && streaming->isVisible());
    const QRect dot = streaming->geometry();
    EXPECT_NEAR(dot.x() + dot.width(), corner.x(), 1) << "the streaming dot's trailing edge";
    EXPECT_NEAR(dot.y(), corner.y(), 1) << "the streaming dot's top";
    EXPECT_TRUE(button->rect().contains(dot)) << "the button cuts the dot";

    const QString folder = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR");
    if (!folder.isEmpty() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
        button->setDot(chat::SessionButton::Dot::Unread);
        for (const auto scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
            design.context.setScheme(scheme);
            design::test::spin(100);
            const QImage shot = button->grab().toImage().scaled(button->size() * 4);
            EXPECT_TRUE(shot.save(folder + QStringLiteral("/chat-session-unread-dot-%1.png")
                                              .arg(scheme == design::ColorScheme::Dark ? "dark" : "light")));
        }
    }
}

// The session button lights up under the pointer as the icon buttons beside
// it do, and the pointer stays an arrow over it.
TEST_F(ChatPanelTest, TheSessionButtonWearsTheIconButtonWashAndKeepsTheArrow)
{
    open();
    chat::SessionButton* button = panel->sessionButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->cursor().shape(), Qt::ArrowCursor);
    auto* hover = button->findChild<design::IconButtonHover*>();
    ASSERT_TRUE(hover) << "no icon-button hover";
    const QColor plain = button->grab().toImage().pixelColor(button->width() / 2, 2);
    QTest::mouseMove(button, button->rect().center());
    EXPECT_TRUE(processEventsUntil([&] { return hover->amount() == 1.0; }));
    EXPECT_NE(button->grab().toImage().pixelColor(button->width() / 2, 2), plain) << "no wash under the pointer";
    QCursor::setPos(QPoint(5000, 5000));
}

// --- Welcome state and chips --------------------------------------------------------------------

// The header above the chips is one element for a screen reader: its words
// heard once, its symbol never, no unnamed node inside it.
void expectOneElementHeader(QWidget* welcome, const QString& objectName, const QString& words)
{
    auto* header = welcome->findChild<QWidget*>(objectName);
    ASSERT_TRUE(header);
    QAccessibleInterface* node = accessible(header);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->text(QAccessible::Name), words);
    EXPECT_EQ(accessibleNodes(header).size(), 1) << "the symbol and the label are the header's";
    EXPECT_EQ(accessibleNames(welcome).count(words), 1) << "heard once";
    EXPECT_TRUE(reachedFrom(welcome, header));
}

TEST_F(ChatPanelTest, TheGreetingFollowsTheKindOfSessionAndOfflineReplacesIt)
{
    open();
    EXPECT_TRUE(list().isWelcomeShown());
    EXPECT_EQ(list().welcomeMessage(), QStringLiteral("What would make today feel complete?"));
    expectOneElementHeader(list().welcomeState(), "greeting", "What would make today feel complete?");
    manager->createConversationSession();
    EXPECT_EQ(list().welcomeMessage(), QStringLiteral("What's on your mind?"));
    EXPECT_TRUE(list().suggestedChips().empty());
    // An older kind of thread, as a backend may still send it, gets the plain greeting.
    AISession older;
    older.id = QStringLiteral("s-weekly");
    older.type = AISession::SessionType::weekly;
    older.createdAt = older.updatedAt = QDateTime::currentDateTimeUtc();
    state->db().dbWriter().write([&](Database& db) { wendril::Records::save(db, older); });
    manager->loadSession(older.id);
    ASSERT_TRUE(processEventsUntil([&] { return manager->currentSession() && manager->currentSession()->id == older.id; }));
    EXPECT_EQ(list().welcomeMessage(), QStringLiteral("How can I help?"));
    const QStringList tasks = someTasks();
    state->selection().setSelectedTaskId(tasks[0]);
    EXPECT_EQ(manager->currentSession()->type, AISession::SessionType::task);
    EXPECT_EQ(list().welcomeMessage(), QStringLiteral("Ask me anything about this task."));
    const std::vector<ChipEngine::ChipState> chips = list().suggestedChips();
    ASSERT_EQ(chips.size(), 3u);
    QList<chat::ChipButton*> buttons = list().welcomeState()->findChildren<chat::ChipButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->accessibleName(), chips[0].label);

    // A message chip is sent as its label, a first send.
    replies = {sse::text(QStringLiteral("Here are subtasks."))};
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    ASSERT_TRUE(waitForTurns(1));
    EXPECT_EQ(manager->messages().first().content, chips[0].label);
    EXPECT_FALSE(list().isWelcomeShown());

    state->selection().deselectTask();
    EXPECT_EQ(manager->currentSession()->type, AISession::SessionType::ritual);
    state->session().networkPathUpdated(false);
    EXPECT_TRUE(list().welcomeState()->findChild<QWidget*>(QStringLiteral("offline")));
    EXPECT_FALSE(list().welcomeState()->findChild<QWidget*>(QStringLiteral("greeting")));
    expectOneElementHeader(list().welcomeState(), "offline", "You're offline");
    EXPECT_TRUE(list().welcomeState()->findChildren<chat::ChipButton*>().isEmpty());
}

// The chips follow a connection that breaks and a weekly review falling
// due as they happen, not at the next minute's tick.
TEST_F(ChatPanelTest, TheWelcomeChipsHearABrokenConnectionAndTheWeeklyReview)
{
    open();
    ASSERT_TRUE(list().isWelcomeShown());
    const auto shown = [&] {
        QStringList names;
        for (const chat::ChipButton* button : list().welcomeState()->findChildren<chat::ChipButton*>())
            names << button->accessibleName();
        return names;
    };
    const auto expected = [&] {
        QStringList names;
        for (const ChipEngine::ChipState& chip : list().suggestedChips())
            names << chat::chipAccessibilityText(chip);
        return names;
    };
    ASSERT_EQ(shown(), expected());

    const QStringList before = shown();
    state->todayVM().setHistoryStartDay(QStringLiteral("2000-01-03"));
    state->todayVM().setLastWeeklyReviewDate(QStringLiteral("2000-01-03"));
    ASSERT_TRUE(state->todayVM().isWeeklyReviewPending());
    EXPECT_EQ(shown(), expected());
    EXPECT_NE(shown(), before);

    const QStringList due = shown();
    backend.route("GET", "/api/v1/integrations/sessions", [](const RecordedRequest&) {
        const QJsonObject broken{{"id", "g1"}, {"provider", "google_calendar"}, {"status", "expired"}};
        return FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"list", QJsonArray{broken}}, {"has_more", false}}}});
    });
    runTask(state->integrationManager().refreshSessions());
    ASSERT_EQ(state->integrationManager().brokenProviders(), QStringList{"google_calendar"});
    EXPECT_EQ(shown(), expected());
    EXPECT_NE(shown(), due);
}

TEST_F(ChatPanelTest, ChipAccentsGiveADotAndASpokenSuffix)
{
    struct Case {
        ChipEngine::ChipAccent accent;
        QString spoken;
        bool dot;
    };
    for (const Case& c : {Case{ChipEngine::ChipAccent::None, "Plan today", false},
             Case{ChipEngine::ChipAccent::DayStale, "Plan today — new day available", true},
             Case{ChipEngine::ChipAccent::WeeklyPending, "Plan today — weekly review pending", true},
             Case{ChipEngine::ChipAccent::Attention, "Plan today — integration needs reconnecting", true}}) {
        ChipEngine::ChipState chip{QStringLiteral("Plan today"), ChipEngine::ChipAction::message(), false, c.accent};
        chat::ChipButton button(design.context, chip, chat::ChipButton::Style::Welcome);
        EXPECT_EQ(button.accessibleName(), c.spoken);
        EXPECT_EQ(button.accentColor().has_value(), c.dot);
    }
    preferences.setValue(chat::weeklyReviewDayKey, 0);
    EXPECT_EQ(chat::weeklyReviewDay(state->preferences()), 2);
    preferences.setValue(chat::weeklyReviewDayKey, 5);
    EXPECT_EQ(chat::weeklyReviewDay(state->preferences()), 5);
}

TEST_F(ChatPanelTest, AChipShortOfRoomEndsInAnEllipsis)
{
    const QString label = QStringLiteral("Prepare for the first meeting 09:00");
    ChipEngine::ChipState chip{label, ChipEngine::ChipAction::message(), false, ChipEngine::ChipAccent::DayStale};
    chat::ChipButton button(design.context, chip, chat::ChipButton::Style::Nudge);
    button.resize(button.sizeHint());
    EXPECT_EQ(button.shownLabel(), label);
    EXPECT_LT(button.minimumSizeHint().width(), button.sizeHint().width()) << "a layout may narrow it";
    button.resize(button.sizeHint().width() / 2, button.sizeHint().height());
    EXPECT_TRUE(button.shownLabel().endsWith(QChar(0x2026))) << button.shownLabel().toStdString();
    EXPECT_TRUE(label.startsWith(button.shownLabel().chopped(1)));

    // Centred in a column, as the welcome chips are, it lets the column be
    // narrower than its label.
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    chat::ChipButton centred(design.context, chip, chat::ChipButton::Style::Welcome, &column);
    layout->addWidget(&centred, 0, Qt::AlignHCenter);
    EXPECT_LT(layout->minimumSize().width(), centred.sizeHint().width() / 2);
    layout->removeWidget(&centred);
}

TEST_F(ChatPanelTest, ARitualChipWithNoSessionOpenStartsTheRitualSession)
{
    ChipEngine::ChipState morning{QStringLiteral("Plan today"),
        ChipEngine::ChipAction::ritual(AISessionType::MorningPlanning, RitualChipPayload()), false,
        ChipEngine::ChipAccent::None};
    replies = {sse::hanging(QStringLiteral("Good morning"))};
    ASSERT_FALSE(manager->currentSession());
    chat::performChipAction(morning, window::chipSources(*state), *manager, chat::ChatEnvironment::withDefaults(environment), true);
    ASSERT_TRUE(manager->currentSession());
    EXPECT_EQ(manager->currentSession()->type, AISession::SessionType::ritual);
    EXPECT_TRUE(manager->rituals().activeRitual());
    EXPECT_FALSE(manager->messages().isEmpty());
    manager->turns().stopStreaming();

    ChipEngine::ChipState settings{QStringLiteral("Reconnect"), ChipEngine::ChipAction::openIntegrationSettings(),
        false, ChipEngine::ChipAccent::Attention};
    chat::performChipAction(settings, window::chipSources(*state), *manager, chat::ChatEnvironment::withDefaults(environment), true);
    EXPECT_EQ(state->sidebar().requestedSettingsSection(), QStringLiteral("integrations"));
    EXPECT_EQ(settingsOpened, 1);
}

// --- Nudge chip ------------------------------------------------------------------------------------

TEST_F(ChatPanelTest, TheNudgeChipHidesWhileStreamingAndStaysStillUnderReduceMotion)
{
    const QStringList tasks = someTasks();
    state->selection().setSelectedTaskId(tasks[0]);
    open();
    ASSERT_EQ(manager->currentSession()->type, AISession::SessionType::task);
    storeMessage(AIMessage::Role::assistant, QStringLiteral("How is it going?"), clock.now().addDays(-2));
    reload();
    chat::PemmoNudgeChipBar& bar = *panel->nudgeBar();
    ASSERT_TRUE(bar.chipButton());
    EXPECT_FALSE(bar.isBouncing());
    EXPECT_EQ(bar.chipOffset(), 0);

    replies = {sse::hanging(QStringLiteral("..."))};
    ASSERT_TRUE(manager->turns().sendMessageCancellable(QStringLiteral("Update")));
    EXPECT_FALSE(bar.chipButton());
    EXPECT_TRUE(bar.isHidden());
    manager->turns().stopStreaming();
    // The last message is now minutes old at most: no nudge yet.
    EXPECT_FALSE(bar.chipButton());
    clock.set(clock.now().addDays(2));
    bar.refresh();
    ASSERT_TRUE(bar.chipButton());
    EXPECT_EQ(bar.chipButton()->accessibleName(), bar.activeChip()->label);
}

// A task's conversation, quiet for a while, nudges by the task's deadline:
// one past asks to reschedule; one due today is not past, and after a day
// of quiet the chip only asks for news. What the chip says, as drawn.
TEST_F(ChatPanelTest, ATaskConversationsNudgeSaysOverdueOnlyOnceTheDeadlineHasPassed)
{
    WendrilTask late = task("late", "Renew passport");
    late.dueAt = utc(2026, 3, 9, 0, 0, 0);
    WendrilTask dueToday = task("due-today", "Send invoice");
    dueToday.dueAt = utc(2026, 3, 10, 0, 0, 0);
    WendrilTask alsoToday = dueToday;
    alsoToday.id = "also-today";
    insert(late, dueToday, alsoToday, task("undated", "Tidy desk"));
    struct Case {
        const char* id;
        int quietSeconds;
        const char* chip;  // empty: no chip
    };
    const Case cases[] = {
        {"late", 3600, "This is overdue \u2014 reschedule?"},
        {"due-today", 3600, ""},
        {"also-today", 2 * 86400, "Any updates?"},
        {"undated", 2 * 86400, "Any updates?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << ", quiet for " << c.quietSeconds << " s");
        state->selection().setSelectedTaskId(QString::fromUtf8(c.id));
        open();
        ASSERT_EQ(manager->currentSession()->type, AISession::SessionType::task);
        ASSERT_TRUE(manager->contextTask());
        ASSERT_EQ(manager->contextTask()->id, QString::fromUtf8(c.id));
        storeMessage(AIMessage::Role::assistant, QStringLiteral("How is it going?"), clock.now().addSecs(-c.quietSeconds));
        reload();
        chat::PemmoNudgeChipBar& bar = *panel->nudgeBar();
        if (!*c.chip) {
            EXPECT_FALSE(bar.chipButton()) << bar.chipButton()->text().toStdString();
            EXPECT_TRUE(bar.isHidden());
        } else {
            ASSERT_TRUE(bar.chipButton());
            EXPECT_TRUE(bar.chipButton()->isVisible());
            EXPECT_EQ(design::test::paintedTexts(bar.chipButton()), QStringList{QString::fromUtf8(c.chip)});
        }
        panel.reset();
    }
}

// With motion, the nudge row comes in from the bottom edge fading in, and
// goes out to it fading out.
TEST_F(ChatPanelTest, TheNudgeRowFadesAndMovesInFromTheBottomAndOutTheSameWay)
{
    design.reduceMotion = false;
    ASSERT_NO_FATAL_FAILURE(openOnANudge());
    chat::PemmoNudgeChipBar& bar = *panel->nudgeBar();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_LT(bar.presence(), 1) << "it fades in";
    EXPECT_GT(bar.presenceOffset(), 0) << "from below";
    ASSERT_TRUE(processEventsUntil([&] { return bar.presence() == 1; }));
    EXPECT_EQ(bar.presenceOffset(), 0);
    EXPECT_FALSE(bar.graphicsEffect()) << "drawn directly at rest";

    replies = {sse::hanging(QStringLiteral("..."))};
    ASSERT_TRUE(manager->turns().sendMessageCancellable(QStringLiteral("Update")));
    EXPECT_FALSE(bar.chipButton());
    ASSERT_TRUE(bar.leavingChip()) << "it went at once";
    EXPECT_TRUE(bar.leavingChip()->isVisible());
    EXPECT_TRUE(bar.isVisible());
    ASSERT_TRUE(processEventsUntil([&] { return bar.presence() < 1 && bar.presenceOffset() > 0; }));
    ASSERT_TRUE(processEventsUntil([&] { return bar.isHidden(); }));
    EXPECT_FALSE(bar.leavingChip());
    EXPECT_EQ(bar.height(), 0);
    manager->turns().stopStreaming();
}

// Under reduce motion the nudge row still fades and rises in from the
// bottom edge; only an insistent chip's bounce stops.
TEST_F(ChatPanelTest, UnderReduceMotionTheNudgeRowStillFadesAndRisesIn)
{
    ASSERT_TRUE(design.reduceMotion);
    ASSERT_NO_FATAL_FAILURE(openOnANudge());
    chat::PemmoNudgeChipBar& bar = *panel->nudgeBar();
    EXPECT_LT(bar.presence(), 1) << "it fades in";
    EXPECT_GT(bar.presenceOffset(), 0) << "from below";
    ASSERT_TRUE(processEventsUntil([&] { return bar.presence() > 0 && bar.presence() < 1; })) << "a frame half-way";
    ASSERT_TRUE(processEventsUntil([&] { return bar.presence() == 1; }));
    EXPECT_EQ(bar.presenceOffset(), 0);
    EXPECT_FALSE(bar.isBouncing());
    EXPECT_EQ(bar.chipOffset(), 0);
}

// Counts the times a widget is drawn risen past half of `lift` from where it
// was first drawn, and back, as a person watching it would see it.
class RiseAndFall final : public QObject {
public:
    RiseAndFall(QWidget& widget, int lift) : widget_(widget), rest_(widget.y()), lift_(lift)
    {
        widget.installEventFilter(this);
    }
    int rises = 0;
    int falls = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const bool up = rest_ - widget_.y() > lift_ / 2;
            if (up != up_)
                ++(up ? rises : falls);
            up_ = up;
        }
        return false;
    }

private:
    QWidget& widget_;
    const int rest_;
    const int lift_;
    bool up_ = false;
};

// An insistent chip rises at once, comes down after six tenths of a second
// and rests five seconds before it rises again.
TEST_F(ChatPanelTest, AnInsistentNudgeChipRisesForSixTenthsOfASecondThenRestsFiveSeconds)
{
    design.reduceMotion = false;
    ASSERT_NO_FATAL_FAILURE(openOnAnInsistentNudge());
    chat::PemmoNudgeChipBar& bar = *panel->nudgeBar();
    RiseAndFall chip(*bar.chipButton(), 4);
    const DelayWindow down = happensAfterAbout(600, [&] { return chip.falls >= 1; });
    EXPECT_EQ(chip.rises, 1) << "the chip rose as it came";
    EXPECT_FALSE(down.byEarly) << "the chip came down before six tenths of a second";
    EXPECT_TRUE(down.byLate) << "the chip was still up well after six tenths of a second";

    // The rest counts from the fall, 0.6 s after the chip came; the look
    // above ended 1.05 s after it came.
    const DelayWindow again = happensBetween(5600 * 4 / 5 - 1050, 5600 * 7 / 4 - 1050, [&] { return chip.rises >= 2; });
    EXPECT_FALSE(again.byEarly) << "the chip rose again before resting five seconds";
    EXPECT_TRUE(again.byLate) << "the chip had not risen again well after five seconds";
}

// The chip's hop is a spring of response 0.4 s and damping fraction 0.4:
// read on the curve its movement runs on, it overshoots its 4 points by a
// quarter at about 0.22 s, swings back below and past again, and comes to
// rest. Reduce motion switched on while it bounces puts it at rest for good.
TEST_F(ChatPanelTest, TheNudgeChipHopsOnASpringThatOvershootsAndSwings)
{
    design.reduceMotion = false;
    ASSERT_NO_FATAL_FAILURE(openOnAnInsistentNudge());
    chat::PemmoNudgeChipBar& bar = *panel->nudgeBar();
    const QVariantAnimation* hop = bar.hop();
    ASSERT_TRUE(hop);
    EXPECT_EQ(hop->state(), QAbstractAnimation::Running) << "the chip rose as it came";
    EXPECT_EQ(hop->endValue().toDouble(), -4.0);

    // The damped swing of that spring, from the physics, not the kit.
    const double omega = 2 * std::numbers::pi / 0.4;
    const double zeta = 0.4;
    const double swing = omega * std::sqrt(1 - zeta * zeta);
    const double firstPeak = std::numbers::pi / swing;  // about 0.218 s
    const double overshoot = std::exp(-zeta * omega * firstPeak);  // about 0.254
    const double seconds = hop->duration() / 1000.0;
    ASSERT_GT(seconds, 2 * firstPeak);
    const QEasingCurve curve = hop->easingCurve();
    const auto at = [&](double t) { return curve.valueForProgress(t / seconds); };
    EXPECT_NEAR(at(firstPeak), 1 + overshoot, 0.01) << "the first overshoot";
    EXPECT_NEAR(at(2 * firstPeak), 1 - overshoot * overshoot, 0.01) << "swung back below";
    EXPECT_NEAR(at(3 * firstPeak), 1 + std::pow(overshoot, 3), 0.01) << "and past again";
    int crossings = 0;
    double highest = 0;
    bool above = false;
    for (int step = 1; step <= 1000; ++step) {
        const double value = curve.valueForProgress(step / 1000.0);
        highest = std::max(highest, value);
        if ((value > 1) != above)
            ++crossings;
        above = value > 1;
    }
    EXPECT_NEAR(highest, 1 + overshoot, 0.01);
    EXPECT_GE(crossings, 4) << "a few visible swings about the end";
    EXPECT_EQ(curve.valueForProgress(1), 1.0);
    EXPECT_NEAR(at(seconds * 0.97), 1, 0.005) << "at rest by the end";

    design.reduceMotion = true;
    ASSERT_TRUE(processEventsUntil([&] { return !bar.isBouncing(); }, 8000));
    EXPECT_EQ(bar.chipOffset(), 0);
    EXPECT_NE(hop->state(), QAbstractAnimation::Running);
}

// A connection that breaks puts its chip first at once, not at the next
// minute's tick.
TEST_F(ChatPanelTest, TheNudgeChipHearsABrokenConnection)
{
    open();
    ASSERT_EQ(manager->currentSession()->type, AISession::SessionType::ritual);
    storeMessage(AIMessage::Role::assistant, QStringLiteral("Anything else?"), clock.now().addSecs(-3600));
    reload();
    chat::PemmoNudgeChipBar& bar = *panel->nudgeBar();
    ASSERT_TRUE(processEventsUntil([&] { return manager->messages().size() == 1; }));
    const QString before = bar.chipButton() ? bar.chipButton()->text() : QString();

    backend.route("GET", "/api/v1/integrations/sessions", [](const RecordedRequest&) {
        const QJsonObject broken{{"id", "g1"}, {"provider", "google_calendar"}, {"status", "expired"}};
        return FakeResponse::json(200, QJsonObject{{"data", QJsonObject{{"list", QJsonArray{broken}}, {"has_more", false}}}});
    });
    runTask(state->integrationManager().refreshSessions());
    ASSERT_TRUE(bar.activeChip());
    ASSERT_TRUE(bar.chipButton());
    EXPECT_EQ(bar.chipButton()->text(), bar.activeChip()->label);
    EXPECT_NE(bar.chipButton()->text(), before);
}

// --- Markdown --------------------------------------------------------------------------------------

TEST_F(ChatPanelTest, AReplyWithATableCodeAndAnImageRendersWithoutFetchingAnything)
{
    int requestsBefore = server.requests().size();
    const QString image = server.baseURL().toString() + QStringLiteral("/x.png");
    AIMessage reply;
    reply.id = QStringLiteral("m1");
    reply.role = AIMessage::Role::assistant;
    reply.content = QStringLiteral("| A | B |\n|---|---|\n| 1 | 2 |\n\n```\ncode();\n```\n\n![x](%1) [site](https://a.org) "
                                   "[file](file:///etc/passwd)")
                        .arg(image);
    QList<QUrl> openedLinks;
    chat::PemmoMessageBubble bubble(design.context, reply, std::nullopt, std::nullopt,
        [&](const QUrl& url) { openedLinks << url; });
    bubble.resize(400, 300);
    bubble.show();
    design::test::spin(100);
    chat::MarkdownView* view = bubble.markdownView();
    ASSERT_TRUE(view);
    EXPECT_EQ(server.requests().size(), requestsBefore);
    EXPECT_TRUE(view->plainText().contains(QLatin1String("code();")));
    EXPECT_TRUE(view->plainText().contains(QLatin1String("x site file")));
    EXPECT_GT(view->height(), 60);

    // A click on each link, where it is drawn: only the web ones open.
    QMap<QString, QPoint> links;
    for (int y = 0; y < view->height(); y += 2)
        for (int x = 0; x < view->width(); x += 2)
            if (const auto link = view->linkAt(QPointF(x, y)); link && !links.contains(link->toString()))
                links.insert(link->toString(), QPoint(x + 1, y + 1));
    ASSERT_EQ(links.size(), 3) << "the image and both links";
    for (const QPoint& at : std::as_const(links)) {
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
        QTest::qWait(QApplication::doubleClickInterval() + 10);
    }
    EXPECT_EQ(QSet<QUrl>(openedLinks.begin(), openedLinks.end()), (QSet<QUrl>{QUrl(image), QUrl(QStringLiteral("https://a.org"))}));
    EXPECT_EQ(server.requests().size(), requestsBefore);

    // The text is selected by dragging across it and copied as plain text.
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(view->width() - 2, view->height() - 2), view->mapToGlobal(QPointF(view->width() - 2, view->height() - 2)),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() - 2, view->height() - 2));
    EXPECT_TRUE(view->selectedText().contains(QLatin1String("code();"))) << view->selectedText().toStdString();
}

// The painter's layout of a reply with every kind of block: where each
// piece lies, measured against its neighbours rather than in fixed pixels.
TEST_F(ChatPanelTest, TheMarkdownPainterDrawsQuotesCodeTaskListsAndTables)
{
    AIMessage reply;
    reply.role = AIMessage::Role::assistant;
    reply.content = QStringLiteral(
        "> Plans change.\n> Keep it small.\n\n```\nnpm test\n```\n\n```\nlet a = 1\nlet b = 2\nprint(b)\n```\n\n"
        "```\nlet everything = [first, second, third, fourth, fifth, sixth, seventh, eighth, ninth, tenth]\n```\n\n"
        "- [x] Done\n- [ ] Open\n- plain\n\n| Day | Plan |\n|---|---|\n| Mon | Gym |\n| Tue | Rest |\n");
    chat::PemmoMessageBubble bubble(design.context, reply, std::nullopt, std::nullopt, [](const QUrl&) {});
    bubble.resize(380, 600);
    bubble.show();
    design::test::spin(50);
    chat::MarkdownView& view = *bubble.markdownView();
    using Kind = chat::MarkdownView::Piece::Kind;
    const std::vector<chat::MarkdownView::Piece> pieces = view.pieces();
    const auto all = [&](Kind kind) {
        std::vector<chat::MarkdownView::Piece> found;
        for (const auto& piece : pieces)
            if (piece.kind == kind)
                found.push_back(piece);
        return found;
    };
    const auto text = [&](const QString& start) {
        for (const auto& piece : pieces)
            if (piece.kind == Kind::Text && piece.text.startsWith(start))
                return piece;
        ADD_FAILURE() << "no text " << start.toStdString();
        return chat::MarkdownView::Piece{};
    };

    // The quote: its text indented by 12, the 3-wide bar at the edge as tall as it.
    const auto bars = all(Kind::QuoteBar);
    ASSERT_EQ(bars.size(), 1u);
    const auto quote = text(QStringLiteral("Plans change."));
    EXPECT_EQ(bars[0].rect.left(), 0);
    EXPECT_EQ(bars[0].rect.width(), 3);
    EXPECT_EQ(quote.rect.left(), 12);
    EXPECT_EQ(bars[0].rect.top(), quote.rect.top());
    EXPECT_EQ(bars[0].rect.bottom(), quote.rect.bottom());

    // Code: 12 of padding all round and nothing more, so a one-line block
    // has no empty filled line under its text.
    const auto fills = all(Kind::CodeFill);
    ASSERT_EQ(fills.size(), 3u);
    const auto one = text(QStringLiteral("npm test"));
    const auto many = text(QStringLiteral("let a = 1"));
    EXPECT_NEAR(fills[0].rect.top() + 12, one.rect.top(), 0.01);
    EXPECT_NEAR(one.rect.bottom() + 12, fills[0].rect.bottom(), 0.01);
    EXPECT_NEAR(one.rect.left(), fills[0].rect.left() + 12, 0.01);
    EXPECT_NEAR(many.rect.bottom() + 12, fills[1].rect.bottom(), 0.01);
    EXPECT_GT(many.rect.height(), 2.5 * one.rect.height()) << "three lines";
    EXPECT_LT(many.rect.height(), 3.6 * one.rect.height());
    EXPECT_NEAR(fills[2].rect.height(), fills[0].rect.height(), 0.01) << "a long line does not wrap";

    // The long line scrolls sideways inside its block, and only within its range.
    const std::vector<chat::MarkdownView::CodeScroll> codes = view.codeBlocks();
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0].maximum(), 0);
    ASSERT_GT(codes[2].maximum(), 0);
    const QPointF inLong = codes[2].frame.center();
    QWheelEvent wheel(inLong, view.mapToGlobal(inLong), QPoint(-60, 0), QPoint(-120, 0), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_EQ(view.codeBlocks()[2].offset, 60);
    view.scrollCode(2, 1e6);
    EXPECT_EQ(view.codeBlocks()[2].offset, codes[2].maximum());
    const QPointF inShort = codes[0].frame.center();
    QWheelEvent still(inShort, view.mapToGlobal(inShort), QPoint(-60, 0), QPoint(-120, 0), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &still);
    EXPECT_FALSE(still.isAccepted()) << "a block that fits passes the wheel on";

    // Task items are boxes without a bullet; the plain item keeps its bullet.
    const auto boxes = all(Kind::TaskBox);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[0].checked);
    EXPECT_FALSE(boxes[1].checked);
    const auto markers = all(Kind::Marker);
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0].text, QStringLiteral("\u2022"));
    EXPECT_GT(markers[0].rect.top(), boxes[1].rect.bottom());
    EXPECT_GT(text(QStringLiteral("Done")).rect.left(), boxes[0].rect.right());

    // The table: its frame and every inner line, the header above the rows.
    ASSERT_EQ(all(Kind::TableFrame).size(), 1u);
    EXPECT_EQ(all(Kind::TableLine).size(), 2u + 1u);
    EXPECT_LT(text(QStringLiteral("Day")).rect.bottom(), text(QStringLiteral("Mon")).rect.top());

    // Drawn in the palette: the bar in borderSubtle, code on bgTertiary, each
    // over what lies behind the view.
    QImage shot(view.size(), QImage::Format_ARGB32_Premultiplied);
    const QColor behind(Qt::white);
    shot.fill(behind);
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    const design::DesignContext& c = design.context;
    const auto at = [&](QPointF p) { return shot.pixelColor(p.toPoint()); };
    EXPECT_LE(distance(at(bars[0].rect.center()), over(c.color(c.palette().borderSubtle), behind)), 6);
    EXPECT_LE(distance(at(QPointF(fills[0].rect.right() - 8, fills[0].rect.center().y())),
                  over(c.color(c.palette().bgTertiary), behind)),
        6);
}

// Past its last line a text longer than any error sentence is cut with an
// ellipsis, the whole text in the help tag; all lines get their room in the
// banner.
TEST_F(ChatPanelTest, TheErrorBannerCutsATextPastItsLinesAndAnEllipsis)
{
    open();
    chat::InlineErrorBanner* banner = list().errorBanner();
    const QString text = QStringLiteral("Pemmo couldn't reach the assistant because the connection dropped while the reply "
                                        "was on its way. Check your connection and try again, or wait a minute and send the "
                                        "message once more. ")
                             .repeated(3)
                             .trimmed();
    banner->setError(text);
    design::test::spin(50);
    auto* label = banner->findChild<design::ElidedLabel*>();
    ASSERT_TRUE(label);
    const QStringList lines = label->shownLines();
    ASSERT_EQ(lines.size(), chat::InlineErrorBanner::maxErrorLines);
    EXPECT_TRUE(lines.back().endsWith(QChar(0x2026))) << lines.back().toStdString();
    EXPECT_EQ(label->toolTip(), text);
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_GT(label->height(), QFontMetrics(label->font()).height() * (chat::InlineErrorBanner::maxErrorLines - 0.5));
    EXPECT_TRUE(banner->rect().contains(label->geometry()));
}

TEST_F(ChatPanelTest, TheThinkingBlockShowsClosedAndUserTextIsPlain)
{
    const AIMessage reply = assistantReply(QStringLiteral("Answer"));
    chat::PemmoMessageBubble bubble(design.context, reply, std::nullopt, QStringLiteral("hmm"), [](const QUrl&) {});
    bubble.show();
    EXPECT_TRUE(bubble.isThinkingShown());
    EXPECT_FALSE(bubble.isThinkingExpanded());
    // For a screen reader the header is one disclosure control: a button
    // reading collapsed or expanded, pressed through its action.
    QAccessibleInterface* toggle = accessible(bubble.thinkingToggle());
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->role(), QAccessible::Button);
    EXPECT_EQ(toggle->text(QAccessible::Name), "Pemmo's thinking");
    EXPECT_EQ(accessibleNodes(bubble.thinkingToggle()).size(), 1) << "the chevron, brain and title are the header's";
    const auto expanded = [&] {
        const QAccessible::State state = accessible(bubble.thinkingToggle())->state();
        EXPECT_TRUE(state.expandable);
        EXPECT_NE(bool(state.expanded), bool(state.collapsed));
        return bool(state.expanded);
    };
    EXPECT_FALSE(expanded());
    QTest::mouseClick(bubble.thinkingToggle(), Qt::LeftButton);
    EXPECT_TRUE(bubble.isThinkingExpanded());
    EXPECT_TRUE(expanded());
    ASSERT_TRUE(toggle->actionInterface());
    toggle->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(bubble.isThinkingExpanded());
    EXPECT_FALSE(expanded());
    QTest::mouseClick(bubble.thinkingToggle(), Qt::LeftButton);
    EXPECT_TRUE(bubble.isThinkingExpanded());
    bubble.setThinkingText(QString());
    EXPECT_FALSE(bubble.isThinkingShown());
    bubble.setStreamingText(QString());
    EXPECT_EQ(bubble.shownText(), QString());

    AIMessage mine;
    mine.role = QStringLiteral("system");
    mine.content = QStringLiteral("**not bold**");
    chat::PemmoMessageBubble user(design.context, mine, std::nullopt, std::nullopt, [](const QUrl&) {});
    ASSERT_TRUE(user.userText());
    EXPECT_EQ(user.userText()->text(), QStringLiteral("**not bold**"));
    EXPECT_EQ(user.userText()->textFormat(), Qt::PlainText);
}

// In the window the user's words sit in a bubble against the transcript's
// trailing inset, as wide as they need; the reply runs across from the
// leading inset, its text 12 in. Measured in the list's viewport and read
// from what the list draws on nothing.
TEST_F(ChatPanelTest, TheUsersBubbleStandsAtTheTrailingInsetAndTheReplyAtTheLeading)
{
    open(420, 640);
    replies = {sse::text(QStringLiteral("Sure."))};
    type(QStringLiteral("Plan"));
    press(input().field(), Qt::Key_Return);
    ASSERT_TRUE(waitForTurns(1));
    ASSERT_TRUE(processEventsUntil([&] { return list().rows().size() == 2; }));
    design::test::spin(20);

    QWidget* viewport = list().scrollArea()->viewport();
    const auto inViewport = [&](const QWidget* widget) { return QRect(widget->mapTo(viewport, QPoint()), widget->size()); };
    constexpr int inset = 12;
    const int trailing = viewport->width() - inset - 1;
    chat::PemmoMessageBubble* mine = list().rows()[0]->bubble();
    chat::PemmoMessageBubble* reply = list().rows()[1]->bubble();
    ASSERT_FALSE(mine->isAssistant());
    ASSERT_TRUE(reply->isAssistant());
    const QRect user = inViewport(mine->userText());
    EXPECT_EQ(user.right(), trailing) << "the user's bubble ends at the trailing inset";
    EXPECT_GE(user.left(), inset + 60) << "a short message leaves its 60 and more free on the leading side";
    EXPECT_EQ(inViewport(reply).left(), inset);
    EXPECT_EQ(inViewport(reply).right(), trailing) << "the reply takes the whole width";
    const QRect replyText = inViewport(reply->markdownView());
    EXPECT_EQ(replyText.left(), inset + 12);

    QImage drawn(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    viewport->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    // The first and last drawn column between rows `top` and `bottom`.
    const auto inked = [&](int top, int bottom) {
        int first = drawn.width();
        int last = -1;
        for (int y = top; y <= bottom; ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                if (drawn.pixelColor(x, y).alpha() > 0) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        return std::pair{first, last};
    };
    const int middle = user.center().y();
    const auto [userFirst, userLast] = inked(middle, middle);
    EXPECT_EQ(userLast, trailing) << "the bubble's fill is drawn up to the trailing inset";
    EXPECT_EQ(userFirst, user.left());
    EXPECT_EQ(drawn.pixelColor(trailing - 2, middle).name(QColor::HexArgb),
        design.context.color(design.context.palette().bgElevated).name(QColor::HexArgb));
    const auto [replyFirst, replyLast] = inked(replyText.top(), replyText.bottom());
    EXPECT_GE(replyFirst, inset + 12) << "the reply's ink starts at its leading padding";
    EXPECT_LT(replyFirst, inset + 12 + 6);
    EXPECT_LT(replyLast, viewport->width() / 2) << "a short reply stays on the leading side";
}

// --- The model picker --------------------------------------------------------------------------------

TEST_F(ChatPanelTest, TheModelMenuOffersModelsEffortAndTheProviderSwitch)
{
    state->session().setPowerMode(true);
    open();
    chat::PemmoModelPickerPill& pill = *input().modelPill();
    EXPECT_TRUE(pill.isVisible());
    EXPECT_FALSE(pill.isCodex());
    EXPECT_EQ(pill.effectiveModel(), manager->turns().defaultClaudeModel());
    EXPECT_EQ(pill.effortLabel(), QStringLiteral("Auto"));
    // The pill's help under the pointer names the provider the next message goes to.
    auto* tips = new design::TooltipLayer(design.context, panel.get());
    const auto helpUnderThePointer = [&] {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&pill, &leave);
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), pill.mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(&pill, &enter);
        return tips->request() ? tips->request()->label : QString();
    };
    EXPECT_EQ(helpUnderThePointer(), QStringLiteral("Pemmo runs on Claude. Model + effort apply on your next message."));

    std::unique_ptr<QMenu> menu(pill.buildMenu(nullptr));
    QStringList texts;
    QMenu* effort = nullptr;
    QAction* useCodex = nullptr;
    for (QAction* action : menu->actions()) {
        texts << (action->isSeparator() && action->text().isEmpty() ? QStringLiteral("-") : action->text());
        if (action->menu())
            effort = action->menu();
        if (action->text() == QLatin1String("Use Codex instead"))
            useCodex = action;
    }
    EXPECT_EQ(texts.first(), QStringLiteral("Claude"));
    ASSERT_TRUE(useCodex);
    EXPECT_FALSE(useCodex->isEnabled());
    if (PemmoModelChoice::takesAdaptiveThinking(pill.effectiveModel())) {
        ASSERT_TRUE(effort);
        QStringList efforts;
        for (QAction* action : effort->actions())
            efforts << action->text();
        EXPECT_EQ(efforts, (QStringList{"Auto", "Low", "Medium", "High", "Extra"}));
        effort->actions()[3]->trigger();
        EXPECT_EQ(preferences.string(chat::PemmoModelPickerPill::claudeEffortKey), QStringLiteral("high"));
        EXPECT_EQ(pill.effortLabel(), QStringLiteral("High"));
    }

    codexLogin = true;
    menu.reset(pill.buildMenu(nullptr));
    for (QAction* action : menu->actions())
        if (action->text() == QLatin1String("Use Codex instead")) {
            EXPECT_TRUE(action->isEnabled());
            action->trigger();
        }
    EXPECT_TRUE(pill.isCodex());
    EXPECT_EQ(pill.efforts(), PemmoRecommendedModels::standardCodexEfforts);
    EXPECT_EQ(helpUnderThePointer(),
        QStringLiteral("Pemmo runs on your ChatGPT subscription. Model + effort apply on your next message."));
    menu.reset(pill.buildMenu(nullptr));
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Codex · your subscription"));
    for (QAction* action : menu->actions())
        if (action->text() == QLatin1String("Use Claude instead"))
            action->trigger();
    EXPECT_EQ(preferences.string(chat::PemmoModelPickerPill::providerKey), QString());

    state->session().setPowerMode(false);
    EXPECT_FALSE(pill.isVisible());
}

// Every item of the model menu, opened by a click on the pill and clicked
// where it is drawn, for Claude and then for Codex: each effort (the
// submenu's title then names it), each model, and the switch between them.
TEST_F(ChatPanelTest, EveryItemOfTheModelMenuClickedDoesWhatItSays)
{
    state->session().setPowerMode(true);
    open();
    codexLogin = true;
    chat::PemmoModelPickerPill& pill = *input().modelPill();
    ASSERT_TRUE(PemmoModelChoice::takesAdaptiveThinking(pill.effectiveModel())) << "the default model takes an effort";
    using Pill = chat::PemmoModelPickerPill;
    const auto stored = [&](const QString& key, const QString& value) {
        return [&, key, value] { return preferences.string(key).value_or(QString()) == value; };
    };
    const auto effort = [&](const QString& key, const QString& value, const QString& name) {
        return [&, key, value, name] { return stored(key, value)() && pill.effortLabel() == name; };
    };
    struct Case {
        bool codex;
        QString path;
        std::function<bool()> done;
    };
    std::vector<Case> cases = {
        {false, "effortMenu ▸ High", effort(Pill::claudeEffortKey, "high", "High")},
        {false, "effortMenu ▸ Low", effort(Pill::claudeEffortKey, "low", "Low")},
        {false, "effortMenu ▸ Medium", effort(Pill::claudeEffortKey, "medium", "Medium")},
        {false, "effortMenu ▸ Auto", effort(Pill::claudeEffortKey, "", "Auto")},
        {false, "effortMenu ▸ Extra", effort(Pill::claudeEffortKey, "xhigh", "Extra")},
    };
    // A model chosen keeps the effort.
    for (const CatalogModel& model : ModelCatalog::fallbackClaude())
        cases.push_back({false, model.name, [&, id = model.id] {
            return stored(Pill::claudeModelKey, id)() && pill.effectiveModel() == id && stored(Pill::claudeEffortKey, "xhigh")();
        }});
    cases.push_back({false, "Use Codex instead", [&] { return pill.isCodex(); }});
    for (const auto& [path, value] : std::vector<std::pair<QString, QString>>{
             {"effortMenu ▸ High", "high"}, {"effortMenu ▸ Medium", "medium"}, {"effortMenu ▸ Extra", "xhigh"},
             {"effortMenu ▸ Low", "low"}})
        // An effort chosen pins the model in use.
        cases.push_back({true, path, [&, done = effort(PemmoRecommendedModels::codexEffortKey, value, Pill::effortName(value))] {
            return done() && preferences.boolean(PemmoRecommendedModels::pickedKey).value_or(false)
                && stored(PemmoRecommendedModels::codexModelKey, pill.effectiveModel())();
        }});
    cases.push_back({true, "Use Claude instead", [&] { return !pill.isCodex(); }});

    menuclicks::EveryItem claude(QStringLiteral("modelPickerMenu"));
    menuclicks::EveryItem codex(QStringLiteral("modelPickerMenu"));
    int oneEffortMenus = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        ASSERT_EQ(pill.isCodex(), c.codex);
        QTest::mouseClick(&pill, Qt::LeftButton, {}, pill.rect().center());
        ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        QMenu* menu = menuclicks::openMenu();
        // Haiku 4.5 thinks on a fixed budget: it has one effort only, so the
        // menu offers no Effort submenu and the pill says Auto.
        const bool oneEffort = !c.codex && pill.effectiveModel() == QStringLiteral("claude-haiku-4-5-20251001");
        oneEffortMenus += oneEffort ? 1 : 0;
        QAction* efforts = menuclicks::actionAt(menu, QStringLiteral("effortMenu"));
        EXPECT_EQ(efforts != nullptr, !oneEffort) << menuclicks::itemPaths(menu).join(" | ").toStdString();
        if (efforts) {
            EXPECT_EQ(efforts->text(), QStringLiteral("Effort · ") + pill.effortLabel()) << "the title names the effort";
        } else {
            EXPECT_EQ(pill.effortLabel(), QStringLiteral("Auto"));
        }
        ASSERT_FALSE(c.done()) << "done before the click";
        ASSERT_TRUE((c.codex ? codex : claude).choose(menu, c.path)) << menuclicks::itemPaths(menu).join(" | ").toStdString();
        EXPECT_TRUE(processEventsUntil([&] { return c.done(); }));
        EXPECT_TRUE(processEventsUntil([] { return !menuclicks::openMenu(); })) << "the menus close";
    }
    EXPECT_EQ(oneEffortMenus, 1) << "the menu opened once over Haiku 4.5";
}

// The model menu open through a switch of scheme, either way: the chosen
// model's and the chosen effort's checkmarks are drawn in the text colour of
// the scheme switched to, as in a menu opened in it.
TEST_F(ChatPanelTest, TheModelMenusCheckmarksFollowASchemeSwitchWhileItIsOpen)
{
    state->session().setPowerMode(true);
    open();
    chat::PemmoModelPickerPill& pill = *input().modelPill();
    ASSERT_TRUE(PemmoModelChoice::takesAdaptiveThinking(pill.effectiveModel())) << "the default model takes an effort";
    for (const auto& [from, to] : {std::pair{design::ColorScheme::Light, design::ColorScheme::Dark},
             std::pair{design::ColorScheme::Dark, design::ColorScheme::Light}}) {
        SCOPED_TRACE(to == design::ColorScheme::Dark ? "to dark" : "to light");
        design.context.setScheme(from);
        design::test::spin(30);
        QTest::mouseClick(&pill, Qt::LeftButton, {}, pill.rect().center());
        ASSERT_TRUE(processEventsUntil([] { return menuclicks::openMenu() != nullptr; }));
        QMenu* menu = menuclicks::named(menuclicks::openMenu(), QStringLiteral("modelPickerMenu"));
        ASSERT_TRUE(menu);
        design.context.setScheme(to);
        design::test::spin(30);
        const ThemePalette& roles = design.context.palette();
        const std::vector<QColor> inks{design::qtColor(roles.textPrimary.in(from == design::ColorScheme::Dark)),
            design::qtColor(roles.textPrimary.in(to == design::ColorScheme::Dark))};
        const auto checkmark = [&](QMenu* in, const QString& text) {
            QAction* action = menuclicks::actionAt(in, text);
            if (!action)
                return -2;
            const QImage drawn = in->grab().toImage();
            const QRect row = in->actionGeometry(action);
            return drawnSymbol(drawn, QRect(row.left(), row.top(), row.height() + 16, row.height()),
                QStringLiteral("checkmark"), 16, inks).colour;
        };
        QString chosen;
        for (const QAction* action : menu->actions())
            if (action->data().toString() == pill.effectiveModel())
                chosen = action->text();
        ASSERT_FALSE(chosen.isEmpty());
        EXPECT_EQ(checkmark(menu, chosen), 1) << "the chosen model";
        QAction* efforts = menuclicks::actionAt(menu, QStringLiteral("effortMenu"));
        ASSERT_TRUE(efforts && efforts->menu());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(efforts).center());
        ASSERT_TRUE(processEventsUntil([&] { return efforts->menu()->isVisible(); }));
        EXPECT_EQ(checkmark(efforts->menu(), pill.effortLabel()), 1) << "the chosen effort";
        efforts->menu()->close();
        menu->close();
        ASSERT_TRUE(processEventsUntil([] { return !menuclicks::openMenu(); }));
    }
}

// A model, effort or provider chosen elsewhere in the program (the settings
// window writes the same keys) shows in the pill without a click on it.
TEST_F(ChatPanelTest, TheModelPillFollowsAChoiceMadeElsewhere)
{
    utilities::ObservedPreferences& shared = preferences;
    QWidget window;
    auto* pill = new chat::PemmoModelPickerPill(shared, *manager, design.context, environment, &window);
    window.show();
    // The caption font, 4 points above and below.
    EXPECT_EQ(pill->font(), design::DSFont::caption());
    EXPECT_EQ(pill->sizeHint().height(), QFontMetrics(design::DSFont::caption()).height() + 8);
    EXPECT_FALSE(pill->isCodex());
    const QString before = pill->accessibleName();
    const int widthBefore = pill->sizeHint().width();

    // The settings window writes through the same shared store.
    shared.setValue(chat::PemmoModelPickerPill::providerKey, QStringLiteral("openai"));
    ASSERT_TRUE(processEventsUntil([&] { return pill->accessibleName() != before; }));
    EXPECT_TRUE(pill->isCodex());
    // Measured anew for the new labels (in the caption font two labels can
    // come out equally wide, so the width is read against its texts).
    const QFontMetrics caption(design::DSFont::caption());
    EXPECT_EQ(pill->sizeHint().width(),
        8 + caption.horizontalAdvance(pill->modelLabel()) + 4 + caption.horizontalAdvance(pill->effortLabel()) + 4 + 10 + 8)
        << "the pill is measured anew (" << widthBefore << " before)";

    const QString codex = pill->accessibleName();
    shared.setValue(PemmoRecommendedModels::codexEffortKey, QStringLiteral("high"));
    ASSERT_TRUE(processEventsUntil([&] { return pill->accessibleName() != codex; }));
    EXPECT_TRUE(pill->accessibleName().endsWith(pill->effortLabel()));
}

// --- The panel ---------------------------------------------------------------------------------------

// Into a task's session and back to the day's, the message field shows the
// session's placeholder on the screen, not only in its property.
TEST_F(ChatPanelTest, TheFieldShowsEachSessionsPlaceholderOnTheScreen)
{
    open();
    QPlainTextEdit* field = input().field();
    // What the screen holds where the field's text goes, against the field
    // drawn afresh.
    const auto onScreenAsDrawn = [&] {
        design::test::spin(50);
        QWidget* viewport = field->viewport();
        const QRect area(viewport->mapTo(viewport->window(), QPoint(0, 0)), viewport->size());
        const QImage onScreen = viewport->screen()
                                    ->grabWindow(viewport->window()->winId(), area.x(), area.y(), area.width(), area.height())
                                    .toImage()
                                    .convertToFormat(QImage::Format_RGB32);
        QImage drawn = viewport->window()->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        drawn.setDevicePixelRatio(onScreen.devicePixelRatio());
        return onScreen == drawn;
    };
    ASSERT_EQ(field->placeholderText(), QStringLiteral("Message Pemmo..."));
    EXPECT_TRUE(onScreenAsDrawn());
    const QStringList tasks = someTasks();
    state->selection().setSelectedTaskId(tasks[0]);
    ASSERT_TRUE(processEventsUntil([&] { return manager->contextTask().has_value(); }));
    ASSERT_EQ(field->placeholderText(), QStringLiteral("Ask about this task..."));
    EXPECT_TRUE(onScreenAsDrawn()) << "the day's placeholder is still on the screen";
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    ASSERT_EQ(manager->currentSession()->type, AISession::SessionType::ritual);
    ASSERT_EQ(field->placeholderText(), QStringLiteral("Message Pemmo..."));
    EXPECT_TRUE(onScreenAsDrawn()) << "the task's placeholder is still on the screen";
}

// A task's new session opens at its top, the task's card in sight, even
// when the card and the suggested chips are taller than the panel; with
// nothing said there is no end to go down to, so no "↓" lies over a chip.
TEST_F(ChatPanelTest, ATaskSessionOpensAtItsCardAndNoScrollButtonCoversTheChips)
{
    open(420, 300);
    const QStringList tasks = someTasks();
    state->selection().setSelectedTaskId(tasks[0]);
    ASSERT_TRUE(processEventsUntil([&] { return manager->contextTask().has_value(); }));
    ASSERT_TRUE(manager->messages().isEmpty());
    design::test::spin(400);  // the session's landing scrolls
    QScrollArea* scroll = list().scrollArea();
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0) << "the session is taller than the panel";
    QWidget* card = list().taskCard();
    ASSERT_TRUE(card->isVisible());
    const QPoint top = card->mapTo(scroll->viewport(), QPoint(0, 0));
    EXPECT_GE(top.y(), 0);
    EXPECT_LT(top.y() + 20, scroll->viewport()->height()) << "the card's title is in sight";
    EXPECT_FALSE(list().scrollToBottomButton()->isVisible());
    // Scrolling down to the chips and back up shows no button either.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    design::test::spin(20);
    EXPECT_FALSE(list().scrollToBottomButton()->isVisible());
}

TEST_F(ChatPanelTest, TheHeaderNamesTheSessionAndSwitchesWithTheSelection)
{
    open();
    EXPECT_EQ(panel->headerTitle(), QStringLiteral("Pemmo"));
    EXPECT_TRUE(panel->taskDetailsButton()->isHidden());
    EXPECT_TRUE(panel->taskActionsButton()->isHidden());
    EXPECT_EQ(panel->closeButton()->accessibleName(), QStringLiteral("Close Pemmo"));
    EXPECT_EQ(panel->newConversationButton()->accessibleName(), QStringLiteral("New conversation"));
    EXPECT_EQ(input().sendButton()->accessibleName(), QStringLiteral("Send message"));
    EXPECT_EQ(input().field()->placeholderText(), QStringLiteral("Message Pemmo..."));

    QTest::mouseClick(panel->newConversationButton(), Qt::LeftButton);
    EXPECT_EQ(manager->currentSession()->type, AISession::SessionType::conversation);
    EXPECT_EQ(panel->headerTitle(), QStringLiteral("New Conversation"));

    const QStringList tasks = someTasks();
    type(QStringLiteral("draft"));
    state->selection().setSelectedTaskId(tasks[0]);
    EXPECT_TRUE(input().text().isEmpty());
    EXPECT_EQ(manager->currentSession()->taskId, tasks[0]);
    ASSERT_TRUE(processEventsUntil([&] { return manager->contextTask().has_value(); }));
    EXPECT_EQ(panel->headerTitle(), QStringLiteral("Task: ") + manager->contextTask()->title);
    EXPECT_FALSE(panel->taskDetailsButton()->isHidden());
    EXPECT_FALSE(panel->taskActionsButton()->isHidden());
    EXPECT_EQ(panel->closeButton()->accessibleName(), QStringLiteral("Deselect task"));
    EXPECT_EQ(panel->taskActionsButton()->accessibleName(), QStringLiteral("Task actions"));
    EXPECT_EQ(panel->taskDetailsButton()->accessibleName(), QStringLiteral("Switch to task detail"));
    {
        // Each header button's help, under the pointer.
        auto* tips = new design::TooltipLayer(design.context, panel.get());
        const auto help = [&](QWidget* button) {
            QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), button->mapToGlobal(QPointF(2, 2)));
            QCoreApplication::sendEvent(button, &enter);
            const QString label = tips->request() ? tips->request()->label : QString();
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
            return label;
        };
        EXPECT_EQ(help(panel->sessionButton()), QStringLiteral("Switch Session"));
        EXPECT_EQ(help(panel->newConversationButton()), QStringLiteral("New Conversation"));
        EXPECT_EQ(help(panel->taskDetailsButton()), QStringLiteral("Task Details"));
        EXPECT_EQ(help(panel->taskActionsButton()), QStringLiteral("More Actions"));
    }
    EXPECT_EQ(input().field()->placeholderText(), QStringLiteral("Ask about this task..."));
    EXPECT_TRUE(list().taskCard()->isVisible());
    EXPECT_EQ(list().taskCard()->titleText(), manager->contextTask()->title);
    {
        // The status icon stands centred on the title beside it.
        auto* status = list().taskCard()->findChild<QWidget*>(QStringLiteral("status"));
        auto* title = list().taskCard()->findChild<QWidget*>(QStringLiteral("title"));
        ASSERT_TRUE(status && title);
        EXPECT_TRUE(processEventsUntil([&] {
            return std::abs(status->geometry().center().y() - title->geometry().center().y()) <= 1 && status->y() > 0;
        })) << status->geometry().center().y() << " beside " << title->geometry().center().y();
    }

    // The task actions menu is the task menus' full layout; its When item opens the panel's picker.
    std::unique_ptr<QMenu> menu(panel->buildTaskMenu(nullptr));
    ASSERT_TRUE(menu);
    QAction* when = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QStringLiteral("When")))
            when = action;
    ASSERT_TRUE(when);
    when->trigger();
    EXPECT_EQ(panel->presentedPicker(), chat::PemmoPanelView::Picker::Schedule);

    // A picker request opens the picker on the task actions button.
    state->menus().setTriggerMovePicker(true);
    EXPECT_FALSE(state->menus().triggerMovePicker());
    EXPECT_EQ(panel->presentedPicker(), chat::PemmoPanelView::Picker::Move);

    type(QStringLiteral("draft"));
    QTest::mouseClick(panel->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(state->selection().selectedTaskId());
    EXPECT_EQ(manager->currentSession()->type, AISession::SessionType::ritual);
    EXPECT_TRUE(input().text().isEmpty());

    // With no task selected a picker request stays raised.
    state->menus().setTriggerMovePicker(true);
    EXPECT_TRUE(state->menus().triggerMovePicker());

    // A task session whose task is gone is headed by its stored name, or
    // "Task Session" without one.
    for (const auto& [id, name, title] : {std::tuple{"s-named", std::optional<QString>("Invoice questions"), "Invoice questions"},
             std::tuple{"s-unnamed", std::optional<QString>(), "Task Session"}}) {
        AISession orphan;
        orphan.id = QString::fromLatin1(id);
        orphan.type = AISession::SessionType::task;
        orphan.taskId = QStringLiteral("gone");
        orphan.name = name;
        orphan.createdAt = orphan.updatedAt = QDateTime::currentDateTimeUtc();
        state->db().dbWriter().write([&](Database& db) { wendril::Records::save(db, orphan); });
        manager->loadSession(orphan.id);
        ASSERT_TRUE(processEventsUntil([&] { return manager->currentSession() && manager->currentSession()->id == orphan.id; }));
        EXPECT_FALSE(manager->contextTask());
        EXPECT_EQ(panel->headerTitle(), QString::fromLatin1(title));
    }
}

// The task card names the task's home as the sidebar lists it now and its
// day from the active day, while the panel stays open: a pillar renamed
// beside it, and the day that turns, show on the card at once.
TEST_F(ChatPanelTest, TheTaskCardFollowsARenamedPillarAndTheTurnOfTheDay)
{
    insert(pillar(QStringLiteral("work"), QStringLiteral("Work"), 5));
    WendrilTask report = task(QStringLiteral("report"), QStringLiteral("Write the report"));
    report.parentableId = QStringLiteral("work");
    report.parentableType = QStringLiteral("Folder");
    report.plannedAt = utc(2026, 3, 10, 12, 0, 0);
    insert(report);
    ASSERT_TRUE(processEventsUntil([&] {
        const auto& folders = state->sidebarVM().folders();
        return std::any_of(folders.begin(), folders.end(), [](const Folder& f) { return f.id == QStringLiteral("work"); });
    }));
    open();
    state->selection().setSelectedTaskId(QStringLiteral("report"));
    ASSERT_TRUE(processEventsUntil([&] { return manager->contextTask().has_value(); }));
    chat::TaskContextCard* card = list().taskCard();
    const auto shown = [&](const char* name) -> QString {
        auto* label = card->findChild<QWidget*>(QString::fromLatin1(name));
        QAccessibleInterface* read = label ? QAccessible::queryAccessibleInterface(label) : nullptr;
        return read ? read->text(QAccessible::Name) : QString();
    };
    const auto dates = [&] {
        QStringList texts;
        for (QWidget* label : card->findChildren<QLabel*>())
            if (label->objectName().isEmpty())
                texts << QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
        return texts;
    };
    ASSERT_TRUE(processEventsUntil([&] { return shown("home") == QStringLiteral("Work"); })) << shown("home").toStdString();
    EXPECT_TRUE(dates().contains(QStringLiteral("Today"))) << dates().join(", ").toStdString();

    ASSERT_FALSE(state->folderStore().renameFolder(QStringLiteral("work"), QStringLiteral("Job")));
    EXPECT_TRUE(processEventsUntil([&] { return shown("home") == QStringLiteral("Job"); }))
        << "the card still says " << shown("home").toStdString();

    clock.set(utc(2026, 3, 11, 9, 0, 0));
    state->dayChange().dayDidChange();
    EXPECT_TRUE(processEventsUntil([&] { return dates().contains(QStringLiteral("Yesterday")); }))
        << dates().join(", ").toStdString();
    EXPECT_EQ(shown("home"), QStringLiteral("Job"));
}

// Every item of the task actions menu, opened by a click on the header's
// button in a task's session and clicked where it is drawn: the panel's own
// pickers for When, Move and Deadline, the rest as the full task menu does.
TEST_F(ChatPanelTest, EveryItemOfTheTaskActionsMenuClickedDoesWhatItSays)
{
    open();
    using Picker = chat::PemmoPanelView::Picker;
    const auto picker = [&](const QString& path) -> std::function<bool(const QString&)> {
        const Picker which = path == QStringLiteral("When...") ? Picker::Schedule
            : path == QStringLiteral("Move...")                 ? Picker::Move
                                                                : Picker::Deadline;
        return [&, which](const QString&) { return panel->presentedPicker() == which; };
    };
    const auto copiedTitle = [&](const QString& title) { return copied == QStringList{title}; };
    menuclicks::EveryItem every(QStringLiteral("pemmoTaskActionsMenu"));
    taskmenus::clickEach(every, *state, design.context, taskmenus::fullCases(*state, picker, copiedTitle),
        [&](const QString& id) -> QMenu* {
            // A picker the last case opened closes first.
            for (QWidget* window : QApplication::topLevelWidgets())
                if (qobject_cast<design::Popover*>(window) && window->isVisible())
                    window->close();
            if (!processEventsUntil([&] { return !panel->presentedPicker(); }))
                return nullptr;
            copied.clear();
            WendrilTask later = task(id, QStringLiteral("Title of ") + id);
            later.plannedAt = taskmenus::today(*state).addDays(2);
            insert(later);
            state->selection().setSelectedTaskId(id);
            if (!processEventsUntil([&] {
                    return manager->contextTask() && manager->contextTask()->id == id && panel->taskActionsButton()->isVisible();
                }))
                return nullptr;
            QAbstractButton* button = panel->taskActionsButton();
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            processEventsUntil([] { return menuclicks::openMenu() != nullptr; });
            return menuclicks::openMenu();
        });
}

TEST_F(ChatPanelTest, APickerRequestWithoutTheTaskMenuIsDropped)
{
    const QStringList tasks = someTasks();
    state->selection().setSelectedTaskId(tasks[0]);
    open();
    manager->createConversationSession();
    state->menus().setTriggerDeadlinePicker(true);
    EXPECT_FALSE(state->menus().triggerDeadlinePicker());
    EXPECT_FALSE(panel->presentedPicker());
}

TEST_F(ChatPanelTest, TheComposerFocusRequestFocusesTheField)
{
    state->sidebar().setTriggerFocusPemmoComposer(true);
    open();
    EXPECT_FALSE(state->sidebar().triggerFocusPemmoComposer());
    panel->activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return input().field()->hasFocus() || QApplication::focusWidget() == input().field(); }));
}

// The panel is kept while it is off screen. Coming back it keeps what was
// typed but none of its undo steps, chooses its session again and takes a
// focus request raised while it was away.
TEST_F(ChatPanelTest, EachAppearanceChoosesTheSessionAndTakesTheFocusRequest)
{
    // In a window, as the panel card holds it.
    QWidget host;
    host.resize(420, 640);
    panel = std::make_unique<chat::PemmoPanelView>(window::pemmoPanelSources(*state), *manager, design.context,
        environment, &host);
    panel->resize(host.size());
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    ASSERT_EQ(manager->currentSession()->type, AISession::SessionType::ritual);
    type(QStringLiteral("half a thought"));
    ASSERT_TRUE(input().field()->document()->isUndoAvailable());
    panel->hide();  // as the panel card does when the panel closes
    panel->show();
    EXPECT_EQ(input().text(), QStringLiteral("half a thought"));
    EXPECT_FALSE(input().field()->document()->isUndoAvailable()) << "its undo steps went as it disappeared";

    panel->hide();
    manager->loadOrCreateTaskSession(someTasks()[0]);
    ASSERT_EQ(manager->currentSession()->type, AISession::SessionType::task);
    state->sidebar().setTriggerFocusPemmoComposer(true);
    EXPECT_TRUE(state->sidebar().triggerFocusPemmoComposer()) << "the request waits for the panel";

    panel->show();
    EXPECT_EQ(manager->currentSession()->type, AISession::SessionType::ritual) << "no task selected: the day's ritual";
    EXPECT_EQ(panel->headerTitle(), QStringLiteral("Pemmo"));
    EXPECT_FALSE(state->sidebar().triggerFocusPemmoComposer());
    EXPECT_TRUE(processEventsUntil([&] { return input().field()->hasFocus(); }));
    panel.reset();  // before its window
}

// With no session (the session could not be opened) the title follows the
// selection.
TEST_F(ChatPanelTest, WithNoSessionTheTitleFollowsTheSelection)
{
    const QStringList tasks = someTasks();
    state->db().dbWriter().write([](Database& db) {
        db.execute(QStringLiteral("CREATE TRIGGER refuse_sessions BEFORE INSERT ON ai_session "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    });
    open();
    ASSERT_FALSE(manager->currentSession());
    EXPECT_EQ(panel->sessionButton()->text(), QStringLiteral("Pemmo"));
    state->selection().setSelectedTaskId(tasks[0]);
    ASSERT_FALSE(manager->currentSession());
    EXPECT_EQ(panel->sessionButton()->text(), QStringLiteral("Task Session"));
    state->selection().deselectTask();
    EXPECT_EQ(panel->sessionButton()->text(), QStringLiteral("Pemmo"));
}

TEST(ChatSymbols, EveryNameTheChatDrawsIsBundled)
{
    for (const char* name : {"arrow.up", "stop.fill", "arrow.down", "sparkle", "square.and.pencil", "doc.text",
             "doc.on.doc", "checkmark", "brain", "chevron.up.chevron.down", "chevron.down", "chevron.right", "ellipsis",
             "xmark", "cloud.slash", "exclamationmark.triangle.fill", "circle", "checkmark.circle.fill", "calendar",
             "archivebox.fill", "flag.fill"})
        EXPECT_TRUE(design::Symbols::exists(QString::fromLatin1(name))) << name;
}

}  // namespace
}  // namespace wendril::test

namespace wendril::test {
namespace {

// The task card's deadline the day before, on and after today: the flag and
// its date red only once the day has gone, read where they are drawn.
TEST_F(ChatPanelTest, TheTaskCardsDeadlineTurnsRedOnlyAfterItsDay)
{
    const ThemePalette& palette = design.context.palette();
    const auto colour = [&](const auto& role) { return design.context.color(role); };
    struct Case {
        const char* name;
        QDateTime due;
        bool overdue;
    };
    const Case cases[] = {{"yesterday", utc(2026, 3, 9, 0, 0, 0), true}, {"today", utc(2026, 3, 10, 0, 0, 0), false},
        {"tomorrow", utc(2026, 3, 11, 0, 0, 0), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chat::TaskContextCard card(design.context, state->sidebarVM(), state->db(), state->clock(), state->calendarSource());
        WendrilTask t = task("card", "Send the invoice");
        t.dueAt = c.due;
        card.setTask(t);
        card.resize(360, card.sizeHint().height());
        design::SymbolView* flag = nullptr;
        for (design::SymbolView* symbol : card.findChildren<design::SymbolView*>())
            if (symbol->symbol() == QStringLiteral("flag.fill"))
                flag = symbol;
        ASSERT_TRUE(flag);
        const QImage drawnFlag = flag->grab().toImage();
        EXPECT_EQ(drawnIn(drawnFlag, drawnFlag.rect(), {colour(palette.accentDanger), colour(palette.textTertiary)}),
            c.overdue ? 0 : 1)
            << "the flag: 0 red, 1 quiet";
        ASSERT_EQ(card.dateTexts().size(), 1);
        QLabel* date = nullptr;
        for (QLabel* label : card.findChildren<QLabel*>())
            if (label->text() == card.dateTexts().front())
                date = label;
        ASSERT_TRUE(date);
        const QImage drawnDate = date->grab().toImage();
        EXPECT_EQ(drawnIn(drawnDate, drawnDate.rect(), {colour(palette.dangerText), colour(palette.textTertiary)}),
            c.overdue ? 0 : 1)
            << "the date: 0 red, 1 quiet";
    }
}

// The task card's first date: the planned day when there is one, even for a
// task also in Someday; "Someday" only without a planned day; else none.
TEST_F(ChatPanelTest, TheTaskCardShowsThePlannedDayOverSomeday)
{
    struct Case {
        const char* name;
        std::optional<QDateTime> planned;
        bool someday;
        QStringList dates;
        const char* symbol;
    };
    const Case cases[] = {{"planned and in Someday", utc(2026, 3, 11, 12, 0, 0), true, {"Tomorrow"}, "calendar"},
        {"in Someday alone", std::nullopt, true, {"Someday"}, "archivebox.fill"},
        {"neither", std::nullopt, false, {}, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chat::TaskContextCard card(design.context, state->sidebarVM(), state->db(), state->clock(), state->calendarSource());
        WendrilTask t = task("card", "Send the invoice");
        t.plannedAt = c.planned;
        t.someday = c.someday;
        card.setTask(t);
        card.resize(360, card.sizeHint().height());
        card.show();
        design::test::spin(10);
        QStringList shown = design::test::drawnTexts(&card);
        shown.removeAll(QStringLiteral("Send the invoice"));
        EXPECT_EQ(shown, c.dates);
        QStringList symbols;
        for (design::SymbolView* symbol : card.findChildren<design::SymbolView*>())
            if (symbol->isVisibleTo(&card) && (symbol->symbol() == "calendar" || symbol->symbol() == "archivebox.fill"))
                symbols << symbol->symbol();
        EXPECT_EQ(symbols, c.symbol ? QStringList{QString::fromLatin1(c.symbol)} : QStringList{});
    }
}

// At one in the night the planner's day is still the day before: the
// card names a planned day from that day, not from the calendar's.
TEST_F(ChatPanelTest, TheTaskCardNamesPlannedDaysFromThePlannersDayAtNight)
{
    const FixedClock night(utc(2026, 3, 10, 1, 0, 0));
    struct Case {
        const char* name;
        QDateTime planned;
        QString shown;
    };
    const Case cases[] = {{"the calendar's day before yesterday", utc(2026, 3, 8, 0, 0, 0), "Yesterday"},
        {"the calendar's yesterday", utc(2026, 3, 9, 0, 0, 0), "Today"},
        {"the calendar's today", utc(2026, 3, 10, 0, 0, 0), "Tomorrow"},
        {"the calendar's tomorrow", utc(2026, 3, 11, 0, 0, 0), "Mar 11"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chat::TaskContextCard card(design.context, state->sidebarVM(), state->db(), night, state->calendarSource());
        WendrilTask t = task("card", "Send the invoice");
        t.plannedAt = c.planned;
        card.setTask(t);
        card.resize(360, card.sizeHint().height());
        card.show();
        design::test::spin(10);
        EXPECT_EQ(design::test::drawnTexts(&card), (QStringList{"Send the invoice", c.shown}));
    }
}

// The card's texts as drawn, for a task's home, title and notes: the
// pillar's or project's name found in the sidebar first, then in the
// database; "Project" for a home found nowhere; no line for the Inbox;
// "Untitled" for an empty title; notes shown unless they are empty, blanks
// included.
TEST_F(ChatPanelTest, TheTaskCardNamesTheTasksHomeAndFallsBackToProject)
{
    const std::vector<Folder>& folders = state->sidebarVM().folders();
    ASSERT_FALSE(folders.empty());
    const Folder& pillar = folders.front();
    const Folder* withProject = nullptr;
    for (const Folder& folder : folders)
        if (!withProject && folder.projects && !folder.projects->empty())
            withProject = &folder;
    ASSERT_TRUE(withProject) << "the sample data has a project under a pillar";
    const Project& listed = withProject->projects->front();
    Project loose = project("loose", std::nullopt);
    loose.name = QStringLiteral("Errands");
    insert(loose);

    struct Case {
        const char* name;
        std::optional<QString> home;
        QString title;
        std::optional<QString> notes;
        QStringList drawn;
        bool notesLine = false;
    };
    const Case cases[] = {
        {"an Inbox task", std::nullopt, "Send the invoice", std::nullopt, {"Send the invoice"}},
        {"an empty home id", QString(), "Send the invoice", std::nullopt, {"Send the invoice"}},
        {"a pillar", pillar.id, "Send the invoice", std::nullopt, {"Send the invoice", pillar.name}},
        {"a project under a pillar", listed.id, "Send the invoice", std::nullopt, {"Send the invoice", listed.name}},
        {"a project under no pillar", QStringLiteral("loose"), "Send the invoice", std::nullopt,
            {"Send the invoice", "Errands"}},
        {"a home found nowhere", QStringLiteral("gone"), "Send the invoice", std::nullopt,
            {"Send the invoice", "Project"}},
        {"an empty title", std::nullopt, QString(), std::nullopt, {"Untitled"}},
        {"notes of blanks", std::nullopt, "Send the invoice", QStringLiteral("   "), {"Send the invoice"}, true},
        {"empty notes", std::nullopt, "Send the invoice", QString(), {"Send the invoice"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chat::TaskContextCard card(design.context, state->sidebarVM(), state->db(), state->clock(), state->calendarSource());
        WendrilTask t = task("card", c.title);
        t.parentableId = c.home;
        t.parentableType = c.home ? std::optional<QString>(QStringLiteral("Project")) : std::nullopt;
        t.description = c.notes;
        card.setTask(t);
        card.resize(360, card.sizeHint().height());
        card.show();
        design::test::spin(10);
        EXPECT_EQ(design::test::drawnTexts(&card), c.drawn);
        // Blank notes still take their line under the dates.
        const QWidget* notes = card.findChild<QWidget*>(QStringLiteral("notes"));
        EXPECT_EQ(notes && notes->isVisibleTo(&card) && notes->height() > 0, c.notesLine);
    }
}

// A scheme changed while they show: the thinking block's title and the task
// card's dates are drawn in the new scheme's tertiary text, not the old's.
TEST_F(ChatPanelTest, TheThinkingTitleAndTheTaskCardsDatesFollowASchemeChange)
{
    const ThemePalette& palette = design.context.palette();
    for (const bool toDark : {true, false}) {
        SCOPED_TRACE(toDark ? "light to dark" : "dark to light");
        design.context.setScheme(toDark ? design::ColorScheme::Light : design::ColorScheme::Dark);
        const AIMessage reply = assistantReply(QStringLiteral("Answer"));
        chat::PemmoMessageBubble bubble(design.context, reply, std::nullopt, QStringLiteral("hmm"), [](const QUrl&) {});
        bubble.show();
        chat::TaskContextCard card(design.context, state->sidebarVM(), state->db(), state->clock(), state->calendarSource());
        WendrilTask t = task("card", "Send the invoice");
        t.plannedAt = utc(2026, 3, 12, 0, 0, 0);
        card.setTask(t);
        card.resize(360, card.sizeHint().height());
        card.show();
        design.context.setScheme(toDark ? design::ColorScheme::Dark : design::ColorScheme::Light);
        const std::vector<QColor> inks{design.context.color(palette.textTertiary.in(toDark)),
            design.context.color(palette.textTertiary.in(!toDark))};
        const auto drawn = [&](QWidget* holder, const QString& text) {
            for (QLabel* label : holder->findChildren<QLabel*>()) {
                if (label->text() == text) {
                    const QImage image = label->grab().toImage();
                    return drawnIn(image, image.rect(), inks);
                }
            }
            return -1;
        };
        EXPECT_EQ(drawn(&bubble, QStringLiteral("Pemmo's thinking")), 0) << "the title: 0 the new scheme's, 1 the old";
        ASSERT_EQ(card.dateTexts().size(), 1);
        EXPECT_EQ(drawn(&card, card.dateTexts().front()), 0) << "the date: 0 the new scheme's, 1 the old";
    }
}

// The panel draws no ground of its own: the message list leaves the card's
// colour showing; the task card is a stroke only, clipped to its shape so
// that only the stroke's inner half shows.
TEST_F(ChatPanelTest, TheListAndTheTaskCardDrawNoGroundOfTheirOwn)
{
    // What the widget and its children draw, on nothing.
    const auto drawnAlone = [](QWidget* widget) {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    open(420, 640);
    const QImage list = drawnAlone(panel->messageList());
    const QPoint empty(4, list.height() / 2);
    EXPECT_EQ(list.pixelColor(empty).alpha(), 0) << "the list filled its ground: " << list.pixelColor(empty).name().toStdString();

    for (design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        design.context.setScheme(scheme);
        QWidget holder;
        auto* card = new chat::TaskContextCard(
            design.context, state->sidebarVM(), state->db(), state->clock(), state->calendarSource(), &holder);
        card->setTask(task("card", "Send the invoice"));
        card->resize(360, card->sizeHint().height());
        holder.resize(card->size());
        const QImage drawn = drawnAlone(card);
        const double stroke = design.context.color(design.context.palette().borderSubtle).alphaF();
        const int middle = (drawn.height() - 8) / 2;
        const auto alpha = [&](int x, int y) { return drawn.pixelColor(x, y).alphaF(); };
        EXPECT_NEAR(alpha(0, middle), stroke / 2, stroke / 5) << "the left edge: half the stroke";
        EXPECT_NEAR(alpha(drawn.width() - 1, middle), stroke / 2, stroke / 5) << "the right edge";
        EXPECT_NEAR(alpha(drawn.width() / 2, 0), stroke / 2, stroke / 5) << "the top edge";
        EXPECT_EQ(drawn.pixelColor(1, middle).alpha(), 0) << "no fill inside";
    }
}

// Each item of a reply's menu, opened by a right-click on the reply and
// clicked where it is drawn: Select All selects the whole reply, then Copy
// (offered only over a selection) puts it on the clipboard.
TEST_F(ChatPanelTest, EveryItemOfTheReplysMenuClickedDoesWhatItSays)
{
    const AIMessage reply = assistantReply(QStringLiteral("Plan the **week** first.\n\n- Gym\n- Rest"));
    chat::PemmoMessageBubble bubble(design.context, reply, std::nullopt, std::nullopt, [](const QUrl&) {});
    bubble.resize(400, 200);
    bubble.show();
    chat::MarkdownView* view = bubble.markdownView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(processEventsUntil([&] { return view->isVisible() && view->height() > 0; }));
    menuclicks::EveryItem every(QStringLiteral("replyTextMenu"));
    // The menu runs a loop of its own: the item is clicked from inside it.
    const auto choose = [&](const QString& item) {
        bool chosen = false;
        QTimer::singleShot(0, view, [&] {
            if (processEventsUntil([] { return menuclicks::openMenu() != nullptr; }))
                chosen = every.choose(menuclicks::openMenu(), item) != nullptr;
            if (QMenu* left = menuclicks::openMenu(); left && !chosen)
                left->close();
        });
        menuclicks::rightClick(view);
        return chosen;
    };
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    ASSERT_TRUE(view->selectedText().isEmpty());
    ASSERT_TRUE(choose(QStringLiteral("Select All")));
    EXPECT_TRUE(view->selectedText().contains(QStringLiteral("Plan the week first.")));
    EXPECT_TRUE(view->selectedText().contains(QStringLiteral("Rest")));
    ASSERT_TRUE(choose(QStringLiteral("Copy")));
    EXPECT_EQ(QApplication::clipboard()->text(), view->selectedText());
}

}  // namespace
}  // namespace wendril::test
