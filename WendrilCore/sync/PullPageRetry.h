#pragma once

#include <exception>

namespace wendril {

// When and how soon a page of a pull is asked for again.
namespace PullPageRetry {

// Only a connection lost mid-reply is worth another try; time-outs, a
// missing network and every answer of the server end the page at once.
bool isRetryable(const std::exception_ptr& error);

// Seconds to wait before retry `retry` (1, 2, …): 2^retry seconds (at least
// 2, at most 30) times a random factor from 0.5 to 1.5, at most 30.
double delay(int retry);

}  // namespace PullPageRetry

}  // namespace wendril
