#pragma once

#include "design/Motion.h"

#include "support/FrameAnimationDriver.h"
#include "support/TestDatabase.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace wendril::test {

// The steps a block showed while it slid through its top edge with a fade:
// how far above its place it was drawn (in its heights) and how opaque.
struct SlideStep {
    double raised;
    double opacity;
};

// Reads `block()`'s slide each turn of the loop until its effect is gone.
inline std::vector<SlideStep> slideSteps(const std::function<QWidget*()>& block)
{
    std::vector<SlideStep> steps;
    processEventsUntil([&] {
        QWidget* widget = block();
        auto* effect = widget ? qobject_cast<design::Motion::ShiftFadeEffect*>(widget->graphicsEffect()) : nullptr;
        if (!effect || widget->height() <= 0)
            return true;
        // Not drawn at all before its first frame.
        if (effect->opacity() == 0)
            return false;
        const SlideStep step{-effect->offset().y() / widget->height(), effect->opacity()};
        if (steps.empty() || steps.back().raised != step.raised || steps.back().opacity != step.opacity)
            steps.push_back(step);
        return false;
    });
    return steps;
}

// A slide of the normal animation, moving with its fade: in from above
// (rising opacity) or out upwards (falling).
inline void expectSlideWithFade(const std::vector<SlideStep>& steps, bool entering)
{
    // 150 ms in frames of 16 ms, counted from the first frame seen.
    EXPECT_GE(int(steps.size()), 150 / FrameAnimationDriver::frameMilliseconds - 3);
    EXPECT_LE(int(steps.size()), 150 / FrameAnimationDriver::frameMilliseconds + 2);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_NEAR(steps[i].raised, 1 - steps[i].opacity, 0.02) << "step " << i;
        if (i > 0) {
            EXPECT_EQ(steps[i].opacity > steps[i - 1].opacity, entering) << "step " << i;
        }
    }
    if (!steps.empty()) {
        EXPECT_GT(entering ? steps.front().raised : steps.back().raised, 0.8) << "from or to above its place";
        EXPECT_LT(entering ? steps.back().raised : steps.front().raised, 0.2);
    }
}

}  // namespace wendril::test
