#!/usr/bin/env bash
# Tests the release packages from the packages themselves, not from a build tree:
#   zip      unpacked: the DLL and its notes and nothing else; the DLL from the zip passes the
#            Wine smoke test and reports the package's version
#   .deb     installed (dpkg -i as root, purged again at the end; otherwise unpacked with dpkg -x
#            into a fresh root); --version, a 10-frame render and the studio's window test run
#            from the installed files; ldd finds every library, and every library the binaries
#            link directly comes from a package the Depends line names
#   .tar.gz  the same files as the .deb
# usage: scripts/test-packages.sh [PACKAGE_DIR]  (default out/packages, as scripts/package.sh
# leaves them). The Wine host comes from WINDOWS_BUILD_DIR (default build-windows) and the
# studio's window test from TEST_BUILD_DIR (default build): test programs, not shipped.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-out/packages}
windows_build=${WINDOWS_BUILD_DIR:-build-windows}
tests_build=${TEST_BUILD_DIR:-build}

fail() {
  echo "package test: $*" >&2
  exit 1
}
one() {  # the single file matching a pattern
  local matches=("$dir"/$1)
  [ ${#matches[@]} -eq 1 ] && [ -f "${matches[0]}" ] || fail "want exactly one $1 in $dir"
  echo "${matches[0]}"
}
zip=$(one "ORVEX_Sentrylume-*-windows-x64.zip")
deb=$(one "sentrylume_*_amd64.deb")
tgz=$(one "sentrylume-*-linux-x86_64.tar.gz")
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$zip")" = "ORVEX_Sentrylume-$version-windows-x64.zip" ] || fail "$zip is not version $version"
[ "$(basename "$tgz")" = "sentrylume-$version-linux-x86_64.tar.gz" ] || fail "$tgz is not version $version"

work=$(mktemp -d)
installed=0
cleanup() {
  if ((installed)); then dpkg --purge sentrylume >/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

echo "== $(basename "$zip")"
unzip -q "$zip" -d "$work/zip"
top=$work/zip/ORVEX_Sentrylume-$version-windows-x64
expected="CHANGELOG.md LICENSE OFL.txt ORVEX_Sentrylume.dll README-windows.txt THIRD-PARTY.md"
[ "$(cd "$top" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')" = "$expected " ] ||
  fail "the zip holds $(cd "$top" && find . -mindepth 1 -printf '%P ' ), want $expected"
grep -q "$version" "$top/README-windows.txt" || fail "README-windows.txt does not name version $version"
WINDOWS_BUILD_DIR=$windows_build WINDOWS_DLL=$top/ORVEX_Sentrylume.dll scripts/windows-smoke.sh | tr -d '\r' | tee "$work/smoke.log"
grep -qx "SMOKE OK" "$work/smoke.log" || fail "the DLL from the zip failed the smoke test"
grep -qx "plugin version: ${version%.*}" "$work/smoke.log" || fail "the DLL does not report version ${version%.*}"

echo "== $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W -f='${Status}' sentrylume 2>/dev/null | grep -q "ok installed"; then
  dpkg -i "$deb"
  installed=1
  root=
else
  dpkg -x "$deb" "$work/root"
  root=$work/root
fi
for f in bin/sentrylume-render bin/sentrylume-studio lib/ffgl/ORVEX_Sentrylume.so \
  share/applications/sentrylume-studio.desktop share/icons/hicolor/scalable/apps/sentrylume-studio.svg \
  share/doc/sentrylume/README.md share/doc/sentrylume/CHANGELOG.md share/doc/sentrylume/LICENSE \
  share/doc/sentrylume/THIRD-PARTY.md share/doc/sentrylume/OFL.txt; do
  [ -f "$root/usr/$f" ] || fail "the .deb installs no /usr/$f"
done
bin=$root/usr/bin
plugin=$root/usr/lib/ffgl/ORVEX_Sentrylume.so

# Every library found, and each one linked directly owned by a package Depends names.
depends_names=" $(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/:any//; s/[[:space:]]//g' | tr '\n' ' ') "
for elf in "$bin/sentrylume-render" "$bin/sentrylume-studio" "$plugin"; do
  libs=$(ldd "$elf")
  if grep -q "not found" <<<"$libs"; then fail "$elf: $(grep "not found" <<<"$libs")"; fi
  for soname in $(objdump -p "$elf" | awk '$1 == "NEEDED" {print $2}'); do
    # "soname => path", or the loader's own line, which starts with its path.
    path=$(awk -v s="$soname" '$1 == s {print $3} $1 ~ "/" s "$" {print $1}' <<<"$libs" | head -1)
    [ -n "$path" ] || fail "$elf: ldd does not resolve $soname"
    owner=
    for candidate in "$path" "/usr$path" "${path#/usr}"; do
      owner=$(dpkg -S "$candidate" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$owner" ] && break
    done
    [ -n "$owner" ] || fail "$elf: no package owns $soname ($path)"
    [[ "$depends_names" == *" $owner "* ]] || fail "$elf needs $soname from $owner, which Depends does not name"
  done
done
echo "every linked library found, each from a package in Depends"

[ "$("$bin/sentrylume-render" --version)" = "sentrylume-render $version" ] || fail "sentrylume-render --version"
[ "$("$bin/sentrylume-studio" --version)" = "sentrylume-studio $version" ] || fail "sentrylume-studio --version"
"$bin/sentrylume-render" -q --frames 10 --size 320x180 --set "Look=Cyber HUD" -o "$work/ten.mp4"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 \
  "$work/ten.mp4")
[ "$frames" = 10 ] || fail "the installed render tool wrote $frames frames, want 10"
echo "installed sentrylume-render rendered 10 frames"

# The studio as installed, opening the module installed beside it (the test reads the same module).
[ -f "$tests_build/CMakeCache.txt" ] || cmake --preset ci
cmake --build "$tests_build" --target test_studio_window
SENTRYLUME_STUDIO_TOOL=$bin/sentrylume-studio SENTRYLUME_RENDER_TOOL=$bin/sentrylume-render \
  SENTRYLUME_PLUGIN_MODULE=$plugin timeout 900 "$tests_build/tests/test_studio_window"

echo "== $(basename "$tgz")"
files_of() { grep '^-' | awk '{print $NF}'; }
deb_files=$(dpkg-deb -c "$deb" | files_of | sed 's|^\./usr/||' | sort)
tgz_files=$(tar -tvzf "$tgz" | files_of | cut -d/ -f2- | sort)
[ "$deb_files" = "$tgz_files" ] || fail "the .tar.gz and the .deb hold different files:
$(diff <(echo "$deb_files") <(echo "$tgz_files") || true)"
echo "the same $(wc -l <<<"$tgz_files") files as the .deb"
echo
echo "packages ok: $version"
