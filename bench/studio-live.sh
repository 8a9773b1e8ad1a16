#!/usr/bin/env bash
# The studio live beside the render tool, on the same clip, in one sitting: the window's frame
# rate, the effect's frame rate and time per frame in the studio, and the render tool's frames per
# second, run after run in turn so both see the same machine load. The studio runs under its own
# Xvfb; a build of sentrylume-studio and sentrylume-render (build/ by default) must exist.
#
#   bench/studio-live.sh [clip] [runs] [seconds]      (defaults: the demo clip, 3 runs, 12 s)
#
# BUILD=dir picks another build folder; EFFECT_DELAY=ms adds that much to every effect frame in the
# studio (to see the window stay at its rate while the effect is slow).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD:-$root/build}"
clip="${1:-}"
[ -n "$clip" ] || clip="$("$root/scripts/fetch-demo-clip.sh")"
runs="${2:-3}"
seconds="${3:-12}"
studio="$build/tools/studio/sentrylume-studio"
render="$build/tools/render/sentrylume-render"
for tool in "$studio" "$render"; do
  [ -x "$tool" ] || { echo "missing $tool: build it first" >&2; exit 1; }
done
command -v Xvfb > /dev/null || { echo "Xvfb is needed (apt-get install xvfb)" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the pipe.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1600x900x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 -u "$display_fd" display || { echo "Xvfb did not start" >&2; exit 1; }
exec {display_fd}<&-

studio_args=(--stats --quit-after "$seconds")
[ -n "${EFFECT_DELAY:-}" ] && studio_args+=(--effect-delay "$EFFECT_DELAY")
frames=150

echo "clip: $(basename "$clip"), $runs runs, studio ${seconds} s each, render tool $frames frames"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq 1 "$runs"); do
  line="$(cd "$work" && DISPLAY=":$display" "$studio" "$clip" "${studio_args[@]}" 2> "$work/studio.log" |
    grep '^studio:' || true)"
  echo "run $run  ${line:-studio: no statistics (see its log)}"
  line="$("$render" -i "$clip" -o "$work/render.mp4" --frames "$frames" 2>&1 | grep -o 'in [0-9.]* s ([0-9.]* frames/s' || true)"
  echo "run $run  render tool: ${line:-failed}"
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
