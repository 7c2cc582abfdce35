#pragma once

// One row of the command bar's results: the entry's glyph, its title, a
// capsule with a finished task's state, and at the trailing end the age of
// a session or, on the highlighted row, the key hints. The whole row takes
// the click; every pointer movement over it reports a hover.

#include "commandbar/CommandBarItems.h"

#include <QWidget>

#include <functional>

namespace wendril::design {
class DesignContext;
class StreamingDot;
}  // namespace wendril::design

namespace wendril::commandbar {

class CommandBarRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumHeight = 40;

    struct State {
        CommandBarItem item;
        QString title;
        bool isHighlighted = false;
        bool isActiveItem = false;
        bool isStreaming = false;
        bool isUnread = false;
        bool canResolveTask = false;
        std::optional<QDateTime> updatedAt;
        std::optional<QString> stateLabel;
    };

    CommandBarRow(design::DesignContext& context, State state, std::function<QDateTime()> now, QTimeZone zone,
        QWidget* parent = nullptr);

    const State& state() const { return state_; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return state_.isHighlighted; }
    // Whether the keys are on the list (its field has the keyboard): the
    // highlight is drawn full then, and faint while another control of the
    // bar has the keyboard.
    void setKeysOnList(bool on);
    bool keysOnList() const { return keysOnList_; }
    // The texts at the trailing end, as drawn.
    QStringList trailingTexts() const;
    // The title as drawn: cut off with an ellipsis where it does not fit.
    QString shownTitle() const;
    // Whether the title is cut off.
    bool isTitleTruncated() const;

    std::function<void()> onSelect;
    std::function<void()> onHover;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF titleRect() const;
    void updateHelp();

    design::DesignContext& context_;
    State state_;
    std::function<QDateTime()> now_;
    QTimeZone zone_;
    design::StreamingDot* dot_ = nullptr;
    bool pressed_ = false;
    bool keysOnList_ = true;
};

}  // namespace wendril::commandbar
