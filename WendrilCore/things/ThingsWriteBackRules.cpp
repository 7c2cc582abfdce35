/*
 * Decides which writes are carried out, once for a whole instruction and once for a single queued
 * action. The two functions must stay in step, or an action held back in one would go through the
 * other.
 */
#include "things/ThingsWriteBackRules.h"

namespace wendril::ThingsWriteBack {

WriteInstruction runnable(const WriteInstruction& instruction, bool executesTodos, qint64 backendVersion)
{
    // Starts empty, so whatever isn't copied below, such as creates and deletes, is dropped.
    WriteInstruction result;
    result.updateProject = instruction.updateProject;
    if (!executesTodos)
        return result;
    result.complete = instruction.complete;
    result.uncomplete = instruction.uncomplete;
    result.update = instruction.update;
    // At version 2 an update stays in the list without these two fields; at 3 it passes unchanged.
    if (backendVersion < deadlineAndStatusVersion) {
        for (WriteInstructionUpdate& update : result.update) {
            update.deadlineAt.reset();
            update.status.reset();
        }
    }
    return result;
}

bool runs(WriteQueueItem::Action action, bool executesTodos)
{
    using Action = WriteQueueItem::Action;
    switch (action) {
    case Action::Create:
    case Action::Delete: return false;
    case Action::Complete:
    case Action::Uncomplete:
    case Action::Update: return executesTodos;
    case Action::UpdateProject: return true;
    }
    return false;
}

}  // namespace wendril::ThingsWriteBack
