#pragma once

#include "models/Folder.h"
#include "models/Project.h"

#include <vector>

namespace wendril {

class Database;

// The pillars and projects as the sidebar, the pickers, the plan and the
// assistant's lists show them. Each runs in the caller's read or write and
// throws only the database's errors.
namespace FolderQueries {

// The pillars not deleted, Inbox-like ones included, by `sort_index`.
std::vector<Folder> livePillarsInOrder(Database& db);

// The projects not deleted, completed or archived, by `sort_index`.
std::vector<Project> openProjectsInOrder(Database& db);

// Reads no row, but names the pillar and project tables: an observation
// that keeps lists it read earlier goes on watching their tables.
void touchPillarsAndProjects(Database& db);

}  // namespace FolderQueries

}  // namespace wendril
