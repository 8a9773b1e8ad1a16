#!/usr/bin/env bash
# Loads the cross-built DLL in a Windows host under Wine (Mesa llvmpipe through a virtual X
# server) and renders frames through plugMain. Needs scripts/build-windows.sh first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${WINDOWS_BUILD_DIR:-build-windows}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-$PWD/.cache/wineprefix}
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
cp "$build/ORVEX_Sentrylume.dll" "$build/tools/wine-smoke/"
cd "$build/tools/wine-smoke"
timeout 300 xvfb-run -a -s "-screen 0 640x480x24" "$wine" sentrylume-wine-smoke.exe ORVEX_Sentrylume.dll
