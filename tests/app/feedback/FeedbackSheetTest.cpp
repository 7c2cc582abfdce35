/*
 * Drives the feedback sheet as a user or a screen reader would, against a fake backend. A test
 * usually builds the fixture, sets a route that decides the answer, enters text, sends, and runs
 * the event loop until the sheet stops sending or the thanks callback fires. It then checks the
 * posted request, the error line and announcements, and whether the sheet is still open. Other
 * tests grab the sheet and compare drawn colours with the palette in the light and dark schemes.
 * The route must be set before sending, since it supplies the reply.
 */
#include "feedback/FeedbackSheet.h"

#include "api/ClosedNetwork.h"

#include "app/design/DesignFakes.h"
#include "app/design/ScreenshotPixels.h"
#include "design/Controls.h"
#include "design/DesignContext.h"
#include "support/EngineFixture.h"
#include "support/SyncFixtures.h"
#include "support/TestValues.h"
#include "support/AccessibleTree.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace wendril::feedback {
namespace {

using design::test::Design;
using wendril::test::accessible;

// The members are built in this order and destroyed in reverse. The sheet comes last because it is
// given the design, the submitter and the clock, and its callback writes to thanked; all of them
// must outlive it. The callback captures this, so a fixture must stay where it was built.
struct SheetFixture {
    wendril::test::EngineFixture<> engine;
    Design design;
    // A fixed time keeps anything the sheet derives from the clock the same in every run.
    FixedClock clock{wendril::test::utc(2026, 3, 10, 12, 0, 0)};
    FeedbackSubmitter submitter{engine.api, *engine.engine, nullptr, {"1.4", "210", "Linux 6.1", QString()}};
    QStringList thanked;
    std::unique_ptr<FeedbackSheet> sheet = std::make_unique<FeedbackSheet>(
        design.context, submitter, clock, [this](const QString& text) { thanked << text; });

    SheetFixture() { sheet->show(); }

    // Filters out requests that the engine makes for other reasons, so counts and bodies are of
    // feedback alone.
    QList<wendril::test::RecordedRequest> posted() const
    {
        QList<wendril::test::RecordedRequest> found;
        for (const wendril::test::RecordedRequest& request : engine.backend.requests())
            if (request.path == "/api/v1/feedback")
                found << request;
        return found;
    }
};

// Finds a button by its exact text and returns null if there is none, so callers assert before
// using it.
QToolButton* toolButton(FeedbackSheet& sheet, const QString& text)
{
    for (QToolButton* button : sheet.findChildren<QToolButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Through a screen reader: the categories are one of several, "Idea" chosen
// by its accessible action is what is sent, and the diagnostics disclosure
// says whether it is open and opens by its press.
TEST(FeedbackSheet, ACategoryChosenByItsAccessibleActionIsSentAndTheDisclosureSaysIfItIsOpen)
{
    SheetFixture f;
    f.engine.backend.route("POST", "/api/v1/feedback",
        wendril::test::FakeResponse::json(201, wendril::test::object(R"({"data":{"id":"fb-1","category":"idea","body":"x"}})")));
    QToolButton* bug = toolButton(*f.sheet, QStringLiteral("Bug"));
    QToolButton* idea = toolButton(*f.sheet, QStringLiteral("Idea"));
    QToolButton* disclosure = toolButton(*f.sheet, QStringLiteral("Included diagnostics"));
    ASSERT_TRUE(bug && idea && disclosure);
    EXPECT_EQ(accessible(idea)->role(), QAccessible::RadioButton);
    EXPECT_TRUE(accessible(bug)->state().checked);
    // Goes through the accessible action instead of a click, so choosing must work without the
    // mouse and must also clear the category chosen before.
    accessible(idea)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(accessible(idea)->state().checked);
    EXPECT_FALSE(accessible(bug)->state().checked);

    QAccessibleInterface* diagnostics = accessible(disclosure);
    EXPECT_EQ(diagnostics->role(), QAccessible::Button);
    EXPECT_TRUE(diagnostics->state().expandable);
    EXPECT_TRUE(diagnostics->state().collapsed);
    // Underneath this is a checkable button, as other tests read isChecked from it. A screen
    // reader has to hear expanded or collapsed instead of checked.
    EXPECT_FALSE(diagnostics->state().checkable);
    diagnostics->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(diagnostics->state().expanded);
    EXPECT_FALSE(diagnostics->state().collapsed);

    f.sheet->editor()->setPlainText(QStringLiteral("Sort by week"));
    QTest::mouseClick(f.sheet->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(wendril::test::processEventsUntil([&] { return !f.thanked.isEmpty(); }));
    ASSERT_EQ(f.posted().size(), 1);
    // Checks the request, not the reply: the canned answer says "idea" whatever was sent.
    EXPECT_EQ(f.posted().front().jsonBody().toObject()["category"].toString(), QStringLiteral("idea"));
}

TEST(FeedbackSheet, SendWaitsForTextThatIsMoreThanBlanks)
{
    SheetFixture f;
    // The segments sit in a group named for its hidden title.
    QToolButton* bug = nullptr;
    for (QToolButton* segment : f.sheet->findChildren<QToolButton*>())
        if (segment->text() == QStringLiteral("Bug"))
            bug = segment;
    ASSERT_TRUE(bug);
    // Reached as the segment's parent, which is the way a screen reader comes to the group's name.
    QAccessibleInterface* group = accessible(bug)->parent();
    EXPECT_EQ(group->text(QAccessible::Name), QStringLiteral("Category"));
    EXPECT_EQ(group->childCount(), 3);
    EXPECT_FALSE(f.sheet->sendButton()->isEnabled());
    // Typed key by key, so the button's state is updated by real edits. A space, a break and a
    // space make three characters but no text.
    QTest::keyClick(f.sheet->editor(), Qt::Key_Space);
    QTest::keyClick(f.sheet->editor(), Qt::Key_Return);
    QTest::keyClick(f.sheet->editor(), Qt::Key_Space);
    EXPECT_EQ(f.sheet->bodyText(), QStringLiteral(" \n "));
    EXPECT_FALSE(f.sheet->sendButton()->isEnabled());
    // The shortcut does not go through the disabled button, so it needs to refuse blank text by
    // itself.
    QTest::keyClick(f.sheet->editor(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_FALSE(f.sheet->isSending());
    EXPECT_TRUE(f.posted().isEmpty());
    QTest::keyClicks(f.sheet->editor(), QStringLiteral("It froze"));
    EXPECT_TRUE(f.sheet->sendButton()->isEnabled());
}

// Return on a category or on the diagnostics disclosure presses no button:
// the sheet stays open with the text typed, also once the keyboard has been
// on Cancel (the category chosen is the group's one Tab stop). Escape is
// Cancel's key and Ctrl+Return Send's.
TEST(FeedbackSheet, ReturnOnAChoiceKeepsTheSheetAndTheText)
{
    // Accepts null, because no widget may have the focus while the keyboard walks through the
    // sheet.
    const auto readName = [](QWidget* widget) {
        QAccessibleInterface* read = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return read ? read->text(QAccessible::Name) : QString();
    };
    const struct {
        const char* control;
        bool afterCancel;
    } cases[] = {
        {"Bug", false},
        {"Included diagnostics", false},
        {"Bug", true},
        {"Included diagnostics", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.control) + (test.afterCancel ? " after Cancel had the keyboard" : ""));
        // A fresh sheet for each case, since the last step closes it.
        SheetFixture f;
        QApplication::setActiveWindow(f.sheet.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.sheet.get()));
        // The editor must have the keyboard as soon as the sheet is active, without a click.
        ASSERT_EQ(QApplication::focusWidget(), f.sheet->editor());
        QTest::keyClicks(f.sheet->editor(), QStringLiteral("It froze"));
        // The keys walk the sheet: Tab on to the control (to Cancel first,
        // and round from there).
        const auto walkTo = [&](const QString& name, bool forward) {
            // Twelve steps are the limit, so a control that Tab cannot reach fails the test
            // instead of looping forever.
            for (int step = 0; step < 12 && readName(QApplication::focusWidget()) != name; ++step)
                QTest::keyClick(f.sheet.get()->windowHandle(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                    forward ? Qt::NoModifier : Qt::ShiftModifier);
            return readName(QApplication::focusWidget()) == name;
        };
        // Going to Cancel first checks that it does not stay the button Return presses after the
        // focus has moved on.
        if (test.afterCancel) {
            ASSERT_TRUE(walkTo(QStringLiteral("Cancel"), true));
        }
        ASSERT_TRUE(walkTo(QString::fromLatin1(test.control), true));
        // Sent to the window rather than to the control, so Qt delivers it to the focus widget and
        // any default button gets its chance, as with a real key.
        QTest::keyClick(f.sheet->windowHandle(), Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_TRUE(f.sheet->isVisible()) << "Return closed the sheet";
        EXPECT_EQ(f.sheet->bodyText(), QStringLiteral("It froze"));
        EXPECT_EQ(readName(QApplication::focusWidget()), QString::fromLatin1(test.control));
        QTest::keyClick(f.sheet->windowHandle(), Qt::Key_Escape);
        EXPECT_FALSE(f.sheet->isVisible()) << "Escape left the sheet open";
    }
}

TEST(FeedbackSheet, ASuccessSendsTheTrimmedTextClosesAndThanks)
{
    SheetFixture f;
    // The delay keeps the request under way long enough to see the sending state and to try a
    // second send.
    f.engine.backend.route("POST", "/api/v1/feedback",
        wendril::test::FakeResponse::json(201, wendril::test::object(R"({"data":{"id":"fb-1","category":"idea","body":"x"}})"))
            .delayed(200));
    ASSERT_TRUE(f.sheet->diagnostics());
    // With no crash to report the last line says so, and the body sent below leaves the key out
    // altogether.
    EXPECT_EQ(f.sheet->diagnostics()->displayLines().back().value, QStringLiteral("None found"));
    f.sheet->setCategory(FeedbackCategory::Idea);
    // Blanks and breaks surround the text, and one break stands inside it. Only the outer ones may
    // go: "Sort by" and "week" must arrive on two lines.
    f.sheet->editor()->setPlainText(QStringLiteral("\n  Sort by\nweek  \n\n"));
    // Ctrl+Return in the text sends, as the button does.
    f.sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.sheet.get()));
    f.sheet->editor()->setFocus();
    QTest::keyClick(f.sheet->editor(), Qt::Key_Return, Qt::ControlModifier);
    // Sending is in effect as soon as the key press returns, before the event loop runs, which is
    // what stops a second press.
    EXPECT_TRUE(f.sheet->isSending());
    EXPECT_EQ(f.sheet->sendButton()->text(), QStringLiteral("Sending…"));
    // A second Ctrl+Return while the first send runs sends nothing more.
    QTest::keyClick(f.sheet->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(wendril::test::processEventsUntil([&] { return !f.thanked.isEmpty(); }));
    EXPECT_EQ(f.thanked, QStringList{FeedbackSheet::thanks});
    EXPECT_EQ(f.posted().size(), 1);
    EXPECT_FALSE(f.sheet->isVisible());
    const QJsonObject body = f.posted().front().jsonBody().toObject();
    EXPECT_EQ(body["body"].toString(), QStringLiteral("Sort by\nweek"));
    EXPECT_EQ(body["category"].toString(), QStringLiteral("idea"));
    EXPECT_FALSE(body["diagnostics"].toObject().contains("last_crash"));
}

// While sending, the spinner stands inside the send button before its
// text, on the button's accent fill, in either scheme.
TEST(FeedbackSheet, TheSendingSpinnerStandsInsideTheButtonOnItsAccent)
{
    for (const design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SheetFixture f;
        f.design.context.setScheme(scheme);
        // A failed send leaves the sheet open, so the spinner can be checked again after the
        // answer.
        f.engine.backend.route("POST", "/api/v1/feedback", wendril::test::FakeResponse::json(500, QJsonObject{}));
        f.sheet->editor()->setPlainText(QStringLiteral("It froze"));
        f.sheet->send();
        ASSERT_TRUE(f.sheet->isSending());
        QPushButton* button = f.sheet->sendButton();
        design::Spinner* spinner = f.sheet->sendSpinner();
        // Applies just the pending layout changes. Running the whole event loop here could already
        // deliver the answer and hide the spinner.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_EQ(spinner->parentWidget(), button);
        EXPECT_TRUE(spinner->isVisible());
        EXPECT_TRUE(button->rect().contains(spinner->geometry())) << "the spinner sits in the button";
        const int text = QFontMetrics(button->font()).horizontalAdvance(button->text());
        // QRect's right edge is the last pixel inside, hence the extra one: in a button 100 wide
        // with a spinner covering 10 to 25, 74 pixels are left for the text.
        EXPECT_GE(button->width() - spinner->geometry().right() - 1, text) << "the text has its room after it";
        // Halfway between the button's left edge and the spinner, where only the fill is drawn.
        const QColor fill = button->grab().toImage().pixelColor(spinner->x() / 2, button->height() / 2);
        EXPECT_EQ(fill, f.design.context.color(f.design.context.palette().accentPrimary)) << "on the accent fill";
        ASSERT_TRUE(wendril::test::processEventsUntil([&] { return !f.sheet->isSending(); }));
        EXPECT_FALSE(spinner->isVisible());
    }
}

TEST(FeedbackSheet, AFailureKeepsTheTextAndSaysWhy)
{
    SheetFixture f;
    f.engine.backend.route("POST", "/api/v1/feedback", wendril::test::FakeResponse::json(500, QJsonObject{}));
    f.sheet->editor()->setPlainText(QStringLiteral("It froze"));
    f.sheet->send();
    ASSERT_TRUE(wendril::test::processEventsUntil([&] { return !f.sheet->isSending(); }));
    ASSERT_TRUE(f.sheet->sendError());
    EXPECT_TRUE(f.sheet->sendError()->startsWith(QStringLiteral("Couldn't send — ")));
    // The end of the sentence is checked apart from its start, which leaves the reason in between
    // free to change.
    EXPECT_TRUE(f.sheet->sendError()->endsWith(QStringLiteral(" Your text is kept; try again.")));
    EXPECT_TRUE(f.sheet->errorLine()->isVisible());
    EXPECT_EQ(f.design.announcements, QStringList{*f.sheet->sendError()}) << "the sentence is read out as it shows";
    EXPECT_TRUE(f.sheet->isVisible());
    EXPECT_EQ(f.sheet->bodyText(), QStringLiteral("It froze"));
    EXPECT_TRUE(f.thanked.isEmpty());
    {
        // The sentence in dangerText.
        const ThemePalette& palette = f.design.context.palette();
        const QImage shown = f.sheet->grab().toImage();
        // The grab is in device pixels while widget geometry is not, so the area is scaled before
        // it is searched.
        const qreal scale = shown.devicePixelRatio();
        QWidget* line = f.sheet->errorLine();
        const QRect area(QPoint(line->mapTo(f.sheet.get(), QPoint())) * scale, line->size() * scale);
        // The answer is the index of the listed colour that was found drawn. The other text
        // colours are listed too, so a line in the wrong one gives another number instead of a
        // near match.
        EXPECT_EQ(wendril::test::drawnIn(shown, area,
                      {f.design.context.color(palette.dangerText), f.design.context.color(palette.textPrimary),
                          f.design.context.color(palette.textSecondary), f.design.context.color(palette.textTertiary)}),
            0)
            << "0 dangerText";
    }

    // Editing keeps the sentence; the next send takes it away while it runs.
    f.sheet->editor()->moveCursor(QTextCursor::End);
    // The text is added to what the failed send kept, and the second request below must carry both
    // parts.
    QTest::keyClicks(f.sheet->editor(), QStringLiteral(" again"));
    EXPECT_TRUE(f.sheet->errorLine()->isVisible());
    f.engine.backend.route("POST", "/api/v1/feedback",
        wendril::test::FakeResponse::json(201, wendril::test::object(R"({"data":{"id":"fb-1","category":"bug","body":"x"}})"))
            .delayed(200));
    QTest::mouseClick(f.sheet->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(f.sheet->isSending());
    // An old error beside a running send would read as if that send had failed, so it goes when
    // sending starts and not when the answer comes.
    EXPECT_FALSE(f.sheet->errorLine()->isVisible());
    ASSERT_TRUE(wendril::test::processEventsUntil([&] { return !f.thanked.isEmpty(); }));
    EXPECT_EQ(f.posted().back().jsonBody().toObject()["body"].toString(), QStringLiteral("It froze again"));

    // Being offline has its own wording without the usual opening, and is checked on the message
    // function directly, with no request made.
    EXPECT_EQ(FeedbackSheet::errorMessage(std::make_exception_ptr(
                  APIError::networkError(TransportError{TransportError::Kind::Offline, QStringLiteral("down")}))),
        QStringLiteral("Couldn't reach the server — you may be offline. Your text is kept right here; try again in a "
                       "moment."));
}

// Every kind of failed answer keeps the sheet open with the text as typed and
// says it was not sent; none thanks.
TEST(FeedbackSheet, EveryKindOfFailedAnswerKeepsTheTextAndSaysSo)
{
    using wendril::test::FakeResponse;
    FakeResponse dropped = FakeResponse::json(201, wendril::test::object(R"({"data":{"id":"fb-1","category":"bug","body":"x"}})"));
    // The status is a success but the reply is cut off, so the sheet cannot know that the feedback
    // arrived and must keep the text.
    dropped.dropsMidReply = true;
    struct Case {
        const char* name;
        FakeResponse answer;
    };
    const Case cases[] = {
        {"400 with an error body", FakeResponse::json(400, wendril::test::object(R"({"error":{"message":"Bad body"}})"))},
        {"401 signed out", FakeResponse::json(401, QJsonObject{})},
        {"404", FakeResponse::json(404, QJsonObject{})},
        {"422 with a message", FakeResponse::json(422, wendril::test::object(R"({"error":{"message":"Too long"}})"))},
        {"429 with a wait", FakeResponse::json(429, QJsonObject{}).withHeader("Retry-After", "30")},
        {"500 with an empty body", FakeResponse::empty(500)},
        {"502 with a page that is not JSON", FakeResponse{502, {{"Content-Type", "text/html"}}, "<html>Bad gateway</html>"}},
        {"503 with malformed JSON", FakeResponse{503, {{"Content-Type", "application/json"}}, R"({"error": )"}},
        {"the connection closes halfway", dropped},
    };
    for (const Case& c : cases) {
        // Names the case in every failure below, since all of them run through the same checks.
        SCOPED_TRACE(c.name);
        SheetFixture f;
        f.engine.backend.route("POST", "/api/v1/feedback", c.answer);
        f.sheet->editor()->setPlainText(QStringLiteral("It froze"));
        f.sheet->send();
        ASSERT_TRUE(wendril::test::processEventsUntil([&] { return !f.sheet->isSending(); }));
        ASSERT_TRUE(f.sheet->sendError());
        // Just the first word is fixed, because the reason and its wording differ between a server
        // error and a lost connection.
        EXPECT_TRUE(f.sheet->sendError()->startsWith(QStringLiteral("Couldn't ")))
            << f.sheet->sendError()->toStdString();
        EXPECT_TRUE(f.sheet->sendError()->contains(QStringLiteral("Your text is kept")));
        EXPECT_TRUE(f.sheet->errorLine()->isVisible());
        EXPECT_TRUE(f.sheet->isVisible());
        EXPECT_EQ(f.sheet->bodyText(), QStringLiteral("It froze"));
        EXPECT_TRUE(f.thanked.isEmpty());
        EXPECT_TRUE(f.sheet->sendButton()->isEnabled()) << "it can be sent again";
    }
}

// A run without a backend sends no feedback: the sheet says so at once in
// the run's one sentence, and the typed text stays in its field.
TEST(FeedbackSheet, WithoutABackendItSaysSoAndKeepsTheText)
{
    SheetFixture f;
    // The backend would accept feedback, so the empty request list at the end shows that the
    // closed network stopped the send, not a missing route.
    f.engine.backend.route("POST", "/api/v1/feedback",
        wendril::test::FakeResponse::json(201, wendril::test::object(R"({"data":{"id":"fb-1","category":"bug","body":"x"}})")));
    ClosedNetwork network;
    // Same address and a token as in a working run: the network object is the one thing that makes
    // this API closed.
    WendrilAPI closed(f.engine.backend.baseURL(), &network, [] { return std::optional<QString>(QStringLiteral("token")); });
    FeedbackSubmitter submitter{closed, *f.engine.engine, nullptr, {"1.4", "210", "Linux 6.1", QString()}};
    // A second sheet beside the fixture's own. It shares the fixture's design and callback, so
    // announcements and thanks are read from there.
    FeedbackSheet sheet(f.design.context, submitter, f.clock, [&](const QString& text) { f.thanked << text; });
    sheet.show();
    QTest::keyClicks(sheet.editor(), QStringLiteral("It froze"));
    QTest::mouseClick(sheet.sendButton(), Qt::LeftButton);
    ASSERT_TRUE(wendril::test::processEventsUntil([&] { return !sheet.isSending(); }));
    EXPECT_EQ(sheet.errorLine()->text(), "Feedback needs the Wendril backend, which this development run doesn't have.");
    EXPECT_TRUE(sheet.errorLine()->isVisible());
    // Read out as it shows, the keyboard staying in the text.
    EXPECT_EQ(f.design.announcements,
        QStringList{"Feedback needs the Wendril backend, which this development run doesn't have."});
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.editor()->toPlainText(), QStringLiteral("It froze"));
    EXPECT_TRUE(f.thanked.isEmpty());
    // Covers every path, not only feedback: nothing at all may have reached the backend.
    EXPECT_TRUE(f.engine.backend.requests().isEmpty());
}

TEST(FeedbackSheet, ClosingDuringTheSendStillThanksOnSuccess)
{
    SheetFixture f;
    f.engine.backend.route("POST", "/api/v1/feedback",
        wendril::test::FakeResponse::json(201, wendril::test::object(R"({"data":{"id":"fb-1","category":"bug","body":"x"}})"))
            .delayed(200));
    f.sheet->editor()->setPlainText(QStringLiteral("It froze"));
    f.sheet->send();
    // Destroys the widget and not just its window. The request and the thanks callback must not
    // depend on the sheet, or this would lose the answer or reach a deleted object.
    f.sheet.reset();  // the sheet goes away while the request is under way
    ASSERT_TRUE(wendril::test::processEventsUntil([&] { return !f.thanked.isEmpty(); }));
    EXPECT_EQ(f.thanked, QStringList{FeedbackSheet::thanks});
}

// A picture of the sheet with its diagnostics open, for looking at under a
// real X server (WENDRIL_SCREENSHOT_DIR names the folder).
// In dark mode the category segments and Cancel are drawn in the scheme's
// fills, not as the toolkit's light buttons.
TEST(FeedbackSheet, ItsButtonsTakeTheDarkSchemesFills)
{
    SheetFixture f;
    f.design.context.setScheme(design::ColorScheme::Dark);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.sheet.get()));
    const QImage shown = f.sheet->grab().toImage();
    QList<QWidget*> buttons;
    for (QPushButton* button : f.sheet->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("Cancel"))
            buttons << button;
    // The disclosure is a checkable tool button too, so it is left out by its text; what remains
    // are the categories.
    for (QToolButton* segment : f.sheet->findChildren<QToolButton*>())
        if (segment->isCheckable() && segment->text() != QStringLiteral("Included diagnostics"))
            buttons << segment;
    // Guards the loop below: with a renamed button it would otherwise check fewer fills and still
    // pass.
    ASSERT_EQ(buttons.size(), 4) << "Cancel and the three categories";
    const qreal scale = shown.devicePixelRatio();
    for (QWidget* button : buttons) {
        // A point inside the button's padding, clear of its text and edge.
        const QPoint inside = button->mapTo(f.sheet.get(), QPoint(4, button->height() / 2));
        const QColor fill = shown.pixelColor((QPointF(inside) * scale).toPoint());
        // Lightness runs from 0 to 255. A dark fill stays below 110, while the toolkit's light
        // button would be well above it.
        EXPECT_LT(fill.lightness(), 110) << button->metaObject()->className() << " "
                                         << qUtf8Printable(button->property("text").toString());
    }
}

// "Included diagnostics" is a label with its disclosure mark, open or
// closed: no button ground, pressed or not, in either scheme.
TEST(FeedbackSheet, TheDiagnosticsDisclosureDrawsOnTheSheetsGround)
{
    for (design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SheetFixture f;
        f.design.context.setScheme(scheme);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.sheet.get()));
        QToolButton* disclosure = f.sheet->diagnosticsToggle();
        // Clicks near the left end, on the label, instead of the default middle of the button.
        QTest::mouseClick(disclosure, Qt::LeftButton, {}, QPoint(8, disclosure->height() / 2));
        ASSERT_TRUE(disclosure->isChecked());
        // Moves the pointer off the button and waits a moment, so a hover look is not taken for
        // the button's ground.
        QTest::mouseMove(f.sheet.get(), QPoint(2, 2));
        QTest::qWait(20);
        const QImage shown = f.sheet->grab().toImage();
        const qreal scale = shown.devicePixelRatio();
        const ThemePalette& palette = f.design.context.palette();
        const QColor ground = f.design.context.color(palette.bgPrimary);
        const QRect area(disclosure->mapTo(f.sheet.get(), QPoint()), disclosure->size());
        // Three corners and the middle of the right edge, each a pixel or two inside, where a
        // button's ground or frame would show but neither text nor mark is drawn.
        for (const QPoint at : {area.topLeft() + QPoint(1, 1), area.bottomLeft() + QPoint(1, -1),
                 area.topRight() + QPoint(-2, 1), QPoint(area.right() - 2, area.center().y())})
            EXPECT_LE(wendril::test::distance(shown.pixelColor((QPointF(at) * scale).toPoint()), ground), 6)
                << "at " << at.x() << "," << at.y() << ": "
                << qUtf8Printable(shown.pixelColor((QPointF(at) * scale).toPoint()).name());
        // Searches the left half, which holds the label, for its text colour.
        const QRect text(QPoint(area.left(), area.top()) * scale, QSize(area.width() / 2, area.height()) * scale);
        EXPECT_EQ(wendril::test::drawnIn(shown, text,
                      {f.design.context.color(palette.textSecondary), f.design.context.color(palette.textPrimary)}),
            0)
            << "0 textSecondary, 1 textPrimary";
    }
}

// The header's second line says where the feedback goes, drawn in the
// tertiary text colour under the title; the open preview ends by saying
// what goes with it. Read as a screen reader reads them.
TEST(FeedbackSheet, TheHeaderSaysWhereItGoesAndTheOpenPreviewWhatGoesWithIt)
{
    for (design::ColorScheme scheme : {design::ColorScheme::Light, design::ColorScheme::Dark}) {
        SheetFixture f;
        f.design.context.setScheme(scheme);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.sheet.get()));
        // Finds a widget by the name a screen reader gets. Not every accessible node has an
        // object, and an object need not be a widget, so both are checked before the cast.
        const auto named = [&](const QString& name) -> QWidget* {
            for (QAccessibleInterface* node : wendril::test::accessibleNodes(f.sheet.get()))
                if (node->text(QAccessible::Name) == name && node->object() && node->object()->isWidgetType())
                    return static_cast<QWidget*>(node->object());
            return nullptr;
        };
        EXPECT_EQ(f.sheet->geometry().width(), 460);
        QWidget* title = named(QStringLiteral("Send Feedback"));
        QWidget* line = named(QStringLiteral("Goes straight to the people building Wendril."));
        ASSERT_TRUE(title && line);
        EXPECT_GT(line->mapTo(f.sheet.get(), QPoint()).y(), title->mapTo(f.sheet.get(), QPoint()).y()) << "under the title";
        const QImage shown = f.sheet->grab().toImage();
        const qreal scale = shown.devicePixelRatio();
        const ThemePalette& palette = f.design.context.palette();
        const QRect area(QPoint(line->mapTo(f.sheet.get(), QPoint())) * scale, line->size() * scale);
        // The wrong text colours are listed as well, so a mistake shows up as 1 or 2 and says
        // which one was used.
        EXPECT_EQ(wendril::test::drawnIn(shown, area,
                      {f.design.context.color(palette.textTertiary), f.design.context.color(palette.textSecondary),
                          f.design.context.color(palette.textPrimary)}),
            0)
            << "0 textTertiary, 1 textSecondary, 2 textPrimary";

        QToolButton* disclosure = f.sheet->diagnosticsToggle();
        QTest::mouseClick(disclosure, Qt::LeftButton, {}, QPoint(8, disclosure->height() / 2));
        ASSERT_TRUE(disclosure->isChecked());
        // Looked up after the click, once the preview is open, and by its accessible name like the
        // header lines.
        QWidget* note = named(QStringLiteral("That's everything \u2014 no task or note content is attached."));
        ASSERT_TRUE(note);
        EXPECT_TRUE(note->isVisible());
    }
}

TEST(FeedbackSheet, Screenshot)
{
    const QString folder = qEnvironmentVariable("WENDRIL_SCREENSHOT_DIR");
    // Off screen there is no real window to picture, so a folder alone is not enough to run this.
    if (folder.isEmpty() || QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "screenshots are taken on a virtual X server";
    for (const auto& [scheme, name] : {std::pair{design::ColorScheme::Light, "light"}, std::pair{design::ColorScheme::Dark, "dark"}}) {
        SheetFixture f;
        f.design.context.setScheme(scheme);
        f.sheet->editor()->setPlainText(QStringLiteral("The Inbox froze when I dropped a file."));
        f.sheet->diagnosticsToggle()->setChecked(true);
        // Gives the opened diagnostics time to be laid out and painted before the grab.
        QTest::qWait(100);
        EXPECT_TRUE(f.sheet->grab().save(folder + QStringLiteral("/feedback-sheet-%1.png").arg(QLatin1String(name))));
    }

    // Sending, in both schemes: the spinner inside the send button.
    for (const auto& [scheme, name] : {std::pair{design::ColorScheme::Light, "light"}, std::pair{design::ColorScheme::Dark, "dark"}}) {
        SheetFixture sending;
        sending.design.context.setScheme(scheme);
        // An answer held back for a second leaves time to catch the sending state, and a failing
        // one leaves the sheet open.
        sending.engine.backend.route("POST", "/api/v1/feedback",
            wendril::test::FakeResponse::json(500, QJsonObject{}).delayed(1000));
        sending.sheet->editor()->setPlainText(QStringLiteral("The Inbox froze when I dropped a file."));
        sending.sheet->send();
        QPushButton* button = sending.sheet->sendButton();
        ASSERT_TRUE(wendril::test::processEventsUntil([&] {
            // The label changes when sending starts, so the button may be too narrow until the
            // layout catches up; a grab before that could cut the text off.
            return sending.sheet->sendSpinner()->isVisible() && button->width() >= button->sizeHint().width();
        }));
        EXPECT_TRUE(sending.sheet->grab().save(folder + QStringLiteral("/feedback-sheet-sending-%1.png").arg(QLatin1String(name))));
        // Waits for the answer before the fixture goes, with a limit well above the delay of 1000
        // set on the route.
        ASSERT_TRUE(wendril::test::processEventsUntil([&] { return !sending.sheet->isSending(); }, 10000));
    }
}

}  // namespace
}  // namespace wendril::feedback
