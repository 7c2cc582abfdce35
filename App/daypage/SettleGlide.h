#pragma once

// The settle's motion: the views that both pages show (tagged with a
// "sharedFrame" property, "<namespace>/<id>") are grabbed before the stage
// changes and their pictures glide in an overlay from the old frames to the
// new ones, while the new views wait unseen underneath; the old page's
// picture fades out over the new one meanwhile, so the rest of the page
// changes on the same curve. Under reduce motion only the fade is left.

#include <QEasingCurve>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>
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
    // The old page's picture over the new page: whole at the start, gone
    // at the end, on the same curve.
    bool fadesOldPage() const { return !before_.isNull(); }
    double oldPageOpacity() const { return 1 - progress_; }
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

// A drop's motion: the plan's rows glide from where they stood before the
// drop to their new places, over 0.15 s ease-out, and rows that come with
// it fade in. Pictures of the new rows move in an overlay over `page`, cut
// to `area` (the list's viewport), while the rows wait unseen underneath.
class DropGlide : public QWidget {
    Q_OBJECT

public:
    static constexpr int milliseconds = 150;
    static constexpr QEasingCurve::Type curve = QEasingCurve::OutQuad;

    // Where each row stands now, in `page`'s coordinates, by its id.
    using Frames = std::vector<std::pair<QString, QRect>>;
    static Frames frames(QWidget* page, const std::vector<std::pair<QString, QWidget*>>& rows);

    // Lays `page` out and moves `rows` (the new ones, by id) from the
    // frames in `before`; none when nothing moved or came.
    static DropGlide* run(QWidget* page, const QRect& area, const Frames& before,
        const std::vector<std::pair<QString, QWidget*>>& rows);

    ~DropGlide() override;

    // The ids that glide, and those that fade in.
    QStringList ids() const;
    QStringList arrivals() const;
    QVariantAnimation* animation() const { return animation_; }
    QRect frameAt(const QString& id) const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Row {
        QString id;
        QPixmap pixmap;
        std::optional<QRect> from;  // none: it came with the drop
        QRect to;
        QPointer<QWidget> target;
    };

    DropGlide(QWidget* page, const QRect& area);
    void finish();

    QRect area_;
    std::vector<Row> rows_;
    QVariantAnimation* animation_;
    double progress_ = 0;
};

}  // namespace wendril::daypage
