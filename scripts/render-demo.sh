#!/usr/bin/env bash
# The renderer's showcase on a fresh Debian 12 machine: installs what the build needs, fetches
# OpenCV's sample clip vtest.avi (from the opencv-doc package, without installing it), builds
# sentrylume-render with the release preset (build/, optimised with debug info) and renders
#   out/vtest-cyber-hud.mp4   the whole clip through the "Cyber HUD" look
#   out/contact-sheet.png     one frame in each of the seven looks
# Extra arguments go to both renders, e.g. --set "Label Text=ALPHA, BRAVO". JOBS=n limits the
# build to n parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="$root/.cache"
clip="$cache/vtest.avi"

"$root/scripts/install-deps.sh"

"$root/scripts/fetch-demo-clip.sh" > /dev/null

cd "$root"
cmake --preset release
cmake --build --preset release --target sentrylume-render --parallel "${JOBS:-$(nproc)}"

mkdir -p "$root/out"
render="$root/build/tools/render/sentrylume-render"
"$render" -i "$clip" -o "$root/out/vtest-cyber-hud.mp4" --set "Look=Cyber HUD" "$@"
"$render" -i "$clip" --contact-sheet "$root/out/contact-sheet.png" "$@"
