/*
 * Gives tests a real editor window and records what it reports. SetUp creates and shows the view
 * and connects its callbacks to the lists below; a test then drives it with load, focus and click
 * and reads the lists. Nothing is cleared between steps except the focus changes in focus, so a
 * test that loads first may already find entries.
 */
#pragma once

// A shown, focused notes editor with counters on its callbacks.

#include "app/editor/NotesEditorFixture.h"
#include "editor/NotesNSTextView.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace wendril::editor::fixture {

class NotesViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Made without a parent widget, so the unique_ptr is the sole owner.
        view.reset(NotesNSTextView::make(palette()));
        view->resize(640, 400);
        view->onTextChange = [this](const QString& text) {
            reported.push_back(text);
            // Shares one list with the end of composition, so a test can check which of the two
            // came first.
            events.push_back("text");
        };
        view->onFocusChange = [this](bool focused) { focusChanges.push_back(focused); };
        view->onCompositionEnd = [this] { events.push_back("compositionEnd"); };
        view->onOpenURL = [this](const QUrl& url) { openedUrls.push_back(url); };
        view->onOpenFileReference = [this](const FileReference& file) { openedFiles.push_back(file); };
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void focus()
    {
        view->activateWindow();
        view->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        // A failed ASSERT leaves this helper but not the calling test.
        ASSERT_TRUE(view->hasFocus());
        // Drops the change caused by taking the focus, so a test sees just what happens
        // afterwards.
        focusChanges.clear();
    }

    void load(const QString& text)
    {
        view->load(text);
        // Lets work that the load queued, such as layout, finish before a test asks for positions.
        QApplication::processEvents();
    }

    // The centre of a range's first character(s) in viewport coordinates.
    QPoint centreOf(NotesRange range) const { return view->pointer().viewportRect(range).center(); }
    qsizetype indexOf(const QString& needle) const { return view->text().indexOf(needle); }

    void click(QPoint point, Qt::KeyboardModifiers modifiers = {})
    {
        // Mouse events of a scroll area go to its viewport, and centreOf answers in the same
        // coordinates.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, point);
    }

    std::unique_ptr<NotesNSTextView> view;
    std::vector<QString> reported;
    std::vector<std::string> events;
    std::vector<bool> focusChanges;
    std::vector<QUrl> openedUrls;
    std::vector<FileReference> openedFiles;
};

}  // namespace wendril::editor::fixture
