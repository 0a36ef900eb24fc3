#!/usr/bin/env python3
"""Analyses a recording of the speaker (raw 32-bit float mono, as SDL's disk audio driver writes
it): splits it into episodes of sound separated by a quarter second of silence and reports for
each its length, the silent stretches inside it (gaps between notes, dropouts) and the dips of
the level (a fade out and in where the tone should go on). The speaker's DC blocker is undone
first, so that the level of a low tone is flat and its droop is not taken for dips.

Usage: analyse_audio.py recording.raw [--rate 48000] [--wall-seconds S]
The program closes its sound device in long silences; those stretches are not in a recording,
so the audio is shorter than the real time of the run, while lengths within an episode are kept.
"""
import argparse
import array
import math
import statistics
import sys

WINDOW = 12            # samples per level window: 0.25 ms at 48 kHz
SILENT = 0.02          # a window whose peak stays below this is silence
EPISODE_GAP_S = 0.25   # silence this long ends an episode
DIP_RATIO = 0.75       # a window below this share of the level around it is a dip
AROUND_WINDOWS = 20    # the level around a window: the median peak of 5 ms either side
DIP_WINDOWS = 6        # a fade out and in lasts about 1.4 ms
DC_CUTOFF_HZ = 20.0    # of the speaker's DC blocker, undone before the level is measured


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("recording")
    parser.add_argument("--rate", type=int, default=48000)
    parser.add_argument("--wall-seconds", type=float, default=0.0)
    args = parser.parse_args()

    samples = array.array("f")
    with open(args.recording, "rb") as f:
        samples.frombytes(f.read())
    if sys.byteorder != "little":
        samples.byteswap()
    # The inverse of the one-pole high-pass y[n] = x[n] - x[n-1] + p y[n-1].
    pole = 1.0 - 2.0 * math.pi * DC_CUTOFF_HZ / args.rate
    x_prev = y_prev = 0.0
    for i, y in enumerate(samples):
        x_prev = y - pole * y_prev + x_prev
        y_prev = y
        samples[i] = x_prev
    window_s = WINDOW / args.rate
    peaks = [max(abs(v) for v in samples[i:i + WINDOW]) for i in range(0, len(samples) - WINDOW + 1, WINDOW)]
    total_s = len(samples) / args.rate
    print(f"recording: {total_s:.2f} s of audio", end="")
    if args.wall_seconds > 0:
        print(f", {args.wall_seconds:.2f} s of real time after the window appeared", end="")
    print()

    # Runs of sound windows, merged into episodes across short silences.
    runs = []
    start = None
    for w, p in enumerate(peaks + [0.0]):
        if p >= SILENT and start is None:
            start = w
        elif p < SILENT and start is not None:
            runs.append((start, w))
            start = None
    gap_windows = int(EPISODE_GAP_S / window_s)
    episodes = []
    for run in runs:
        if episodes and run[0] - episodes[-1][-1][1] < gap_windows:
            episodes[-1].append(run)
        else:
            episodes.append([run])

    print(f"{'episode':>7} {'start s':>8} {'length s':>9} {'silences':>8} {'shortest ms':>11} "
          f"{'median ms':>9} {'longest ms':>10} {'dips':>5}")
    for n, episode in enumerate(episodes, 1):
        first, last = episode[0][0], episode[-1][1]
        silences = [(b[0] - a[1]) * window_s * 1000 for a, b in zip(episode, episode[1:])]
        # A dip: a short stretch of low level with the tone at full level on both sides.
        dips = 0
        low_run = -1  # the fade-in at the start is no dip
        for w in range(first, last):
            around = peaks[max(first, w - AROUND_WINDOWS):min(last, w + AROUND_WINDOWS + 1)]
            level = statistics.median(around)
            if peaks[w] < SILENT:
                low_run = -1  # a silence, counted as such
            elif peaks[w] < DIP_RATIO * level:
                if low_run >= 0:
                    low_run += 1
            else:
                if 0 < low_run <= DIP_WINDOWS:
                    dips += 1
                low_run = 0
        s = sorted(silences)
        row = (f"{n:>7} {first * window_s:>8.2f} {(last - first) * window_s:>9.3f} {len(s):>8}")
        if s:
            row += f" {s[0]:>11.2f} {statistics.median(s):>9.2f} {s[-1]:>10.2f}"
        else:
            row += f" {'-':>11} {'-':>9} {'-':>10}"
        print(row + f" {dips:>5}")


if __name__ == "__main__":
    main()
