#pragma once

// The message box at the foot of the assistant panel: a text field of one
// to six lines (Return sends, Shift+Return adds a line break), the model
// picker pill in power mode and the round send button, which stops a
// streaming reply instead. The typed text stays until the session manager
// has stored the message.

#include "chat/ChatKit.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

class QMenu;

namespace wendril {

class AISessionManager;
class SessionStatus;
class PreferenceStore;
class SelectionState;

namespace design {
class DesignContext;
}

namespace chat {

// The growing field. A composition in progress (an input method's pre-edit
// text) is never sent; Ctrl+Left/Right move by word and are kept from the
// window's day keys.
class ComposerEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int maximumLines = 6;

    ComposerEdit(design::DesignContext& context, QWidget* parent = nullptr);
    bool isComposing() const { return composing_; }
    int shownLines() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void sendRequested();
    void focusChanged(bool focused);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fitHeight();

    design::DesignContext& context_;
    bool composing_ = false;
};

// The send button: an up arrow on an accent circle with text, a faint
// disabled arrow without, a stop square while a reply streams.
class SendButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Mode { Send, Empty, Stop };
    SendButton(design::DesignContext& context, QWidget* parent = nullptr);
    void setMode(Mode mode);
    Mode mode() const { return mode_; }
    QString symbol() const;
    QColor glyphColor() const;
    QColor circleColor() const;
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    Mode mode_ = Mode::Empty;
};

// The capsule naming the model and effort of the next message; its menu
// picks the model, the effort and the provider.
class PemmoModelPickerPill : public QAbstractButton {
    Q_OBJECT

public:
    inline static const QString providerKey = QStringLiteral("wendril.devAIProvider");
    inline static const QString claudeModelKey = QStringLiteral("wendril.claudeModel");
    inline static const QString claudeEffortKey = QStringLiteral("wendril.claudeEffort");

    PemmoModelPickerPill(PreferenceStore& preferences, AISessionManager& manager, design::DesignContext& context,
        const ChatEnvironment& environment, QWidget* parent = nullptr);

    bool isCodex() const;
    QString effectiveModel() const;
    QString modelLabel() const;
    QStringList efforts() const;
    QString currentEffort() const;
    QString effortLabel() const;
    static QString effortName(const QString& effort);
    // The menu as it would open now (the caller owns it).
    QMenu* buildMenu(QWidget* parent);
    void refreshCatalog();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;

private:
    QString text(const QString& key) const;
    void setText(const QString& key, const QString& value);
    void changed();

    QPointer<QObject> tip_;
    QString tooltipText_;

    PreferenceStore& preferences_;
    AISessionManager& manager_;
    design::DesignContext& context_;
    const ChatEnvironment& environment_;
};

class PemmoInputArea : public QWidget {
    Q_OBJECT

public:
    // `session`: for the power mode flag.
    PemmoInputArea(PreferenceStore& preferences, SelectionState& selection, SessionStatus& session, AISessionManager& manager,
        design::DesignContext& context, const ChatEnvironment& environment, QWidget* parent = nullptr);

    void setTaskMode(bool taskMode);
    QString text() const;
    void setText(const QString& text);
    void focusField();
    bool isFieldFocused() const;
    // Trims, opens a session when none is current, and sends; the field is
    // emptied only when the message was taken.
    void sendCurrentMessage();

    ComposerEdit* field() const { return field_; }
    SendButton* sendButton() const { return send_; }
    PemmoModelPickerPill* modelPill() const { return pill_; }
    QColor borderColor() const;
    const QString& sendTooltip() const { return sendTooltip_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void refresh();

    SelectionState& selection_;
    SessionStatus& session_;
    AISessionManager& manager_;
    design::DesignContext& context_;
    ComposerEdit* field_;
    SendButton* send_;
    PemmoModelPickerPill* pill_;
    QPointer<QObject> sendTip_;
    QString sendTooltip_;
};

}  // namespace chat
}  // namespace wendril
