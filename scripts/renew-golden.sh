#!/usr/bin/env bash
# Makes the golden screens' references anew (tests/acceptance/golden/): the
# gallery at its fixed moment, light and dark, from the build folder's
# programs. Run it once a person has looked at a changed screen and accepted
# it, and commit the renewed pictures on their own, each looked at.
#
#   scripts/renew-golden.sh [screen name ...]
#
# Names (e.g. page-today, sheet-feedback) renew only those screens.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_BUILD_DIR:-$root/build}"
golden="$root/tests/acceptance/golden"
out="$build/acceptance/golden-renewal"

cmake --build "$build" --target wendril wendril-mcp wendril-test-fake-backend
export WENDRIL_BINARY="$build/wendril/wendril"
export WENDRIL_FAKE_BACKEND="$build/tests/wendril-test-fake-backend"
export WENDRIL_MCP_BINARY="$build/wendril-mcp/wendril-mcp"
export WENDRIL_GALLERY_ONLY="$*"
export TZ=UTC
mkdir -p "$golden"
runs=()
for scheme in light dark; do
    rm -rf "${out:?}/$scheme"
    mkdir -p "$out/$scheme"
    WENDRIL_GALLERY_GOLDEN=1 WENDRIL_GALLERY_SCHEMES=$scheme sh "$root/tests/acceptance/run-gallery.sh" "$out/$scheme" &
    runs+=($!)
done
for run in "${runs[@]}"; do
    wait "$run" || { echo "The gallery did not reach every screen: nothing renewed" >&2; exit 1; }
done
if (($#)); then
    for name in "$@"; do
        cp "$out"/*/screen-"$name"-light.png "$out"/*/screen-"$name"-dark.png "$golden/"
    done
    pictures=()
    for name in "$@"; do
        pictures+=("$golden"/screen-"$name"-light.png "$golden"/screen-"$name"-dark.png)
    done
else
    rm -f "$golden"/screen-*.png
    cp "$out"/*/screen-*.png "$golden/"
    pictures=("$golden"/screen-*.png)
fi
/usr/bin/python3 "$root/tests/acceptance/compare_golden.py" --pack "${pictures[@]}"
echo "References in $golden; look at each changed one (git status) before committing them."
