#include "shell/TerminationSignals.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

namespace wendril {
namespace {

// The status of a child that ends, or none once `seconds` have passed.
std::optional<int> waitFor(pid_t child, int seconds)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < seconds * 1000) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child)
            return status;
        ::usleep(20'000);
    }
    return std::nullopt;
}

TEST(TerminationSignals, ASignalTheEventLoopNeverReadsStillEndsTheProgram)
{
    std::optional<pid_t> child;
    {
        // The handlers go with the child; the test's own are back after this block.
        TerminationSignals termination;
        child = ::fork();
        ASSERT_GE(*child, 0);
        if (*child == 0) {
            // A main thread busy for ever: the pipe is never read.
            for (;;)
                ::pause();
        }
    }
    ::usleep(50'000);
    ASSERT_EQ(::kill(*child, SIGTERM), 0);
    const std::optional<int> status = waitFor(*child, 20);
    if (!status)
        ::kill(*child, SIGKILL);
    ASSERT_TRUE(status) << "the child ignored SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGTERM);
}

}  // namespace
}  // namespace wendril
