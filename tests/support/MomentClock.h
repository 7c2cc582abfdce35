#pragma once

#include "platform/Clock.h"

#include <QDateTime>

namespace wendril::test {

// A clock that reads a moment the test moves at will (a fixture's `now`).
class MomentClock final : public Clock {
public:
    explicit MomentClock(const QDateTime& moment) : moment_(moment) {}
    QDateTime now() const override { return moment_; }

private:
    const QDateTime& moment_;
};

}  // namespace wendril::test
