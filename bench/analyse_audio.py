#!/usr/bin/env python3
"""Analyses a recording of the speaker (raw 32-bit float mono, as SDL's disk audio driver writes
it): splits it into episodes of sound separated by a quarter second of silence and reports for
each its length, the silent stretches inside it (gaps between notes, dropouts) and the dips of
the level (a fade out and in where the tone should go on). The speaker's DC blocker is undone
first, so that the level of a low tone is flat and its droop is not taken for dips.

Usage: analyse_audio.py recording.raw [--rate 48000] [--wall-seconds S]
                         [--tones TRACE --recording-epoch-us E]
With the program's tone trace (RESONANCE_TRACE_TONES) and the wall-clock time of the recording's
first sample, each episode is matched with the stamped tones and its start and end are compared
with their stamps: "late ms" is how much later than the episode's own end the start sounds, so
a late first tone shows there whatever the constant delay of the stream and the recorder.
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
    parser.add_argument("--tones")
    parser.add_argument("--recording-epoch-us", type=float, default=0.0)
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
    if args.tones:
        report_lateness(args, [(e[0][0] * window_s, e[-1][1] * window_s) for e in episodes])


def stamped_episodes(path):
    """Episodes of the tone trace as (start, end) in wall-clock seconds."""
    with open(path) as f:
        head = f.readline().split()
        epoch_us, clock_us = float(head[1]), float(head[3])
        calls = [tuple(map(int, line.split())) for line in f if line.strip()]
    episodes = []
    on_since = None
    for at_us, hertz in calls:
        t = (at_us - clock_us + epoch_us) / 1e6
        if hertz and on_since is None:
            if episodes and t - episodes[-1][1] < EPISODE_GAP_S:
                on_since = episodes.pop()[0]
            else:
                on_since = t
        elif not hertz and on_since is not None:
            episodes.append((on_since, t))
            on_since = None
    return episodes


def report_lateness(args, recorded):
    start_s = args.recording_epoch_us / 1e6
    stamped = stamped_episodes(args.tones)
    print(f"stamped episodes: {len(stamped)}, recorded: {len(recorded)}")
    print(f"{'episode':>7} {'stamped s':>9} {'length s':>9} {'recorded':>9} {'start ms':>9} {'end ms':>8} {'late ms':>8}")
    for n, (a, b) in enumerate(stamped, 1):
        # The recorded episode that starts nearest after the stamp.
        near = min(recorded, key=lambda r: abs(start_s + r[0] - a - 0.1))
        begin = (start_s + near[0] - a) * 1000
        end = (start_s + near[1] - b) * 1000
        print(f"{n:>7} {a - stamped[0][0]:>9.2f} {b - a:>9.3f} {near[1] - near[0]:>9.3f} {begin:>9.1f} {end:>8.1f} "
              f"{begin - end:>8.1f}")


if __name__ == "__main__":
    main()
