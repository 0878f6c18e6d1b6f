#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Makes the Debian package from a build, has lintian check it (no errors
# allowed; warnings are printed), then unpacks it and starts the program from
# there: the terminal list and the window, which loads its private libraries.
#   scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d /tmp/presslet-package-XXXXXX)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/presslet_*.deb)
echo "package: $(basename "$deb")"
rc=0
lint=$(lintian --fail-on error "$deb" 2>&1) || rc=$?
grep -v 'running with root privileges' <<<"$lint" || true
[ $rc -eq 0 ] || { echo "lintian found errors" >&2; exit 1; }

root=$work/root
dpkg-deb -x "$deb" "$root"
bin=$root/usr/bin/presslet
export PRESSLET_CONFIG_DIR=$work/config
want="presslet $(dpkg-deb -f "$deb" Version)"
[ "$("$bin" --version)" = "$want" ] || { echo "--version is not '$want'" >&2; exit 1; }
out=$("$bin" --list --spooler demo 2>/dev/null || true)
grep -q '^Spooler: demo' <<<"$out" || { echo "--list printed no network" >&2; exit 1; }
loaded=$(QT_QPA_PLATFORM=offscreen LD_DEBUG=files "$bin" --spooler demo --traffic 0 --no-splash \
  --screenshot "$work/shot.png" --screenshot-delay 0 2>&1 >/dev/null |
  sed -n 's/.*calling init: \(.*lib\(printui\|cooldbg\)\.so\)$/\1/p' | sort -u | tr '\n' ' ')
[ -s "$work/shot.png" ] || { echo "the window drew no picture" >&2; exit 1; }
private=$root/usr/bin/../lib/presslet
[ "$loaded" = "$private/libcooldbg.so $private/libprintui.so " ] ||
  { echo "the window loaded '$loaded' of its libraries" >&2; exit 1; }
echo "package: unpacked, listed the demo network and drew the window"
