#pragma once

// The transcript's smaller pieces: the pulsing indicator of a reply that has
// nothing to show yet, one row per tool call of the running turn, the Copy
// bar under a message, the day separator, the task card that opens a task
// session and the error banner with Try again.

#include "models/AIMessage.h"
#include "models/WendrilTask.h"
#include "pemmo/ActiveQuery.h"
#include "platform/Calendar.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace wendril {

class Clock;
class DatabaseManager;
namespace stores {
class SidebarViewModel;
}

namespace design {
class DesignContext;
class SymbolButton;
class SymbolView;
class TextButton;
class ElidedLabel;
}  // namespace design

namespace chat {

// "Queued: create task", "Create Task...", "Create Task done".
QString toolProgressLabel(const ToolProgress& progress);
// Separators split calendar days (midnight, not the planner's 05:00 flip).
bool shouldShowDaySeparator(qsizetype index, const QList<AIMessage>& visible, const Calendar& calendar);
// "Today", "Yesterday", else "Monday, Mar 2" in the calendar's locale (shown
// upper-cased).
QString formatDaySeparator(const QDateTime& date, const QDateTime& now, const Calendar& calendar);
// "Yesterday", "Today", "Tomorrow" by the planner's active day, else "Mar 2"
// in the calendar's locale.
QString formatContextDate(const QDateTime& date, const QDateTime& now, const Calendar& calendar);
// The name of a task's pillar or project; "Project" when it is found nowhere.
QString resolveFolderName(const stores::SidebarViewModel& sidebar, DatabaseManager& db, const QString& homeId);

// A sparkle fading between 0.4 and 1 every 2 s; still at 0.4 while motion is
// reduced (read when it starts).
class PemmoStreamingIndicator : public QWidget {
    Q_OBJECT

public:
    explicit PemmoStreamingIndicator(design::DesignContext& context, QWidget* parent = nullptr);
    double iconOpacity() const;
    bool isPulsing() const;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    design::DesignContext& context_;
    design::SymbolView* icon_;
    QGraphicsOpacityEffect* opacity_;
    QVariantAnimation* pulse_;
};

class PemmoToolProgressRow : public QWidget {
    Q_OBJECT

public:
    PemmoToolProgressRow(design::DesignContext& context, const ToolProgress& progress, QWidget* parent = nullptr);
    void setProgress(const ToolProgress& progress);
    const ToolProgress& progress() const { return progress_; }
    QString label() const;
    QString symbol() const;
    double iconOpacity() const;
    bool isPulsing() const;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void refresh();
    void restartPulse();

    design::DesignContext& context_;
    ToolProgress progress_;
    QWidget* iconHost_;
    design::SymbolView* icon_ = nullptr;
    QLabel* label_;
    QGraphicsOpacityEffect* opacity_;
    QVariantAnimation* pulse_;
};

// Copy under a message: shown only while the pointer is over the message;
// after a copy a checkmark for 2 s.
class PemmoMessageActionBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int confirmationMs = 2000;
    static constexpr int buttonSize = 24;

    PemmoMessageActionBar(design::DesignContext& context, const AIMessage& message, bool isAI,
        std::function<void(const QString&)> copyText,
        std::function<void(int, QObject*, std::function<void()>)> after, QWidget* parent = nullptr);

    void setHovered(bool hovered);
    bool isHovered() const { return hovered_; }
    bool isConfirmed() const { return copiedId_ == message_.id; }
    design::SymbolButton* copyButton() const { return copy_; }
    double barOpacity() const;

Q_SIGNALS:
    // The pointer came onto or left the bar itself.
    void pointerOver(bool over);

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void copy();
    void rebuildButton();

    design::DesignContext& context_;
    AIMessage message_;
    bool isAI_;
    std::function<void(const QString&)> copyText_;
    std::function<void(int, QObject*, std::function<void()>)> after_;
    bool hovered_ = false;
    std::optional<QString> copiedId_;
    int confirmation_ = 0;
    design::SymbolButton* copy_ = nullptr;
    QGraphicsOpacityEffect* opacity_;
    QVariantAnimation* fade_;
};

class DaySeparator : public QWidget {
    Q_OBJECT

public:
    DaySeparator(design::DesignContext& context, const QString& label, QWidget* parent = nullptr);
    QString text() const { return text_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    QString text_;
};

// The card of the task a task session is about; read-only.
class TaskContextCard : public QWidget {
    Q_OBJECT

public:
    // The sidebar's folders and the database name the task's home.
    TaskContextCard(design::DesignContext& context, const stores::SidebarViewModel& sidebar, DatabaseManager& db,
        const Clock& clock, std::function<Calendar()> calendar, QWidget* parent = nullptr);
    void setTask(const std::optional<WendrilTask>& task);
    QString titleText() const;
    QString homeText() const;   // empty without a home line
    QStringList dateTexts() const;
    QString notesText() const;  // empty without notes

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    const stores::SidebarViewModel& sidebar_;
    DatabaseManager& db_;
    const Clock& clock_;
    std::function<Calendar()> calendar_;
    std::optional<WendrilTask> task_;
    QWidget* body_ = nullptr;
    // The home line as drawn.
    QString homeShown_;
};

class InlineErrorBanner : public QWidget {
    Q_OBJECT

public:
    // The most lines the error takes before it is cut.
    static constexpr int maxErrorLines = 4;

    InlineErrorBanner(design::DesignContext& context, std::function<void()> retry, QWidget* parent = nullptr);
    void setError(const std::optional<QString>& text);
    QString text() const;
    design::TextButton* retryButton() const { return retry_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    design::ElidedLabel* label_;
    design::TextButton* retry_;
};

}  // namespace chat
}  // namespace wendril
