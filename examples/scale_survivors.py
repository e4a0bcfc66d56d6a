#!/usr/bin/env python3
"""How many markets survive, against the returns to scale.

Runs 20 markets until they settle (at most 1000 ticks) at scales from 0.9 to
1.3, five seeds each, and plots how many markets survive: the mean over the
seeds as a line, their range as a band. Below scale 1 the customers swing
between two sets of markets from one tick to the next, so a market survives
when it has customers at some tick of the cycle its world ends in (the
outcomes' survivors). Saves the picture as a PNG.

    PYTHONPATH=build/python /usr/bin/python3 examples/scale_survivors.py survivors.png
"""

import argparse

import matplotlib

matplotlib.use("Agg")  # a file, no window
import matplotlib.pyplot as plt

import tomvelar


def survivors(ticks, markets, seeds):
    """Surviving markets by scale over the seeds: mean, min and max."""
    ends = tomvelar.outcomes(ticks=ticks, markets=markets, scale="0.9:1.3:0.025", runs=seeds)
    return ends.groupby("scale")["survivors"].agg(["mean", "min", "max"])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("png", nargs="?", default="scale_survivors.png")
    parser.add_argument("--ticks", type=int, default=1000)
    parser.add_argument("--markets", type=int, default=20)
    parser.add_argument("--seeds", type=int, default=5)
    args = parser.parse_args()

    counts = survivors(args.ticks, args.markets, args.seeds)
    fig, ax = plt.subplots(figsize=(6, 4), dpi=100)
    ax.fill_between(counts.index, counts["min"], counts["max"], alpha=0.25,
                    label=f"range over {args.seeds} seeds")
    ax.plot(counts.index, counts["mean"], marker="o", label="mean")
    ax.axvline(1.0, color="grey", linewidth=0.8, linestyle="--")
    ax.set_xlabel("returns to scale")
    ax.set_ylabel("markets with customers in the final cycle")
    ax.set_ylim(0, args.markets + 0.5)
    ax.set_title(f"{args.markets} markets, cell size 6, travel rate 0.05")
    ax.legend()
    fig.tight_layout()
    fig.savefig(args.png)
    print(f"{args.png}: {len(counts)} scales")


if __name__ == "__main__":
    main()
