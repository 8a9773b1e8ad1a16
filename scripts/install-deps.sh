#!/usr/bin/env bash
# Installs everything the build, the tests and the tools need on a fresh Debian 12 machine.
# Safe to run again: packages already present are skipped.
set -euo pipefail
packages=(
  cmake g++ make pkg-config
  libglew-dev libstb-dev libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0
  libgtest-dev googletest libbenchmark-dev
  unicode-data ffmpeg glslang-tools
  nlohmann-json3-dev libcli11-dev
  clang libclang-rt-14-dev
  python3-fonttools  # scripts/gen_kerning_pairs.py, which writes the kerning test's table
  python3-scipy      # tests/tools/clear_mot.py, which scores the render tool's exported tracks
)
# "windows" adds the cross compiler; "wine" adds Wine and a virtual X server for the smoke test;
# "studio" adds the studio's window libraries, its MIDI (RtMidi over ALSA) and OSC (liblo) control
# input, and what its window test drives it with (a virtual X server and xdotool); "format" adds
# clang-format for scripts/format.sh; "package" adds what scripts/package.sh and the package tests
# use (dpkg-shlibdeps for the .deb's Depends, unzip).
for extra in "$@"; do
  case "$extra" in
    windows) packages+=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 curl xz-utils) ;;
    wine) packages+=(wine64 xvfb xauth) ;;
    studio) packages+=(libglfw3-dev libimgui-dev librtmidi-dev liblo-dev xvfb xauth xdotool) ;;
    format) packages+=(clang-format) ;;
    package) packages+=(dpkg-dev file unzip) ;;
  esac
done
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
