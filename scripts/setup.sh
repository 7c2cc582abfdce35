#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages), then configures and
# builds everything into build/. Safe to run again: quick when all is there.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_BUILD_DIR:-$root/build}"

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-image-formats-plugins qt6-svg-dev
  fonts-dejavu-core fonts-inter fonts-jetbrains-mono fonts-noto-core
  libsqlite3-dev
  libyaml-dev libsodium-dev
  libcmark-gfm-dev libcmark-gfm-extensions-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  tzdata
  mold
  qtkeychain-qt6-dev libsecret-1-0
  qcoro-qt6-dev
  gnome-keyring dbus-daemon dbus-bin
  xvfb xauth
  # A window manager and a compositing manager for the tests that need them
  # (tests/support/with-openbox.sh, the popovers under a compositor).
  openbox x11-utils xcompmgr
  libhunspell-dev hunspell-en-us
  libicu-dev
  libxcb1-dev
  libpoppler-qt6-dev
  bootstrap-icons
  # The acceptance journeys: Debian's Python with the accessibility client,
  # and the accessibility bus.
  python3 python3-gi python3-pyatspi gir1.2-atspi-2.0 at-spi2-core
  # The screen reader whose words the acceptance journeys read.
  orca
  # The golden screens start the program's wall clock at one moment.
  libfaketime
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

# Node.js and npm run the end-to-end test of wendril-mcp (tests/e2e). Any
# node already on the PATH will do, whoever installed it: asking dpkg for
# Debian's packages would fight a Node.js that came from elsewhere.
if ! command -v node >/dev/null 2>&1; then missing+=(nodejs); fi
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The end-to-end test's npm packages, exactly as locked. npm writes
# node_modules/.package-lock.json at the end of an install, so an older one
# (or none) means a changed lock file or an install that did not finish.
e2e="$root/tests/e2e"
if [[ ! -f "$e2e/node_modules/.package-lock.json" || "$e2e/package-lock.json" -nt "$e2e/node_modules/.package-lock.json" ]]; then
  echo "Installing the end-to-end test's npm packages"
  npm ci --prefix "$e2e" --no-audit --no-fund --loglevel=error >/dev/null
fi

# ccache keeps clean-clone builds fast; paths relative to the checkout make
# its cache shareable between clones in different folders.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

# WENDRIL_DEBUG_INFO (full or lines) is kept in the build folder once given.
options=()
if [[ -n "${WENDRIL_DEBUG_INFO:-}" ]]; then options+=(-DWENDRIL_DEBUG_INFO="$WENDRIL_DEBUG_INFO"); fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${WENDRIL_BUILD_TYPE:-RelWithDebInfo}" \
  -DWENDRIL_BUILD_BENCHMARKS="${WENDRIL_BUILD_BENCHMARKS:-OFF}" "${options[@]}" >/dev/null
cmake --build "$build"
