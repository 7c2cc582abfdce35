#pragma once

#include "sync/ErrorDetails.h"
#include "sync/ErrorTracker.h"
#include "sync/PollScheduler.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <memory>
#include <vector>

namespace wendril::test {

namespace detail {

template <class T>
struct TaskOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <class T>
QCoro::Task<> settle(QCoro::Task<T> task, TaskOutcome<T>* outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

struct Nothing {};

inline QCoro::Task<Nothing> nothing(QCoro::Task<> task)
{
    co_await task;
    co_return Nothing{};
}

}  // namespace detail

// A task as the backend lists it, with every key a pulled task needs.
inline QJsonObject wireTask(const QString& id, const QString& updatedAt = QStringLiteral("2025-03-01T09:00:00.000Z"))
{
    return {{"id", id}, {"title", QStringLiteral("Task ") + id}, {"completed", false}, {"archived", false},
        {"canceled", false}, {"someday", false}, {"created_at", "2025-03-01T09:00:00.000Z"}, {"updated_at", updatedAt}};
}

// Runs the event loop until the task has finished and returns its value, or
// rethrows what it threw. (QCoro's own waitFor never returns from a task
// that throws.) A task that does not finish within 20 seconds fails the test.
template <class T>
T runTask(QCoro::Task<T> task)
{
    detail::TaskOutcome<T> outcome;
    QCoro::Task<> settling = detail::settle(std::move(task), &outcome);
    if (!processEventsUntil([&] { return outcome.done; }, 20000)) {
        ADD_FAILURE() << "the task did not finish";
        throw std::runtime_error("task did not finish");
    }
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

inline void runTask(QCoro::Task<> task)
{
    runTask(detail::nothing(std::move(task)));
}

// An ErrorTracker that keeps every report it is given, before any budget.
class RecordingErrorTracker final : public ErrorTracker {
public:
    struct Report {
        QString domain;
        ErrorDetails error;  // type "none" when no error was passed
        Context context;
    };

    void trackError(const QString& domain, const std::exception_ptr& error = nullptr, const Context& context = {}) override
    {
        reports.push_back({domain, ErrorDetails::of(error), context});
    }

    std::vector<Report> reports;
};

// Poll timers that fire only when the test says so.
class ManualPollScheduler final : public PollScheduler {
public:
    struct Timer final : PollTimer {
        double seconds = 0;
        std::function<void()> fire;
        bool valid = true;

        void invalidate() override { valid = false; }
        bool isValid() const override { return valid; }
        double interval() const override { return seconds; }
    };

    std::shared_ptr<PollTimer> arm(double seconds, std::function<void()> fire) override
    {
        auto timer = std::make_shared<Timer>();
        timer->seconds = seconds;
        timer->fire = std::move(fire);
        armed.push_back(timer);
        return timer;
    }

    // Every timer ever armed, oldest first; the test holds them, so a
    // released engine's timer can still be fired.
    std::vector<std::shared_ptr<Timer>> armed;

    std::vector<std::shared_ptr<Timer>> valid() const
    {
        std::vector<std::shared_ptr<Timer>> result;
        for (const auto& timer : armed) {
            if (timer->valid)
                result.push_back(timer);
        }
        return result;
    }

    // Fires a timer as its event loop would (once, if still valid).
    static void fire(const std::shared_ptr<Timer>& timer)
    {
        if (!timer->valid)
            return;
        timer->valid = false;
        timer->fire();
    }
};

// Collects the log lines of one category while it lives. Captures may be
// alive side by side (a fixture's and a test's own), each with its own lines.
class LogCapture {
public:
    explicit LogCapture(const char* category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const;
    QStringList matching(const QString& fragment) const { return lines().filter(fragment); }

private:
    friend struct LogCaptures;
    QByteArray category_;
    QStringList lines_;
};

}  // namespace wendril::test
