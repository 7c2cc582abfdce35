#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages), then configures and
# builds everything into build/. Safe to run again: quick when all is there.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${WENDRIL_BUILD_DIR:-$root/build}"

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev
  libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  tzdata
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# ccache keeps clean-clone builds fast; paths relative to the checkout make
# its cache shareable between clones in different folders.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${WENDRIL_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build"
