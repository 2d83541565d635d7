#!/usr/bin/env bash
# Runs one fuzz target for QZ_FUZZ_SECONDS (else the build's default) from its
# seed corpus, and prints the closing lines; on a fault, the report.
#   run.sh <target> <name> <max input bytes> <seed corpus> <work dir>
set -uo pipefail
target=$1 name=$2 maxLen=$3 seeds=$4 work=$5
seconds=${QZ_FUZZ_SECONDS:-${QZ_FUZZ_DEFAULT_SECONDS:-20}}
corpus=$work/corpus_$name
log=$work/$name.log
mkdir -p "$corpus"
# New inputs go into the first corpus folder; the seeds are only read.
"$target" -max_total_time="$seconds" -max_len="$maxLen" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/$name-" "$corpus" "$seeds" > "$log" 2>&1
rc=$?
if [ $rc -ne 0 ]; then
  echo "-- fuzz_$name FAILED ($rc); the last lines of $log:"
  tail -n 60 "$log"
  exit $rc
fi
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1)
echo "-- fuzz_$name: ${runs:-?} runs in ${seconds} s, $cov, corpus $(ls "$corpus" | wc -l) (+ $(ls "$seeds" | wc -l) seeds)"
