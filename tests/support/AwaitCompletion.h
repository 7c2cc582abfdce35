#pragma once

#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace wendril::test {

// Starts an asynchronous call with a completion and runs the event loop
// until it has completed, checking that it completes exactly once and never
// inside the call itself. `timedOut` stands in for a call that never ends.
template <class Result, class Start>
Result awaitCompletion(Start start, Result timedOut)
{
    std::optional<Result> result;
    int completions = 0;
    start([&](Result value) {
        ++completions;
        result = std::move(value);
    });
    EXPECT_FALSE(result.has_value()) << "the completion never runs inside the call";
    const bool done = processEventsUntil([&] { return result.has_value(); }, 15000);
    // A late second completion would show up here.
    processEventsUntil([] { return false; }, 20);
    EXPECT_EQ(completions, 1);
    if (!done)
        return timedOut;
    return *result;
}

}  // namespace wendril::test
