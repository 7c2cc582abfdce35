#pragma once

// The settle's motion: the views that both pages show (tagged with a
// "sharedFrame" property, "<namespace>/<id>") are grabbed before the stage
// changes and their pictures glide in an overlay from the old frames to the
// new ones, while the new views wait unseen underneath. Under reduce motion
// the old page's picture simply fades out over the new one.

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QVariantAnimation;

namespace wendril::design {
class DesignContext;
}

namespace wendril::daypage {

class SettleGlide : public QWidget {
    Q_OBJECT

public:
    // The shared views inside `root`, by frame id, with their frames in
    // `page`'s coordinates; only views on screen count.
    static std::vector<std::pair<QString, QWidget*>> tagged(QWidget* root);

    // Grabs, runs `change`, then moves from the old frames to the new ones.
    static SettleGlide* run(QWidget* page, bool reduceMotion, const std::function<void()>& change);

    ~SettleGlide() override;

    bool isReduced() const { return reduced_; }
    // The ids that glide (none under reduce motion).
    QStringList ids() const;
    int duration() const;
    // 0 at the start, 1 at the end, on the animation's curve.
    double progress() const { return progress_; }
    QRect frameAt(const QString& id) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Frame {
        QString id;
        QPixmap pixmap;
        QRect from;
        QRect to;
        QPointer<QWidget> target;
    };

    SettleGlide(QWidget* page, bool reduced);
    void start();
    void finish();

    bool reduced_;
    QPixmap before_;
    std::vector<Frame> frames_;
    QVariantAnimation* animation_;
    double progress_ = 0;
};

}  // namespace wendril::daypage
