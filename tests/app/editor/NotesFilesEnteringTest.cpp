/*
 * Checks how files come into a note by paste, drop or the file chooser, and how attached files are
 * opened again. Incoming files go to a fake receiver that hands back ids; the view keeps an anchor
 * for each id, and a later reference with that id is written at the anchor and uses it up. The
 * tests follow the anchors through edits, compositions, snapshots and cancelled choosers. The last
 * two press Space on a file's chip and follow it to a preview or to a question, with the hand-over
 * to other programs replaced by a recorder.
 */
#include "editor/NotesNSTextView.h"

#include "app/editor/NotesViewFixture.h"
#include "notes/NotesPrinters.h"

#include "app/design/DesignFakes.h"
#include "design/Surfaces.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace wendril {
// Shows the first eight characters of the id, enough to tell anchors apart in a failed comparison.
inline void PrintTo(const NotesFileAnchor& anchor, std::ostream* out)
{
    *out << "{" << anchor.id.toString(QUuid::WithoutBraces).left(8).toStdString() << " at " << anchor.location
         << " #" << anchor.order << "}";
}
}  // namespace wendril

namespace wendril::editor {
namespace {

// The upload queue's side: records what it is given and answers new ids.
struct FakeReceiver {
    // Set to false to play a receiver that turns files away.
    bool allowed = true;
    // One entry for each hand-over, so a test can tell two files given together from two files
    // given one by one.
    std::vector<QList<NotesIncomingFile>> batches;
    // The ids of all batches in one row, in the order they were made; the first file of a second
    // batch follows the last of the first.
    QList<QUuid> ids;
    int asked = 0;

    // Gives the view two callbacks, one that says whether files are welcome and one that takes
    // them and answers an id for each, in the same order. Both hold a pointer to this object, so
    // it must stay in place for as long as the view may call them.
    NotesFileReceiver receiver()
    {
        return {[this] {
                    ++asked;
                    return allowed;
                },
            [this](const QList<NotesIncomingFile>& files) {
                batches.push_back(files);
                QList<QUuid> made;
                for (qsizetype i = 0; i < files.size(); ++i)
                    made.append(QUuid::createUuid());
                ids += made;
                return made;
            }};
    }
};

class NotesFilesTest : public fixture::NotesViewTest {
protected:
    void SetUp() override
    {
        NotesViewTest::SetUp();
        view->files().setFileReceiver(files.receiver());
        ASSERT_TRUE(folder.isValid());
    }

    // Writes a small real file and returns its full path. The file is closed as the function
    // returns, so its content is on disk before the caller uses the path.
    QString makeFile(const QString& name)
    {
        QFile file(folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write("content");
        return file.fileName();
    }

    // Offers the paths as local file URLs and nothing else, no text. The caller owns the result:
    // the clipboard and drop() take it over, other callers have to free it.
    QMimeData* fileData(const QStringList& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data->setUrls(urls);
        return data;
    }

    // Encodes the same small picture at each call, so a test can put one result on the clipboard
    // and compare what arrives with another.
    static QByteArray png()
    {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Drags the data over the view and drops it at `at`; takes the data.
    void drop(QMimeData* data, QPoint at)
    {
        // The events only borrow the data, so it is held here until the last of them is delivered.
        // Enter, move and drop come in the order of a real drag, and go to the viewport, the
        // widget a drop on a scroll area's content lands on.
        const std::unique_ptr<QMimeData> owned(data);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &move);
        QDropEvent event(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view->viewport(), &event);
    }

    FakeReceiver files;
    QTemporaryDir folder;
};

TEST_F(NotesFilesTest, PastedFilesGoToTheReceiverAndAreAnchoredAtTheSelectionsEnd)
{
    focus();
    load("0123456789 rest");
    view->setSelectedRange({10, 0});
    const QString a = makeFile("a.txt");
    const QString b = makeFile("b.pdf");
    // The clipboard takes ownership of the data, so the test doesn't delete it.
    QGuiApplication::clipboard()->setMimeData(fileData({a, b}));
    view->paste();
    ASSERT_EQ(files.batches.size(), 1u);
    EXPECT_EQ(files.batches[0], (QList<NotesIncomingFile>{NotesIncomingFile::file(a), NotesIncomingFile::file(b)}));
    // Both files share location 10, and the order number keeps them apart: the first is 0, the
    // second 1.
    EXPECT_EQ(view->files().fileAnchors(),
        (QList<NotesFileAnchor>{{files.ids[0], 10, 0}, {files.ids[1], 10, 1}}));
    EXPECT_EQ(view->text(), "0123456789 rest");
    // An anchor is no edit: the text stays as it was and no change is reported until a reference
    // is written.
    EXPECT_TRUE(reported.empty());
}

TEST_F(NotesFilesTest, PastedTextArrivesPlain)
{
    focus();
    load("x");
    view->setSelectedRange({1, 0});
    auto* rich = new QMimeData;
    rich->setHtml("<b>bold</b> words");
    rich->setText("bold words");
    QGuiApplication::clipboard()->setMimeData(rich);
    view->paste();
    // The plain form is taken although a rich one is offered beside it, and the whole paste is one
    // reported change.
    EXPECT_EQ(view->text(), "xbold words");
    EXPECT_TRUE(files.batches.empty());
    EXPECT_EQ(reported.size(), 1u);
}

// A copy that holds text and an image, as an image program or a browser
// offers it: the paste takes the text, and no file comes.
TEST_F(NotesFilesTest, APasteOfTextAndAnImagePastesTheText)
{
    focus();
    load("x");
    view->setSelectedRange({1, 0});
    auto* data = new QMimeData;
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    data->setImageData(image);
    data->setText(" caption");
    QGuiApplication::clipboard()->setMimeData(data);
    // Uses the keyboard shortcut, so the way from the key to the paste is covered too.
    QTest::keyClick(view.get(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view->text(), "x caption");
    EXPECT_TRUE(files.batches.empty());
    EXPECT_TRUE(view->files().fileAnchors().empty());
}

TEST_F(NotesFilesTest, APastedImageArrivesAsPNG)
{
    focus();
    load("");
    auto* data = new QMimeData;
    data->setData("image/png", png());
    QGuiApplication::clipboard()->setMimeData(data);
    view->paste();
    ASSERT_EQ(files.batches.size(), 1u);
    // The bytes arrive exactly as they were offered, since the picture was PNG already.
    EXPECT_EQ(files.batches[0], (QList<NotesIncomingFile>{NotesIncomingFile::image(png())}));
    EXPECT_EQ(view->files().fileAnchors().size(), 1);
}

TEST_F(NotesFilesTest, ARefusingReceiverTakesTheFilesWithoutAnything)
{
    focus();
    load("note");
    files.allowed = false;
    QGuiApplication::clipboard()->setMimeData(fileData({makeFile("a.txt")}));
    view->paste();
    // The refusal comes before any file is handed over: the receiver is asked once and gets no
    // batch.
    EXPECT_EQ(files.asked, 1);
    EXPECT_TRUE(files.batches.empty());
    EXPECT_TRUE(view->files().fileAnchors().empty());
    EXPECT_EQ(view->text(), "note") << "not even the file's name as text";
}

TEST_F(NotesFilesTest, WithoutAReceiverFilesAreNotTaken)
{
    focus();
    load("");
    view->files().setFileReceiver(std::nullopt);
    // Neither the clipboard nor drop() gets this data, so the test owns it.
    std::unique_ptr<QMimeData> data(fileData({makeFile("a.txt")}));
    EXPECT_FALSE(view->files().receivePaste(*data));
    EXPECT_FALSE(view->files().receiveDrop(*data, 0));
    view->files().setFileReceiver(files.receiver());
    // With the receiver back in place, only the read-only state is left to make the paste fail.
    view->setEditable(false);
    EXPECT_FALSE(view->files().receivePaste(*data));
    EXPECT_TRUE(files.batches.empty());
}

TEST_F(NotesFilesTest, AFileDroppedOnAChipIsAnchoredAtItsEnd)
{
    const QString chip = fixture::appFile("plan.pdf");
    load("ab " + chip + " cd");
    // On the chip's right half, the nearest place is inside the chip.
    const QRect first = view->pointer().viewportRect({3, 1});
    // The rectangle above covers the first character's place; the drawn width of the chip is
    // needed to aim ten pixels before its right edge.
    const double width = view->notesStorage().chip(3)->chip->width();
    drop(fileData({makeFile("a.txt")}), QPoint(first.left() + int(width) - 10, first.center().y()));
    ASSERT_EQ(files.batches.size(), 1u);
    ASSERT_EQ(view->files().fileAnchors().size(), 1);
    // The chip starts at 3 and stands for its whole reference text of 66 characters, so the anchor
    // is at 69. An anchor inside would split the reference when a file lands there.
    EXPECT_EQ(view->files().fileAnchors()[0].location, 3 + chip.size());
}

TEST_F(NotesFilesTest, AnchorsFollowEdits)
{
    focus();
    load("0123456789");
    view->files().anchorFiles({QUuid::createUuid()}, 5);
    view->files().anchorFiles({QUuid::createUuid()}, 8);
    view->setSelectedRange({5, 0});
    QTest::keyClicks(view.get(), "ab");  // inserted at an anchor: it stays in front
    EXPECT_EQ(view->files().fileAnchors()[0].location, 5);
    // Two characters typed at 5 push the anchor at 8 on to 10.
    EXPECT_EQ(view->files().fileAnchors()[1].location, 10);
    EXPECT_TRUE(view->apply({{3, 6}, "", std::nullopt}));  // deletes the stretch holding the second
    // The deletion runs from 3 up to 9. The anchor at 5 lies within it and falls to its start, 3;
    // the one at 10 lies behind it and moves back by six, to 4.
    EXPECT_EQ(view->files().fileAnchors()[0].location, 3);
    EXPECT_EQ(view->files().fileAnchors()[1].location, 4);
    view->load("new");
    // Loading a new text drops the anchors, whose places belonged to the old one.
    EXPECT_TRUE(view->files().fileAnchors().empty());
}

TEST_F(NotesFilesTest, FilesAnchoredAtOnePlaceLandInAnchorOrder)
{
    focus();
    load("top\nbottom");
    view->files().anchorFiles({QUuid::createUuid(), QUuid::createUuid()}, 4);
    const QList<NotesFileAnchor> anchors = view->files().fileAnchors();
    // The later anchor is served first on purpose, as uploads may finish in any order. The first
    // reference must still land in front of it.
    EXPECT_TRUE(view->files().insertFileReference("[second](x)", anchors[1].id));
    EXPECT_TRUE(view->files().insertFileReference("[first](y)", anchors[0].id));
    EXPECT_EQ(view->text(), "top\n[first](y)\n[second](x)\nbottom");
    // A written reference uses up its anchor, and each of the two is a change of its own.
    EXPECT_TRUE(view->files().fileAnchors().empty());
    EXPECT_EQ(reported.size(), 2u);
}

TEST_F(NotesFilesTest, AReferenceWithoutAnchorGoesToTheEnd)
{
    load("text");
    // This id was never anchored, so the reference goes on a new line at the end of the note.
    EXPECT_TRUE(view->files().insertFileReference("[a](b)", QUuid::createUuid()));
    EXPECT_EQ(view->text(), "text\n[a](b)");
    view->setEditable(false);
    EXPECT_FALSE(view->files().insertFileReference("[c](d)", QUuid::createUuid()));
    EXPECT_EQ(view->text(), "text\n[a](b)");
}

TEST_F(NotesFilesTest, AReferenceWaitsForACompositionToEnd)
{
    focus();
    load("note ");
    view->setSelectedRange({5, 0});
    view->files().anchorFiles({QUuid::createUuid()}, 0);
    const QUuid id = view->files().fileAnchors()[0].id;
    // Text still being composed is not part of the note, so the text stays "note " until the
    // commit.
    QInputMethodEvent composing("か", {});
    QApplication::sendEvent(view.get(), &composing);
    // Replaces the callback to look at the note at the moment the composition ends: the committed
    // character is there, the waiting reference is not.
    view->onCompositionEnd = [this] {
        events.push_back("compositionEnd");
        EXPECT_EQ(view->text(), "note 家");
    };
    // Success here means the reference was accepted; it is written only after the commit.
    EXPECT_TRUE(view->files().insertFileReference("[f](g)", id));
    EXPECT_EQ(view->text(), "note ");
    QInputMethodEvent commit;
    commit.setCommitString("家");
    QApplication::sendEvent(view.get(), &commit);
    EXPECT_EQ(view->text(), "[f](g)\nnote 家");
    // The order is the commit's text change, the end of the composition, then the reference's own
    // text change.
    EXPECT_EQ(events, (std::vector<std::string>{"text", "compositionEnd", "text"}));
}

TEST_F(NotesFilesTest, SnapshotsRestoreOnlyOntoTheSameText)
{
    load("same text");
    const QUuid kept = QUuid::createUuid();
    view->files().anchorFiles({kept}, 2);
    const NotesFileAnchorSnapshot snapshot{"same text", {{kept, 2, 0}, {QUuid::createUuid(), 4, 7}}};

    // One character more in the snapshot's text is enough to restore nothing, as its locations
    // would no longer be sure to fit.
    view->files().restoreFileAnchors({"same text!", snapshot.anchors});
    EXPECT_EQ(view->files().fileAnchors().size(), 1);
    view->files().restoreFileAnchors(snapshot);
    // The anchor already present is not doubled; only the other one is added.
    ASSERT_EQ(view->files().fileAnchors().size(), 2);
    EXPECT_EQ(view->files().fileAnchors()[1], snapshot.anchors[1]);
    view->files().anchorFiles({QUuid::createUuid()}, 0);
    // A new anchor is numbered one past the highest order present, here 7, so it gets 8. It is
    // last in the list although its location is 0, so the list does not follow locations.
    EXPECT_EQ(view->files().fileAnchors().back().order, 8);
    EXPECT_EQ(view->files().fileAnchorSnapshot(), (NotesFileAnchorSnapshot{"same text", view->files().fileAnchors()}));
}

TEST_F(NotesFilesTest, TheFileEditorHandleExpiresWithTheView)
{
    load("x");
    // Held weakly, as by an upload that may end after the note is closed: the holder must lock it
    // and find out whether the view still exists.
    std::weak_ptr<NotesFileEditor> editor = view->files().fileEditor();
    ASSERT_FALSE(editor.expired());
    EXPECT_EQ(editor.lock()->fileAnchorSnapshot().text, "x");
    view.reset();
    EXPECT_TRUE(editor.expired());
}

// Lists a menu's entries, with a dash for a separator, and deletes the menu, so the caller must
// not use it afterwards.
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    delete menu;
    return texts;
}

TEST_F(NotesFilesTest, TheContextMenuOffersAttachFileAfterPaste)
{
    load("x");
    const QStringList texts = menuTexts(view->createNotesContextMenu({5, 5}));
    const qsizetype attach = texts.indexOf("Attach File…");
    // Greater than zero covers two things: the entry was found, as a missing one gives -1, and
    // there is an entry before it to look at.
    ASSERT_GT(attach, 0) << texts.join(", ").toStdString();
    EXPECT_TRUE(texts[attach - 1].contains("Paste")) << texts.join(", ").toStdString();

    view->setEditable(false);
    EXPECT_FALSE(menuTexts(view->createNotesContextMenu({5, 5})).contains("Attach File…"));
    view->setEditable(true);
    view->files().setFileReceiver(std::nullopt);
    EXPECT_FALSE(menuTexts(view->createNotesContextMenu({5, 5})).contains("Attach File…"));
}

TEST_F(NotesFilesTest, PasteIsOfferedForCopiedFilesAndUndoIsTheEditorsOwn)
{
    focus();
    load("x");
    QGuiApplication::clipboard()->setMimeData(fileData({makeFile("a.txt")}));
    view->setSelectedRange({1, 0});
    QTest::keyClicks(view.get(), "y");
    // Kept out of menuTexts(), which would delete the menu before its actions can be checked and
    // triggered.
    QMenu* menu = view->createNotesContextMenu({5, 5});
    QAction* paste = menu->findChild<QAction*>("edit-paste");
    QAction* undo = menu->findChild<QAction*>("edit-undo");
    ASSERT_TRUE(paste && undo);
    // The clipboard holds file URLs without text, so this shows that files alone are enough to
    // offer the paste.
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(view->text(), "x");
    delete menu;
}

TEST_F(NotesFilesTest, ADroppedImageArrivesAsPNG)
{
    load("x");
    auto* data = new QMimeData;
    data->setData("image/png", png());
    drop(data, view->pointer().viewportRect({0, 1}).center());
    ASSERT_EQ(files.batches.size(), 1u);
    EXPECT_EQ(files.batches[0], (QList<NotesIncomingFile>{NotesIncomingFile::image(png())}));
    EXPECT_EQ(view->text(), "x");
}

TEST_F(NotesFilesTest, AttachedFilesAreAnchoredWhereTheSelectionWas)
{
    load("0123456789");
    view->setSelectedRange({2, 3});
    std::function<void(const QList<QUrl>&)> answer;
    // Stands in for the file dialog and keeps its callback, so the test decides when the user
    // answers and with what.
    view->files().chooseFiles = [&](QWidget*, std::function<void(const QList<QUrl>&)> done) { answer = std::move(done); };
    view->files().attachFile();
    ASSERT_TRUE(answer);
    EXPECT_EQ(view->files().fileAnchors().size(), 1) << "a placeholder while the chooser is up";
    // The caret moves while the chooser is up. The files must still go to 5, the end of the
    // selection from 2 of length 3.
    view->setSelectedRange({9, 0});
    const QString a = makeFile("a.txt");
    const QString b = makeFile("b.txt");
    answer({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    ASSERT_EQ(files.batches.size(), 1u);
    EXPECT_EQ(files.batches[0], (QList<NotesIncomingFile>{NotesIncomingFile::file(a), NotesIncomingFile::file(b)}));
    // The placeholder held order 0 at location 5, so the two files that take its place get orders
    // 1 and 2.
    EXPECT_EQ(view->files().fileAnchors(), (QList<NotesFileAnchor>{{files.ids[0], 5, 1}, {files.ids[1], 5, 2}}));

    // Cleared before each new attempt, so a callback left from the last one cannot pass for a new
    // chooser.
    answer = nullptr;
    view->files().attachFile();
    // An empty list is the cancelled chooser: its placeholder goes, and the two anchors from
    // before stay.
    answer({});
    EXPECT_EQ(view->files().fileAnchors().size(), 2) << "cancel leaves no anchor";

    files.allowed = false;
    answer = nullptr;
    view->files().attachFile();
    EXPECT_FALSE(answer) << "a refusing receiver shows no chooser";
}

// Space on a selected file chip previews pictures, text and PDF files in
// the program; a second Space, wherever the keyboard is, closes the preview.
TEST_F(NotesFilesTest, SpacePreviewsPicturesTextAndPdfAndClosesThePreview)
{
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString picture = folder.filePath("shot.png");
    ASSERT_TRUE(image.save(picture));
    const QString text = folder.filePath("list.txt");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("milk\neggs\n");
    }
    // The upper half of the page is painted black, which gives the drawn preview something to be
    // recognised by.
    const QString pdf = folder.filePath("plan.pdf");
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.fillRect(QRect(0, 0, writer.width(), writer.height() / 2), Qt::black);
    }
    // On a FAT, NTFS or network drive every file may run: a picture or a PDF
    // there still shows.
    const auto onMountedDrive = [&](const QString& path, const QString& name) {
        const QString copy = folder.filePath(name);
        EXPECT_TRUE(QFile::copy(path, copy));
        // Execute permission for everyone makes the copy look as it would on such a drive.
        EXPECT_TRUE(QFile::setPermissions(copy, QFile::permissions(copy) | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
        EXPECT_TRUE(QFileInfo(copy).isExecutable());
        return copy;
    };
    const QString mountedPicture = onMountedDrive(picture, "scan.png");
    const QString mountedPdf = onMountedDrive(pdf, "scan.pdf");
    std::vector<QUrl> handedOn;
    view->quickLook().openWithDefaultApplication = [&](const QUrl& url) {
        handedOn.push_back(url);
        return true;
    };
    QString attached;
    // Reads the variable at the time of the call, so each case only has to set the path before it
    // presses Space.
    view->onOpenFileReference = [&](const FileReference&) {
        view->quickLook().showQuickLook(QUrl::fromLocalFile(attached));
    };
    // Sends Space to whichever widget has the keyboard, preview or note. A failed assertion in
    // here leaves only this lambda, not the test.
    const auto pressSpace = [] {
        QWidget* keyboard = QApplication::focusWidget();
        ASSERT_TRUE(keyboard);
        QTest::keyClick(keyboard, Qt::Key_Space);
    };

    // Pairs a file with the Qt class its preview must be or derive from; the check goes by
    // inheritance, so a subclass will do.
    const struct {
        QString path;
        const char* shows;
    } cases[] = {{picture, "QLabel"}, {text, "QPlainTextEdit"}, {pdf, "QAbstractScrollArea"},
        {mountedPicture, "QLabel"}, {mountedPdf, "QAbstractScrollArea"}};
    for (const auto& file : cases) {
        SCOPED_TRACE(file.path.toStdString());
        attached = file.path;
        const QString chip = fixture::appFile(QFileInfo(file.path).fileName());
        load(chip);
        focus();
        // The note is nothing but the chip, so selecting its whole length selects the chip as
        // Space needs it.
        view->setSelectedRange({0, chip.size()});
        QTest::keyClick(view.get(), Qt::Key_Space);
        ASSERT_TRUE(view->quickLook().isPreviewVisible());
        EXPECT_EQ(view->quickLook().preview().url, QUrl::fromLocalFile(file.path));
        EXPECT_EQ(view->quickLook().preview().itemCount(), 1);
        QWidget* shown = view->quickLook().previewWindow();
        QWidget* content = shown->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(content);
        EXPECT_TRUE(content->inherits(file.shows)) << content->metaObject()->className();
        if (file.path == text) {
            EXPECT_EQ(static_cast<QPlainTextEdit*>(content)->toPlainText(), "milk\neggs\n");
        }
        if (file.path == pdf) {
            // The page is drawn: its black half shows.
            QTRY_VERIFY(shown->isVisible());
            const QImage drawn = content->grab().toImage();
            // Forty pixels down in the middle lies within the page's black upper half.
            EXPECT_EQ(drawn.pixelColor(drawn.width() / 2, 40), QColor(Qt::black));
        }

        pressSpace();
        EXPECT_FALSE(view->quickLook().isPreviewVisible()) << "a second Space closes it";
        EXPECT_EQ(view->quickLook().preview().itemCount(), 0);
        EXPECT_TRUE(view->hasFocus()) << "the keyboard goes back to the note";
    }
    EXPECT_TRUE(handedOn.empty()) << "nothing previewed here is handed on";

    // One preview at a time: another editor's preview closes this one.
    attached = text;
    // Opened directly, as the chip's way to the preview is covered by the cases above.
    view->quickLook().showQuickLook(QUrl::fromLocalFile(text));
    ASSERT_TRUE(view->quickLook().isPreviewVisible());
    std::unique_ptr<NotesNSTextView> other(NotesNSTextView::make(fixture::palette()));
    other->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other.get()));
    other->quickLook().showQuickLook(QUrl::fromLocalFile(picture));
    EXPECT_TRUE(other->quickLook().isPreviewVisible());
    EXPECT_FALSE(view->quickLook().isPreviewVisible());
    other.reset();

    // Leaving its window, or going out of sight, closes the editor's preview.
    view->quickLook().showQuickLook(QUrl::fromLocalFile(picture));
    ASSERT_TRUE(view->quickLook().isPreviewVisible());
    QWidget window;
    view->setParent(&window);
    EXPECT_FALSE(view->quickLook().isPreviewVisible());
    EXPECT_EQ(view->quickLook().preview().itemCount(), 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Qt hides a widget when its parent changes, so the view has to be shown again before the next
    // preview.
    view->show();
    view->quickLook().showQuickLook(QUrl::fromLocalFile(text));
    ASSERT_TRUE(view->quickLook().isPreviewVisible());
    window.hide();
    EXPECT_FALSE(view->quickLook().isPreviewVisible());
    // The view must leave the window before the window is destroyed, or the window would delete a
    // view that the fixture owns.
    view->setParent(nullptr);
}

// Any other file is handed on only when the user agrees; a file that can run
// a program (a launcher, a script) is never handed on, only its folder.
TEST_F(NotesFilesTest, OtherFilesAreAskedAboutAndLaunchersNeverRun)
{
    const QString archive = folder.filePath("photos.zip");
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("PK\x03\x04", 4) + QByteArray(40, '\0'));
    }
    // If it were run, the launcher would create a file named "ran" in the test's folder; the last
    // check looks for it.
    const QString launcher = folder.filePath("update.desktop");
    {
        QFile file(launcher);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Update\nExec=touch " +
            folder.filePath("ran").toUtf8() + "\n");
    }
    // Neither this file nor the launcher is given execute permission here, yet both must count as
    // able to run a program.
    const QString script = folder.filePath("setup.sh");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\ntouch ran\n");
    }
    std::vector<QUrl> handedOn;
    // Records the URL and claims success, so no other program starts during the test.
    view->quickLook().openWithDefaultApplication = [&](const QUrl& url) {
        handedOn.push_back(url);
        return true;
    };
    QString attached;
    view->onOpenFileReference = [&](const FileReference&) {
        view->quickLook().showQuickLook(QUrl::fromLocalFile(attached));
    };
    // Space on the file's chip, then a click on a button of the question.
    QStringList offered;
    // Returns the question's text and leaves the button labels in the list above, so one call lets
    // the test check what was asked, what was offered and what the click led to. An unknown label
    // clicks nothing, and the wait below then runs out.
    const auto answer = [&](const QString& path, const QString& button) -> QString {
        attached = path;
        const QString chip = fixture::appFile(QFileInfo(path).fileName());
        load(chip);
        focus();
        view->setSelectedRange({0, chip.size()});
        QTest::keyClick(view.get(), Qt::Key_Space);
        QMessageBox* box = view->quickLook().question();
        // Returns a text no question has, so the caller's comparison fails with a readable reason
        // instead of a crash.
        if (!box || !QTest::qWaitForWindowExposed(box))
            return QStringLiteral("no question");
        EXPECT_FALSE(view->quickLook().isPreviewVisible());
        // Text and labels are copied before the click, while the box is still open.
        const QString asked = box->text();
        offered.clear();
        for (QAbstractButton* choice : box->buttons())
            offered << choice->text();
        for (QAbstractButton* choice : box->buttons())
            if (choice->text() == button)
                QTest::mouseClick(choice, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !box || !box->isVisible(); }));
        return asked;
    };

    // Cancel comes first, so an empty record proves that asking alone opens nothing; the same
    // question is then answered with Open.
    EXPECT_EQ(answer(archive, "Cancel"), "Open \u201Cphotos.zip\u201D in another program?");
    EXPECT_EQ(offered, (QStringList{"Open", "Cancel"}));
    EXPECT_TRUE(handedOn.empty()) << "nothing is opened unasked";
    EXPECT_EQ(answer(archive, "Open"), "Open \u201Cphotos.zip\u201D in another program?");
    EXPECT_EQ(handedOn, (std::vector<QUrl>{QUrl::fromLocalFile(archive)}));

    // Emptied so that the next checks see only what the launcher and the script cause.
    handedOn.clear();
    for (const QString& runnable : {launcher, script}) {
        const QString name = QFileInfo(runnable).fileName();
        EXPECT_EQ(answer(runnable, "Cancel"), "\u201C" + name + "\u201D can run a program");
        EXPECT_EQ(offered, (QStringList{"Show in Folder", "Cancel"})) << "no Open";
        EXPECT_TRUE(handedOn.empty());
        EXPECT_EQ(answer(runnable, "Show in Folder"), "\u201C" + name + "\u201D can run a program");
        // The one URL handed on is the folder that holds the file, never the file itself.
        EXPECT_EQ(handedOn, (std::vector<QUrl>{QUrl::fromLocalFile(folder.path())})) << "only its folder";
        handedOn.clear();
        EXPECT_FALSE(view->quickLook().isPreviewVisible());
    }

    // A file nothing opens says so.
    view->quickLook().openWithDefaultApplication = [](const QUrl&) { return false; };
    answer(archive, "Open");
    QMessageBox* failed = nullptr;
    // The assignment inside the wait is meant: it keeps the box once it appears and ends the wait
    // with it. The message comes up separately from the question just answered, so it has to be
    // waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (failed = design::test::shownQuestion(design::fileNotOpenedTitle)); }));
    EXPECT_EQ(failed->informativeText(), design::linkNotOpenedDetail(QUrl::fromLocalFile(archive)));
    // Closes the message, so it isn't left open when the test ends.
    failed->accept();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("ran")));
}

}  // namespace
}  // namespace wendril::editor
