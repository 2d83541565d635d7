#!/usr/bin/env bash
# Builds the benchmarks in a Release build of their own (build/bench), runs
# every one of them and prints one table of their goals: figure, goal,
# measured, met. Each benchmark's own output goes to build/bench/<name>.log.
# Exits with 1 when a benchmark failed (an error, a wrong result, or a figure
# that did not run); a goal that is not met is a measurement, shown as such.
#
#   scripts/bench.sh [benchmark name...]      (default: all of bench/)
#
# The figures are ratios to baselines measured in the same process; on a
# machine that is busy with other work they vary from run to run.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
dir=build/bench
jobs=${QZ_BENCH_JOBS:-3}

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
  echo "== $bench" >&2
  log="$dir/$bench.log"
  (cd "$dir/bin" && "./$bench") > "$log" 2>&1
  status=$?
  grep -q $'^GOAL\t' "$log" && grep $'^GOAL\t' "$log" | cut -f2- | sed "s/^/$bench\t/" >> "$table"
  grep $'^NOTE\t' "$log" | cut -f2- | sed "s/^/note ($bench): /" >&2
  if [ $status -ne 0 ]; then
    failed=1
    printf '%s\t(the benchmark)\texits with 0\tFAILED (exit %d; see %s)\tFAILED\n' "$bench" "$status" "$log" >> "$table"
    grep -E '^FAILED' "$log" | sed 's/^/  /' >&2
  fi
done

echo
{
  printf 'benchmark\tfigure\tgoal\tmeasured\tmet\n'
  cat "$table"
} | column -t -s $'\t'
exit $failed
