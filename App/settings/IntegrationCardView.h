#pragma once

// One outside service's tile in the settings window: its logo and name, a
// status badge, a border that tells the state at a glance, and under it a
// one-line slot for an error, a Things 3 sync problem, the reconnect
// controls of a broken connection, or why the service cannot be used here.
// Everything is read from the integration manager at each refresh; every
// action is a call into it. The card only adds the confirmation before a
// disconnect and the toasts that confirm success.

#include "settings/SettingsKit.h"

#include "design/DesignContext.h"

#include <QAbstractButton>
#include <QFont>
#include <QRectF>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

#include <QMessageBox>

class QVariantAnimation;

namespace wendril {
class IntegrationManager;
class ToastManager;
}  // namespace wendril

namespace wendril::design {
class Spinner;
class TextButton;
class SymbolButton;
class SymbolView;
}  // namespace wendril::design

namespace wendril::settings {

struct IntegrationCardInfo {
    QString provider;
    QString name;
    QString icon;
    QString brandImage;
    // A logo drawn dark that the dark scheme shows inverted.
    bool invertInDarkMode = false;
};

// The six cards, in grid order.
const std::vector<IntegrationCardInfo>& integrationCards();

class IntegrationCardView;

// The text slot's line for a problem of the Things 3 sync: the warning
// symbol in the warning accent, then the message on one line, cut at its end.
class IntegrationCardSyncLine : public QWidget {
    Q_OBJECT

public:
    IntegrationCardSyncLine(design::DesignContext& context, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;
    design::SymbolView* symbol() const { return symbol_; }
    design::ElidedLabel* text() const { return text_; }

private:
    design::SymbolView* symbol_;
    design::ElidedLabel* text_;
};

// The tile itself: the whole rounded rectangle takes clicks and hovering.
class IntegrationCardButton : public QAbstractButton {
    Q_OBJECT

public:
    IntegrationCardButton(IntegrationCardView& card, QWidget* parent);
    QSize sizeHint() const override { return {120, 12 + 48 + 8 + 16 + 12}; }
    QSize minimumSizeHint() const override { return {10, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    IntegrationCardView& card_;
};

class IntegrationCardView : public QWidget {
    Q_OBJECT

public:
    enum class State { NotConnected, Connected, Broken };

    IntegrationCardView(design::DesignContext& context, const IntegrationCardInfo& info, IntegrationManager& manager,
        ToastManager& toasts, QWidget* parent = nullptr);

    const QString& provider() const { return info_.provider; }
    IntegrationCardButton* cardButton() const { return button_; }

    // --- What the card shows now ---
    State state() const;
    bool isConnected() const { return state() == State::Connected; }
    bool isBroken() const { return state() == State::Broken; }
    bool isLoading() const;
    // The service can be used here (Things 3 installed; TickTick only for a
    // session made elsewhere).
    bool isAvailable() const;
    QString unavailableMessage() const;
    bool isHovered() const { return hovered_; }
    void setHovered(bool hovered);
    // The hover as drawn: 0 at rest, 1 under the pointer, eased between
    // over 0.1 s (at once while motion is reduced).
    double hoverAmount() const;
    bool isHoverAnimating() const;
    QColor iconColor() const;
    // The ink of the card's one-colour logo: the light scheme's text colour,
    // inverted in the dark scheme for a logo the table marks, else the
    // scheme's own text colour.
    QColor logoColor() const;
    // The name as drawn in a tile this wide: shrunk to as little as 0.8 of
    // its size before it is cut.
    std::pair<QFont, QString> nameLine(double width) const;
    // Where the badge's circle stands on a tile of this width: the top
    // trailing corner, moved 4 right and 4 up, cut by the tile's edge.
    static QRectF badgeCircle(int tileWidth);
    QColor backgroundColor() const;
    QColor borderColor() const;
    // The badge's symbol, none when the card has no badge.
    std::optional<QString> badgeSymbol() const;
    // The text slot's line as drawn (the message, or empty) and whether its
    // reconnect row shows.
    QString slotText() const;
    design::ElidedLabel* slotLine() const { return slotLine_; }
    IntegrationCardSyncLine* syncLine() const { return syncLine_; }
    bool showsReconnectRow() const;
    QAbstractButton* reconnectButton() const;
    QAbstractButton* removeButton() const;
    // The disconnect question while it is open.
    QMessageBox* disconnectDialog() const { return dialog_; }

    // --- What the user does ---
    void click();
    void reconnect();
    void askToDisconnect();

    design::DesignContext& context() const { return context_; }
    const IntegrationCardInfo& info() const { return info_; }

private:
    void refresh();
    std::optional<QString> thingsSyncProblem() const;

    design::DesignContext& context_;
    IntegrationCardInfo info_;
    IntegrationManager& manager_;
    ToastManager& toasts_;
    IntegrationCardButton* button_;
    design::Spinner* spinner_;
    QWidget* slot_;
    design::ElidedLabel* slotLine_;
    ColorFn slotColor_;
    IntegrationCardSyncLine* syncLine_;
    QWidget* reconnectRow_;
    design::TextButton* reconnect_;
    design::SymbolButton* remove_;
    QPointer<QMessageBox> dialog_;
    QVariantAnimation* hoverFade_;
    bool hovered_ = false;
};

}  // namespace wendril::settings
