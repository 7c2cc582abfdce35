#pragma once

// The small marks a task row shows around its title: the restore mark that
// stands in for the checkbox of a task that can be brought back, the marker
// chips ("#call", "@Ann", "Waiting · Ann") with the follow-up menu of a due
// follow-up, and the goal mark. Each is a small widget for the views that
// place them one by one, and a painting function for the task row, which
// draws them itself.

#include "viewlogic/MarkerFilter.h"
#include "viewlogic/WaitingList.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace wendril::design {
class DesignContext;
}

namespace wendril::rows {

// --- Restore mark ------------------------------------------------------------

inline const QString restoreHelp = QStringLiteral("Restore");

// The arrow while the row is hovered, else the resting symbol (or nothing),
// 12 semibold in a 16 square: accent under the pointer, textTertiary else.
void paintRestoreMark(QPainter& painter, const QRectF& rect, const std::optional<QString>& restingSymbol,
    bool rowHovered, bool markHovered, const design::DesignContext& context);

class RestoreMarkView : public QWidget {
    Q_OBJECT

public:
    RestoreMarkView(design::DesignContext& context, std::optional<QString> restingSymbol, std::function<void()> onRestore,
        QWidget* parent = nullptr);

    void setRowHovered(bool hovered);
    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    design::DesignContext& context_;
    std::optional<QString> restingSymbol_;
    std::function<void()> onRestore_;
    bool rowHovered_ = false;
    bool hovered_ = false;
};

// --- Marker chips ------------------------------------------------------------

// "Waiting · Ann", "Follow up · Ann", "#call", "@Ann".
QString chipLabel(const MarkerChip& chip);
QColor chipForeground(const MarkerChip& chip, const design::DesignContext& context);
QColor chipBackground(const MarkerChip& chip, const design::DesignContext& context);
// The capsule around the label: 6 left and right, 2 above and below.
QSizeF chipSize(const MarkerChip& chip);
void paintChip(QPainter& painter, const QRectF& rect, const MarkerChip& chip, const design::DesignContext& context);

inline constexpr int shownChips = 3;
inline const QString followUpMenuHelp = QStringLiteral("Follow up: Done, Chase again, Take it back or Let go");
// "+2" for five chips; empty for three or fewer.
QString moreChipsText(qsizetype count);

// Where the chips of a list go, left to right from x 0, centred on y 0.
struct ChipsLayout {
    std::vector<QRectF> chips;  // the first three
    QRectF more;                // the "+N" count, empty without one
    double width = 0;
};
ChipsLayout layoutChips(const std::vector<MarkerChip>& chips);
void paintChips(QPainter& painter, const QPointF& origin, const std::vector<MarkerChip>& chips,
    const design::DesignContext& context);

// The four answers of a due follow-up, in order: Done, Chase again in a
// week, Take it back, Let go.
void addFollowUpItems(QMenu& menu, std::function<void(FollowUpRowAction)> onFollowUp);

class MarkerChipView : public QWidget {
    Q_OBJECT

public:
    MarkerChipView(design::DesignContext& context, MarkerChip chip, QWidget* parent = nullptr);
    const MarkerChip& chip() const { return chip_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
    MarkerChip chip_;
};

// The first three chips and the count of the rest; a due follow-up's chip
// opens its answers when `onFollowUp` is given.
class MarkerChipsView : public QWidget {
    Q_OBJECT

public:
    MarkerChipsView(design::DesignContext& context, std::vector<MarkerChip> chips,
        std::function<void(FollowUpRowAction)> onFollowUp = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The follow-up menu while it is open.
    QMenu* openMenu() const { return menu_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<qsizetype> menuChipAt(const QPointF& point) const;

    design::DesignContext& context_;
    std::vector<MarkerChip> chips_;
    std::function<void(FollowUpRowAction)> onFollowUp_;
    QMenu* menu_ = nullptr;
};

// Opens the follow-up menu under `rect` of `owner`; the menu goes when closed.
QMenu* openFollowUpMenu(QWidget* owner, const QRectF& rect, std::function<void(FollowUpRowAction)> onFollowUp);

// --- Goal mark ---------------------------------------------------------------

// "Serves " and the goal; the name itself is never drawn.
QString goalMarkText(const QString& goalName);
void paintGoalMark(QPainter& painter, const QRectF& rect, const design::DesignContext& context);

class GoalMarkView : public QWidget {
    Q_OBJECT

public:
    GoalMarkView(design::DesignContext& context, const QString& goalName, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {12, 12}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& context_;
};

}  // namespace wendril::rows
