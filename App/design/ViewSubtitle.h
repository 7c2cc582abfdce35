#pragma once

// The one-line subtitle beside a page title. The first time a screen's
// subtitle is ever shown it shows fully for as long as it stays; on later
// visits it keeps its place but is transparent, fading in over 0.15 s while
// the title is hovered (at once with motion reduced). The screens already
// seen live in the preference "seenViewSubtitles", comma-separated and
// sorted; the host gives each screen a subtitle of its own.

#include "design/Controls.h"
#include "platform/PreferenceStore.h"

#include <QPointer>

class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace wendril::design {

class DesignContext;

class ViewSubtitle : public ElidedLabel {
    Q_OBJECT

public:
    inline static const QString key = QStringLiteral("seenViewSubtitles");

    // Records the screen as seen at once (the subtitle is being shown), and
    // again whenever it comes on screen.
    ViewSubtitle(DesignContext& context, PreferenceStore& preferences, const QString& text, const QString& screen,
        QWidget* parent = nullptr);

    // The seen screens as stored: split at commas, empty pieces dropped.
    static QStringList seenScreens(const PreferenceStore& preferences);

    const QString& screen() const { return screen_; }
    bool isFirstVisit() const { return firstVisit_; }
    bool isTitleHovered() const { return titleHovered_; }
    double opacity() const { return opacity_; }
    void setTitleHovered(bool hovered);
    // A first visit that began under an earlier subtitle of the same screen
    // (rebuilt while the screen stays shown) goes on: shown fully.
    void continueFirstVisit();
    // Stands the subtitle's line on the last baseline of `title`, the two
    // side by side at the foot of the title group: the subtitle takes the
    // height that puts its centred line there, kept as the title rewraps or
    // moves.
    void standOnBaselineOf(ElidedLabel* title);
    // The fade that follows the title's hover, while it runs.
    QVariantAnimation* hoverFade() const { return fade_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks the screen seen; true when it was not yet. The empty key is
    // never found and never stored.
    bool record();
    void setOpacity(double opacity);
    void fitToTitleBaseline();

    DesignContext& context_;
    PreferenceStore& preferences_;
    QString screen_;
    bool firstVisit_ = false;
    QPointer<ElidedLabel> baselineTitle_;
    bool titleHovered_ = false;
    double opacity_ = 0;
    QGraphicsOpacityEffect* effect_;
    QPointer<QVariantAnimation> fade_;
};

}  // namespace wendril::design
