/*
 * Exercises three widgets around a task's notes: the host of the notes editor, the line that
 * reports uploads, and the row of chips for comment files. The editor tests feed new inputs
 * through setInputs, drive the editor with keys, input method events or focus changes, and compare
 * the callbacks logged in a shared string list. The upload tests put files into a real queue whose
 * uploads are held back, so a test decides when one progresses or fails and then reads the line.
 * Much of this work finishes on a later turn of the event loop, so a test waits with
 * processEventsUntil before it checks such a result. Tests that depend on window focus must
 * activate a window first.
 */
#include "projects/CommentFilesRow.h"
#include "projects/NoteUploadStatusLine.h"
#include "projects/NotesTextView.h"

#include "app/design/DesignFakes.h"
#include "app/design/DrawnTexts.h"
#include "app/design/ScreenshotPixels.h"
#include "support/AccessibleTree.h"
#include "api/APIError.h"
#include "design/Controls.h"
#include "notes/NoteUploadsFixture.h"
#include "rows/ChipFlow.h"

#include <QAccessible>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTest>

#include <cmath>

namespace wendril::test {
namespace {

using namespace projects;
using design::test::Design;

// Sends an unfinished composition, with a visible cursor placed after its last character.
// sendEvent delivers synchronously, so the editor has handled the event when this returns and a
// caller can check it without spinning the loop.
void compose(QWidget* editor, const QString& preedit)
{
    QInputMethodEvent event(preedit, {{QInputMethodEvent::Cursor, int(preedit.size()), 1, {}}});
    QApplication::sendEvent(editor, &event);
}

// Ends a composition: the event's preedit is empty and its commit string replaces whatever was
// being composed. Called after compose(), it gives the text that really enters the note.
void commit(QWidget* editor, const QString& text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(editor, &event);
}

// --- The notes editor host -----------------------------------------------------

NotesTextView::Inputs showing(const QString& text, bool focused = false)
{
    NotesTextView::Inputs inputs;
    inputs.text = text;
    inputs.isFocused = focused;
    return inputs;
}

// Fixture for the editor host. Each view is a local of its test body and so dies before these
// members, which matters because its callbacks capture the fixture and it is given a pointer to
// the handle.
class NotesHost : public ::testing::Test {
protected:
    // The callbacks are attached after construction, so whatever the constructor does leaves no
    // trace in `events`. Text, composition and focus reports go into one list, which lets a test
    // check their order as well as their content.
    std::unique_ptr<NotesTextView> make(NotesTextView::Inputs inputs)
    {
        auto view = std::make_unique<NotesTextView>(design.context, std::move(inputs), &handle);
        view->onTextChange = [this](const QString& text) { events << "text:" + text; };
        view->onCompositionEnd = [this] { events << QStringLiteral("compositionEnd"); };
        view->onFocusChange = [this](bool focused) { events << (focused ? "focus" : "blur"); };
        view->resize(320, 200);
        return view;
    }

    Design design;
    NotesEditorHandle handle;
    QStringList events;
};

// The stored text carries what a rich text round trip tends to lose: two trailing spaces, a tab,
// an empty line and several newlines at the end. The comparison is exact, so normalising any of
// them fails here.
TEST_F(NotesHost, AStoredTextRoundTripsUnchanged)
{
    const QString stored = QStringLiteral("# Plan\n\n- [ ] call Ann  \n- [x] **done**\n\n[report.pdf](wendrilapp://file/"
                                          "0f8fad5b-d9cb-469f-a165-70867728950e)\n\ttabbed\n\n\n");
    auto view = make(showing(stored));
    EXPECT_EQ(view->editor()->text(), stored);
    EXPECT_EQ(handle.textView, view->editor());
    // An update with the same text touches nothing: no report, no history lost.
    view->editor()->setSelectedRange({3, 0});
    // Passing the view its own inputs stands for a page update that brings nothing new. The caret
    // was put at 3 beforehand, because a text set again would be likely to move it.
    view->setInputs(view->inputs());
    EXPECT_EQ(view->editor()->text(), stored);
    EXPECT_EQ(view->editor()->selectedRange(), (NotesRange{3, 0}));
    EXPECT_TRUE(events.isEmpty());

    // Typing reaches the page at once; the next update finds the texts equal.
    view->show();
    view->editor()->setFocus();
    // Position 6 is just after "# Plan", so the typed "s" makes "# Plans" and leaves the caret at
    // 7, the position expected after the update below.
    view->editor()->setSelectedRange({6, 0});
    QTest::keyClicks(view->editor(), "s");
    ASSERT_EQ(events, QStringList{"text:# Plans\n\n- [ ] call Ann  \n- [x] **done**\n\n[report.pdf](wendrilapp://file/"
                                  "0f8fad5b-d9cb-469f-a165-70867728950e)\n\ttabbed\n\n\n"});
    // The view writes typed text back into its own inputs. Without that, the next setInputs would
    // compare the editor with the old text, take the difference for an outside change and replace
    // what was typed.
    EXPECT_EQ(view->inputs().text, view->editor()->text());
    view->setInputs(view->inputs());
    EXPECT_TRUE(view->editor()->history().canUndo()) << "the editor's history survives the update";
    EXPECT_EQ(view->editor()->selectedRange(), (NotesRange{7, 0}));
}

// A composition belongs to the input method, and replacing the text under it would break it off.
// The view therefore leaves the editor alone while one is open, and the text that arrived
// meanwhile gives way to the committed one.
TEST_F(NotesHost, ATextArrivingDuringACompositionIsNotAdopted)
{
    auto view = make(showing(QStringLiteral("say ")));
    view->show();
    view->editor()->setFocus();
    view->editor()->setSelectedRange({4, 0});
    // The preedit is not part of the note yet: text() still reads "say " after this, and nothing
    // is reported until the commit.
    compose(view->editor(), "に");
    NotesTextView::Inputs outside = view->inputs();
    outside.text = QStringLiteral("from the server");
    view->setInputs(outside);
    EXPECT_EQ(view->editor()->text(), "say ") << "the composition keeps the editor's text";
    commit(view->editor(), "日本");
    // The order is part of the contract: the new text is reported first, then the end of the
    // composition, so a listener to the second already has the final text. The server's text
    // appears in neither report.
    EXPECT_EQ(events, (QStringList{"text:say 日本", "compositionEnd"}));
    EXPECT_EQ(view->inputs().text, "say 日本");
}

// Twenty characters with the caret at 10 become five, so the caret is clamped to 5, the end of the
// new text. The undo history is dropped with the old text, since its steps describe positions in a
// text that is gone.
TEST_F(NotesHost, AnOutsideChangeReplacesTheTextKeepingTheCaretWithinIt)
{
    auto view = make(showing(QString(20, u'a')));
    view->editor()->setSelectedRange({10, 0});
    NotesTextView::Inputs changed = view->inputs();
    changed.text = QStringLiteral("bbbbb");
    view->setInputs(changed);
    EXPECT_EQ(view->editor()->text(), "bbbbb");
    EXPECT_EQ(view->editor()->selectedRange(), (NotesRange{5, 0}));
    EXPECT_FALSE(view->editor()->history().canUndo());
    EXPECT_TRUE(events.isEmpty()) << "the page's own change is not reported back";
}

TEST_F(NotesHost, EditabilityDecidesThePlaceholderAndTheFileReceiver)
{
    // Declared before the view, so the view is destroyed first, also when a failed ASSERT returns
    // early. The queue the view is registered with is thus still there while the view goes.
    UploadsFixture uploads;
    uploads.addTask("T");
    uploads.addTask("U");
    // Starts read-only but with a placeholder, a task and a queue given, so what is withheld below
    // is withheld because of editability and not for lack of input.
    NotesTextView::Inputs inputs{QString(), false, false, std::nullopt, QStringLiteral("Notes"), QStringLiteral("T"),
        uploads.queue.get()};
    auto view = make(inputs);
    EXPECT_EQ(view->editor()->placeholder(), std::nullopt);
    EXPECT_FALSE(view->editor()->files().fileReceiver());
    EXPECT_EQ(view->attachedTaskId(), "T") << "registered even while read-only";
    EXPECT_TRUE(view->editor()->textInteractionFlags() & Qt::TextSelectableByMouse);

    // Looks at the texts really painted on the viewport. placeholder() tells what the editor was
    // given, this tells whether it is drawn, and the two differ once the note has text.
    const auto drawsPlaceholder = [&] {
        return design::test::paintedTexts(view->editor()->viewport()).contains(QStringLiteral("Notes"));
    };
    EXPECT_FALSE(drawsPlaceholder()) << "a read-only note draws no placeholder";

    inputs.isEditable = true;
    view->setInputs(inputs);
    EXPECT_EQ(view->editor()->placeholder(), QStringLiteral("Notes"));
    EXPECT_TRUE(view->editor()->files().fileReceiver());
    EXPECT_TRUE(view->editor()->isEditable());
    // The placeholder is drawn over the empty note only.
    EXPECT_TRUE(drawsPlaceholder());
    view->editor()->setFocus();
    QTest::keyClick(view->editor(), Qt::Key_A);
    ASSERT_EQ(view->editor()->text(), "a");
    EXPECT_FALSE(drawsPlaceholder()) << "gone once there is text";
    QTest::keyClick(view->editor(), Qt::Key_Backspace);
    ASSERT_EQ(view->editor()->text(), "");
    EXPECT_TRUE(drawsPlaceholder()) << "back over an emptied note";

    // Going back to read-only takes the placeholder and the file receiver away again, while the
    // registration for the task stays: a line from an upload already under way can still reach the
    // open editor.
    inputs.isEditable = false;
    view->setInputs(inputs);
    EXPECT_EQ(view->editor()->placeholder(), std::nullopt);
    EXPECT_FALSE(view->editor()->files().fileReceiver());
    EXPECT_EQ(view->attachedTaskId(), "T");

    // Changes the task and the editability in one update. The registration has to move from T to
    // U, and the receiver has to come back with it.
    inputs.isEditable = true;
    inputs.taskId = QStringLiteral("U");
    view->setInputs(inputs);
    EXPECT_EQ(view->attachedTaskId(), "U");
    EXPECT_TRUE(view->editor()->files().fileReceiver());

    // Without a queue there is nowhere to register and nothing to take files, so both go, even
    // though the note is still editable. Registration needs a task and a queue; the receiver needs
    // editability as well.
    inputs.files = nullptr;
    view->setInputs(inputs);
    EXPECT_EQ(view->attachedTaskId(), std::nullopt);
    EXPECT_FALSE(view->editor()->files().fileReceiver());
}

// Follows a pasted file from the editor through the queue and back as a line of text. A finished
// upload goes to the editor registered for its task if there is one, and otherwise to the stored
// note, which the fixture records in `appended`.
TEST_F(NotesHost, AFinishedUploadsLineReachesTheRegisteredEditor)
{
    UploadsFixture uploads;
    uploads.addTask("T");
    auto view = make({QStringLiteral("intro"), false, true, std::nullopt, std::nullopt, QStringLiteral("T"),
        uploads.queue.get()});
    view->editor()->setSelectedRange({5, 0});
    QMimeData pasted;
    pasted.setUrls({QUrl::fromLocalFile(uploads.writeFile("plan.pdf", "pdf"))});
    ASSERT_TRUE(view->editor()->files().receivePaste(pasted));
    // An empty queue means the upload has finished and its line has been delivered, so this is the
    // earliest point at which the text can be checked.
    ASSERT_TRUE(processEventsUntil([&] { return uploads.queue->uploads().isEmpty(); }));
    EXPECT_TRUE(view->editor()->text().contains("plan.pdf")) << view->editor()->text().toStdString();
    EXPECT_TRUE(uploads.appended.isEmpty()) << "the open editor took the line, not the stored note";

    // Gone from the screen: the queue no longer writes into it.
    view.reset();
    // The file goes straight to the queue, since there is no editor left to paste into. The one
    // entry in `appended` shows that destroying the view also ended its registration.
    uploads.queue->receive({NotesIncomingFile::file(uploads.writeFile("more.pdf", "pdf"))}, QStringLiteral("T"));
    ASSERT_TRUE(processEventsUntil([&] { return uploads.queue->uploads().isEmpty(); }));
    EXPECT_EQ(uploads.appended.size(), 1);
}

// Counts how often the palette is applied after construction, which itself counts as zero. Equal
// inputs must not add to the count; a new scheme and a new theme add one each, without a setInputs
// call.
TEST_F(NotesHost, ThePaletteIsAppliedAgainOnlyWhenTheLookChanges)
{
    auto view = make(showing(QStringLiteral("text")));
    view->setInputs(view->inputs());
    EXPECT_EQ(view->paletteApplications(), 0);
    design.context.setScheme(design::ColorScheme::Dark);
    EXPECT_EQ(view->paletteApplications(), 1);
    const NotesPalette& dark = view->editor()->notesStorage().palette();
    EXPECT_EQ(dark.codeBackground, notesPalette(design.context.palette(), NotesAppearance::Dark).codeBackground);
    EXPECT_EQ(dark, NotesTextView::palette(design.context));
    view->setInputs(view->inputs());
    EXPECT_EQ(view->paletteApplications(), 1);
    // Switches to whichever of the two themes is not current, so there is a real change whatever
    // theme the fixture starts with.
    design.themes.setTheme(design.themes.theme() == Theme::Minimal ? Theme::Classic : Theme::Minimal);
    EXPECT_EQ(view->paletteApplications(), 2);
}

// Focus goes both ways: isFocused in the inputs moves the keyboard focus, and a focus change made
// by the user is reported and written back into the inputs.
TEST_F(NotesHost, FocusFollowsThePageBothWays)
{
    QWidget window;
    window.resize(400, 300);
    QLineEdit other(&window);
    // Built by hand and not with make(), because it needs a parent window. The view is owned by
    // the pointer and is also a child of `window`; declared after the window, it is destroyed
    // first and leaves the parent's list, so it is not deleted twice.
    auto view = std::make_unique<NotesTextView>(
        design.context, showing(QStringLiteral("0123456789"), true), nullptr, &window);
    view->onFocusChange = [this](bool focused) { events << (focused ? "focus" : "blur"); };
    view->move(0, 40);
    window.show();
    // A widget has the keyboard focus only while its window is active, so hasFocus() below could
    // not become true without this.
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(processEventsUntil([&] { return view->editor()->hasFocus(); }, 10000));
    EXPECT_EQ(view->editor()->selectedRange(), (NotesRange{0, 0}));

    // A copy of the current inputs with one field changed, so the update asks for the loss of
    // focus and nothing else.
    NotesTextView::Inputs away = view->inputs();
    away.isFocused = false;
    view->setInputs(away);
    ASSERT_TRUE(processEventsUntil([&] { return !view->editor()->hasFocus(); }, 10000));

    // The user clicks in: the page hears of it one turn later.
    events.clear();
    view->editor()->setFocus(Qt::MouseFocusReason);
    // The focus has moved already but the report is still pending, so code that runs inside a
    // focus change is not called back from within it. A direct call would put "focus" in the list
    // here.
    EXPECT_TRUE(events.isEmpty());
    ASSERT_TRUE(processEventsUntil([&] { return events == QStringList{"focus"}; }, 10000));
    EXPECT_TRUE(view->inputs().isFocused);
    other.setFocus();
    ASSERT_TRUE(processEventsUntil([&] { return events.size() == 2; }, 10000));
    EXPECT_EQ(events.last(), "blur");
}

// The same rule where hasFocus() cannot tell anything, since another window is active. The checks
// use the window's focusWidget(), which names the child that would receive keys once the window
// comes to the front.
TEST_F(NotesHost, FocusFollowsThePageInAWindowInTheBackground)
{
    QWidget window;
    window.resize(400, 300);
    QLineEdit other(&window);
    auto view = std::make_unique<NotesTextView>(design.context, showing(QStringLiteral("0123456789")), nullptr, &window);
    view->move(0, 40);
    window.show();
    QWidget front;
    front.resize(100, 100);
    front.show();
    QApplication::setActiveWindow(&front);
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == &front; }, 10000));
    other.setFocus();
    ASSERT_EQ(window.focusWidget(), &other);

    // The editor becomes its window's focus, caret at the start, while
    // another window has the keys.
    view->editor()->setSelectedRange({5, 0});
    NotesTextView::Inputs inputs = view->inputs();
    inputs.isFocused = true;
    view->setInputs(inputs);
    ASSERT_TRUE(processEventsUntil([&] { return window.focusWidget() == view->editor(); }, 10000));
    EXPECT_FALSE(window.isActiveWindow());
    EXPECT_EQ(view->editor()->selectedRange(), (NotesRange{0, 0}));

    // Let go in the background: coming to the front, the editor takes no keys.
    inputs.isFocused = false;
    view->setInputs(inputs);
    ASSERT_TRUE(processEventsUntil([&] { return window.focusWidget() != view->editor(); }, 10000));
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(processEventsUntil([&] { return QApplication::activeWindow() == &window; }, 10000));
    // Lets more turns of the event loop pass after the activation, so that a focus taken late
    // would still be caught by the check that follows.
    design::test::spin(5);
    EXPECT_FALSE(view->editor()->hasFocus());
}

// --- The upload status line --------------------------------------------------

class UploadLine : public ::testing::Test {
protected:
    // Replaces the fixture's upload function with the held one, so a file received stays in
    // progress until the test moves it on.
    UploadLine()
    {
        uploads.addTask("T");
        uploads.upload = held.function();
    }
    // Writes a real file and hands it to the queue for task T. The number of bytes matters where
    // several uploads share one fraction, because their progress is weighted by size.
    QUuid receive(const QString& name, const QByteArray& bytes)
    {
        return uploads.queue->receive({NotesIncomingFile::file(uploads.writeFile(name, bytes))}, QStringLiteral("T")).at(0);
    }
    // The error is set before the uploads are released, so that they end with it. The ASSERT
    // returns from this helper alone; a test calling it runs on after a failure here.
    void failAll()
    {
        held.fail(std::make_exception_ptr(APIError::serverError(503)));
        held.releaseAll();
        ASSERT_TRUE(uploads.settle());
    }
    // Joins the labels first and the text buttons after them, so the result follows the kind of
    // widget and not strictly the place on screen. It reads the full text of a label, not the cut
    // form that shownLines() gives.
    QString shownText(const QWidget* line) const
    {
        QStringList parts;
        for (const auto* label : line->findChildren<design::ElidedLabel*>())
            parts << label->text();
        for (const auto* button : line->findChildren<design::TextButton*>())
            parts << button->text();
        return parts.join(' ');
    }

    Design design;
    UploadsFixture uploads;
    HeldUploads held;
};

TEST_F(UploadLine, OneFileShowsItsNameAndRing)
{
    // The queue is still empty, so there is no progress line and the height hint is 0; both have
    // to change once the first file arrives.
    NoteUploadStatusLine line(design.context, *uploads.queue, "T");
    EXPECT_FALSE(line.progressLine());
    EXPECT_EQ(line.sizeHint().height(), 0) << "nothing going on: no room taken";

    receive("report.pdf", "0123456789");
    ASSERT_TRUE(processEventsUntil([&] { return held.held.size() == 1; }));
    ASSERT_TRUE(line.progressLine());
    EXPECT_EQ(shownText(line.progressLine()), "Uploading report.pdf");
    held.held[0]->progress(0.42);
    // The reported progress reaches the line through the event loop, so the test waits for the
    // status. The tolerance is there because 0.42 has no exact binary form.
    ASSERT_TRUE(processEventsUntil([&] { return std::abs(line.status().fraction - 0.42) < 1e-9; }));
    // One element whose value is the percentage.
    EXPECT_EQ(accessible(line.progressLine())->text(QAccessible::Value), "42%");
    EXPECT_EQ(bridgedText(accessible(line.progressLine())), "42%");
    EXPECT_EQ(accessible(line.progressLine())->childCount(), 0);
    EXPECT_TRUE(line.progressLine()->accessibleDescription().isEmpty());
    EXPECT_NEAR(line.ring()->shownFraction(), 0.42, 1e-9) << "no glide while motion is reduced";
    EXPECT_GT(line.sizeHint().height(), 0);
}

// The ring's arc starts at twelve o'clock and grows clockwise, in the
// accent, over the subtle track; drawn ten times over to read it.
TEST(UploadRing, TheArcStartsAtTheTopAndGrowsClockwise)
{
    Design design;
    UploadProgressRing ring(design.context, 0.25);
    // Ten pixels to a unit: the image covers 12 by 12 units, with the ring's centre at pixel (60,
    // 60).
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(10, 10);
        ring.paint(painter, QPointF(0, 0));
    }
    // The image starts out white, so the expected colours are blended over white too; a
    // translucent palette colour could not match otherwise.
    const QColor accent = wendril::test::over(design.context.color(design.context.palette().accentPrimary), Qt::white);
    // On the stroke's middle, `degrees` clockwise from twelve o'clock.
    const auto at = [](double degrees) {
        // The radius of 52.5 pixels is 5.25 units. The cosine is subtracted because y grows
        // downwards in an image: 0 degrees lies above the centre, and 45 degrees gives (97, 23),
        // up and to the right.
        const double radians = degrees * M_PI / 180;
        return QPoint(int(std::lround(60 + 52.5 * std::sin(radians))), int(std::lround(60 - 52.5 * std::cos(radians))));
    };
    EXPECT_LE(distance(image.pixelColor(at(45)), accent), 6) << "the first quarter";
    const QColor track = wendril::test::over(design.context.color(design.context.palette().borderSubtle), Qt::white);
    // A fraction of 0.25 covers 0 to 90 degrees, sampled at 45 above. These are the middles of the
    // other three quarters, far from the ends of the arc, where edge smoothing would mix the two
    // colours.
    for (const double off : {135.0, 225.0, 315.0}) {
        EXPECT_GT(distance(image.pixelColor(at(off)), accent), 30) << off << " degrees: the track only";
        EXPECT_LE(distance(image.pixelColor(at(off)), track), 6) << off << " degrees: the subtle border's track";
    }
}

TEST_F(UploadLine, SeveralFilesShareOneLineWeightedByTheirSize)
{
    NoteUploadStatusLine line(design.context, *uploads.queue, "T");
    receive("a.txt", QByteArray(10, 'a'));
    receive("b.txt", QByteArray(30, 'b'));
    ASSERT_TRUE(processEventsUntil([&] { return held.held.size() == 2; }));
    // The first file is done and the second has not begun: 10 of 40 bytes make 25%, where a plain
    // average of the two files would give 50%. The finished part still counts as one of the "2
    // files".
    held.held[0]->progress(1.0);
    ASSERT_TRUE(processEventsUntil([&] { return line.status().fraction > 0; }));
    EXPECT_EQ(shownText(line.progressLine()), "Uploading 2 files");
    EXPECT_EQ(accessible(line.progressLine())->text(QAccessible::Value), "25%");
    EXPECT_EQ(bridgedText(accessible(line.progressLine())), "25%");
    receive("c.txt", "c");
    ASSERT_TRUE(processEventsUntil([&] { return held.held.size() == 3; }));
    EXPECT_EQ(shownText(line.progressLine()), "Uploading 3 files");
}

// Takes two failed uploads through the whole line: how it fits a narrow width, Retry while
// offline, Retry with a connection, and Dismiss. The steps build on each other, so their order
// matters.
TEST_F(UploadLine, FailuresOfferRetryAndDismiss)
{
    NoteUploadStatusLine line(design.context, *uploads.queue, "T");
    receive("a-very-long-file-name-that-goes-on-and-on-and-on-for-ever-and-ever.pdf", "a");
    receive("b.pdf", "b");
    ASSERT_TRUE(processEventsUntil([&] { return held.held.size() == 2; }));
    failAll();
    EXPECT_FALSE(line.progressLine());
    ASSERT_EQ(line.failureLines().size(), 2u);
    EXPECT_EQ(shownText(line.failureLines()[1].line), "b.pdf didn't upload. Retry");
    EXPECT_EQ(line.failureLines()[0].dismiss->accessibleName(), "Dismiss");
    EXPECT_EQ(line.failureLines()[0].dismiss->toolTip(), "Dismiss");

    // Narrow: only the name gives way.
    line.resize(200, line.sizeHint().height());
    line.show();
    QWidget* first = line.failureLines()[0].line;
    // Lays the line out at once. The widths the labels are cut to are otherwise settled only when
    // a pending layout request is handled.
    first->layout()->activate();
    const auto labels = first->findChildren<design::ElidedLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_TRUE(labels[0]->isTruncated());
    EXPECT_FALSE(labels[1]->isTruncated());
    // Cut in the middle: its start and its ".pdf" both still show.
    const QString shownName = labels[0]->shownLines().join(' ');
    EXPECT_TRUE(shownName.startsWith("a-") && shownName.endsWith(".pdf")) << shownName.toStdString();
    // The button keeps at least its preferred width, so the room is taken from the file name and
    // "Retry" stays readable.
    EXPECT_GE(line.failureLines()[0].retry->width(), line.failureLines()[0].retry->sizeHint().width());
    {
        // Retry is drawn in the accent's text colour, the rest of the line in
        // the secondary one.
        QAbstractButton* retry = line.failureLines()[0].retry;
        const QImage drawn = wendril::test::drawnOver(retry, Qt::white);
        const ThemePalette& palette = design.context.palette();
        EXPECT_EQ(wendril::test::drawnIn(drawn, drawn.rect(),
                      {design.context.color(palette.accentText), design.context.color(palette.textSecondary)}),
            0);
    }

    // Offline, Retry says so and the failure stays.
    uploads.offline = true;
    line.failureLines()[1].retry->click();
    EXPECT_EQ(uploads.toasts, QStringList{"Needs a connection"});
    EXPECT_EQ(line.failureLines().size(), 2u);

    uploads.offline = false;
    // Clears the error set by failAll(), so the retried upload is held in progress and does not
    // fail again.
    held.fail(nullptr);
    line.failureLines()[1].retry->click();
    ASSERT_TRUE(line.progressLine());
    EXPECT_EQ(shownText(line.progressLine()), "Uploading b.pdf");
    // A retried file leaves the failures and returns to the progress line, so the two are shown
    // side by side. The failure left is the one with the long name.
    EXPECT_EQ(line.failureLines().size(), 1u);

    line.failureLines()[0].dismiss->click();
    EXPECT_TRUE(line.failureLines().empty());
    // Dismissing takes the upload out of the queue and not just off the screen. The one that
    // remains is b.pdf, still held.
    EXPECT_EQ(uploads.queue->uploads().size(), 1);
}

TEST_F(UploadLine, PercentagesAsTheLocaleWritesThem)
{
    struct Case {
        const char* locale;
        double fraction;
        QString text;
    };
    const QString nbsp(QChar(0x00A0));
    // Fractions outside 0 to 1 are clamped, so -0.5 gives 0%, and a value that is not a number
    // counts as 0. Rounding goes to the nearest whole percent: 0.999 is 99.9 and becomes 100%. The
    // locale decides on the space and on which side the sign stands.
    const Case cases[] = {
        {"en_US", 0.42, "42%"},
        {"en_US", 0, "0%"},
        {"en_US", 1, "100%"},
        {"en_US", -0.5, "0%"},
        {"en_US", 0.999, "100%"},
        {"en_US", std::nan(""), "0%"},
        {"de_DE", 0.42, "42" + nbsp + "%"},
        {"fr_FR", 0.05, "5" + nbsp + "%"},
        {"tr_TR", 0.42, "%42"},
    };
    // A default-constructed QLocale takes the current default, which is global to the process. It
    // is put back after the loop; the loop uses EXPECT, so a failed case does not return before
    // that.
    const QLocale before;
    for (const Case& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(NoteUploadStatusLine::percentText(c.fraction), c.text) << c.locale << " " << c.fraction;
    }
    QLocale::setDefault(before);
}

TEST_F(UploadLine, TheRingIsNoElementOfItsOwnForAssistiveTechnology)
{
    NoteUploadStatusLine line(design.context, *uploads.queue, "T");
    receive("report.pdf", "0123456789");
    ASSERT_TRUE(processEventsUntil([&] { return held.held.size() == 1; }));
    ASSERT_TRUE(line.progressLine());
    QAccessibleInterface* progress = QAccessible::queryAccessibleInterface(line.progressLine());
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->text(QAccessible::Name), "Uploading report.pdf");
    // One element: its name reads the text, its value the progress.
    EXPECT_EQ(progress->childCount(), 0);
    EXPECT_EQ(progress->text(QAccessible::Value), "0%");

    // The ring is drawn in the line all the same.
    line.resize(300, line.sizeHint().height());
    // The upload reports everything sent but is still held, so the line stays up with a full ring
    // to look for.
    held.held[0]->progress(1.0);
    ASSERT_TRUE(processEventsUntil([&] { return line.status().fraction == 1.0; }));
    const QImage picture = line.progressLine()->grab().toImage();
    const QColor accent = design.context.color(design.context.palette().accentPrimary);
    int accentPixels = 0;
    for (int y = 0; y < picture.height(); ++y) {
        // Scans just the columns the ring occupies at the left edge, so accent-coloured pixels
        // further right would not count. The tolerance of 40 per channel lets in the smoothed
        // edges of the stroke.
        for (int x = 0; x < UploadProgressRing::side; ++x) {
            const QColor c = picture.pixelColor(x, y);
            if (std::abs(c.red() - accent.red()) < 40 && std::abs(c.green() - accent.green()) < 40
                && std::abs(c.blue() - accent.blue()) < 40)
                ++accentPixels;
        }
    }
    EXPECT_GT(accentPixels, 10);
}

// Checks the limits of the fraction by counting accent pixels: none at 0 or below, more at 1 than
// at 0.4. Counts are compared with each other, not with fixed numbers, so a small change in the
// stroke does not break the test.
TEST_F(UploadLine, TheRingsEnds)
{

    // The arc only where there is progress.
    const auto accentPixels = [&](double fraction) {
        UploadProgressRing ring(design.context, fraction);
        QImage picture(UploadProgressRing::side, UploadProgressRing::side, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        ring.paint(painter, QPointF(0, 0));
        painter.end();
        const QColor accent = design.context.color(design.context.palette().accentPrimary);
        int count = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                // The alpha check comes first because the picture starts out transparent: an
                // untouched pixel reads as black, which would pass for the accent if that were a
                // dark colour.
                if (c.alpha() > 128 && std::abs(c.red() - accent.red()) < 40 && std::abs(c.green() - accent.green()) < 40
                    && std::abs(c.blue() - accent.blue()) < 40)
                    ++count;
            }
        }
        return count;
    };
    EXPECT_EQ(accentPixels(0), 0);
    EXPECT_EQ(accentPixels(-1), 0);
    EXPECT_GT(accentPixels(1), accentPixels(0.4));
    EXPECT_GT(accentPixels(0.4), 0);

    // With motion, a new fraction glides there.
    Design moving(false);
    UploadProgressRing ring(moving.context, 0);
    // The default Design reduces motion and jumps to a new fraction; this one does not, so the
    // ring is still short of 1 right after the call. It must end at exactly 1, as the wait
    // compares without a tolerance.
    ring.setFraction(1);
    EXPECT_LT(ring.shownFraction(), 1);
    ASSERT_TRUE(processEventsUntil([&] { return ring.shownFraction() == 1; }, 10000));
}

// --- The comment files row ----------------------------------------------------

CommentFile commentFile(const QString& id, const QString& name, std::optional<QString> type = std::nullopt)
{
    return CommentFile{id, name, std::move(type)};
}

TEST(CommentFilesRowTest, ChipsNameTheFilesAndOpenThem)
{
    Design design;
    QList<FileReference> opened;
    CommentFilesRow row(design.context, [&](const FileReference& reference) { opened << reference; });
    EXPECT_EQ(row.accessibleName(), "Files in Todoist comments");
    struct Case {
        CommentFile file;
        const char* label;
        const char* symbol;
    };
    // Names are trimmed, and a blank one becomes "File". A given type decides the symbol whatever
    // its case, even against the extension: photo.jpg sent as application/pdf is a "doc". Without
    // a type the extension decides, again in any case.
    const Case cases[] = {
        {commentFile("1", "  notes.txt\n"), "notes.txt", "doc"},
        {commentFile("2", "   "), "File", "doc"},
        {commentFile("3", "scan.bin", "IMAGE/PNG"), "scan.bin", "photo"},
        {commentFile("4", "photo.jpg", "application/pdf"), "photo.jpg", "doc"},
        {commentFile("5", "HOLIDAY.JPG"), "HOLIDAY.JPG", "photo"},
        {commentFile("6", "report.pdf"), "report.pdf", "doc"},
    };
    std::vector<CommentFile> files;
    for (const Case& c : cases)
        files.push_back(c.file);
    row.setFiles(files);
    ASSERT_EQ(row.chips().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CommentFileChip* chip = row.chips()[i];
        EXPECT_EQ(chip->reference().label, cases[i].label) << i;
        EXPECT_EQ(chip->symbol(), cases[i].symbol) << i;
        EXPECT_EQ(chip->toolTip(), "Open in Todoist") << i;
        EXPECT_EQ(chip->accessibleDescription(), "Open in Todoist") << i;
        EXPECT_EQ(chip->accessibleName(), cases[i].label) << i;
    }

    // The row needs a size and a layout before the click, so that the chip's centre is a real
    // place on it.
    row.resize(600, 100);
    row.show();
    QTest::mouseClick(row.chips()[5], Qt::LeftButton, {}, row.chips()[5]->rect().center());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), files[5].reference());
}

TEST(CommentFilesRowTest, LongNamesAreCutInTheMiddleAndChipsWrap)
{
    Design design;
    CommentFilesRow row(design.context, {});
    // The name is 106 characters long with a recognisable start and end, so a cut at either end
    // would be noticed by the checks on shownName().
    const QString longName = QStringLiteral("the-beginning-") + QString(80, u'x') + QStringLiteral("-the-end.pdf");
    row.setFiles({commentFile("1", longName), commentFile("2", "b.pdf"), commentFile("3", "c.pdf")});
    const CommentFileChip* chip = row.chips()[0];
    EXPECT_TRUE(chip->shownName().startsWith("the-beginning"));
    EXPECT_TRUE(chip->shownName().endsWith("the-end.pdf"));
    EXPECT_TRUE(chip->shownName().contains(QChar(0x2026)));
    // The limit applies to the name; the 40 pixels allow for what the chip has around it.
    EXPECT_LE(chip->sizeHint().width(), CommentFileChip::maxNameWidth + 40);

    // Two short chips fit beside each other, the long one alone.
    auto* flow = static_cast<rows::ChipFlow*>(row.layout());
    // Ten pixels more than the long chip needs: too little for another chip beside it, yet enough
    // for the two short ones to share the next line.
    const int narrow = chip->sizeHint().width() + 10;
    const QList<QRect> frames = flow->frames(narrow);
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[1].left(), 0);
    // QRect::bottom() is top + height - 1, so 1 is added to reach the real edge and 4 for the gap.
    // A chip 24 high at the top has its bottom at 23, and the next line starts at 28. right()
    // works the same way.
    EXPECT_EQ(frames[1].top(), frames[0].bottom() + 1 + 4);
    EXPECT_EQ(frames[2].top(), frames[1].top());
    EXPECT_EQ(frames[2].left(), frames[1].right() + 1 + 4);
    EXPECT_EQ(flow->frames(10).front().left(), 0) << "a chip wider than the row stays on the first line";
}

TEST(CommentFilesRowTest, ANewListKeepsTheChipsOfTheFilesStillThere)
{
    Design design;
    CommentFilesRow row(design.context, {});
    row.setFiles({commentFile("a", "a.pdf"), commentFile("b", "b.pdf"), commentFile("c", "c.pdf")});
    row.resize(600, 100);
    row.show();
    const std::vector<CommentFileChip*> before = row.chips();
    // Guarded, because this chip is to be deleted and the pointer turns null when that happens.
    // The chips of b and c are meant to survive, so plain pointers do for them.
    const QPointer<CommentFileChip> a = before[0];
    CommentFileChip* b = before[1];
    CommentFileChip* c = before[2];
    // Focus and hover are state that lives in the chip widget itself. Both would be lost if the
    // row built its chips anew for each list, which is what the later checks on b look for.
    b->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(row.focusWidget(), b);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(b, &enter);

    row.setFiles({commentFile("a", "a.pdf"), commentFile("b", "b.pdf"), commentFile("c", "c.pdf")});
    EXPECT_EQ(row.chips(), before) << "the same list changes nothing";

    // Another order, one file gone, one renamed, one new, one listed twice.
    row.setFiles({commentFile("d", "d.png"), commentFile("c", "c-final.pdf"), commentFile("b", "b.pdf"),
        commentFile("d", "d-again.png")});
    ASSERT_EQ(row.chips().size(), 4u);
    EXPECT_EQ(row.chips()[1], c);
    EXPECT_EQ(row.chips()[2], b);
    EXPECT_NE(row.chips()[0], row.chips()[3]);
    EXPECT_EQ(c->reference().label, "c-final.pdf");
    EXPECT_EQ(c->accessibleName(), "c-final.pdf");
    EXPECT_EQ(row.chips()[3]->reference().label, "d-again.png");
    EXPECT_EQ(row.focusWidget(), b) << "the focused chip keeps the focus";
    EXPECT_TRUE(b->isHovered());
    // A chip removed with deleteLater() goes only when its deferred delete event is handled, and
    // this delivers such events at once. The count below then shows that no old chip stayed behind
    // as a child.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(a) << "the chip of a file gone goes too";
    EXPECT_EQ(row.findChildren<CommentFileChip*>().size(), 4);

    // The chips stand in the new order, the new ones shown.
    QApplication::processEvents();
    row.layout()->activate();
    for (size_t i = 1; i < row.chips().size(); ++i)
        EXPECT_LT(row.chips()[i - 1]->x(), row.chips()[i]->x()) << i;
    // A child added to a parent that is already visible stays hidden until it is shown, so a new
    // chip could have a place in the layout and still not appear.
    EXPECT_TRUE(row.chips()[0]->isVisibleTo(&row));

    row.setFiles({});
    EXPECT_TRUE(row.chips().empty());
}

TEST(CommentFilesRowTest, HoverChangesTheFill)
{
    Design design;
    CommentFilesRow row(design.context, {});
    row.setFiles({commentFile("1", "a.pdf")});
    CommentFileChip* chip = row.chips()[0];
    const ThemePalette& palette = design.context.palette();
    EXPECT_EQ(chip->fillColor(), design.context.color(palette.bgTertiary));
    // Enter and leave are sent directly, so the test depends neither on the real pointer nor on
    // the row being shown. Qt 6 widgets expect a QEnterEvent for entering, while a plain QEvent is
    // enough for leaving.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(chip, &enter);
    EXPECT_EQ(chip->fillColor(), design.context.color(palette.bgElevated));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chip, &leave);
    EXPECT_EQ(chip->fillColor(), design.context.color(palette.bgTertiary));
    design.context.setScheme(design::ColorScheme::Dark);
    // The palette holds a light and a dark value for a colour, and the scheme chooses between
    // them. The chip gives the dark one straight after the switch, with no new file list and no
    // turn of the event loop.
    EXPECT_EQ(chip->fillColor(), design::qtColor(palette.bgTertiary.dark));
}

}  // namespace
}  // namespace wendril::test
