#!/usr/bin/env bash
# Runs examples/parallel/sweep.sh on a small sweep and compares the merged
# file with the whole sweep; then runs it again, as after a failure, and
# checks that nothing changes.
#
#   parallel_test.sh BATCH_PROGRAM SOURCE_DIR
set -euo pipefail

batch=$(realpath "$1")
script=$(realpath "$2")/examples/parallel/sweep.sh

if ! command -v parallel >/dev/null; then
  echo "parallel test: skipped: GNU parallel is missing (scripts/bootstrap.sh installs it)" >&2
  exit 77
fi

tmp=$(mktemp -d /tmp/tomvelar-parallel-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

sweep=(--markets 5,10 --scale 0.98,1.1,1.3 --seed 0 --runs 2 --ticks 20)
"$batch" "${sweep[@]}" --out whole.csv

TOMVELAR_BATCH=$batch SHARDS=3 "$script" "${sweep[@]}" 2>/dev/null
cmp whole.csv sweep/sweep.csv

# Again: every shard has nothing left to do, and the merge gives the same file.
TOMVELAR_BATCH=$batch SHARDS=3 OUT=again.csv "$script" "${sweep[@]}" 2>/dev/null
cmp whole.csv again.csv

# Another cutting of the same folder is refused, naming what differs.
if TOMVELAR_BATCH=$batch SHARDS=2 "$script" "${sweep[@]}" 2>err.txt; then
  echo "parallel test: two shards in a folder of three were not refused" >&2
  exit 1
fi
grep -q -- '--shard 0/3 then, 0/2 now' err.txt
echo "parallel test: the merged file is the whole sweep ($(($(wc -l <whole.csv) - 1)) rows)" >&2
