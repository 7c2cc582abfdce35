/*
 * Passes events from a producer to a reader through one shared channel. yield() and finish()
 * change the channel and schedule the waiting reader, and next() checks the channel again once
 * resumed. There is room for one waiter, so a next() must complete before another is awaited.
 */
#include "providers/ChatEvent.h"

#include <QTimer>

namespace wendril {

namespace detail {

struct ChatChannel {
    std::deque<ChatEvent> buffer;
    bool finished = false;
    bool terminated = false;
    std::coroutine_handle<> waiter;
    std::function<void()> onTermination;

    // The reader resumes through the event loop, never inside a yield.
    void wake(const std::shared_ptr<ChatChannel>& self)
    {
        if (!waiter)
            return;
        // Emptying the slot first means several yields in a row schedule a single resume.
        const std::coroutine_handle<> handle = std::exchange(waiter, {});
        std::weak_ptr<ChatChannel> weak = self;
        QTimer::singleShot(0, [handle, weak] {
            if (weak.lock())
                handle.resume();
        });
    }
};

}  // namespace detail

void ChatContinuation::yield(const ChatEvent& event) const
{
    if (channel_->finished || channel_->terminated)
        return;
    channel_->buffer.push_back(event);
    channel_->wake(channel_);
}

void ChatContinuation::finish() const
{
    if (channel_->finished)
        return;
    channel_->finished = true;
    // Releases whatever the handler captured; dropping a finished stream must not call it.
    channel_->onTermination = nullptr;
    channel_->wake(channel_);
}

bool ChatContinuation::isTerminated() const
{
    return channel_->terminated;
}

ChatEventStream& ChatEventStream::operator=(ChatEventStream&& other) noexcept
{
    if (this != &other) {
        terminate();
        channel_ = std::move(other.channel_);
    }
    return *this;
}

ChatEventStream::~ChatEventStream()
{
    terminate();
}

void ChatEventStream::terminate()
{
    if (!channel_)
        return;
    // Moving the channel out turns a later call into a no-op.
    const std::shared_ptr<detail::ChatChannel> channel = std::move(channel_);
    // Unread events and the waiter are dropped even when the producer has already finished.
    channel->waiter = {};
    channel->buffer.clear();
    if (channel->finished || channel->terminated)
        return;
    channel->terminated = true;
    if (auto handler = std::exchange(channel->onTermination, nullptr))
        handler();
}

namespace {

struct NextEvent {
    std::shared_ptr<detail::ChatChannel> channel;
    bool await_ready() const noexcept { return !channel->buffer.empty() || channel->finished; }
    void await_suspend(std::coroutine_handle<> awaiting) { channel->waiter = awaiting; }
    void await_resume() const noexcept {}
};

}  // namespace

QCoro::Task<std::optional<ChatEvent>> ChatEventStream::next()
{
    // This reference keeps the channel alive while the reader is suspended.
    const std::shared_ptr<detail::ChatChannel> channel = channel_;
    if (!channel)
        co_return std::nullopt;
    while (channel->buffer.empty() && !channel->finished) {
        NextEvent wait{channel};
        co_await wait;
    }
    // Buffered events are delivered before the end is reported, even after finish().
    if (channel->buffer.empty())
        co_return std::nullopt;
    ChatEvent event = std::move(channel->buffer.front());
    channel->buffer.pop_front();
    co_return event;
}

ChatStreamPair makeChatStream(std::function<void()> onTermination)
{
    auto channel = std::make_shared<detail::ChatChannel>();
    channel->onTermination = std::move(onTermination);
    return ChatStreamPair{ChatEventStream(channel), ChatContinuation(channel)};
}

}  // namespace wendril
