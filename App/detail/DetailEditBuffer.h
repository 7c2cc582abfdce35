#pragma once

// One edited text of the detail panel (the title or the notes): what the
// field holds, the value it was last in step with (taken from the database
// or saved), the rule for taking a newer stored value, and the pause after
// the last keystroke that saves it. The buffer never writes: its owner saves
// when `onPause` fires and reports the outcome back.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QTimer;

namespace wendril::detail {

class DetailEditBuffer : public QObject {
    Q_OBJECT

public:
    enum class Kind { Title, Notes };
    static constexpr int pauseMilliseconds = 500;

    explicit DetailEditBuffer(Kind kind, QObject* parent = nullptr);

    const QString& text() const { return text_; }
    const QString& lastCommitted() const { return lastCommitted_; }
    // The buffer holds the user's unsaved edit.
    bool hasUnsavedEdit() const { return text_ != lastCommitted_; }

    // A stored value arrives: taken on the initial load, otherwise only
    // when no unsaved edit would be lost (and, for notes, no composition is
    // under way; for titles, not for a change in surrounding white space
    // alone). Answers whether it was taken.
    bool offer(const QString& stored, bool isInitialLoad, bool isComposing = false);
    // The user typed: the buffer follows and the pause starts over.
    void edit(const QString& text);
    // Both values at once (a revert, a stored value taken).
    void reset(const QString& text);
    // The save of `saved` went through.
    void committed(const QString& saved) { lastCommitted_ = saved; }
    // An unsaved edit carried over from an earlier panel whose save failed.
    void restoreUnsaved(const QString& text) { text_ = text; }

    void cancelPause();
    bool isPausePending() const;

    // The pause after the last keystroke ran out.
    std::function<void()> onPause;

private:
    Kind kind_;
    QString text_;
    QString lastCommitted_;
    QTimer* pause_;
};

// The unsaved title and notes of panels that went away while their save
// failed, by task id: the next panel for that task starts from them. One per
// application state, made on first use.
class DetailPendingEdits : public QObject {
    Q_OBJECT

public:
    struct Entry {
        std::optional<QString> title;
        std::optional<QString> notes;
        QString message;
    };

    static DetailPendingEdits& of(QObject& owner);

    void keep(const QString& taskId, Entry entry);
    // Removes and answers the task's entry.
    std::optional<Entry> take(const QString& taskId);
    bool holds(const QString& taskId) const { return entries_.contains(taskId); }

private:
    using QObject::QObject;
    QHash<QString, Entry> entries_;
};

}  // namespace wendril::detail
