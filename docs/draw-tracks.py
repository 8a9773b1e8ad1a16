#!/usr/bin/env python3
"""Draws the boxes of a --tracks JSON file back over one frame of a video, with ffmpeg.

usage: docs/draw-tracks.py TRACKS.json VIDEO FRAME OUT.jpg

VIDEO is the picture the boxes belong to: the render's own output (a video, or its PNG frames as
"dir/frame_%06d.png"), or its input when the render did not change the size. FRAME counts from 0
in both. Each box is outlined in red with its id and class under it. ffmpeg runs from an argument
list: nothing passes through a shell.
"""
import json
import subprocess
import sys


def main():
    tracks_path, video, frame, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    with open(tracks_path) as f:
        doc = json.load(f)
    filters = [f"select=eq(n\\,{frame})"]
    for t in doc["frames"][frame]["targets"]:
        x, y, w, h = (round(t[k]) for k in ("x", "y", "w", "h"))
        filters.append(f"drawbox=x={x}:y={y}:w={w}:h={h}:color=red:t=2")
        label = f"{t['id']} {t['class']}"
        filters.append(f"drawtext=text='{label}':x={x}:y={y + h + 3}:fontcolor=red:fontsize=12")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", video, "-vf", ",".join(filters), "-frames:v", "1", out],
                   check=True)


if __name__ == "__main__":
    main()
