#pragma once

// The main window's own keys, on top of the menus: arrows move the task
// selection, Ctrl+Z and Ctrl+Shift+Z undo and redo, Ctrl+C copies task
// titles, Ctrl+Return opens a task's title, Ctrl+Backspace deletes, the
// picker chords, Ctrl+←/→ step the viewed day, and the layered Escape. One
// application key monitor sees every press first and either acts and
// swallows it or lets it go on to the focused widget and the menus.

#include "design/EventMonitors.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QKeyEvent;

namespace wendril {

class AppState;

namespace window {

class WindowKeys : public QObject {
    Q_OBJECT

public:
    // The delay of a picker request that first switches the panel to the
    // task's details.
    static constexpr int panelSwitchDelay = 150;

    explicit WindowKeys(AppState& state, QObject* parent = nullptr);

    void start();
    void stop();
    bool isStarted() const { return monitor_ != nullptr; }
    void setHostWindow(QWidget* window) { hostWindow_ = window; }
    // The shown page, whose task rows take the keyboard from the panel
    // (`panel`) when Escape closes the task there.
    void setRegions(std::function<QWidget*()> page, std::function<QWidget*()> panel)
    {
        page_ = std::move(page);
        panel_ = std::move(panel);
    }
    // How a page that came, or a day stepped to, is told to a screen reader
    // once the keyboard is on it (the window's announcements).
    void setAnnouncer(std::function<void(QWidget* source, const QString& text)> announce)
    {
        announce_ = std::move(announce);
    }

    // Gives the keyboard to the shown page when nothing in the window holds
    // it (a page changed, a card or a bar gone, the focused field deleted):
    // to the page's current row, the selected task's or else its first,
    // which draws its ring, or to the page itself when it shows no rows. A screen
    // reader then always has a focused object to read. Runs on its own as
    // the focus goes nowhere and as the page changes while start()ed.
    void settleKeyboard();

    // Gives the keyboard to the selected task's row (the last selected one
    // of several) where the page shows it; false when it shows none.
    bool focusSelectedRow();

    // One key press; true when it was acted on (and swallowed).
    bool handleKey(QKeyEvent* event, QWidget* window);
    // One step of the Escape chain.
    void handleEscape();
    bool copyTaskTitleToPasteboard();
    bool handleOpenAndFocusTitle();
    // The titles of the tasks that exist, in the given order.
    QStringList fetchTaskTitles(const QStringList& ids) const;
    static bool isTextResponder(QWidget* widget);
    // A text field, or any widget an input method types into.
    static bool takesTypedText(QWidget* widget);

private:
    bool pickerRequest(QChar key);
    // Gives the keyboard to the page's row of `id`, or of the nearest task
    // after it in `order`, else before it; false when none is shown.
    bool focusRow(const QString& id, const QStringList& order);
    // The page shows a row of `id`, or shows it on the next turn.
    bool rowShown(const QString& id) const;
    // The keyboard is on the page itself or on one of its task rows: it
    // follows the selection there.
    bool holdsOnThePage(const QWidget* focus) const;
    bool holdsNothing(const QWidget* focus) const;
    // The keyboard left `before` because it went out of sight: a row of the
    // page hidden (deleted, moved to another section).
    bool leftByGoing(const QWidget* before) const;
    // The first stop of the task the panel shows (its title), when it
    // shows one.
    QWidget* panelFirstStop() const;
    // The selection moved while the page held the keyboard quietly (or by
    // the arrows): the keyboard goes to the selected row, the moving end of
    // an extended selection.
    void followSelection(bool always);
    void settleSoon();
    // The keyboard placed as settleKeyboard says; false while the page has
    // not shown yet or the command bar holds the keys.
    bool placeKeyboard();
    // A page came (or the day page stepped a day) and the keyboard is on
    // it: its name is told, then, when the page holds the keyboard itself,
    // what its empty state says; the name is left to the focus event when
    // the keyboard has just come to the page itself.
    void tellPage(bool keyboardMoved);
    // Down or Up while a task row has the keyboard: the next or previous
    // row (from the selected one, else from that row, or that row itself
    // when the page only offered it the keyboard) is selected and takes the
    // keyboard.
    bool stepFromFocusedRow(QWidget* focus, int key);
    void raisePicker(QChar key);

    AppState& state_;
    design::MonitorToken monitor_;
    QPointer<QWidget> hostWindow_;
    std::function<QWidget*()> page_;
    std::function<QWidget*()> panel_;
    QList<QMetaObject::Connection> watches_;
    bool settling_ = false;
    // Where the toolkit put the keyboard when the row holding it went; the
    // next settling moves it on from there.
    QPointer<QWidget> displaced_;
    // Counts the pages shown: a row's keyboard follows its task's new row
    // only on the page it was given on.
    int pagesShown_ = 0;
    // Started, and the page has not yet had the keyboard.
    bool awaitingFirst_ = false;
    // The task opened while the page shown does not list it.
    std::optional<QString> openedElsewhere_;
    // The tasks of a drop just taken: the keyboard goes with them.
    QStringList dropped_;
    // The tasks an undo or a redo just brought back or changed: the first
    // of them the page lists takes the selection and the keyboard once the
    // page shows its row (a trashed task's comes back with the page's next
    // rows), unless the user pressed another key or left the page meanwhile.
    QStringList undone_;
    // The row the page offered the keyboard to as it showed (its first),
    // while the keyboard stays there and nothing is selected.
    std::optional<QString> offeredRow_;
    std::function<void(QWidget*, const QString&)> announce_;
    // A page came, or the day page stepped a day, and is not yet told.
    bool pageToTell_ = false;
    bool dayToTell_ = false;
    // What held the keyboard as the day was stepped.
    QPointer<QWidget> dayStepFrom_;
};

}  // namespace window
}  // namespace wendril
