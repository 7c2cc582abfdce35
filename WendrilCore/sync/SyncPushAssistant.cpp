#include "sync/SyncEngine.h"

namespace wendril {

// TODO(skeleton)
QCoro::Task<> SyncEngine::pushAssistantRecords(PushLedger&)
{
    co_return;
}

}  // namespace wendril
