#!/usr/bin/env bash
# Sets up, builds and runs the main program.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

echo
echo "Built the core library, its tests and benchmarks."
echo "There is no program to run yet: wendril-mcp (the command-line MCP server) comes next,"
echo "then the desktop application. Run the tests with: scripts/test.sh"
