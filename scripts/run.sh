#!/usr/bin/env bash
# Sets up and builds, then runs the main program. Until the desktop
# application exists that is wendril-mcp, the MCP server, on this build's
# default database, which is created and migrated first when missing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"

database="$("$build/devtools/wendril-db" init "${WENDRIL_DB_PATH:-}")"
echo "wendril-mcp is serving $database on standard input and output." >&2
echo "Send one JSON-RPC request per line; end with Ctrl-D. Example:" >&2
echo '  {"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_tasks","arguments":{}}}' >&2
exec "$build/wendril-mcp/wendril-mcp" --db-path "$database"
