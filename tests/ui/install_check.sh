#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a scratch prefix and checks the layout, the
# desktop files, the manual page and the completion, and that the installed
# program finds its private libraries.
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
for f in bin/presslet lib/presslet/libprintui.so lib/presslet/libcooldbg.so \
         "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml" \
         "share/icons/hicolor/scalable/apps/$id.svg" \
         share/presslet/help.html share/man/man1/presslet.1.gz \
         share/bash-completion/completions/presslet; do
  [ -s "$prefix/$f" ] || { echo "missing: $f"; fail=1; }
done
# Only the program is in bin/; the documentation folder holds the licence
# and the change log, nothing the program reads.
extra=$(ls "$prefix/bin" | grep -vx presslet || true)
[ -z "$extra" ] || { echo "more than the program in bin/: $extra"; fail=1; }
docs=$(ls "$prefix/share/doc/presslet" | tr '\n' ' ')
[ "$docs" = "changelog.gz copyright " ] || { echo "share/doc/presslet holds: $docs"; fail=1; }
runpath=$(readelf -d "$prefix/bin/presslet" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = '$ORIGIN/../lib/presslet' ] || { echo "RUNPATH is '$runpath'"; fail=1; }
zcat "$prefix/share/man/man1/presslet.1.gz" | grep -q "^\.TH PRESSLET 1 .*Presslet $version" ||
  { echo "manual page lacks its heading or version"; fail=1; }
if command -v man >/dev/null; then
  warnings=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/presslet.1.gz" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || { echo "manual page: $warnings"; fail=1; }
fi
# The completion offers the installed program's own options and spoolers.
completion() { # words...
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _presslet; echo "${COMPREPLY[*]}"' \
    _ "$prefix/share/bash-completion/completions/presslet" "$prefix/bin/presslet" "$@"
}
for c in "--moni|--monitor" "--spooler de|demo" "--job re|resume restart" "--printer p|pause purge"; do
  words=${c%|*}
  want=${c#*|}
  got=$(completion $words)
  [ "$got" = "$want" ] || { echo "completion of '$words': '$got', not '$want'"; fail=1; }
done
# The installed window loads the printer pages' and the debug log's
# libraries from its private folder (the loader names each it starts).
config=$(mktemp -d)
loaded=$(PRESSLET_CONFIG_DIR=$config QT_QPA_PLATFORM=offscreen LD_DEBUG=files \
  "$prefix/bin/presslet" --spooler demo --traffic 0 --no-splash --screenshot "$config/shot.png" \
  --screenshot-delay 0 2>&1 >/dev/null | sed -n 's/.*calling init: \(.*lib\(printui\|cooldbg\)\.so\)$/\1/p' |
  sort -u | tr '\n' ' ' || true)
rm -rf "$config"
private=$prefix/bin/../lib/presslet
[ "$loaded" = "$private/libcooldbg.so $private/libprintui.so " ] ||
  { echo "the installed window loaded: '$loaded'"; fail=1; }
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
