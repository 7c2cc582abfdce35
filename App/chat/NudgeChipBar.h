#pragma once

// At most one floating chip between the transcript and the message box,
// nudging toward the ritual or follow-up that is due. Hidden while the
// current session streams; an insistent chip hops every few seconds unless
// motion is reduced.

#include "chat/ChatKit.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QTimer;
class QVariantAnimation;

namespace wendril {

class AISessionManager;

namespace design {
class DesignContext;
namespace Motion {
class Glide;
}
}  // namespace design

namespace chat {

class PemmoNudgeChipBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int liftMs = 600;
    static constexpr int restMs = 5000;

    PemmoNudgeChipBar(const ChipSources& sources, AISessionManager& manager, design::DesignContext& context,
        const ChatEnvironment& environment, QWidget* parent = nullptr);

    std::optional<ChipEngine::ChipState> activeChip() const;
    void handleChipTap(const ChipEngine::ChipState& chip);
    ChipButton* chipButton() const { return button_; }
    bool isBouncing() const;
    double chipOffset() const { return offset_; }
    // What moves the chip up and back.
    const QVariantAnimation* hop() const { return spring_; }
    // 1 shown, 0 gone; between while the row comes in from the bottom edge
    // fading in, or goes out the same way.
    double presence() const;
    // How far below its place the row is drawn as it comes or goes.
    double presenceOffset() const;
    // The chip still drawn while the row goes.
    ChipButton* leavingChip() const { return leaving_; }
    // Looks again (the views' observed values changed).
    void refresh();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void placeChip();
    void setLifted(bool lifted);
    void present(double shown);
    void dropLeaving();

    ChipSources sources_;
    AISessionManager& manager_;
    design::DesignContext& context_;
    const ChatEnvironment& environment_;
    ChipButton* button_ = nullptr;
    QPointer<ChipButton> leaving_;
    design::Motion::Glide* presence_;
    std::optional<QString> shownLabel_;
    QTimer* bounce_;
    QVariantAnimation* spring_;
    bool lifted_ = false;
    double offset_ = 0;
};

}  // namespace chat
}  // namespace wendril
