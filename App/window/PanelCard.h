#pragma once

// The right-hand panel: which panel shows (task detail, batch actions, the
// assistant, goals), the rounded card that holds it, its width as a share of
// the room beside the sidebar ("panel.ratio"), and the divider handle that
// drags that share. Each panel's view is built for its identity (the task
// id, the batch size) and built again when that changes.

#include "design/FocusReturn.h"
#include "viewlogic/PanelRules.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace wendril {

class AppState;

namespace design {
class DesignContext;
struct AnimationToken;
namespace Motion {
class Glide;
}
}  // namespace design

namespace window {

namespace PanelLayout {

inline constexpr double sidebarWidth = 240;
inline constexpr double minimumPageWidth = 360;
inline constexpr double minimumPanelWidth = 360;
inline constexpr double plannerPanelWidth = 360;
inline constexpr double defaultRatio = 0.5;
inline const QString ratioKey = QStringLiteral("panel.ratio");

// A: the room beside the sidebar.
double available(double windowWidth, bool sidebarVisible);
// The smaller of A − 360 and the larger of 360 and A × ratio.
double width(double windowWidth, bool sidebarVisible, double ratio);
// The ratio after a drag of `translation` (leftwards negative) from a
// panel `startWidth` wide.
double ratioAfterDrag(double startWidth, double translation, double windowWidth, bool sidebarVisible);

}  // namespace PanelLayout

// The panel for the state now; none for no panel. Any panel mode other than
// "pemmo" counts as the detail.
std::optional<PanelVisibility::Content> resolvedPanelContent(const AppState& state);

// The strip over the card's leading edge: the resize cursor and the drag.
class ResizeCursorArea : public QWidget {
    Q_OBJECT

public:
    explicit ResizeCursorArea(QWidget* parent = nullptr);

Q_SIGNALS:
    void dragStarted();
    // The horizontal distance from where the drag began.
    void dragged(double translation);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<double> startX_;
};

class PanelCard : public QWidget {
    Q_OBJECT

public:
    // `fixedWidth`: a card of that width, without a handle (the planner's).
    PanelCard(AppState& state, design::DesignContext& context, std::optional<double> fixedWidth, QWidget* parent = nullptr);

    // The one card moves between the window's column and the planner page:
    // there it is fixed at the planner's width, with no handle, and comes
    // and goes by sliding from the trailing edge. Its content stays.
    void setFixedPanelWidth(std::optional<double> fixedWidth);
    std::optional<double> fixedPanelWidth() const { return fixedWidth_; }

    // Shows `content`; a new identity builds a fresh content view, which
    // fades in over the old one.
    void show(const PanelVisibility::Content& content, int selectedCount);
    // The card comes and goes with a fade (at once while motion is reduced,
    // or when not `animated`); the planner's card also slides in from the
    // trailing edge and out to it. Hidden until first shown.
    void setShown(bool shown, bool animated = true);
    // The length and curve of the fades that start from now on.
    void setMotion(design::AnimationToken token);
    bool isShown() const { return shown_; }
    // 1 at rest; between 0 and 1 while fading.
    double opacity() const;
    // How far the card is drawn from its place towards the trailing edge
    // (the planner's card while it slides); 0 at rest.
    double slideOffset() const;
    const std::optional<PanelVisibility::Content>& content() const { return content_; }
    QString identity() const { return identity_; }
    QWidget* contentView() const { return view_; }
    // The divider handle; none while the width is fixed.
    ResizeCursorArea* handle() const { return fixedWidth_ ? nullptr : handle_; }
    // Lays the card out for a window this wide (its own width included).
    void fitTo(double windowWidth);
    // Where the keyboard in the card goes when its content gives way to
    // another task chosen on the page (a click on its row): to that task's
    // row, which `take` gives it, true when it did. Without it, or when it
    // cannot, back to where it was before it came into the card.
    void setKeyboardToChosenTask(std::function<bool()> take) { toChosenTask_ = std::move(take); }
    double panelWidth() const { return width_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void applyOpacity(double opacity);
    // The keyboard in `leaving` goes back to where it was before it came
    // into the card.
    void giveKeyboardBack(QWidget* leaving);
    AppState& state_;
    design::DesignContext& context_;
    std::optional<double> fixedWidth_;
    std::optional<PanelVisibility::Content> content_;
    QString identity_;
    QWidget* view_ = nullptr;
    // The assistant's panel, shown or set aside, once it was first shown.
    QPointer<QWidget> pemmoView_;
    ResizeCursorArea* handle_ = nullptr;
    double windowWidth_ = 0;
    double width_ = PanelLayout::minimumPanelWidth;
    double dragStartWidth_ = 0;
    bool shown_ = false;
    design::Motion::Glide* fade_;
    design::FocusReturn keyboardReturn_;
    std::function<bool()> toChosenTask_;
    // The task selected when the content was last shown.
    std::optional<QString> shownFor_;
};

}  // namespace window
}  // namespace wendril
