#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <string>
#include <thread>

namespace wendril::test {

// Runs `work` on a thread of its own and returns once it has finished,
// passing on what it threw. Work that cannot be interrupted and is still
// running after `limit` (a hang, or time that grows with the square of the
// input) ends the test program with a failure instead of stalling the run.
// The limit is generous: it catches work that never ends, not slow work.
template <class Work>
void finishesWithin(std::chrono::seconds limit, const std::string& what, Work&& work)
{
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread thread([&] {
        try {
            work();
            finished.set_value();
        } catch (...) {
            finished.set_exception(std::current_exception());
        }
    });
    if (done.wait_for(limit) == std::future_status::timeout) {
        ADD_FAILURE() << what << " did not finish within " << limit.count() << " s";
        std::fprintf(stderr, "%s did not finish within %lld s; ending the test program\n", what.c_str(),
            static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    thread.join();
    done.get();
}

}  // namespace wendril::test
