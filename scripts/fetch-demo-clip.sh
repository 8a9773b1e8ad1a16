#!/usr/bin/env bash
# Fetches the demo clip, OpenCV's sample vtest.avi (768x576, people walking), into .cache/ from
# Debian's opencv-doc package without installing it, and prints its path. Does nothing when the
# clip is already there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="$root/.cache"
clip="$cache/vtest.avi"

if [ ! -s "$clip" ]; then
  mkdir -p "$cache/opencv-doc"
  (
    cd "$cache/opencv-doc"
    rm -f opencv-doc_*.deb
    if ! apt-get download opencv-doc >&2; then
      # A fresh machine may have no package lists yet.
      sudo_cmd=()
      [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
      "${sudo_cmd[@]}" apt-get update -q >&2
      apt-get download opencv-doc >&2
    fi
  )
  deb=("$cache"/opencv-doc/opencv-doc_*.deb)
  # Only the one clip leaves the package; the rest of its 95 MB is dropped.
  dpkg-deb --fsys-tarfile "${deb[0]}" |
    tar -x -O ./usr/share/doc/opencv-doc/examples/data/vtest.avi > "$clip.part"
  mv "$clip.part" "$clip"
  rm -f "$cache"/opencv-doc/opencv-doc_*.deb
fi
echo "$clip"
