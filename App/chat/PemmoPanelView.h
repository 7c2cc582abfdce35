#pragma once

// The assistant panel on the right of the main window: a header naming the
// session with its controls, the transcript, the nudge chip and the message
// box. It opens the selected task's session or the day's ritual session,
// empties the message box when the session or the selection changes,
// focuses it when the assistant is revealed, and opens the task's pickers
// when a command asks for them.

#include "chat/ChatKit.h"
#include "chat/MessageList.h"
#include "pickers/PickerSources.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace wendril {

class AISessionManager;
class AppState;
struct WendrilTask;

namespace design {
class DesignContext;
class Popover;
class StreamingDot;
class SymbolButton;
}  // namespace design

namespace chat {

class PemmoInputArea;
class PemmoMessageList;
class PemmoNudgeChipBar;

// The header's session button: sparkle, title, chevron and the activity dot.
class SessionButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Dot { None, Streaming, Unread };
    explicit SessionButton(design::DesignContext& context, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setDot(Dot dot);
    Dot dot() const { return dot_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QRectF chevronRect() const;
    // Where a dot of `size` stands over the chevron.
    QRectF dotRect(const QSizeF& size) const;

    design::DesignContext& context_;
    Dot dot_ = Dot::None;
    design::StreamingDot* streamingDot_;
};

class PemmoPanelView : public QWidget {
    Q_OBJECT

public:
    // Fills the task actions menu for `task`; the three callbacks open the
    // Move, When and Deadline pickers. Empty: the task menus' full layout.
    using TaskMenuContent = std::function<void(QMenu* menu, const WendrilTask& task, std::function<void()> move,
        std::function<void()> schedule, std::function<void()> deadline)>;

    // The transcript's, the chips' and the input's, and what the task
    // pickers read and write.
    struct Sources {
        PemmoMessageList::Sources transcript;
        pickers::MovePickerSources move;
        pickers::DatePickerSources dates;
        // Held for the task menu, which builds over the whole session.
        AppState& session;
    };

    PemmoPanelView(const Sources& sources, AISessionManager& manager, design::DesignContext& context,
        ChatEnvironment environment = {}, QWidget* parent = nullptr);
    ~PemmoPanelView() override;

    void setTaskMenuContent(TaskMenuContent content) { taskMenuContent_ = std::move(content); }

    QString headerTitle() const;
    bool isTaskSession() const;
    void initializeSession();
    void consumeComposerFocusTrigger();

    PemmoMessageList* messageList() const { return list_; }
    PemmoInputArea* inputArea() const { return input_; }
    PemmoNudgeChipBar* nudgeBar() const { return nudge_; }
    SessionButton* sessionButton() const { return sessionButton_; }
    design::SymbolButton* newConversationButton() const { return newConversation_; }
    design::SymbolButton* taskDetailsButton() const { return taskDetails_; }
    design::SymbolButton* taskActionsButton() const { return taskActions_; }
    design::SymbolButton* closeButton() const { return close_; }
    // The task actions menu as it opens now (the caller owns it); none
    // without a task.
    QMenu* buildTaskMenu(QWidget* parent);
    enum class Picker { Move, Schedule, Deadline };
    // The picker shown now, if any.
    std::optional<Picker> presentedPicker() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshHeader();
    void selectionChanged();
    void consumePickerTrigger(Picker picker);
    void presentPicker(Picker picker);

    Sources sources_;
    // The parts reached most, named once.
    SelectionState& selection_;
    SidebarState& sidebar_;
    MenuCommands& menus_;
    AISessionManager& manager_;
    design::DesignContext& context_;
    ChatEnvironment environment_;
    TaskMenuContent taskMenuContent_;

    SessionButton* sessionButton_;
    design::SymbolButton* newConversation_;
    design::SymbolButton* taskDetails_;
    design::SymbolButton* taskActions_;
    design::SymbolButton* close_;
    QPointer<QObject> closeTip_;
    PemmoMessageList* list_;
    PemmoNudgeChipBar* nudge_;
    PemmoInputArea* input_;
    std::optional<QString> selectedTaskId_;
    std::optional<QString> sessionId_;
    // Text typed in a session and not sent, by session, while another one
    // is current.
    QHash<QString, QString> drafts_;
    QPointer<design::Popover> popover_;
    std::optional<Picker> presented_;
};

}  // namespace chat
}  // namespace wendril
