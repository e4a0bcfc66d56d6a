#!/usr/bin/env bash
# The core on WebAssembly under Node against the desktop, bit for bit: the
# rows, summaries and grids of a table of worlds against tomvelar-batch's, the
# picture --frame writes, every label of the three scroll bars and the power
# over every scroll bar scale and many counts against the native build's, and
# the default map's outcome table against tomvelar-batch's.
#
#   web/tests/core_test.sh WASM_CORE_CHECK_JS NATIVE_CORE_CHECK TOMVELAR_BATCH
set -euo pipefail
js=$1 native=$2 batch=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each world: a run file and how many ticks.
world() {
  local name=$1 ticks=$2
  shift 2
  printf 'tick,parameter,value\n' >"$work/$name.csv"
  printf '%s\n' "$@" >>"$work/$name.csv"
  echo "$name $ticks"
}
worlds=$(
  world default 300
  world swinging 200 0,scale,0.98
  world growing 300 0,markets,30 0,cell_size,4 0,seed,7 0,scale,1.3 100,scale,0.98 200,travel_rate,0.1
  world many 20 0,markets,4464 0,cell_size,2 0,scale,1.05
  world costs 150 0,markets,12 0,seed,4294967295 0,prod_cost,7 50,prod_cost,500 100,travel_rate,0
  world small 100 0,markets,25 0,cell_size,5 0,width,150 0,height,90 0,scale,1.2
  world one_market 20 0,markets,1 0,cell_size,12 0,scale,1.125
  world map_point 1000 0,scale,1.02 0,travel_rate,0.06
  world counts 100 0,markets,300 0,cell_size,2 0,scale,1.137 50,scale,0.983
)
failed=0
# Holds what the native build wrote against what the WebAssembly core wrote.
same() {
  local what=$1
  if cmp -s "$work/native" "$work/wasm"; then
    echo "same: $what ($(wc -l <"$work/native") lines)"
  else
    echo "DIFFERENT: $what"
    diff "$work/native" "$work/wasm" | head -5
    failed=$((failed + 1))
  fi
}
while read -r name ticks; do
  run="$work/$name.csv"
  for table in rows summary cells frame; do
    case $table in
      rows) "$batch" --schedule "$run" --ticks "$ticks" >"$work/native" ;;
      summary) "$batch" --schedule "$run" --ticks "$ticks" --summary >"$work/native" ;;
      cells) "$batch" --schedule "$run" --ticks "$ticks" --out /dev/null --cells - >"$work/native" ;;
      frame) "$native" frame "$run" "$ticks" >"$work/native" ;;
    esac
    node "$js" "$table" "$run" "$ticks" >"$work/wasm"
    same "$name $table"
  done
done <<<"$worlds"

"$native" labels >"$work/native"
node "$js" labels >"$work/wasm"
same "every label"
"$native" powers >"$work/native"
node "$js" powers >"$work/wasm"
same "the power's digests"
"$batch" --scale 0.99:1.3:0.01 --travel-rate 0.006:0.192:0.006 --ticks 1000 --until-settled \
  --outcomes "$work/native"
node "$js" map >"$work/wasm"
same "the default map's outcomes"
exit $((failed > 0))
