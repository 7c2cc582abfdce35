#include "assistant/ToolSchemas.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtGlobal>

namespace wendril::PemmoToolSchemas {

namespace {

// The definitions as one JSON document, so the texts the model reads stay
// readable and reviewable as they are sent. Escaped quotes (\") are part of
// the JSON; the typographic characters (—, –, …) are meant.
constexpr const char* definitionsJson = R"json([
{
  "name": "list_tasks",
  "description": "List tasks, optionally filtered by folder, project, status, or pinned. Returns active tasks by default. Each result includes pinned_type when the task is pinned in the Today view (0=Big 3, 1=Other, 2=Evening) plus parentable_id/type. Omit folder_id/project_id entirely to list across everything — never pass an empty string.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "folder_id": {"type": "string", "description": "Filter by folder (pillar) ID. Omit to not filter."},
      "project_id": {"type": "string", "description": "Filter by project ID. Omit to not filter."},
      "status": {"type": "string", "enum": ["active", "completed", "someday"], "description": "Filter by status"},
      "pinned": {"type": "boolean", "description": "Only tasks pinned in the Today view; use each result's pinned_type to find a section (1 = Other)."}
    }
  }
},
{
  "name": "create_task",
  "description": "Create a new task in the user's Inbox or a specific folder/project.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "title": {"type": "string", "description": "Task title"},
      "folder_id": {"type": "string", "description": "Folder (pillar) ID to assign to"},
      "project_id": {"type": "string", "description": "Project ID to assign to"},
      "planned_at": {"type": "string", "description": "Schedule date (ISO 8601, e.g. 2026-03-30)"},
      "goal_id": {"type": ["string", "null"], "description": "ID of an open goal this task serves (from list_goals). Omit or null for no goal."},
      "description": {"type": "string", "description": "Task notes/description. Canonical name — matches update_description. 'notes' is accepted as an alias."},
      "notes": {"type": "string", "description": "Alias for description. Use description; both are accepted."}
    },
    "required": ["title"]
  }
},
{
  "name": "suggest_tasks",
  "description": "Propose one or more tasks as UNDATED Inbox suggestions (ghosts) for the user to review — instead of creating them outright. Use this for the 'pre-fill tasks from my chats' behavior and for 'check my GitHub / Linear / email for anything actionable' pulls: read the source (via the connected MCP tools or web_search), then hand back what you found as suggestions here. Each item appears in the Inbox 'Suggested' group with Accept / Dismiss; accepting creates a real Inbox task, dismissing retires it forever. For an EXPLICIT 'add a task to…' ask, use create_task instead — suggest_tasks is for things the user has not directly asked you to create. Give each item a stable source_ref (e.g. 'github:pr:482', an issue key, a message id) so the same item is never suggested twice and a dismissed item never returns.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "suggestions": {
        "type": "array",
        "description": "The proposed tasks. Be conservative — only genuinely actionable items.",
        "items": {
          "type": "object",
          "properties": {
            "title": {"type": "string", "description": "The task title, in the user's own words where possible"},
            "reason": {"type": "string", "description": "Short receipt shown under the title, e.g. 'Review requested by Maya on PR #482'"},
            "source_ref": {"type": "string", "description": "Stable origin id for dedup (PR number, issue key, message id). Omit only for a plain chat ask with no external anchor."}
          },
          "required": ["title"]
        }
      }
    },
    "required": ["suggestions"]
  }
},
{
  "name": "schedule_task",
  "description": "Date a task for a day. A date only makes the task a candidate on that day (\"Dated for today\"); it does not put it in the plan — use pin_task for that. Moving a task to another day takes it out of the old day's plan. Omit planned_at to clear the date and any placement.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID"},
      "planned_at": {"type": "string", "description": "Day as YYYY-MM-DD (omit to clear)"}
    },
    "required": ["task_id"]
  }
},
{
  "name": "complete_task",
  "description": "Toggle a task's completion status (complete if active, uncomplete if done).",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID to complete"}
    },
    "required": ["task_id"]
  }
},
{
  "name": "move_task",
  "description": "Move a task to a different folder (pillar) or project. A task from TickTick, Todoist, Things or Linear stays in its own app's list or team while it files under a pillar or a Wendril project (Wendril only); a Linear issue really moves only between Linear teams. A Wendril task can also go into a TickTick, Todoist or Linear list, which adds it there. A move anywhere else is refused, and the error says why.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID"},
      "folder_id": {"type": "string", "description": "Target folder ID (moves to folder)"},
      "project_id": {"type": "string", "description": "Target project ID (moves to project)"}
    },
    "required": ["task_id"]
  }
},
{
  "name": "list_folders",
  "description": "List all folders (pillars) in the user's account.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {}
  }
},
{
  "name": "list_projects",
  "description": "List all active projects, optionally filtered by folder.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "folder_id": {"type": "string", "description": "Filter by folder ID"}
    }
  }
},
{
  "name": "list_goals",
  "description": "List the user's goals in their manual order, open, done and dropped. Each goal has id, description, folder_id (pillar), status (open/done/dropped), year (null = no year), is_focus (at most 3 open focus goals, shown on Today), notes, sort_index, closed_at, created_at, updated_at.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {}
  }
},
{
  "name": "create_goal",
  "description": "Create a new goal. Only the title is required. A user can have any number of goals but at most 3 open focus goals; asking for a fourth returns an error, so unstar one first.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "description": {"type": "string", "description": "Goal title"},
      "folder_id": {"type": "string", "description": "Folder (pillar) to associate with"},
      "status": {"type": "string", "enum": ["open", "done", "dropped"], "description": "Life stage. Defaults to open"},
      "year": {"type": ["integer", "null"], "description": "The year the goal belongs to, e.g. 2026. Omit or null for no year (someday)"},
      "is_focus": {"type": "boolean", "description": "Make it one of the (at most 3) open focus goals"},
      "notes": {"type": "string", "description": "Optional notes"},
      "sort_index": {"type": "number", "description": "Manual order position, ascending"}
    },
    "required": ["description"]
  }
},
{
  "name": "pin_task",
  "description": "Place a task in a day's plan: Big 3, Other or Evening. Placing also dates the task for that day. A full Big 3 puts it at the top of Other.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID to place"},
      "section": {"type": "string", "enum": ["big3", "other", "evening"], "description": "Section of the day's plan"},
      "date": {"type": "string", "description": "Day as YYYY-MM-DD (omit for today)"}
    },
    "required": ["task_id", "section"]
  }
},
{
  "name": "unpin_task",
  "description": "Take a task out of its day's plan. It keeps its date, so it stays a candidate on that day (\"Dated for today\"). To clear the date too, call schedule_task without planned_at.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID to unpin"}
    },
    "required": ["task_id"]
  }
},
{
  "name": "move_to_someday",
  "description": "Move a task to Someday (backlog). Removes from today's plan if pinned.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID to move to Someday"}
    },
    "required": ["task_id"]
  }
},
{
  "name": "delete_task",
  "description": "Move a task to Trash. It is not erased: the user can restore it from Trash. Requires confirmation_received=true. Ask user to confirm before calling.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID to delete"},
      "confirmation_received": {"type": "boolean", "description": "Must be true — confirms user approved deletion"}
    },
    "required": ["task_id", "confirmation_received"]
  }
},
{
  "name": "cancel_task",
  "description": "Mark a task as canceled (kept in history but removed from active views).",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID to cancel"}
    },
    "required": ["task_id"]
  }
},
{
  "name": "update_title",
  "description": "Update the title of a task.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID"},
      "title": {"type": "string", "description": "New title for the task"}
    },
    "required": ["task_id", "title"]
  }
},
{
  "name": "update_description",
  "description": "Update the notes/description of a task.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID"},
      "description": {"type": "string", "description": "New description/notes for the task"}
    },
    "required": ["task_id", "description"]
  }
},
{
  "name": "set_deadline",
  "description": "Set or clear the deadline (due date) for a task.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID"},
      "due_at": {"type": "string", "description": "ISO 8601 deadline date (e.g. 2026-04-15). Omit to clear the deadline."}
    },
    "required": ["task_id"]
  }
},
{
  "name": "convert_type",
  "description": "Toggle a task between task type and note type.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID to convert"}
    },
    "required": ["task_id"]
  }
},
{
  "name": "search_tasks",
  "description": "Search tasks by keyword in their title or notes, in any case.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "query": {"type": "string", "description": "Search keyword(s) to match against task titles and notes"}
    },
    "required": ["query"]
  }
},
{
  "name": "set_task_goal",
  "description": "Link a task to the goal it serves, or clear the link. One goal per task, and only an open goal (from list_goals). Pass goal_id null to clear.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID"},
      "goal_id": {"type": ["string", "null"], "description": "Goal ID, or null to remove the task's goal"}
    },
    "required": ["task_id", "goal_id"]
  }
},
{
  "name": "set_waiting_on",
  "description": "Mark a task as waiting on a person, with the day to chase them. Use this instead of renaming a task to \"Check with <name>\" — the task keeps its title and its dates, it goes quiet in Today, the Inbox, the Planner and Someday until the follow-up day, and nothing is pushed to TickTick, Todoist, Linear or Things. Calling it again on the same task changes who is being waited on and when.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID"},
      "person_name": {"type": "string", "description": "Who the task is waiting on (max 100 characters)"},
      "follow_up_on": {"type": "string", "description": "The day to chase them, strictly YYYY-MM-DD"}
    },
    "required": ["task_id", "person_name", "follow_up_on"]
  }
},
{
  "name": "clear_waiting_on",
  "description": "Take a task back: clear the \"waiting on\" marker so the task returns to Today, the Inbox, the Planner and Someday. The task itself is unchanged.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID"}
    },
    "required": ["task_id"]
  }
},
{
  "name": "get_task",
  "description": "Fetch full details of a single task by ID.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "Task ID to fetch"}
    },
    "required": ["task_id"]
  }
},
{
  "name": "update_goal",
  "description": "Update an existing goal. Send only the fields to change. Closing a goal (status done or dropped) also removes it from focus. At most 3 open goals can be focus goals; starring a fourth returns an error.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "goal_id": {"type": "string", "description": "Goal ID"},
      "description": {"type": "string", "description": "New title for the goal"},
      "folder_id": {"type": ["string", "null"], "description": "Folder (pillar) ID, or null to clear"},
      "status": {"type": "string", "enum": ["open", "done", "dropped"], "description": "New life stage"},
      "year": {"type": ["integer", "null"], "description": "Year the goal belongs to, or null for no year"},
      "is_focus": {"type": "boolean", "description": "true to make it a focus goal, false to remove it from focus"},
      "notes": {"type": ["string", "null"], "description": "Notes, or null to clear"},
      "sort_index": {"type": ["number", "null"], "description": "Manual order position, or null to clear"}
    },
    "required": ["goal_id"]
  }
},
{
  "name": "delete_goal",
  "description": "Permanently delete a goal. Requires confirmation_received=true. Ask user to confirm before calling.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "goal_id": {"type": "string", "description": "Goal ID to delete"},
      "confirmation_received": {"type": "boolean", "description": "Must be true — confirms user approved deletion"}
    },
    "required": ["goal_id", "confirmation_received"]
  }
},
{
  "name": "create_folder",
  "description": "Create a new folder (pillar). A folder can't be named Inbox.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "name": {"type": "string", "description": "Folder name"},
      "percentage": {"type": "number", "description": "Optional time allocation percentage (0-100)"}
    },
    "required": ["name"]
  }
},
{
  "name": "update_folder",
  "description": "Update a folder's name and/or time allocation percentage. The Inbox and folders that mirror a Things area can't be renamed, and no folder can be named Inbox.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "folder_id": {"type": "string", "description": "Folder ID"},
      "name": {"type": "string", "description": "New folder name"},
      "percentage": {"type": "number", "description": "New time allocation percentage (0-100)"}
    },
    "required": ["folder_id"]
  }
},
{
  "name": "delete_folder",
  "description": "Delete a folder (pillar). Its projects move to Unassigned and its tasks to Inbox. The Inbox and folders that mirror a Things area can't be deleted. Requires confirmation_received=true. Ask user to confirm before calling.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "folder_id": {"type": "string", "description": "Folder ID to delete"},
      "confirmation_received": {"type": "boolean", "description": "Must be true — confirms user approved deletion"}
    },
    "required": ["folder_id", "confirmation_received"]
  }
},
{
  "name": "create_project",
  "description": "Create a new project, optionally inside a folder.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "name": {"type": "string", "description": "Project name"},
      "folder_id": {"type": "string", "description": "Folder (pillar) ID to place the project in (omit for unassigned)"}
    },
    "required": ["name"]
  }
},
{
  "name": "update_project",
  "description": "Update a project's name and/or folder assignment. A project linked to an integration may not be renameable here (the tool error says why). A Things project that sits in a Things area can't be moved: it moves with its area. Send a rename in its own call, without folder_id: a refused move rolls back the rename made in the same call.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "project_id": {"type": "string", "description": "Project ID"},
      "name": {"type": "string", "description": "New project name"},
      "folder_id": {"type": "string", "description": "New folder ID to move the project into"}
    },
    "required": ["project_id"]
  }
},
{
  "name": "delete_project",
  "description": "Delete a project. Its tasks move to Inbox. A project linked to an integration can't be deleted here; the tool error says where to delete it. Requires confirmation_received=true. Ask user to confirm before calling.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "project_id": {"type": "string", "description": "Project ID to delete"},
      "confirmation_received": {"type": "boolean", "description": "Must be true — confirms user approved deletion"}
    },
    "required": ["project_id", "confirmation_received"]
  }
},
{
  "name": "get_calendar_events",
  "description": "Get today's calendar events with how each one counts: kind = meeting (real busy time), focus (the user's own block with no guests — task time), unanswered (invite not accepted — not busy), declined; note names overlaps (\"same time as …\"). Totals busy_hours (overlaps counted once), focus_hours, free_hours and unanswered are for the 08:00–wrap-up window. Use these totals — never add up event durations yourself.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {},
    "required": []
  }
},
{
  "name": "get_time_stats",
  "description": "Get task completion stats for the current week by pillar. Returns: tasks completed per pillar, completion rate vs target percentage, total completed, total active. Use for weekly review and pillar balance analysis.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "period": {"type": "string", "description": "Time period: 'week' (default), 'month', or 'quarter'"}
    },
    "required": []
  }
},
{
  "name": "batch_update_tasks",
  "description": "Update multiple tasks at once. Use during cleanup/triage to move, schedule, complete, or cancel several tasks in one call instead of calling individual tools repeatedly.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "updates": {
        "type": "array",
        "description": "Array of updates. Each: {task_id, action, params?}. Actions: 'complete', 'cancel', 'schedule' (params: {planned_at}; dates only, omit planned_at to clear), 'someday', 'pin' (params: {section, date?}; places in that day's plan, date defaults to today)",
        "items": {
          "type": "object",
          "properties": {
            "task_id": {"type": "string"},
            "action": {"type": "string"},
            "params": {"type": "object"}
          },
          "required": ["task_id", "action"]
        }
      }
    },
    "required": ["updates"]
  }
},
{
  "name": "read_knowledge_file",
  "description": "Read a file from the user's knowledge folder (e.g., Obsidian vault). Returns the file content as text. Path is relative to the knowledge folder root configured in Settings.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "path": {"type": "string", "description": "Relative path within the knowledge folder (e.g., 'notes/meeting-2026-04-10.md')"}
    },
    "required": ["path"]
  }
},
{
  "name": "list_knowledge_files",
  "description": "List files in the user's knowledge folder. Returns file names and sizes. Use to browse the knowledge base before reading specific files.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "subfolder": {"type": "string", "description": "Subfolder path to list (empty or omitted = root). E.g., 'projects/wendril'"},
      "pattern": {"type": "string", "description": "Optional glob pattern to filter files (e.g., '*.md'). Default: all files."}
    },
    "required": []
  }
},
{
  "name": "write_knowledge_file",
  "description": "Create or overwrite a file in the user's knowledge folder. Use for saving notes, meeting summaries, consolidated task notes, or any reference material. Path is relative to the knowledge folder root.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "path": {"type": "string", "description": "Relative path within the knowledge folder (e.g., 'notes/meeting-2026-04-10.md')"},
      "content": {"type": "string", "description": "Full file content to write"}
    },
    "required": ["path", "content"]
  }
},
{
  "name": "edit_knowledge_file",
  "description": "Edit an existing file in the knowledge folder by replacing a specific text span. Inspired by Claude Code's Edit tool — find an exact string in the file and replace it. Use read_knowledge_file first to see the current content, then provide the exact old_string to replace. Fails if old_string is not found or is ambiguous (appears more than once).",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "path": {"type": "string", "description": "Relative path within the knowledge folder"},
      "old_string": {"type": "string", "description": "Exact text to find and replace (must appear exactly once in the file)"},
      "new_string": {"type": "string", "description": "Replacement text"}
    },
    "required": ["path", "old_string", "new_string"]
  }
},
{
  "name": "search_knowledge",
  "description": "Search file names and content in the user's knowledge folder. Returns matching file paths and snippets. Use to find relevant notes before reading them.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "query": {"type": "string", "description": "Search query — matches against file names and content"}
    },
    "required": ["query"]
  }
},
{
  "name": "log_energy",
  "description": "Log the user's energy level for today. Call this during morning planning after the user states their energy level in Step 3 (Energy Gate). Accepts: high, medium, low, empty. One log per day — re-calling overwrites.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "level": {"type": "string", "enum": ["high", "medium", "low", "empty"], "description": "Energy level: high, medium, low, or empty"}
    },
    "required": ["level"]
  }
},
{
  "name": "create_note",
  "description": "Create a reference note (not a task). Notes cannot be completed or canceled — they are reference material. Use during cleanup to preserve information that isn't actionable. Notes can be scheduled (planned_at) or deferred (someday).",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "title": {"type": "string", "description": "Note title"},
      "description": {"type": "string", "description": "Note content/body text"},
      "folder_id": {"type": "string", "description": "Folder (pillar) ID. Omit to use the first folder."}
    },
    "required": ["title"]
  }
},
{
  "name": "convert_to_note",
  "description": "Convert an existing task to a reference note. Clears completed/canceled state. Use during cleanup when a task is really just reference material, not actionable work.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "task_id": {"type": "string", "description": "ID of the task to convert"}
    },
    "required": ["task_id"]
  }
},
{
  "name": "invoke_skill",
  "description": "Load a skill's full instructions into context. Use when a user request matches a skill's description or 'when to use' condition from the Available Skills list. Returns the skill's complete instruction set.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "name": {"type": "string", "description": "Skill name (from Available Skills list)"}
    },
    "required": ["name"]
  }
},
{
  "name": "mark_ritual_complete",
  "description": "Record that a ritual has been completed. Call at the close step of a ritual: morning planning once the plan is applied (or the user deliberately opted for rest), evening review when the user confirms the day close, weekly review at the W7 close step, onboarding at its completion step (setup done or deliberately skipped). Updates the app's ritual tracking (nudge chips, next app-open flow).",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "ritual": {"type": "string", "enum": ["morning_planning", "evening_review", "weekly_review", "onboarding"], "description": "Which ritual finished"},
      "day": {"type": "string", "description": "Optional yyyy-MM-dd of the day this ritual reviewed/closed. Pass it ONLY when the review targets a previous day (e.g. finishing yesterday's review this morning); omit for the current day. Must be within the last 7 days."}
    },
    "required": ["ritual"]
  }
},
{
  "name": "send_feedback",
  "description": "Send the user's feedback about Wendril itself (bug report, idea, or other) to the Wendril team. Use when the user asks to report a problem or suggest an improvement — e.g. 'report this: the calendar looks broken'. Standard diagnostics (app/OS version, sync health, most recent crash summary — never task or message content) are attached automatically. Before sending, show the user the exact category and text you will send and ask them to confirm; after they confirm, call again with confirmation_received: true.",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "category": {"type": "string", "enum": ["bug", "idea", "other"], "description": "bug = something broken, idea = feature request or improvement, other = anything else"},
      "body": {"type": "string", "description": "The feedback text, in the user's own words (lightly cleaned up, never embellished)"},
      "confirmation_received": {"type": "boolean", "description": "Set true only after the user explicitly confirmed sending this feedback"}
    },
    "required": ["category", "body"]
  }
},
{
  "name": "set_wrap_up_time",
  "description": "Record the user's preferred wrap-up (wind-down) hour. Call when the user says when they usually finish their day — the 'Wrap up' reminder appears from this hour on. Asked once during morning planning (STEP 9b).",
  "strict": true,
  "input_schema": {
    "type": "object",
    "additionalProperties": false,
    "properties": {
      "hour": {"type": "integer", "minimum": 12, "maximum": 23, "description": "Hour of day on the 24-hour clock (12-23), e.g. 17 for 5 PM"}
    },
    "required": ["hour"]
  }
}
])json";

QJsonArray parseDefinitions()
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(definitionsJson), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        // Only an edit of the text above can get here; the tests catch it.
        // The assistant then offers no built-in tools rather than failing.
        qWarning("Built-in tool definitions do not parse: %s at offset %d",
                 qPrintable(error.errorString()), error.offset);
        return {};
    }
    return document.array();
}

}  // namespace

const QJsonArray& all()
{
    static const QJsonArray definitions = parseDefinitions();
    return definitions;
}

const QSet<QString>& names()
{
    static const QSet<QString> toolNames = [] {
        QSet<QString> result;
        for (const QJsonValue& definition : all())
            result.insert(definition.toObject().value(QStringLiteral("name")).toString());
        return result;
    }();
    return toolNames;
}

}  // namespace wendril::PemmoToolSchemas
