#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Presslet set-up: installs what the build needs (Debian, as root), builds,
# then either starts the console on the demo network or runs every test.
#
#   scripts/setup.sh run [presslet options]   build and start the console
#   scripts/setup.sh test                     build every configuration, run every test,
#                                             check the Debian package
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

packages=(
  cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-svg-dev libgl-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  libsqlite3-dev libsodium-dev libcups2-dev libavahi-client-dev
  qtkeychain-qt6-dev libsecret-1-0 gnome-keyring libsecret-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  cups cups-client cups-ipp-utils cups-filters
  avahi-daemon dbus-daemon
  # lprint: a printer application on PAPPL (/usr/bin/lprint, libpappl1, a
  # systemd unit the tests never start). The integration tests run it as the
  # account lp with its state in their own folder, as an IPP server that is
  # not cupsd; ippeveprinter (cups-ipp-utils) is the other one.
  lprint
  clang-format xvfb xauth xdotool python3 libx11-dev appstream desktop-file-utils tzdata
  dpkg-dev file lintian man-db universal-ctags
)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "setup: missing packages (${missing[*]}); run as root to install them" >&2
      exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

jobs=$(nproc 2>/dev/null || echo 2)

build() { # preset [extra cmake args]
  local preset=$1; shift
  cmake --preset "$preset" "$@" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
}

cmd=${1:-}
[ $# -gt 0 ] && shift
case "$cmd" in
  run)
    install_packages
    build default
    exec "$top/build/bin/presslet" "$@"
    ;;
  test)
    install_packages
    build default
    ctest --preset default -j "$jobs"
    # The Debian package of that build: lintian, then started unpacked.
    scripts/check-package.sh build
    # Memory and undefined-behaviour checks over the tests below the window.
    build asan
    ctest --preset asan -j "$jobs"
    # The engine's stress test, the window's offscreen tests and the
    # end-to-end run under the thread sanitizer.
    build tsan
    ctest --preset tsan -j "$jobs"
    ;;
  *)
    echo "usage: scripts/setup.sh run [presslet options] | test" >&2
    exit 2
    ;;
esac
