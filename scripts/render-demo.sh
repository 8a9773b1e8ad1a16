#!/usr/bin/env bash
# The renderer's showcase on a fresh Debian 12 machine: installs what the build needs, fetches
# OpenCV's sample clip vtest.avi (from the opencv-doc package, without installing it), builds
# sentrylume-render in release mode and renders
#   out/vtest-cyber-hud.mp4   the whole clip through the "Cyber HUD" look
#   out/contact-sheet.png     one frame in each of the seven looks
# Extra arguments go to both renders, e.g. --set "Label Text=ALPHA, BRAVO". JOBS=n limits the
# build to n parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="$root/.cache"
build="$root/build-release"
clip="$cache/vtest.avi"

"$root/scripts/install-deps.sh"

if [ ! -s "$clip" ]; then
  mkdir -p "$cache/opencv-doc"
  (
    cd "$cache/opencv-doc"
    rm -f opencv-doc_*.deb
    if ! apt-get download opencv-doc; then
      # A fresh machine may have no package lists yet.
      sudo_cmd=()
      [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
      "${sudo_cmd[@]}" apt-get update -q
      apt-get download opencv-doc
    fi
  )
  deb=("$cache"/opencv-doc/opencv-doc_*.deb)
  # Only the one clip leaves the package; the rest of its 95 MB is dropped.
  dpkg-deb --fsys-tarfile "${deb[0]}" |
    tar -x -O ./usr/share/doc/opencv-doc/examples/data/vtest.avi > "$clip.part"
  mv "$clip.part" "$clip"
  rm -f "$cache"/opencv-doc/opencv-doc_*.deb
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DSENTRYLUME_TESTS=OFF -DSENTRYLUME_BENCH=OFF -DSENTRYLUME_TOOLS=ON
cmake --build "$build" --target sentrylume-render --parallel "${JOBS:-$(nproc)}"

mkdir -p "$root/out"
render="$build/tools/render/sentrylume-render"
"$render" -i "$clip" -o "$root/out/vtest-cyber-hud.mp4" --set "Look=Cyber HUD" "$@"
"$render" -i "$clip" --contact-sheet "$root/out/contact-sheet.png" "$@"
