#!/usr/bin/env bash
# Builds the release packages and leaves them in out/packages/ (PACKAGE_OUT):
#   ORVEX_Sentrylume-<version>-windows-x64.zip    the DLL and its notes (MinGW-w64 cross build)
#   sentrylume_<version>_amd64.deb                 plugin, render tool and studio; Depends computed
#   sentrylume-<version>-linux-x86_64.tar.gz       the same tree for other distributions
# The version is the project() line of CMakeLists.txt. By default both builds start from empty
# folders (build-package/, build-package-windows/). --reuse packs build/ and build-windows/ as
# they stand instead: scripts/test.sh uses it right after building and testing those trees.
set -euo pipefail
cd "$(dirname "$0")/.."
reuse=0
case "${1:-}" in
  --reuse) reuse=1 ;;
  "") ;;
  *) echo "usage: scripts/package.sh [--reuse]" >&2; exit 2 ;;
esac
out=${PACKAGE_OUT:-out/packages}
jobs=$(nproc)
scripts/install-deps.sh windows studio package

# A fresh folder need not mean compiling everything again: both builds go through ccache when
# it is installed (CMake reads the launchers from the environment).
if command -v ccache >/dev/null; then
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
fi
if ((reuse)); then
  linux=build
  windows=${WINDOWS_BUILD_DIR:-build-windows}
  for dir in "$linux" "$windows"; do
    [ -f "$dir/CPackConfig.cmake" ] || { echo "package: $dir is not a configured build" >&2; exit 1; }
  done
else
  linux=build-package
  windows=build-package-windows
  rm -rf "$linux" "$windows"
  cmake --preset package
fi
cmake --build "$linux" --parallel "$jobs" --target ORVEX_Sentrylume sentrylume-render sentrylume-studio
# The Windows build with its export and import checks.
WINDOWS_BUILD_DIR=$windows scripts/build-windows.sh

(cd "$linux" && cpack -G "DEB;TGZ")
(cd "$windows" && cpack -G ZIP)

mkdir -p "$out"
rm -f "$out"/ORVEX_Sentrylume-*-windows-x64.zip "$out"/sentrylume_*.deb "$out"/sentrylume-*-linux-*.tar.gz
cp "$windows"/packages/*.zip "$linux"/packages/*.deb "$linux"/packages/*.tar.gz "$out"/

# What was made: size, contents and the computed Depends.
for package in "$out"/*.zip "$out"/*.deb "$out"/*.tar.gz; do
  echo
  echo "== $(basename "$package"): $(du -h "$package" | cut -f1) ($(stat -c %s "$package") bytes)"
  case "$package" in
    *.zip) unzip -l "$package" ;;
    *.deb) dpkg-deb -f "$package" Package Version Architecture Installed-Size Depends
           dpkg-deb -c "$package" ;;
    *.tar.gz) tar -tvzf "$package" ;;
  esac
done
echo
echo "packages in $out"
