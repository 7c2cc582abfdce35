#pragma once

// The transcript of the current assistant session: the task card of a task
// session, the stored messages with a separator before each new day, the
// reply streaming now (its text, thinking and tool rows), the error banner,
// or the welcome state while the session has no messages. It follows the
// end while the user is there and offers a round button back when not.

#include "chat/ChatKit.h"

#include "design/DesignTokens.h"
#include "models/AIMessage.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace wendril {

class ActiveQuery;
class AISessionManager;
class AppOpenSequence;
class SessionStatus;
class DatabaseManager;
namespace stores {
class SidebarViewModel;
}

namespace design {
class DesignContext;
class SymbolButton;
namespace Motion {
class Glide;
}
}  // namespace design

namespace chat {

class DaySeparator;
class InlineErrorBanner;
class PemmoMessageActionBar;
class PemmoMessageBubble;
class PemmoStreamingIndicator;
class PemmoToolProgressRow;
class TaskContextCard;

// One stored message: its bubble over its action bar. The bar takes 16 of
// the row's height and its 24-high button reaches 8 below the row, so the
// bar is drawn on `barLayer` (an ancestor of the row; the row itself when
// none), over whatever follows.
class MessageRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int actionBarSlot = 16;

    MessageRow(design::DesignContext& context, const AIMessage& message, const ChatEnvironment& environment,
        QWidget* parent = nullptr, QWidget* barLayer = nullptr);
    ~MessageRow() override;
    const AIMessage& message() const { return message_; }
    PemmoMessageBubble* bubble() const { return bubble_; }
    PemmoMessageActionBar* actionBar() const;

Q_SIGNALS:
    void hoverChanged(const QString& messageId, bool hovered);

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeActionBar();

    AIMessage message_;
    PemmoMessageBubble* bubble_;
    // Drawn on the layer, the bar may go with it before the row does.
    QPointer<PemmoMessageActionBar> actionBar_;
};

class PemmoMessageList : public QWidget {
    Q_OBJECT

public:
    // Within this many pixels of the end the transcript counts as at its
    // bottom and keeps following new text.
    static constexpr double bottomThreshold = 20;

    // What the transcript reads besides the session manager: the chips', the
    // task card's folders and rows, the first-launch detection.
    struct Sources {
        ChipSources chips;
        stores::SidebarViewModel& sidebarVM;
        DatabaseManager& db;
        AppOpenSequence& appOpen;
        // The offline flag, and the power mode for the input area.
        SessionStatus& session;
    };

    PemmoMessageList(const Sources& sources, AISessionManager& manager, design::DesignContext& context,
        const ChatEnvironment& environment, QWidget* parent = nullptr);
    ~PemmoMessageList() override;

    void setTaskMode(bool taskMode);
    bool isTaskMode() const { return taskMode_; }

    // --- What is shown (for the panel and tests) ---
    bool isWelcomeShown() const;
    QString welcomeMessage() const;
    std::vector<ChipEngine::ChipState> suggestedChips() const;
    QList<MessageRow*> rows() const { return rows_; }
    QList<DaySeparator*> separators() const { return separators_; }
    PemmoMessageBubble* streamingBubble() const { return streamingBubble_; }
    PemmoStreamingIndicator* streamingIndicator() const { return indicator_; }
    QList<PemmoToolProgressRow*> toolRows() const { return toolRows_; }
    InlineErrorBanner* errorBanner() const { return errorBanner_; }
    TaskContextCard* taskCard() const { return taskCard_; }
    QWidget* welcomeState() const { return welcome_; }
    QScrollArea* scrollArea() const { return scroll_; }
    design::SymbolButton* scrollToBottomButton() const { return bottomButton_; }
    // The button's look as it comes and goes: from 0.8 and nothing to 1
    // and whole, over the normal animation.
    static constexpr double bottomHiddenScale = 0.8;
    double scrollToBottomButtonScale() const;
    double scrollToBottomButtonOpacity() const;
    // The scroll's glide while it runs.
    QVariantAnimation* scrollGlide() const { return gliding_ ? scrollGlide_ : nullptr; }
    bool isAtBottom() const { return atBottom_; }
    const std::optional<QString>& lastThinkingText() const { return lastThinking_; }
    const std::optional<QString>& hoveredMessageId() const { return hovered_; }

    void handleChipTap(const ChipEngine::ChipState& chip);
    void sendGenericPrompt(const QString& text);
    // Where a session lands when it opens: at its end, or at its top while
    // nothing is said in it yet.
    void land();
    // Animated, over `token` (the list's own scrolls take the fast one).
    void scrollToBottom(bool animated, design::AnimationToken token = design::DSAnimation::fastAnimation);

Q_SIGNALS:
    // A click on the transcript's empty space: the panel focuses the input.
    void clicked();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildRows();
    void refreshWelcome();
    void refreshStream();
    void refreshError();
    void refreshCard();
    void watchQuery();
    void setAtBottom(bool atBottom);
    void showBottomButton(double shown);
    void placeBottomButton();
    // Glides to `target`, or to the end and its later growth for none.
    void glideTo(std::optional<int> target, design::AnimationToken token);
    void glideToBanner();
    void messageCountChanged();

    Sources sources_;
    AISessionManager& manager_;
    design::DesignContext& context_;
    const ChatEnvironment& environment_;
    bool taskMode_ = false;

    QScrollArea* scroll_;
    QWidget* content_;
    TaskContextCard* taskCard_;
    QWidget* welcome_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsLayout_;
    QWidget* streamHost_;
    PemmoMessageBubble* streamingBubble_ = nullptr;
    PemmoStreamingIndicator* indicator_ = nullptr;
    QWidget* toolsHost_;
    QList<PemmoToolProgressRow*> toolRows_;
    InlineErrorBanner* errorBanner_;
    QWidget* bottomHolder_;
    design::SymbolButton* bottomButton_;
    design::Motion::Glide* bottomShown_;
    QVariantAnimation* scrollGlide_;
    std::optional<int> glideTarget_;

    QList<MessageRow*> rows_;
    QList<DaySeparator*> separators_;
    QStringList shownIds_;
    qsizetype messageCount_ = 0;
    std::optional<QString> sessionId_;
    std::optional<QString> lastError_;
    std::optional<QString> hovered_;
    std::optional<QString> lastThinking_;
    std::weak_ptr<ActiveQuery> query_;
    QList<QMetaObject::Connection> queryConnections_;
    bool atBottom_ = true;
    bool gliding_ = false;
};

}  // namespace chat
}  // namespace wendril
