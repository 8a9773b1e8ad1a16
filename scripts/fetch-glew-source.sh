#!/usr/bin/env bash
# Fetches GLEW's upstream source from Debian's archive for the Windows build (Debian packages
# only the Linux library). The checksum is the one in Debian's glew_2.2.0-4.dsc.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=.cache
mkdir -p "$dest"
[ -f "$dest/glew-2.2.0/src/glew.c" ] && exit 0
tarball="$dest/glew_2.2.0.orig.tar.xz"
curl -sSfL -o "$tarball" http://deb.debian.org/debian/pool/main/g/glew/glew_2.2.0.orig.tar.xz
echo "3479a5f421ea007ae6321d74650a8954  $tarball" | md5sum -c --quiet -
tar -xJf "$tarball" -C "$dest"
