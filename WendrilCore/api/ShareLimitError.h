#pragma once

namespace wendril {

// The backend refused a new share link because the user reached the daily
// limit (a 429 whose message is "share_limit"). The share-link rules turn it
// into their own daily-limit sentence.
struct ShareLimitError {
    static constexpr const char* code = "share_limit";

    friend bool operator==(const ShareLimitError&, const ShareLimitError&) = default;
};

}  // namespace wendril
