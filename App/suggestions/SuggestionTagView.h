#pragma once

// The small tag of a suggestion row that says why it is offered: the carry
// phrase or "follow up" as quiet text, the goal mark for a goal, and a red
// "Due" chip with a flag for a due task. It keeps its natural width; the row
// speaks for it (it has no accessible text of its own).

#include "planning/TodayHeaderRows.h"

#include <QWidget>

namespace wendril::design {
class DesignContext;
}

namespace wendril::suggestions {

class SuggestionTagView : public QWidget {
    Q_OBJECT

public:
    SuggestionTagView(design::DesignContext& design, const TodayHeader::Tag& tag, QWidget* parent = nullptr);

    const TodayHeader::Tag& tag() const { return tag_; }
    // The text drawn; empty for a goal (its mark speaks).
    QString text() const;
    bool isChip() const { return tag_.kind == TodayHeader::Tag::Kind::Due; }
    // The text's colour and, for the chip, its fill.
    QColor textColor() const;
    QColor chipFill() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    design::DesignContext& design_;
    TodayHeader::Tag tag_;
    QWidget* goalMark_ = nullptr;
};

}  // namespace wendril::suggestions
