#pragma once

#include "models/ThingsWriteBack.h"
#include "things/WriteInstruction.h"

namespace wendril::ThingsWriteBack {

inline constexpr qint64 deadlineAndStatusVersion = 3;
// This build runs to-do write instructions.
inline constexpr bool executesTodoInstructions = true;

// The part of an instruction this build runs: never creates or deletes;
// project renames always; completes, reopens and updates only when
// `executesTodos`, and below version 3 updates lose their deadline and status.
WriteInstruction runnable(const WriteInstruction& instruction, bool executesTodos, qint64 backendVersion);

// Whether a queued write of this action is replayed.
bool runs(WriteQueueItem::Action action, bool executesTodos);

}  // namespace wendril::ThingsWriteBack
