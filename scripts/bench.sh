#!/usr/bin/env bash
# Builds the benchmarks in a Release build of their own (build/bench), runs
# every one of them QZ_BENCH_RUNS times (default 3) and prints one table of
# their goals: figure, goal, measured, met, where each figure is the median of
# its runs (the run whose measured value is the median, with that run's
# verdict). Each run's own output goes to build/bench/<name>.<run>.log.
# Exits with 1 when a benchmark failed in any run (an error, a wrong result,
# or a figure that did not run); a goal that is not met is a measurement,
# shown as such.
#
#   scripts/bench.sh [benchmark name...]      (default: all of bench/)
#
# The figures are ratios to baselines measured in the same process; on a
# machine that is busy with other work they vary from process to process,
# which the median of several runs evens out.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=build/bench
jobs=${QZ_BENCH_JOBS:-3}
runs=${QZ_BENCH_RUNS:-3}

mkdir -p "$dir"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_BENCH=ON > "$dir/configure.log" 2>&1 ||
  { cat "$dir/configure.log"; exit 1; }

if [ $# -gt 0 ]; then
  benches=("$@")
else
  benches=()
  for source in bench/bench_*.cpp; do benches+=("$(basename "$source" .cpp)"); done
fi
ninja -C "$dir" -j"$jobs" "${benches[@]}" > "$dir/build.log" 2>&1 || { tail -n 40 "$dir/build.log"; exit 1; }

failed=0
table=$(mktemp)
trap 'rm -f "$table"' EXIT
for bench in "${benches[@]}"; do
  for run in $(seq 1 "$runs"); do
    echo "== $bench (run $run of $runs)" >&2
    log="$dir/$bench.$run.log"
    (cd "$dir/bin" && "./$bench") > "$log" 2>&1
    status=$?
    grep $'^GOAL\t' "$log" | cut -f2- | sed "s/^/$bench\t/" >> "$table"
    [ "$run" -eq 1 ] && grep $'^NOTE\t' "$log" | cut -f2- | sed "s/^/note ($bench): /" >&2
    if [ $status -ne 0 ]; then
      failed=1
      printf '%s\t(the benchmark)\texits with 0\tFAILED (exit %d; see %s)\tFAILED\n' "$bench" "$status" "$log" >> "$table"
      grep -E '^FAILED' "$log" | sed 's/^/  /' >&2
    fi
  done
done

echo
{
  printf 'benchmark\tfigure\tgoal\tmeasured\tmet\n'
  # One row per figure, in the order first seen: a figure that failed in any
  # run shows that run; else the run whose first number is the median.
  python3 - "$table" <<'PY'
import re, sys
rows = {}
for line in open(sys.argv[1], encoding="utf-8"):
    fields = line.rstrip("\n").split("\t")
    if len(fields) == 5:
        rows.setdefault((fields[0], fields[1]), []).append(fields)
for runs in rows.values():
    failed = [r for r in runs if r[4] == "FAILED"]
    numbered = [(float(m.group()), r) for r in runs for m in [re.search(r"-?\d+(\.\d+)?", r[3])] if m]
    if failed or not numbered:
        print("\t".join(failed[0] if failed else runs[0]))
        continue
    numbered.sort(key=lambda pair: pair[0])
    print("\t".join(numbered[(len(numbered) - 1) // 2][1]))
PY
} | column -t -s $'\t'
exit $failed
