#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the desktop files.
#   install_check.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
id=$2
version=$3
prefix=$(mktemp -d /tmp/presslet-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
fail=0
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
for f in bin/presslet bin/libprintui.so bin/libcooldbg.so \
         "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$id.svg" \
         share/doc/presslet/help.html; do
  [ -s "$prefix/$f" ] || { echo "missing: $f"; fail=1; }
done
for s in 16 22 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${s}x${s}/apps/$id.png
  [ -s "$png" ] || { echo "missing: $png"; fail=1; continue; }
  # Width and height from the PNG header.
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$s" ] && [ "$h" = "$s" ] || { echo "$png is ${w}x${h}"; fail=1; }
done
# The generated files carry the identity and leave no template mark behind.
grep -q '^Exec=presslet' "$desktop" || { echo "no Exec"; fail=1; }
grep -qx "Icon=$id" "$desktop" || { echo "Icon is not $id"; fail=1; }
grep -q "<id>$id</id>" "$metainfo" || { echo "metainfo id is not $id"; fail=1; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  { echo "metainfo launches no $id.desktop"; fail=1; }
grep -q "<release version=\"$version\"" "$metainfo" || { echo "metainfo release is not $version"; fail=1; }
grep -q '<project_license>Apache-2.0</project_license>' "$metainfo" || { echo "no licence"; fail=1; }
if grep -l '@[A-Z_]*@' "$desktop" "$metainfo"; then
  echo "template marks left"; fail=1
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >/dev/null || fail=1
fi
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail=1
fi
[ "$("$prefix/bin/presslet" --version)" = "presslet $version" ] || { echo "wrong --version"; fail=1; }
exit $fail
