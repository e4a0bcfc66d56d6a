#!/usr/bin/env bash
# One tomvelar-batch sweep spread over a Slurm cluster: each task of the array
# runs one shard of the sweep, and a job that waits for the whole array merges
# the shards into the file the sweep run in one piece would write.
#
# Submit from the folder that holds the build (or set TOMVELAR_BATCH), giving
# the sweep's options after the script (without --shard, --out and --jobs):
#
#   sbatch examples/slurm/sweep.sbatch --markets 5,10,20 --scale 0.98:1.3:0.04 --runs 5 --summary
#
# More shards: keep --array and SHARDS together, e.g.
#
#   sbatch --array=0-15 --export=ALL,SHARDS=16 examples/slurm/sweep.sbatch ...
#
# Where things land (SWEEP_DIR, by default sweep/ in the folder sbatch was
# called from): part-I.csv for shard I, part-I.csv.sweep its record,
# sweep.csv the merged file (OUT), merge.log what the merge said; Slurm's own
# logs go to slurm-JOB_TASK.out in the folder sbatch was called from.
#
# A task that failed or was cut off (time limit, node failure) leaves its
# shard unfinished and the merge waiting in vain (Slurm cancels it). Submit
# that task again with the same options; every task runs with --resume, so it
# keeps the runs its shard finished and goes on from there, and a new merge
# waits for it:
#
#   sbatch --array=2 examples/slurm/sweep.sbatch --markets 5,10,20 --scale 0.98:1.3:0.04 --runs 5 --summary
#
# Variables (set them in the environment of sbatch):
#   TOMVELAR_BATCH  the program (default: build/tomvelar-batch)
#   SHARDS          how many shards the sweep is cut into (default 4: --array=0-3)
#   SWEEP_DIR       the folder of the parts and the merged file (default: sweep)
#   OUT             the merged file (default: $SWEEP_DIR/sweep.csv)
#
#SBATCH --job-name=tomvelar-sweep
#SBATCH --array=0-3
#SBATCH --cpus-per-task=1
#SBATCH --output=slurm-%A_%a.out
set -euo pipefail

batch=${TOMVELAR_BATCH:-build/tomvelar-batch}
shards=${SHARDS:-4}
dir=${SWEEP_DIR:-sweep}
out=${OUT:-$dir/sweep.csv}
task=${SLURM_ARRAY_TASK_ID:?submit this script with sbatch, as an array job}

if [ "$task" -ge "$shards" ]; then
  echo "task $task has no shard: SHARDS is $shards; keep --array=0-$((shards - 1)) and SHARDS together" >&2
  exit 2
fi
mkdir -p "$dir"

# The lowest task of this submission submits the merge, once (not again when
# Slurm requeues the task): it starts when every task of the array has ended
# well, and is cancelled when one has failed.
if [ "$task" = "${SLURM_ARRAY_TASK_MIN:-0}" ] && [ "${SLURM_RESTART_COUNT:-0}" = 0 ]; then
  parts=()
  for ((i = 0; i < shards; i++)); do parts+=("$dir/part-$i.csv"); done
  sbatch --parsable --job-name=tomvelar-merge --dependency="afterok:$SLURM_ARRAY_JOB_ID" \
    --kill-on-invalid-dep=yes --output="$dir/merge.log" \
    --wrap="$(printf '%q ' "$batch" --merge --out "$out" "${parts[@]}")" >/dev/null
fi

exec "$batch" "$@" --shard "$task/$shards" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --out "$dir/part-$task.csv" --resume
