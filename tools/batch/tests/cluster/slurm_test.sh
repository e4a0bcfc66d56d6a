#!/usr/bin/env bash
# Submits examples/slurm/sweep.sbatch to a Slurm cluster of one node, started
# here for the test, and compares the merged file with the whole sweep.
#
# Everything the cluster needs lives in a temporary folder: slurm.conf naming
# this host with its cores (on 127.0.0.1, ports of its own), a munged with its
# own key and socket, and slurmctld and slurmd with their state, spool, logs
# and pid files. The daemons this test starts are stopped by their process ids
# when it ends, however it ends. Without root or Slurm it says so and skips.
#
#   slurm_test.sh BATCH_PROGRAM SOURCE_DIR
set -euo pipefail

batch=$(realpath "$1")
source_dir=$(realpath "$2")
skip=77

say() { echo "slurm test: $*" >&2; }

if [ "$(id -u)" != 0 ]; then
  say "skipped: slurmd and slurmctld must run as root here"
  exit $skip
fi
for tool in munged slurmctld slurmd sbatch squeue sinfo scontrol scancel; do
  if ! command -v "$tool" >/dev/null; then
    say "skipped: $tool is missing (scripts/bootstrap.sh installs slurm-wlm and munge)"
    exit $skip
  fi
done

# slurmd sets up its cgroup plugin whatever the configuration asks, and fails
# without a cgroup file system (cgroup v2, or v1's tmpfs of hierarchies with
# systemd's among them), as in a container or chroot that has none mounted.
cgroup=$(stat -f -c %T /sys/fs/cgroup 2>/dev/null || true)
[ "$cgroup" != tmpfs ] || [ -d /sys/fs/cgroup/systemd ] || cgroup="tmpfs without systemd's hierarchy"
case $cgroup in
  cgroup2fs | tmpfs) ;;
  *)
    say "skipped: slurmd needs a cgroup file system on /sys/fs/cgroup (${cgroup:-none} there)"
    exit $skip
    ;;
esac

# Run inside a job of another cluster, its variables would steer ours.
for name in $(compgen -e | grep '^SLURM_' || true); do unset "$name"; done

tmp=$(mktemp -d /tmp/tomvelar-slurm-XXXXXX)
chmod 700 "$tmp"
pids=()

# Stops what this test started: its jobs, then its daemons, by their ids.
stop() {
  local status=$?
  if [ -n "${SLURM_CONF:-}" ] && [ -e "$tmp/slurmctld.ready" ]; then
    scancel --quiet --user=root --name=tomvelar-sweep,tomvelar-merge 2>/dev/null || true
  fi
  local pid
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for _ in $(seq 50); do
    local alive=0
    for pid in "${pids[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
    [ $alive = 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  if [ $status != 0 ] && [ $status != $skip ]; then
    for log in "$tmp"/*.log "$tmp"/*.err "$tmp"/work/slurm-*.out "$tmp"/work/sweep/merge.log; do
      [ -f "$log" ] && { echo "--- $log"; tail -n 20 "$log"; } >&2
    done
  fi
  rm -rf "$tmp"
  exit $status
}
trap stop EXIT
trap 'exit 1' INT TERM

# Two free ports on the loopback address for slurmctld and slurmd.
read -r ctld_port slurmd_port < <(python3 -c '
import socket
socks = [socket.socket() for _ in range(2)]
for s in socks: s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in socks])')

host=$(hostname -s)
cores=$(nproc)
mkdir -p "$tmp/munge" "$tmp/state" "$tmp/spool" "$tmp/work"
chmod 700 "$tmp/munge"

head -c 1024 /dev/urandom >"$tmp/munge/munge.key"
chmod 400 "$tmp/munge/munge.key"
munged --foreground --force --key-file="$tmp/munge/munge.key" \
  --socket="$tmp/munge/munge.socket" --pid-file="$tmp/munge/munged.pid" \
  --seed-file="$tmp/munge/munged.seed" --log-file="$tmp/munged.log" 2>"$tmp/munged.err" &
pids+=($!)

cat >"$tmp/slurm.conf" <<EOF
ClusterName=tomvelar-test
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$tmp/munge/munge.socket
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SwitchType=switch/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MailProg=/bin/true
MinJobAge=300
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cores State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
EOF
export SLURM_CONF=$tmp/slurm.conf

for _ in $(seq 50); do [ -S "$tmp/munge/munge.socket" ] && break; sleep 0.1; done
slurmctld -D -f "$SLURM_CONF" 2>"$tmp/slurmctld.err" &
pids+=($!)
slurmd -D -f "$SLURM_CONF" -N "$host" 2>"$tmp/slurmd.err" &
slurmd_pid=$!
pids+=("$slurmd_pid")
touch "$tmp/slurmctld.ready"

# The node is ready once slurmctld has heard from slurmd; a slurmd that ended
# will not come up.
state=
for _ in $(seq 150); do
  kill -0 "$slurmd_pid" 2>/dev/null || break
  state=$(sinfo --noheader --format=%t 2>/dev/null || true)
  [ "$state" = idle ] && break
  sleep 0.2
done
if [ "$state" != idle ]; then
  say "the node did not come up (state \"$state\")"
  exit 1
fi

# A small sweep of 12 runs in 3 shards; the whole sweep for comparison.
sweep=(--markets 5,10 --scale 0.98,1.1,1.3 --seed 0 --runs 2 --ticks 20 --summary)
cd "$tmp/work"
"$batch" "${sweep[@]}" --out whole.csv

TOMVELAR_BATCH=$batch SHARDS=3 sbatch --quiet --array=0-2 \
  "$source_dir/examples/slurm/sweep.sbatch" "${sweep[@]}"

# The array's first task submits the merge before the array ends: the queue
# is empty once both are done.
for _ in $(seq 300); do
  [ -z "$(squeue --noheader 2>/dev/null)" ] && break
  sleep 0.2
done
if [ ! -f sweep/sweep.csv ]; then
  say "no merged file; the queue:"
  squeue >&2 || true
  exit 1
fi
if ! cmp whole.csv sweep/sweep.csv; then
  say "the merged file differs from the whole sweep"
  exit 1
fi
say "the array job's merged file is the whole sweep ($(($(wc -l <whole.csv) - 1)) rows)"
