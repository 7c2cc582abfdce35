#pragma once

// The one-line subtitle beside a page title. The first time a screen's
// subtitle is ever shown it shows fully for as long as it stays; on later
// visits it keeps its place but is transparent, fading in while the title is
// hovered. The screens already seen live in the preference
// "seenViewSubtitles", comma-separated and sorted.

#include "design/Controls.h"
#include "platform/PreferenceStore.h"

class QGraphicsOpacityEffect;

namespace wendril::design {

class DesignContext;

class ViewSubtitle : public ElidedLabel {
    Q_OBJECT

public:
    inline static const QString key = QStringLiteral("seenViewSubtitles");

    // Records the screen as seen at once (the subtitle is being shown).
    ViewSubtitle(DesignContext& context, PreferenceStore& preferences, const QString& text, const QString& screen,
        QWidget* parent = nullptr);

    bool isFirstVisit() const { return firstVisit_; }
    double opacity() const { return opacity_; }
    void setTitleHovered(bool hovered);

private:
    DesignContext& context_;
    bool firstVisit_ = false;
    double opacity_ = 0;
    QGraphicsOpacityEffect* effect_;
};

}  // namespace wendril::design
