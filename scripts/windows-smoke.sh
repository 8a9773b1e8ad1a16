#!/usr/bin/env bash
# Loads the cross-built DLL in a Windows host under Wine (Mesa llvmpipe through a virtual X
# server) and renders frames through plugMain. Needs scripts/build-windows.sh first (the host is
# built there). WINDOWS_DLL names another copy of the DLL to load, such as the one in a release zip.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${WINDOWS_BUILD_DIR:-build-windows}
dll=$(realpath "${WINDOWS_DLL:-$build/ORVEX_Sentrylume.dll}")
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-$PWD/.cache/wineprefix}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
cp "$dll" "$build/tools/wine-smoke/ORVEX_Sentrylume.dll"
cd "$build/tools/wine-smoke"
timeout 300 xvfb-run -a -s "-screen 0 640x480x24" "$wine" sentrylume-wine-smoke.exe ORVEX_Sentrylume.dll
