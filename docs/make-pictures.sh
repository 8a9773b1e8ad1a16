#!/usr/bin/env bash
# Remakes the README pictures in docs/ from OpenCV's vtest.avi (fetched into .cache/ by
# scripts/render-demo.sh). Usage: docs/make-pictures.sh [path/to/sentrylume-render]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
render="${1:-$root/build/tools/render/sentrylume-render}"
clip="$root/.cache/vtest.avi"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The contact sheet, scaled down to stay well under 1 MB.
"$render" -i "$clip" --contact-sheet "$root/docs/contact-sheet.png" --sheet-frame 120 --sheet-width 1120 -q

# Single frames: the first 400 frames through two looks, three moments kept as JPEG.
"$render" -i "$clip" -o "$work/cyber/" --frames 400 --set "Look=Cyber HUD" -q
"$render" -i "$clip" -o "$work/thermal/" --frames 260 --set "Look=Thermal" --set "Label Mode=ID" -q
ffmpeg -v error -y -i "$work/cyber/frame_000150.png" -q:v 3 "$root/docs/frame-cyber-hud.jpg"
ffmpeg -v error -y -i "$work/cyber/frame_000400.png" -q:v 3 "$root/docs/frame-cyber-hud-2.jpg"
ffmpeg -v error -y -i "$work/thermal/frame_000260.png" -q:v 3 "$root/docs/frame-thermal.jpg"

# The README's own example for custom labels, with exactly its settings.
"$render" -i "$clip" -o "$work/example/" --frames 90 --set "Look=Thermal" --set "Detect=Motion" \
  --set "Label Mode=Custom" --set "Label Text=ALPHA, BRAVO" -q
ffmpeg -v error -y -i "$work/example/frame_000090.png" -q:v 3 "$root/docs/readme-example.jpg"

# The tracking-data example: exported boxes drawn back over the render's own frame.
"$render" -i "$clip" -o "$work/tracks/" --frames 121 --tracks "$work/tracks.json" \
  --set "Look=Cyber HUD" --set "Detect=Motion" -q
python3 "$root/docs/draw-tracks.py" "$work/tracks.json" "$work/tracks/frame_%06d.png" 120 "$work/tracks-overlay.png"
ffmpeg -v error -y -i "$work/tracks-overlay.png" -vf scale=576:-1 -q:v 4 "$root/docs/tracks-overlay.jpg"
