#include "sync/SyncEngine.h"

// The follow-up push; not built yet, it sends nothing.

namespace wendril {

QCoro::Task<std::optional<QString>> SyncEngine::pushFollowUps()
{
    co_return std::nullopt;
}

}  // namespace wendril
