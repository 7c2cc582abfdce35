#pragma once

// One message of the transcript: the assistant's as themed Markdown across
// the width, after a collapsible block of its thinking; anyone else's as
// plain selectable text in a rounded bubble at the trailing edge.

#include "chat/MarkdownView.h"
#include "models/AIMessage.h"

#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace wendril {

namespace design {
class DesignContext;
class SymbolView;
}

namespace chat {

class PemmoMessageBubble : public QWidget {
    Q_OBJECT

public:
    PemmoMessageBubble(design::DesignContext& context, const AIMessage& message,
        std::optional<QString> streamingText, std::optional<QString> thinkingText,
        std::function<void(const QUrl&)> openUrl, QWidget* parent = nullptr);

    bool isAssistant() const { return isAssistant_; }
    // The text shown: the streaming text when there is one, else the message's.
    QString shownText() const;
    void setStreamingText(const std::optional<QString>& text);
    void setThinkingText(const std::optional<QString>& text);
    const std::optional<QString>& thinkingText() const { return thinking_; }
    bool isThinkingShown() const;
    bool isThinkingExpanded() const { return thinkingExpanded_; }
    void setThinkingExpanded(bool expanded);

    MarkdownView* markdownView() const { return markdown_; }
    QLabel* userText() const { return userText_; }
    QWidget* thinkingToggle() const { return thinkingToggle_; }

private:
    void refresh();

    design::DesignContext& context_;
    AIMessage message_;
    std::optional<QString> streaming_;
    std::optional<QString> thinking_;
    bool isAssistant_;
    bool thinkingExpanded_ = false;
    MarkdownView* markdown_ = nullptr;
    QLabel* userText_ = nullptr;
    QWidget* thinkingBlock_ = nullptr;
    QWidget* thinkingToggle_ = nullptr;
    design::SymbolView* thinkingChevron_ = nullptr;
    QLabel* thinkingTitle_ = nullptr;
    QLabel* thinkingBody_ = nullptr;
};

}  // namespace chat
}  // namespace wendril
