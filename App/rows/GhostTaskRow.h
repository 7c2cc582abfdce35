#pragma once

// One suggested task, not yet in the user's lists, drawn as a faint row:
// an empty dashed box in place of the checkbox, the title in the secondary
// text colour, a receipt line (the reason, or "Carried 4 days" for a long
// carry) and, only while hovered, the answer chips and a dismiss button.
// The row writes nothing: every answer goes to its owner as a
// `CarryOverAction`, the dismiss button to `onDecline`.

#include "models/TaskSuggestion.h"
#include "planning/CarryOverAction.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QVariantAnimation;

namespace wendril::design {
class DesignContext;
}

namespace wendril::rows {

class GhostTaskRow : public QWidget {
    Q_OBJECT

public:
    enum class Style { Carry, Brief, Capture };

    struct Answer {
        QString label;
        CarryOverAction action;
        friend bool operator==(const Answer&, const Answer&) = default;
    };

    GhostTaskRow(design::DesignContext& context, const TaskSuggestion& suggestion, Style style,
        std::optional<int> carriedDays, bool canDrop, std::optional<QString> goalTitle,
        std::function<void(CarryOverAction)> onAccept, std::function<void()> onDecline, QWidget* parent = nullptr);

    // The chips offered on hover, in order.
    static std::vector<Answer> answers(Style style, bool longCarry, bool canDrop);
    // What a click on the dashed box answers (none: it takes no clicks).
    static std::optional<CarryOverAction> boxAction(Style style, bool longCarry);
    static QString boxLabel(Style style, bool longCarry);
    // The row's height, which a list gives its slot: 40, or more when the
    // title and the receipt line need more in the design's fonts.
    static int rowHeight(const TaskSuggestion& suggestion, Style style, std::optional<int> carriedDays,
        const std::optional<QString>& goalTitle);

    static inline constexpr int minimumRowHeight = 40;

    bool isLongCarry() const;
    std::optional<QString> receipt() const;
    QString accessibilityText() const;
    bool isHovered() const { return hovered_; }
    double answersOpacity() const;

    QAbstractButton* box() const { return box_; }
    QList<QAbstractButton*> chipButtons() const;
    // Absent on a long-carry row.
    QAbstractButton* dismissButton() const { return dismiss_; }
    QWidget* answersStrip() const { return answers_; }

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void setHovered(bool hovered);

    design::DesignContext& context_;
    TaskSuggestion suggestion_;
    Style style_;
    std::optional<int> carriedDays_;
    std::optional<QString> goalTitle_;
    std::function<void(CarryOverAction)> onAccept_;
    std::function<void()> onDecline_;
    bool hovered_ = false;
    QAbstractButton* box_ = nullptr;
    QWidget* answers_ = nullptr;
    QAbstractButton* dismiss_ = nullptr;
    QPointer<QVariantAnimation> fade_;
};

}  // namespace wendril::rows
