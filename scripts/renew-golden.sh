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

cmake --build "$build" --target wendril wendril-test-fake-backend
export WENDRIL_BINARY="$build/wendril/wendril"
export WENDRIL_FAKE_BACKEND="$build/tests/wendril-test-fake-backend"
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
        cp "$out"/*/screen-"$name"-*.png "$golden/"
    done
else
    rm -f "$golden"/screen-*.png
    cp "$out"/*/screen-*.png "$golden/"
fi
echo "References in $golden; look at each changed one (git status) before committing them."
