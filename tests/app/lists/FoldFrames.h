#pragma once

#include "lists/LazyTaskList.h"

#include "support/TestDatabase.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QVariantAnimation>

#include <functional>
#include <set>

namespace wendril::test {

// What a list showed, frame by frame, while a header's fold ran: `follower`
// is an item that stays (a later section's header) and moves with the fold.
struct FoldFrames {
    bool started = false;
    int frames = 0;
    int from = 0;
    int to = 0;
    std::set<int> followerSteps;  // the follower's tops seen between
    int leavingSeen = 0;          // pictures of rows that go, fading
    bool leavingFaded = false;    // one of them seen half gone
    bool enteringFaded = false;   // a new row seen half faded in
    QEasingCurve::Type curve = QEasingCurve::Linear;
    int milliseconds = 0;
};

inline FoldFrames watchFold(lists::LazyTaskList& list, const QString& follower, const std::function<void()>& press)
{
    FoldFrames seen;
    QWidget* before = list.widgetFor(follower);
    seen.from = before ? before->y() : -1;
    press();
    seen.started = processEventsUntil([&] { return list.foldAnimation() != nullptr; }, 2000);
    if (!seen.started)
        return seen;
    const std::optional<int> index = list.indexOf(follower);
    seen.to = index ? list.offsetOf(*index) : -1;
    QVariantAnimation* fold = list.foldAnimation();
    seen.curve = fold->easingCurve().type();
    seen.milliseconds = fold->duration();
    QObject::connect(fold, &QVariantAnimation::valueChanged, &list, [&] {
        ++seen.frames;
        if (QWidget* moving = list.widgetFor(follower); moving && moving->y() != seen.from && moving->y() != seen.to)
            seen.followerSteps.insert(moving->y());
        const auto leaving = list.findChildren<QLabel*>(QStringLiteral("foldLeaving"));
        seen.leavingSeen = std::max(seen.leavingSeen, int(leaving.size()));
        for (QLabel* picture : leaving)
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(picture->graphicsEffect()))
                seen.leavingFaded |= effect->opacity() > 0.2 && effect->opacity() < 0.8;
        for (QWidget* row : list.liveWidgets())
            if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect()))
                seen.enteringFaded |= effect->opacity() > 0.2 && effect->opacity() < 0.8;
    });
    processEventsUntil([&] { return list.foldAnimation() == nullptr; }, 5000);
    return seen;
}

}  // namespace wendril::test
