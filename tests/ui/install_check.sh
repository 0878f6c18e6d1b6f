#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the desktop files.
#   install_check.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d /tmp/presslet-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
fail=0
for f in bin/presslet bin/libprintui.so bin/libcooldbg.so \
         share/applications/org.example.presslet.desktop \
         share/metainfo/org.example.presslet.metainfo.xml \
         share/icons/hicolor/scalable/apps/presslet.svg \
         share/doc/presslet/help.html; do
  [ -s "$prefix/$f" ] || { echo "missing: $f"; fail=1; }
done
for s in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${s}x${s}/apps/presslet.png
  [ -s "$png" ] || { echo "missing: $png"; fail=1; continue; }
  # Width and height from the PNG header.
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$s" ] && [ "$h" = "$s" ] || { echo "$png is ${w}x${h}"; fail=1; }
done
grep -q '^Exec=presslet' "$prefix/share/applications/org.example.presslet.desktop" || { echo "no Exec"; fail=1; }
grep -q '^Icon=presslet$' "$prefix/share/applications/org.example.presslet.desktop" || { echo "no Icon"; fail=1; }
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/org.example.presslet.metainfo.xml" >/dev/null || fail=1
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/org.example.presslet.desktop" || fail=1
fi
[ "$("$prefix/bin/presslet" --version)" = "presslet 1.0.12" ] || { echo "wrong --version"; fail=1; }
exit $fail
