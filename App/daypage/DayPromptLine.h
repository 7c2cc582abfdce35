#pragma once

// The one line that says where the day stands: a link to the weekly or goal
// review, "Day closed. See you tomorrow.", or the finish line "That's the
// day", which fades in (with an announcement) when the user has just
// finished the day. The core picks the sentence; the line draws it.

#include "brief/DayStateSentence.h"

#include <QWidget>

class QGraphicsOpacityEffect;

namespace wendril {

class Reviews;

namespace design {
class DesignContext;
}

namespace daypage {

class DayPromptLine : public QWidget {
    Q_OBJECT

public:
    DayPromptLine(Reviews& reviews, design::DesignContext& context, DayStateSentence::Prompt prompt, bool fadesIn,
        QWidget* parent = nullptr);

    const DayStateSentence::Prompt& prompt() const { return prompt_; }
    // The shown text and the element's accessible name.
    QString text() const;
    bool isShown() const { return isShown_; }
    double opacity() const;
    // The link's button; none for a note or the finish line.
    QWidget* link() const { return link_; }

protected:
    void showEvent(QShowEvent*) override;

private:
    design::DesignContext& context_;
    DayStateSentence::Prompt prompt_;
    bool isShown_;
    QWidget* link_ = nullptr;
    QWidget* label_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
};

}  // namespace daypage
}  // namespace wendril
