#!/usr/bin/env bash
# Long fuzzing: fuzz-long.sh BUILD_DIR SECONDS [RUNS]
# Runs every fuzz target of a fuzz build (ASan+UBSan) from its seed corpus until SECONDS have
# passed or RUNS inputs were tried (10 million unless given), one target after the other. New
# inputs that reach new code are kept in BUILD_DIR/fuzz-long/corpus/NAME; a crash, leak, timeout
# or out-of-memory input is written to BUILD_DIR/fuzz-long/findings/. One line a target: the
# executions, the coverage reached and the number of findings. Exits non-zero when anything was
# found: fix it and add the input to fuzz/corpus/NAME.
set -uo pipefail
build_dir=$(cd "$1" && pwd)
seconds=$2
runs=${3:-10000000}
root=$(cd "$(dirname "$0")/.." && pwd)
out="$build_dir/fuzz-long"
mkdir -p "$out/findings"
status=0
printf '%-18s %12s %8s %8s %9s\n' target executions cov ft findings
for target in "$build_dir"/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    name=${name#fuzz_}
    corpus="$out/corpus/$name"
    mkdir -p "$corpus"
    [ -d "$root/fuzz/corpus/$name" ] && cp -rn "$root/fuzz/corpus/$name/." "$corpus/"
    log="$out/$name.log"
    before=$(ls "$out/findings" | wc -l)
    "$target" "$corpus" -max_total_time="$seconds" -runs="$runs" -seed=1 -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$out/findings/$name-" > "$log" 2>&1
    code=$?
    after=$(ls "$out/findings" | wc -l)
    found=$((after - before))
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
    printf '%-18s %12s %8s %8s %9s\n' "$name" "${executions:-?}" "${cov:-?}" "${ft:-?}" "$found"
    if [ "$code" -ne 0 ] || [ "$found" -ne 0 ]; then
        status=1
        grep -m3 -E 'ERROR|runtime error|SUMMARY' "$log" | sed 's/^/    /'
    fi
done
exit $status
