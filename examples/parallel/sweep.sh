#!/usr/bin/env bash
# One tomvelar-batch sweep spread over the cores of one machine with GNU
# parallel: each process runs one shard of the sweep, one thread each, and
# when all have ended well the shards are merged into the file the sweep run
# in one piece would write.
#
# Run it from the folder that holds the build (or set TOMVELAR_BATCH), giving
# the sweep's options after it (without --shard, --out, --jobs and --resume):
#
#   examples/parallel/sweep.sh --markets 5,10,20 --scale 0.98:1.3:0.04 --runs 5 --summary
#
# Where things land (SWEEP_DIR, by default sweep/ in the current folder):
# part-I.csv for shard I, part-I.csv.sweep its record, and sweep.csv the
# merged file (OUT).
#
# When a shard failed or the script was stopped, run the same command again:
# every shard runs with --resume, so a shard that ended well has nothing left
# to do, and the others keep the runs they finished and go on from there.
# Other options or another SHARDS for the same SWEEP_DIR are refused, naming
# what differs: the parts there belong to another sweep.
#
# Variables:
#   TOMVELAR_BATCH  the program (default: build/tomvelar-batch)
#   SHARDS          how many shards, run at the same time (default: the cores)
#   SWEEP_DIR       the folder of the parts and the merged file (default: sweep)
#   OUT             the merged file (default: $SWEEP_DIR/sweep.csv)
set -euo pipefail

batch=${TOMVELAR_BATCH:-build/tomvelar-batch}
shards=${SHARDS:-$(nproc)}
dir=${SWEEP_DIR:-sweep}
out=${OUT:-$dir/sweep.csv}
mkdir -p "$dir"

# -q passes every argument as it is; {} is the shard's number.
parallel -q --jobs "$shards" --halt soon,fail=1 \
  "$batch" "$@" --shard "{}/$shards" --jobs 1 --out "$dir/part-{}.csv" --resume \
  ::: $(seq 0 $((shards - 1)))

parts=()
for ((i = 0; i < shards; i++)); do parts+=("$dir/part-$i.csv"); done
"$batch" --merge --out "$out" "${parts[@]}"
