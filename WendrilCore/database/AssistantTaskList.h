#pragma once

#include "models/WendrilTask.h"
#include "sql/Database.h"

#include <QString>

#include <optional>
#include <vector>

namespace wendril {

// The assistant's "list_tasks" read: tasks by state, section and home.
namespace AssistantTaskList {

enum class Status { Active, Completed, Someday };

struct Filter {
    Status status = Status::Active;
    bool pinnedOnly = false;               // Other and Evening only (never Big 3)
    std::optional<QString> projectId;      // wins over the pillar
    std::optional<QString> folderId;       // tasks filed directly under it
    int limit = 50;
};

// "completed" and "someday" go by their flag alone (the Trash included);
// "active" is not completed, not cancelled and not trashed. In the order
// the database gives. Throws the database's errors.
std::vector<WendrilTask> fetch(Database& db, const Filter& filter);

}  // namespace AssistantTaskList

}  // namespace wendril
