#!/usr/bin/env python3
"""Scores a MOTChallenge box file against ground truth by the CLEAR-MOT rules.

usage: clear_mot.py GROUND_TRUTH.csv TRACKS.csv [--first-frame N]

Both files use the MOTChallenge 2D layout (frame,id,x,y,w,h,...; frames from 1). Frames before
N are left out (a tracker's warm-up). Per frame, a pair already matched on the previous frame
stays matched while its boxes overlap by IoU >= 0.5; the rest are assigned by the Hungarian method
on 1 - IoU, pairs below 0.5 refused. A ground-truth object matched to another track id than the
last time is an identity switch. Prints one line: MOTA, MOTP (mean IoU of matches), the counts.
"""
import argparse
import csv
from collections import defaultdict

import numpy as np
from scipy.optimize import linear_sum_assignment

MIN_IOU = 0.5


def read_boxes(path, first):
    frames = defaultdict(dict)
    with open(path, newline="") as f:
        for row in csv.reader(f):
            if not row:
                continue
            frame, ident = int(float(row[0])), int(float(row[1]))
            if frame >= first:
                frames[frame][ident] = tuple(float(v) for v in row[2:6])
    return frames


def iou(a, b):
    ax1, ay1, bx1, by1 = a[0] + a[2], a[1] + a[3], b[0] + b[2], b[1] + b[3]
    w = min(ax1, bx1) - max(a[0], b[0])
    h = min(ay1, by1) - max(a[1], b[1])
    if w <= 0 or h <= 0:
        return 0.0
    inter = w * h
    return inter / (a[2] * a[3] + b[2] * b[3] - inter)


def score(truth, tracks):
    gt_total = misses = false_pos = switches = 0
    overlap_sum, matches = 0.0, 0
    last_match = {}  # ground-truth id -> track id it was last matched to
    for frame in sorted(set(truth) | set(tracks)):
        gt, hyp = truth.get(frame, {}), tracks.get(frame, {})
        gt_total += len(gt)
        pairs = {}
        for g, h in last_match.items():  # continuing matches first
            if g in gt and h in hyp and h not in pairs.values() and iou(gt[g], hyp[h]) >= MIN_IOU:
                pairs[g] = h
        free_gt = [g for g in gt if g not in pairs]
        free_hyp = [h for h in hyp if h not in pairs.values()]
        if free_gt and free_hyp:
            cost = np.array([[1.0 - iou(gt[g], hyp[h]) for h in free_hyp] for g in free_gt])
            for r, c in zip(*linear_sum_assignment(cost)):
                if cost[r, c] <= 1.0 - MIN_IOU:
                    pairs[free_gt[r]] = free_hyp[c]
        for g, h in pairs.items():
            if g in last_match and last_match[g] != h:
                switches += 1
            last_match[g] = h
            overlap_sum += iou(gt[g], hyp[h])
            matches += 1
        misses += len(gt) - len(pairs)
        false_pos += len(hyp) - len(pairs)
    mota = 1.0 - (misses + false_pos + switches) / gt_total if gt_total else 0.0
    motp = overlap_sum / matches if matches else 0.0
    return mota, motp, gt_total, misses, false_pos, switches


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("truth")
    parser.add_argument("tracks")
    parser.add_argument("--first-frame", type=int, default=1)
    a = parser.parse_args()
    mota, motp, gt, fn, fp, idsw = score(read_boxes(a.truth, a.first_frame), read_boxes(a.tracks, a.first_frame))
    print(f"MOTA {mota:.4f} MOTP {motp:.4f} GT {gt} FN {fn} FP {fp} IDSW {idsw}")


if __name__ == "__main__":
    main()
