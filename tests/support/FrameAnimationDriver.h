#pragma once

#include <QAnimationDriver>
#include <QBasicTimer>

namespace wendril::test {

// Drives every animation of the test program by frames instead of the wall
// clock: each frame moves animation time on by one frame's length, however
// late a loaded machine runs it. An animation then shows the same steps on
// any machine (a test that waits for one half-way always sees it there), and
// a wait for its end is a number of frames, not a race with the clock.
// Installed once, by the program's main, while the application lives.
class FrameAnimationDriver final : public QAnimationDriver {
public:
    static constexpr int frameMilliseconds = 16;

    explicit FrameAnimationDriver(QObject* parent = nullptr);

    qint64 elapsed() const override { return elapsed_; }

protected:
    void start() override;
    void stop() override;
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer frames_;
    qint64 elapsed_ = 0;  // animation time since the driver last started
};

}  // namespace wendril::test
