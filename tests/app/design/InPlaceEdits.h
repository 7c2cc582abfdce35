#pragma once

// What the tests of in-place edits share: the titles and names the database
// stored, in order; keys as the display delivers them; and a strip of a
// window that takes no keyboard, with the clicks on it that end an edit.

#include "sql/Database.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace wendril::test {

// From now on, every goal title, pillar or project name and task title a
// write changes is kept, as "goal: …", "pillar: …", "project: …", "task: …".
inline void recordStoredTexts(Database& db)
{
    db.executeScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS test_stored_text (n INTEGER PRIMARY KEY, text TEXT NOT NULL);"
        "CREATE TRIGGER IF NOT EXISTS test_goal_text AFTER UPDATE OF description ON goal "
        "WHEN NEW.description IS NOT OLD.description "
        "BEGIN INSERT INTO test_stored_text (text) VALUES ('goal: ' || NEW.description); END;"
        "CREATE TRIGGER IF NOT EXISTS test_goal_new AFTER INSERT ON goal "
        "BEGIN INSERT INTO test_stored_text (text) VALUES ('new goal: ' || NEW.description); END;"
        "CREATE TRIGGER IF NOT EXISTS test_folder_text AFTER UPDATE OF name ON folder WHEN NEW.name IS NOT OLD.name "
        "BEGIN INSERT INTO test_stored_text (text) VALUES ('pillar: ' || NEW.name); END;"
        "CREATE TRIGGER IF NOT EXISTS test_project_text AFTER UPDATE OF name ON project WHEN NEW.name IS NOT OLD.name "
        "BEGIN INSERT INTO test_stored_text (text) VALUES ('project: ' || NEW.name); END;"
        "CREATE TRIGGER IF NOT EXISTS test_task_text AFTER UPDATE OF title ON task WHEN NEW.title IS NOT OLD.title "
        "BEGIN INSERT INTO test_stored_text (text) VALUES ('task: ' || NEW.title); END;"));
}

// The texts stored since `recordStoredTexts`, oldest first.
inline QStringList storedTexts(Database& db)
{
    QStringList texts;
    for (const QString& text : db.fetchColumn<QString>(QStringLiteral("SELECT text FROM test_stored_text ORDER BY n")))
        texts << text;
    return texts;
}

// Types `text` as the display delivers keys: to the window with the
// keyboard, there to whatever has it, or to the window itself.
inline void typeOnTheDisplay(const QString& text)
{
    QWindow* to = QGuiApplication::focusWindow();
    ASSERT_TRUE(to) << "no window has the keyboard";
    for (const QChar character : text)
        QTest::keyClick(to, character.toLatin1());
}

// A strip that takes no keyboard, as a header or an empty stretch of a
// window, placed by the caller.
inline QWidget* blankStrip(QWidget* parent, int height = 40)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("blankStrip"));
    strip->setFocusPolicy(Qt::NoFocus);
    strip->setFixedHeight(height);
    return strip;
}

// A click on empty space ends an edit with either button; each case types
// its own text first, so a draft the click loses shows whose it was.
struct EmptySpaceClick {
    const char* name;
    Qt::MouseButton button;
    QString typed;
};
inline std::vector<EmptySpaceClick> emptySpaceClicks(const QString& typedBeforeAClick, const QString& typedBeforeTheOther)
{
    return {
        {"a click", Qt::LeftButton, typedBeforeAClick},
        {"a click of the other button", Qt::RightButton, typedBeforeTheOther},
    };
}

// What a click on `widget` gives the keyboard to: it or the first widget it
// lies in that takes the keyboard on a click; none for empty space.
inline const QWidget* keyboardTakerOf(const QWidget* widget)
{
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget())
        if (widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus)
            return widget;
    return nullptr;
}
inline bool takesNoKeyboard(const QWidget* widget)
{
    const QWidget* taker = keyboardTakerOf(widget);
    if (taker)
        ADD_FAILURE() << "a click there gives the keyboard to " << taker->metaObject()->className() << ' '
                      << taker->objectName().toStdString();
    return !taker;
}

// The widget with the keyboard, for a failure's message.
inline std::string keyboardHolder()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return "nothing";
    return (QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName() + u' '
               + focus->accessibleName())
        .toStdString();
}

}  // namespace wendril::test
