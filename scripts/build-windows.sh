#!/usr/bin/env bash
# Cross-compiles ORVEX_Sentrylume.dll for 64-bit Windows and checks what it exports and imports:
# exactly plugMain and SetLogCallback out; only system DLLs and opengl32.dll in.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
scripts/fetch-glew-source.sh
build=${WINDOWS_BUILD_DIR:-build-windows}
cmake --preset windows -B "$build"
cmake --build "$build" --parallel "$(nproc)"
dll="$build/ORVEX_Sentrylume.dll"
dump=$(x86_64-w64-mingw32-objdump -p "$dll")
exports=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
  | grep -E '^[[:space:]]*\[[[:space:]]*[0-9]+\] [A-Za-z_][A-Za-z0-9_]*$' | awk '{print $NF}' | sort | tr '\n' ' ')
imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/{print tolower($3)}' | sort -u | tr '\n' ' ')
echo "exports: $exports"
echo "imports: $imports"
[ "$exports" = "SetLogCallback plugMain " ] || { echo "unexpected export table" >&2; exit 1; }
for dll_name in $imports; do
  case "$dll_name" in
    kernel32.dll|user32.dll|gdi32.dll|opengl32.dll|msvcrt.dll|advapi32.dll|shell32.dll|ws2_32.dll|api-ms-win-*) ;;
    *) echo "unexpected import: $dll_name" >&2; exit 1 ;;
  esac
done
echo "windows DLL ok: $dll"
