#include "assistant/BriefConnectorRunner.h"

#include "api/MCPDeadline.h"

#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <functional>
#include <optional>

namespace wendril::BriefConnectorRunner {

namespace {

using Findings = std::vector<BriefInput::ConnectorFinding>;

// The children's results as they finish, and the run parked until the last
// one is in. Only the event loop's thread touches it.
struct Gathering {
    Result result;
    size_t remaining = 0;
    std::coroutine_handle<> waiter;

    void finish(const QString& sourceId, std::optional<Findings> findings)
    {
        if (findings)
            result.findings.insert(result.findings.end(), findings->begin(), findings->end());
        else
            result.dropped << sourceId;
        if (--remaining == 0 && waiter) {
            const std::coroutine_handle<> resumed = std::exchange(waiter, {});
            QTimer::singleShot(0, [resumed] { resumed.resume(); });
        }
    }

    struct AllFinished {
        Gathering* gathering;
        bool await_ready() const noexcept { return gathering->remaining == 0; }
        void await_suspend(std::coroutine_handle<> awaiting) { gathering->waiter = awaiting; }
        void await_resume() const noexcept {}
    };
};

// Unicode order: by code points, not by UTF-16 units (which put characters
// beyond the Basic Multilingual Plane before some of those inside it).
bool unicodeLess(const QString& a, const QString& b)
{
    return a.toUcs4() < b.toUcs4();
}

QCoro::Task<> child(std::shared_ptr<Gathering> gathering, std::shared_ptr<BriefConnectorSource> source,
    double timeoutSeconds)
{
    const QString sourceId = source->id();
    std::optional<Findings> findings;
    // Named before the co_await: GCC 12 destroys temporaries of a co_await
    // expression twice, here the function holding the source's last owner.
    const std::function<QCoro::Task<Findings>(Cancellation)> gather = [source](Cancellation cancellation) {
        return source->gather(std::move(cancellation));
    };
    try {
        QCoro::Task<Findings> answered = MCPDeadline::run<Findings>(timeoutSeconds, MCPDeadline::noHook(), gather);
        findings = co_await answered;
    } catch (...) {
        // A failure or a time-out only drops the source; the error itself is
        // of no use to the brief.
        findings.reset();
    }
    gathering->finish(sourceId, std::move(findings));
}

}  // namespace

QCoro::Task<Result> run(std::vector<std::shared_ptr<BriefConnectorSource>> sources, double timeoutSeconds)
{
    auto gathering = std::make_shared<Gathering>();
    gathering->remaining = sources.size();
    // Should this run be dropped while it waits, a late child must not
    // resume it.
    struct ForgetWaiter {
        Gathering* gathering;
        ~ForgetWaiter() { gathering->waiter = {}; }
    } forgetWaiter{gathering.get()};
    for (const std::shared_ptr<BriefConnectorSource>& source : sources) {
        // Left to run on its own; the gathering collects what it gives.
        QCoro::Task<> started = child(gathering, source, timeoutSeconds);
    }
    Gathering::AllFinished allFinished{gathering.get()};
    co_await allFinished;

    Result result = std::move(gathering->result);
    std::stable_sort(result.findings.begin(), result.findings.end(),
        [](const BriefInput::ConnectorFinding& a, const BriefInput::ConnectorFinding& b) {
            if (a.source != b.source)
                return unicodeLess(a.source, b.source);
            return unicodeLess(a.text, b.text);
        });
    std::sort(result.dropped.begin(), result.dropped.end(), unicodeLess);
    co_return result;
}

}  // namespace wendril::BriefConnectorRunner
